#include "../TestAudioSink.h"

#include "platform/DeviceAudioOutput.h"
#include "storage/NativeFeedback.h"

#include <gtest/gtest.h>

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
    // click follows the first by 0.11 s (5,280 samples). Clicks are found by their tone, since other tests
    // may be playing other tones into the same sink.
    const std::size_t window = 240;
    const auto levelAt = [&](std::ptrdiff_t start) {
        if (start < 0 || static_cast<std::size_t>(start) + window > recorded.size()) {
            return 0.0;
        }
        const std::vector<float> stretch(recorded.begin() + start, recorded.begin() + start + window);
        return test_audio::toneLevel(stretch, 2'400);
    };
    std::ptrdiff_t first = 0;
    for (std::ptrdiff_t start = 0; start + static_cast<std::ptrdiff_t>(window) <= static_cast<std::ptrdiff_t>(recorded.size());
         start += 60) {
        if (levelAt(start) > levelAt(first)) {
            first = start;
        }
    }
    EXPECT_GT(levelAt(first), 0.12) << "a click";
    double other = 0;
    for (std::ptrdiff_t shift = -120; shift <= 120; shift += 30) {
        other = std::max({other, levelAt(first + 5'280 + shift), levelAt(first - 5'280 + shift)});
    }
    EXPECT_GT(other, 0.12) << "a second click 0.11 s from the first";
}

} // namespace
} // namespace zav
