/*
 * Loads an instrument's samples in passes and plays them by pitch through a sampler host and an
 * audio engine. Loading records the selection at once and spawns a coroutine that prepares samples
 * in the background, then swaps them in. The selected and the loaded name are kept apart, and
 * notes sound only while the two agree. An audition goes through the same load and note calls as a
 * caller would. The coroutines keep weak references across their waits, so a pending load or
 * audition does not keep the player alive.
 */
#include "composition/engine/StudioInstrumentPlayer.h"

#include "composition/model/StudioInstrumentInfo.h"
#include "platform/SystemLog.h"

#include <algorithm>

namespace zav {
namespace {

// A sleep of the audition; a sleep that fails is ignored.
Task<void> pauseFor(MainQueue* queue, double seconds) {
    try {
        co_await sleepFor(*queue, MainQueue::Seconds(seconds));
    } catch (const CancellationError&) {
    }
}

} // namespace

// Shared ownership is required: loading and previewing pass weak_from_this() to their coroutines,
// which would find no player if no shared_ptr owned it.
std::shared_ptr<StudioInstrumentPlayer> StudioInstrumentPlayer::create(MainQueue& queue, Executor& background,
                                                                       InstrumentSampleSource& samples,
                                                                       AudioDevice& device) {
    return std::shared_ptr<StudioInstrumentPlayer>(new StudioInstrumentPlayer(queue, background, samples, device));
}

StudioInstrumentPlayer::StudioInstrumentPlayer(MainQueue& queue, Executor& background,
                                               InstrumentSampleSource& samples, AudioDevice& device)
    : queue_(queue)
    , background_(background)
    , samples_(samples)
    , device_(device)
    , host_(ZAVSamplerHost::create()) {}

// The engine is destroyed explicitly while the host that supplied its source node still exists,
// whatever the order of the members.
StudioInstrumentPlayer::~StudioInstrumentPlayer() {
    loading_.cancel();
    for (const Job<void>& audition : auditions_) {
        audition.cancel();
    }
    engine_.reset();
}

// The engine is built on first need and kept, so an engine that stopped running is started again
// with the same node.
bool StudioInstrumentPlayer::startEngine() {
    if (engine_ && engine_->isRunning()) {
        return true;
    }
    if (!engine_) {
        engine_ = std::make_unique<AudioEngine>(device_, host_->newSourceNode());
    }
    return engine_->start();
}

// A held note blocks the swap even when the stream is not running; otherwise an idle host or a
// missing stream is enough.
bool StudioInstrumentPlayer::canSwapSamples() const {
    if (!held_.empty()) {
        return false;
    }
    // Without a running stream no render callback reads the current set, so it can go at once.
    return !host_->isBusy() || !engine_ || !engine_->isRunning();
}

void StudioInstrumentPlayer::load(std::string instrument) {
    // Mapping the lane name before the comparison below lets a change from one such lane to
    // another keep the kit already chosen.
    if (isLegacyDrumLane(instrument)) {
        instrument = "drums";
    }
    if (instrument_ == instrument) {
        return;
    }
    // The selection must be set before the coroutine is spawned, which gives up when the name
    // differs from its own. From here until the first swap, notes are ignored.
    instrument_ = instrument;
    loading_.cancel();
    // The result is not needed: loading goes on without a stream, and a later note tries to start
    // it again.
    startEngine();
    loading_ = spawn(queue_, runLoad(weak_from_this(), std::move(instrument)));
}

Task<void> StudioInstrumentPlayer::runLoad(std::weak_ptr<StudioInstrumentPlayer> weak, std::string instrument) {
    const StudioInstrumentInfo* info = StudioInstrumentInfo::find(instrument);
    const bool isKit = info != nullptr && info->isKit();
    for (std::size_t pass = 0; pass < std::size(kLoadPasses); ++pass) {
        Executor* background = nullptr;
        InstrumentSampleSource* source = nullptr;
        MainQueue* queue = nullptr;
        // The strong reference ends with this block. Across the background work only these
        // pointers remain, so the queue, the executor and the sample source must outlive the
        // coroutine.
        if (auto self = weak.lock()) {
            background = &self->background_;
            source = &self->samples_;
            queue = &self->queue_;
        } else {
            co_return;
        }
        const Pass step = kLoadPasses[pass];
        auto prepare = [source, instrument, step] {
            return source->prepare(instrument, kLoadVelocity, step.low, step.high, step.allPitches);
        };
        std::vector<PitchSample> prepared = co_await runOn(*background, std::move(prepare));

        const std::stop_token stop = co_await currentStopToken();
        {
            // During the background work the load may have been cancelled or another instrument
            // chosen; the prepared samples are then dropped.
            auto self = weak.lock();
            if (!self || stop.stop_requested() || self->instrument_ != instrument) {
                co_return;
            }
        }
        std::vector<std::pair<std::int64_t, std::shared_ptr<ZAVPreparedSample>>> pairs;
        pairs.reserve(prepared.size());
        for (PitchSample& sample : prepared) {
            pairs.emplace_back(sample.pitch, std::make_shared<ZAVPreparedSample>(std::move(sample.buffer), sample.root,
                                                                                 sample.velocity));
        }

        // Wait for an idle sampler before replacing a set that may be sounding; cancelling ends the wait at
        // once, and after the limit the load gives up rather than poll forever.
        const MainQueue::Clock::time_point deadline =
            queue->now() + std::chrono::duration_cast<MainQueue::Clock::duration>(MainQueue::Seconds(kIdleWaitLimit));
        while (true) {
            auto self = weak.lock();
            if (!self) {
                co_return;
            }
            // The first set goes into an empty player without waiting; later passes and changes of
            // instrument have to wait for the sampler.
            if (self->ranges_.empty() || self->canSwapSamples()) {
                break;
            }
            // When a later pass runs out of time, the loaded name is already this instrument, so
            // the set from the earlier pass stays playable.
            if (queue->now() >= deadline) {
                // The selection falls back to what is loaded, so choosing the instrument again retries.
                self->instrument_ = self->loadedInstrument_;
                systemLog(LogCategory::diagnostics, LogLevel::notice,
                          "The instrument " + instrument + " was not loaded: the sampler stayed busy.");
                co_return;
            }
            // Holding this reference through the sleep would keep the player alive after its owner
            // let go.
            self.reset();
            try {
                co_await sleepFor(*queue, MainQueue::Seconds(kIdlePoll));
            } catch (const CancellationError&) {
                co_return;
            }
        }

        // The selection is checked again because the wait may have suspended; from here to the end
        // of the swap there is no further suspension.
        auto self = weak.lock();
        if (!self || stop.stop_requested() || self->instrument_ != instrument) {
            co_return;
        }
        ZAVSamplerHost::SampleSet set;
        set.reserve(pairs.size());
        for (const auto& pair : pairs) {
            set.push_back(pair.second);
        }
        // The old samples stay owned by the ranges until the host has received the new set.
        // Afterwards both share ownership of the new samples.
        self->host_->prepareSamples(set);
        self->ranges_ = std::move(pairs);
        self->loadedInstrument_ = instrument;
        // A kit is complete after its first pass, while other instruments go on to replace their
        // set with that of the next pass.
        if (isKit) {
            co_return;
        }
    }
}

void StudioInstrumentPlayer::noteOn(std::int64_t pitch, std::int64_t velocity) {
    if (ranges_.empty() || loadedInstrument_ != instrument_) {
        return;
    }
    // Only an exact pitch matches, so a pitch the current pass did not deliver stays silent.
    const auto pair = std::find_if(ranges_.begin(), ranges_.end(),
                                   [pitch](const auto& entry) { return entry.first == pitch; });
    if (pair == ranges_.end()) {
        return;
    }
    if (!startEngine()) {
        return;
    }
    // Striking a held pitch again releases the earlier note first; overwriting its tag would leave
    // that note with no way to be released.
    if (const auto held = held_.find(pitch); held != held_.end()) {
        const std::uint64_t tag = held->second;
        held_.erase(held);
        host_->noteOff(tag);
    }
    // A fresh tag ties a release to one strike. If pitch 60 is struck twice as tags 1 and 2, the
    // second strike releases 1 and a later note-off sends 2. A note the host refuses is not
    // recorded as held.
    nextTag_ += 1;
    if (host_->noteOn(pair->second, pitch, velocity, nextTag_)) {
        held_[pitch] = nextTag_;
    }
}

void StudioInstrumentPlayer::noteOff(std::int64_t pitch) {
    if (const auto held = held_.find(pitch); held != held_.end()) {
        // The tag is copied out first, because erasing the entry invalidates the iterator.
        const std::uint64_t tag = held->second;
        held_.erase(held);
        host_->noteOff(tag);
    }
}

std::vector<std::int64_t> StudioInstrumentPlayer::previewPitches(const std::string& instrument) {
    const StudioInstrumentInfo* info = StudioInstrumentInfo::find(instrument);
    if (info == nullptr) {
        return {60, 64, 67};
    }
    if (info->isKit()) {
        if (info->id == "drums") {
            return {36, 42, 38};
        }
        std::vector<std::int64_t> pitches;
        // Takes the last three lanes: five lanes give indices 2 to 4, and three or fewer give them
        // all.
        const std::size_t first = info->lanes.size() > 3 ? info->lanes.size() - 3 : 0;
        for (std::size_t i = first; i < info->lanes.size(); ++i) {
            pitches.push_back(info->lanes[i].pitch);
        }
        return pitches;
    }
    // A major triad from at least an octave above the lowest note, lowered if needed so that its
    // fifth fits. A range of 36 to 96 gives root 60; 60 to 72 gives min(72, 65) = 65, whose top
    // note is 72.
    const std::int64_t root = std::min(std::max(info->low + 12, std::int64_t{60}), info->high - 7);
    return {root, root + 4, root + 7};
}

void StudioInstrumentPlayer::preview(const std::string& instrument) {
    load(instrument);
    // Stopping the player does not end the audition, which ends by itself.
    std::erase_if(auditions_, [](const Job<void>& audition) { return audition.isDone(); });
    auditions_.push_back(spawn(queue_, runPreview(weak_from_this(), &queue_, previewPitches(instrument))));
}

Task<void> StudioInstrumentPlayer::runPreview(std::weak_ptr<StudioInstrumentPlayer> weak, MainQueue* queue,
                                              std::vector<std::int64_t> pitches) {
    // The wait is bounded. If the samples are still not ready, the audition goes on and its notes
    // are ignored until they are.
    for (int check = 0; check < kReadinessChecks; ++check) {
        {
            auto self = weak.lock();
            if (self && !self->ranges_.empty() && self->loadedInstrument_ == self->instrument_) {
                break;
            }
        }
        co_await pauseFor(queue, kReadinessPoll);
    }
    for (std::size_t i = 0; i < pitches.size(); ++i) {
        {
            auto self = weak.lock();
            if (!self) {
                co_return;
            }
            self->noteOn(pitches[i], kPreviewVelocity);
        }
        // Earlier notes keep sounding while the next is added, so the pitches build up to a chord;
        // the last pause holds it.
        co_await pauseFor(queue, i + 1 == pitches.size() ? kPreviewHold : kPreviewStep);
    }
    // A cancelled pause returns normally, so a cancelled audition still gets here and releases its
    // notes.
    for (const std::int64_t pitch : pitches) {
        if (auto self = weak.lock()) {
            self->noteOff(pitch);
        }
    }
}

// The order matters: the load is cancelled so that it cannot install a new set, and the engine is
// gone before the samples are released, since a render callback could still read them. Clearing
// both names lets the same instrument be loaded again afterwards.
void StudioInstrumentPlayer::stop() {
    loading_.cancel();
    loading_ = {};
    held_.clear();
    host_->releaseAllNotes();
    if (engine_) {
        engine_->stop();
        engine_.reset();
    }
    host_->releaseSamplesAfterAudioStopped();
    ranges_.clear();
    instrument_.reset();
    loadedInstrument_.reset();
}

} // namespace zav
