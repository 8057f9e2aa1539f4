/*
 * Pins down how a seed turns a sound into varied takes, from the raw generator through the jitter
 * of single values and keys to whole takes. The expected numbers come from fresh generators
 * advanced by a counted number of steps, so the tests depend on the exact position of each draw. A
 * variation starts its own generator from a seed, while a list of variants carries one generator
 * on from take to take. Other tests run many seeds and check limits that must hold whatever is
 * drawn.
 */
#include "composition/model/StudioGenerator.h"
#include "composition/model/StudioSound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace zav {
namespace {

using Ease = StudioKey::Ease;
using Keys = std::vector<StudioKey>;

// The n-th draw of a fresh generator (n from 1).
double nthDraw(std::uint64_t seed, int n) {
    StudioGenerator generator(seed);
    double u = 0;
    for (int i = 0; i < n; ++i) {
        u = generator.draw();
    }
    return u;
}

// A draw moves the state by one step, so the count given here is the number of draws plus the
// single step that closes a take.
std::uint64_t stateAfter(std::uint64_t seed, int steps) {
    StudioGenerator generator(seed);
    for (int i = 0; i < steps; ++i) {
        generator.step();
    }
    return generator.state();
}

TEST(StudioGenerator, isXorshift64WithTheTop53BitsAsDraws) {
    StudioGenerator generator(1);
    // Traced from 1: the left shift by 13 gives 8193, the right shift by 7 gives 8257, and the
    // left shift by 17 gives 8257 * 131072 + 8257 = 1082269761.
    EXPECT_EQ(generator.step(), 1082269761u); // the well-known first value of xorshift64 (13, 7, 17) from 1
    // Xorshift maps 0 to 0 for ever, so a zero seed has to be replaced by a fixed one.
    StudioGenerator zero(0);
    StudioGenerator fixed(StudioGenerator::kZeroSeed);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(zero.step(), fixed.step());
    }
    StudioGenerator drawing(12345);
    for (int i = 0; i < 10000; ++i) {
        // The state is saved before the draw so that a second generator can repeat the same step
        // and expose its raw bits.
        const std::uint64_t before = drawing.state();
        const double u = drawing.draw();
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
        StudioGenerator replay(before);
        // Dropping 11 bits leaves 53, which a double holds exactly, and the largest result is 1 -
        // 2^-53. That is why the draw can be 0 but never reaches 1.
        EXPECT_EQ(u, std::ldexp(static_cast<double>(replay.step() >> 11), -53));
    }
}

TEST(StudioVariation, theSameSeedGivesTheSameTake) {
    const StudioSound sound = StudioSound::makeDefault();
    EXPECT_EQ(StudioSound::variation(sound, 7), StudioSound::variation(sound, 7));
    EXPECT_NE(StudioSound::variation(sound, 7), StudioSound::variation(sound, 8));
    EXPECT_EQ(StudioSound::variation(sound, 0), StudioSound::variation(sound, StudioGenerator::kZeroSeed));
}

// The order of the draws is part of the stored format: a seed must give the same take in every version.
TEST(StudioVariation, drawsInTheFixedOrder) {
    StudioSound sound; // 3 pitch keys: 3 values + 1 inner time; 4 loud keys: 4 + 2
    sound.character = StudioSound::Character::buzzy;
    const StudioSound take = StudioSound::variation(sound, 99);
    // Keys use draws 1 to 10 (3 + 1 + 4 + 2), so the length gets the 11th. The factor runs from
    // 0.9 up to just under 1.12, which puts a length of 0.5 between 0.45 and 0.56.
    EXPECT_DOUBLE_EQ(take.length, 0.5 * (0.9 + 0.22 * nthDraw(99, 11)));
    // 2u - 1 spreads the draw over -1 to 1, so the tone moves both ways, while the detune below
    // can only grow.
    EXPECT_DOUBLE_EQ(take.tone, 0.5 + 0.04 * (2 * nthDraw(99, 12) - 1));
    EXPECT_DOUBLE_EQ(take.detune, 0.15 * nthDraw(99, 13)) << "no space, so no draw for it";
    // Thirteen draws and one closing step make 14, and the state reached there is kept as the seed
    // of the take.
    EXPECT_EQ(take.seed, stateAfter(99, 14));

    // An amount above 0 gets a draw of its own, so giving the sound some space pushes the detune
    // from draw 13 to 14 and the seed from step 14 to 15.
    sound.space = 0.5;
    const StudioSound spacious = StudioSound::variation(sound, 99);
    EXPECT_DOUBLE_EQ(spacious.space, 0.5 + 0.06 * (2 * nthDraw(99, 13) - 1));
    EXPECT_DOUBLE_EQ(spacious.detune, 0.15 * nthDraw(99, 14)) << "the draws after it shift";
    EXPECT_EQ(spacious.seed, stateAfter(99, 15));

    StudioGenerator generator(5);
    // A variant take uses wider ranges than a variation: the length factor goes from 0.8 to just
    // under 1.25, and space moves by 0.1 instead of 0.06.
    const StudioSound first = StudioSound::variantTake(sound, generator);
    // 10 key draws, length, tone, space (the only amount above 0), then one step for the seed.
    EXPECT_DOUBLE_EQ(first.length, 0.5 * (0.8 + 0.45 * nthDraw(5, 11)));
    EXPECT_DOUBLE_EQ(first.space, 0.5 + 0.1 * (2 * nthDraw(5, 13) - 1));
    EXPECT_EQ(first.seed, stateAfter(5, 14));
    // The caller's generator is left at the state stored as the seed, and the next take goes on
    // from there.
    EXPECT_EQ(generator.state(), first.seed);
}

TEST(StudioVariation, anEmptyCurveMakesNoDrawAndOneKeyOnlyChangesItsValue) {
    StudioSound sound;
    sound.pitchKeys.clear();
    const StudioSound take = StudioSound::variation(sound, 31);
    EXPECT_TRUE(take.pitchKeys.empty());
    StudioGenerator fresh(31);
    // The loud keys match a jitter from the very start of seed 31, which holds only if the empty
    // pitch curve consumed nothing.
    EXPECT_EQ(take.loudKeys, jitterKeys(sound.loudKeys, true, fresh, 0.03, 0.05));

    // A lone key has no inner time to move, so its time and ease stay and just the value is drawn.
    sound.pitchKeys = {{0.4, 0.5, Ease::hold}};
    const StudioSound single = StudioSound::variation(sound, 31);
    ASSERT_EQ(single.pitchKeys.size(), 1u);
    EXPECT_EQ(single.pitchKeys[0].t, 0.4);
    EXPECT_EQ(single.pitchKeys[0].ease, Ease::hold);
    EXPECT_NE(single.pitchKeys[0].v, 0.5);
}

TEST(StudioVariation, theEnvelopeKeepsItsEndsAndInnerKeysStayApart) {
    const StudioSound sound;
    for (std::uint64_t seed = 1; seed <= 300; ++seed) {
        // The braces copy both takes into a list that lives as long as the loop, so the element
        // taken from the temporary vector stays valid.
        for (const StudioSound& take :
             {StudioSound::variation(sound, seed), StudioSound::variants(sound, 1, seed)[0]}) {
            const Keys& keys = take.loudKeys;
            ASSERT_EQ(keys.size(), 4u);
            EXPECT_EQ(keys.front().v, 0);
            EXPECT_EQ(keys.back().v, 0);
            EXPECT_EQ(keys.front().t, 0);
            EXPECT_EQ(keys.back().t, 1);
            for (std::size_t j = 1; j + 1 < keys.size(); ++j) {
                // Inner keys may move by at most 0.06 and must stay 0.002 from their neighbours.
                // The 1e-12 allows for floating-point rounding at those limits.
                EXPECT_LE(std::abs(keys[j].t - sound.loudKeys[j].t), 0.06 + 1e-12);
                EXPECT_GE(keys[j].t - keys[j - 1].t, 0.002 - 1e-12) << "seed " << seed;
                EXPECT_GE(keys[j + 1].t - keys[j].t, 0.002 - 1e-12) << "seed " << seed;
            }
            for (const StudioKey& key : take.pitchKeys) {
                EXPECT_GE(key.v, 0);
                EXPECT_LE(key.v, 1);
            }
        }
    }
}

TEST(StudioVariation, crowdedKeysLetTheUpperBoundWin) {
    const Keys crowded{{0, 0.5, Ease::smooth}, {0.001, 0.5, Ease::smooth}, {0.002, 0.5, Ease::smooth}};
    StudioGenerator generator(3);
    const Keys moved = jitterKeys(crowded, false, generator, 0.5, 0.1);
    // The middle key may go no lower than 0 + 0.002 and no higher than 0.002 - 0.002 = 0. As these
    // bounds cross, the result is 0 whatever was drawn, and the key lands on the time of the first
    // one.
    EXPECT_DOUBLE_EQ(moved[1].t, 0.0)
        << "0.002 above the first key crosses 0.002 below the last; the upper wins";
}

TEST(StudioVariation, detuneAndSpaceRules) {
    StudioSound noisy;
    noisy.character = StudioSound::Character::noisy;
    StudioSound smooth;
    int raised = 0;
    for (std::uint64_t seed = 1; seed <= 100; ++seed) {
        // A noisy sound without detune stays at 0, whereas the default character gains up to 0.15.
        // Amounts of 0, such as space and wobble, are not brought to life by a take.
        EXPECT_EQ(StudioSound::variation(noisy, seed).detune, 0);
        const double detune = StudioSound::variation(smooth, seed).detune;
        EXPECT_GE(detune, 0);
        EXPECT_LT(detune, 0.15);
        raised += detune > 0 ? 1 : 0;
        EXPECT_EQ(StudioSound::variation(smooth, seed).space, 0);
        for (const StudioSound& take : StudioSound::variants(smooth, 2, seed)) {
            EXPECT_EQ(take.space, 0);
            EXPECT_EQ(take.wobble, 0);
        }
    }
    // A draw may be very small or even 0, so the test asks for more than 90 raised sounds out of
    // 100 and not for all of them.
    EXPECT_GT(raised, 90);
    noisy.detune = 0.3;
    EXPECT_GE(StudioSound::variation(noisy, 4).detune, 0.3) << "a noisy sound with detune is raised too";
}

// Both sounds start close enough to a limit for the factors to cross it: 29 * 1.12 is 32.48 and 29
// * 1.25 is 36.25, above 30, while 0.02 * 0.9 and 0.02 * 0.8 fall below 0.02.
TEST(StudioVariation, lengthsStayWithinTheirBounds) {
    StudioSound longSound;
    longSound.length = 29;
    StudioSound shortSound;
    shortSound.length = 0.02;
    for (std::uint64_t seed = 1; seed <= 300; ++seed) {
        EXPECT_LE(StudioSound::variation(longSound, seed).length, 30);
        EXPECT_GE(StudioSound::variation(shortSound, seed).length, 0.02);
        EXPECT_LE(StudioSound::variants(longSound, 1, seed)[0].length, 30);
        EXPECT_GE(StudioSound::variants(shortSound, 1, seed)[0].length, 0.02);
    }
}

TEST(StudioVariation, aRecordingKeepsItsLengthOnlyInVariants) {
    const StudioSound recording = StudioSound::recording("Door", 2);
    // A variation does change the length of a recording, so the exemption belongs to variants
    // alone.
    EXPECT_NE(StudioSound::variation(recording, 11).length, 2);
    for (const StudioSound& take : StudioSound::variants(recording, 6, 11)) {
        EXPECT_EQ(take.length, 2);
    }
}

TEST(StudioVariation, variantsAreAPrefixFamily) {
    StudioSound sound;
    sound.wobble = 0.3;
    sound.punch = 0.6;
    // Takes are made one after another from a single generator, so asking for one more must leave
    // the earlier ones as they were. Starting at 0 also covers the empty list.
    for (std::size_t n = 0; n <= 6; ++n) {
        const auto fewer = StudioSound::variants(sound, n, 77);
        const auto more = StudioSound::variants(sound, n + 1, 77);
        ASSERT_EQ(fewer.size(), n);
        ASSERT_EQ(more.size(), n + 1);
        for (std::size_t i = 0; i < n; ++i) {
            EXPECT_EQ(fewer[i], more[i]);
        }
    }
    const auto six = StudioSound::variants(sound, 6, 77);
    for (std::size_t i = 1; i < six.size(); ++i) {
        EXPECT_NE(six[i], six[i - 1]) << "each take continues the generator";
    }
}

TEST(StudioVariation, identityAndUntouchedFieldsStay) {
    StudioSound sound = StudioSound::makeInstrument("harp");
    sound.look = StudioSound::Look::robot;
    // These amounts are above 0 yet must come through unchanged, unlike space, which is varied as
    // soon as it is above 0.
    sound.retro = 0.4;
    sound.steps = 0.25;
    sound.repeats = 0.5;
    sound.pass = 0.7;
    sound.reverse = true;
    for (const StudioSound& take :
         {StudioSound::variation(sound, 3), StudioSound::variants(sound, 1, 3)[0]}) {
        EXPECT_EQ(take.name, sound.name);
        EXPECT_EQ(take.kind, sound.kind);
        EXPECT_EQ(take.character, sound.character);
        EXPECT_EQ(take.look, sound.look);
        EXPECT_EQ(take.retro, sound.retro);
        EXPECT_EQ(take.steps, sound.steps);
        EXPECT_EQ(take.repeats, sound.repeats);
        EXPECT_EQ(take.pass, sound.pass);
        EXPECT_EQ(take.reverse, sound.reverse);
        EXPECT_EQ(take.instrument, sound.instrument);
        EXPECT_EQ(take.instrumentSequence, sound.instrumentSequence);
    }
}

TEST(StudioVariation, jitterValueStaysInTheUnitRange) {
    StudioGenerator generator(8);
    for (int i = 0; i < 1000; ++i) {
        // The bases lie close to the ends of the range, so an amount of 0.2 could carry them to
        // -0.19 or 1.19 if nothing held them back.
        const double low = jitterValue(generator, 0.01, 0.2);
        const double high = jitterValue(generator, 0.99, 0.2);
        EXPECT_GE(low, 0);
        EXPECT_LE(high, 1);
    }
}

} // namespace
} // namespace zav
