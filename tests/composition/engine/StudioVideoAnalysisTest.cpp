#include "composition/engine/StudioVideoAnalysis.h"

#include "TemporaryFolder.h"
#include "TestSounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <limits>

namespace zav {
namespace {

namespace analysis = StudioVideoAnalysis;

// A quiet noise floor with 10 ms bursts starting at `bursts` seconds, at `rate`.
test_sounds::Channels burstsOverNoise(std::size_t channels, double seconds, int rate, const std::vector<double>& bursts) {
    auto sound = test_sounds::noise(channels, static_cast<std::int64_t>(seconds * rate), 0.001f);
    for (auto& channel : sound) {
        for (const double at : bursts) {
            const auto first = static_cast<std::size_t>(std::llround(at * rate));
            for (std::size_t i = first; i < first + static_cast<std::size_t>(rate / 100) && i < channel.size(); ++i) {
                channel[i] = (i % 2 == 0) ? 0.8f : -0.8f;
            }
        }
    }
    return sound;
}

TEST(StudioVideoAnalysis, burstsAreHitsAtLeastATenthAndAHalfApart) {
    // The burst at 1.05 s follows the one at 1.00 s by less than 0.12 s.
    const auto sound = burstsOverNoise(1, 3, 48000, {0.5, 1.0, 1.05, 2.0});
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

// An envelope of `count` windows over a small uneven floor (below 0.01, so that small rises are common,
// as in any recording), with the given peaks.
std::vector<float> envelopeWithPeaks(std::size_t count, const std::map<std::size_t, float>& peaks) {
    std::vector<float> envelope(count);
    std::uint32_t state = 12345;
    for (float& value : envelope) {
        state = state * 1664525u + 1013904223u;
        value = static_cast<float>(state >> 8) / static_cast<float>(1u << 24) * 0.01f;
    }
    for (const auto& [index, value] : peaks) {
        envelope[index] = value;
    }
    return envelope;
}

TEST(StudioVideoAnalysis, thePickerWantsARiseAboveTheFloorThatIsALocalPeak) {
    // The rise at 20 is the biggest; the one at 40 stays below 0.15 × the loudest level.
    auto levels = envelopeWithPeaks(60, {{20, 1.0f}, {21, 1.0f}, {40, 0.1f}});
    EXPECT_EQ(analysis::envelopeHits(levels), (std::vector<double>{0.2}));
    // Without a floor a lone click is its own median rise and can never reach 8 times it.
    std::vector<float> bare(60, 0.0f);
    bare[20] = 1.0f;
    EXPECT_TRUE(analysis::envelopeHits(bare).empty());
}

TEST(StudioVideoAnalysis, thePickerNeedsSixValuesAPositiveRiseAndPassesOverElevenWindowsAfterAPeak) {
    EXPECT_TRUE(analysis::envelopeHits(envelopeWithPeaks(5, {{4, 1.0f}})).empty());
    EXPECT_TRUE(analysis::envelopeHits(std::vector<float>(200, 0.5f)).empty()) << "no positive rise";
    std::vector<float> falling(50);
    for (std::size_t i = 0; i < falling.size(); ++i) {
        falling[i] = 1.0f - 0.01f * static_cast<float>(i);
    }
    EXPECT_TRUE(analysis::envelopeHits(falling).empty());

    const struct {
        std::map<std::size_t, float> peaks;
        std::vector<double> hits;
    } cases[] = {
        // Two peaks 5 windows apart: one hit.
        {{{30, 1.0f}, {35, 2.0f}}, {0.3}},
        // 13 windows apart: two.
        {{{30, 1.0f}, {43, 2.0f}}, {0.3, 0.43}},
        // The 11 windows after a hit are passed over: the peak 11 windows later is not looked at, the
        // one 12 windows later is.
        {{{10, 1.0f}, {21, 2.0f}}, {0.1}},
        {{{10, 1.0f}, {22, 2.0f}}, {0.1, 0.22}},
        // The first five windows have no rise.
        {{{3, 1.0f}}, {}},
        // Window 1234 reads 12.34.
        {{{1234, 1.0f}}, {12.34}},
    };
    for (const auto& step : cases) {
        EXPECT_EQ(analysis::envelopeHits(envelopeWithPeaks(1300, step.peaks)), step.hits) << step.peaks.begin()->first;
    }
    // The last window has no right neighbour to compare with.
    EXPECT_TRUE(analysis::envelopeHits(envelopeWithPeaks(100, {{99, 1.0f}})).empty());
}

TEST(StudioVideoAnalysis, samplesAreHeardInWindowsOfAHundredthOfTheirRate) {
    // At 50 Hz a window is one sample: a click at sample 100 is a hit at 1.0 s.
    const auto clicks = envelopeWithPeaks(200, {{100, 1.0f}});
    EXPECT_EQ(analysis::audioHits(clicks, 50), (std::vector<double>{1.0}));
    // At 48 kHz, 480 samples a window: a burst from sample 48,000 is a hit at 1.0 s.
    auto burst = envelopeWithPeaks(96000, {});
    std::fill(burst.begin() + 48000, burst.begin() + 48480, 0.5f);
    EXPECT_EQ(analysis::audioHits(burst, 48000), (std::vector<double>{1.0}));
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
    EXPECT_EQ(analysis::audioHitsOfFile(file).size(), 1u);
}

} // namespace
} // namespace zav
