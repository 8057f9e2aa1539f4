/*
 * Plays sounds and timelines through a NativeStudioPlayer with no real audio hardware or waiting
 * on a real clock. The null device renders only when a test asks it for frames, and the manual
 * queue holds both the clock that positions are read from and the completions that buffers cause.
 * Rendering and time therefore move separately: a test can drain a whole sound while the position
 * stands still, or advance the clock without rendering. The last test leaves the player out and
 * drives its node directly under a RealtimeGuard.
 */
#include "RealtimeGuard.h"

#include "composition/engine/NativeStudioPlayer.h"
#include "platform/ManualMainQueue.h"
#include "platform/NullAudioDevice.h"

#include <gtest/gtest.h>

#include <numeric>

namespace zav {
namespace {

// Rises from scale / frames to scale, so ramp(4) gives 0.25, 0.5, 0.75, 1. No frame is 0, which
// lets the tests tell played audio from silence, and distinct frames show where playback started.
std::vector<float> ramp(std::size_t frames, float scale = 1.0f) {
    std::vector<float> values(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        values[i] = scale * static_cast<float>(i + 1) / static_cast<float>(frames);
    }
    return values;
}

// Takes its argument by value, so the caller's samples stay as they were. Used for the right
// channel, it makes swapped or duplicated channels visible.
std::vector<float> negated(std::vector<float> values) {
    for (float& value : values) {
        value = -value;
    }
    return values;
}

class StudioPreviewPlayer : public ::testing::Test {
protected:
    StudioPreviewPlayer() {
        // The callback captures the fixture, so the player must be gone before the fixture's
        // members are.
        player->onFinish = [this] { ++finished; };
    }
    ~StudioPreviewPlayer() override {
        // Dropping the player first lets tasks it has already posted run here, while the queue and
        // the device still exist.
        player.reset();
        queue.runPending();
    }

    // One callback of the device, then the completions it caused on the main thread.
    std::vector<float> renderLeft(std::uint32_t frames) {
        // With no running stream there is no block; zeros stand in for it, so callers can index
        // the result either way.
        const auto blocks = device.renderOutputs(frames);
        settle();
        return blocks.empty() ? std::vector<float>(frames, 0.0f) : blocks[0].channels[0];
    }
    // Lets the relay thread's posts arrive and run.
    void settle() { queue.runUntil([] { return false; }, std::chrono::milliseconds(30)); }

    std::shared_ptr<StudioRenderer::Output> mixOf(std::size_t frames) {
        auto mix = std::make_shared<StudioRenderer::Output>();
        mix->left = ramp(frames);
        mix->right = negated(mix->left);
        // The whole mix counts as body, given in frames.
        mix->body = static_cast<std::int64_t>(frames);
        return mix;
    }

    // The player is created from the queue and the device, so both are declared before it and
    // destroyed after it.
    ManualMainQueue queue;
    NullAudioDevice device;
    std::shared_ptr<NativeStudioPlayer> player = NativeStudioPlayer::create(queue, device);
    int finished = 0;
};

TEST_F(StudioPreviewPlayer, anEmptyPairLeavesARunningPlayUntouched) {
    const auto sound = ramp(48'000);
    player->play(sound, sound, false, 0);
    // An unchanged generation shows that the empty pair did not count as a new play, and the next
    // rendered frame is still the first one of the running sound.
    const std::int64_t generation = player->generation();
    player->play({}, {}, false, 0);
    EXPECT_EQ(player->generation(), generation);
    EXPECT_FLOAT_EQ(renderLeft(4)[0], sound[0]);
}

TEST_F(StudioPreviewPlayer, aStartAtOrBeyondTheEndPlaysTheLastFrameAndFinishes) {
    const auto left = ramp(10);
    // 5 s is frame 240,000 of a sound with 10 frames, so the start is pulled back to frame 9. One
    // audible frame remains, then silence within the same block.
    player->play(left, negated(left), false, 5.0);
    EXPECT_EQ(player->position(), 9 / 48'000.0);
    const auto block = device.renderOutputs(4);
    ASSERT_EQ(block.size(), 1u);
    EXPECT_FLOAT_EQ(block[0].channels[0][0], left[9]);
    EXPECT_FLOAT_EQ(block[0].channels[1][0], -left[9]);
    EXPECT_EQ(block[0].channels[0][1], 0.0f);
    // The end is reported through the queue, not from inside the render call, so the test has to
    // run the queue to see it.
    ASSERT_TRUE(queue.runUntil([&] { return finished == 1; }));
    EXPECT_FALSE(player->position().has_value());
    EXPECT_EQ(device.runningStreamCount(), 0u) << "the engine pauses at the end";
}

TEST_F(StudioPreviewPlayer, aNegativeStartPlaysFromTheFirstFrame) {
    const auto left = ramp(100);
    player->play(left, left, false, -3);
    const auto played = renderLeft(100);
    EXPECT_EQ(played, left);
}

TEST_F(StudioPreviewPlayer, aLoopStartsAtTheBeginningAndItsPositionWraps) {
    const auto left = ramp(48'000);
    // The start of 0.7 s is ignored for a loop. The clock then reads 1.25 s over a 1 s sound,
    // which wraps to 0.25 s.
    player->play(left, left, true, 0.7);
    EXPECT_EQ(player->position(), 0.0);
    queue.advance(1.25);
    EXPECT_NEAR(*player->position(), 0.25, 1e-9);
    // Exactly one pass is rendered, so the next block must begin at frame 0 again.
    const auto first = renderLeft(48'000);
    const auto second = renderLeft(16);
    EXPECT_FLOAT_EQ(first[0], left[0]);
    EXPECT_FLOAT_EQ(second[0], left[0]) << "the buffer repeats";
    EXPECT_EQ(finished, 0);
}

TEST_F(StudioPreviewPlayer, aSecondPlayReplacesTheFirstWhoseEndIsNotReported) {
    const auto first = ramp(1'000);
    const auto second = ramp(500, 0.5f);
    player->play(first, first, false, 0);
    renderLeft(200);
    player->play(second, second, false, 0);
    // 600 frames cover the 500 of the second sound and 100 of silence; leftovers of the first
    // sound would show up at frame 500.
    const auto played = renderLeft(600);
    EXPECT_FLOAT_EQ(played[0], second[0]);
    EXPECT_EQ(played[500], 0.0f);
    ASSERT_TRUE(queue.runUntil([&] { return finished >= 1; }));
    // Gives a late completion of the replaced sound time to arrive; the count must still be 1.
    settle();
    EXPECT_EQ(finished, 1);
}

TEST_F(StudioPreviewPlayer, aTimelineStartOutsideItsDurationStartsAtZero) {
    // A start equal to the duration is already outside. Unlike play, which moves a late start to
    // the last frame, a timeline goes back to 0.
    for (const double start : {3.0, 4.5, -1.0}) {
        auto mix = mixOf(48'000);
        player->playTimeline(mix, 3.0, start);
        EXPECT_EQ(player->position(), 0.0) << start;
        EXPECT_FLOAT_EQ(renderLeft(8)[0], mix->left[0]) << start;
    }
}

TEST_F(StudioPreviewPlayer, withoutAudioTheTimelineClockStillRunsAndStopsAtTheDuration) {
    player->playTimeline(nullptr, 3.0, 1.0);
    EXPECT_EQ(player->position(), 1.0);
    queue.advance(1.5);
    EXPECT_NEAR(*player->position(), 2.5, 1e-9);
    // 2.5 s plus 5 s would be 7.5 s; the position is held at the duration, 3 s.
    queue.advance(5);
    EXPECT_EQ(player->position(), 3.0);
    EXPECT_EQ(device.openStreamCount(), 0u);

    // The mix lasts 1 s and the start is at 2 s, so there is nothing to render, yet the clock runs
    // on to 2.5 s.
    player->playTimeline(mixOf(48'000), 3.0, 2.0); // starts after the rendered audio
    EXPECT_EQ(device.runningStreamCount(), 0u);
    queue.advance(0.5);
    EXPECT_NEAR(*player->position(), 2.5, 1e-9);
}

TEST_F(StudioPreviewPlayer, theTimelinePlaysEveryFrameInOneSecondChunksAndStopsAtTheDuration) {
    auto mix = mixOf(216'000); // 4.5 s
    player->playTimeline(mix, 4.2, 0.5);
    std::vector<float> played;
    std::size_t mostScheduled = 0;
    while (played.size() < 216'000) {
        // Sampled before each render, after renderLeft has let the completions of the previous
        // block schedule their next chunk.
        mostScheduled = std::max(mostScheduled, player->node()->scheduledCount());
        const auto block = renderLeft(4'096);
        played.insert(played.end(), block.begin(), block.end());
    }
    // 0.5 s at 48 kHz. From there to the end at frame 201,600 there are 177,600 audible frames;
    // the last 14,400 frames of the mix lie beyond the duration and must not be heard.
    const std::size_t start = 24'000;
    const std::size_t end = 201'600; // the duration, 4.2 s
    // Leaves at least ten frames after the end for the silence check below.
    ASSERT_GE(played.size(), end - start + 10);
    for (std::size_t i = 0; i < end - start; ++i) {
        ASSERT_EQ(played[i], mix->left[start + i]) << "frame " << i;
    }
    for (std::size_t i = end - start; i < played.size(); ++i) {
        ASSERT_EQ(played[i], 0.0f) << "after the duration, frame " << i;
    }
    EXPECT_LE(mostScheduled, 2u) << "at most the playing chunk and the next one are copied";
    EXPECT_EQ(finished, 0) << "a timeline does not report its end";
    queue.advance(10);
    EXPECT_EQ(player->position(), 4.2) << "the clock stays at the end until stopped";
}

TEST_F(StudioPreviewPlayer, stoppingDuringATimelineSchedulesNothingMore) {
    auto mix = mixOf(48'000 * 4);
    player->playTimeline(mix, 4.0, 0);
    // Calls the device directly because renderLeft would settle, and the completion would then run
    // before the stop.
    device.renderOutputs(48'000); // the first chunk is consumed; its completion would schedule the third
    player->stop();
    settle();
    EXPECT_FALSE(player->position().has_value());
    EXPECT_LE(player->node()->scheduledCount(), 2u) << "no chunk was scheduled after the stop";
    const auto sound = ramp(64, 0.25f);
    // A chunk left over from the timeline would sound before or after these 64 frames.
    player->play(sound, sound, false, 0);
    const auto played = renderLeft(128);
    EXPECT_EQ(std::vector<float>(played.begin(), played.begin() + 64), sound) << "the stopped timeline is gone";
    EXPECT_EQ(played[64], 0.0f);
}

TEST_F(StudioPreviewPlayer, thePositionIsNoneWhenNothingPlays) {
    EXPECT_FALSE(player->position().has_value());
    const auto left = ramp(100);
    player->play(left, left, false, 0);
    EXPECT_TRUE(player->position().has_value());
    player->stop();
    EXPECT_FALSE(player->position().has_value());
}

TEST_F(StudioPreviewPlayer, withoutADeviceAPlayStartsNothingAndSaysWhy) {
    NullAudioDevice listed; // its devices: one output
    device.setDevices({});
    const auto left = ramp(100);
    player->play(left, left, false, 0);
    EXPECT_FALSE(player->position().has_value());
    EXPECT_FALSE(player->isPrepared());
    // A null mix lets the clock run without audio, but a mix that finds no output device starts no
    // clock.
    player->playTimeline(mixOf(100), 1.0, 0);
    EXPECT_FALSE(player->position().has_value()) << "no clock runs over silence";
    EXPECT_EQ(player->failure(), std::optional<std::string>(kNoOutputDeviceMessage));
    device.setDevices(listed.devices());
    player->playTimeline(mixOf(100), 1.0, 0);
    EXPECT_EQ(player->position(), 0.0) << "an output again: it plays";
    // A play that succeeds clears the earlier failure.
    EXPECT_FALSE(player->failure());
}

TEST_F(StudioPreviewPlayer, aDeviceThatGoesAwayMidPlayIsOpenedAgainForTheNextPlay) {
    const auto left = ramp(48'000);
    player->play(left, left, false, 0);
    renderLeft(512);
    device.disconnect();
    player->play(left, left, false, 0);
    // The play during the disconnection opened no stream, so there is no block at all, not a
    // silent one.
    EXPECT_TRUE(device.renderOutputs(16).empty());
    device.reconnect();
    player->play(left, left, false, 0);
    EXPECT_FLOAT_EQ(renderLeft(16)[0], left[0]);
}

TEST(StudioPlayerNodeRealtime, renderingNeitherAllocatesNorLocks) {
    ManualMainQueue queue;
    auto node = StudioPlayerNode::create(queue);
    int completed = 0;
    for (int i = 0; i < 3; ++i) {
        auto buffer = std::make_shared<StudioPlayerNode::Buffer>();
        // Three buffers of 700 frames make 2,100, while five blocks of 512 ask for 2,560. The
        // guarded loop thus crosses buffer borders inside a block and also runs out of audio.
        buffer->left = ramp(700);
        buffer->right = ramp(700);
        node->scheduleBuffer(buffer, false, [&] { ++completed; });
    }
    node->play();
    std::vector<float> left(512);
    std::vector<float> right(512);
    float* pointers[] = {left.data(), right.data()};
    bool silence = false;
    std::size_t allocations = 0;
    std::size_t locks = 0;
    {
        // Everything that allocates is set up before the guard. The counts are copied out inside
        // its scope and checked after it, so the test macros' own work is not counted.
        test_realtime::RealtimeGuard guard;
        for (int block = 0; block < 5; ++block) {
            node->render(std::span<float* const>(pointers, 2), 512, silence);
        }
        allocations = guard.allocations();
        locks = guard.locks();
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(locks, 0u);
    EXPECT_TRUE(queue.runUntil([&] { return completed == 3; })) << "the relay still delivers the completions";
    // The node renders stereo; a single output channel is answered with an error.
    float* one[] = {left.data()};
    EXPECT_EQ(node->render(std::span<float* const>(one, 1), 512, silence), kAudioParameterError);
}

} // namespace
} // namespace zav
