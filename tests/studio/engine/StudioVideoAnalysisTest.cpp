/*
 * Checks how sudden loud onsets are found in sound, at three depths: a plain list of levels, one
 * channel of samples with its rate, and a sound file on disk. The sample and file tests build
 * their input with one helper that lays loud bursts at known seconds over faint noise, so the
 * returned times can be compared with the burst times. Unusable input and a stopped read must
 * yield an empty list.
 */
#include "studio/engine/StudioVideoAnalysis.h"

#include "TemporaryFolder.h"
#include "TestSounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zav {
namespace {

namespace analysis = StudioVideoAnalysis;

// A quiet noise floor with 10 ms bursts starting at `bursts` seconds, at `rate`.
test_sounds::Channels burstsOverNoise(std::size_t channels, double seconds, int rate, const std::vector<double>& bursts) {
    auto sound = test_sounds::noise(channels, static_cast<std::int64_t>(seconds * rate), 0.001f);
    for (auto& channel : sound) {
        for (const double at : bursts) {
            // Rounds to the nearest sample, because the product need not be whole: 1.25 s at 22050
            // Hz is 27562.5 and starts at sample 27563.
            const auto first = static_cast<std::size_t>(std::llround(at * rate));
            // The second bound cuts off a burst that would run past the end of the channel.
            for (std::size_t i = first; i < first + static_cast<std::size_t>(rate / 100) && i < channel.size(); ++i) {
                // Flipping the sign on each sample keeps the magnitude at 0.8 throughout the
                // burst.
                channel[i] = (i % 2 == 0) ? 0.8f : -0.8f;
            }
        }
    }
    return sound;
}

TEST(StudioVideoAnalysis, burstsAreHitsAtLeastATenthAndAHalfApart) {
    // The burst at 1.05 s follows the one at 1.00 s by less than 0.12 s.
    const auto sound = burstsOverNoise(1, 3, 48000, {0.5, 1.0, 1.05, 2.0});
    // Exact comparison works because each burst starts on a window edge: 0.5 s is sample 24000,
    // the start of window 50 at 480 samples each.
    EXPECT_EQ(analysis::audioHits(sound[0], 48000), (std::vector<double>{0.5, 1.0, 2.0}));
}

TEST(StudioVideoAnalysis, silenceShortSoundsAndBadSamplesGiveNoHits) {
    EXPECT_TRUE(analysis::audioHits(std::vector<float>(48000, 0.0f), 48000).empty());
    EXPECT_TRUE(analysis::audioHits(std::vector<float>(3 * 480, 0.9f), 48000).empty()) << "three windows";
    EXPECT_TRUE(analysis::audioHits({}, 48000).empty());
    std::vector<float> broken(48000, std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(analysis::audioHits(broken, 48000).empty());
    // Rates that give no whole window of a hundredth still count windows of one sample.
    EXPECT_TRUE(analysis::audioHits(std::vector<float>(10, 0.5f), 0).empty());
    EXPECT_TRUE(analysis::audioHits(std::vector<float>(10, 0.5f), std::numeric_limits<double>::quiet_NaN()).empty());
}

TEST(StudioVideoAnalysis, thePickerWantsARiseThatReachesTheThresholdAndIsALocalPeak) {
    // Level steps: the rise at window 20 is the biggest; the small rise at 40 stays below 0.15 × the
    // loudest level.
    std::vector<double> levels(60, 0.0);
    for (std::size_t i = 0; i < levels.size(); ++i) {
        // A ripple of 0, 0.001, 0.002 gives small local peaks that must stay under the threshold.
        levels[i] = 0.001 * static_cast<double>(i % 3);
    }
    for (std::size_t i = 20; i < 30; ++i) {
        levels[i] = 1.0;
    }
    levels[40] = 0.1;
    EXPECT_EQ(analysis::hitsOfLevels(levels), (std::vector<double>{0.2}));
    // The middle level is a clear peak, yet three levels are too few to give a hit.
    EXPECT_TRUE(analysis::hitsOfLevels(std::vector<double>{0, 1, 0}).empty());
}

TEST(StudioVideoAnalysis, aFileIsHeardAt11025HzWhateverItsRateAndChannels) {
    testing::TemporaryFolder folder("video-analysis");
    const std::vector<double> bursts{0.5, 1.25, 2.0};
    for (const int rate : {44100, 48000, 22050}) {
        for (const std::size_t channels : {1u, 2u}) {
            const auto file = folder.path() / ("bursts-" + std::to_string(rate) + "-" + std::to_string(channels) + ".wav");
            ASSERT_TRUE(test_sounds::writeSound(file, burstsOverNoise(channels, 3, rate, bursts), rate,
                                                SF_FORMAT_WAV | SF_FORMAT_FLOAT));
            const auto hits = analysis::audioHitsOfFile(file);
            // Must stop here on a mismatch, since the loop below indexes both lists together.
            ASSERT_EQ(hits.size(), bursts.size()) << rate << " Hz, " << channels << " channels";
            for (std::size_t i = 0; i < hits.size(); ++i) {
                EXPECT_NEAR(hits[i], bursts[i], 0.02) << rate;
            }
        }
    }
}

TEST(StudioVideoAnalysis, aFileThatCannotBeHeardOrACancelledReadGivesNoHits) {
    testing::TemporaryFolder folder("video-analysis");
    EXPECT_TRUE(analysis::audioHitsOfFile(folder.path() / "missing.wav").empty());
    test_sounds::writeBytes(folder.path() / "noise.wav", "RIFF and nothing of a sound");
    EXPECT_TRUE(analysis::audioHitsOfFile(folder.path() / "noise.wav").empty());
    const auto file = folder.path() / "bursts.wav";
    ASSERT_TRUE(test_sounds::writeSound(file, burstsOverNoise(1, 2, 44100, {0.5}), 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    std::stop_source stop;
    stop.request_stop();
    EXPECT_TRUE(analysis::audioHitsOfFile(file, stop.get_token()).empty());
    // The same file without the stop request gives its one burst, so the empty result above came
    // from the cancellation.
    EXPECT_EQ(analysis::audioHitsOfFile(file).size(), 1u);
}

} // namespace
} // namespace zav
