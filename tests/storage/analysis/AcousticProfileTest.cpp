/*
 * Holds a complex Fourier transform that works in place to its mathematical definition within a
 * tolerance, then to a plain reference routine with no tolerance at all. The profile tests feed
 * made-up signals whose results can be worked out by hand, so limits such as the shortest length
 * and the quietest peak are pinned from both sides. The last tests take a profile through its JSON
 * form and out of sound files, where reading has to agree with measuring the same samples
 * directly.
 */
#include "storage/analysis/AcousticProfile.h"

#include "../../TestSounds.h"
#include "AnalysisTestSupport.h"
#include "TestSignals.h"
#include "platform/TestRun.h"

#include <cmath>
#include <complex>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

namespace zav {
namespace {

using analysis_test::scratch;

// ---- The transform -------------------------------------------------------------------------------------

TEST(ComplexFFTInPlace, MatchesTheDefinitionOfTheDiscreteTransform) {
    // The lengths are powers of two, since the transform throws for a length such as 3. The
    // smallest, 2, is a single butterfly.
    for (const std::size_t n : {2u, 4u, 8u, 64u, 1024u}) {
        // Seeding with the length repeats the same input on every run, so a failure can be
        // reproduced.
        std::mt19937 random(static_cast<unsigned>(n));
        std::uniform_real_distribution<double> uniform(-1, 1);
        std::vector<double> re(n), im(n);
        for (std::size_t i = 0; i < n; ++i) {
            re[i] = uniform(random);
            im[i] = uniform(random);
        }
        // The transform overwrites its arguments, so the definition below needs copies of the
        // input.
        const std::vector<double> inRe = re, inIm = im;
        complexFFTInPlace(re, im);
        // The definition costs n steps for one bin, so about 16 bins are sampled: for 1024 the
        // step is 64. For n below 16 the division gives 0, and the maximum with 1 keeps the loop
        // moving.
        for (std::size_t k = 0; k < n; k += std::max<std::size_t>(1, n / 16)) {
            std::complex<double> expected = 0;
            for (std::size_t j = 0; j < n; ++j) {
                // The minus sign makes this the forward transform, and the sum is not divided by
                // n, so the tested code must not scale its result either.
                const double angle =
                    -2.0 * std::numbers::pi * static_cast<double>(j * k) / static_cast<double>(n);
                expected += std::complex<double>(inRe[j], inIm[j]) * std::polar(1.0, angle);
            }
            // Rounding errors add up with the number of terms, so the tolerance grows with n:
            // about 1e-6 at 1024.
            EXPECT_NEAR(re[k], expected.real(), 1e-9 * static_cast<double>(n)) << "n " << n << " k " << k;
            EXPECT_NEAR(im[k], expected.imag(), 1e-9 * static_cast<double>(n)) << "n " << n << " k " << k;
        }
    }
}

// The transform as its definition reads, twiddles kept by repeated multiplication in every block.
void literalTransform(std::vector<double>& re, std::vector<double>& im) {
    // Both lists must have the same length, a power of two. With 3 values the butterflies below
    // would reach index 3, past the end.
    const std::size_t n = re.size();
    std::size_t bits = 0;
    // Ends with bits as the base-two logarithm of n: 8 gives 3.
    while ((std::size_t{1} << bits) < n) {
        ++bits;
    }
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t j = 0;
        for (std::size_t b = 0; b < bits; ++b) {
            // Mirrors the index bits. For n = 8, index 1 (001) becomes 4 (100) and index 3 (011)
            // becomes 6 (110).
            j |= ((i >> b) & 1) << (bits - 1 - b);
        }
        // Each pair is met twice, once from either end. Swapping only when i is the smaller index
        // keeps the second meeting from undoing the first.
        if (i < j) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
    }
    // Merges neighbouring transforms of half the size into one of the full size, so a pass relies
    // on the results of the pass before it.
    for (std::size_t size = 2; size <= n; size *= 2) {
        const double theta = -2.0 * std::numbers::pi / static_cast<double>(size);
        const double stepRe = std::cos(theta);
        const double stepIm = std::sin(theta);
        for (std::size_t start = 0; start < n; start += size) {
            // The twiddle starts again from exactly 1 in each block, so every block of a pass goes
            // through the same rounded values. The exact comparison below depends on that
            // sequence.
            double tRe = 1.0;
            double tIm = 0.0;
            for (std::size_t j = 0; j < size / 2; ++j) {
                const std::size_t a = start + j;
                const std::size_t b = a + size / 2;
                const double pRe = tRe * re[b] - tIm * im[b];
                const double pIm = tRe * im[b] + tIm * re[b];
                // Both outputs need the old value at a, so it is saved before the next lines
                // overwrite it.
                const double aRe = re[a];
                const double aIm = im[a];
                re[a] = aRe + pRe;
                im[a] = aIm + pIm;
                re[b] = aRe - pRe;
                im[b] = aIm - pIm;
                // The real and imaginary parts both come from the old twiddle. Assigning tRe
                // directly would spoil the imaginary part computed after it.
                const double nextRe = tRe * stepRe - tIm * stepIm;
                const double nextIm = tRe * stepIm + tIm * stepRe;
                tRe = nextRe;
                tIm = nextIm;
            }
        }
    }
}

// The lists are compared with ==, without a tolerance. A change to the transform that merely
// reorders its arithmetic can round differently and fail here, even if the result is just as
// accurate.
TEST(ComplexFFTInPlace, GivesExactlyWhatTheLiteralAlgorithmGives) {
    for (const std::size_t n : {2u, 8u, 1024u, 4096u}) {
        std::mt19937 random(static_cast<unsigned>(n) + 5);
        std::uniform_real_distribution<double> uniform(-1, 1);
        std::vector<double> re(n), im(n);
        for (std::size_t i = 0; i < n; ++i) {
            re[i] = uniform(random);
            // Mixes zeros (at 0, 3, 6 and so on) with ordinary imaginary parts, so products with
            // an exact zero take part in the comparison too.
            im[i] = i % 3 == 0 ? 0.0 : uniform(random);
        }
        std::vector<double> expectedRe = re, expectedIm = im;
        literalTransform(expectedRe, expectedIm);
        complexFFTInPlace(re, im);
        EXPECT_EQ(re, expectedRe) << n;
        EXPECT_EQ(im, expectedIm) << n;
    }
}

// One value is its own transform, so it has to come back untouched. For empty lists it is enough
// that the call returns without throwing.
TEST(ComplexFFTInPlace, LeavesShortListsAloneAndRefusesOtherLengths) {
    std::vector<double> one{3.5}, oneIm{-1};
    complexFFTInPlace(one, oneIm);
    EXPECT_EQ(one, std::vector<double>{3.5});
    EXPECT_EQ(oneIm, std::vector<double>{-1});
    std::vector<double> none, noneIm;
    complexFFTInPlace(none, noneIm);

    // Three is not a power of two, so the call must throw rather than work on part of the list.
    std::vector<double> three(3), threeIm(3);
    EXPECT_THROW(complexFFTInPlace(three, threeIm), std::invalid_argument);
    // Both lengths are valid by themselves. It is the mismatch between the real and imaginary
    // lists that has to be refused.
    std::vector<double> four(4), two(2);
    EXPECT_THROW(complexFFTInPlace(four, two), std::invalid_argument);
}

// ---- analyze -------------------------------------------------------------------------------------------

TEST(AcousticProfile, DegenerateInputGivesTheNeutralProfileWithTheGivenSeconds) {
    // The values follow the field order seconds, level, centroid, flatness, attackMs, rising,
    // shape, silence. Seconds is passed in by the caller and is kept even when nothing can be
    // measured.
    const AcousticProfile neutral{2.5, 0, 0, 1, 0, false, 1, 1};
    EXPECT_EQ(AcousticProfile::analyze({}, 48000, 2.5), neutral);
    // Loud but too short: 64 samples still give the neutral profile, while the last line of this
    // test shows that 65 are measured.
    EXPECT_EQ(AcousticProfile::analyze(std::vector<float>(64, 0.9f), 48000, 2.5), neutral);
    EXPECT_EQ(AcousticProfile::analyze(std::vector<float>(1, 1.0f), 48000, 2.5), neutral);
    // Long enough but too quiet: a peak of 0.00001 counts as silence, and 0.000011 on the next
    // line is already measured.
    EXPECT_EQ(AcousticProfile::analyze(std::vector<float>(5000, 0.00001f), 48000, 2.5), neutral);
    EXPECT_NE(AcousticProfile::analyze(std::vector<float>(5000, 0.000011f), 48000, 2.5), neutral);
    EXPECT_NE(AcousticProfile::analyze(std::vector<float>(65, 0.9f), 48000, 2.5), neutral);
}

// The length lies between two limits: 100 samples are more than the 64 that count as too short,
// but fewer than the 1024 of one spectral frame. Centroid and flatness therefore keep their
// neutral 0 and 1 while the rest is measured. At 1000 Hz one sample lasts one millisecond.
TEST(AcousticProfile, ShortSoundsAreMeasuredWithoutSpectrum) {
    // 100 samples: a ramp from silence to 0.5.
    std::vector<float> ramp(100);
    for (std::size_t i = 0; i < ramp.size(); ++i) {
        ramp[i] = 0.5f * static_cast<float>(i) / 99.0f;
    }
    const AcousticProfile profile = AcousticProfile::analyze(ramp, 1000, 0.1);
    EXPECT_EQ(profile.centroid, 0);
    EXPECT_EQ(profile.flatness, 1);
    EXPECT_TRUE(profile.rising);
    EXPECT_GT(profile.shape, 10);
    // The onset is the first sample at 0.1 % of the peak (index 1), the peak the last sample.
    EXPECT_DOUBLE_EQ(profile.attackMs, 98.0);
    // Sample 0 is the one silent sample among 100.
    EXPECT_DOUBLE_EQ(profile.silence, 0.01);
    double energy = 0;
    for (const float s : ramp) {
        energy += static_cast<double>(s) * s;
    }
    // Level is the root mean square divided by the peak, not an absolute loudness. This ramp gives
    // about 0.58, and would give the same at another volume.
    EXPECT_DOUBLE_EQ(profile.level, std::sqrt(energy / 100) / 0.5);
}

TEST(AcousticProfile, SpectralFramesCountOnlyWholeFrames) {
    // Frames of 1024 start every 512 samples while they fit: 1024 and 1535 samples give one frame,
    // 1536 two. The second frame of a tone that changes there moves the centroid.
    const auto tone = [](std::size_t n) {
        std::vector<float> x(n);
        for (std::size_t i = 0; i < n; ++i) {
            // The pitch changes right after the first frame. A second frame covers samples 512 to
            // 1535, so its second half holds the higher tone.
            const double frequency = i < 1024 ? 1000.0 : 8000.0;
            x[i] = static_cast<float>(
                0.5 * std::sin(2 * std::numbers::pi * frequency * static_cast<double>(i) / 48000));
        }
        return x;
    };
    const double one = AcousticProfile::analyze(tone(1024), 48000, 1).centroid;
    EXPECT_GT(one, 0);
    // The second frame would end at 512 + 1024 = 1536, so at 1535 samples the higher tone is
    // present but must leave the centroid exactly as it was.
    EXPECT_DOUBLE_EQ(AcousticProfile::analyze(tone(1535), 48000, 1).centroid, one);
    EXPECT_GT(AcousticProfile::analyze(tone(1536), 48000, 1).centroid, one + 500);
}

TEST(AcousticProfile, ToneAndNoiseDifferInCentroidAndFlatness) {
    const auto tone = test_signals::sine(1000, 2, 48000);
    const auto noise = test_signals::whiteNoise(2, 48000);
    const AcousticProfile toneProfile = AcousticProfile::analyze(tone, 48000, 2);
    const AcousticProfile noiseProfile = AcousticProfile::analyze(noise, 48000, 2);
    EXPECT_NEAR(toneProfile.centroid, 1000, 60);
    EXPECT_LT(toneProfile.flatness, 0.1);
    // White noise spreads its energy evenly, so flatness is high and the centroid falls near
    // 12,000 Hz, the middle of the range up to half the sample rate.
    EXPECT_GT(noiseProfile.flatness, 0.7);
    EXPECT_NEAR(noiseProfile.centroid, 12000, 600);
    // A full sine has a root mean square of its peak divided by the square root of two.
    EXPECT_NEAR(toneProfile.level, 1 / std::sqrt(2.0), 0.01);
    EXPECT_DOUBLE_EQ(toneProfile.silence, 1.0 / 24); // the samples at the zero crossings, 2 in every 48
}

TEST(AcousticProfile, EnvelopesGiveAttackRisingAndShape) {
    struct Case {
        const char* name;
        std::function<float(double)> envelope; // 0 … 1 over the sound
        bool rising;
        // Compared against 0.95 below rather than 1, so that the steady tone, whose shape lies
        // close to 1, does not tip over through rounding.
        bool shapeBelowOne;
    };
    const std::vector<Case> cases{
        {"fade-out", [](double t) { return static_cast<float>(1 - t); }, false, true},
        {"swell", [](double t) { return static_cast<float>(0.1 + 0.9 * t); }, true, false},
        {"steady", [](double) { return 1.0f; }, false, false},
    };
    for (const Case& c : cases) {
        std::vector<float> x(48000);
        for (std::size_t i = 0; i < x.size(); ++i) {
            // Runs from 0 to just below 1, so the fade-out comes close to zero at the end without
            // reaching it.
            const double t = static_cast<double>(i) / static_cast<double>(x.size());
            x[i] = c.envelope(t) *
                   static_cast<float>(std::sin(2 * std::numbers::pi * 440 * static_cast<double>(i) / 48000));
        }
        const AcousticProfile profile = AcousticProfile::analyze(x, 48000, 1);
        EXPECT_EQ(profile.rising, c.rising) << c.name;
        EXPECT_EQ(profile.shape < 0.95, c.shapeBelowOne) << c.name;
    }
}

TEST(AcousticProfile, ASoundThatStartsAtItsPeakHasNoAttackAndASilentHeadGivesAHugeShape) {
    std::vector<float> hit(2000);
    for (std::size_t i = 0; i < hit.size(); ++i) {
        // The first sample is 1 and the rest decay, so onset and peak are the same sample and the
        // attack lasts 0 ms.
        hit[i] = static_cast<float>(std::exp(-static_cast<double>(i) / 200.0));
    }
    EXPECT_EQ(AcousticProfile::analyze(hit, 48000, 1).attackMs, 0);

    std::vector<float> late(2000, 0.0f);
    std::fill(late.begin() + 1000, late.end(), 0.5f);
    const AcousticProfile profile = AcousticProfile::analyze(late, 48000, 1);
    // The start is pure silence, so the divisor is held at 1e-9 instead of zero. The result is
    // huge, 0.5 / 1e-9 = 500,000,000, but still finite.
    EXPECT_DOUBLE_EQ(profile.shape, 0.5 / 1e-9);
    EXPECT_TRUE(profile.rising);
    EXPECT_DOUBLE_EQ(profile.silence, 0.5);
}

TEST(AcousticProfile, SamplesThatAreNotFiniteCountAsSilence) {
    std::vector<float> x = test_signals::sine(440, 1, 48000);
    std::vector<float> damaged = x;
    for (std::size_t i = 100; i < damaged.size(); i += 997) {
        damaged[i] = std::numeric_limits<float>::quiet_NaN();
    }
    // Taken as a real sample, infinity would become the peak, and every value measured relative to
    // the peak would be ruined.
    damaged[5] = std::numeric_limits<float>::infinity();
    const AcousticProfile profile = AcousticProfile::analyze(damaged, 48000, 1);
    for (const double value : {profile.level, profile.centroid, profile.flatness, profile.attackMs,
                               profile.shape, profile.silence}) {
        EXPECT_TRUE(std::isfinite(value));
    }
    // 50 damaged samples among 48,000 count as zeros, which barely moves the level.
    EXPECT_NEAR(profile.level, AcousticProfile::analyze(x, 48000, 1).level, 0.01);
    // With every sample counted as silence, this must end in the same neutral profile as a quiet
    // sound.
    const std::vector<float> allNaN(4096, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(AcousticProfile::analyze(allNaN, 48000, 1), AcousticProfile::neutral(1));
}

// ---- The coded form ------------------------------------------------------------------------------------

TEST(AcousticProfile, CodedFormUsesTheFieldNamesInOrderAndNeedsAllOfThem) {
    // The numbers all differ, so two fields exchanged on the way through JSON would be noticed,
    // and each is exact in binary.
    const AcousticProfile profile{1.5, 0.25, 1234.5, 0.125, 3.75, true, 2.5, 0.0625};
    // The ordered JSON type keeps the order of insertion. The plain type sorts its keys, which
    // would hide a wrong order.
    const nlohmann::ordered_json coded = profile.toJSON();
    std::vector<std::string> keys;
    for (const auto& [key, value] : coded.items()) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"seconds", "level", "centroid", "flatness", "attackMs",
                                              "rising", "shape", "silence"}));
    EXPECT_TRUE(coded["rising"].is_boolean());
    EXPECT_EQ(AcousticProfile::fromJSON(nlohmann::json::parse(coded.dump())), profile);
    // Takes out one key at a time, since a default silently put in for a missing field would pass
    // for a measured value.
    for (const std::string& key : keys) {
        nlohmann::json partial = nlohmann::json::parse(coded.dump());
        partial.erase(key);
        EXPECT_FALSE(AcousticProfile::fromJSON(partial)) << key;
    }
    nlohmann::json wrongType = nlohmann::json::parse(coded.dump());
    // A number is refused where a boolean belongs, even 1, which could be read as true.
    wrongType["rising"] = 1;
    EXPECT_FALSE(AcousticProfile::fromJSON(wrongType));
}

// ---- read ----------------------------------------------------------------------------------------------

TEST(AcousticProfileRead, AnalysesTheFirstThirtySecondsMixedToMono) {
    // 45 s of stereo at 8 kHz: a tone in the left channel, its inverse in the right for the first 31 s
    // (silence when mixed), then noise. Only the silent part is analysed; `seconds` is the whole file.
    const int rate = 8000;
    test_sounds::Channels channels = test_sounds::sine(2, 45 * rate, rate, 440, 0.5f);
    for (std::size_t i = 0; i < channels[1].size(); ++i) {
        // From 31 s on the right channel holds a constant 0.5 while the left keeps its tone, so
        // the mix is no longer silent. Reading past the limit would then give something other than
        // the neutral profile.
        channels[1][i] = i < static_cast<std::size_t>(31 * rate) ? -channels[0][i] : 0.5f;
    }
    const auto file = scratch("long.wav");
    // Float samples are stored without rounding, so a channel and its inverse cancel to exactly
    // zero.
    ASSERT_TRUE(test_sounds::writeSound(file, channels, rate, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    const auto profile = AcousticProfile::read(file);
    ASSERT_TRUE(profile);
    EXPECT_DOUBLE_EQ(profile->seconds, 45.0);
    EXPECT_EQ(*profile, AcousticProfile::neutral(45.0));

    // The same tone in both channels is measured.
    test_sounds::Channels same = test_sounds::sine(2, 2 * rate, rate, 440, 0.5f);
    const auto sameFile = scratch("same.wav");
    ASSERT_TRUE(test_sounds::writeSound(sameFile, same, rate, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    const auto measured = AcousticProfile::read(sameFile);
    ASSERT_TRUE(measured);
    // Exact equality needs the mix of two equal channels to give back the channel itself, and the
    // file to hold the samples unrounded.
    EXPECT_EQ(*measured, AcousticProfile::analyze(same[0], rate, 2.0));
}

TEST(AcousticProfileRead, FilesItCannotUseGiveNone) {
    const auto missing = scratch("missing.wav");
    EXPECT_FALSE(AcousticProfile::read(missing));
    const auto text = scratch("text.wav");
    test_sounds::writeBytes(text, "this is no sound");
    EXPECT_FALSE(AcousticProfile::read(text));
    const auto empty = scratch("empty.wav");
    test_sounds::writeBytes(empty, test_sounds::wavBytes(1, 8000, 0, 0));
    EXPECT_FALSE(AcousticProfile::read(empty));
    // 64 frames are too few; 65 are measured.
    const auto short64 = scratch("64.wav");
    ASSERT_TRUE(test_sounds::writeSound(short64, test_sounds::sine(1, 64, 8000, 440, 0.5f), 8000,
                                        SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    // A sound that is too short gives no profile at all here, whereas analyze returns the neutral
    // one for the same length. A silent file of sufficient length, as in the test above, does give
    // the neutral profile.
    EXPECT_FALSE(AcousticProfile::read(short64));
    const auto short65 = scratch("65.wav");
    ASSERT_TRUE(test_sounds::writeSound(short65, test_sounds::sine(1, 65, 8000, 440, 0.5f), 8000,
                                        SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    EXPECT_TRUE(AcousticProfile::read(short65));
    const auto oneSample = scratch("one.wav");
    ASSERT_TRUE(test_sounds::writeSound(oneSample, {{0.5f}}, 8000, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    EXPECT_FALSE(AcousticProfile::read(oneSample));
}

} // namespace
} // namespace zav
