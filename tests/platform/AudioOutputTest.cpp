/*
 * Exercises the recording and silent audio outputs through the playback handles that play returns.
 * The recording output keeps an entry for an accepted call, and the handle's stops and destruction
 * show up in that entry.
 */
#include "platform/AudioOutput.h"

#include <gtest/gtest.h>

namespace zav {
namespace {

TEST(AudioOutput, theRecordingOutputKeepsWhatWasPlayedStoppedAndReleased) {
    RecordingAudioOutput output;
    auto first = output.play({1, 2, 3}, 0.5f);
    auto second = output.play({4}, 1.0f);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);

    // Stops are counted rather than flagged, so two calls give 2. The reset then destroys the
    // handle, which marks its entry released.
    first->stop();
    first->stop();
    first.reset();

    ASSERT_EQ(output.played().size(), 2u);
    EXPECT_EQ(output.played()[0].wavBytes, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_FLOAT_EQ(output.played()[0].volume, 0.5f);
    EXPECT_EQ(output.played()[0].stopCount, 2);
    EXPECT_TRUE(output.played()[0].released);
    EXPECT_EQ(output.played()[1].stopCount, 0);
    EXPECT_FALSE(output.played()[1].released);
}

TEST(AudioOutput, aRefusingOutputReturnsNoPlaybackButCountsTheCall) {
    RecordingAudioOutput output;
    output.setAccepting(false);
    EXPECT_EQ(output.play({1}, 0.5f), nullptr);
    EXPECT_EQ(output.playCalls(), 1u);
    EXPECT_TRUE(output.played().empty());

    output.setAccepting(true);
    // The returned handle is a temporary that dies with this statement, yet its entry stays in
    // played().
    EXPECT_NE(output.play({1}, 0.5f), nullptr);
    EXPECT_EQ(output.playCalls(), 2u);
    EXPECT_EQ(output.played().size(), 1u);
}

TEST(AudioOutput, aPlaybackMayOutliveItsRecordingOutput) {
    // Declared outside the block so that the handle is destroyed after the output.
    std::unique_ptr<AudioPlayback> playback;
    {
        RecordingAudioOutput output;
        playback = output.play({9}, 0.25f);
    }
    playback->stop();
    playback.reset(); // must not touch the destroyed output
}

TEST(AudioOutput, theSilentOutputAcceptsEverything) {
    SilentAudioOutput output;
    auto playback = output.play({}, 0.5f);
    ASSERT_NE(playback, nullptr);
    playback->stop();
}

} // namespace
} // namespace zav
