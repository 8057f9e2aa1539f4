/*
 * Whole mixes are swapped in and out here, and the edit history is kept in step with them. openMix
 * puts away the outgoing sound, drops its render state, installs the new one and starts a fresh
 * history. Finished edits pass through commitMix, which records a step, while undo and redo pass
 * through restoreMix, which does not. Opening and restoring both set pendingPlay and then render
 * every layer.
 */
#include "platform/Utf8.h"
#include "studio/session/StudioCaptions.h"
#include "studio/session/StudioSession.h"

#include <algorithm>

// Opening a sound, the edit history and the commands beside it.
namespace zav {

void StudioSession::openMix(StudioMix mix, bool freshName, StudioSources sources) {
    // The AI's checkpoint belongs to the sound going out; it is kept aside for a return to that sound.
    if (aiChangedSound()) {
        // Must run while the document still holds the outgoing mix. The record has one slot, so
        // leaving a second sound changed by the AI replaces the record of the first.
        history_.leftByAI = StudioHistory::LeftByAI{std::move(*history_.aiCheckpoint), document_.mix};
    }
    history_.aiCheckpoint.reset();
    soundOpened_ = true;
    if (transport_.noteRecording) {
        setNoteRecording(false);
    }
    transport_.player->stop();
    stopPlayback();

    // Also needs the outgoing mix, which replaceMix overwrites further down.
    storeDraft();
    history_.lastSaved.reset();

    document_.nothingSelected = false;
    if (freshName) {
        if (auto name = nextUntitledName()) {
            mix.name = std::move(*name);
        }
    }
    if (renderWork_.compForNext && !renderWork_.compForNext->mixID) {
        // A waiting entry that names no mix yet is tied to the one being opened; one that already
        // has an id keeps it.
        renderWork_.compForNext->mixID = mix.id;
    }
    assignLayerColours(mix.layers);

    transport_.previewPlayer->stop();
    document_.cue = 0;

    renderWork_.session += 1;
    // The old sound's remix is cancelled before its sources and layers are replaced.
    if (renderWork_.remixTask) {
        renderWork_.remixTask->cancel();
        renderWork_.remixTask.reset();
    }
    dropLayerState();

    document_.sources = std::move(sources);
    replaceMix(std::move(mix));
    document_.selected = 0;
    document_.alsoSelected.clear();
    // Read from the document, because the parameter has been moved from by now.
    history_.start(document_.mix);
    history_.openedMix = document_.mix;
    if (history_.comparing) {
        history_.comparing = false;
        publish({StudioChange::Kind::compare});
    }
    document_.soloed.reset();
    // Back on the sound the AI changed, and nothing else changed it since: Undo AI Changes still puts it
    // back. Changed in between, the AI's checkpoint no longer describes what Undo would take back.
    if (history_.leftByAI && history_.leftByAI->left.id == document_.mix.id) {
        StudioMix left = std::move(history_.leftByAI->left);
        left.modified = document_.mix.modified; // storing it as a draft dated it
        if (left == document_.mix) {
            history_.aiCheckpoint = std::move(history_.leftByAI->checkpoint);
        }
        // The record is used up on the return to its sound, whether it matched or not. Opening a
        // different sound does not get here: leave A for B and come back to A, and A's record is
        // still waiting.
        history_.leftByAI.reset();
    }

    drafts_.startPageShown = false;
    publish({StudioChange::Kind::opened});
    refreshLanes();
    refreshInspector(true);
    publish({StudioChange::Kind::history});
    syncPlayheadDisplay();

    transport_.pendingPlay = true;
    renderEveryLayer();
}

void StudioSession::renderEveryLayer() {
    // The ids are copied out first, so the loop does not walk the mix's own layers while renders
    // are being scheduled.
    std::vector<std::string> ids;
    ids.reserve(document_.mix.layers.size());
    for (const StudioLayer& layer : document_.mix.layers) {
        ids.push_back(layer.id);
    }
    for (const std::string& id : ids) {
        scheduleLayerRenders(id, false);
    }
}

void StudioSession::dropLayerState() {
    // No set of ids means all layers; removing single layers passes their ids instead.
    pruneLayerState(std::nullopt);
    StudioRenderWork& work = renderWork_;
    if (work.scrubTask) {
        work.scrubTask->cancel();
        work.scrubTask.reset();
    }
    work.renders.clear();
    // The generation moves on whenever renders are dropped, here as in the removal of a layer.
    work.remixGeneration += 1;
    work.processed.clear();
    work.wholeMono.clear();
    work.mixed.reset();
    work.mixHit.reset();
    work.lanePeaks.clear();
    work.canvasSamples.reset();
}

void StudioSession::commitMix(StudioMix mix) {
    // The duration is settled before the commit, so the history and the document hold the same
    // mix. The history gets its copy before the mix is moved away.
    mix.compositionDuration = history_.grownCompositionDuration(mix);
    history_.commit(mix);
    replaceMix(std::move(mix));
    publish({StudioChange::Kind::history});
    scheduleAutosave();
}

void StudioSession::stepHistory(bool undo) {
    // Empty when there is no step to take in that direction.
    auto restored = history_.step(undo, document_.mix);
    if (!restored) {
        return;
    }
    restoreMix(std::move(*restored));
}

void StudioSession::restoreMix(StudioMix mix) {
    replaceMix(std::move(mix));
    if (!document_.mix.layers.empty()) {
        // The restored mix may have fewer layers: a selection of 4 with 3 layers left becomes 2.
        // An empty mix is left out because size() - 1 would wrap.
        document_.selected = std::min(document_.selected, document_.mix.layers.size() - 1);
    }
    refreshLanes();
    refreshInspector(true);
    publish({StudioChange::Kind::history});
    transport_.pendingPlay = true;
    renderEveryLayer();
}

void StudioSession::rename(const std::string& text) {
    StudioMix renamed = document_.mix;
    // Blank text keeps the present name. In a sound with a single layer, that layer takes the
    // sound's name too.
    if (std::string name = trimmedWhitespaceAndNewlines(text); !name.empty()) {
        renamed.name = std::move(name);
    }
    if (renamed.layers.size() == 1) {
        renamed.layers[0].sound.name = renamed.name;
    }
    commitMix(std::move(renamed));
    refreshInspector(true);
    refreshLanes();
}

void StudioSession::togglePlayback() {
    if (transport_.isPlaying()) {
        transport_.player->stop();
        stopPlayback();
    } else {
        startPlayback();
    }
}

void StudioSession::toggleLoop() {
    transport_.looping = !transport_.looping;
    publish({StudioChange::Kind::looping});
    if (transport_.isPlaying()) {
        // Starting again lets a running playback take up the new setting.
        startPlayback();
    }
}

} // namespace zav
