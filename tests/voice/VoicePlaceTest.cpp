/*
 * Checks how a place is laid over a take: the device's colour, a generated room response,
 * convolution, the mix and the peak ceiling. Fast code is held against slow or independent sums
 * written here, and the public steps are put together again to predict what apply returns. Samples
 * are floats, nominally within ±1. Some checks ask for equality to the bit and others for a small
 * tolerance, depending on whether both sides do the same arithmetic.
 */
#include "voice/VoicePlace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>

namespace zav {
namespace {

// A 300 Hz sine starting at zero. The product is already a double when it is divided by rate, so
// no whole-number division takes place.
std::vector<float> placeTestSine(std::size_t count, int rate, float level) {
    std::vector<float> out(count);
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = level * static_cast<float>(std::sin(2 * std::numbers::pi * 300.0 * i / rate));
    }
    return out;
}

// The textbook sum, used as the reference: every pair of samples adds to position i + j, giving a
// + b − 1 results. It sums in double to keep its own rounding small. Neither input may be empty,
// and the cost grows with the product of the lengths, so it suits short signals only.
std::vector<float> directConvolution(const std::vector<float>& a, const std::vector<float>& b) {
    std::vector<double> out(a.size() + b.size() - 1, 0.0);
    for (std::size_t i = 0; i < a.size(); ++i) {
        for (std::size_t j = 0; j < b.size(); ++j) {
            out[i + j] += static_cast<double>(a[i]) * b[j];
        }
    }
    return {out.begin(), out.end()};
}

TEST(VoicePlace, theTableAndLookUpByID) {
    ASSERT_EQ(VoicePlace::presets.size(), 11U);
    EXPECT_EQ(VoicePlace::presets.front().id, "dry");
    EXPECT_EQ(VoicePlace::presets.back().id, "airport");
    EXPECT_EQ(VoicePlace::preset("hall").name, "Hall");
    // The look-up matches the id exactly. A display name, a different case or a trailing space all
    // fall back to dry, so the caller always gets a valid preset.
    for (const char* unknown : {"", "Hall", "nowhere", "dry "}) {
        EXPECT_EQ(VoicePlace::preset(unknown).id, "dry") << unknown;
    }
}

TEST(VoicePlace, placesWithoutARoomReturnTheTakeBitForBit) {
    const std::vector<float> take = placeTestSine(4000, 16000, 0.9F);
    EXPECT_EQ(VoicePlace::apply(VoicePlace::preset("dry"), take, 16000), take);
    EXPECT_EQ(VoicePlace::apply(VoicePlace::preset("unknown place"), take, 16000), take);
    VoicePlace::Preset faint = VoicePlace::preset("hall");
    // A wet share this small counts as no room, so the take comes back without being processed or
    // lengthened.
    faint.wet = 0.001;
    EXPECT_EQ(VoicePlace::apply(faint, take, 16000), take);
    EXPECT_EQ(VoicePlace::apply(VoicePlace::preset("hall"), take, 0), take);
    EXPECT_TRUE(VoicePlace::apply(VoicePlace::preset("hall"), {}, 16000).empty());
    std::vector<float> damaged = take;
    damaged[10] = std::numeric_limits<float>::infinity();
    const auto refused = VoicePlace::apply(VoicePlace::preset("hall"), damaged, 16000);
    // The size is enough to tell: a placed take would be longer by the response's length less one.
    EXPECT_EQ(refused.size(), damaged.size()) << "a take with a non-finite sample is refused unplaced";
}

TEST(VoicePlace, theAirportResponseAtFortyEightKilohertz) {
    const auto& airport = VoicePlace::preset("airport");
    const std::vector<float> response = VoicePlace::impulseResponse(airport, 48000);
    // The pre-delay is 0.048 s × 48000 = 2304 samples and the tail 3.2 s × 48000 = 153600.
    ASSERT_EQ(response.size(), 2304U + 153600U);
    for (std::size_t i = 0; i < 2304; ++i) {
        ASSERT_EQ(response[i], 0.0F) << "pre-delay at " << i;
    }
    double energy = 0;
    for (const float s : response) {
        energy += static_cast<double>(s) * s;
    }
    // The response is scaled so that its squares add up to 1. The loudness of the room then does
    // not depend on the length of its tail.
    EXPECT_NEAR(energy, 1.0, 1e-5);
    EXPECT_EQ(VoicePlace::impulseResponse(airport, 48000), response)
        << "the same preset and rate, the same response";
    EXPECT_NE(VoicePlace::impulseResponse(airport, 44100).size(), response.size());
    EXPECT_TRUE(VoicePlace::impulseResponse(airport, 0).empty());
    EXPECT_EQ(VoicePlace::impulseResponse(VoicePlace::preset("dry"), 10).size(), 1U)
        << "a tail of at least 1";
}

TEST(VoicePlace, blockConvolutionMatchesTheDirectSum) {
    // A fixed seed gives the same noise on every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-1.0F, 1.0F);
    // The pairs cover a single sample, a response longer than the signal, a short response over a
    // long signal, and two long inputs that share no common length.
    for (const auto& [signalLength, responseLength] :
         std::vector<std::pair<std::size_t, std::size_t>>{{1, 1}, {5, 300}, {3000, 17}, {2500, 700}}) {
        std::vector<float> signal(signalLength);
        std::vector<float> response(responseLength);
        for (float& s : signal) {
            s = noise(random);
        }
        for (float& s : response) {
            s = noise(random) * 0.1F;
        }
        const auto fast = VoicePlace::convolve(signal, response);
        const auto slow = directConvolution(signal, response);
        ASSERT_EQ(fast.size(), slow.size());
        for (std::size_t i = 0; i < fast.size(); ++i) {
            // The two sides add in a different order and precision, so they agree only to within
            // rounding.
            ASSERT_NEAR(fast[i], slow[i], 2e-4) << signalLength << "×" << responseLength << " at " << i;
        }
    }
    const std::vector<float> signal{1, 2, 3};
    // An empty response leaves the signal as it is, where the usual length formula would give one
    // sample less.
    EXPECT_EQ(VoicePlace::convolve(signal, {}), signal);
}

TEST(VoicePlace, deskAddsARoomWithoutColouringAndLoudTakesAreKeptBelowTheCeiling) {
    const std::vector<float> take = placeTestSine(8000, 16000, 0.3F);
    const auto& desk = VoicePlace::preset("desk");
    EXPECT_EQ(VoicePlace::deviceColour(take, desk, 16000), take) << "the desk has no device";
    const auto placed = VoicePlace::apply(desk, take, 16000);
    EXPECT_EQ(placed.size(), take.size() + VoicePlace::impulseResponse(desk, 16000).size() - 1);
    float tail = 0;
    // Past the end of the take there is no direct sound, so whatever is heard there comes from the
    // room alone.
    for (std::size_t i = take.size(); i < placed.size(); ++i) {
        tail = std::max(tail, std::abs(placed[i]));
    }
    EXPECT_GT(tail, 0.0F) << "the room rings on after the take";

    const auto& megaphone = VoicePlace::preset("megaphone");
    EXPECT_NE(VoicePlace::deviceColour(take, megaphone, 16000), take);
}

// The mix before the ceiling, from the public steps.
std::vector<float> unscaledPlacement(const VoicePlace::Preset& place, const std::vector<float>& take,
                                     int rate) {
    // Repeats the mix with its gains: for a wet share of 0.2 the direct sound gets 1 − 0.1 = 0.9
    // and the room 2.2 × 0.2 = 0.44. Quiet mixes are later compared to the bit, so the order of
    // the two additions and the rounding of each gain to float are part of the result.
    const auto response = VoicePlace::impulseResponse(place, rate);
    const auto coloured = VoicePlace::deviceColour(take, place, rate);
    const auto wet = VoicePlace::convolve(coloured, response);
    std::vector<float> out(wet.size(), 0.0F);
    for (std::size_t i = 0; i < coloured.size(); ++i) {
        out[i] += coloured[i] * static_cast<float>(1.0 - 0.5 * place.wet);
    }
    for (std::size_t i = 0; i < wet.size(); ++i) {
        out[i] += wet[i] * static_cast<float>(2.2 * place.wet);
    }
    return out;
}

// The largest magnitude, whichever its sign; 0 for an empty vector.
float placePeak(const std::vector<float>& samples) {
    float peak = 0;
    for (const float s : samples) {
        peak = std::max(peak, std::abs(s));
    }
    return peak;
}

TEST(VoicePlace, aPeakAboveTheCeilingIsScaledToItAndOneBelowIsLeftAlone) {
    // These flags guard the test itself: if the presets or levels changed so that all mixes fell
    // on one side, one branch would go untested without notice.
    bool sawLoud = false;
    bool sawQuiet = false;
    for (const char* id : {"laptop", "desk", "hall", "pa"}) {
        for (const float level : {0.1F, 0.6F, 1.0F}) {
            const auto& place = VoicePlace::preset(id);
            std::vector<float> take = placeTestSine(6000, 16000, level);
            take[100] = level; // a click, so that some mixes pass the ceiling
            const auto unscaled = unscaledPlacement(place, take, 16000);
            const auto placed = VoicePlace::apply(place, take, 16000);
            ASSERT_EQ(placed.size(), unscaled.size());
            const float before = placePeak(unscaled);
            // A mix that peaks at exactly 0.98 is left alone. Above that the peak has to land on
            // 0.98: a peak of 1.96 calls for a gain of 0.5.
            if (before > 0.98F) {
                sawLoud = true;
                EXPECT_NEAR(placePeak(placed), 0.98F, 1e-6) << id << " " << level;
            } else {
                sawQuiet = true;
                EXPECT_EQ(placed, unscaled) << id << " " << level;
            }
        }
    }
    EXPECT_TRUE(sawLoud && sawQuiet) << "both sides of the ceiling were tried";
}

TEST(VoicePlace, aTenMinuteTakeIsPlacedInBlocks) {
    const int rate = 16000;
    // 600 s at 16 kHz are 9.6 million samples, far too many for the direct sum above, so the test
    // relies on the sine's repetition instead.
    const std::vector<float> take = placeTestSine(static_cast<std::size_t>(600 * rate), rate, 0.5F);
    const auto& hall = VoicePlace::preset("hall");
    const auto placed = VoicePlace::apply(hall, take, rate);
    const std::size_t responseLength = VoicePlace::impulseResponse(hall, rate).size();
    ASSERT_EQ(placed.size(), take.size() + responseLength - 1);
    // Far from the start the mix is steady: the same whole number of sine periods later, the same sample.
    const std::size_t period = 160; // 300 Hz at 16 kHz repeats every 160 samples
    // 12.5 s into the take. The start of the sine has to lie further back than the room rings, or
    // the two places would not hear the same past.
    const std::size_t early = 200'000;
    // 50,000 × 160 samples later, at 8,200,000, still inside the take. An error where blocks join,
    // or one that grows with position, would show as a difference.
    const std::size_t late = early + period * 50'000;
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_NEAR(placed[late + i], placed[early + i], 1e-4) << i;
    }
    EXPECT_LE(placePeak(placed), 0.98F + 1e-6F);
}

} // namespace
} // namespace zav
