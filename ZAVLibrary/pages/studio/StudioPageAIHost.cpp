/*
 * Carries out what the AI's tools ask by passing each call on to the session, the page or the
 * library model, and keeps no state of its own but the callback for an opened sound. Reads turn
 * anything that isn't there (an unknown layer, a missing player, no folder access) into null or
 * none, so a tool gets an absent value rather than an error. Calls that need the editor's views
 * build the page first and only then act on it.
 */
#include "pages/studio/StudioPageAIHost.h"

#include "ai/StudioAIFrames.h"
#include "composition/engine/NativeStudioPlayer.h"
#include "model/NativeLibraryModel.h"
#include "pages/studio/NativeStudioController.h"
#include "storage/library/LibraryStore.h"
#include "studio/session/StudioPageSession.h"

#include <algorithm>

namespace zav {

StudioPageAIHost::StudioPageAIHost(NativeStudioController& page, StudioPageSession& session,
                                   NativeLibraryModel& model)
    : page_(page)
    , session_(session)
    , model_(model) {}

// ---- The open sound and the page's state

const StudioMix& StudioPageAIHost::mix() const {
    return session_.mix();
}

const std::optional<StudioMix>& StudioPageAIHost::aiCheckpoint() const {
    return session_.aiCheckpoint();
}

void StudioPageAIHost::setAICheckpoint(std::optional<StudioMix> checkpoint) {
    session_.setAICheckpoint(std::move(checkpoint));
}

bool StudioPageAIHost::composed() const {
    return session_.soundOpened();
}

double StudioPageAIHost::cue() const {
    return session_.document().cue;
}

std::optional<double> StudioPageAIHost::timeUnitsRate() const {
    return session_.document().unitsRate;
}

bool StudioPageAIHost::isPlaying() const {
    return session_.transport().isPlaying();
}

std::shared_ptr<const StudioSource> StudioPageAIHost::source(const std::string& layerID) const {
    const auto& sources = session_.document().sources;
    const auto found = sources.find(layerID);
    // A layer without loaded audio gives null, which a caller must tell apart from a source that
    // holds silence.
    if (found == sources.end()) {
        return nullptr;
    }
    return std::make_shared<const StudioSource>(found->second);
}

void StudioPageAIHost::setSource(const std::string& layerID, std::shared_ptr<const StudioSource> source) {
    // A null source is ignored, so this call can replace a layer's audio but not clear it.
    if (source) {
        session_.setLayerSource(layerID, *source);
    }
}

StudioRenders StudioPageAIHost::layerRenders() const {
    return session_.renderWork().renders;
}

StudioProcessedCache StudioPageAIHost::processedLayers() const {
    return session_.renderWork().processed;
}

std::optional<std::filesystem::path> StudioPageAIHost::videoPreviewFile() const {
    const auto& preview = session_.videoLane().preview;
    // Both must hold: a preview can exist while the mix has no video, and its file is then not
    // reported.
    if (!preview || !session_.mix().video) {
        return std::nullopt;
    }
    return preview->file();
}

int StudioPageAIHost::aiFrameDetail() const {
    return studioAIFrameDetail(model_.state());
}

// ---- Page operations

void StudioPageAIHost::startNewSound() {
    // The window shows Studio before the call; the page is built now rather than on the next turn.
    page_.view();
    // The pages are composed before the blank sound starts, so the new sound finds the editor's
    // views in place.
    page_.composePages();
    page_.startBlankSound();
}

bool StudioPageAIHost::revertAIChanges() {
    return session_.revertAIChanges();
}

void StudioPageAIHost::showEditor() {
    page_.view();
    page_.composePages();
    // The editor is brought forward only when it is not in front already, so repeated calls don't
    // show it again.
    if (!page_.editorInFront()) {
        page_.showEditorPage(nullptr);
    }
}

void StudioPageAIHost::soundOpened() {
    if (onSoundOpened_) {
        // A copy: the callback may install another.
        std::function<void()> opened = onSoundOpened_;
        // Runs from the local copy because assigning a new callback to the member would destroy
        // the one still running.
        opened();
    }
}

void StudioPageAIHost::appendLayer(StudioLayer layer) {
    session_.appendLayer(std::move(layer));
}

void StudioPageAIHost::commitMix(StudioMix mix) {
    session_.commitMix(std::move(mix));
}

void StudioPageAIHost::refreshLanes() {
    page_.refreshLanes();
}

void StudioPageAIHost::refreshInspector(bool rebuild) {
    static_cast<void>(rebuild); // the page rebuilds the inspector from the open sound each time
    page_.refreshInspector();
}

void StudioPageAIHost::showNoteEditor() {
    page_.showNoteEditor();
}

void StudioPageAIHost::scheduleLayerRenders(const std::string& layerID) {
    session_.scheduleLayerRenders(layerID, false);
}

void StudioPageAIHost::removeLayer(const std::string& layerID) {
    session_.removeLayer(layerID);
}

void StudioPageAIHost::setTempo(bool commit, double bpm) {
    // The two arguments change places here. A bool and a double convert to each other silently, so
    // passing them in the wrong order would still compile.
    session_.setTempoBPM(bpm, commit);
}

void StudioPageAIHost::setMatchLoudness(std::optional<double> target) {
    session_.setLoudnessTarget(target);
}

void StudioPageAIHost::togglePlayback() {
    page_.togglePlayback();
}

void StudioPageAIHost::setCue(double seconds) {
    session_.setCue(seconds);
}

void StudioPageAIHost::startPlayback() {
    session_.startPlayback();
}

std::optional<std::string> StudioPageAIHost::playbackFailure() const {
    const auto& player = session_.transport().player;
    // None means either no failure or no player yet, so it does not show that anything has played.
    return player ? player->failure() : std::nullopt;
}

// ---- The person's library

const std::vector<LibrarySnapshot::Item>& StudioPageAIHost::libraryItems() const {
    return model_.items();
}

std::string StudioPageAIHost::displayName(const LibrarySnapshot::Item& item) const {
    return model_.displayName(item);
}

std::optional<double> StudioPageAIHost::peakDuration(const std::string& soundID) const {
    const auto& peaks = model_.peaks();
    const auto found = peaks.find(soundID);
    if (found == peaks.end()) {
        // A sound without peaks gives none rather than 0, so an unknown length is not taken for an
        // empty sound.
        return std::nullopt;
    }
    return found->second.d;
}

std::optional<FolderAccessScope> StudioPageAIHost::accessSourceRoot() {
    try {
        FolderAccessScope scope = model_.library().accessSourceRoot();
        // An inactive scope is turned into none, so a caller that gets a value holds active
        // access. Exceptions other than LibraryStoreError pass through to the caller.
        if (!scope.isActive()) {
            return std::nullopt;
        }
        return scope;
    } catch (const LibraryStoreError&) {
        return std::nullopt; // no folder chosen, or access to it refused
    }
}

Task<std::optional<StudioAIFoundSounds>> StudioPageAIHost::aiSearch(std::string query, int limit) {
    // Only the model is used after the wait: the page may be gone by then, the model is not.
    NativeLibraryModel& model = model_;
    // The query is a parameter by value, so it lives in the coroutine's own frame rather than in
    // the caller's string.
    auto found = co_await model.assistantSearchRows(std::move(query), std::nullopt, std::nullopt, limit);
    if (!found) {
        co_return std::nullopt;
    }
    StudioAIFoundSounds sounds;
    // The limit is raised to 0 before the cast, since -1 as an unsigned size would become a huge
    // count; with the clamp it asks for the first 0 rows.
    sounds.sounds = found->meaning.rows.first(static_cast<std::size_t>(std::max(limit, 0))).items();
    sounds.closeMatch = found->meaning.closeMatch;
    co_return sounds;
}

} // namespace zav
