/*
 * Turns the open document into audio in two stages: a render for each changed layer, then a remix
 * of all layers once no layer render is left running. Results come back through apply methods,
 * which discard or redo what was overtaken in the meantime. The shared state is renderWork_:
 * running tasks, renders, the processed cache, kept hits, and a remix generation that rises with
 * each stored render and each remix request. Hit corrections work on these results and may ask for
 * one more remix, and a comp waiting for the sound is placed only after they have settled.
 */
#include "composition/engine/StudioLayerAudio.h"
#include "composition/engine/StudioLoudness.h"
#include "composition/engine/StudioSeparation.h"
#include "storage/app/NativeActivityCenter.h"
#include "studio/session/StudioSession.h"
#include "studio/session/StudioSignalRoutines.h"

#include <algorithm>
#include <cmath>

// Layer renders, the remix, hit times, the quick render and the finished mix. Requests and results live
// on the main thread; the audio work runs on `Services::background` on copies made at the request.
namespace zav {

namespace {

// Hits closer than this are where they should be (seconds).
constexpr double kHitTolerance = 0.0005;
// A kept layer hit is approached in at most this many moves, a mix hit target in at most this many tries.
constexpr int kLayerHitPasses = 4;
constexpr std::int64_t kMixHitTries = 3;
// Columns of a lane's waveform.
constexpr std::size_t kLanePeakColumns = 120;

// Only tempo and bars of a sound shape a layer's processing; the rest need not be copied to a render.
StudioMix shapingOf(const StudioMix& mix) {
    StudioMix shaping;
    shaping.id.clear();
    shaping.tempo = mix.tempo;
    shaping.bars = mix.bars;
    return shaping;
}

// Processes the key form of the layer, not the layer itself, so the output belongs to exactly the
// key it is stored under. Tempo and bars are stored beside it because the processing depends on
// them too.
StudioProcessedEntry hitNeutralEntry(const StudioLayer& layer, const StudioRenderer::Output& render,
                                     const StudioMix& shaping) {
    const StudioLayer key = processedKey(layer);
    auto output = std::make_shared<const StudioRenderer::Output>(processStudioLayer(key, render, shaping));
    return StudioProcessedEntry{key, shaping.tempo, shaping.bars, std::move(output), nullptr};
}

} // namespace

// What a layer render works from, copied when it is requested.
struct StudioSession::LayerRenderRequest {
    StudioLayer layer;
    StudioAudio ready; // a render made ahead for this very sound
    std::optional<StudioSource> source;
    bool alignHit = false;
    StudioMix shaping; // the open sound's tempo and bars
    // Layer, mix and render as they were before a change, used to measure where the hit used to
    // be. Its render may be null, and then nothing is measured.
    std::optional<StudioRenderWork::HitSource> hitSource;
};

struct StudioSession::LayerRenderResult {
    StudioAudio render;
    // Filled only when the hit has to be aligned; otherwise the cached entry for the layer is
    // erased and made again when needed.
    std::optional<StudioProcessedEntry> processed;
    // In seconds of the mix, not of the layer.
    std::optional<double> previousHit;
};

// ---- Layer renders

void StudioSession::scheduleLayerRenders(const std::string& layerID, bool playWhenReady) {
    const auto index = document_.indexOf(layerID);
    if (!index) {
        return;
    }
    // Each layer has at most one current render: the older task is cancelled here and its map
    // entry is overwritten at the end.
    if (const auto running = renderWork_.renderTasks.find(layerID); running != renderWork_.renderTasks.end()) {
        running->second.cancel();
    }
    LayerRenderRequest request;
    request.layer = document_.mix.layers[*index];
    if (const auto source = document_.sources.find(layerID); source != document_.sources.end()) {
        request.source = source->second;
    }
    // Set but not cleared here, so a wish to play survives a later request without one, until the
    // last layer render lands.
    if (playWhenReady) {
        transport_.pendingPlay = true;
    }
    // A render made ahead is used once, and only if its sound equals the layer's; one made for
    // another sound stays in the map.
    if (const auto next = renderWork_.nextTakes.find(layerID);
        next != renderWork_.nextTakes.end() && next->second.sound == request.layer.sound) {
        request.ready = next->second.render;
        renderWork_.nextTakes.erase(next);
    }
    if (auto hitSource = renderWork_.hitSources.extract(layerID)) {
        request.hitSource = std::move(hitSource.mapped());
    }
    // Alignment is needed when a hit time is already kept, or when one is about to be measured
    // from the earlier state.
    request.alignHit = renderWork_.keptHits.contains(layerID) || request.hitSource.has_value();
    request.shaping = shapingOf(document_.mix);
    renderWork_.renderTasks[layerID] =
        spawn(services_.mainQueue, layerRenderTask(life_, this, &services_.background, std::move(request)));
}

Task<void> StudioSession::layerRenderTask(std::weak_ptr<const void> life, StudioSession* session,
                                          Executor* background, LayerRenderRequest request) {
    // A request overtaken before it started costs nothing.
    if (const std::stop_token stop = co_await currentStopToken(); life.expired() || stop.stop_requested()) {
        co_return;
    }
    // Copied out before the request is moved into the work, since both are needed to match the
    // result to its layer afterwards.
    const std::string layerID = request.layer.id;
    const StudioSound sound = request.layer.sound;
    auto work = [request = std::move(request)]() {
        LayerRenderResult result;
        result.render = request.ready;
        if (!result.render) {
            result.render = std::make_shared<const StudioRenderer::Output>(StudioRenderer::render(
                request.layer.sound, request.source ? &*request.source : nullptr));
        }
        if (request.alignHit) {
            result.processed = hitNeutralEntry(request.layer, *result.render, request.shaping);
        }
        if (request.hitSource && request.hitSource->render) {
            const StudioRenderWork::HitSource& before = *request.hitSource;
            const StudioProcessedEntry old = hitNeutralEntry(before.layer, *before.render, shapingOf(before.mix));
            // The hit is found relative to the layer's start, so the offset is added: a layer at
            // 1.5 with its hit 0.25 in gives 1.75.
            if (const auto hit = findHitTime(old.output->left, old.output->right, std::nullopt,
                                             before.layer.offset)) {
                result.previousHit = before.layer.offset + *hit;
            }
        }
        return result;
    };
    LayerRenderResult result = co_await runOn(*background, std::move(work));
    // The work itself doesn't look at the stop token, so a cancelled render may still run to its
    // end; its result is dropped here. The session pointer may be used only after this check.
    const std::stop_token stop = co_await currentStopToken();
    if (life.expired() || stop.stop_requested()) {
        co_return;
    }
    session->applyLayerRender(layerID, sound, std::move(result));
}

void StudioSession::applyLayerRender(const std::string& layerID, const StudioSound& sound,
                                     LayerRenderResult result) {
    StudioRenderWork& work = renderWork_;
    const auto index = document_.indexOf(layerID);
    // The layer may have been removed or given another sound while its render ran. The result is
    // then dropped, but the code below still runs, so the other layers get their remix even if
    // this was the last task.
    if (!index || !(document_.mix.layers[*index].sound == sound)) {
        work.renderTasks.erase(layerID);
    } else {
        work.renders[layerID] = result.render;
        // A remix already in progress lacks this render; raising the generation makes applyRemix
        // reject its result.
        work.remixGeneration += 1;
        if (result.processed) {
            work.processed[layerID] = std::move(*result.processed);
        } else {
            work.processed.erase(layerID);
        }
        // A hit that is already kept wins, so several quick changes in a row all align to the
        // first one and the layer doesn't drift.
        if (result.previousHit && !work.keptHits.contains(layerID)) {
            work.keptHits[layerID] = *result.previousHit;
        }
        work.renderTasks.erase(layerID);
        // Taken out of the map, so the correction is made once. targetMixHit also waits until no
        // kept hits are left.
        if (auto kept = work.keptHits.extract(layerID)) {
            keepLayerHit(*index, kept.mapped(), *result.render);
        }
        showRender(layerID, *result.render);
    }
    // Only the last render to land starts the remix: with three layers rendering, the first two
    // just store their results.
    if (work.renderTasks.empty()) {
        const bool play = transport_.pendingPlay;
        transport_.pendingPlay = false;
        scheduleRemix(play);
    }
}

// Moves the layer until its hit is back at the kept time. With kept 2.0, hit 2.3 and offset 1.0,
// the offset becomes 0.7. The new position can change the processed sound and so the hit, which is
// why it is measured again after each move. The offset stops at 0: from 0.1 the same shift would
// give -0.2, the hit stays late, and the pass limit ends the loop.
void StudioSession::keepLayerHit(std::size_t index, double kept, const StudioRenderer::Output& render) {
    auto hit = layerHitTime(document_.mix.layers[index], render);
    if (!hit || std::abs(kept - *hit) <= kHitTolerance) {
        return;
    }
    for (int pass = 0; pass < kLayerHitPasses && hit && std::abs(kept - *hit) > kHitTolerance; ++pass) {
        StudioMix moved = document_.mix;
        StudioLayer& layer = moved.layers[index];
        layer.offset = std::max(0.0, layer.offset + kept - *hit);
        replaceMix(std::move(moved));
        hit = layerHitTime(document_.mix.layers[index], render);
    }
    // The offset is already in the document, so this call only carries it into the committed state
    // and announces the lane change.
    moveLayerInPlace(index, document_.mix.layers[index].offset);
}

// Writes the offset into the document and into the committed history state alike, so an automatic
// correction doesn't remain as a difference between the two. The committed state may have fewer
// layers, hence the separate index check.
void StudioSession::moveLayerInPlace(std::size_t index, double offset) {
    if (document_.mix.layers[index].offset != offset) {
        StudioMix moved = document_.mix;
        moved.layers[index].offset = offset;
        replaceMix(std::move(moved));
    }
    if (history_.committed && index < history_.committed->layerCount()) {
        history_.committed->setLayerOffset(index, offset);
    }
    StudioChange change{StudioChange::Kind::laneItem};
    change.layer = index;
    publish(change);
}

// The canvas shows the selected layer only, while the lane waveform is refreshed for whichever
// layer was rendered.
void StudioSession::showRender(const std::string& layerID, const StudioRenderer::Output& render) {
    if (const auto selected = document_.selectedLayer(); selected && selected->id == layerID) {
        renderWork_.canvasSamples = std::make_shared<const std::vector<float>>(
            averageToMono(render.left, render.right, static_cast<std::int64_t>(render.bodyFrames())));
        publish({StudioChange::Kind::canvasSamples});
    }
    if (const auto index = document_.indexOf(layerID)) {
        renderWork_.lanePeaks[layerID] = stereoPeaks(render.left, render.right, 0, kLanePeakColumns);
        StudioChange change{StudioChange::Kind::lanePeaks};
        change.layer = *index;
        publish(change);
    }
}

// ---- The remix

void StudioSession::scheduleRemix(bool play) {
    if (renderWork_.remixTask) {
        renderWork_.remixTask->cancel();
    }
    // The generation is raised together with taking the copies below, so the number stands for
    // exactly these inputs and applyRemix can tell whether they are still current.
    const std::int64_t generation = ++renderWork_.remixGeneration;
    renderWork_.remixTask =
        spawn(services_.mainQueue, remixTask(life_, this, &services_.background, document_.mix,
                                             renderWork_.renders, renderWork_.processed, generation, play));
}

Task<void> StudioSession::remixTask(std::weak_ptr<const void> life, StudioSession* session,
                                    Executor* background, StudioMix mix, StudioRenders renders,
                                    StudioProcessedCache processed, std::int64_t generation, bool play) {
    if (const std::stop_token stop = co_await currentStopToken(); life.expired() || stop.stop_requested()) {
        co_return;
    }
    // The processed cache travels through the work: it is moved in, hence mutable, and comes back
    // in the result for applyRemix to store.
    auto work = [mix = std::move(mix), renders = std::move(renders), processed = std::move(processed)]() mutable {
        return mixDownStudioMix(mix, renders, std::move(processed));
    };
    StudioMixDownResult result = co_await runOn(*background, std::move(work));
    const std::stop_token stop = co_await currentStopToken();
    if (life.expired() || stop.stop_requested()) {
        co_return;
    }
    session->applyRemix(generation, play, std::move(result));
}

void StudioSession::applyRemix(std::int64_t generation, bool play, StudioMixDownResult result) {
    StudioRenderWork& work = renderWork_;
    // Cleared first, because scheduleRemix may put a new task here before this method returns, and
    // finishedMix takes a present task as a sign that the mix is out of date.
    work.remixTask.reset();
    // The inputs changed while this mix was made. With no layer renders running a new remix is
    // requested now; otherwise the last of those renders requests it.
    if (generation != work.remixGeneration) {
        if (work.renderTasks.empty()) {
            scheduleRemix(play);
        }
        return;
    }
    // The cache is replaced as a whole. This loses nothing, because a layer render stored since
    // the copies were taken would have raised the generation and been caught above.
    work.processed = std::move(result.processed);
    work.wholeMono = std::move(result.wholeMono);
    work.mixed = result.mix ? std::make_shared<const StudioRenderer::Output>(std::move(*result.mix)) : nullptr;
    work.mixHit = result.hit;
    if (work.mixed) {
        applyMixed(play);
    } else {
        // Nothing is heard any more: the hit field, enabled for the last mix, is disabled.
        refreshHitField();
    }
    // Goes before the comp: when it moves a layer, another remix follows and the hit the comp
    // would be placed by is not final yet.
    if (targetMixHit()) {
        return;
    }
    placeOnWaitingComp();
}

void StudioSession::applyMixed(bool play) {
    if (StudioSeparation::shared().hasWanted()) {
        refreshIsolationStatus();
    }
    publish({StudioChange::Kind::mixed});
    publish({StudioChange::Kind::canvasOthers});
    syncPlayheadDisplay();
    // Playback restarts on the new mix from the position the player has reached; without a
    // position the cue stays as it was. While notes are being recorded playback is left alone.
    if ((play || transport_.isPlaying() || transport_.playRequested) && !transport_.noteRecording) {
        if (const auto position = transport_.player->position()) {
            document_.cue = *position;
        }
        startPlayback();
    }
}

// Shifts one layer so that the hit of the whole mix lands on the target. With target 2.0, mix hit
// 1.9 and layer offset 0.5, the layer moves to 0.6 and a remix measures again. Returns true only
// while such a remix is on its way.
bool StudioSession::targetMixHit() {
    StudioRenderWork& work = renderWork_;
    if (!work.mixHitTarget || !work.renderTasks.empty() || !work.keptHits.empty() || !work.mixHit) {
        return false;
    }
    const StudioRenderWork::MixHitTarget target = *work.mixHitTarget;
    const double shift = target.hit - *work.mixHit;
    const auto index = document_.indexOf(target.layerID);
    if (std::abs(shift) > kHitTolerance && target.tries < kMixHitTries && index &&
        document_.mix.layers[*index].offset + shift >= 0) {
        work.mixHitTarget->tries += 1;
        moveLayerInPlace(*index, document_.mix.layers[*index].offset + shift);
        scheduleRemix(false);
        return true;
    }
    // Ends here when the hit is close enough, the tries are used up, the layer is gone, or the
    // move would put it before 0.
    work.mixHitTarget.reset();
    return false;
}

void StudioSession::placeOnWaitingComp() {
    StudioRenderWork& work = renderWork_;
    if (!work.compForNext || work.compForNext->mixID != document_.mix.id || !work.renderTasks.empty() ||
        !work.mixHit) {
        return;
    }
    // The comp is taken out and the waiting entry cleared before placing, so a later remix finds
    // nothing waiting and can't place it a second time.
    const SpotComp comp = std::move(work.compForNext->comp);
    work.compForNext.reset();
    services_.activity.postNotice(placeOnComp(comp), NativeActivityCenter::LogEntry::Outcome::done);
}

// ---- Hit times

std::optional<double> StudioSession::layerHitTime(const StudioLayer& layer, const StudioRenderer::Output& render) {
    const StudioAudio output = processedOutput(layer, render, document_.mix, renderWork_.processed);
    const auto hit = findHitTime(output->left, output->right, std::nullopt, layer.offset);
    return hit ? std::optional<double>(layer.offset + *hit) : std::nullopt;
}

// Doesn't process any audio: without a valid cache entry there is no answer, whereas layerHitTime
// is handed a render to work from.
std::optional<double> StudioSession::cachedLayerHitTime(const StudioLayer& layer) const {
    const StudioProcessedEntry* entry = validProcessedEntry(renderWork_.processed, layer, document_.mix);
    if (entry == nullptr) {
        return std::nullopt;
    }
    const auto hit = findHitTime(entry->output->left, entry->output->right, std::nullopt, layer.offset);
    return hit ? std::optional<double>(layer.offset + *hit) : std::nullopt;
}

void StudioSession::keepPeakInPlace(double newLength) {
    if (document_.nothingSelected || document_.selected >= document_.mix.layers.size()) {
        return;
    }
    const std::size_t index = document_.selected;
    const StudioLayer& layer = document_.mix.layers[index];
    const StudioSound& sound = layer.sound;
    // Turns the repeats value into a count: 0 gives 1, 0.5 gives 7 because 5.5 rounds to 6, and 1
    // gives 12. A value that isn't finite counts as one.
    const double repeats = std::isfinite(sound.repeats) ? std::round(11 * sound.repeats) + 1 : 1;
    const double share = sound.peakPosition() / std::max(repeats, 1.0) - layer.clipIn;
    // Written as negated comparisons so that a value that is not a number also returns here.
    if (!(share > 0) || !(sound.length > 0)) {
        return;
    }
    const double offset = std::max(0.0, layer.offset + share * (sound.length - newLength));
    if (!std::isfinite(offset)) {
        return;
    }
    StudioMix moved = document_.mix;
    moved.layers[index].offset = offset;
    replaceMix(std::move(moved));
    StudioChange change{StudioChange::Kind::laneItem};
    change.layer = index;
    publish(change);
}

// ---- The quick render

void StudioSession::startQuickRender() {
    // While a quick render runs, further calls do nothing instead of restarting it, so a stream of
    // changes still gets results.
    if (renderWork_.scrubTask || document_.mix.audibleEnd() > kQuickPreviewLongest) {
        return;
    }
    const auto layer = document_.selectedLayer();
    if (!layer) {
        return;
    }
    std::optional<StudioSource> source;
    if (const auto found = document_.sources.find(layer->id); found != document_.sources.end()) {
        source = found->second;
    }
    renderWork_.scrubTask = spawn(services_.mainQueue, quickRenderTask(life_, this, &services_.background,
                                                                       layer->id, layer->sound, std::move(source)));
}

Task<void> StudioSession::quickRenderTask(std::weak_ptr<const void> life, StudioSession* session,
                                          Executor* background, std::string layerID, StudioSound sound,
                                          std::optional<StudioSource> source) {
    auto work = [sound = std::move(sound), source = std::move(source)]() {
        return std::make_shared<const StudioRenderer::Output>(
            StudioRenderer::render(sound, source ? &*source : nullptr));
    };
    StudioAudio render = co_await runOn(*background, std::move(work));
    const std::stop_token stop = co_await currentStopToken();
    if (life.expired() || stop.stop_requested()) {
        co_return;
    }
    StudioRenderWork& renderWork = session->renderWork_;
    renderWork.scrubTask.reset();
    renderWork.renders[layerID] = render;
    // As with a layer render, a remix in progress is now out of date and the processed entry
    // belongs to the previous audio.
    renderWork.remixGeneration += 1;
    renderWork.processed.erase(layerID);
    renderWork.canvasSamples =
        std::make_shared<const std::vector<float>>(averageToMono(render->left, render->right, 0));
    session->publish({StudioChange::Kind::canvasSamples});
    const StudioTransport& transport = session->transport_;
    // During looped playback no play is requested: applyMixed carries on by itself if the loop is
    // still running, and a stop made before the remix lands stays a stop.
    session->scheduleRemix(!transport.isPlaying() || !transport.looping);
}

// ---- The finished mix

StudioRenderer::Output finishStudioMix(const StudioMix& mix, const StudioRenders& renders,
                                       StudioProcessedCache processed, const StudioSources& sources) {
    const std::vector<StudioLayerPart> parts = renderMixLayers(mix, renders, processed, &sources);
    std::vector<StudioMixPart> views;
    views.reserve(parts.size());
    for (const StudioLayerPart& part : parts) {
        views.push_back(part.view());
    }
    StudioRenderer::Output out = mixStereoParts(views);
    if (mix.loudness) {
        matchLoudness(out, *mix.loudness);
    }
    return out;
}

StudioAudio StudioSession::finishedMix() {
    const StudioRenderWork& work = renderWork_;
    // The last remix is current only if neither a remix nor a layer render is running; otherwise
    // the mix is made here, on the calling thread.
    if (work.mixed && !work.remixTask && work.renderTasks.empty()) {
        return work.mixed;
    }
    return std::make_shared<const StudioRenderer::Output>(
        finishStudioMix(document_.mix, work.renders, work.processed, document_.sources));
}

Task<StudioAudio> StudioSession::awaitFinishedMix() {
    const StudioRenderWork& work = renderWork_;
    if (work.mixed && !work.remixTask && work.renderTasks.empty()) {
        co_return work.mixed;
    }
    // Everything is copied before the wait, because the document and the renders may change on the
    // main thread while the background mixes.
    auto finish = [mix = document_.mix, renders = work.renders, processed = work.processed,
                   sources = document_.sources]() {
        return std::make_shared<const StudioRenderer::Output>(finishStudioMix(mix, renders, processed, sources));
    };
    co_return co_await runOn(services_.background, std::move(finish));
}

} // namespace zav
