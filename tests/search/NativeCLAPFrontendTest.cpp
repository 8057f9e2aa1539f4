/*
 * Checks the audio front end, which turns 48 kHz samples into 1001 frames of 64 log-mel values,
 * against a slow reference computed from the definition. Samples are first repeated or cut to
 * 480,000, then split into frames of 1024 every 480 samples, transformed and weighted by a filter
 * bank read from a file. Most tests use a probe bank written by the fixture, in which a band reads
 * a single bin, so a feature can be compared with one DFT value. One test uses the filter file of
 * the model folder instead and looks for a sine in the right band. The rest cover refused filter
 * files, refused samples and cancellation.
 */
#include "search/NativeCLAPFrontend.h"

#include "platform/Task.h"
#include "search/AudioSearchModelFolder.h"
#include "search/NativeAudioSearchFailure.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace zav {
namespace {

namespace fs = std::filesystem;
using Frontend = NativeCLAPFrontend;

// Writes the lowest byte first whatever the byte order of the machine: 1.0f is 0x3F800000 and is
// stored as 00 00 80 3F.
void writeFloats(const fs::path& file, const std::vector<float>& values) {
    std::ofstream stream(file, std::ios::binary | std::ios::trunc);
    for (const float value : values) {
        const auto word = std::bit_cast<std::uint32_t>(value);
        for (int b = 0; b < 4; ++b) {
            stream.put(static_cast<char>((word >> (8 * b)) & 0xFF));
        }
    }
}

// Band b of the probe filter bank reads bin 8 × b alone (weight 1), so a mel value is one bin's power.
constexpr std::size_t probeBinOf(std::size_t band) {
    // The highest band, 63, reads bin 504, which is still inside the 513 bins of a 1024-point
    // transform.
    return 8 * band;
}

std::vector<float> probeFilters() {
    std::vector<float> filters(Frontend::bins * Frontend::bands, 0.0f);
    for (std::size_t band = 0; band < Frontend::bands; ++band) {
        // The weights are stored bin by bin, with the 64 bands side by side. Band 5 reads bin 40,
        // so its weight is at 40 × 64 + 5 = 2565.
        filters[probeBinOf(band) * Frontend::bands + band] = 1.0f;
    }
    return filters;
}

std::vector<float> noise(std::size_t count, unsigned seed) {
    // A fixed seed gives the same samples on each run, so a deviation can be reproduced.
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
    std::vector<float> samples(count);
    for (float& sample : samples) {
        sample = uniform(generator);
    }
    return samples;
}

// The log power of one bin of frame `frame`, straight from the definition (double precision): the
// frame around j × 480 with mirror reflection, a periodic Hann window, an unscaled DFT.
double referenceValue(const std::vector<float>& window480k, std::size_t frame, std::size_t bin) {
    std::complex<double> sum = 0;
    for (std::size_t i = 0; i < 1024; ++i) {
        // The cast comes before the subtraction because the unsigned sum would wrap below zero.
        // Frame 0 starts at −512, which the mirror turns into 512; the last sample of frame 1000
        // is 480,511 and becomes 960,000 − 2 − 480,511 = 479,487.
        std::ptrdiff_t position = static_cast<std::ptrdiff_t>(frame * 480 + i) - 512;
        if (position < 0) {
            position = -position;
        } else if (position >= 480'000) {
            position = 2 * 480'000 - 2 - position;
        }
        // Dividing by 1024 makes the window periodic; a symmetric one would divide by 1023 and
        // give slightly different values.
        const double hann = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / 1024);
        const double value = window480k[static_cast<std::size_t>(position)] * hann;
        sum += value * std::polar(1.0, -2 * std::numbers::pi * static_cast<double>(i * bin) / 1024);
    }
    // std::norm is the squared magnitude, hence the factor 10 and not 20. The floor of 1e-10 keeps
    // the logarithm finite and sets silence to −100 dB.
    return 10 * std::log10(std::max(std::norm(sum), 1e-10));
}

class NativeCLAPFrontendTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep tests that run at the same time out of each
        // other's folders.
        folder =
            fs::temp_directory_path() / ("clap-frontend-test-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        writeFloats(folder / "probe.f32", probeFilters());
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path folder;
};

TEST_F(NativeCLAPFrontendTest, FilterFileMustBeReadableAndExactly131328Bytes) {
    EXPECT_NO_THROW(Frontend{folder / "probe.f32"});
    try {
        Frontend{folder / "missing.f32"};
        ADD_FAILURE() << "a missing file was accepted";
    } catch (const NativeAudioSearchFailure&) {
        // A file that cannot be read has to arrive as a plain Failure. NativeAudioSearchFailure is
        // kept for a file that was read and has wrong contents.
        ADD_FAILURE() << "a missing file is a platform error, not an invalid model";
    } catch (const Failure&) {
    }

    struct Case {
        const char* description;
        std::size_t floats;
    };
    // The right count is 513 bins × 64 bands = 32,832 floats, or 131,328 bytes. The doubles are
    // represented by their size alone, twice that number of floats.
    for (const auto& [description, floats] : std::vector<Case>{{"one value short", 32'831},
                                                               {"one value more", 32'833},
                                                               {"stored as doubles", 65'664},
                                                               {"empty", 0}}) {
        writeFloats(folder / "bad.f32", std::vector<float>(floats, 0.01f));
        try {
            Frontend{folder / "bad.f32"};
            ADD_FAILURE() << description << " was accepted";
        } catch (const NativeAudioSearchFailure& failure) {
            EXPECT_EQ(failure.kind(), NativeAudioSearchFailure::Kind::invalidModel) << description;
        }
    }
    // Three bytes short of a whole number of floats.
    { std::ofstream(folder / "odd.f32", std::ios::binary) << std::string(131'325, '\0'); }
    EXPECT_THROW(Frontend{folder / "odd.f32"}, NativeAudioSearchFailure);
    // The right size, but a weight that is not a number.
    std::vector<float> poisoned = probeFilters();
    poisoned[1000] = std::numeric_limits<float>::quiet_NaN();
    writeFloats(folder / "nan.f32", poisoned);
    EXPECT_THROW(Frontend{folder / "nan.f32"}, NativeAudioSearchFailure);
}

TEST_F(NativeCLAPFrontendTest, RepeatPaddingFillsTenSecondsWithWholeCopiesThenZeros) {
    struct Case {
        std::size_t count;
        std::size_t copies;
        std::size_t zeros;
    };
    // Just whole copies are laid down: 480,000 / 200,000 gives two, 400,000 samples, and the
    // remaining 80,000 are zeros instead of part of a third copy. One sample more than the window
    // is cut off.
    for (const auto& [count, copies, zeros] : std::vector<Case>{{48'000, 10, 0},
                                                                {200'000, 2, 80'000},
                                                                {480'000, 1, 0},
                                                                {480'001, 1, 0},
                                                                {1, 480'000, 0},
                                                                {300'000, 1, 180'000}}) {
        std::vector<float> samples(count);
        for (std::size_t i = 0; i < count; ++i) {
            // The values run from 1 to 9973 and are never zero, so padding cannot pass for sound.
            // The period does not divide the clip lengths above 9973, so a copy starting at the
            // wrong place shows up.
            samples[i] = static_cast<float>(i % 9973 + 1);
        }
        const std::vector<float> padded = Frontend::repeatPadded(samples);
        ASSERT_EQ(padded.size(), 480'000u) << count;
        const std::size_t kept = std::min<std::size_t>(count, 480'000);
        // Checks the table's own arithmetic, so a mistyped case is not blamed on the padding.
        ASSERT_EQ(kept * copies + zeros, 480'000u);
        for (std::size_t i = 0; i < kept * copies; ++i) {
            ASSERT_EQ(padded[i], samples[i % kept]) << count << " samples, at " << i;
        }
        EXPECT_TRUE(std::all_of(padded.begin() + static_cast<std::ptrdiff_t>(kept * copies), padded.end(),
                                [](float v) { return v == 0.0f; }))
            << count;
    }
}

TEST_F(NativeCLAPFrontendTest, FramesReflectAtBothEndsWithoutRepeatingTheEdge) {
    // Frame 0 reads samples 512 down to 1, then 0 to 511.
    for (std::ptrdiff_t i = 0; i < 512; ++i) {
        // Index −1 maps to 1 and index 0 to 0, so the edge sample appears once.
        ASSERT_EQ(Frontend::reflectedIndex(i - 512), static_cast<std::size_t>(512 - i));
        ASSERT_EQ(Frontend::reflectedIndex(i), static_cast<std::size_t>(i));
    }
    // The last frame reads 479,488 to 479,999, then 479,998 down to 479,487.
    const std::ptrdiff_t start = 1000 * 480 - 512;
    // start is 479,488. The frame reaches the last sample at i = 511, and i = 512 asks for
    // 480,000, which mirrors to 479,998 without repeating 479,999.
    for (std::ptrdiff_t i = 0; i < 1024; ++i) {
        const std::size_t expected =
            i < 512 ? static_cast<std::size_t>(479'488 + i) : static_cast<std::size_t>(479'998 - (i - 512));
        ASSERT_EQ(Frontend::reflectedIndex(start + i), expected) << i;
    }
}

TEST_F(NativeCLAPFrontendTest, FeaturesMatchTheDefinitionFrameByFrame) {
    const Frontend frontend(folder / "probe.f32");
    struct Case {
        std::size_t samples;
        std::vector<std::size_t> frames;
    };
    // 200,000 samples: two copies and 80,000 zeros, so frames see copies, the seam and the silence;
    // a full window: the reflections at both ends read sound.
    const std::vector<Case> cases = {{200'000, {0, 1, 2, 416, 417, 833, 834, 999, 1000}},
                                     {480'000, {0, 1, 500, 999, 1000}}};
    // For 200,000 samples the copies meet at 200,000 / 480 = 416.7 frames and end at 833.3, so
    // frames 416 and 417 straddle the seam and 833 and 834 the start of the silence. Frames 999
    // and 1000 see only zeros.
    for (const auto& [count, frames] : cases) {
        const std::vector<float> samples = noise(count, 3);
        const std::vector<float> padded = Frontend::repeatPadded(samples);
        const std::vector<float> features = frontend.features(samples);
        ASSERT_EQ(features.size(), 64'064u);
        for (const std::size_t frame : frames) {
            for (const std::size_t band : {0u, 1u, 5u, 31u, 63u}) {
                // The reference is given the padded samples because it handles reflection but not
                // repetition.
                const double expected = referenceValue(padded, frame, probeBinOf(band));
                const float actual = features[frame * 64 + band];
                if (expected > -60) {
                    EXPECT_NEAR(actual, expected, 0.01)
                        << count << " samples, frame " << frame << ", band " << band;
                } else {
                    // Silence: the floor, or rounding noise far below any sound.
                    EXPECT_LT(actual, -60.0f) << count << " samples, frame " << frame << ", band " << band;
                }
            }
        }
    }
}

TEST_F(NativeCLAPFrontendTest, UnscaledTransformOfAKnownSine) {
    const Frontend frontend(folder / "probe.f32");
    // A sine of amplitude 0.5 exactly at bin 64 (3 kHz): the Hann window's coherent gain is one half,
    // so the unscaled bin holds 0.5 × 1024 / 4 = 128, a power of 42.14 dB.
    std::vector<float> samples(480'000);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] =
            static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 3000 * static_cast<double>(i) / 48'000));
    }
    const std::vector<float> features = frontend.features(samples);
    const std::size_t band = 64 / 8;
    // These frames lie wholly inside the window. Near its ends the mirrored samples would break
    // the sine's phase, and the bin would no longer hold exactly 128.
    for (const std::size_t frame : {10u, 500u, 990u}) {
        EXPECT_NEAR(features[frame * 64 + band], 20 * std::log10(128.0), 0.01);
    }

    // An all-zero window is the floor everywhere.
    const std::vector<float> silent = frontend.features(std::vector<float>(1000, 0.0f));
    // The exact comparison holds because all the values come from the floor: 10 × log10(1e-10) =
    // −100.
    EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [](float v) { return v == -100.0f; }));
}

TEST_F(NativeCLAPFrontendTest, ShippedFilterBankPutsASineInTheBandAroundItsFrequency) {
    const auto models = audioSearchModelFolder();
    // An assertion that ends the test, since the path is dereferenced on the next line.
    ASSERT_TRUE(models.has_value());
    const Frontend frontend(*models / "mel-slaney.f32");
    const auto filters = frontend.filters();
    for (const double hz : {100.0, 1000.0, 4000.0, 10'000.0}) {
        // Two seconds hold a whole number of periods of all four frequencies and fit the window
        // five times, so the copies join without a jump that would spread energy into other bands.
        std::vector<float> samples(96'000);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            samples[i] = static_cast<float>(
                0.3 * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / 48'000));
        }
        const std::vector<float> features = frontend.features(samples);
        // The band whose triangle weighs the sine's own bin most.
        const auto bin = static_cast<std::size_t>(std::lround(hz / (48'000.0 / 1024)));
        // A bin is 46.875 Hz wide, so 1000 Hz is 21.33 bins and rounds to bin 21. The expected
        // band is taken from that bin's weights; on a tie the lower band stays.
        std::size_t expected = 0;
        for (std::size_t band = 1; band < 64; ++band) {
            if (filters[bin * 64 + band] > filters[bin * 64 + expected]) {
                expected = band;
            }
        }
        for (const std::size_t frame : {3u, 500u, 997u}) {
            const auto row = features.begin() + static_cast<std::ptrdiff_t>(frame * 64);
            const auto loudest = static_cast<std::size_t>(std::max_element(row, row + 64) - row);
            // One band of tolerance, since the sine usually falls between two bins and
            // neighbouring bands overlap. Larger minus smaller avoids wrapping below zero in
            // unsigned arithmetic.
            EXPECT_LE(std::max(loudest, expected) - std::min(loudest, expected), 1u)
                << hz << " Hz, frame " << frame;
            // Far from the sine the bands are much quieter.
            EXPECT_LT(*(row + static_cast<std::ptrdiff_t>(expected < 32 ? 63 : 0)),
                      *(row + static_cast<std::ptrdiff_t>(loudest)) - 40);
        }
    }
}

TEST_F(NativeCLAPFrontendTest, EmptyOrNonFiniteSamplesAreUnreadable) {
    const Frontend frontend(folder / "probe.f32");
    struct Case {
        const char* description;
        std::size_t count;
        std::size_t at;
        float value;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // The NaN at 550,000 lies beyond the 480,000 samples that padding keeps, yet the call must
    // fail: the whole input is checked, not just the part that is used.
    for (const auto& [description, count, at, value] :
         std::vector<Case>{{"empty", 0, 0, 0},
                           {"NaN first", 1000, 0, nan},
                           {"NaN in the middle", 96'000, 50'000, nan},
                           {"NaN beyond ten seconds", 600'000, 550'000, nan},
                           {"infinity", 1000, 999, infinity},
                           {"minus infinity", 1000, 10, -infinity}}) {
        std::vector<float> samples(count, 0.1f);
        // The empty case has no element to overwrite.
        if (count > 0) {
            samples[at] = value;
        }
        try {
            (void)frontend.features(samples);
            ADD_FAILURE() << description << " was accepted";
        } catch (const NativeAudioSearchFailure& failure) {
            EXPECT_EQ(failure.kind(), NativeAudioSearchFailure::Kind::unreadable) << description;
        }
    }
}

TEST_F(NativeCLAPFrontendTest, CancelledWorkEndsWithTheCancellationError) {
    const Frontend frontend(folder / "probe.f32");
    std::stop_source source;
    // The stop is requested before the call, so the outcome does not depend on timing.
    source.request_stop();
    EXPECT_THROW((void)frontend.features(noise(48'000, 1), source.get_token()), CancellationError);
    // Without a request the same call runs through.
    std::stop_source idle;
    EXPECT_EQ(frontend.features(noise(48'000, 1), idle.get_token()).size(), 64'064u);
}

} // namespace
} // namespace zav
