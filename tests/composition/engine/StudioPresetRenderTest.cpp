/*
 * Renders every catalogue entry and every building block once and holds them all to the same
 * limits. Both tests hand each entry to expectPlayable, which checks the length first and then
 * measures each channel with levelOf. Failures carry the entry's id, since one test covers many
 * sounds.
 */
#include "composition/engine/StudioRenderer.h"
#include "composition/model/StudioKind.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

namespace zav {
namespace {

struct Level {
    double peak = 0;
    double rms = 0;
    bool finite = true;
};

// Samples that are not finite clear the flag and are left out of peak and sum, so the other
// figures stay readable, though the frame count still includes them. Asking for more frames than
// there are measures what is there, and no frames give an RMS of 0, not a division by zero.
Level levelOf(const std::vector<float>& samples, std::size_t frames) {
    Level level;
    double sum = 0;
    frames = std::min(frames, samples.size());
    for (std::size_t i = 0; i < frames; ++i) {
        const double x = samples[i];
        if (!std::isfinite(x)) {
            level.finite = false;
            continue;
        }
        level.peak = std::max(level.peak, std::abs(x));
        sum += x * x;
    }
    level.rms = frames == 0 ? 0 : std::sqrt(sum / static_cast<double>(frames));
    return level;
}

// Every ready-made sound, rendered once: audible, never at or past full scale, and as long as its
// recipe. A reversed sound puts its room tail first, so its body is the whole output.
void expectPlayable(const StudioKind& entry) {
    const StudioSound& sound = entry.sound;
    const StudioRenderer::Output output = StudioRenderer::render(sound);
    const auto frames = static_cast<std::size_t>(sound.length * StudioRenderer::kSampleRate);
    // The tail may last 2.5 s plus one frame, which is 120,001 frames.
    const std::size_t maxTail = static_cast<std::size_t>(2.5 * StudioRenderer::kSampleRate) + 1;

    // A failed assertion here leaves only this function, so the calling loop goes on to the next
    // entry.
    ASSERT_EQ(output.left.size(), output.right.size()) << entry.id;
    EXPECT_GE(output.frameCount(), frames) << entry.id;
    EXPECT_LE(output.frameCount(), frames + maxTail) << entry.id;
    if (sound.reverse) {
        EXPECT_EQ(output.bodyFrames(), output.frameCount()) << entry.id;
    } else {
        EXPECT_EQ(output.bodyFrames(), frames) << entry.id;
    }

    // Level is measured over the body alone, so a long, fading tail cannot pull the RMS of a good
    // sound below the limit.
    const std::size_t body = output.bodyFrames();
    for (const auto* channel : {&output.left, &output.right}) {
        const Level level = levelOf(*channel, body);
        EXPECT_TRUE(level.finite) << entry.id;
        EXPECT_LT(level.peak, 1.0) << entry.id << " clips";
        EXPECT_GT(level.rms, 0.01) << entry.id << " is silent (rms " << level.rms << ")";
    }
}

TEST(StudioPresetRenderTest, EveryPresetRendersAudiblyUnclippedAndAtItsLength) {
    ASSERT_EQ(StudioKind::catalogue().size(), 124u);
    for (const StudioKind& preset : StudioKind::catalogue()) {
        expectPlayable(preset);
    }
}

TEST(StudioPresetRenderTest, EveryBuildingBlockRendersAudiblyUnclippedAndAtItsLength) {
    ASSERT_EQ(StudioKind::blocks().size(), 51u);
    for (const StudioKind& block : StudioKind::blocks()) {
        expectPlayable(block);
    }
}

} // namespace
} // namespace zav
