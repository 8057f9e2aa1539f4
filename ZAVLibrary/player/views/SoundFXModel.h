#pragma once

#include "model/NativeFXSettings.h"
#include "model/NativePreviewPreparation.h"
#include "model/PreviewRequest.h"
#include "platform/FolderBookmark.h"
#include "platform/Task.h"
#include "storage/library/LibrarySnapshot.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// What the Sound FX panel reads and changes of the library model: the saved edits, the preview's region
// and transport, the state dictionary, the preview preparation, the source folder, renders, variations,
// the activity center and scans. `LibrarySoundFXModel` is the library model's; tests give their own.
// Main thread only.
namespace zav {

class NativeLibraryModel;

class SoundFXModel {
public:
    virtual ~SoundFXModel() = default;

    // The model the panel belongs to: one panel per model is open at a time.
    virtual const void* identity() const = 0;

    virtual std::optional<NativeFXSettings> effects(const std::string& soundID) const = 0;
    virtual void setEffects(const std::string& soundID, const NativeFXSettings& settings) = 0;
    virtual void removeEffects(const std::string& soundID) = 0;

    virtual std::optional<SoundRegion> region() const = 0;
    virtual void setRegion(std::optional<SoundRegion> region) = 0;
    virtual std::optional<LibrarySnapshot::Item> currentItem() const = 0;
    virtual std::optional<PeakSnapshot> peaks(const std::string& soundID) const = 0;
    // Previews the sound with its saved edit: with `resume`, a preview of the same sound goes on from
    // where it is, else it starts again at the region's start.
    virtual void playSound(const LibrarySnapshot::Item& sound, bool resume) = 0;

    virtual const nlohmann::json* stateValue(const std::string& key) const = 0;
    virtual void setStateValue(const std::string& key, nlohmann::json value) = 0;

    virtual NativePreviewPreparation previewPreparation() const = 0;
    // Calls `block` after every change of the preview preparation while `owner` lives.
    virtual void observePreviewPreparation(const std::shared_ptr<const void>& owner,
                                           std::function<void()> block) = 0;

    virtual std::string displayName(const LibrarySnapshot::Item& sound) const = 0;

    // The source folder, or none; and access to it for as long as the scope lives (throws when refused).
    virtual std::optional<std::filesystem::path> sourceRoot() = 0;
    virtual FolderAccessScope accessSourceRoot() = 0;

    // Renders `sound`'s region (none: the whole sound) with its saved edit into a WAV file, even when the
    // edit changes nothing. Runs on the main queue; throws `Failure` or the renderer's error.
    virtual Task<std::filesystem::path> renderEditCopy(LibrarySnapshot::Item sound,
                                                       std::optional<SoundRegion> region) = 0;
    // Writes WAV bytes as a new sound in the source folder's "Variations"; its relative path.
    virtual std::string saveVariation(std::string_view wavBytes, std::string_view name) = 0;

    virtual void beginActivity(const std::string& id, const std::string& title) = 0;
    virtual void finishActivity(const std::string& id, const std::string& message, bool succeeded) = 0;
    virtual void scanLibrary(bool full) = 0;
};

// The library model's side of the panel.
class LibrarySoundFXModel final : public SoundFXModel {
public:
    explicit LibrarySoundFXModel(std::shared_ptr<NativeLibraryModel> model);

    const void* identity() const override { return model_.get(); }
    std::optional<NativeFXSettings> effects(const std::string& soundID) const override;
    void setEffects(const std::string& soundID, const NativeFXSettings& settings) override;
    void removeEffects(const std::string& soundID) override;
    std::optional<SoundRegion> region() const override;
    void setRegion(std::optional<SoundRegion> region) override;
    std::optional<LibrarySnapshot::Item> currentItem() const override;
    std::optional<PeakSnapshot> peaks(const std::string& soundID) const override;
    void playSound(const LibrarySnapshot::Item& sound, bool resume) override;
    const nlohmann::json* stateValue(const std::string& key) const override;
    void setStateValue(const std::string& key, nlohmann::json value) override;
    NativePreviewPreparation previewPreparation() const override;
    void observePreviewPreparation(const std::shared_ptr<const void>& owner,
                                   std::function<void()> block) override;
    std::string displayName(const LibrarySnapshot::Item& sound) const override;
    std::optional<std::filesystem::path> sourceRoot() override;
    FolderAccessScope accessSourceRoot() override;
    Task<std::filesystem::path> renderEditCopy(LibrarySnapshot::Item sound,
                                               std::optional<SoundRegion> region) override;
    std::string saveVariation(std::string_view wavBytes, std::string_view name) override;
    void beginActivity(const std::string& id, const std::string& title) override;
    void finishActivity(const std::string& id, const std::string& message, bool succeeded) override;
    void scanLibrary(bool full) override;

private:
    std::shared_ptr<NativeLibraryModel> model_;
};

} // namespace zav
