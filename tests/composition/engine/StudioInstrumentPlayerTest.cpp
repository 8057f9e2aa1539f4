/*
 * Drives a StudioInstrumentPlayer without sound hardware: samples are computed sines, the main
 * queue and its clock are advanced by hand, and audio is rendered on request. Loads prepare
 * samples through a thread pool and finish on the queue, so a test has to pump the queue before it
 * can rely on a load. Results are read from the player's held notes and ranges, from the events it
 * writes for the sampler, and from the rendered blocks. The fixture owns all the collaborators and
 * lets unfinished preparations end before they are destroyed.
 */
#include "composition/engine/StudioInstrumentPlayer.h"
#include "composition/model/StudioInstrumentInfo.h"
#include "platform/ManualMainQueue.h"
#include "platform/NullAudioDevice.h"
#include "platform/ThreadPool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <mutex>

namespace zav {
namespace {

// A sample set made of sines, one per pitch at the pitch's own frequency. Preparing every pitch can be
// held back until the test lets it go.
class SineSamples final : public InstrumentSampleSource {
public:
    // The arguments of one prepare call, kept so that a test can check which passes a load asked
    // for.
    struct Call {
        std::string instrument;
        std::int64_t velocity, low, high;
        bool allPitches;
    };

    // Returns the pitches from low to high, or the whole range with allPitches. A kit ignores the
    // limits and returns every pitch at once; an unknown instrument gives an empty set. It runs
    // beside the test's own thread, so all shared state is touched under the mutex.
    std::vector<PitchSample> prepare(const std::string& instrument, std::int64_t velocity, std::int64_t low,
                                     std::int64_t high, bool allPitches) override {
        {
            std::unique_lock lock(mutex_);
            // Counted and recorded before the wait, so a call that is being held back already
            // shows in inFlight() and calls().
            ++inFlight_;
            calls_.push_back(Call{instrument, velocity, low, high, allPitches});
            if (allPitches) {
                // Waiting gives up the mutex, so the test can still read the counters and lift the
                // hold.
                changed_.wait(lock, [&] { return !holdAllPitches_; });
            }
        }
        // Lowers the count on every way out, including the early return for an unknown instrument.
        // It is created after the block above has released the lock, because its destructor takes
        // the same non-recursive mutex.
        struct Done {
            SineSamples* owner;
            ~Done() {
                std::lock_guard lock(owner->mutex_);
                --owner->inFlight_;
            }
        } done{this};
        const StudioInstrumentInfo* info = StudioInstrumentInfo::find(instrument);
        if (info == nullptr) {
            return {};
        }
        std::vector<PitchSample> result;
        for (const std::int64_t pitch : info->pitches()) {
            if (!info->isKit() && !allPitches && (pitch < low || pitch > high)) {
                continue;
            }
            auto buffer = std::make_shared<DecodedSampleBuffer>();
            // Equal temperament from pitch 69 at 440 Hz; pitch 60 gives about 261.6 Hz.
            const double hz = 440.0 * std::pow(2.0, (static_cast<double>(pitch) - 69) / 12);
            std::vector<float> wave(24'000);
            for (std::size_t i = 0; i < wave.size(); ++i) {
                wave[i] = 0.5f * static_cast<float>(std::sin(2 * M_PI * hz * static_cast<double>(i) / 48'000));
            }
            buffer->channels = {wave};
            result.push_back(PitchSample{pitch, buffer, pitch, 90});
        }
        return result;
    }

    // Lifting the hold wakes every waiting call; setting it affects only calls that have not
    // passed the wait yet.
    void holdAllPitches(bool hold) {
        std::lock_guard lock(mutex_);
        holdAllPitches_ = hold;
        changed_.notify_all();
    }
    // Returns a copy, so the caller can walk it while another preparation adds to the list.
    std::vector<Call> calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    int inFlight() {
        std::lock_guard lock(mutex_);
        return inFlight_;
    }

private:
    // Guards the hold flag, the count and the call list.
    std::mutex mutex_;
    std::condition_variable changed_;
    bool holdAllPitches_ = false;
    int inFlight_ = 0;
    std::vector<Call> calls_;
};

class InstrumentPlayer : public ::testing::Test {
protected:
    // The order matters: the hold is lifted first, since a preparation stuck in its wait would
    // keep inFlight() from ever reaching zero.
    ~InstrumentPlayer() override {
        // Let preparations still running end, so that no task outlives the queue it resumes on.
        samples.holdAllPitches(false);
        player.reset();
        queue.runUntil([&] { return samples.inFlight() == 0; });
        // The count drops just before prepare returns, so its task may still have a result to hand
        // to the queue. The condition is never true, which gives those last steps the full 20 ms.
        queue.runUntil([] { return false; }, std::chrono::milliseconds(20));
        queue.runPending();
    }

    // Runs the main queue, the audio callbacks and the virtual clock until `done`, as the application
    // would; slow builds (sanitizers on a busy machine) get up to half a minute of real time.
    bool drive(const std::function<bool()>& done) {
        // The virtual clock follows real time (at most 50 ms a step), so polls and sleeps come as often as
        // they would in the application however slowly the build runs.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        auto last = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() < until) {
            // Rendering lets the sampler take in the events written so far, which a load waiting
            // for an idle sampler depends on.
            device.renderOutputs(1'024);
            const auto now = std::chrono::steady_clock::now();
            // The cap keeps one slow step from jumping the clock past several polls or a whole
            // time limit.
            queue.advance(std::min(std::chrono::duration<double>(now - last).count(), 0.05));
            last = now;
            if (queue.runUntil(done, std::chrono::milliseconds(20))) {
                return true;
            }
        }
        // One last look, for a condition that came true as the time ran out.
        return done();
    }

    // The name alone is not enough: it is already set after the first pass, when only the middle
    // pitches are there. The number of ranges and the end of loading show that the second pass is
    // in.
    bool loaded(const std::string& id, std::size_t pitches) {
        return player->loadedInstrument() == id && player->ranges().size() == pitches && !player->isLoading();
    }

    // Collects the events written since an earlier writeIndex(). Positions keep counting up and
    // are folded into the ring by the remainder, so no more than kEvents events may have been
    // written since `from`, or the oldest are already overwritten.
    std::vector<SamplerEvent> eventsSince(std::uint32_t from) const {
        std::vector<SamplerEvent> events;
        const SamplerCore& core = player->host().core();
        for (std::uint32_t i = from; i != core.writeIndex.load(); ++i) {
            events.push_back(core.events[i % SamplerCore::kEvents]);
        }
        return events;
    }
    std::uint32_t writeIndex() const { return player->host().core().writeIndex.load(); }

    ManualMainQueue queue;
    SineSamples samples;
    NullAudioDevice device;
    ThreadPool pool{2};
    // Declared last because it is built from the members above, and so goes before them.
    std::shared_ptr<StudioInstrumentPlayer> player =
        StudioInstrumentPlayer::create(queue, pool.executor(TaskPriority::userInitiated), samples, device);
};

TEST_F(InstrumentPlayer, theMiddleKeysPlayAfterTheFirstPassAndTheRestAfterTheSecond) {
    // Held before the load starts; otherwise the second pass could finish before the checks on the
    // first.
    samples.holdAllPitches(true);
    player->load("violin");
    ASSERT_TRUE(drive([&] { return player->loadedInstrument() == "violin"; }));
    // The overlap of both ranges is 55 to 79, which is 25 pitches.
    EXPECT_EQ(player->ranges().size(), 25u) << "violin 55…100 within 53…79";
    player->noteOn(60, 96);
    player->noteOn(90, 96);
    EXPECT_EQ(player->held().count(60), 1u);
    EXPECT_EQ(player->held().count(90), 0u) << "pitch 90 waits for the second pass";

    player->noteOff(60);
    samples.holdAllPitches(false);
    // All of 55 to 100 makes 46 pitches.
    ASSERT_TRUE(drive([&] { return loaded("violin", 46); }));
    player->noteOn(90, 96);
    EXPECT_EQ(player->held().count(90), 1u);

    const auto calls = samples.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].velocity, 90);
    EXPECT_EQ(calls[0].low, 53);
    EXPECT_EQ(calls[0].high, 79);
    EXPECT_FALSE(calls[0].allPitches);
    EXPECT_TRUE(calls[1].allPitches);
}

TEST_F(InstrumentPlayer, aRepeatedPitchReleasesItsPreviousNoteFirst) {
    player->load("piano");
    ASSERT_TRUE(drive([&] { return loaded("piano", 88); }));
    // Taken after loading, so only the events of the two notes are counted.
    const std::uint32_t start = writeIndex();
    player->noteOn(60, 96);
    player->noteOn(60, 96);
    // The expected order is on with tag 2, off with tag 2, on with tag 3. The release names the
    // old tag, so it cannot end the new note of the same pitch.
    const auto events = eventsSince(start);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_FALSE(events[0].off);
    EXPECT_EQ(events[0].tag, 2u) << "the first tag handed out is 2";
    EXPECT_EQ(events[0].note, 60);
    EXPECT_EQ(events[0].velocity, 96);
    EXPECT_TRUE(events[1].off);
    EXPECT_FALSE(events[1].all);
    EXPECT_EQ(events[1].tag, 2u);
    EXPECT_FALSE(events[2].off);
    EXPECT_EQ(events[2].tag, 3u);
    EXPECT_EQ(player->held(), (std::map<std::int64_t, std::uint64_t>{{60, 3}}));

    // A release for a pitch that is not held must leave the write position unchanged, not merely
    // be ignored by the sampler.
    const std::uint32_t before = writeIndex();
    player->noteOff(61);
    EXPECT_EQ(writeIndex(), before) << "releasing a pitch that is not held sends nothing";
    player->noteOff(60);
    EXPECT_TRUE(player->held().empty());
}

TEST_F(InstrumentPlayer, aPlayedNoteIsHeardAtItsPitch) {
    player->load("piano");
    ASSERT_TRUE(drive([&] { return loaded("piano", 88); }));
    player->noteOn(69, 90);
    // A tenth of a second holds 44 cycles of 440 Hz and 47 of 470 Hz. Both are whole numbers, so a
    // steady 440 Hz tone adds almost nothing to the 470 Hz measure.
    const auto blocks = device.renderOutputs(4'800);
    ASSERT_EQ(blocks.size(), 1u);
    const std::vector<float>& left = blocks[0].channels[0];
    // 440 Hz: the correlation with a 440 Hz sine far exceeds that with 470 Hz.
    const auto correlation = [&](double hz) {
        double re = 0;
        double im = 0;
        for (std::size_t i = 0; i < left.size(); ++i) {
            re += left[i] * std::cos(2 * M_PI * hz * static_cast<double>(i) / 48'000);
            im += left[i] * std::sin(2 * M_PI * hz * static_cast<double>(i) / 48'000);
        }
        // Combining sine and cosine makes the result independent of phase, and the factor turns it
        // into an amplitude. The source sines have 0.5, so 0.3 leaves room for the sampler's gain
        // and attack.
        return std::hypot(re, im) * 2 / static_cast<double>(left.size());
    };
    EXPECT_GT(correlation(440), 0.3);
    EXPECT_LT(correlation(470), 0.05);
}

TEST_F(InstrumentPlayer, aLegacyDrumLaneSelectsTheKitWhichLoadsInOnePass) {
    player->load("cymbal");
    // The selection changes to the kit at once, before any samples have arrived.
    EXPECT_EQ(player->instrument(), "drums");
    ASSERT_TRUE(drive([&] { return loaded("drums", StudioInstrumentInfo::find("drums")->lanes.size()); }));
    // Loading what is already loaded starts no work, so the call count below stays at one.
    player->load("drums");
    EXPECT_FALSE(player->isLoading());
    ASSERT_EQ(samples.calls().size(), 1u) << "a kit is complete after its first pass";
    EXPECT_EQ(samples.calls()[0].instrument, "drums");
}

TEST_F(InstrumentPlayer, previewPitchesFollowTheCatalogue) {
    // The melodic cases are major triads, the root with 4 and 7 semitones above it, such as 57,
    // 61, 64 for the horn. The kit cases list three separate drums, and a single drum gives the
    // pitches of its kit.
    const std::pair<const char*, std::vector<std::int64_t>> cases[] = {
        {"piano", {60, 64, 67}},        {"horn", {57, 61, 64}},         {"space-drone", {53, 57, 60}},
        {"bass", {52, 56, 59}},  {"glockenspiel", {91, 95, 98}}, {"drums", {36, 42, 38}},
        {"snare-drum", {36, 42, 38}},   {"percussion", {39, 63, 41}},   {"kazoo", {60, 64, 67}},
    };
    for (const auto& [id, pitches] : cases) {
        EXPECT_EQ(StudioInstrumentPlayer::previewPitches(id), pitches) << id;
    }
}

TEST_F(InstrumentPlayer, previewLoadsAndPlaysATriadThenReleasesIt) {
    // Taken before the preview, whose notes start by themselves once the load allows it.
    const std::uint32_t start = writeIndex();
    player->preview("horn");
    // Waits for three releases, not for the notes: drive() also moves the virtual clock, on which
    // the timed release depends.
    ASSERT_TRUE(drive([&] {
        const auto events = eventsSince(start);
        return std::count_if(events.begin(), events.end(), [](const SamplerEvent& e) { return e.off; }) == 3;
    }));
    std::vector<std::int32_t> notes;
    for (const SamplerEvent& event : eventsSince(start)) {
        if (!event.off) {
            notes.push_back(event.note);
            EXPECT_EQ(event.velocity, 90);
        }
    }
    EXPECT_EQ(notes, (std::vector<std::int32_t>{57, 61, 64}));
    EXPECT_TRUE(player->held().empty());
}

TEST_F(InstrumentPlayer, afterStopNothingPlaysUntilALoadInstallsSamplesAgain) {
    player->load("piano");
    ASSERT_TRUE(drive([&] { return loaded("piano", 88); }));
    player->noteOn(60, 96);
    player->stop();
    EXPECT_FALSE(player->hasEngine());
    EXPECT_EQ(device.openStreamCount(), 0u);
    EXPECT_FALSE(player->instrument().has_value());
    // Read after stop(), so anything stopping itself may write is not counted against the note.
    const std::uint32_t before = writeIndex();
    player->noteOn(60, 96);
    EXPECT_EQ(writeIndex(), before);
    EXPECT_TRUE(player->held().empty());

    player->load("piano");
    ASSERT_TRUE(drive([&] { return loaded("piano", 88); }));
    player->noteOn(60, 96);
    EXPECT_EQ(player->held().count(60), 1u);
}

TEST_F(InstrumentPlayer, aLoadGivesUpWaitingForABusySamplerAfterItsTimeLimit) {
    player->load("piano");
    ASSERT_TRUE(drive([&] { return loaded("piano", 88); }));
    player->noteOn(60, 96); // held: the new set must wait
    player->load("violin");
    // Pumps the queue without drive(), which would render audio and move the clock. The load is
    // thus caught while it waits, with its time limit still untouched.
    ASSERT_TRUE(queue.runUntil([&] { return queue.activeTimerCount() > 0; })) << "the load polls for an idle sampler";
    EXPECT_TRUE(player->isLoading());
    // One step beyond the limit is enough to make the load give up; no real time has to pass.
    queue.advance(StudioInstrumentPlayer::kIdleWaitLimit + 0.2);
    queue.runPending();
    EXPECT_FALSE(player->isLoading());
    EXPECT_EQ(player->loadedInstrument(), "piano");
    EXPECT_EQ(player->instrument(), "piano") << "the selection falls back to what is loaded";
    EXPECT_EQ(queue.activeTimerCount(), 0u) << "nothing polls any more";
    player->noteOn(62, 96);
    EXPECT_EQ(player->held().count(62), 1u) << "the loaded instrument still plays";
}

TEST_F(InstrumentPlayer, stoppingEndsALoadThatWaitsForAnIdleSampler) {
    player->load("piano");
    ASSERT_TRUE(drive([&] { return loaded("piano", 88); }));
    player->noteOn(60, 96);
    player->load("violin");
    ASSERT_TRUE(queue.runUntil([&] { return queue.activeTimerCount() > 0; }));
    ASSERT_TRUE(player->isLoading());
    player->stop();
    // The clock is not advanced here, so it is stop() that ends the waiting load and not its time
    // limit.
    queue.runPending();
    EXPECT_FALSE(player->isLoading());
    EXPECT_EQ(queue.activeTimerCount(), 0u);
    // Unlike a load that times out, stopping also drops the set that was loaded.
    EXPECT_TRUE(player->ranges().empty());
}

TEST_F(InstrumentPlayer, withoutADeviceSamplesLoadButNothingPlays) {
    // Removed before the load, so no stream is ever opened.
    device.setDevices({});
    player->load("piano");
    ASSERT_TRUE(drive([&] { return loaded("piano", 88); })) << "no stream reads the set, so it swaps at once";
    player->noteOn(60, 96);
    EXPECT_TRUE(player->held().empty());
    EXPECT_FALSE(player->startEngine());
}

TEST_F(InstrumentPlayer, aDeviceThatGoesAwayIsOpenedAgainWhenItReturns) {
    player->load("piano");
    ASSERT_TRUE(drive([&] { return loaded("piano", 88); }));
    player->noteOn(60, 96);
    // A block coming back shows that a stream is open before the device is taken away.
    ASSERT_EQ(device.renderOutputs(64).size(), 1u);
    device.disconnect();
    EXPECT_TRUE(device.renderOutputs(64).empty());
    player->noteOff(60);
    player->noteOn(62, 96);
    EXPECT_EQ(player->held().count(62), 0u) << "no device: the note is not taken";
    // The samples are not loaded again: the set from before the disconnection must still be
    // playable.
    device.reconnect();
    player->noteOn(62, 96);
    EXPECT_EQ(player->held().count(62), 1u);
    const auto blocks = device.renderOutputs(2'048);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_FALSE(blocks[0].silence);
}

} // namespace
} // namespace zav
