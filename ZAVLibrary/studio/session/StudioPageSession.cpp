/*
 * Handles the Studio page as a whole: which start section shows, what stops when the page is
 * hidden or left, what is rendered again on return, and how a library sound is opened. Hiding and
 * leaving both advance the session number and store the draft, but hiding keeps a running take
 * while leaving discards it. Opening a library file first looks for a stored draft saved at that
 * path and otherwise wraps the file in a new one-layer mix.
 */
#include "studio/session/StudioPageSession.h"

#include "composition/model/StudioCoding.h"
#include "storage/app/NativeActivityCenter.h"
#include "storage/library/FileNameText.h"
#include "storage/library/LibraryPaths.h"
#include "studio/session/StudioLibraryPort.h"
#include "studio/session/StudioOutputRules.h"
#include "studio/session/StudioSignalRoutines.h"

#include <utility>

namespace zav {

using StartSection = StudioChoices::StartSection;

// ---- The start page's sections

StartSection StudioPageSession::shownSection(StartSection requested, bool recoveryEmpty) {
    // Only an empty recovery section is redirected; the other sections are shown as requested.
    if (requested == StartSection::recovery && recoveryEmpty) {
        return StartSection::home;
    }
    return requested;
}

StartSection StudioPageSession::showStartSection(StartSection requested, bool recoveryEmpty) {
    const StartSection shown = shownSection(requested, recoveryEmpty);
    // A comp reading waits for the next sound only while the templates it is meant for show.
    auto& waiting = mutableRenderWork().compForNext;
    // A reading that already has a mixID belongs to a sound and is kept whichever section shows.
    if (shown != StartSection::templates && waiting && !waiting->mixID) {
        waiting.reset();
    }
    // The section actually shown is stored, so asking for an empty recovery section stores home.
    choices().storeStartSection(shown);
    return shown;
}

// ---- Hiding, showing again, leaving

void StudioPageSession::studioDidHide() {
    StudioTransport& transport = mutableTransport();
    // A running take ends and is kept, before the sound is stored.
    if (transport.recorder->isRecording()) {
        // Toggling with the same destination the take was started for ends that take.
        toggleRecording(transport.recordingIntoMix);
    }
    if (transport.noteRecording) {
        setNoteRecording(false);
    }
    transport.player->shutdown();
    transport.previewPlayer->shutdown();
    transport.instrumentPlayer->stop();
    stopPlayheadTicker();
    // The play button and the Loop pill go off with the state they show.
    stopPlayback();
    // The notice goes out only when looping was on, so hiding the page with it off announces no
    // change.
    if (transport.looping) {
        transport.looping = false;
        publish({StudioChange::Kind::looping});
    }

    StudioRenderWork& work = mutableRenderWork();
    work.session += 1;
    storeDraft();

    if (work.remixTask) {
        work.remixTask->cancel();
        work.remixTask.reset();
    }
    // The layer state is dropped before the notices below, so whoever redraws in answer finds it
    // already gone. Each layer gets its own notice because lane peaks are announced by index.
    dropLayerState();
    publish({StudioChange::Kind::canvasSamples});
    for (std::size_t i = 0; i < mix().layers.size(); ++i) {
        publish({StudioChange::Kind::lanePeaks, true, false, i});
    }
}

bool StudioPageSession::studioDidShow(bool editorShown) {
    // An existing mix means nothing has to be rendered again. Otherwise the answer is true even
    // for a sound without layers, where the loop schedules nothing.
    if (!editorShown || renderWork().mixed) {
        return false;
    }
    for (const StudioLayer& layer : mix().layers) {
        scheduleLayerRenders(layer.id, false);
    }
    return true;
}

void StudioPageSession::leaveStudio() {
    StudioRenderWork& work = mutableRenderWork();
    work.session += 1;
    storeDraft();
    StudioTransport& transport = mutableTransport();
    transport.player->shutdown();
    transport.previewPlayer->shutdown();
    transport.instrumentPlayer->stop();
    // The draft was stored above, before the take is discarded, so the stored sound does not
    // contain the unfinished take.
    discardTake();
    transport.playheadTicker->stop();
    for (const auto& [id, task] : work.renderTasks) {
        task.cancel();
    }
}

bool StudioPageSession::hasUnsavedChanges() const {
    // Passing true for `composed` leaves the layers to decide: a mix with none never counts as
    // unsaved.
    return needsSaveBeforeClosing(true, mix(), history().openedMix, history().lastSaved);
}

// ---- Opening a library sound

std::optional<StudioMix> StudioPageSession::storedSoundSavedAt(const std::string& path) const {
    const nlohmann::json* stored = services().library.stateValue(std::string(kDraftsKey));
    if (stored == nullptr || !stored->is_array()) {
        return std::nullopt;
    }
    for (const nlohmann::json& entry : *stored) {
        if (!entry.is_string()) {
            continue;
        }
        // An entry that cannot be read is passed over, so one damaged draft does not hide those
        // after it.
        auto read = readStudioJson<StudioMix>(entry.get_ref<const std::string&>());
        // Paths are compared as plain text, so another spelling of the same file does not match.
        // The first match in stored order wins.
        if (read && read.value->savedPath == path) {
            return std::move(read.value);
        }
    }
    return std::nullopt;
}

bool StudioPageSession::openLibrarySound(const LibrarySound& sound, const SourceAccess& access) {
    // Gives every failure the same notice and the same false answer.
    const auto fail = [this] {
        services().activity.postNotice(kOpenFailure, NativeActivityCenter::LogEntry::Outcome::failed);
        return false;
    };
    std::filesystem::path file;
    std::optional<StudioMix> stored;
    std::optional<StudioSource> source;
    {
        // The file is looked up and read while the folder's access lasts.
        FolderAccessScope scope = access ? access() : FolderAccessScope{};
        if (!scope.isActive() || sound.rel.empty()) {
            return fail();
        }
        file = scope.folder() / fileNameBytes(sound.rel);
        // Checked before the file is read or matched to a draft, so a relative path that leads out
        // of the folder opens nothing.
        if (!libraryPaths::resolvesWithin(file, scope.folder(), false)) {
            return fail();
        }
        // A stored draft is preferred because it brings back the editable layers, where the file
        // alone would give a single recording.
        stored = storedSoundSavedAt(file.string());
        if (!stored) {
            source = loadStudioSource(file);
            if (!source) {
                return fail();
            }
        }
    }
    if (stored) {
        openMix(std::move(*stored), false);
        return true;
    }

    StudioLayer layer;
    // The duration has to be read here, before the source is moved into `sources` below.
    layer.sound = StudioSound::recording(sound.displayName, source->duration());
    layer.sourcePath = file.string();
    StudioMix made;
    made.name = sound.displayName;
    made.layers = {layer};
    StudioSources sources;
    // The key is the id that the copy in `made.layers` also carries, which is how the layer finds
    // its audio without loading the file again.
    sources.emplace(layer.id, std::move(*source));
    openMix(std::move(made), false, std::move(sources));
    return true;
}

} // namespace zav
