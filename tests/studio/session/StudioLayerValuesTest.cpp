/*
 * Checks how a layer's stored fields turn into slider positions, texts and detail rows, and how a
 * changed position is written back. Curve keys, playhead shares and the fade law are tested first
 * on plain values. The slider state and the rows then read a whole layer at a cue, where keys take
 * the place of the plain level or pan. Writing goes the other way: a row's target names the field
 * or effect, and a keyed field gets a key while its plain value stays. Bad numbers, full curves
 * and missing effects or duck targets are covered along the way.
 */
#include "composition/model/StudioLimits.h"
#include "studio/session/StudioLayerValues.h"
#include "studio/session/viewmodels/StudioDetailRows.h"
#include "studio/session/viewmodels/StudioLayerSliders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zav {
namespace {

using Ease = StudioKey::Ease;

// The middle key alone is a hold, so a key that keeps its ease can be told from an inserted one,
// which is smooth.
std::vector<StudioKey> threeKeys() { return {{0, 0.2, Ease::linear}, {0.5, 0.4, Ease::hold}, {1, 0.6, Ease::linear}}; }

TEST(StudioLayerValues, aKeyNearThePositionTakesTheValueElseASmoothKeyIsInsertedInOrder) {
    auto keys = threeKeys();
    // 0.505 lies 0.005 from the key at 0.5, which is within reach, so that key's value changes and
    // no key is added.
    ASSERT_TRUE(upsertStudioKey(keys, 0.505, 0.9));
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[1], (StudioKey{0.5, 0.9, Ease::hold})) << "the key keeps its time and ease";

    keys = threeKeys();
    // 0.49 lies a hundredth from the key at 0.5 and that is already too far, so a fourth key goes
    // in between 0 and 0.5.
    ASSERT_TRUE(upsertStudioKey(keys, 0.49, 0.9));
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys[1], (StudioKey{0.49, 0.9, Ease::smooth}));
    EXPECT_EQ(keys[2].t, 0.5);

    std::vector<StudioKey> empty;
    ASSERT_TRUE(upsertStudioKey(empty, 0.3, 0.7));
    EXPECT_EQ(empty, (std::vector<StudioKey>{{0.3, 0.7, Ease::smooth}}));

    // Keys at equal times keep their order; the first within reach is the one changed.
    std::vector<StudioKey> twins{{0.2, 0.1}, {0.2, 0.3}};
    // 0.205 is equally near to both twins. Changing the first one keeps the result independent of
    // anything but their order.
    ASSERT_TRUE(upsertStudioKey(twins, 0.205, 0.5));
    EXPECT_EQ(twins[0].v, 0.5);
    EXPECT_EQ(twins[1].v, 0.3);
}

TEST(StudioLayerValues, aKeyThatIsNotANumberOrPastTheCeilingChangesNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto keys = threeKeys();
    // A time or a value that is not a number is refused before anything is written; the comparison
    // with a fresh set shows that no key moved or changed.
    EXPECT_FALSE(upsertStudioKey(keys, nan, 0.5));
    EXPECT_FALSE(upsertStudioKey(keys, 0.3, nan));
    EXPECT_EQ(keys, threeKeys());

    // Every key sits at time 0, so a position of 0.5 would need a new key and is refused, while
    // 0.005 is within reach of the first key and only changes its value. The ceiling therefore
    // limits insertions, not edits.
    std::vector<StudioKey> full(kStudioMaxCurveKeys, StudioKey{0, 0.5});
    EXPECT_FALSE(upsertStudioKey(full, 0.5, 0.1)) << "a new key past the ceiling";
    EXPECT_EQ(full.size(), kStudioMaxCurveKeys);
    EXPECT_TRUE(upsertStudioKey(full, 0.005, 0.1)) << "changing a key is always possible";
    EXPECT_EQ(full.front().v, 0.1);
}

TEST(StudioLayerValues, thePlayheadPositionIsAShareOfThePlayedTime) {
    StudioMix mix;
    StudioLayer layer;
    layer.sound.length = 10;
    layer.offset = 10;
    // The share is (13 - 10) / 10 = 0.3. At 5 it would be -0.5 and at 30 it would be 2, so both
    // are held to the range 0 to 1.
    EXPECT_DOUBLE_EQ(layerPlayheadPosition(layer, mix, 13), 0.3);
    EXPECT_EQ(layerPlayheadPosition(layer, mix, 5), 0) << "a layer starting after the playhead";
    EXPECT_EQ(layerPlayheadPosition(layer, mix, 30), 1);
    EXPECT_EQ(layerPlayheadPosition(layer, mix, std::numeric_limits<double>::quiet_NaN()), 0);
    layer.sound.length = 0; // a layer that plays no time counts 1 ms
    // The playhead is 0.5 ms into a span counted as 1 ms, which gives 0.5 and avoids a division by
    // zero.
    EXPECT_NEAR(layerPlayheadPosition(layer, mix, 10.0005), 0.5, 1e-9);
}

TEST(StudioLayerValues, fadesFollowASquareLawInHundredths) {
    struct Case {
        double position, seconds;
        const char* text;
    };
    // Seconds are twice the square of the position, rounded to hundredths: 0.05 gives 0.005 and
    // rounds up to 0.01, 0.04 gives 0.0032 and rounds to 0, which reads Off. The position is
    // clamped before squaring, otherwise -1 would come out as a full two seconds.
    for (const Case& c : {Case{0.05, 0.01, "0.01 s"}, Case{0.04, 0, "Off"}, Case{1, 2, "2.00 s"},
                          Case{0.5, 0.5, "0.50 s"}, Case{1.5, 2, "2.00 s"}, Case{-1, 0, "Off"}}) {
        EXPECT_DOUBLE_EQ(fadeSecondsOfPosition(c.position), c.seconds) << c.position;
        EXPECT_EQ(studioLayerSliderText(StudioLayerSlider::fadeIn, c.position), c.text) << c.position;
    }
    EXPECT_EQ(fadeSecondsOfPosition(std::numeric_limits<double>::quiet_NaN()), 0);
    // The way back is the square root of half the seconds: 0.5 / 2 = 0.25, whose root is 0.5.
    EXPECT_DOUBLE_EQ(fadePositionOfSeconds(0.5), 0.5);
    EXPECT_EQ(fadePositionOfSeconds(8), 1);
    EXPECT_EQ(fadePositionOfSeconds(-1), 0);
    // Eight seconds clamp to the right end, but infinity gives 0: a value that is not finite is
    // not treated as a very long fade.
    EXPECT_EQ(fadePositionOfSeconds(std::numeric_limits<double>::infinity()), 0);
}

TEST(StudioLayerValues, typedVolumesAndFades) {
    struct Case {
        const char* text;
        std::optional<double> position;
    };
    // A bare 0.5 or 1 is taken as a share, while bare 20, 50 and 150 are taken as hundredths. The
    // percent sign settles the doubtful case, so 1% is 0.01 and 1 is full volume. A decimal comma
    // and outer spaces are accepted; a space inside the number, words, and numbers too large for a
    // double give no position.
    for (const Case& c : {Case{"50", 0.5}, Case{"0.5", 0.5}, Case{"50%", 0.5}, Case{"1%", 0.01}, Case{" 85 % ", 0.85},
                          Case{"0,5", 0.5}, Case{"1", 1}, Case{"150", 1.5}, Case{"+20", 0.2}, Case{"off", {}},
                          Case{"", {}}, Case{"nan", {}}, Case{"inf", {}}, Case{"5 0", {}}, Case{"1e400", {}}}) {
        EXPECT_EQ(studioLayerSliderParse(StudioLayerSlider::volume, c.text), c.position) << c.text;
    }
    // Typed fades are seconds and come back as slider positions: 2 is the right end, 8 clamps to
    // it, and 0.5 s lands on 0.5 by the square law. A negative number clamps to 0, but a unit
    // without a number is refused.
    for (const Case& c : {Case{"2", 1}, Case{"8", 1}, Case{"0.5 s", 0.5}, Case{"0", 0}, Case{"-3", 0},
                          Case{"x", {}}, Case{"s", {}}}) {
        EXPECT_EQ(studioLayerSliderParse(StudioLayerSlider::fadeOut, c.text), c.position) << c.text;
    }
    EXPECT_FALSE(studioLayerSliderTypes(StudioLayerSlider::pan));
    // A slider that takes no typed text refuses even a well-formed number.
    EXPECT_FALSE(studioLayerSliderParse(StudioLayerSlider::duck, "50"));
}

TEST(StudioLayerSliders, theFiveSlidersReadTheLayerAtTheCue) {
    StudioMix mix;
    mix.layers.resize(2);
    StudioLayer& layer = mix.layers[0];
    layer.sound.length = 10;
    layer.level = 0.4;
    layer.pan = -0.5;
    layer.fadeIn = 0.5;
    layer.duckAmount = 0.5;
    mix.layers[1].sound.name = "Whoosh";

    StudioLayerSliderState state = studioLayerSliderState(layer, mix, 3);
    EXPECT_EQ(state.volume, 0.4);
    // The pan field runs from -1 to 1 and the slider from 0 to 1, so -0.5 becomes (-0.5 + 1) / 2 =
    // 0.25.
    EXPECT_EQ(state.pan, 0.25);
    EXPECT_EQ(studioLayerSliderText(StudioLayerSlider::pan, state.pan), "L 50");
    EXPECT_DOUBLE_EQ(state.fadeIn, 0.5);
    EXPECT_EQ(state.fadeOut, 0);
    EXPECT_FALSE(state.duckShown) << "no duck target";
    // Half the duck amount reads as 12 dB down, so the full amount stands for 24 dB.
    EXPECT_EQ(studioLayerSliderText(StudioLayerSlider::duck, 0.5), "\u221212 dB");
    // 85.5 percent rounds up.
    EXPECT_EQ(studioLayerSliderText(StudioLayerSlider::volume, 0.855), "86%");

    layer.levelKeys = std::vector<StudioKey>{{0, 0.2, Ease::linear}, {1, 0.6, Ease::linear}};
    // Pan keys hold slider positions, not values of the pan field: the key value 1 is shown as 1,
    // fully right.
    layer.panKeys = std::vector<StudioKey>{{0, 1, Ease::hold}};
    // The duck slider shows once the id names a layer in the same mix, and it takes that layer's
    // name for its label.
    layer.duckUnder = mix.layers[1].id;
    state = studioLayerSliderState(layer, mix, 5);
    EXPECT_DOUBLE_EQ(state.volume, 0.4) << "the level curve halfway";
    EXPECT_EQ(state.pan, 1);
    EXPECT_TRUE(state.duckShown);
    EXPECT_EQ(state.duckName, "Lower under Whoosh");
}

TEST(StudioDetailRows, aLayerGetsItsFourRowsTheDuckAndOneRowPerEffectWithParameters) {
    StudioMix mix;
    mix.layers.resize(2);
    mix.layers[1].sound.name = "Whoosh";
    // This reference stays good through the later pop_back, which removes the other layer and does
    // not move this one. Growing the vector here could leave it dangling.
    StudioLayer& layer = mix.layers[0];
    layer.colour = 3;
    layer.duckUnder = mix.layers[1].id;
    StudioEffect echo = StudioEffect::make(StudioEffect::Kind::echo);
    echo.bypassed = true;
    layer.effects = {echo, StudioEffect::make(StudioEffect::Kind::isolateVoice),
                     StudioEffect::make(StudioEffect::Kind::distortion)};

    const auto rows = makeDetailRows(layer, mix, 0);
    std::vector<std::string> names, identifiers;
    for (const auto& row : rows) {
        names.push_back(row.name);
        identifiers.push_back(row.identifier);
        EXPECT_EQ(row.colour, 3);
        // Level and pan are the rows that can carry keys, and the extra row tip goes with exactly
        // those two.
        EXPECT_EQ(row.animatable, row.name == "Level" || row.name == "Pan") << row.name;
        EXPECT_EQ(row.rowTip.empty(), !row.animatable) << row.name;
        EXPECT_TRUE(row.tip.ends_with(" Drag or click the value to type it; double-click to reset.")) << row.name;
    }
    // Isolate voice moves its amount, the only parameter it has.
    EXPECT_EQ(names, (std::vector<std::string>{"Level", "Pan", "Fade in", "Fade out", "Lower under Whoosh", "Echo",
                                               "Isolate voice", "Distortion"}));
    EXPECT_EQ(identifiers[4], "studioDetail-Lower under Whoosh");
    EXPECT_EQ(identifiers[5], "studioDetail-Echo");
    EXPECT_EQ(rows[4].tip, "How far this layer dips while Whoosh sounds. Drag or click the value to type it; "
                           "double-click to reset.");
    EXPECT_EQ(rows[2].shape, StudioDetailShape::fadeIn);
    EXPECT_EQ(rows[3].shape, StudioDetailShape::fadeOut);
    // Resets are slider positions, so the pan's 0.5 is the centre.
    EXPECT_EQ((std::vector<double>{rows[0].reset, rows[1].reset, rows[2].reset, rows[4].reset}),
              (std::vector<double>{0.85, 0.5, 0, 0.6}));

    // The bypassed echo moves its mix and shows inactive; the distortion its drive.
    EXPECT_FALSE(rows[5].reading.active);
    EXPECT_DOUBLE_EQ(rows[5].reading.position, 0.35);
    EXPECT_DOUBLE_EQ(rows[5].reset, 0.35);
    EXPECT_EQ(detailRowText(rows[5].target, 0.35), "35%");
    EXPECT_TRUE(rows[7].reading.active);
    EXPECT_DOUBLE_EQ(rows[7].reading.position, 0.4) << "drive, not mix";

    // Once Whoosh is gone the duck row goes; an effect removed meanwhile reads its default, inactive.
    mix.layers.pop_back();
    const auto rebuilt = makeDetailRows(layer, mix, 0);
    EXPECT_EQ(rebuilt.size(), 7u);
    EXPECT_EQ(rebuilt[4].name, "Echo");
    StudioLayer withoutEffects = layer;
    withoutEffects.effects.clear();
    // The target carries the effect's kind as well as its id, so the default drive of 0.4 can
    // still be found when the effect itself is gone.
    const auto reading = readDetailRow(rows[7].target, withoutEffects, mix, 0);
    EXPECT_FALSE(reading.active);
    EXPECT_DOUBLE_EQ(reading.position, 0.4);
}

TEST(StudioDetailRows, readingsFollowKeysFadesAndTheTimeline) {
    StudioMix mix;
    mix.layers.resize(1);
    StudioLayer& layer = mix.layers[0];
    layer.sound.length = 10;
    layer.offset = 2;
    layer.fadeOut = 0.5;
    layer.levelKeys = std::vector<StudioKey>{{0, 0, Ease::linear}, {1, 1, Ease::linear}};

    // The layer starts at 2 and lasts 10, so the cue at 6 is (6 - 2) / 10 = 0.4 of the way, and a
    // curve from 0 to 1 reads the same number.
    const auto level = readDetailRow({StudioDetailKind::level}, layer, mix, 6);
    EXPECT_DOUBLE_EQ(level.position, 0.4) << "the curve at 40 % of the layer";
    EXPECT_EQ(level.keys, layer.levelKeys);
    const auto pan = readDetailRow({StudioDetailKind::pan}, layer, mix, 6);
    EXPECT_EQ(pan.position, 0.5);
    EXPECT_FALSE(pan.keys);
    const auto fade = readDetailRow({StudioDetailKind::fadeOut}, layer, mix, 6);
    EXPECT_DOUBLE_EQ(fade.position, 0.5);
    EXPECT_EQ(fade.amount, 0.5);

    mix.compositionDuration = 900;
    // A composition of 900 seconds is shown as 600, the longest timeline; the other two numbers
    // are the layer's start and its played length.
    EXPECT_EQ(detailRowSpan(layer, mix), (StudioDetailSpan{600, 2, 10}));
    mix.compositionDuration = 30;
    mix.tempo = 20;
    mix.bars = 2;
    layer.pattern = std::vector<bool>(16, true);
    // With a pattern the length comes from the bars, not from the composition's 30 seconds: 2 bars
    // of 4 beats at 2 seconds a beat are 16. At the stored tempo of 20 it would be 24.
    EXPECT_EQ(detailRowSpan(layer, mix).duration, 16) << "the tempo counts as 30";
}

TEST(StudioDetailRows, aRowsChangeWritesItsField) {
    StudioLayer layer;
    StudioEffect reverb = StudioEffect::make(StudioEffect::Kind::reverb);
    layer.effects = {reverb};
    // The last argument is the place in the layer where a key would go. Without pan keys it has no
    // effect here, and 0.25 is written to the field as 0.25 * 2 - 1 = -0.5.
    ASSERT_TRUE(applyDetailValue(layer, {StudioDetailKind::pan}, 0.25, 0.5));
    EXPECT_EQ(layer.pan, -0.5);
    ASSERT_TRUE(applyDetailValue(layer, {StudioDetailKind::fadeIn}, 0.05, 0.5));
    EXPECT_DOUBLE_EQ(layer.fadeIn, 0.01);
    ASSERT_TRUE(applyDetailValue(layer, {StudioDetailKind::duck}, 0.5, 0.5));
    EXPECT_EQ(layer.duckAmount, 0.5);
    ASSERT_TRUE(applyDetailValue(layer, {StudioDetailKind::effect, reverb.id, reverb.kind}, 0.8, 0.5));
    EXPECT_DOUBLE_EQ(layer.effects[0].values.at("mix"), 0.8);
    // The call still reports success although nothing is written, so true does not prove that a
    // value changed.
    ASSERT_TRUE(applyDetailValue(layer, {StudioDetailKind::effect, "gone", reverb.kind}, 0.1, 0.5));
    EXPECT_DOUBLE_EQ(layer.effects[0].values.at("mix"), 0.8) << "an effect that is gone takes nothing";

    // A key list that exists but is empty already counts as keyed: the change becomes its first
    // key at 0.4 and holds the slider position 0.25, not the pan value -0.5.
    layer.panKeys = std::vector<StudioKey>{};
    ASSERT_TRUE(applyDetailValue(layer, {StudioDetailKind::pan}, 0.25, 0.4));
    EXPECT_EQ(layer.pan, -0.5) << "with keys the pan itself stays";
    EXPECT_EQ(*layer.panKeys, (std::vector<StudioKey>{{0.4, 0.25}}));
}

TEST(StudioDetailRows, effectPositionsMapLogarithmicRanges) {
    StudioEffectParameter frequency{"cutoff", "Cutoff", 20, 20000, 2000, true, nullptr, ""};
    // The middle of a logarithmic range is the geometric mean: the root of 20 * 20000 is about
    // 632.46, where a linear range would give 10010.
    EXPECT_NEAR(parameterPositionOf(frequency, 632.455532), 0.5, 1e-6);
    EXPECT_EQ(parameterPositionOf(frequency, 5), 0);
    EXPECT_EQ(parameterPositionOf(frequency, 1e9), 1);
    EXPECT_EQ(parameterPositionOf(frequency, std::numeric_limits<double>::quiet_NaN()), 0);
    // A range with equal ends has no width to divide by, so its position is 0.
    StudioEffectParameter empty{"x", "X", 1, 1, 1, false, nullptr, ""};
    EXPECT_EQ(parameterPositionOf(empty, 1), 0);

    StudioLayer layer;
    StudioEffect filter = StudioEffect::make(StudioEffect::Kind::filter);
    layer.effects = {filter};
    setEffectParameterFraction(layer, filter.id, "cutoff", frequency, 0.5);
    EXPECT_NEAR(layer.effects[0].values.at("cutoff"), 632.455532, 1e-4);
    EXPECT_NEAR(effectParameterFraction(layer, filter.id, frequency), 0.5, 1e-9);
    // A missing effect reads as the parameter's default, here log(2000 / 20) / log(20000 / 20),
    // which is two thirds.
    EXPECT_NEAR(effectParameterFraction(layer, "gone", frequency), parameterDefaultFraction(frequency), 1e-12);
    EXPECT_EQ(mainEffectParameter(StudioEffect::Kind::lofi)->key, StudioEffect::parameters(StudioEffect::Kind::lofi)[0].key);
}

} // namespace
} // namespace zav
