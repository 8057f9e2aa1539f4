/*
 * Checks the numerical steps of source separation against slow reference code or values worked out
 * by hand: mirror padding, the forward and inverse spectrogram, the resampler, and block reads
 * from strided arrays. Where a reference exists, it gets the same seeded input as the engine and
 * the two must agree within a small tolerance. Results that must not round at all, such as
 * padding, pass-through and refused reads, are compared exactly. The spectrogram reference builds
 * on reflectPad and fftInPlace, so a failure in either also shows up there.
 */
#include "StudioEngineTestSupport.h"
#include "composition/engine/SeparationModel.h"
#include "composition/engine/SeparationResampler.h"
#include "composition/engine/SeparationSpectrogram.h"
#include "composition/engine/StudioFFT.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

namespace zav {
namespace {

using namespace separation;
using engine_test::seededNoise;
using engine_test::tones;

TEST(SeparationTransforms, reflectPaddingMirrorsWithoutRepeatingTheEdge) {
    const std::vector<float> x{1, 2, 3, 4};
    // Four samples mirror with a period of 2 × (4 − 1) = 6, and a pad of 5 is longer than the
    // input, so the reflection has to turn round more than once. Index −5 maps to 1 (value 2), −3
    // to 3 (value 4), and index 8 on the right maps to 2 (value 3).
    EXPECT_EQ(reflectPad(x, 5, 5), (std::vector<float>{2, 3, 4, 3, 2, 1, 2, 3, 4, 3, 2, 1, 2, 3}));
    EXPECT_EQ(reflectPad(x, 0, 0), x);
    // One sample has a mirror period of 0, so it needs its own case: the value is repeated. An
    // empty input has nothing to mirror and gives zeros of the padded length.
    EXPECT_EQ(reflectPad(std::vector<float>{7}, 2, 2), std::vector<float>(5, 7));
    EXPECT_EQ(reflectPad(std::vector<float>{}, 1, 2), std::vector<float>(3, 0));
    EXPECT_EQ(reflectPad(std::vector<float>{1, 2}, 3, 3), (std::vector<float>{2, 1, 2, 1, 2, 1, 2, 1}));
}

// The spectrogram as written out step by step with the engine's own radix-2 transform: padding to
// 1,536 + L + 1,620 samples, half a window more on both sides, periodic Hann window, bins ÷ 64.
TEST(SeparationTransforms, spectrogramFramesMatchTheStepByStepTransform) {
    const std::vector<float> segment = seededNoise(kSegmentLength, 1);
    std::vector<float> real(kBins * kFrames);
    std::vector<float> imag(kBins * kFrames);
    SeparationSpectrogram spectrogram;
    spectrogram.forward(segment, real, imag);

    // Two separate paddings, in this order: the outer one mirrors the already padded signal about
    // its new ends, which differs from a single longer reflection of the segment.
    const std::vector<float> q = reflectPad(reflectPad(segment, 1536, 1620), 2048, 2048);
    const FFTTables tables = makeFFTTables(4096);
    // The first and last frames read mirrored samples, the middle one only the segment itself.
    for (const std::size_t frame : {0u, 1u, 2u, 167u, 334u, 335u}) {
        std::vector<float> re(4096);
        std::vector<float> im(4096);
        for (std::size_t j = 0; j < 4096; ++j) {
            // Dividing by 4096 rather than 4095 makes the window periodic, so that its overlapped
            // copies add up to a constant.
            const double g = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(j) / 4096);
            // Starting at 2048 leaves out the first two hops of 1,024. Frame 0 therefore covers
            // segment samples −1,536 to 2,559.
            re[j] = static_cast<float>(q[2048 + 1024 * frame + j] * g);
        }
        fftInPlace(re, im, 4096, tables, -1);
        for (std::size_t k = 0; k < kBins; ++k) {
            // Output is stored bin by bin, with the frames of one bin side by side. The 64 is
            // √4096, which splits the transform's scale evenly between forward and inverse.
            ASSERT_NEAR(real[k * kFrames + frame], re[k] / 64, 2e-4) << "frame " << frame << " bin " << k;
            ASSERT_NEAR(imag[k * kFrames + frame], im[k] / 64, 2e-4) << "frame " << frame << " bin " << k;
        }
    }
}

// Forward then inverse gives a band-limited segment back where four real frames overlap; near the
// segment's edges the silent frames make it quieter (the neighbouring segment covers those samples).
TEST(SeparationTransforms, inverseSpectrogramUndoesTheForwardAwayFromTheEdges) {
    const std::vector<float> segment = tones(kSegmentLength, 2, 44100);
    std::vector<float> real(kBins * kFrames);
    std::vector<float> imag(kBins * kFrames);
    std::vector<double> back(kSegmentLength);
    SeparationSpectrogram spectrogram;
    spectrogram.forward(segment, real, imag);
    spectrogram.inverse(real, imag, back);
    double worst = 0;
    // Frame 0 ends at segment sample 2,560, so the margin lies beyond the samples that would also
    // need the silent frames before it.
    for (std::size_t i = 2560; i < kSegmentLength - 2560; ++i) {
        worst = std::max(worst, std::abs(back[i] - segment[i]));
    }
    EXPECT_LT(worst, 1e-5);
    // Sample 0 lies at offsets 1,536 and 512 of the two real frames over it. The squared window
    // there is 0.729 + 0.021 = 0.75, against 1.5 for four frames, hence one half.
    EXPECT_NEAR(back[0], 0.5 * segment[0], 1e-4) << "half of the first sample's window sum is silent frames";

    // `back` still holds the previous result, so a maximum of zero shows that the inverse
    // overwrites its output and carries nothing over between calls.
    std::vector<float> silent(kBins * kFrames, 0.0f);
    spectrogram.inverse(silent, silent, back);
    EXPECT_EQ(*std::max_element(back.begin(), back.end()), 0.0);
}

// The resampler as written out step by step, in doubles, straight from its definition.
std::vector<float> resampleByDefinition(const std::vector<float>& x, double a, double b) {
    const std::size_t m = x.size();
    const double rho = b / a;
    const auto n = static_cast<std::size_t>(std::llround(rho * static_cast<double>(m)));
    // Going down, the cutoff shrinks with the rate ratio to stay below the new Nyquist frequency:
    // 0.91875 × 0.97 ≈ 0.891 of the input's. Going up it stays at 0.97.
    const double c = std::min(rho, 1.0) * 0.97;
    std::vector<float> y(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rho;
        const auto k0 = static_cast<std::int64_t>(std::floor(t));
        double total = 0;
        double weights = 0;
        // These 32 taps keep u between −16 and 16, the span over which the raised cosine falls to
        // zero.
        for (std::int64_t k = k0 - 15; k <= k0 + 16; ++k) {
            // Taps outside the input add to neither sum. Counting them as zeros would fade the
            // first and last outputs.
            if (k < 0 || k >= static_cast<std::int64_t>(m)) {
                continue;
            }
            const double u = t - static_cast<double>(k);
            // The sinc is 0/0 at u = 0, where its limit is 1. Its usual factor c is left out
            // because dividing by the weights cancels it.
            const double h = u == 0 ? 1 : std::sin(std::numbers::pi * c * u) / (std::numbers::pi * c * u);
            const double w = (0.5 + 0.5 * std::cos(std::numbers::pi * u / 16)) * h;
            total += w * x[static_cast<std::size_t>(k)];
            weights += w;
        }
        y[i] = weights == 0 ? 0.0f : static_cast<float>(total / weights);
    }
    return y;
}

TEST(SeparationTransforms, resamplerFollowsItsDefinitionInBothDirections) {
    const SeparationResampler down(48000, 44100);
    const SeparationResampler up(44100, 48000);
    // Lengths from 1 to 31 are shorter than the 32 taps, so there the kernel is cut off at one end
    // or both. The rates reduce to 147:160, so 160 input samples are one full cycle of phases
    // going down.
    for (const std::size_t m : {1u, 2u, 5u, 31u, 40u, 160u, 1001u, 4800u}) {
        const std::vector<float> x = seededNoise(m, static_cast<std::uint32_t>(m));
        for (const auto& [resampler, a, b] :
             {std::tuple{&down, 48000.0, 44100.0}, std::tuple{&up, 44100.0, 48000.0}}) {
            const std::vector<float> expected = resampleByDefinition(x, a, b);
            const std::vector<float> made = resampler->resample(x);
            ASSERT_EQ(made.size(), expected.size()) << m << " samples from " << a;
            for (std::size_t i = 0; i < made.size(); ++i) {
                ASSERT_NEAR(made[i], expected[i], 1e-6) << m << " samples from " << a << ", output " << i;
            }
        }
    }
    EXPECT_EQ(down.outputLength(48000), 44100u);
    EXPECT_EQ(down.outputLength(0), 0u);
    EXPECT_EQ(up.outputLength(147), 160u);
    // With equal rates the definition would still filter at 0.97, so exact equality shows that the
    // samples pass through unfiltered.
    EXPECT_EQ(SeparationResampler(48000, 48000).resample(std::vector<float>{1, 2, 3}),
              (std::vector<float>{1, 2, 3}));
}

TEST(SeparationTransforms, resamplingKeepsATonesLevelAndMakesAPieceLikeTheWhole) {
    const SeparationResampler down(48000, 44100);
    std::vector<float> tone(48000);
    for (std::size_t i = 0; i < tone.size(); ++i) {
        tone[i] =
            static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 1000 * static_cast<double>(i) / 48000));
    }
    const std::vector<float> whole = down.resample(tone);
    // After output 0, the stride of 97 lands on 97 to 44,038, clear of the cut-off kernels at both
    // ends.
    for (std::size_t i = 0; i < whole.size(); i += 97) {
        ASSERT_NEAR(whole[i], 0.5 * std::sin(2 * std::numbers::pi * 1000 * static_cast<double>(i) / 44100),
                    2e-3);
    }
    // Outputs 20,000 … 20,099 from only the input samples they read.
    const std::size_t first = down.firstTap(20000);
    const std::size_t end = down.endTap(20099, tone.size());
    std::vector<float> piece(100);
    // The piece's offset and the whole length go along with it, so that positions and edges are
    // judged against the full tone.
    down.resample(std::span(tone).subspan(first, end - first), first, tone.size(), 20000, piece);
    // No tolerance here: pieces made separately must join without a seam.
    EXPECT_TRUE(std::equal(piece.begin(), piece.end(), whole.begin() + 20000));
}

TEST(SeparationTransforms, resamplingCountsNaNAndInfinityAsSilence) {
    const SeparationResampler down(48000, 44100);
    std::vector<float> clean = seededNoise(2000, 9);
    std::vector<float> broken = clean;
    // Both ends and two neighbours are replaced. Opposite infinities under one kernel would sum to
    // NaN, and a single NaN would spoil each output whose taps reach it.
    for (const std::size_t i : {0u, 700u, 701u, 1999u}) {
        clean[i] = 0;
    }
    broken[0] = std::numeric_limits<float>::quiet_NaN();
    broken[700] = std::numeric_limits<float>::infinity();
    broken[701] = -std::numeric_limits<float>::infinity();
    broken[1999] = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> expected = down.resample(clean);
    const std::vector<float> made = down.resample(broken);
    for (std::size_t i = 0; i < made.size(); ++i) {
        ASSERT_NEAR(made[i], expected[i], 1e-6) << i;
    }
}

// A 1 × 3 × 2 × 3 array whose element [0, p, r, c] is 100p + 10r + c, in several memory layouts.
SeparationArray numbered(const std::vector<std::ptrdiff_t>& strides, bool doubles) {
    SeparationArray array;
    array.shape = {1, 3, 2, 3};
    array.strides = strides;
    std::ptrdiff_t highest = 0;
    for (std::size_t d = 0; d < 4; ++d) {
        // The greatest offset in use: for strides 18, 6, 3, 1 it is 2 × 6 + 1 × 3 + 2 × 1 = 17, so
        // 18 values are needed.
        highest += static_cast<std::ptrdiff_t>(array.shape[d] - 1) * strides[d];
    }
    // Gaps between elements keep −1, which no element holds, so a read that ignores the strides
    // shows up.
    std::vector<double> values(static_cast<std::size_t>(highest) + 1, -1);
    for (std::size_t p = 0; p < 3; ++p) {
        for (std::size_t r = 0; r < 2; ++r) {
            for (std::size_t c = 0; c < 3; ++c) {
                const auto offset = static_cast<std::ptrdiff_t>(p) * strides[1] +
                                    static_cast<std::ptrdiff_t>(r) * strides[2] +
                                    static_cast<std::ptrdiff_t>(c) * strides[3];
                values[static_cast<std::size_t>(offset)] = static_cast<double>(100 * p + 10 * r + c);
            }
        }
    }
    if (doubles) {
        array.values = std::move(values);
    } else {
        array.values = std::vector<float>(values.begin(), values.end());
    }
    return array;
}

TEST(SeparationTransforms, blocksAreReadThroughTheArraysOwnStrides) {
    const struct {
        const char* layout;
        std::vector<std::ptrdiff_t> strides;
        bool doubles;
    } layouts[] = {
        {"packed floats", {18, 6, 3, 1}, false},
        {"packed doubles", {18, 6, 3, 1}, true},
        {"columns first", {0, 6, 1, 2}, false},
        {"padded rows", {0, 10, 4, 1}, true},
    };
    for (const auto& layout : layouts) {
        const SeparationArray array = numbered(layout.strides, layout.doubles);
        std::vector<float> block(6);
        ASSERT_TRUE(readSeparationBlock(array, 4, 2, 2, 3, block)) << layout.layout;
        EXPECT_EQ(block, (std::vector<float>{200, 201, 202, 210, 211, 212})) << layout.layout;
        std::vector<float> column(2);
        // Column 0 of both rows in plane 1, which gives 100 and 110.
        ASSERT_TRUE(readSeparationBlock(array, 3, 1, 2, 1, column)) << layout.layout;
        EXPECT_EQ(column, (std::vector<float>{100, 110}))
            << layout.layout << ": rank 3 reads [0, plane, row, 0]";
    }
}

TEST(SeparationTransforms, blocksThatDoNotFitAreRefusedUnread) {
    const SeparationArray array = numbered({18, 6, 3, 1}, false);
    // The −7 fill reveals a write by any refused call below, since the same block is passed to
    // each of them.
    std::vector<float> block(6, -7);
    EXPECT_FALSE(readSeparationBlock(array, 4, 3, 2, 3, block)) << "no plane 3";
    // Three rows of two still make six values, so it is the row count that is refused and not the
    // block's size.
    EXPECT_FALSE(readSeparationBlock(array, 4, 0, 3, 2, block)) << "only 2 rows";
    EXPECT_FALSE(readSeparationBlock(array, 5, 0, 2, 3, block)) << "rank 4 only";
    SeparationArray shortValues = array;
    // Element [0, 2, 1, 2] is at offset 17, which needs 18 values.
    std::get<std::vector<float>>(shortValues.values).resize(17);
    EXPECT_FALSE(readSeparationBlock(shortValues, 4, 2, 2, 3, block))
        << "the last element is past the values";
    SeparationArray wideStride = array;
    // Plane 2 times this stride is one below the type's maximum, so adding the row and column
    // offsets would overflow. The call must refuse it all the same.
    wideStride.strides[1] = std::numeric_limits<std::ptrdiff_t>::max() / 2;
    EXPECT_FALSE(readSeparationBlock(wideStride, 4, 2, 2, 3, block)) << "a stride past the values";
    SeparationArray missingStrides = array;
    // The shape still has four dimensions but only three strides remain, so the column stride
    // cannot be looked up.
    missingStrides.strides.pop_back();
    EXPECT_FALSE(readSeparationBlock(missingStrides, 4, 0, 2, 3, block));
    EXPECT_EQ(block, std::vector<float>(6, -7));
}

} // namespace
} // namespace zav
