/*
 * These tests cover one layer of a studio mix: its JSON form, the parts of its sound that play
 * once clip and cuts are applied, and the edits and bounded views built on those fields. Reading
 * is strict about the layer's own fields and tolerant about the sound inside it. Stored numbers
 * are kept as they are; limits are applied when a value is read through a bounded view or when a
 * clip edge is moved. Clip edges, cuts and curve positions are shares of the sound between 0 and
 * 1, while offsets and lengths are in seconds.
 */
#include "StudioModelTestSupport.h"
#include "composition/model/StudioCoding.h"
#include "composition/model/StudioLayer.h"
#include "composition/model/StudioMix.h"
#include "platform/Uuid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace zav {
namespace {

using nlohmann::json;
using Range = StudioLayer::Range;
using Ranges = std::vector<Range>;

using studio_model_test::keysOf;

// Cuts are plain lists of numbers and not pairs, which lets a test pass a malformed cut such as
// one with three numbers. All other fields keep their defaults.
StudioLayer layerWith(double clipIn, double clipOut, std::vector<std::vector<double>> cuts) {
    StudioLayer layer;
    layer.clipIn = clipIn;
    layer.clipOut = clipOut;
    layer.cuts = std::move(cuts);
    return layer;
}

void expectRanges(const Ranges& actual, const Ranges& expected, const char* name) {
    // A fatal check ends this helper but not the test that called it. It keeps the loop from
    // reading past the shorter list, and the caller goes on to its next case.
    ASSERT_EQ(actual.size(), expected.size()) << name;
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i].lo, expected[i].lo, 1e-12) << name << " range " << i;
        EXPECT_NEAR(actual[i].hi, expected[i].hi, 1e-12) << name << " range " << i;
    }
}

TEST(StudioLayer, aLayerHoldingOnlyASoundReadsWithDefaults) {
    // The sound is the one field a layer must have, and even it may be empty. A missing id is
    // replaced by a new one in canonical form, so two readings of this text give layers with
    // different ids.
    const StudioLayer layer = StudioLayer::fromJson(json::parse(R"({"sound":{}})"));
    EXPECT_TRUE(canonicalUuid(layer.id));
    EXPECT_EQ(layer.sound, StudioSound::makeDefault());
    EXPECT_EQ(layer.offset, 0);
    EXPECT_EQ(layer.level, 0.85);
    EXPECT_FALSE(layer.muted);
    EXPECT_EQ(layer.clipIn, 0);
    EXPECT_EQ(layer.clipOut, 1);
    EXPECT_TRUE(layer.cuts.empty());
    EXPECT_EQ(layer.fadeIn, 0);
    EXPECT_EQ(layer.fadeOut, 0);
    EXPECT_EQ(layer.pan, 0);
    EXPECT_TRUE(layer.effects.empty());
    EXPECT_FALSE(layer.sourcePath || layer.pattern || layer.colour || layer.levelKeys || layer.panKeys ||
                 layer.duckUnder);
    EXPECT_EQ(layer.duckAmount, 0.6);
    // The six optional fields tested above are left out when unset and not written as null, which
    // leaves 13 keys of the 19 a full layer has.
    EXPECT_EQ(keysOf(layer.toJson()),
              (std::vector<std::string>{"id", "sound", "offset", "level", "muted", "clipIn", "clipOut",
                                        "cuts", "fadeIn", "fadeOut", "pan", "effects", "duckAmount"}));
}

TEST(StudioLayer, everyFieldTravelsInOrder) {
    StudioLayer layer;
    layer.sound = StudioSound::recording("Take 2", 3.5);
    layer.offset = 1.25;
    layer.level = 0.5;
    layer.muted = true;
    layer.sourcePath = "/home/me/.local/share/ZAV Library/Studio recordings/Take 2.wav";
    layer.pattern = std::vector<bool>{true, false, false, false};
    layer.clipIn = 0.1;
    layer.clipOut = 0.9;
    // The second cut has three numbers. It must survive writing and reading unchanged, although
    // playedRanges() ignores such a cut.
    layer.cuts = {{0.3, 0.4}, {0.5, 0.55, 0.6}};
    layer.fadeIn = 0.2;
    layer.fadeOut = 0.3;
    layer.pan = -0.4;
    layer.effects = {StudioEffect::make(StudioEffect::Kind::reverb),
                     StudioEffect::make(StudioEffect::Kind::motionPath)};
    layer.colour = 5;
    layer.levelKeys =
        std::vector<StudioKey>{{0, 1, StudioKey::Ease::linear}, {1, 0.2, StudioKey::Ease::smooth}};
    // An empty curve differs from no curve: its key is written and it is read back as an empty
    // list. hasProcessing() depends on that difference.
    layer.panKeys = std::vector<StudioKey>{};
    layer.duckUnder = newUuidText();
    layer.duckAmount = 0.3;

    const auto written = layer.toJson();
    EXPECT_EQ(keysOf(written),
              (std::vector<std::string>{"id", "sound", "offset", "level", "muted", "sourcePath", "pattern",
                                        "clipIn", "clipOut", "cuts", "fadeIn", "fadeOut", "pan", "effects",
                                        "colour", "levelKeys", "panKeys", "duckUnder", "duckAmount"}));
    // Goes through text, so number formatting is tested too. The json type sorts its keys, which
    // shows that reading does not rely on the order checked above.
    EXPECT_EQ(StudioLayer::fromJson(json::parse(written.dump())), layer);
}

TEST(StudioLayer, readingIsStrictOutsideTheSound) {
    // Each text breaks one rule: a missing sound, a wrong type, an unknown effect kind, a curve
    // key without its ease, an id that is not a UUID, or a list in place of the layer. Values are
    // not converted, so 0 is no boolean and 1.5 is no colour. A sound given as text is refused as
    // well, because the tolerance begins inside the sound object.
    const std::string cases[] = {
        R"({"offset":1})",
        R"({"sound":"Sound"})",
        R"({"sound":{},"level":"loud"})",
        R"({"sound":{},"muted":0})",
        R"({"sound":{},"pattern":[true,1]})",
        R"({"sound":{},"pattern":true})",
        R"({"sound":{},"cuts":[[0.1,"a"]]})",
        R"({"sound":{},"cuts":[0.1,0.2]})",
        R"({"sound":{},"levelKeys":[{"t":0,"v":1}]})",
        R"({"sound":{},"effects":[{"id":"1B4E28BA-2FA1-11D2-883F-0016D3CCA427","kind":"warp","values":{},"bypassed":false}]})",
        R"({"sound":{},"colour":1.5})",
        R"({"sound":{},"duckUnder":"layer-2"})",
        R"({"sound":{},"id":42})",
        R"({"sound":{},"sourcePath":["a"]})",
        R"([{"sound":{}}])",
    };
    for (const std::string& text : cases) {
        EXPECT_THROW((void)StudioLayer::fromJson(json::parse(text)), StudioDecodeError) << text;
    }
    // Two kinds of leniency in one text: a wrong type inside the sound falls back to that field's
    // default, and null counts as a missing field.
    const StudioLayer tolerantSound =
        StudioLayer::fromJson(json::parse(R"({"sound":{"length":"long"},"level":null})"));
    EXPECT_EQ(tolerantSound.sound.length, 0.5) << "the sound inside stays tolerant";
    EXPECT_EQ(tolerantSound.level, 0.85) << "null takes the default";
}

TEST(StudioLayer, ceilingsOnCutsAndEffects) {
    json layer = json::parse(R"({"sound":{}})");
    layer["cuts"] = json::array();
    // All 1025 cuts are well formed, so their number is the only reason left to refuse the layer.
    for (int i = 0; i < 1025; ++i) {
        layer["cuts"].push_back({0.1, 0.2});
    }
    EXPECT_THROW((void)StudioLayer::fromJson(layer), StudioDecodeError);
    // The cuts have to go first; otherwise the layer would still be refused for them and the
    // effects would not be tested.
    layer.erase("cuts");
    layer["effects"] = json::array();
    for (int i = 0; i < 65; ++i) {
        layer["effects"].push_back(json::parse(StudioEffect::make(StudioEffect::Kind::eq).toJson().dump()));
    }
    // Caught by hand instead of with EXPECT_THROW so that the message can be compared. It names
    // the field first, then the reason.
    try {
        (void)StudioLayer::fromJson(layer);
        FAIL() << "a chain past the ceiling must not read";
    } catch (const StudioDecodeError& error) {
        EXPECT_EQ(std::string(error.what()), "effects: too many effects");
    }
    // Taking one of the 65 effects away leaves 64, the largest chain that still reads.
    layer["effects"].erase(layer["effects"].begin());
    EXPECT_EQ(StudioLayer::fromJson(layer).effects.size(), 64u);
}

TEST(StudioLayer, playedRanges) {
    struct Case {
        const char* name;
        StudioLayer layer;
        Ranges ranges;
    };
    // The cuts are put in order and taken out of the clip, and what remains is played. Overlapping
    // cuts act as one: 0.2 to 0.5 and 0.4 to 0.6 leave 0 to 0.2 and 0.6 to 1. A remainder of
    // 0.0002 is too short to keep, and a clip whose end lies before its start still plays a width
    // of 0.0001 from its start.
    const Case cases[] = {
        {"whole sound", layerWith(0, 1, {}), {{0, 1}}},
        {"a sliver before the cut is dropped", layerWith(0, 1, {{0.0002, 0.5}}), {{0.5, 1}}},
        {"a cut of three numbers is ignored", layerWith(0, 1, {{0.2, 0.3, 0.4}}), {{0, 1}}},
        {"a cut covering the clip leaves nothing", layerWith(0.2, 0.8, {{0.1, 0.9}}), {}},
        {"a clip ending before it starts", layerWith(0.6, 0.2, {}), {{0.6, 0.6001}}},
        {"a cut given backwards", layerWith(0, 1, {{0.6, 0.4}}), {{0, 0.4}, {0.6, 1}}},
        {"cuts in any order", layerWith(0, 1, {{0.7, 0.8}, {0.2, 0.3}}), {{0, 0.2}, {0.3, 0.7}, {0.8, 1}}},
        {"a cut outside the clip", layerWith(0.5, 1, {{0.1, 0.2}}), {{0.5, 1}}},
        {"overlapping cuts", layerWith(0, 1, {{0.2, 0.5}, {0.4, 0.6}}), {{0, 0.2}, {0.6, 1}}},
    };
    for (const Case& c : cases) {
        expectRanges(c.layer.playedRanges(), c.ranges, c.name);
    }
}

TEST(StudioLayer, playedDuration) {
    StudioLayer layer = layerWith(0, 1, {{0.25, 0.5}});
    layer.sound.length = 2;
    // Without a pattern, tempo and bars do not matter: the cut takes a quarter of the sound, so 2
    // s × 0.75 = 1.5 s.
    EXPECT_DOUBLE_EQ(layer.playedDuration(120, 2), 1.5);
    // With a pattern the duration is bars × 4 beats × 60 ÷ tempo, and the sound's length and cuts
    // drop out: 2 × 4 × 0.5 = 4 s. At a tempo of 20 the floor of 30 applies, which gives 1 × 4 × 2
    // = 8 s and not 12.
    layer.pattern = std::vector<bool>{true};
    EXPECT_DOUBLE_EQ(layer.playedDuration(120, 2), 4);
    EXPECT_DOUBLE_EQ(layer.playedDuration(20, 1), 8) << "tempo counts as at least 30";
    layer.pattern = std::vector<bool>{};
    EXPECT_DOUBLE_EQ(layer.playedDuration(120, 4), 8) << "an empty pattern still runs its bars";
    StudioMix mix;
    mix.tempo = 60;
    mix.bars = 1;
    // The overload for a mix takes tempo and bars from it: 4 beats of one second each.
    EXPECT_DOUBLE_EQ(layer.playedDuration(mix), 4);
}

TEST(StudioLayer, sourceFraction) {
    const StudioLayer layer = layerWith(0, 1, {{0.4, 0.6}});
    struct Case {
        double x;
        double fraction;
    };
    // x runs over the played time, and the result is a place in the whole sound. The cut leaves
    // 0.8 to play, so x = 0.75 means 0.6 played: 0.4 in the first range and 0.2 in the second,
    // which lands at 0.6 + 0.2 = 0.8. At x = 0.5 the end of the first range is returned and not
    // the start of the next. Values outside 0 to 1 are held at the ends.
    for (const Case c : {Case{0, 0}, Case{0.25, 0.2}, Case{0.5, 0.4}, Case{0.75, 0.8}, Case{1, 1},
                         Case{-3, 0}, Case{7, 1}}) {
        EXPECT_NEAR(layer.sourceFraction(c.x), c.fraction, 1e-12) << c.x;
    }
    EXPECT_EQ(layerWith(0.3, 0.7, {{0, 1}}).sourceFraction(0.5), 0.3) << "no played ranges: the clip's start";
    EXPECT_NEAR(layerWith(0.2, 0.6, {}).sourceFraction(0.5), 0.4, 1e-12);
}

TEST(StudioLayer, hasProcessing) {
    struct Case {
        const char* name;
        void (*change)(StudioLayer&);
        bool processing;
    };
    // A pan of 0.001 is still treated as centred, while 0.002 to either side counts. A pan curve
    // counts even when it is empty, but a level curve alone does not, and a bypassed effect is as
    // good as none.
    const Case cases[] = {
        {"nothing", [](StudioLayer&) {}, false},
        {"fade in", [](StudioLayer& l) { l.fadeIn = 0.1; }, true},
        {"fade out", [](StudioLayer& l) { l.fadeOut = 0.1; }, true},
        {"a hair of pan", [](StudioLayer& l) { l.pan = 0.001; }, false},
        {"pan", [](StudioLayer& l) { l.pan = -0.002; }, true},
        {"an empty pan curve", [](StudioLayer& l) { l.panKeys = std::vector<StudioKey>{}; }, true},
        {"a level curve",
         [](StudioLayer& l) {
             l.levelKeys = std::vector<StudioKey>{{0, 1, StudioKey::Ease::smooth}};
         },
         false},
        {"a bypassed effect",
         [](StudioLayer& l) {
             l.effects.push_back(StudioEffect::make(StudioEffect::Kind::echo));
             l.effects.back().bypassed = true;
         },
         false},
        {"an effect",
         [](StudioLayer& l) { l.effects.push_back(StudioEffect::make(StudioEffect::Kind::echo)); }, true},
    };
    for (const Case& c : cases) {
        // A new layer for each case, so that one change cannot carry over into the next.
        StudioLayer layer;
        c.change(layer);
        EXPECT_EQ(layer.hasProcessing(), c.processing) << c.name;
    }
}

TEST(StudioLayer, sortRangesByStartKeepsEqualStartsInOrder) {
    // Two ranges start at 0.1, with the longer one first. Sorting by end as well, or with an
    // unstable sort, could put {0.1, 0.2} ahead of it.
    Ranges ranges{{0.5, 0.6}, {0.1, 0.9}, {0.1, 0.2}, {0, 1}};
    sortRangesByStart(ranges);
    EXPECT_EQ(ranges, (Ranges{{0, 1}, {0.1, 0.9}, {0.1, 0.2}, {0.5, 0.6}}));
}

} // namespace
} // namespace zav

namespace zav {
namespace {

TEST(StudioLayerMakeLayersTest, PlacesEachTimeOnTheAnchorAndStopsAtTheShorterList) {
    StudioSound first;
    first.name = "First";
    StudioSound second;
    second.name = "Second";
    StudioSound third;
    third.name = "Third";
    const std::vector<std::pair<StudioSound, double>> pairs = {{first, 0.9}, {second, 0.4}, {third, 0.2}};
    const std::vector<double> times = {0.5, 0.1};

    // Each offset is the anchor minus the time at the same index: 0.75 − 0.5 = 0.25 and 0.75 − 0.1
    // = 0.65. The third pair has no time and gives no layer.
    const std::vector<StudioLayer> layers = StudioLayer::makeLayers(pairs, times, 0.75);
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[0].sound, first);
    EXPECT_EQ(layers[0].level, 0.9);
    EXPECT_NEAR(layers[0].offset, 0.25, 1e-12);
    EXPECT_EQ(layers[1].sound, second);
    EXPECT_NEAR(layers[1].offset, 0.65, 1e-12);
    EXPECT_NE(layers[0].id, layers[1].id);

    // Every other field is the fresh layer's.
    StudioLayer expected = layers[1];
    const StudioLayer fresh;
    // These are the four fields that makeLayers() decides. Once they are copied over, the
    // comparison can fail only on a field that should have kept its default. The id is among them
    // because each layer gets its own.
    expected.id = fresh.id;
    expected.sound = fresh.sound;
    expected.level = fresh.level;
    expected.offset = fresh.offset;
    EXPECT_EQ(expected, fresh);

    EXPECT_EQ(StudioLayer::makeLayers(pairs, std::vector<double>{}, 1).size(), 0u);
    EXPECT_EQ(StudioLayer::makeLayers({}, times, 1).size(), 0u);
    // A time equal to the anchor starts at 0.
    EXPECT_EQ(StudioLayer::makeLayers(pairs, std::vector<double>{1.5}, 1.5).front().offset, 0);
}

TEST(StudioLayer, theEngineReadsLevelPanAndCurvesThroughBoundedViews) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Level is held within 0 to 1000 and pan within −1 to 1, so a stored 2 stays 2 as a level but
    // becomes 1 as a pan. Infinity is not cut to the nearest limit: it gives the default, 0.85 or
    // 0, just as NaN does.
    const struct {
        double stored;
        double level;
        double pan;
    } numbers[] = {
        {0.5, 0.5, 0.5},    {2, 2, 1},       {-0.25, 0, -0.25}, {1e308, 1000, 1}, {-1e308, 0, -1},
        {inf, 0.85, 0},     {-inf, 0.85, 0}, {nan, 0.85, 0}, // as effect values: not finite reads the default
    };
    for (const auto& entry : numbers) {
        StudioLayer layer;
        layer.level = entry.stored;
        layer.pan = entry.stored;
        EXPECT_EQ(layer.boundedLevel(), entry.level) << entry.stored;
        EXPECT_EQ(layer.boundedPan(), entry.pan) << entry.stored;
        // NaN is not equal even to itself, so the stored NaN needs the second condition.
        EXPECT_TRUE(layer.level == entry.stored || std::isnan(entry.stored)) << "the stored value is kept";
    }

    // Keys: positions and values held within 0…1, keys with numbers that are not finite left out. Every
    // curve read through the view is a number everywhere, ends included.
    const std::vector<std::vector<StudioKey>> curves = {
        {{-1e308, 0.5, StudioKey::Ease::smooth}, {1e308, 0.5, StudioKey::Ease::smooth}},
        {{-1e308, 0.2, StudioKey::Ease::smooth}, {1e308, 0.9, StudioKey::Ease::smooth}},
        {{0, 1e308, StudioKey::Ease::linear}, {1, -1e308, StudioKey::Ease::linear}},
        {{0.2, nan, StudioKey::Ease::smooth}, {inf, 0.5, StudioKey::Ease::hold}, {0.8, 0.4, StudioKey::Ease::smooth}},
        {{nan, nan, StudioKey::Ease::smooth}},
    };
    // The first curve's keys are 2e308 apart, more than a double can hold, and through the view
    // they move to 0 and 1. In the fourth curve two keys are left out and only the one at 0.8
    // remains. In the fifth none remain, yet the view is still an empty curve and not a missing
    // one, and evaluating it must give a number too.
    for (std::size_t c = 0; c < curves.size(); ++c) {
        StudioLayer layer;
        layer.levelKeys = curves[c];
        layer.panKeys = curves[c];
        // Both views hold values within 0 to 1. For pan keys this differs from the pan field
        // itself, which runs from −1 to 1.
        for (const auto& view : {layer.boundedLevelKeys(), layer.boundedPanKeys()}) {
            ASSERT_TRUE(view.has_value());
            for (const StudioKey& key : *view) {
                EXPECT_TRUE(key.t >= 0 && key.t <= 1 && key.v >= 0 && key.v <= 1) << "curve " << c;
            }
            // 101 points, so both ends and the places where keys meet are evaluated.
            for (int i = 0; i <= 100; ++i) {
                const double value = evaluateKeyCurve(*view, i / 100.0);
                ASSERT_TRUE(std::isfinite(value)) << "curve " << c << " at " << i;
            }
        }
    }
    EXPECT_FALSE(StudioLayer().boundedLevelKeys().has_value()) << "no curve stays no curve";
    // The raw first curve is what made a mix NaN: its smooth segment spans an infinite width.
    EXPECT_TRUE(std::isnan(evaluateKeyCurve(curves[0], 0.5)));
}

// One move of a clip edge. The first group of numbers is the layer before the move together with
// the sound's length, v is the position asked for, and the want fields are the layer afterwards.
struct ClipEdgeCase {
    const char* story;
    double clipIn, clipOut, offset, length;
    StudioLayer::ClipEdge edge;
    double v;
    double wantIn, wantOut, wantOffset;
};

TEST(StudioLayerClipEdge, anEdgeMovesWithinItsWidthAndTheStartKeepsTheRestOfTheSoundInPlace) {
    using Edge = StudioLayer::ClipEdge;
    // Moving the start shifts the offset by the change × length, so the rest of the sound stays
    // where it was in time: 2.0 + (0.3 − 0.1) × 4 = 2.8. The shift uses the start after limiting:
    // 0.99 becomes 0.98, and the offset 0.98 × 2 = 1.96. In the third case 0.2 − 0.3 × 2 would be
    // −0.4, so the offset stops at 0. Moving the end leaves the offset alone.
    const ClipEdgeCase cases[] = {
        {"start later moves the layer later by the same share", 0.1, 0.9, 2.0, 4, Edge::start, 0.3, 0.3, 0.9, 2.8},
        {"start back to 0 moves it back", 0.25, 1, 1.5, 2, Edge::start, 0, 0, 1, 1.0},
        {"the offset never goes before 0", 0.3, 1, 0.2, 2, Edge::start, 0, 0, 1, 0},
        {"the start stops 0.02 before the end", 0, 1, 0, 2, Edge::start, 0.99, 0.98, 1, 1.96},
        {"a negative start is 0", 0.5, 1, 3, 2, Edge::start, -0.4, 0, 1, 2},
        {"the end stops at the sound's end", 0, 0.5, 1, 2, Edge::end, 1.4, 0, 1, 1},
        {"the end stops 0.02 after the start", 0.5, 1, 1, 2, Edge::end, 0.1, 0.5, 0.52, 1},
        {"the end never moves the offset", 0.1, 0.9, 2, 4, Edge::end, 0.25, 0.1, 0.25, 2},
        {"a start that is not a number changes nothing", 0.1, 0.9, 2, 4, Edge::start,
         std::numeric_limits<double>::quiet_NaN(), 0.1, 0.9, 2},
        {"a length that is not finite changes nothing", 0.1, 0.9, 2, std::numeric_limits<double>::infinity(),
         Edge::start, 0.5, 0.1, 0.9, 2},
    };
    for (const ClipEdgeCase& c : cases) {
        StudioLayer layer;
        layer.clipIn = c.clipIn;
        layer.clipOut = c.clipOut;
        layer.offset = c.offset;
        // The length is passed in and not read from the layer; the layer's own sound keeps its
        // default length here, and the expected offsets follow the argument.
        layer.setClipEdge(c.edge, c.v, c.length);
        EXPECT_NEAR(layer.clipIn, c.wantIn, 1e-12) << c.story;
        EXPECT_NEAR(layer.clipOut, c.wantOut, 1e-12) << c.story;
        EXPECT_NEAR(layer.offset, c.wantOffset, 1e-12) << c.story;
    }
}

TEST(StudioLayerClipEdge, theIssuesSequenceStartThenEnd) {
    StudioLayer layer;
    layer.sound.length = 4;
    layer.clipIn = 0.1;
    layer.clipOut = 0.9;
    layer.offset = 2.0;
    // The order matters. With the start still at 0.1, an end of 0.25 would be taken as asked;
    // after the start has moved to 0.3 the end can go no lower than 0.3 + 0.02 = 0.32. The offset
    // changes in the first step, by 0.2 × 4 s, and must stay at 2.8 in the second.
    layer.setClipEdge(StudioLayer::ClipEdge::start, 0.3, 4);
    EXPECT_DOUBLE_EQ(layer.clipIn, 0.3);
    EXPECT_NEAR(layer.offset, 2.8, 1e-12);
    layer.setClipEdge(StudioLayer::ClipEdge::end, 0.25, 4);
    EXPECT_NEAR(layer.clipOut, 0.32, 1e-12);
    EXPECT_NEAR(layer.offset, 2.8, 1e-12);
}

} // namespace
} // namespace zav
