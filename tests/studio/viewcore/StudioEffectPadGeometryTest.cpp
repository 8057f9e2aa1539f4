/*
 * Checks the geometry behind three effect pads: a tone pad, a drawn motion path and a bounce
 * editor. They share one padded rectangle whose y grows upwards, so view positions are flipped
 * before use. The bounce part runs both ways: bounceGeometry places the handles from a drop and a
 * bounciness, and bounceDropAt and bouncinessAt read those values back from a handle's height. Its
 * arcs and ticks are built from the schedule stored in that geometry, so all of them share one
 * time scale.
 */
#include "studio/viewcore/StudioEffectPadGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace zav {
namespace {

// A 224 × 156 pad without strips works in (12, 14, 200, 128), y-up.
const StudioRect kPad = effectPadRect(224, 156, false, false);

TEST(StudioEffectPadGeometry, thePadRectAndItsClampedPoints) {
    EXPECT_EQ(kPad, (StudioRect{12, 14, 200, 128}));
    // Each strip takes 20 points of height. The second flag's strip also raises the pad's bottom
    // from 14 to 34, as y is measured from below; the first flag's strip only lowers the top.
    EXPECT_EQ(effectPadRect(224, 156, true, true), (StudioRect{12, 34, 200, 88}));
    EXPECT_EQ(effectPadRect(224, 156, false, true), (StudioRect{12, 34, 200, 108}));
    EXPECT_DOUBLE_EQ(padYUp(20, 156), 136);
    EXPECT_EQ(effectPadNormalisedPoint(kPad, 112, 78), (StudioCanvasPoint{0.5, 0.5}));
    EXPECT_EQ(effectPadNormalisedPoint(kPad, -40, 500), (StudioCanvasPoint{0, 1}));
    // A pad less than a point wide is not divided by its size: 12.25 − 12 gives 0.25 directly.
    EXPECT_EQ(effectPadNormalisedPoint({12, 14, 0.5, 0.5}, 12.25, 13), (StudioCanvasPoint{0.25, 0}));
}

TEST(StudioEffectPadGeometry, theTonePadsKeysValueTextAndCurve) {
    // The second argument chooses the direction and the third the large step of 0.1 in place of
    // 0.02.
    EXPECT_DOUBLE_EQ(xyPadStep(0.5, true, false), 0.52);
    EXPECT_DOUBLE_EQ(xyPadStep(0.5, false, true), 0.4);
    EXPECT_DOUBLE_EQ(xyPadStep(0.99, true, true), 1) << "held at the edge";
    EXPECT_DOUBLE_EQ(xyPadStep(0.01, false, false), 0);
    EXPECT_EQ(xyPadAccessibilityValue(0.5, 0.5), "Brightness 50%, ring 50%");
    EXPECT_EQ(xyPadAccessibilityValue(0.125, 0.995), "Brightness 13%, ring 100%");

    const StudioToneCurve atLeft = xyPadToneCurve(0, 0);
    EXPECT_EQ(atLeft.flatEnd, (StudioCanvasPoint{0, 0.3})) << "no flat segment at x 0";
    EXPECT_DOUBLE_EQ(atLeft.fall.to.x, 0.18);
    EXPECT_NEAR(atLeft.rise.to.y, 0.366, 1e-12);
    const StudioToneCurve atRight = xyPadToneCurve(1, 1);
    EXPECT_DOUBLE_EQ(atRight.fall.to.x, 1);
    EXPECT_NEAR(atRight.rise.to.y, 0.696, 1e-12);
}

TEST(StudioEffectPadGeometry, strokesKeepPointsThreeApartAndThinTo48) {
    StudioMotionStroke stroke;
    EXPECT_TRUE(stroke.offer(kPad, 112, 142));
    EXPECT_FALSE(stroke.offer(kPad, 113, 141));
    // (114, 141) is about 2.2 points from the kept (112, 142). Measuring from the last offered
    // point instead would drop every small step of a slow stroke, however far it travelled.
    EXPECT_FALSE(stroke.offer(kPad, 114, 141)) << "still closer than 3 points to the kept one";
    EXPECT_TRUE(stroke.offer(kPad, 115, 142)) << "a slow stroke keeps a point each 3 points";
    // Path points count y from the top down, the reverse of the pad, so the pad's top at 142
    // becomes 0.
    EXPECT_EQ(stroke.points().front(), (StudioPathPoint{0.5, 0})) << "the top is far";
    EXPECT_EQ(stroke.points().size(), 2u);

    std::vector<StudioPathPoint> points;
    for (int i = 0; i < 4000; ++i) {
        points.push_back({i / 3999.0, 0.5});
    }
    const std::vector<StudioPathPoint> thinned = resampleMotionPath(points);
    ASSERT_EQ(thinned.size(), 48u);
    EXPECT_EQ(thinned.front(), points.front());
    EXPECT_EQ(thinned.back(), points.back());
    EXPECT_EQ(thinned[1], points[85]) << "trunc(1 / 47 × 3999)";
    points.resize(48);
    // A path of 48 points or fewer comes back unchanged.
    EXPECT_EQ(resampleMotionPath(points), points);
    EXPECT_EQ(motionPathPointInPad(kPad, {0.5, 1}), (StudioCanvasPoint{112, 14})) << "the listener's point";
}

TEST(StudioEffectPadGeometry, bounceGeometryAndItsInverse) {
    const StudioPadRange drops{0.06, 0.8};
    const StudioBounceGeometry shape = bounceGeometry(kPad, 0.3, 0.6, drops);
    const std::vector<BouncePoint> schedule = bounceSchedule(0.3, 0.6);
    EXPECT_EQ(shape.schedule, schedule);
    EXPECT_DOUBLE_EQ(shape.scale, 200 / (schedule.back().time + 0.04));
    EXPECT_DOUBLE_EQ(shape.floorY, 28);
    // The drop is placed on a logarithmic scale over the upper three quarters of the 106 points
    // above the floor. For 0.3 in 0.06…0.8 the position is about 0.62, which puts dropY near 104.
    const double position = std::log(0.3 / 0.06) / std::log(0.8 / 0.06);
    EXPECT_DOUBLE_EQ(shape.dropY, 28 + 106 * (0.25 + 0.75 * position));
    EXPECT_DOUBLE_EQ(shape.dropHandle.x, 12 + shape.scale * 0.15);
    // The handle stands at the bounciness squared, 0.6 × 0.6 = 0.36 of the drop's height, so
    // bouncinessAt has to take a square root to get 0.6 back.
    EXPECT_DOUBLE_EQ(shape.bounceHandle.y, 28 + (shape.dropY - 28) * 0.36);

    // The drop's height read back gives the drop; the lowest quarter gives the lowest drop.
    EXPECT_NEAR(*bounceDropAt(shape.dropY, shape.floorY, kPad.height, drops), 0.3, 1e-12);
    // 20 points above the floor is less than a quarter of 106, below the scale's start.
    EXPECT_DOUBLE_EQ(*bounceDropAt(28 + 20, 28, kPad.height, drops), 0.06);
    EXPECT_DOUBLE_EQ(*bounceDropAt(1000, 28, kPad.height, drops), 0.8);
    // The bounciness: at the drop's height the range's top, on the floor its bottom.
    const StudioPadRange bounces{0.2, 0.9};
    const double rise = shape.dropY - shape.floorY;
    EXPECT_DOUBLE_EQ(*bouncinessAt(shape.dropY, 28, rise, bounces), 0.9);
    EXPECT_DOUBLE_EQ(*bouncinessAt(20, 28, rise, bounces), 0.2);
    EXPECT_NEAR(*bouncinessAt(shape.bounceHandle.y, 28, rise, bounces), 0.6, 1e-12);

    // A range the logarithm cannot take leaves the value as it is.
    EXPECT_EQ(bounceDropAt(60, 28, 128, {0, 0.8}), std::nullopt);
    EXPECT_EQ(bounceDropAt(60, 28, 128, {0.8, 0.8}), std::nullopt);
    EXPECT_EQ(bounceDropAt(60, 28, 128, {0.9, 0.1}), std::nullopt);
    EXPECT_EQ(bouncinessAt(60, 28, 50, {0.9, 0.1}), std::nullopt);
    const StudioBounceGeometry odd = bounceGeometry(kPad, 0.3, 0.6, {0, 0.8});
    // Drawing still needs a height, so an unusable range puts the drop at the lowest quarter
    // instead of giving nothing.
    EXPECT_DOUBLE_EQ(odd.dropY, 28 + 106 * 0.25);

    // A drop that is not a number draws no arcs and puts its handle at the left.
    const StudioBounceGeometry broken = bounceGeometry(kPad, std::numeric_limits<double>::quiet_NaN(), 0.6, drops);
    EXPECT_TRUE(bounceArcs(kPad, broken, std::numeric_limits<double>::quiet_NaN()).empty());
    EXPECT_DOUBLE_EQ(broken.dropHandle.x, 12);
    EXPECT_TRUE(std::isfinite(broken.dropY));
}

TEST(StudioEffectPadGeometry, handlesArcsTicksAndCaptions) {
    const StudioBounceGeometry shape = bounceGeometry(kPad, 0.3, 0.6, {0.06, 0.8});
    EXPECT_EQ(bounceHandleNear(shape, shape.dropHandle.x, shape.dropHandle.y), StudioBounceHandle::drop);
    EXPECT_EQ(bounceHandleNear(shape, shape.bounceHandle.x, shape.bounceHandle.y), StudioBounceHandle::bounce);
    const double midX = (shape.dropHandle.x + shape.bounceHandle.x) / 2;
    const double midY = (shape.dropHandle.y + shape.bounceHandle.y) / 2;
    // The midpoint is equally far from both handles, so the order of the comparison decides.
    EXPECT_EQ(bounceHandleNear(shape, midX, midY), StudioBounceHandle::drop) << "a tie takes the drop";

    const std::vector<StudioCubic> arcs = bounceArcs(kPad, shape, 0.3);
    ASSERT_EQ(arcs.size(), shape.schedule.size() - 1);
    // The first arc is as long as the drop: its control points stand 4/3 as high, so it peaks at it.
    EXPECT_NEAR(arcs[0].control1.y, 28 + (shape.dropY - 28) * 4 / 3, 1e-9);
    const std::vector<StudioBounceTick> ticks = bounceTicks(kPad, shape);
    ASSERT_EQ(ticks.size(), shape.schedule.size());
    EXPECT_DOUBLE_EQ(ticks[0].top, 27);
    EXPECT_DOUBLE_EQ(ticks[0].bottom, 18);
    // With y upwards, a higher bottom under the same top means a shorter tick.
    EXPECT_GT(ticks[2].bottom, ticks[1].bottom) << "later bounces hang shorter ticks";

    // The argument counts schedule entries, and the first is the drop's own landing, so bounces
    // are one fewer.
    EXPECT_EQ(bounceCaption(1), "0 bounces");
    EXPECT_EQ(bounceCaption(2), "1 bounce");
    EXPECT_EQ(bounceCaption(5), "4 bounces");
}

} // namespace
} // namespace zav
