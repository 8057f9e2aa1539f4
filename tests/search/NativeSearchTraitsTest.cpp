/*
 * Checks how a measurement is turned into named traits, and how measurements are built from JSON,
 * literal pairs or a profile. The rule tests change a few fields of neutral(), which holds no
 * trait, and compare the complete set from traitsOf(), so an extra trait fails a case just as a
 * missing one does. The bit form of the rules is held to the same sets. The decoding tests then
 * fix which JSON values count as numbers, what absent ones become, and when a measurement counts
 * as profiled.
 */
#include "search/NativeSearchTraits.h"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace zav {
namespace {

using TraitSet = std::set<std::string>;

// The traits the rule gives a measurement, by asking every known name.
TraitSet traitsOf(const NativeSearchMeasurement& measurement) {
    TraitSet traits;
    // Only names listed by searchTraitNames() are asked, so a rule whose name is missing from that
    // list would not show up in any set compared here.
    for (const std::string& name : searchTraitNames()) {
        if (measurementHasTrait(name, measurement)) {
            traits.insert(name);
        }
    }
    return traits;
}

// A measurement that has none of the traits: mid centroid, mid level, flat shape, mid length.
NativeSearchMeasurement neutral() {
    // Each value sits between the limits tested below: 2000 lies above heavy's 1600 and below
    // light's 2200, 1.5 s between 0.6 and 2.5, flatness 0.3 between 0.15 and 0.55. The level is
    // tight: 0.28 is already light and 0.41 is loud. Rising keeps its default of false, which
    // rules out swelling and reversed.
    NativeSearchMeasurement m;
    m.centroid = 2000;
    m.level = 0.35;
    m.shape = 1.0;
    m.seconds = 1.5;
    m.attack = 50;
    m.flatness = 0.3;
    return m;
}

// The boundary cases rest on this: if the baseline held a trait, that trait would turn up in their
// sets too.
TEST(SearchTraits, theNeutralMeasurementHasNoTrait) {
    EXPECT_EQ(traitsOf(neutral()), TraitSet{});
}

// A value exactly on a limit does not get the trait; a small step past it does, as with 2.5 s (not
// long) and 2.51 s (long). Changing a < to <= in a rule breaks the matching case.
TEST(SearchTraits, boundariesAreStrict) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; their auto&
        // parameter is deduced from this signature.
        void (*change)(NativeSearchMeasurement&);
        TraitSet traits;
    };
    // Some traits overlap by design. Light is reached by a centroid above 2200 or by a low level,
    // so it accompanies bright at 2600.1 and quiet at 0.11. Sustained needs more than 3 s, which
    // is past long's 2.5 s, so it comes with long.
    const Case cases[] = {
        {"centroid 899.9 is dark", [](auto& m) { m.centroid = 899.9; }, {"dark"}},
        {"centroid 900 is not dark", [](auto& m) { m.centroid = 900; }, {}},
        {"centroid 2600 is light, not bright", [](auto& m) { m.centroid = 2600; }, {"light"}},
        {"centroid 2600.1 is bright and light", [](auto& m) { m.centroid = 2600.1; }, {"bright", "light"}},
        {"centroid 2200 is not light", [](auto& m) { m.centroid = 2200; }, {}},
        {"centroid 2400 is light only", [](auto& m) { m.centroid = 2400; }, {"light"}},
        {"0.6 s is neither short nor long", [](auto& m) { m.seconds = 0.6; }, {}},
        {"0.59 s is short", [](auto& m) { m.seconds = 0.59; }, {"short"}},
        {"2.5 s is not long", [](auto& m) { m.seconds = 2.5; }, {}},
        {"2.51 s is long", [](auto& m) { m.seconds = 2.51; }, {"long"}},
        {"3 s is long, not sustained", [](auto& m) { m.seconds = 3; }, {"long"}},
        {"3.01 s with a flat shape is sustained", [](auto& m) { m.seconds = 3.01; }, {"long", "sustained"}},
        {"sustained needs shape above 0.4",
         [](auto& m) {
             // Four seconds satisfies the length condition, so the shape alone withholds
             // sustained. Shape 0.4 is also below heavy's 0.8, but the neutral centroid of 2000
             // keeps heavy out.
             m.seconds = 4;
             m.shape = 0.4;
         },
         {"long"}},
        {"sustained needs shape below 2.5",
         [](auto& m) {
             m.seconds = 4;
             m.shape = 2.5;
         },
         {"long"}},
        {"attack 8 ms is not instant", [](auto& m) { m.attack = 8; }, {}},
        {"attack 7.9 ms is instant", [](auto& m) { m.attack = 7.9; }, {"instant"}},
        {"rising swells", [](auto& m) { m.rising = true; }, {"swelling"}},
        {"rising with attack 200 is not reversed",
         [](auto& m) {
             // Swelling needs only the rising flag, while reversed also needs an attack above 200,
             // so exactly 200 leaves swelling alone.
             m.rising = true;
             m.attack = 200;
         },
         {"swelling"}},
        {"rising with a slow attack is reversed",
         [](auto& m) {
             m.rising = true;
             m.attack = 201;
         },
         {"swelling", "reversed"}},
        {"a slow attack without rising is not reversed", [](auto& m) { m.attack = 900; }, {}},
        {"flatness 0.55 is not noisy", [](auto& m) { m.flatness = 0.55; }, {}},
        {"flatness 0.56 is noisy", [](auto& m) { m.flatness = 0.56; }, {"noisy"}},
        {"flatness 0.15 is not tonal", [](auto& m) { m.flatness = 0.15; }, {}},
        {"flatness 0.14 is tonal", [](auto& m) { m.flatness = 0.14; }, {"tonal"}},
        {"level 0.12 is light, not quiet", [](auto& m) { m.level = 0.12; }, {"light"}},
        {"level 0.11 is quiet and light", [](auto& m) { m.level = 0.11; }, {"quiet", "light"}},
        {"level 0.4 is not loud", [](auto& m) { m.level = 0.4; }, {}},
        {"level 0.41 is loud", [](auto& m) { m.level = 0.41; }, {"loud"}},
        {"heavy: low centroid, level above 0.25, shape below 0.8",
         [](auto& m) {
             // Heavy needs its three conditions together. The cases that follow break one at a
             // time and leave the other two satisfied, so each limit is tested by itself.
             m.centroid = 1500;
             m.level = 0.35;
             m.shape = 0.7;
         },
         {"heavy"}},
        {"not heavy at centroid 1600",
         [](auto& m) {
             // The level stays at the neutral 0.35, above 0.25, so only the centroid stands in the
             // way of heavy.
             m.centroid = 1600;
             m.shape = 0.7;
         },
         {}},
        {"not heavy at shape 0.8",
         [](auto& m) {
             m.centroid = 1500;
             m.shape = 0.8;
         },
         {}},
        {"heavy and light at once",
         [](auto& m) {
             // Level 0.28 is above heavy's 0.25 yet low enough for light, so the two names do not
             // exclude each other.
             m.centroid = 1500;
             m.level = 0.28;
             m.shape = 0.5;
         },
         {"heavy", "light"}},
        {"not heavy at level 0.25",
         [](auto& m) {
             // At exactly 0.25 heavy is lost although centroid and shape still qualify; light
             // remains because it comes from the low level.
             m.centroid = 1500;
             m.level = 0.25;
             m.shape = 0.5;
         },
         {"light"}},
    };
    for (const Case& c : cases) {
        // A fresh baseline for each case keeps one case's changes from leaking into the next.
        NativeSearchMeasurement m = neutral();
        c.change(m);
        EXPECT_EQ(traitsOf(m), c.traits) << c.what;
    }
}

TEST(SearchTraits, allZeroMeasurementIsDarkShortInstantTonalQuietAndLight) {
    // Zero centroid and shape would suit heavy, but level 0 is not above 0.25. Zero seconds also
    // rules out long and sustained, and rising is false.
    const NativeSearchMeasurement zero;
    EXPECT_EQ(traitsOf(zero), (TraitSet{"dark", "short", "instant", "tonal", "quiet", "light"}));
}

TEST(SearchTraits, reversedAlwaysImpliesSwelling) {
    // The attacks lie on both sides of 200, so of the eight combinations only rising with 201 or
    // 5000 is reversed and reaches the inner check.
    for (const double attack : {0.0, 150.0, 201.0, 5000.0}) {
        for (const bool rising : {false, true}) {
            NativeSearchMeasurement m = neutral();
            m.attack = attack;
            m.rising = rising;
            if (measurementHasTrait("reversed", m)) {
                EXPECT_TRUE(measurementHasTrait("swelling", m)) << attack;
            }
        }
    }
}

TEST(SearchTraits, onlyTheFourteenLowerCaseNamesHaveRules) {
    // The order matters as well as the names: a name's position is its bit number in
    // searchTraitBits(), so reordering the list changes the value of existing bits.
    EXPECT_EQ(searchTraitNames(), (std::vector<std::string>{"dark", "bright", "heavy", "light", "short",
                                                            "long", "instant", "swelling", "reversed",
                                                            "noisy", "tonal", "quiet", "loud", "sustained"}));
    const NativeSearchMeasurement zero; // dark, short, ...
    // The zero measurement is dark, so a lookup that ignored case or trimmed spaces would return
    // true for the first four names.
    for (const char* name : {"Dark", "DARK", " dark", "dark ", "", "punchy", "warm"}) {
        EXPECT_FALSE(measurementHasTrait(name, zero)) << name;
    }
}

TEST(SearchTraits, traitBitsSayWhatTheRuleSaysOfEachName) {
    // A few measurements each holding other traits: bit i is set exactly when the i-th name's rule holds,
    // and a name's own bit is that bit; no measurement holds none, a name without a rule has no bit.
    NativeSearchMeasurement swelling = neutral();
    swelling.rising = true;
    swelling.attack = 300;
    NativeSearchMeasurement loudLong = neutral();
    // With the neutral shape of 1.0, these values give loud, long, sustained and noisy, which
    // exercises high bits as well as low ones.
    loudLong.level = 0.5;
    loudLong.seconds = 4;
    loudLong.flatness = 0.7;
    for (const NativeSearchMeasurement& m : {neutral(), NativeSearchMeasurement{}, swelling, loudLong}) {
        const std::uint16_t bits = searchTraitBits(&m);
        TraitSet named;
        for (const std::string& name : searchTraitNames()) {
            // The name's own bit is used as the mask, so this loop rebuilds the set from the bits
            // without knowing their positions.
            if ((bits & searchTraitBit(name)) != 0) {
                named.insert(name);
            }
        }
        EXPECT_EQ(named, traitsOf(m));
        // Fourteen names allow values below 1 << 14, or 16384; a stray higher bit would escape the
        // loop above but fails here.
        EXPECT_LT(bits, 1u << searchTraitNames().size());
    }
    EXPECT_EQ(traitsOf(swelling), (TraitSet{"swelling", "reversed"}));
    EXPECT_EQ(searchTraitBits(nullptr), 0);
    EXPECT_EQ(searchTraitBit("Dark"), 0);
    EXPECT_EQ(searchTraitBit("dark"), 1);
    // The fourteenth name has index 13, so its bit is 8192.
    EXPECT_EQ(searchTraitBit("sustained"), 1 << 13);
}

TEST(SearchTraits, isProfiledIsNotConsulted) {
    NativeSearchMeasurement profiled = neutral();
    // A centroid of 500 makes both measurements dark, so the comparison is not merely between two
    // empty sets.
    profiled.centroid = 500;
    profiled.isProfiled = true;
    NativeSearchMeasurement unprofiled = profiled;
    unprofiled.isProfiled = false;
    EXPECT_EQ(traitsOf(profiled), traitsOf(unprofiled));
    EXPECT_NE(profiled, unprofiled); // equality does compare it
}

TEST(SearchTraits, dictionaryDoubleCountsOnlyNumbers) {
    const nlohmann::json record = {{"int", 3},    {"float", 2.5},    {"negative", -1},
                                   {"text", "4"}, {"null", nullptr}, {"list", {1, 2}},
                                   {"yes", true}, {"no", false},     {"object", {{"c", 1}}}};
    EXPECT_EQ(dictionaryDouble("int", record), 3.0);
    EXPECT_EQ(dictionaryDouble("float", record), 2.5);
    EXPECT_EQ(dictionaryDouble("negative", record), -1.0);
    // Booleans count as numbers, 1 and 0, whereas the text "4" is not parsed and gives no value.
    EXPECT_EQ(dictionaryDouble("yes", record), 1.0);
    EXPECT_EQ(dictionaryDouble("no", record), 0.0);
    for (const char* key : {"text", "null", "list", "object", "missing"}) {
        EXPECT_EQ(dictionaryDouble(key, record), std::nullopt) << key;
    }
    // A record that is not an object yields no value instead of throwing, which lets the decoder
    // accept foreign JSON.
    EXPECT_EQ(dictionaryDouble("c", nlohmann::json::array({1})), std::nullopt);
    EXPECT_EQ(dictionaryDouble("c", nlohmann::json(5)), std::nullopt);
}

TEST(SearchTraits, decodeReadsEveryCompactKey) {
    // The numbers differ from one another, so two keys read into each other's fields would break
    // the equality. The key q sets nothing in the expected measurement.
    const nlohmann::json record = {{"c", 850.5}, {"l", 0.31}, {"sh", 1.7}, {"s", 2.25},
                                   {"a", 12},    {"f", 0.6},  {"r", 1},    {"q", 0.2}};
    NativeSearchMeasurement expected;
    expected.centroid = 850.5;
    expected.level = 0.31;
    expected.shape = 1.7;
    expected.seconds = 2.25;
    expected.attack = 12;
    expected.flatness = 0.6;
    expected.rising = true;
    expected.isProfiled = true;
    EXPECT_EQ(decodeSearchMeasurement(record), expected);
}

TEST(SearchTraits, decodeDefaultsMissingAndForeignValues) {
    struct Case {
        const char* what;
        nlohmann::json record;
        bool rising;
        bool isProfiled;
        double seconds;
        double centroid;
    };
    // Being profiled takes both a numeric c and a numeric s; either one alone still keeps its
    // value. Rising requires a number equal to 1, so 2 does not count but 1.0 does.
    const Case cases[] = {
        {"no seconds: not profiled, length 0", {{"c", 400}, {"l", 0.2}}, false, false, 0, 400},
        {"no centroid: not profiled", {{"s", 1.5}}, false, false, 1.5, 0},
        {"centroid as text does not count", {{"c", "400"}, {"s", 1.5}}, false, false, 1.5, 0},
        {"r of 0 is not rising", {{"c", 1}, {"s", 1}, {"r", 0}}, false, true, 1, 1},
        {"r of 2 is not rising", {{"c", 1}, {"s", 1}, {"r", 2}}, false, true, 1, 1},
        {"r of 1.0 is rising", {{"c", 1}, {"s", 1}, {"r", 1.0}}, true, true, 1, 1},
        {"r as text is not rising", {{"r", "1"}}, false, false, 0, 0},
        {"an empty record", nlohmann::json::object(), false, false, 0, 0},
        {"not a dictionary", nlohmann::json::array({1, 2}), false, false, 0, 0},
    };
    for (const Case& c : cases) {
        const NativeSearchMeasurement m = decodeSearchMeasurement(c.record);
        EXPECT_EQ(m.rising, c.rising) << c.what;
        EXPECT_EQ(m.isProfiled, c.isProfiled) << c.what;
        EXPECT_EQ(m.seconds, c.seconds) << c.what;
        EXPECT_EQ(m.centroid, c.centroid) << c.what;
        // One sum covers the four remaining fields: only the first record has l, giving 0.2 + 0 +
        // 0 + 0, and elsewhere they stay 0. On the array record contains() returns false.
        EXPECT_EQ(m.level + m.shape + m.attack + m.flatness, c.record.contains("l") ? 0.2 : 0.0) << c.what;
    }
}

TEST(SearchTraits, literalPairsAreGatheredLaterOnesWinning) {
    // The key c appears twice and the later 700 replaces 3000, which turns the sound from bright
    // to dark. The text under x has no effect.
    const NativeSearchMeasurement m = NativeSearchMeasurement::fromLiteral(
        {{"c", 3000}, {"s", 0.3}, {"c", 700}, {"r", 1}, {"x", "ignored"}});
    EXPECT_EQ(m.centroid, 700);
    EXPECT_EQ(m.seconds, 0.3);
    EXPECT_TRUE(m.rising);
    EXPECT_TRUE(m.isProfiled);
    EXPECT_TRUE(measurementHasTrait("dark", m));
    EXPECT_FALSE(measurementHasTrait("bright", m));
    EXPECT_EQ(m, decodeSearchMeasurement({{"c", 700}, {"s", 0.3}, {"r", 1}}));
}

TEST(SearchTraits, aProfileBecomesAProfiledMeasurement) {
    AcousticProfile profile;
    profile.seconds = 4.5;
    profile.level = 0.45;
    profile.centroid = 3100;
    profile.flatness = 0.7;
    profile.attackMs = 3;
    profile.rising = false;
    profile.shape = 1.1;
    profile.silence = 0.5;
    const NativeSearchMeasurement m = NativeSearchMeasurement::fromProfile(profile);
    // Centroid 3100 gives bright and light, and 4.5 s with shape 1.1 gives long and sustained. The
    // attack of 3 is instant, flatness 0.7 noisy and level 0.45 loud.
    EXPECT_EQ(traitsOf(m), (TraitSet{"bright", "light", "long", "instant", "noisy", "loud", "sustained"}));
    EXPECT_TRUE(m.isProfiled);
    // The profile's milliseconds carry over unscaled, as the instant limit of 8 expects.
    EXPECT_EQ(m.attack, 3);
}

} // namespace
} // namespace zav
