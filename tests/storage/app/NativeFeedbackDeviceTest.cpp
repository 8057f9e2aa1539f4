#include "../../TestAudioSink.h"

#include "platform/DeviceAudioOutput.h"
#include "storage/app/NativeFeedback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

// The interface sounds as a person hears them: through the device output into the test run's private
// PulseAudio sink.
namespace zav {
namespace {

TEST(NativeFeedbackDevice, theProblemSoundIsHeardThroughTheDeviceAtHalfVolume) {
    const auto sink = test_audio::testSink();
    if (!sink) {
        ASSERT_FALSE(test_audio::soundServerRequired())
            << "this run promised a sound server, and the test sink is missing";
        GTEST_SKIP() << test_audio::kNoSinkReason;
    }
    NativeFeedback::Player player("/nonexistent/Click.wav", std::make_shared<DeviceAudioOutput>(systemAudioDevice()));
    const auto recorded = test_audio::recordMonitor(*sink, 1.5, [&] {
        player.play(NativeFeedback::Sound::problem, true, false);
    });
    // The synthesized click is a 2,400 Hz tone decaying from about 0.6, played at half volume. It is found
    // by its tone, since other tests may be playing other tones into the same sink. (Where the second click
    // falls is checked byte for byte on the WAV data; on a busy machine the recorder may drop some of it.)
    const std::ptrdiff_t window = 240;
    double strongest = 0;
    for (std::ptrdiff_t start = 0; start + window <= static_cast<std::ptrdiff_t>(recorded.size()); start += 60) {
        const std::vector<float> stretch(recorded.begin() + start, recorded.begin() + start + window);
        strongest = std::max(strongest, test_audio::toneLevel(stretch, 2'400));
    }
    EXPECT_GT(strongest, 0.12) << "the click is in the sink's monitor";
    EXPECT_LT(strongest, 0.35) << "at half volume";
}

} // namespace
} // namespace zav
