/*
 * Feeds rendered audio to the player and turns the player's position back into the playhead and
 * the cue. startPlayback takes the soloed layer's mixdown, or else the whole mix, plays it from
 * the cue and starts the ticker; playheadTick then moves the video along and decides at the end
 * between stopping and looping. Outside note recording, stopPlayback resets only the session's
 * side, so playheadTick and toggleCompare stop the player before calling it. A comparison is
 * rendered on the background executor and reaches the player through playComparison, which drops
 * results that come too late.
 */
#include "composition/engine/StudioLayerAudio.h"
#include "composition/engine/StudioLayerChain.h"
#include "storage/app/NativeActivityCenter.h"
#include "studio/session/StudioSession.h"

#include <algorithm>
#include <cmath>

// Selection and playback of the open sound, the playhead that follows it, the soloed layer and the
// comparison with the sound as it was opened.
namespace zav {

// Ending a recording and dropping the multiple selection come before the early return, so they
// happen even when the layer is already selected or its id is unknown.
void StudioSession::selectLayer(const std::string& layerID) {
    if (transport_.noteRecording) {
        // Recording ends while the old layer is still the selected one; reselecting that same
        // layer lets it go on.
        const auto current = document_.selectedLayer();
        if (!current || current->id != layerID) {
            setNoteRecording(false);
        }
    }
    if (!document_.alsoSelected.empty()) {
        document_.alsoSelected.clear();
        publish({StudioChange::Kind::multipleSelection});
    }
    const auto index = document_.indexOf(layerID);
    if (!index || (*index == document_.selected && !document_.nothingSelected)) {
        return;
    }
    document_.selected = *index;
    // Read before the flag is cleared below, since the selection change has to say whether nothing
    // was selected until now.
    const bool leftOverview = document_.nothingSelected;
    document_.nothingSelected = false;
    publish({StudioChange::Kind::selection, true, leftOverview});
    publish({StudioChange::Kind::canvasOthers});
    refreshInspector(true);
    closeVariationStrip();
    prepareNextTake();
}

// Also the way out of a comparison: whatever calls this, the open sound is what plays next.
void StudioSession::startPlayback() {
    transport_.playRequested = false;
    if (history_.comparing) {
        history_.comparing = false;
        publish({StudioChange::Kind::compare});
    }
    StudioAudio audio = soloMixdown();
    if (!audio) {
        audio = renderWork_.mixed;
    }
    transport_.player->playTimeline(std::move(audio), document_.playLength(), document_.cue);
    if (const auto& failure = transport_.player->failure()) {
        // No output to play on: the person is told so, as the library's player tells them, rather than
        // shown a playhead running over silence.
        services_.activity.postNotice(*failure, NativeActivityCenter::LogEntry::Outcome::failed);
        stopPlayback();
        return;
    }
    // The video starts where the sound does (the player starts from 0 when the cue lies past the end).
    if (const auto at = transport_.player->position()) {
        videoLane_.preview->play(*at);
    }
    scheduleHaptics(hapticLayers());
    publish({StudioChange::Kind::playback});
    startPlayheadTicker();
}

void StudioSession::stopPlayback() {
    if (transport_.noteRecording) {
        transport_.noteRecording = false;
        publish({StudioChange::Kind::noteRecording});
        commitNoteTake();
        // If the player is still running once the take is committed, it is stopped here and the
        // rest of the reset is left to a second pass. The recording flag is already false by then,
        // so that pass skips this block.
        if (transport_.isPlaying()) {
            transport_.player->stop();
            stopPlayback();
            return;
        }
    }
    transport_.playRequested = false;
    transport_.hapticGeneration += 1;
    publish({StudioChange::Kind::playback});
    stopPlayheadTicker();
    syncPlayheadDisplay();
}

void StudioSession::playFromLayer(const std::string& layerID) {
    const auto index = document_.indexOf(layerID);
    if (!index) {
        return;
    }
    // Read before selectLayer, which can end a recording and so may change the document under the
    // index.
    const double offset = document_.mix.layers[*index].offset;
    selectLayer(layerID);
    setCue(offset);
    startPlayback();
}

void StudioSession::setCue(double seconds) {
    // std::clamp would let NaN through, so it is turned into 0 first. With a play length of 8, a
    // cue of 9.5 becomes 8 and -1 becomes 0.
    document_.cue = std::isnan(seconds) ? 0.0 : std::clamp(seconds, 0.0, document_.playLength());
    // A running player jumps by being restarted at the new cue. While looping, the cue is only
    // stored and the sound plays on.
    if (transport_.isPlaying() && !transport_.looping) {
        startPlayback();
    }
    if (videoLane_.shownPath) {
        videoLane_.preview->seek(document_.cue);
    }
    syncPlayheadDisplay();
}

void StudioSession::playheadTick() {
    const auto position = transport_.player->position();
    const double duration = transport_.player->duration();
    if (!position || !(duration > 0)) {
        return;
    }
    // The views (and the reference video) follow first; at the end the stop or the loop follows.
    syncPlayheadDisplay();
    videoLane_.preview->sync(*position);
    const double length = document_.playLength();
    // A comparison of another length plays on by itself (or loops in the player) and never ends here.
    if (*position >= length && duration == length) {
        document_.cue = *position;
        // A note recording ends at the end of the sound even with looping on; stopPlayback then
        // commits the take.
        if (transport_.looping && !transport_.noteRecording) {
            document_.cue = 0;
            startPlayback();
        } else {
            transport_.player->stop();
            stopPlayback();
        }
    }
}

std::optional<double> StudioSession::canvasPlayhead() const {
    const auto position = transport_.player->position();
    const auto layer = document_.selectedLayer();
    if (!position || !layer || layer->pattern) {
        return std::nullopt;
    }
    // The floor keeps a layer of no length from dividing by zero.
    const double played = std::max(layer->playedDuration(document_.mix), 0.001);
    // For a layer at offset 2 that plays 4 s, position 3 gives 0.25, while position 7 gives 1.25
    // and so no playhead. The negated test also rejects NaN.
    const double p = (*position - layer->offset) / played;
    if (!(p >= 0 && p <= 1)) {
        return std::nullopt;
    }
    return layer->sourceFraction(p);
}

// Null means there is no solo to play, because none is set, its layer is gone or its render isn't
// there yet; startPlayback then falls back to the whole mix.
StudioAudio StudioSession::soloMixdown() {
    if (!document_.soloed) {
        return nullptr;
    }
    const auto index = document_.indexOf(*document_.soloed);
    const auto render = renderWork_.renders.find(*document_.soloed);
    if (!index || render == renderWork_.renders.end() || !render->second) {
        return nullptr;
    }
    // Clip, pattern and chain only: the level curve and ducking shape the whole mix, not a layer alone.
    const StudioLayer& layer = document_.mix.layers[*index];
    const StudioAudio processed = processedOutput(layer, *render->second, document_.mix, renderWork_.processed);
    const StudioMixPart part{processed->left, processed->right, processed->body, layer.offset,
                             layer.boundedLevel()};
    return std::make_shared<const StudioRenderer::Output>(mixStereoParts(std::span(&part, 1)));
}

// ---- Compare with the sound as opened

void StudioSession::toggleCompare() {
    if (!history_.openedMix || document_.mix.layers.empty()) {
        return;
    }
    if (history_.comparing) {
        // Cleared before startPlayback, which would otherwise publish the same change again.
        history_.comparing = false;
        publish({StudioChange::Kind::compare});
        transport_.player->stop();
        stopPlayback();
        startPlayback();
        return;
    }
    history_.comparing = true;
    // Numbers this request, so that a render still running from an earlier comparison can be
    // recognised when it arrives.
    history_.compareGeneration += 1;
    publish({StudioChange::Kind::compare});
    transport_.player->stop();
    stopPlayback();
    spawn(services_.mainQueue, playOpenedVersion(life_, this, &services_.background, *history_.openedMix,
                                                 document_.sources, history_.compareGeneration));
}

// The session is a bare pointer, and `background` points into its services, so `life` is checked
// before either is used and again after the wait, during which the session may have gone. The mix
// and sources are held by value and don't depend on it.
Task<void> StudioSession::playOpenedVersion(std::weak_ptr<const void> life, StudioSession* session,
                                            Executor* background, StudioMix opened, StudioSources sources,
                                            std::int64_t generation) {
    if (life.expired()) {
        co_return;
    }
    auto work = [opened = std::move(opened), sources = std::move(sources)]() {
        return mixForComparison(opened, sources);
    };
    const StudioRenderer::Output mixed = co_await runOn(*background, std::move(work));
    if (life.expired()) {
        co_return;
    }
    session->playComparison(generation, mixed);
}

void StudioSession::playComparison(std::int64_t generation, const StudioRenderer::Output& opened) {
    // Compare mode left (or left and entered again) while rendering: this result is stale.
    if (!history_.comparing || history_.compareGeneration != generation) {
        return;
    }
    // A comparison starts from 0, not from the cue, and the player does any looping itself.
    transport_.player->play(opened.left, opened.right, transport_.looping, 0);
    publish({StudioChange::Kind::playback});
    startPlayheadTicker();
}

StudioRenderer::Output mixForComparison(const StudioMix& mix, const StudioSources& sources) {
    std::vector<StudioRenderer::Output> outputs;
    // Runs parallel to `outputs`, as muted layers are skipped: with the second of three layers
    // muted, outputs[1] belongs to mix.layers[2].
    std::vector<const StudioLayer*> heard;
    for (const StudioLayer& layer : mix.layers) {
        if (layer.muted) {
            continue;
        }
        const auto source = sources.find(layer.id);
        StudioRenderer::Output render =
            StudioRenderer::render(layer.sound, source == sources.end() ? nullptr : &source->second);
        outputs.push_back(processStudioLayer(layer, std::move(render), mix));
        heard.push_back(&layer);
    }
    std::vector<StudioMixPart> parts;
    parts.reserve(outputs.size());
    // Parts are made only once `outputs` has stopped growing, since growth may move its elements
    // and leave references to them dangling.
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        parts.push_back({outputs[i].left, outputs[i].right, outputs[i].body, heard[i]->offset,
                         heard[i]->boundedLevel()});
    }
    return mixStereoParts(parts);
}

} // namespace zav
