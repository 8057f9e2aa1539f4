/*
 * Stands in for the sound library behind the Sound FX panel, so that a test can set its answers
 * and read back what was asked of it. Answers come from public fields the test fills beforehand,
 * while calls that play, render, save, scan or report progress append a record to a vector.
 * Playing and rendering also copy the effects and region in force at that moment, so a later edit
 * of the table leaves the record as it was. A change of the preparation state is pushed to the
 * registered observers. Two small builders supply sample items and peaks.
 */
#pragma once

#include "TemporaryFolder.h"

#include "platform/Failure.h"
#include "player/views/SoundFXModel.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

// A library model of the Sound FX panel's tests: it records what the panel does to it.
namespace zav::fx_test {

using ScratchFolder = testing::TemporaryFolder;

// Serves renders as well as plays. In a render, resume is false and region is the caller's
// argument, whereas a play takes the region selected in the model.
struct Play {
    std::string soundID;
    bool resume = false;
    std::optional<NativeFXSettings> effects; // the table's entry when it was played
    std::optional<SoundRegion> region;
};

struct Activity {
    std::string id;
    std::string title;
    // Empty until the activity finishes. This tells a running activity from a failed one, because
    // succeeded is false in both.
    std::optional<std::string> message;
    bool succeeded = false;
};

class FakeSoundFXModel final : public SoundFXModel {
public:
    const void* identity() const override { return this; }

    std::optional<NativeFXSettings> effects(const std::string& soundID) const override {
        const auto found = table.find(soundID);
        return found == table.end() ? std::nullopt : std::optional(found->second);
    }
    void setEffects(const std::string& soundID, const NativeFXSettings& settings) override {
        table[soundID] = settings;
    }
    void removeEffects(const std::string& soundID) override { table.erase(soundID); }
    std::optional<SoundRegion> region() const override { return selectedRegion; }
    void setRegion(std::optional<SoundRegion> region) override { selectedRegion = region; }
    std::optional<LibrarySnapshot::Item> currentItem() const override { return current; }
    std::optional<PeakSnapshot> peaks(const std::string& soundID) const override {
        const auto found = storedPeaks.find(soundID);
        return found == storedPeaks.end() ? std::nullopt : std::optional(found->second);
    }
    void playSound(const LibrarySnapshot::Item& sound, bool resume) override {
        plays.push_back({sound.id, resume, effects(sound.id), selectedRegion});
    }
    // The pointer leads into state itself. It is null only for an absent key, so a stored JSON
    // null still gives a non-null pointer.
    const nlohmann::json* stateValue(const std::string& key) const override {
        const auto found = state.find(key);
        return found == state.end() ? nullptr : &*found;
    }
    void setStateValue(const std::string& key, nlohmann::json value) override {
        state[key] = std::move(value);
    }
    NativePreviewPreparation previewPreparation() const override { return preparation; }
    // The owner is held weakly, so registering does not keep it alive. Entries of dead owners stay
    // in the vector and are skipped when observers are told.
    void observePreviewPreparation(const std::shared_ptr<const void>& owner,
                                   std::function<void()> block) override {
        observers.push_back({owner, std::move(block)});
    }
    // Changes the preparation state and tells the observers that still live.
    void setPreparation(NativePreviewPreparation value) {
        // Stored before the loop, so a block that reads previewPreparation() gets the new value. A
        // block must not register another observer, since growing the vector would invalidate the
        // loop.
        preparation = std::move(value);
        for (const auto& [owner, block] : observers) {
            if (!owner.expired()) {
                block();
            }
        }
    }
    std::string displayName(const LibrarySnapshot::Item& sound) const override { return sound.name; }
    std::optional<std::filesystem::path> sourceRoot() override { return root; }
    FolderAccessScope accessSourceRoot() override {
        // The refusal comes before the count, so accessCount holds granted accesses only.
        if (refuseAccess) {
            throw Failure("Choose a Source folder first");
        }
        ++accessCount;
        return {};
    }
    // The parameters are taken by value because a coroutine keeps them in its own frame, where
    // references could outlive what they refer to. The render is recorded before the failure
    // check, so a failing one is in renders too.
    Task<std::filesystem::path> renderEditCopy(LibrarySnapshot::Item sound,
                                               std::optional<SoundRegion> region) override {
        renders.push_back({sound.id, false, effects(sound.id), region});
        if (renderFailure) {
            throw Failure(*renderFailure);
        }
        co_return rendered;
    }
    // Each pair holds the name first and the bytes second, the reverse of the arguments. The name
    // "Hit" returns "Variations/Hit.wav", and a second save under that name returns the same path.
    std::string saveVariation(std::string_view wavBytes, std::string_view name) override {
        savedVariations.emplace_back(std::string(name), std::string(wavBytes));
        return "Variations/" + std::string(name) + ".wav";
    }
    void beginActivity(const std::string& id, const std::string& title) override {
        activities.push_back({id, title, std::nullopt, false});
    }
    void finishActivity(const std::string& id, const std::string& message, bool succeeded) override {
        // There is no early exit, so every record with this id is updated if it was begun twice.
        // An unknown id changes nothing.
        for (auto& activity : activities) {
            if (activity.id == id) {
                activity.message = message;
                activity.succeeded = succeeded;
            }
        }
    }
    void scanLibrary(bool full) override { scans.push_back(full); }

    std::map<std::string, NativeFXSettings> table;
    std::optional<SoundRegion> selectedRegion;
    std::optional<LibrarySnapshot::Item> current;
    std::map<std::string, PeakSnapshot> storedPeaks;
    nlohmann::json state = nlohmann::json::object();
    NativePreviewPreparation preparation;
    std::vector<std::pair<std::weak_ptr<const void>, std::function<void()>>> observers;
    std::optional<std::filesystem::path> root;
    bool refuseAccess = false;
    int accessCount = 0;
    std::filesystem::path rendered;
    std::optional<std::string> renderFailure;
    std::vector<Play> plays;
    std::vector<Play> renders;
    std::vector<std::pair<std::string, std::string>> savedVariations;
    std::vector<Activity> activities;
    std::vector<bool> scans;
};

// The path follows from the id: sound("a1") has the path "a1.wav". The default name is for tests
// in which the name does not matter.
inline LibrarySnapshot::Item sound(const std::string& id, const std::string& name = "Door slam") {
    LibrarySnapshot::Item item;
    item.id = id;
    item.name = name;
    item.rel = id + ".wav";
    return item;
}

inline PeakSnapshot peaksOf(double seconds) {
    PeakSnapshot peaks;
    peaks.d = seconds;
    peaks.r = 8000;
    peaks.c = 1;
    // The ninety values stay within 20 to 89 and jump about: 20, 57, 24 and so on. As 37 and 70
    // share no factor, they repeat only after 70 steps. Their number does not depend on the
    // seconds given.
    for (int i = 0; i < 90; ++i) {
        peaks.p.push_back(static_cast<std::uint8_t>(20 + (i * 37) % 70));
    }
    return peaks;
}

} // namespace zav::fx_test
