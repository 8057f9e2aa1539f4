/*
 * Plays one thing at a time, either through the audio engine (library sounds and external files)
 * or through a stream player, and keeps position, region and play intent consistent across both.
 * `playSound` records the intent and starts a task; `finishPreview` or `failPreview` takes the
 * result, provided the play generation is still the same. Until then `pendingSourcePosition_`
 * stands in for the player's position. A repeating timer runs `tick`, which handles ends, loops
 * and failures. Positions from callers are seconds of the original sound and are converted when a
 * rendered file is loaded.
 */
#include "model/PreviewTransport.h"

#include "model/LibraryModelTasks.h"
#include "model/PlayerServices.h"
#include "platform/AudioDevice.h"
#include "platform/Failure.h"
#include "storage/library/LibraryStore.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zav {

double clampedVolumeSetting(double value) {
    // Written as a negation so that not-a-number gives 0 as well as negative values do.
    if (!(value >= 0)) {
        return 0;
    }
    return std::min(value, 1.0);
}

float clampedPreviewVolume(double value) {
    return static_cast<float>(clampedVolumeSetting(value));
}

namespace {

// A position given by a caller: below 0 and not-a-number give 0 (infinity is clamped by the caller).
double nonNegative(double seconds) {
    return seconds > 0 ? seconds : 0;
}

double clampedTo(double value, double lower, double upper) {
    // The inner maximum covers bounds in the wrong order: `lower` wins, so 5 clamped to 3 and 2
    // gives 3.
    return std::max(lower, std::min(value, std::max(lower, upper)));
}

double pitchFactor(const NativeFXSettings& settings) {
    // Twelve steps of pitch double the speed: 12 gives 2, -12 gives 0.5, 0 gives 1.
    return std::exp2(settings.pitch / 12.0);
}

// Whether `url` is a web URL ("https:" or "http:", any case of the scheme).
bool isWebURL(const std::string& url) {
    const auto colon = url.find(':');
    if (colon == std::string::npos) {
        return false;
    }
    std::string scheme = url.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return (scheme == "https" || scheme == "http") && url.compare(colon, 3, "://") == 0 &&
           url.size() > colon + 3;
}

} // namespace

PreviewTransport::PreviewTransport(LibraryModelContext& model, AudioPreviewEngine& audio,
                                   PlayerServices& player, LibraryModelTasks& tasks)
    : model_(model)
    , audio_(audio)
    , player_(player)
    , tasks_(tasks) {}

PreviewTransport::~PreviewTransport() {
    endTimer();
    playTask_.cancel();
    processingTask_.cancel();
    waveformTask_.cancel();
}

// ---- Timer ---------------------------------------------------------------------------------------------

void PreviewTransport::makeTimer() {
    if (timerEnded_) {
        return;
    }
    parkTimer();
    // Recorded before the suspension check, so that a timer asked for while suspended is started
    // by `wakeTimer` later.
    timerMade_ = true;
    if (suspended_) {
        return; // parked until the window shows again
    }
    // The callback holds the model weakly and touches `this` only while that model can still be
    // locked.
    timer_ = model_.mainQueue().every(MainQueue::Seconds(kInterval), [weak = model_.weakContext(), this] {
        if (weak.lock()) {
            tick();
        }
    });
}

void PreviewTransport::endTimer() {
    parkTimer();
    // Final: from here on `makeTimer` and `wakeTimer` both return at once.
    timerEnded_ = true;
}

void PreviewTransport::parkTimer() {
    if (timer_) {
        timer_->cancel();
        timer_.reset();
    }
}

void PreviewTransport::wakeTimer() {
    // Does nothing until `makeTimer` has been called once, so setting a stream or the play intent
    // cannot start a timer by itself.
    if (suspended_ || !timerMade_ || timerEnded_ || timerIsRunning()) {
        return;
    }
    makeTimer();
    // Brings a first tick forward to the next turn of the queue instead of waiting a whole
    // interval. The timer may be parked again before that turn, hence the second check.
    model_.mainQueue().post([weak = model_.weakContext(), this] {
        if (weak.lock() && timerIsRunning()) {
            tick();
        }
    });
}

void PreviewTransport::setSuspended(bool suspended) {
    suspended_ = suspended;
    if (suspended) {
        parkTimer();
    } else {
        wakeTimer();
    }
}

void PreviewTransport::setStream(std::unique_ptr<StreamPlayer> stream) {
    stream_ = std::move(stream);
    if (stream_) {
        wakeTimer();
    }
}

void PreviewTransport::setWantsPlayback(bool wants) {
    wantsPlayback_ = wants;
    if (wants) {
        wakeTimer();
    }
}

void PreviewTransport::tick() {
    if (stream_) {
        if (const auto failure = stream_->failure()) {
            // A failure without a text of its own falls back to the general stream message. The
            // status is set before `stopPlayback`, which drops the stream.
            model_.setStatus(failure->value_or(kStreamFailure));
            stopPlayback();
            model_.notifyChange();
            return;
        }
        const double duration = playbackDuration();
        // An unknown length reads as 0 from `playbackDuration`, and the test for a positive
        // duration keeps such a stream from counting as ended at once.
        if (wantsPlayback_ && duration > 0 && playbackPosition() >= duration - kPlayerEndThreshold) {
            if (loop_) {
                stream_->seek(0, StreamPlayer::kTimescale);
                stream_->play();
            } else {
                stream_->pause();
                wantsPlayback_ = false;
            }
        }
        model_.notifyTransport();
        return;
    }
    const bool playerPlaying = audio_.hasPlayer() && audio_.isPlaying();
    // The timer parks only when the previous tick saw no playing either, so one more tick runs
    // after a pause and reports the final state to listeners.
    if (!wantsPlayback_ && !wasPlayingAtLastTick_ && !playerPlaying) {
        parkTimer();
        return;
    }
    if (wantsPlayback_ && audio_.hasPlayer() && !playerPlaying) {
        // The output went away or would not start: said in the status line, and Play tries again.
        if (const auto failure = audio_.outputFailure()) {
            audio_.pause();
            wantsPlayback_ = false;
            wasPlayingAtLastTick_ = false;
            model_.setStatus(*failure);
            showsOutputFailure_ = true;
            model_.notifyChange();
            return;
        }
    }
    // The exchange runs only while the player plays, so the failure text is cleared once, on the
    // first tick with sound again.
    if (playerPlaying && std::exchange(showsOutputFailure_, false)) {
        model_.setStatus("");
    }
    // Applies to the unrendered file only, where the region is a window in a longer sound: with 2
    // to 5 seconds, reaching 5 jumps back to 2 and pauses there unless looping. A render is loaded
    // as a file of its own, and its end is handled by the next branch.
    if (!loadedEffects_ && region_ && playerPlaying && audio_.currentTime() >= region_->upper) {
        audio_.setCurrentTime(std::max(0.0, region_->lower));
        if (!loop_) {
            audio_.pause();
            wantsPlayback_ = false;
        }
    } else if (wantsPlayback_ && wasPlayingAtLastTick_ && audio_.hasPlayer() && !playerPlaying &&
               audio_.duration() > 0) {
        // Playing at the last tick and silent now, though playback is still wanted, is taken as
        // the end of the file. Code that pauses on purpose clears `wantsPlayback_`, which keeps it
        // out of this branch.
        if (loop_) {
            audio_.setCurrentTime(!loadedEffects_ && region_ ? std::max(0.0, region_->lower) : 0.0);
            audio_.play();
        } else {
            wantsPlayback_ = false;
        }
    }
    wasPlayingAtLastTick_ = audio_.hasPlayer() && audio_.isPlaying();
    model_.notifyTransport();
}

// ---- Playing a library sound ---------------------------------------------------------------------------

void PreviewTransport::playSound(const LibrarySnapshot::Item& item, bool useRegion, bool resume,
                                 std::optional<double> start, std::optional<bool> autoplay) {
    playRequestedAt_ = model_.mainQueue().now();
    model_.holdAudioIndexing(kIndexingHold);
    // An external title means that other audio is loaded, so the same id does not count as the
    // same sound then.
    const bool same = playingID_ == item.id && !externalTitle_;
    const bool resuming = same && resume;
    const NativeFXSettings settings = model_.savedEffects(item.id);
    // An empty or reversed region is no region; one past the sound's end is clamped by the play task.
    std::optional<SoundRegion> keptRegion;
    if (useRegion && region_ && region_->upper > region_->lower) {
        keptRegion = region_;
    }

    // The start is the first that applies of a finite start from the caller, the current position
    // when resuming, the far end of a reversed sound, and the region's lower edge. A reversed
    // sound without region or stored peaks gets 0 here, and `finishPreview` corrects it once the
    // length is known.
    double startAt = 0;
    if (start && std::isfinite(*start)) {
        startAt = nonNegative(*start);
    } else if (resuming) {
        startAt = sourcePosition();
    } else if (settings.reverse) {
        if (keptRegion) {
            startAt = keptRegion->upper;
        } else if (const PeakSnapshot* peaks = model_.storedPeaks(item.id)) {
            startAt = nonNegative(peaks->d);
        }
    } else if (keptRegion) {
        startAt = nonNegative(keptRegion->lower);
    }
    const std::optional<double> givenStart =
        start && std::isfinite(*start) ? std::optional(startAt) : std::nullopt;

    // Has to be read before the lines below stop the stream and the player. The position for a
    // resumed play was taken above for the same reason.
    const bool wasPlaying = (audio_.hasPlayer() && audio_.isPlaying()) || wantsPlayback_;
    regionEditing_.reset();
    dropStream();
    callExternalStop();
    externalTitle_.reset();
    cancelPlaybackWaveform(!same);

    // From here until `finishPreview` or `failPreview` clears it, `seek` changes this value and
    // `togglePlayback` flips only the intent, as the new file is not loaded yet.
    pendingSourcePosition_ = startAt;
    pendingSeekChanged_ = false;
    // Makes the result of an earlier play task stale even if that task gets past its cancellation.
    ++generation_;
    playTask_.cancel();
    processingTask_.cancel();
    resetPlayer();

    playingID_ = item.id;
    region_ = keptRegion;
    loadedEffects_ = false;
    // Without an explicit choice a new play starts at once, while resuming a paused sound leaves
    // it paused.
    setWantsPlayback(autoplay ? *autoplay : (wasPlaying || !resuming));
    wasPlayingAtLastTick_ = false;
    model_.setPreviewPreparation(NativePreviewPreparation::preparing(item.id));

    PreviewRequest request;
    request.generation = generation_;
    request.item = item;
    request.same = same;
    request.settings = settings;
    request.region = keptRegion;
    request.givenStart = givenStart;
    request.resuming = resuming;
    request.start = startAt;
    request.channel = channel_;
    playTask_ = spawn(model_.mainQueue(), startPlayTask(model_.weakContext(), &tasks_, std::move(request)));
    model_.notifyTransport();
}

void PreviewTransport::finishPreview(const PreviewRequest& request, const PreparedPreview& prepared) {
    // A later play, a stop or the start of region editing has raised the generation, and this
    // result must then not replace the newer state.
    if (!previewIsCurrent(request.generation) || model_.isShuttingDown()) {
        return;
    }
    rawDuration_ = std::isfinite(prepared.rawDuration) ? std::max(0.0, prepared.rawDuration) : 0.0;
    region_ = prepared.region;
    processingTask_ = Job<void>();
    // What is loaded is recorded before the `seek` below, which uses these three fields to convert
    // sound seconds into file seconds.
    loadedEffects_ = prepared.rendered;
    loadedFX_ = request.settings;
    loadedRegion_ = prepared.region;
    try {
        audio_.load(prepared.file);
    } catch (const Failure& failure) {
        // What was recorded above describes the file that failed. A render the player cannot open is
        // removed, so that the next request renders it again instead of failing for good.
        if (prepared.rendered && !prepared.render.empty()) {
            std::error_code ignored;
            std::filesystem::remove(prepared.render, ignored);
        }
        failPreview(request, failure.what(), true);
        return;
    }
    audio_.setVolume(clampedPreviewVolume(volume_));

    double position = request.start;
    // A reversed sound with no given start, no resume and no seek in the meantime begins at its
    // far end, taken from the clamped region or the measured length. For a 10 second sound without
    // stored peaks `request.start` is 0, but the position becomes 10, which is time 0 of the
    // reversed render.
    if (request.givenStart || request.resuming || pendingSeekChanged_ || !request.settings.reverse) {
        position = pendingSourcePosition_.value_or(request.start);
    } else {
        position = prepared.region ? prepared.region->upper : rawDuration_;
    }
    // Cleared first, or `seek` would write the position back into the pending value and the player
    // would not move.
    pendingSourcePosition_.reset();
    seek(position);
    if (wantsPlayback_) {
        audio_.play();
    }
    wasPlayingAtLastTick_ = audio_.isPlaying();
    if (prepared.rendered) {
        // Remembers the render rather than its channel copy when there is one, together with the
        // settings and region it was made with.
        previewRenders_[request.item.id] = PreviewRender{request.settings, prepared.region,
                                                         prepared.render.empty() ? prepared.file : prepared.render};
    }
    model_.noteRecentSound(request.item.id);
    model_.setStatus("");
    model_.setPreviewPreparation(NativePreviewPreparation::ready(request.item.id));
    model_.notifyChange();
    model_.notifyTransport();
}

void PreviewTransport::failPreview(const PreviewRequest& request, const std::string& message,
                                   bool stopEngine) {
    if (!previewIsCurrent(request.generation) || model_.isShuttingDown()) {
        return;
    }
    model_.setStatus(message);
    // Drops the intent as well as the pending position, so that `tick` and `togglePlayback` no
    // longer treat a play as under way.
    wantsPlayback_ = false;
    pendingSourcePosition_.reset();
    if (stopEngine) {
        audio_.stop();
    }
    model_.libraryStore().releaseAudioRoot();
    model_.setPreviewPreparation(NativePreviewPreparation::failed(request.item.id, message));
    model_.notifyChange();
    model_.notifyTransport();
}

void PreviewTransport::setPreviewSpan(double rawDuration, std::optional<SoundRegion> region) {
    rawDuration_ = std::isfinite(rawDuration) ? std::max(0.0, rawDuration) : 0.0;
    region_ = region;
}

std::optional<SoundRegion> PreviewTransport::clampedRegion(SoundRegion region) const {
    // Relies on `rawDuration_` already being the length of this sound. With a length of 4, the
    // region 3 to 9 becomes 3 to 4, and 5 to 9 collapses to 4 and 4, which gives none.
    const double duration = rawDuration_;
    const double start = std::min(std::max(region.lower, 0.0), duration);
    const double end = std::min(std::max(region.upper, start), duration);
    // Comparisons with a bound that is not a number are false: such a region leaves nothing.
    if (!(start < end) || std::isnan(region.lower) || std::isnan(region.upper)) {
        return std::nullopt;
    }
    return SoundRegion{start, end};
}

// ---- Play/pause, stop, seek, volume --------------------------------------------------------------------

void PreviewTransport::togglePlayback() {
    // The checks run from the most temporary state to the most settled one. During region editing
    // the player is paused on purpose, so a toggle only changes what `resumeAfterRegionEditing`
    // will do.
    if (regionEditing_) {
        regionEditing_->resumes = !regionEditing_->resumes;
        model_.notifyTransport();
        return;
    }
    if (pendingSourcePosition_) {
        // Nothing is loaded yet; `finishPreview` reads this flag to decide whether to start the
        // player.
        wantsPlayback_ = !wantsPlayback_;
        if (wantsPlayback_) {
            wakeTimer();
        }
        model_.notifyTransport();
        return;
    }
    if (stream_) {
        if (wantsPlayback_) {
            stream_->pause();
            wantsPlayback_ = false;
        } else {
            setWantsPlayback(true);
            const double duration = playbackDuration();
            // Play at the end of a stream starts over instead of stopping again at the next tick.
            if (duration > 0 && playbackPosition() >= duration - kStreamEndThreshold) {
                stream_->seek(0, StreamPlayer::kTimescale);
            }
            stream_->play();
        }
        model_.notifyTransport();
        return;
    }
    if (audio_.hasPlayer() && audio_.isPlaying()) {
        audio_.pause();
        wantsPlayback_ = false;
        wasPlayingAtLastTick_ = false;
    } else if (playingID_ || externalTitle_) {
        setWantsPlayback(true);
        if (audio_.hasPlayer() && audio_.currentTime() >= audio_.duration() - kPlayerEndThreshold) {
            // Starting over means the region's lower edge in an unrendered file, but 0 in a
            // render.
            audio_.setCurrentTime(!loadedEffects_ && region_ ? clampedTo(region_->lower, 0, audio_.duration())
                                                             : 0);
        }
        audio_.play();
        wasPlayingAtLastTick_ = audio_.hasPlayer() && audio_.isPlaying();
    } else {
        // With nothing loaded, Play takes the first selected sound, without region or resume.
        const auto selected = selectedItems();
        if (!selected.empty()) {
            playSound(selected.front(), false, false, std::nullopt, std::nullopt);
        }
    }
    model_.notifyTransport();
}

void PreviewTransport::stopForOutputChange(bool outputGone) {
    // A stop like any other; only when the change cut the sound off does the output's own failure stay
    // in the status line, as the next tick would have put it there. With no output left the sound was
    // cut off even where the server's move onto its null fallback has not reached the stream yet.
    std::optional<std::string> failure;
    // Read before `stopPlayback`, which clears the intent and stops the player, the two things
    // this test depends on.
    if (wantsPlayback_ && audio_.hasPlayer() && !audio_.isPlaying()) {
        failure = audio_.outputFailure();
    }
    if (!failure && outputGone && (wantsPlayback_ || stream_ || (audio_.hasPlayer() && audio_.isPlaying()))) {
        failure = kOutputStoppedMessage;
    }
    stopPlayback();
    if (failure) {
        // Set after the stop, and flagged so that `tick` removes the text once sound plays again.
        model_.setStatus(*failure);
        showsOutputFailure_ = true;
        model_.notifyChange();
    }
}

void PreviewTransport::stopPlayback() {
    dropStream();
    callExternalStop();
    externalTitle_.reset();
    pendingSourcePosition_.reset();
    cancelPlaybackWaveform(true);
    loadedEffects_ = false;
    wantsPlayback_ = false;
    wasPlayingAtLastTick_ = false;
    // Together with the cancellations this turns away a preparation still under way, whose result
    // would otherwise start a sound after the stop.
    ++generation_;
    playTask_.cancel();
    processingTask_.cancel();
    resetPlayer();
    playingID_.reset();
    regionEditing_.reset();
    region_.reset();
    model_.setPreviewPreparation(NativePreviewPreparation());
    model_.notifyTransport();
}

void PreviewTransport::seek(double seconds) {
    if (std::isnan(seconds)) {
        seconds = 0;
    }
    const double t = std::max(0.0, seconds);
    if (pendingSourcePosition_) {
        // Infinity becomes 0 here because no length is known yet; for a stream it becomes the
        // duration.
        pendingSourcePosition_ = std::isfinite(t) ? t : 0.0;
        pendingSeekChanged_ = true;
    } else if (stream_) {
        const double duration = playbackDuration();
        const double target = std::isfinite(t) ? t : duration;
        stream_->seek(std::llround(target * StreamPlayer::kTimescale), StreamPlayer::kTimescale);
    } else if (audio_.hasPlayer()) {
        const double duration = audio_.duration();
        double time = t;
        if (loadedEffects_) {
            const double lower = loadedRegion_ ? loadedRegion_->lower : 0;
            const double upper = loadedRegion_ ? loadedRegion_->upper : rawDuration_;
            // Converts sound seconds into render seconds. With a region of 2 to 6 and a pitch
            // factor of 2, seeking to 5 gives (5 - 2) / 2 = 1.5, or (6 - 5) / 2 = 0.5 when
            // reversed. `sourcePosition` does the inverse, and the two have to change together.
            time = (loadedFX_.reverse ? upper - t : t - lower) / pitchFactor(loadedFX_);
        }
        audio_.setCurrentTime(std::isnan(time) ? 0 : clampedTo(time, 0, duration));
    }
    model_.notifyTransport();
}

void PreviewTransport::setVolume(float value) {
    volume_ = clampedPreviewVolume(value);
    audio_.setVolume(volume_);
    if (stream_) {
        stream_->setVolume(volume_);
    }
}

// ---- External audio and streams ------------------------------------------------------------------------

void PreviewTransport::playExternalAudio(const std::filesystem::path& file, const std::string& title) {
    if (suspended_) {
        return;
    }
    // Comes before the title and the intent are set, since stopping clears both. A file that fails
    // to load therefore leaves nothing playing.
    stopPlayback();
    try {
        audio_.load(file);
    } catch (const Failure& failure) {
        model_.setStatus(failure.what());
        model_.notifyChange();
        return;
    }
    audio_.setVolume(clampedPreviewVolume(volume_));
    audio_.play();
    setWantsPlayback(true);
    externalTitle_ = title;
    // The empty sound id marks external audio: `applyWaveform` then keeps the peaks only while an
    // external title is set, and stores them for no library sound.
    loadPlaybackWaveform(file, std::nullopt, false);
    model_.notifyChange();
    model_.notifyTransport();
}

void PreviewTransport::playStream(const std::string& url, const std::string& title) {
    if (suspended_) {
        return;
    }
    stopPlayback();
    // Tested after the stop, so an unusable address still ends what was playing.
    if (!isWebURL(url)) {
        model_.setStatus(kStreamFailure);
        model_.notifyChange();
        return;
    }
    auto stream = player_.makeStreamPlayer(url);
    stream->setVolume(clampedPreviewVolume(volume_));
    setStream(std::move(stream));
    externalTitle_ = title;
    loadPlaybackWaveform(url, std::nullopt, false);
    setWantsPlayback(true);
    stream_->play();
    model_.notifyChange();
    model_.notifyTransport();
}

void PreviewTransport::setRegion(std::optional<SoundRegion> region) {
    // Bounds that are equal, reversed, infinite or not a number clear the region. The sound's
    // length is not considered here; `clampedRegion` does that.
    const bool usable = region && std::isfinite(region->lower) && std::isfinite(region->upper) &&
                        region->upper > region->lower;
    region_ = usable ? region : std::nullopt;
}

// ---- Region editing ------------------------------------------------------------------------------------

void PreviewTransport::suspendForRegionEditing() {
    const auto item = currentItem();
    // A second call for the same sound keeps the first record. Recording again would find the
    // player already paused and lose the wish to resume.
    if (!item || externalTitle_ || (regionEditing_ && regionEditing_->id == item->id)) {
        return;
    }
    // Taken before the pause below, while intent and position are still those of the running
    // playback.
    regionEditing_ = RegionEditing{item->id, wantsPlayback_ || (audio_.hasPlayer() && audio_.isPlaying()),
                                   sourcePosition()};
    ++generation_;
    playTask_.cancel();
    processingTask_.cancel();
    audio_.pause();
    wantsPlayback_ = false;
    wasPlayingAtLastTick_ = false;
    model_.notifyTransport();
}

void PreviewTransport::resumeAfterRegionEditing() {
    const auto item = currentItem();
    if (!item) {
        regionEditing_.reset();
        return;
    }
    const bool belongs = regionEditing_ && regionEditing_->id == item->id;
    const bool plays =
        belongs ? regionEditing_->resumes : (wantsPlayback_ || (audio_.hasPlayer() && audio_.isPlaying()));
    double start = 0;
    if (region_) {
        // Starts from the edge where playback of the region begins, which is the upper one for a
        // reversed sound.
        start = model_.savedEffects(item->id).reverse ? region_->upper : region_->lower;
    } else {
        start = belongs ? regionEditing_->position : sourcePosition();
    }
    regionEditing_.reset();
    // The start and the play choice are passed explicitly, because the suspension has cleared the
    // intent that `playSound` would otherwise go by.
    playSound(*item, true, false, start, plays);
}

// ---- Playback waveform ---------------------------------------------------------------------------------

void PreviewTransport::cancelPlaybackWaveform(bool clearPeak) {
    // Outdates a read already running, which compares its own number with this one before it
    // touches any state.
    ++waveformGeneration_;
    waveformTask_.cancel();
    waveformTask_ = Job<void>();
    if (clearPeak) {
        playbackPeak_.reset();
    }
    waveformLoading_ = false;
}

void PreviewTransport::loadPlaybackWaveform(const std::filesystem::path& file,
                                            std::optional<std::string> soundID, bool keepPeak) {
    cancelPlaybackWaveform(!keepPeak);
    waveformLoading_ = true;
    // The generation is passed after the cancellation above has raised it, so this task carries
    // the current number.
    waveformTask_ = spawn(model_.mainQueue(), applyWaveform(model_.weakContext(), this, file,
                                                            waveformGeneration_, std::move(soundID)));
    model_.notifyChange();
}

Task<void> PreviewTransport::startPlayTask(std::weak_ptr<LibraryModelContext> weakModel,
                                           LibraryModelTasks* tasks, PreviewRequest request) {
    // The task starts at the next turn: the model (and its tasks component) may be gone or have moved on.
    {
        const bool cancelled = (co_await currentStopToken()).stop_requested();
        // The locked model lives only inside this block, so the long preparation awaited below
        // does not keep it alive through this reference.
        const auto model = weakModel.lock();
        if (!model || cancelled || model->isShuttingDown() || !model->previewIsCurrent(request.generation)) {
            co_return;
        }
    }
    co_await tasks->preparePreview(std::move(request));
}

Task<void> PreviewTransport::applyWaveform(std::weak_ptr<LibraryModelContext> weakModel,
                                           PreviewTransport* transport, std::filesystem::path file,
                                           std::int64_t generation, std::optional<std::string> soundID) {
    std::optional<Task<std::optional<PeakSnapshot>>> read;
    {
        const bool cancelled = (co_await currentStopToken()).stop_requested();
        const auto model = weakModel.lock();
        if (!model || cancelled || model->isShuttingDown() || transport->waveformGeneration_ != generation) {
            co_return;
        }
        // The read is created while the model is held but awaited outside the block, so waiting
        // for it does not hold the model here.
        read.emplace(transport->tasks_.playbackWaveform(std::move(file)));
    }
    std::optional<PeakSnapshot> peaks;
    try {
        peaks = co_await std::move(*read);
    } catch (const CancellationError&) {
        co_return;
    }
    const bool cancelled = (co_await currentStopToken()).stop_requested();
    const auto model = weakModel.lock();
    // Everything is checked again, as the model may have gone or another waveform been requested
    // during the wait. The model test stands first because `transport` may be used only while the
    // model lives.
    if (!model || cancelled || model->isShuttingDown() || transport->waveformGeneration_ != generation) {
        co_return;
    }
    transport->waveformLoading_ = false;
    if (soundID) {
        // Peaks of a library sound are shown only if that sound is still the current one, and
        // stored only where the model has none yet.
        if (transport->playingID_ == soundID && !transport->externalTitle_) {
            transport->playbackPeak_ = peaks;
            if (peaks && !model->storedPeaks(*soundID)) {
                model->storePeaks(*soundID, *peaks);
            }
        }
    } else if (transport->externalTitle_) {
        transport->playbackPeak_ = std::move(peaks);
    }
    model->notifyChange();
}

// ---- Readings ------------------------------------------------------------------------------------------

bool PreviewTransport::isPlaying() const {
    if (stream_) {
        // Reports what the stream really does, which can differ from `wantsPlayback_`, for
        // instance while it has not started yet.
        return stream_->rate() > 0;
    }
    return audio_.hasPlayer() && audio_.isPlaying();
}

double PreviewTransport::playbackPosition() const {
    if (stream_) {
        const double time = stream_->currentTime();
        return std::isfinite(time) ? std::max(0.0, time) : 0.0;
    }
    // Seconds of the loaded file, not of the original sound; `sourcePosition` gives the latter.
    return audio_.hasPlayer() ? audio_.currentTime() : 0.0;
}

double PreviewTransport::playbackDuration() const {
    if (stream_) {
        const double duration = stream_->itemDuration();
        return std::isfinite(duration) && duration >= 0 ? duration : 0.0;
    }
    return audio_.hasPlayer() ? audio_.duration() : 0.0;
}

double PreviewTransport::sourcePosition() const {
    if (stream_) {
        return playbackPosition();
    }
    // Comes before the player is asked, so a seek made during preparation shows at once.
    if (pendingSourcePosition_) {
        return *pendingSourcePosition_;
    }
    if (!audio_.hasPlayer()) {
        return 0;
    }
    if (!loadedEffects_) {
        return audio_.currentTime();
    }
    const double lower = loadedRegion_ ? loadedRegion_->lower : 0;
    const double upper = loadedRegion_ ? loadedRegion_->upper : rawDuration_;
    const double p = audio_.currentTime() * pitchFactor(loadedFX_);
    // Undoes the conversion in `seek`: 1.5 seconds into a render of 2 to 6 at factor 2 is 2 + 3 =
    // 5. The clamp keeps the result within the rendered span.
    return clampedTo(loadedFX_.reverse ? upper - p : lower + p, lower, upper);
}

bool PreviewTransport::currentSoundIsReversed() const {
    // While a play is pending the loaded settings do not describe the coming sound yet, so the
    // saved ones answer.
    if (playingID_ && !externalTitle_ && pendingSourcePosition_) {
        return model_.savedEffects(*playingID_).reverse;
    }
    return !stream_ && loadedEffects_ && loadedFX_.reverse;
}

std::optional<LibrarySnapshot::Item> PreviewTransport::currentItem() const {
    if (externalTitle_) {
        return std::nullopt;
    }
    if (playingID_) {
        // An id the library no longer has falls through to the selection.
        if (const auto* item = model_.libraryItem(*playingID_)) {
            return *item;
        }
    }
    const auto selected = selectedItems();
    if (!selected.empty()) {
        return selected.front();
    }
    return std::nullopt;
}

std::vector<LibrarySnapshot::Item> PreviewTransport::selectedItems() const {
    const auto& ids = model_.selectedIDs();
    std::vector<LibrarySnapshot::Item> items;
    std::set<std::string> taken;
    for (const auto& id : model_.selectedOrder()) {
        // The order list may name ids that are no longer selected, or one twice. With the order c,
        // a, c and the selection a, b, c the result is c, a, b: ordered ids first, the others
        // ascending after them.
        if (ids.contains(id) && taken.insert(id).second) {
            if (const auto* item = model_.libraryItem(id)) {
                items.push_back(*item);
            }
        }
    }
    for (const auto& id : ids) { // a set: ascending
        if (!taken.contains(id)) {
            if (const auto* item = model_.libraryItem(id)) {
                items.push_back(*item);
            }
        }
    }
    return items;
}

// ---- Helpers -------------------------------------------------------------------------------------------

void PreviewTransport::dropStream() {
    if (stream_) {
        stream_->pause();
    }
    setStream(nullptr);
}

void PreviewTransport::callExternalStop() {
    // Emptied before the call, so that a callback which leads back here does not run a second
    // time.
    if (auto stop = std::exchange(externalStop_, nullptr)) {
        stop();
    }
}

void PreviewTransport::resetPlayer() {
    audio_.stop();
    model_.libraryStore().releaseAudioRoot();
}

} // namespace zav
