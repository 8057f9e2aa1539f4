#include "../TestAudioSink.h"

#include "platform/DeviceAudioOutput.h"
#include "storage/NativeFeedback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

// The interface sounds as a person hears them: through the device output into the test run's private
// PulseAudio sink.
namespace zav {
namespace {

TEST(NativeFeedbackDevice, theProblemSoundIsHeardAsTwoClicks) {
    const auto sink = test_audio::testSink();
    if (!sink) {
        GTEST_SKIP() << test_audio::kNoSinkReason;
    }
    NativeFeedback::Player player("/nonexistent/Click.wav", std::make_shared<DeviceAudioOutput>(systemAudioDevice()));
    const auto recorded = test_audio::recordMonitor(*sink, 1.5, [&] {
        player.play(NativeFeedback::Sound::problem, true, false);
    });
    // The synthesized click is a 2,400 Hz tone decaying from about 0.6, played at half volume; the second
    // click follows the first by 0.11 s (5,280 samples), or a little later when a busy machine makes the
    // stream miss a block between them. Clicks are found by their tone, since other tests may be playing
    // other tones into the same sink.
    const std::ptrdiff_t window = 240;
    const auto levelAt = [&](std::ptrdiff_t start) {
        const std::vector<float> stretch(recorded.begin() + start, recorded.begin() + start + window);
        return test_audio::toneLevel(stretch, 2'400);
    };
    std::vector<std::pair<std::ptrdiff_t, double>> levels;
    for (std::ptrdiff_t start = 0; start + window <= static_cast<std::ptrdiff_t>(recorded.size()); start += 60) {
        levels.emplace_back(start, levelAt(start));
    }
    ASSERT_FALSE(levels.empty());
    const auto strongest = *std::max_element(levels.begin(), levels.end(),
                                             [](const auto& a, const auto& b) { return a.second < b.second; });
    EXPECT_GT(strongest.second, 0.12) << "a click";
    std::pair<std::ptrdiff_t, double> other{0, 0.0};
    for (const auto& level : levels) {
        if (std::abs(level.first - strongest.first) >= 5'160 && level.second > other.second) {
            other = level;
        }
    }
    // The recorder itself may drop a little of the monitor on a busy machine, so the second click is only
    // asked to stand well above the silence around it.
    EXPECT_GT(other.second, 0.05) << "a second click at least 0.11 s from the first";
    EXPECT_LT(std::abs(other.first - strongest.first), 48'000);
}

} // namespace
} // namespace zav
