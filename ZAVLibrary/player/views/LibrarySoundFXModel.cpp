/*
 * Answers the Sound FX panel's requests by forwarding them to the shared library model and to the
 * transport, library and activity center reached through it. Settings, region and peaks are looked
 * up in the model on each call and not cached here, so a change made elsewhere in the model shows
 * at the next call.
 */
#include "player/views/SoundFXModel.h"

#include "model/NativeLibraryModel.h"
#include "storage/app/NativeActivityCenter.h"

namespace zav {

// Shares ownership, so the model lives at least as long as this adapter. It must not be null: the
// methods dereference it unchecked.
LibrarySoundFXModel::LibrarySoundFXModel(std::shared_ptr<NativeLibraryModel> model)
    : model_(std::move(model)) {}

// Returns a copy, so editing it changes nothing until `setEffects` is called. No value means that
// the table has no entry, which differs from an entry with neutral settings.
std::optional<NativeFXSettings> LibrarySoundFXModel::effects(const std::string& soundID) const {
    const auto& table = model_->effects();
    const auto found = table.find(soundID);
    return found == table.end() ? std::nullopt : std::optional(found->second);
}

void LibrarySoundFXModel::setEffects(const std::string& soundID, const NativeFXSettings& settings) {
    model_->setSavedEffects(soundID, settings);
}

void LibrarySoundFXModel::removeEffects(const std::string& soundID) {
    model_->removeSavedEffects(soundID);
}

std::optional<SoundRegion> LibrarySoundFXModel::region() const {
    return model_->transport().region();
}

void LibrarySoundFXModel::setRegion(std::optional<SoundRegion> region) {
    model_->transport().setRegion(region);
}

std::optional<LibrarySnapshot::Item> LibrarySoundFXModel::currentItem() const {
    return model_->currentItem();
}

// Copies the snapshot out of the table, so the caller's peaks stay valid when the table changes
// later.
std::optional<PeakSnapshot> LibrarySoundFXModel::peaks(const std::string& soundID) const {
    const auto& peaks = model_->peaks();
    const auto found = peaks.find(soundID);
    return found == peaks.end() ? std::nullopt : std::optional(found->second);
}

void LibrarySoundFXModel::playSound(const LibrarySnapshot::Item& sound, bool resume) {
    model_->playSound(sound, true, resume, std::nullopt, std::nullopt);
}

// Hands on the model's pointer without copying, unlike `effects` and `peaks`; the caller does not
// own the value.
const nlohmann::json* LibrarySoundFXModel::stateValue(const std::string& key) const {
    return model_->stateValue(key);
}

void LibrarySoundFXModel::setStateValue(const std::string& key, nlohmann::json value) {
    model_->setStateValue(key, std::move(value));
}

NativePreviewPreparation LibrarySoundFXModel::previewPreparation() const {
    return model_->previewPreparation();
}

void LibrarySoundFXModel::observePreviewPreparation(const std::shared_ptr<const void>& owner,
                                                    std::function<void()> block) {
    model_->observePreviewPreparation(owner, std::move(block));
}

std::string LibrarySoundFXModel::displayName(const LibrarySnapshot::Item& sound) const {
    return model_->displayName(sound);
}

std::optional<std::filesystem::path> LibrarySoundFXModel::sourceRoot() {
    return model_->library().sourceRootURL();
}

FolderAccessScope LibrarySoundFXModel::accessSourceRoot() {
    return model_->library().accessSourceRoot();
}

// Passes on the model's task without waiting for it, so the path is available when that task
// completes.
Task<std::filesystem::path> LibrarySoundFXModel::renderEditCopy(LibrarySnapshot::Item sound,
                                                                std::optional<SoundRegion> region) {
    // Saved, so always rendered: a neutral edit still becomes WAV data.
    return model_->exportAudio(sound, true, region);
}

// The bytes and the name are views that are not copied here, so both must stay valid throughout
// the call.
std::string LibrarySoundFXModel::saveVariation(std::string_view wavBytes, std::string_view name) {
    return model_->library().saveVariation(wavBytes, name);
}

// The id is passed on unchanged; give `finishActivity` the same one to finish this activity.
void LibrarySoundFXModel::beginActivity(const std::string& id, const std::string& title) {
    model_->activity().begin(id, title, 0);
}

void LibrarySoundFXModel::finishActivity(const std::string& id, const std::string& message, bool succeeded) {
    model_->activity().finish(id, message, succeeded);
}

void LibrarySoundFXModel::scanLibrary(bool full) {
    model_->scanLibrary(full);
}

} // namespace zav
