/*
 * Plays notes and a preview through the system's audio device, records what reaches the test
 * sink's monitor and measures the level at chosen frequencies; a last test records from the
 * default input. The fixture skips each test when there is no sink, unless the run requires one.
 * Loading and the end of playback are reported through the manual queue, so a test has to keep
 * running that queue while it waits.
 */
#include "../../TestAudioSink.h"

#include "composition/engine/NativeStudioPlayer.h"
#include "composition/engine/NativeStudioRecorder.h"
#include "composition/engine/StudioInstrumentPlayer.h"
#include "composition/model/StudioInstrumentInfo.h"
#include "platform/ManualMainQueue.h"
#include "platform/ThreadPool.h"

#include <gtest/gtest.h>

#include <cmath>

// Studio's live audio on the real device path, against the private PulseAudio daemon of the test run.
namespace zav {
namespace {

using test_audio::recordMonitor;
using test_audio::toneLevel;

// Equal temperament with pitch 69 at 440 Hz and 12 steps to the octave: pitch 76 gives 440 ×
// 2^(7/12), about 659.3 Hz.
double pitchHz(std::int64_t pitch) {
    return 440.0 * std::pow(2.0, (static_cast<double>(pitch) - 69) / 12);
}

// Every pitch of an instrument as a one-second sine at its own frequency.
class SineInstrument final : public InstrumentSampleSource {
public:
    // An unknown instrument yields an empty list. Otherwise low and high are both inclusive, and
    // allPitches overrides them.
    std::vector<PitchSample> prepare(const std::string& instrument, std::int64_t, std::int64_t low, std::int64_t high,
                                     bool allPitches) override {
        std::vector<PitchSample> result;
        const StudioInstrumentInfo* info = StudioInstrumentInfo::find(instrument);
        for (const std::int64_t pitch : info != nullptr ? info->pitches() : std::vector<std::int64_t>{}) {
            if (!allPitches && (pitch < low || pitch > high)) {
                continue;
            }
            auto buffer = std::make_shared<DecodedSampleBuffer>();
            std::vector<float> wave(48'000);
            for (std::size_t i = 0; i < wave.size(); ++i) {
                // Each pitch gets its own computed wave, so a note heard at the wrong frequency
                // points to the player and not to the sample.
                wave[i] = 0.5f * static_cast<float>(std::sin(2 * M_PI * pitchHz(pitch) * static_cast<double>(i) / 48'000));
            }
            buffer->channels = {wave, wave};
            result.push_back(PitchSample{pitch, buffer, pitch, 90});
        }
        return result;
    }
};

class LiveAudio : public ::testing::Test {
protected:
    // Both the failed assertion and the skip keep the test body from running, so the tests can
    // dereference the sink without checking it.
    void SetUp() override {
        sink = test_audio::testSink();
        if (!sink) {
            ASSERT_FALSE(test_audio::soundServerRequired())
                << "this run promised a sound server, and the test sink is missing";
            GTEST_SKIP() << test_audio::kNoSinkReason;
        }
    }
    std::optional<std::string> sink;
    // As a fixture member the queue outlives the players, which are locals of the test bodies.
    ManualMainQueue queue;
};

TEST_F(LiveAudio, aKeyPressedOnTheInstrumentIsHeardAtItsPitch) {
    // The pool and the samples are declared before the player, so they are destroyed after it.
    ThreadPool pool(2);
    SineInstrument samples;
    auto player = StudioInstrumentPlayer::create(queue, pool.executor(TaskPriority::userInitiated), samples,
                                                 systemAudioDevice());
    player->load("piano");
    // The virtual clock follows real time roughly, so the load's polls for an idle sampler come as often
    // as they would in the application.
    bool loaded = false;
    // The limit is real time, while each turn moves the virtual clock by 20 ms and waits up to 20
    // ms for the condition. Both parts of the condition matter: all 88 pitches present and no load
    // still running.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!loaded && std::chrono::steady_clock::now() < until) {
        queue.advance(0.02);
        loaded = queue.runUntil([&] { return player->ranges().size() == 88 && !player->isLoading(); },
                                std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(loaded) << "both passes installed while the device ran the sampler";
    ASSERT_TRUE(player->startEngine());
    const auto recorded = recordMonitor(*sink, 1.0, [&] { player->noteOn(76, 96); });
    EXPECT_EQ(player->held().count(76), 1u);
    player->noteOff(76);
    player->stop();
    const auto loud = test_audio::toneStretch(recorded, pitchHz(76));
    EXPECT_GT(toneLevel(loud, pitchHz(76)), 0.2) << "E5 in the sink's monitor";
    // Pitch 79 is three semitones higher, about 784 Hz. Its near absence shows that the right note
    // sounded, not just any sound.
    EXPECT_LT(toneLevel(loud, pitchHz(79)), 0.05);
}

TEST_F(LiveAudio, aStudioPreviewIsHeardAndReportsItsEnd) {
    auto player = NativeStudioPlayer::create(queue, systemAudioDevice());
    int finished = 0;
    player->onFinish = [&] { ++finished; };
    // 36,000 frames last 0.75 s, so the 1.2 s recording holds the whole tone and some silence
    // after it.
    std::vector<float> tone(36'000);
    for (std::size_t i = 0; i < tone.size(); ++i) {
        tone[i] = 0.5f * static_cast<float>(std::sin(2 * M_PI * 887 * static_cast<double>(i) / 48'000));
    }
    const auto recorded = recordMonitor(*sink, 1.2, [&] { player->play(tone, tone, false, 0); });
    // The callback arrives through the queue, and the count must be exactly 1. After the end the
    // player has no position any more.
    EXPECT_TRUE(queue.runUntil([&] { return finished == 1; }, std::chrono::seconds(3)));
    EXPECT_FALSE(player->position().has_value());
    player->shutdown();
    EXPECT_GT(toneLevel(test_audio::toneStretch(recorded, 887), 887), 0.2);
}

TEST_F(LiveAudio, theRecorderTakesFromTheDefaultInput) {
    NativeStudioRecorder recorder(systemAudioDevice());
    recorder.start();
    EXPECT_TRUE(recorder.isRecording());
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    const auto take = recorder.stop();
    ASSERT_TRUE(take.has_value()) << "0.4 s of the null source is longer than the minimum";
    EXPECT_EQ(take->sampleRate, recorder.sampleRate());
    // Only 0.1 s of the 0.4 s is demanded, which leaves room for the device to start.
    EXPECT_GT(take->samples.size(), static_cast<std::size_t>(take->sampleRate * 0.1));
}

} // namespace
} // namespace zav
