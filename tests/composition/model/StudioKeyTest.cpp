/*
 * Tests animation-style key curves: their JSON form, the tangent at a key, the value between keys,
 * the envelope built from keys, and a walk that evaluates many positions in turn.
 * evaluateKeyCurve() is the reference: it finds the segment holding a position and applies the
 * ease of that segment's first key. The hand-worked tables check it, and the walk is then compared
 * with it exactly. The walk remembers its place between calls, so its test depends on the order of
 * positions.
 */
#include "composition/model/StudioCoding.h"
#include "composition/model/StudioKey.h"
#include "composition/model/StudioSound.h"

#include <gtest/gtest.h>

#include <random>

#include <string>
#include <vector>

namespace zav {
namespace {

using Ease = StudioKey::Ease;
using Keys = std::vector<StudioKey>;

// The text is compared as a whole, so the order t, v, ease is fixed too, although sorting by name
// would put ease first.
TEST(StudioKey, isWrittenAsThreeKeysInOrderAndReadsBackEqual) {
    const StudioKey key{0.25, 0.8, Ease::hold};
    EXPECT_EQ(key.toJson().dump(), R"({"t":0.25,"v":0.8,"ease":"hold"})");
    EXPECT_EQ(StudioKey::fromJson(nlohmann::json::parse(key.toJson().dump())), key);
    for (const Ease ease : {Ease::smooth, Ease::linear, Ease::hold}) {
        EXPECT_EQ(StudioKey::easeFromRawValue(rawValue(ease)), ease);
    }
}

TEST(StudioKey, anObjectLackingOrMisspellingAMemberIsNoKey) {
    const char* cases[] = {
        R"({"t":0.5,"v":0.5})",                   // no ease: there is no default for a single key
        R"({"v":0.5,"ease":"smooth"})",           // no t
        R"({"t":0.5,"ease":"smooth"})",           // no v
        R"({"t":0.5,"v":null,"ease":"smooth"})",  // null is no value
        R"({"t":"0.5","v":0.5,"ease":"smooth"})", // a string where a number belongs
        R"({"t":0.5,"v":0.5,"ease":"Smooth"})",   // no such ease
        R"({"t":0.5,"v":0.5,"ease":1})",
        R"([0.5,0.5,"smooth"])",
    };
    for (const char* text : cases) {
        EXPECT_THROW(StudioKey::fromJson(nlohmann::json::parse(text)), StudioDecodeError) << text;
    }
}

// One bad key makes the whole list fail, and the error names the element and member at fault, so a
// caller can point to the place in the document.
TEST(StudioKey, aListIsReadWholeOrNotAtAll) {
    const auto good =
        nlohmann::json::parse(R"([{"t":0,"v":0.1,"ease":"linear"},{"t":1,"v":0.9,"ease":"hold"}])");
    EXPECT_EQ(keysFromJson(good), (Keys{{0, 0.1, Ease::linear}, {1, 0.9, Ease::hold}}));

    const auto oneBad = nlohmann::json::parse(R"([{"t":0,"v":0.1,"ease":"linear"},{"t":1,"v":0.9}])");
    try {
        (void)keysFromJson(oneBad);
        // Reached only if nothing was thrown; without it the test would pass silently when a bad
        // list is accepted.
        FAIL() << "a list with one bad key must not read";
    } catch (const StudioDecodeError& error) {
        EXPECT_EQ(error.path(), "[1].ease");
        EXPECT_EQ(error.reason(), "missing");
    }

    nlohmann::json tooMany = nlohmann::json::array();
    for (int i = 0; i < 1025; ++i) {
        tooMany.push_back({{"t", i / 1024.0}, {"v", 0.5}, {"ease", "smooth"}});
    }
    EXPECT_THROW((void)keysFromJson(tooMany), StudioDecodeError);
    // Taking one key away makes the same list readable, which puts the limit at exactly 1024 and
    // shows that the keys themselves were fine.
    tooMany.erase(tooMany.begin());
    EXPECT_EQ(keysFromJson(tooMany).size(), 1024u);
}

// An end key takes the slope of its one side, an inner key the mean of both. In the unequal case
// the sides are 0.5 / 0.25 = 2 and 0.5 / 0.75 = 2/3, with mean 4/3. If the sides point in opposite
// directions or one is flat, the tangent is 0, which keeps a peak from overshooting.
TEST(StudioKey, tangentAtEachKey) {
    struct Case {
        const char* name;
        Keys keys;
        std::size_t index;
        double tangent;
    };
    const Case cases[] = {
        {"a single key is flat", {{0.3, 0.8, Ease::smooth}}, 0, 0},
        {"a rising pair, first key", {{0, 0, Ease::smooth}, {1, 1, Ease::smooth}}, 0, 1},
        {"a rising pair, last key", {{0, 0, Ease::smooth}, {1, 1, Ease::smooth}}, 1, 1},
        {"a peak is flat", {{0, 0, Ease::smooth}, {0.5, 1, Ease::smooth}, {1, 0, Ease::smooth}}, 1, 0},
        {"a straight line", {{0, 0, Ease::smooth}, {0.5, 0.5, Ease::smooth}, {1, 1, Ease::smooth}}, 1, 1},
        {"a flat side", {{0, 0.5, Ease::smooth}, {0.5, 0.5, Ease::smooth}, {1, 1, Ease::smooth}}, 1, 0},
        {"unequal sides take their mean",
         {{0, 0, Ease::hold}, {0.25, 0.5, Ease::hold}, {1, 1, Ease::hold}},
         1,
         (2.0 + 2.0 / 3.0) / 2},
        {"keys at one position divide by 0.000001",
         {{0.5, 0.2, Ease::smooth}, {0.5, 0.8, Ease::smooth}},
         0,
         0.6 / 0.000001},
    };
    for (const Case& c : cases) {
        // The tolerance grows with the tangent: for 0.6 / 0.000001 = 600000 a fixed 1e-9 would be
        // finer than rounding allows.
        EXPECT_NEAR(keyTangent(c.keys, c.index), c.tangent, 1e-9 * std::max(1.0, c.tangent)) << c.name;
        EXPECT_EQ(StudioKey::slope(c.keys, c.index), keyTangent(c.keys, c.index)) << c.name;
    }
}

// A position on a key belongs to the segment that ends there, so a hold still gives 0.2 at 0.5,
// and 0.51 is the first to follow the linear segment: 0.9 - 0.8 * 0.02 = 0.884. Smooth segments
// are cubic: halfway up the peak the mean 0.5 gains 0.5 / 8 * (2 - 0), giving 0.625.
TEST(StudioKey, curveValues) {
    const Keys holdLinearSmooth{{0, 0.2, Ease::hold}, {0.5, 0.9, Ease::linear}, {1, 0.1, Ease::smooth}};
    const Keys peak{{0, 0, Ease::smooth}, {0.5, 1, Ease::smooth}, {1, 0, Ease::smooth}};
    const Keys line{{0, 0, Ease::smooth}, {1, 1, Ease::smooth}};
    // The middle segment has slope 0.0625, but its end tangents would be 4.53125 and 0.28125,
    // lifting the midpoint from 0.925 to 1.35. Scaling both by one factor, until their combined
    // length is three times the slope, gives the expected 0.942552.
    const Keys steepThenFlat{
        {0, 0, Ease::smooth}, {0.1, 0.9, Ease::smooth}, {0.9, 0.95, Ease::smooth}, {1, 1, Ease::smooth}};
    const Keys samePlace{
        {0, 0, Ease::linear}, {0.5, 0.2, Ease::linear}, {0.5, 0.8, Ease::linear}, {1, 1, Ease::linear}};
    struct Case {
        const char* name;
        Keys keys;
        double x;
        double value;
    };
    const Case cases[] = {
        {"no keys", {}, 0.3, 0.5},
        {"no keys, outside", {}, -4, 0.5},
        {"one key everywhere", {{0.3, 0.8, Ease::smooth}}, 0.9, 0.8},
        {"linear into smooth", {{0, 0, Ease::linear}, {1, 1, Ease::smooth}}, 0.25, 0.25},
        {"held", holdLinearSmooth, 0.49, 0.2},
        {"held up to and including the next key", holdLinearSmooth, 0.5, 0.2},
        {"linear after the hold", holdLinearSmooth, 0.51, 0.884},
        {"linear midway", holdLinearSmooth, 0.75, 0.5},
        {"last key", holdLinearSmooth, 1, 0.1},
        {"after the last key", holdLinearSmooth, 1.5, 0.1},
        {"before the first key", holdLinearSmooth, -0.5, 0.2},
        {"rising to a peak", peak, 0.25, 0.625},
        {"at the peak", peak, 0.5, 1},
        {"falling from a peak", peak, 0.75, 0.625},
        {"smooth straight line", line, 0.25, 0.25},
        {"tangent limit, early", steepThenFlat, 0.2, 0.916349},
        {"tangent limit, midway", steepThenFlat, 0.5, 0.942552},
        {"two keys at one place: before the jump", samePlace, 0.5, 0.2},
        {"two keys at one place: after the jump", samePlace, 0.75, 0.9},
    };
    for (const Case& c : cases) {
        // The expected values are written to six decimals at most, hence a tolerance of half a
        // unit in the sixth.
        EXPECT_NEAR(evaluateKeyCurve(c.keys, c.x), c.value, 5e-7) << c.name;
    }
}

TEST(StudioKey, smoothCurvesNeverLeaveTheUnitRange) {
    const Keys peak{{0, 0, Ease::smooth}, {0.5, 1, Ease::smooth}, {1, 0, Ease::smooth}};
    // Here the third key's tangent, about -1.24, is steep against the slope of about -0.034 before
    // it. Unlimited, it would raise the middle of that segment to about 1.08.
    const Keys overshooting{
        {0, 0, Ease::smooth}, {0.02, 1, Ease::smooth}, {0.6, 0.98, Ease::smooth}, {1, 0, Ease::smooth}};
    for (int i = 0; i <= 1000; ++i) {
        const double x = i / 1000.0;
        for (const Keys* keys : {&peak, &overshooting}) {
            const double v = evaluateKeyCurve(*keys, x);
            EXPECT_GE(v, 0.0);
            EXPECT_LE(v, 1.0);
        }
    }
}

// Long lists (only hand-made documents have them) are searched by halves; on keys in ascending order the
// segment is the one the walk in order finds, also where keys share a position.
TEST(StudioKey, longCurvesFindTheSameSegmentsAsShortOnes) {
    Keys stairs;
    const int n = 200;
    for (int i = 0; i < n; ++i) {
        const double t = (i / 2) * 2.0 / (n - 2); // pairs of keys at one position
        // Every key has its own value and holds it, so the value returned tells which segment was
        // chosen.
        stairs.push_back({t, static_cast<double>(i) / n, Ease::hold});
    }
    for (int i = 2; i + 2 < n; ++i) { // positions strictly inside the curve
        const double at = stairs[static_cast<std::size_t>(i)].t;
        // The first segment whose end reaches the position holds it; its start key's value is held.
        std::size_t expected = static_cast<std::size_t>(n - 2);
        // The loop leaves out the last segment, which is the preset answer. For i = 2 and i = 3
        // alike the first segment to reach the position starts at key 1, so 1 / 200 is expected.
        for (std::size_t k = 0; k + 2 < stairs.size(); ++k) {
            if (stairs[k + 1].t >= at) {
                expected = k;
                break;
            }
        }
        EXPECT_EQ(evaluateKeyCurve(stairs, at), stairs[expected].v) << "at key " << i;
        // Halfway to the next pair of keys. The segment there starts at the second key of the
        // pair, which is i + 1 for an even i and i itself for an odd one.
        const double between = at + 0.5 * 2.0 / (n - 2);
        if (between < stairs.back().t) {
            const double held = evaluateKeyCurve(stairs, between);
            EXPECT_EQ(held, stairs[static_cast<std::size_t>(i % 2 == 0 ? i + 1 : i)].v) << "after key " << i;
        }
    }
}

// Attack is held to 0.001 through 0.998, and release to between attack + 0.001 and 0.999, so the
// four key times always ascend. Attack 0.5 with release 0.2 thus moves the release to 0.501.
// Sustain is passed on as given, even 1.2.
TEST(StudioKey, envelopeKeysClampAttackAndRelease) {
    struct Case {
        double attack, release, sustain;
        double a, r;
    };
    const Case cases[] = {
        {0.02, 0.6, 0.7, 0.02, 0.6}, {0, 0, 0.5, 0.001, 0.002},  {0.999, 0.5, 1.2, 0.998, 0.999},
        {0.5, 0.2, 0.3, 0.5, 0.501}, {-3, 7, 0.4, 0.001, 0.999},
    };
    for (const Case& c : cases) {
        const Keys keys = StudioSound::envelopeKeys(c.attack, c.release, c.sustain);
        const Keys expected{{0, 0, Ease::linear},
                            {c.a, 1, Ease::smooth},
                            {c.r, c.sustain, Ease::smooth},
                            {1, 0, Ease::smooth}};
        ASSERT_EQ(keys.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(keys[i].t, expected[i].t, 1e-12) << c.attack << " key " << i;
            EXPECT_EQ(keys[i].v, expected[i].v) << c.attack << " key " << i;
            EXPECT_EQ(keys[i].ease, expected[i].ease);
        }
    }
}

} // namespace
} // namespace zav

namespace zav {
namespace {

// The walk gives exactly what a full evaluation gives, position by position, whatever the keys.
TEST(StudioKeyCurveWalk, followsTheCurveExactlyAsEvaluationDoes) {
    using Ease = StudioKey::Ease;
    // The fixed seed makes a failing set of keys come up again on the next run.
    std::mt19937 generator(11);
    std::uniform_real_distribution<double> unit(0, 1);
    const Ease eases[] = {Ease::smooth, Ease::linear, Ease::hold};
    for (const std::size_t count : {0u, 1u, 2u, 3u, 7u, 40u}) {
        std::vector<StudioKey> keys;
        for (std::size_t i = 0; i < count; ++i) {
            keys.push_back({unit(generator), unit(generator), eases[i % 3]});
        }
        if (count == 7) {
            keys[3].t = keys[2].t; // keys at one time
        }
        for (const bool ordered : {true, false}) {
            if (ordered) {
                sortKeysByTime(keys);
            }
            // One walk serves all the rising positions, so the place it remembers between calls is
            // tested as well. It is created after the sorting, because reordering the keys would
            // leave that place meaningless.
            StudioKeyCurveWalk walk(keys);
            for (int i = 0; i <= 2000; ++i) {
                const double x = i / 2000.0;
                // Exact equality is wanted, not closeness: the walk may save searching but must
                // reach the same bits as a separate evaluation. Stopping at the first mismatch
                // avoids thousands of repeated messages.
                ASSERT_EQ(walk(x), evaluateKeyCurve(keys, x)) << count << " keys at " << x;
            }
            // Going back starts again.
            EXPECT_EQ(walk(0.25), evaluateKeyCurve(keys, 0.25));
            // Moving forward once more shows that the walk carries on properly after its restart.
            EXPECT_EQ(walk(0.75), evaluateKeyCurve(keys, 0.75));
        }
    }
}

} // namespace
} // namespace zav
