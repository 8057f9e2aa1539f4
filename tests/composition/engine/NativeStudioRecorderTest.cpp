/*
 * Records takes with a NativeStudioRecorder from a null device whose input buffers the tests push
 * in themselves, so a take's length depends on the frames fed and not on elapsed time. Each take
 * runs from start through captured buffers to stop, which hands back the samples with their rate,
 * or nothing. The tests also cover trimming a take and the asynchronous answer to a request for
 * microphone access.
 */
#include "composition/engine/NativeStudioRecorder.h"
#include "platform/Failure.h"
#include "platform/ManualMainQueue.h"
#include "platform/MicrophoneAccess.h"
#include "platform/NullAudioDevice.h"

#include <gtest/gtest.h>

namespace zav {
namespace {

AudioDeviceInfo inputAt(std::uint32_t rate, std::uint32_t channels) {
    AudioDeviceInfo input;
    input.id = 3;
    input.name = "Microphone";
    input.inputChannels = channels;
    input.preferredSampleRate = rate;
    // The preferred rate is the only one listed, so the recorder has no other to pick.
    input.sampleRates = {rate};
    input.isDefaultInput = true;
    return input;
}

class Recorder : public ::testing::Test {
protected:
    // Feeds the running take `frames` frames of `value` per channel in 4,096-frame buffers.
    void speak(std::size_t frames, std::vector<float> perChannel) {
        while (frames > 0) {
            // The last buffer may be shorter, so exact lengths such as 2,401 frames can be fed.
            const std::size_t now = std::min<std::size_t>(frames, 4'096);
            std::vector<std::vector<float>> channels;
            for (const float value : perChannel) {
                channels.emplace_back(now, value);
            }
            device.captureInputs(channels);
            frames -= now;
        }
    }

    // The recorder holds on to the device, so the device is declared first and outlives it.
    NullAudioDevice device;
    NativeStudioRecorder recorder{device};
};

TEST_F(Recorder, aStereoInputRecordsTheAverageOfItsChannels) {
    recorder.start();
    EXPECT_TRUE(recorder.isRecording());
    EXPECT_TRUE(recorder.started().has_value());
    speak(4'096, {0.5f, 0.1f});
    const auto take = recorder.stop();
    ASSERT_TRUE(take.has_value());
    EXPECT_EQ(take->sampleRate, 48'000);
    ASSERT_EQ(take->samples.size(), 4'096u);
    // (0.5 + 0.1) / 2 = 0.3.
    EXPECT_FLOAT_EQ(take->samples[0], 0.3f);
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_FALSE(recorder.started().has_value());
}

TEST_F(Recorder, aTakeMustBeLongerThanFiftyMilliseconds) {
    // 50 ms at 48 kHz is 2,400 frames: exactly that many is refused, one more is kept. The same
    // recorder serves both rounds, so a refused take must not block the next start.
    for (const auto& [frames, kept] : {std::pair<std::size_t, bool>{2'400, false}, {2'401, true}}) {
        recorder.start();
        speak(frames, {0.0f, 0.0f});
        EXPECT_EQ(recorder.stop().has_value(), kept) << frames;
    }
    EXPECT_FALSE(recorder.stop().has_value()) << "stop without a take";
}

TEST_F(Recorder, afterThirtySecondsFurtherBuffersAreDropped) {
    recorder.start();
    speak(48'000 * 31, {0.0f, 0.0f});
    const auto take = recorder.stop();
    ASSERT_TRUE(take.has_value());
    // The limit is 1,440,000 frames, but buffers are kept or dropped whole, so a take may run over
    // it by less than one buffer.
    EXPECT_GE(take->samples.size(), 48'000u * 30);
    EXPECT_LT(take->samples.size(), 48'000u * 30 + 4'096);
}

TEST_F(Recorder, anInputAt44100CarriesItsRateAndLimit) {
    device.setDevices({inputAt(44'100, 1)});
    recorder.start();
    EXPECT_EQ(recorder.sampleRate(), 44'100);
    speak(44'100 * 31, {0.0f});
    const auto take = recorder.stop();
    ASSERT_TRUE(take.has_value());
    EXPECT_EQ(take->sampleRate, 44'100);
    // The 30 s are counted at the input's own rate: 30 × 44,100 = 1,323,000 frames.
    EXPECT_GE(take->samples.size(), 1'323'000u);
    EXPECT_LT(take->samples.size(), 1'323'000u + 4'096);
}

TEST_F(Recorder, takesAreTrimmedAroundTheirLoudPart) {
    std::vector<float> quiet(5'000, 0.01f);
    EXPECT_EQ(trimTake(quiet), quiet) << "nothing above 0.02: the take comes back whole";
    std::vector<float> one(5'000, 0.0f);
    one[1'000] = 0.5f;
    const auto trimmed = trimTake(one);
    // The trim keeps 480 frames before the loud sample and 2,400 after it: 1,000 − 480 = 520 up to
    // and including 3,400, which is 2,881 frames. The loud sample moves to index 480.
    ASSERT_EQ(trimmed.size(), 3'400u - 520u + 1);
    EXPECT_EQ(trimmed[480], 0.5f);
    std::vector<float> shortTake(2'000, 0.0f);
    shortTake[1'000] = -0.5f;
    // The tail would reach frame 3,400 but ends with the take at 2,000, leaving 1,480 frames. The
    // negative peak shows that loudness goes by magnitude.
    EXPECT_EQ(trimTake(shortTake).size(), 2'000u - 520u);
}

TEST_F(Recorder, withoutAnInputStartFailsAndLeavesTheRecorderIdle) {
    device.setDevices({});
    try {
        recorder.start();
        FAIL() << "start succeeded without an input";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.message(), kNoInputDeviceMessage);
    }
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_FALSE(recorder.stop().has_value());
}

TEST_F(Recorder, anInputThatRefusesItsRateFailsWithoutPartialState) {
    device.refuseSampleRate(48'000);
    EXPECT_THROW(recorder.start(), Failure);
    EXPECT_FALSE(recorder.isRecording());
    // A start that throws must leave no stream open behind it.
    EXPECT_EQ(device.openStreamCount(), 0u);
}

TEST(MicrophoneAccess, theAnswerIsGrantedByATaskOnTheMainQueue) {
    ManualMainQueue queue;
    // Empty means no answer yet, which a plain bool could not tell from a refusal.
    std::optional<bool> answer;
    requestMicrophoneAccess(queue, [&](bool granted) { answer = granted; });
    EXPECT_FALSE(answer.has_value()) << "never a direct call";
    queue.runPending();
    EXPECT_EQ(answer, true);
}

} // namespace
} // namespace zav
