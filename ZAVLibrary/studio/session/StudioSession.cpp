/*
 * Sets up and tears down the session's players, recorder and ticker, and carries changes of the
 * open sound to the views. A live edit only replaces the sound and may start a quick preview,
 * while a committed one goes through the history and schedules a full layer render. Views are not
 * called directly; they learn of a change from what is published. Callbacks given to the player
 * and the ticker hold a plain `this`, so both must be silenced before the session goes.
 */
#include "studio/session/StudioSession.h"

#include "composition/model/StudioCoding.h"
#include "composition/model/StudioKind.h"

#include <system_error>

namespace zav {

// `choices_` is built from the member `services_`, because the parameter has already been moved
// from. This relies on `services_` being declared before `choices_` in the class.
StudioSession::StudioSession(Services services)
    : services_(std::move(services))
    , choices_(services_.library) {
    transport_.player = NativeStudioPlayer::create(services_.mainQueue, services_.audio);
    transport_.previewPlayer = NativeStudioPlayer::create(services_.mainQueue, services_.audio);
    transport_.instrumentPlayer = StudioInstrumentPlayer::create(
        services_.mainQueue, services_.background, services_.instrumentSamples, services_.audio);
    transport_.recorder = std::make_unique<NativeStudioRecorder>(services_.audio);
    transport_.playheadTicker = std::make_unique<MainQueueFrameClock>(services_.mainQueue, kTickerRate);
    // The player is the session's own and goes with it, so its end-of-playback action may hold `this`.
    transport_.player->onFinish = [this] { stopPlayback(); };
    // The sound a new session shows is its first step: its first change can be undone.
    history_.start(document_.mix);
}

StudioSession::~StudioSession() {
    // Running work finds the session gone and applies nothing; cancelling spares the work not begun.
    for (const auto& [id, task] : renderWork_.renderTasks) {
        task.cancel();
    }
    if (renderWork_.remixTask) {
        renderWork_.remixTask->cancel();
    }
    if (renderWork_.scrubTask) {
        renderWork_.scrubTask->cancel();
    }
    transport_.playheadTicker->stop();
    drafts_.autosaveTask.cancel();
    // Cleared before the shutdown, so that an end of playback reported from here on cannot call
    // `stopPlayback` on a session being destroyed.
    transport_.player->onFinish = nullptr;
    transport_.player->shutdown();
    transport_.previewPlayer->shutdown();
    transport_.instrumentPlayer->stop();
}

double StudioSession::playheadTime() const {
    return transport_.player->position().value_or(document_.cue);
}

// ---- The open sound and its change pipeline

void StudioSession::replaceMix(StudioMix mix) {
    // The old id is copied first because the assignment overwrites it. An edit keeps the sound's
    // id, so its frame folder stays; only a switch to another sound removes it.
    const std::string replaced = document_.mix.id;
    document_.mix = std::move(mix);
    if (document_.mix.id != replaced) {
        removeAIFrameFolder(replaced);
    }
}

void StudioSession::removeAIFrameFolder(const std::string& mixID) const {
    // Only a well-formed id names a folder: a stored id can never lead the removal elsewhere.
    const auto folder = canonicalUuid(mixID);
    // With an empty root the joined path would be relative, and the removal would act below the
    // working directory.
    if (!folder || services_.aiFrameRoot.empty()) {
        return;
    }
    // The removal is best effort: a missing folder or a failed deletion is not reported.
    std::error_code ignored;
    std::filesystem::remove_all(services_.aiFrameRoot / *folder, ignored);
}

void StudioSession::updateSelectedLayer(const StudioSound& sound, bool commit, bool fromCanvas) {
    // This is a copy of the layer, so its id can still be used after the changed sound has been
    // moved away.
    const auto layer = document_.selectedLayer();
    if (!layer) {
        return;
    }
    StudioMix changed = document_.mix;
    changed.layers[document_.selected].sound = sound;
    if (commit) {
        commitMix(std::move(changed));
        refreshInspector(!fromCanvas);
        // A preview still running was made for an earlier position of the control, so it is
        // dropped before the full render is scheduled.
        if (renderWork_.scrubTask) {
            renderWork_.scrubTask->cancel();
            renderWork_.scrubTask.reset();
        }
        scheduleLayerRenders(layer->id, true);
        return;
    }
    replaceMix(std::move(changed));
    refreshInspector(!fromCanvas);
    // One quick render runs at a time: while it is unfinished, further live changes update the
    // sound but start no preview here. A sound ending at exactly 3 s is still previewed, one
    // ending at 3.1 s is not.
    const bool previewing = renderWork_.scrubTask && !renderWork_.scrubTask->isDone();
    if (!previewing && document_.mix.audibleEnd() <= kQuickPreviewLongest) {
        startQuickRender();
    }
}

std::optional<StudioSession::OtherLayerWave> StudioSession::otherLayerWave(std::size_t index,
                                                                           const StudioLayer& layer) {
    // With nothing selected, the layer at the remembered index counts as another layer and gets
    // its faint wave too.
    const bool isSelected = index == document_.selected && !document_.nothingSelected;
    const auto render = renderWork_.renders.find(layer.id);
    if (isSelected || layer.muted || render == renderWork_.renders.end() || !render->second) {
        return std::nullopt;
    }
    OtherLayerWave wave{nullptr, layer.offset, layer.colour};
    if (const auto kept = renderWork_.wholeMono.find(layer.id); kept != renderWork_.wholeMono.end()) {
        wave.samples = kept->second;
    } else {
        // Called for the cache entry it leaves under the layer's id; its result is not used. The
        // next line depends on that entry, since `at` throws when the key is absent.
        processedOutput(layer, *render->second, document_.mix, renderWork_.processed);
        wave.samples = processedMono(renderWork_.processed.at(layer.id));
    }
    return wave;
}

void StudioSession::syncPlayheadDisplay() {
    publish({StudioChange::Kind::playhead});
}

void StudioSession::setHoverTime(std::optional<double> seconds) {
    transport_.hoverTime = seconds;
    syncPlayheadDisplay();
}

void StudioSession::setTimeUnits(std::optional<double> rate) {
    document_.unitsRate = rate;
    syncPlayheadDisplay();
}

std::vector<std::pair<StudioSound, double>> StudioSession::hapticLayers() const {
    std::vector<std::pair<StudioSound, double>> layers;
    for (const StudioLayer& layer : document_.mix.layers) {
        if (layer.muted) {
            continue;
        }
        // A kind the catalogue does not know is skipped like one that is not haptic.
        const auto kind = StudioKind::lookup(layer.sound.kind);
        if (kind && kind->section == StudioKind::Section::haptic) {
            layers.emplace_back(layer.sound, layer.offset);
        }
    }
    return layers;
}

// ---- Seams: the least that keeps the session consistent until their own code lands

void StudioSession::commitNoteTake() {}

void StudioSession::scheduleHaptics(const std::vector<std::pair<StudioSound, double>>& layers) {
    scheduleHapticTaps(layers);
}

void StudioSession::startPlayheadTicker() {
    // The clock is the session's own and stops before it goes, so its tick may hold `this`.
    transport_.playheadTicker->start([this] { playheadTick(); });
}

void StudioSession::stopPlayheadTicker() {
    transport_.playheadTicker->stop();
    videoLane_.preview->pause();
    publish({StudioChange::Kind::playheadStopped});
}

// A null clock is ignored because the rest of the session uses the ticker without checking it.
// Whether it runs must be read before the stop, and the old clock is stopped before it is
// replaced, so that playback in progress carries on with a single ticker.
void StudioSession::setFrameClock(std::unique_ptr<FrameClock> clock) {
    if (!clock) {
        return;
    }
    const bool running = transport_.playheadTicker->isRunning();
    transport_.playheadTicker->stop();
    transport_.playheadTicker = std::move(clock);
    if (running) {
        startPlayheadTicker();
    }
}

} // namespace zav
