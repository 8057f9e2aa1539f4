/*
 * Checks the rules for a layer's row: where its item and keys button lie, and how its keys are
 * found, toggled, added, removed and dragged. A pointer position is normalised against the item's
 * rectangle into a key with t across and v upwards, both held to 0…1. Adding and dragging return
 * the whole sorted key list together with the dragged key's new index, and that result is the
 * input of the next drag step.
 */
#include "studio/viewcore/StudioDetailRowRules.h"

#include <gtest/gtest.h>

#include <vector>

namespace zav {
namespace {

using Ease = StudioKey::Ease;

// 100 points a second on a 1,236-point row: a layer at 2 s lasting 1.5 s is 150 points from x 420.
const StudioTimelineMapping kRowMapping(1236, 10, {0, 1});

std::vector<double> keyTimes(const std::vector<StudioKey>& keys) {
    std::vector<double> times;
    for (const StudioKey& key : keys) {
        times.push_back(key.t);
    }
    return times;
}

TEST(StudioDetailRowRules, theExtentTheButtonAndTheEditingArea) {
    EXPECT_EQ(detailRowItemRect(kRowMapping, 2, 1.5, 32), (StudioRect{420, 5, 150, 22}));
    EXPECT_EQ(detailRowBlockRect(kRowMapping, 2, 1.5, 32), (StudioRect{420, 9, 150, 14}));
    // A layer that lasts no time still gets 6 points, so there is something to see and hit.
    EXPECT_EQ(detailRowItemRect(kRowMapping, 2, 0, 32).width, 6);
    EXPECT_EQ(detailRowKeysButton(32), (StudioRect{10, 10, 12, 12}));
    // The hit area is larger than the drawn button by 4 points at the sides and 6 above and below.
    EXPECT_EQ(detailRowKeysButtonHitArea(32), (StudioRect{6, 4, 20, 24}));
    EXPECT_EQ(detailRowKeyEditingArea({420, 5, 150, 22}), (StudioRect{414, 1, 162, 30}));
}

TEST(StudioDetailRowRules, keysMapToPointsAndPointsBackClamped) {
    const StudioRect item{420, 5, 150, 22};
    EXPECT_EQ(detailRowKeyPoint(item, {0.5, 0.5}), (StudioCanvasPoint{495, 16}));
    EXPECT_EQ(detailRowNormalisedKey(item, 495, 16), (StudioKey{0.5, 0.5, Ease::smooth}));
    // The point lies in the editing area's margin, 6 points left of the item and 4 above it, so it
    // is a valid place to click but has to clamp to t 0 and v 1.
    EXPECT_EQ(detailRowNormalisedKey(item, 414, 1), (StudioKey{0, 1, Ease::smooth})) << "the margins clamp";
    EXPECT_EQ(detailRowNormalisedKey(item, 2000, 500), (StudioKey{1, 0, Ease::smooth}));
    // An item a point wide or less takes the raw difference.
    EXPECT_EQ(detailRowNormalisedKey({420, 5, 1, 1}, 420.5, 5.75), (StudioKey{0.5, 0.25, Ease::smooth}));
}

TEST(StudioDetailRowRules, aClickTakesTheFirstKeyWithinSevenPoints) {
    const StudioRect item{420, 5, 150, 22};
    // The keys sit at x 435 and 438. From 444 the first is 9 points away and the second 6; from
    // 446 the nearer is 8 away, so neither is hit.
    const std::vector<StudioKey> keys{{0.1, 0.5}, {0.12, 0.5}};
    EXPECT_EQ(detailRowKeyNear(keys, item, 437, 16), 0u) << "both are near: the earlier in the list";
    EXPECT_EQ(detailRowKeyNear(keys, item, 444, 16), 1u);
    EXPECT_EQ(detailRowKeyNear(keys, item, 446, 16), std::nullopt);
}

TEST(StudioDetailRowRules, theToggleAsksForNoneOrAFlatPairAndRemovingTheLastGivesNone) {
    // An empty list still counts as keys being on; only an absent list means off. That is why
    // removing the last key must give no list rather than an empty one.
    EXPECT_EQ(detailRowKeysToggle(std::vector<StudioKey>{}, 0.3), std::nullopt) << "keys present: keys off";
    EXPECT_EQ(detailRowKeysToggle(std::nullopt, 0.3),
              (std::vector<StudioKey>{{0, 0.3, Ease::smooth}, {1, 0.3, Ease::smooth}}));
    EXPECT_EQ(detailRowKeysWithout({{0.5, 0.5}}, 0), std::nullopt);
    EXPECT_EQ(detailRowKeysWithout({{0.2, 0.5}, {0.5, 0.5}}, 0), (std::vector<StudioKey>{{0.5, 0.5}}));
}

TEST(StudioDetailRowRules, aNewKeyIsSortedInAndADraggedKeyStaysItselfPastItsNeighbours) {
    const StudioRect item{420, 5, 150, 22};
    const StudioKeyDrag added = detailRowAddKey({{0, 0.5}, {1, 0.5}}, item, 495, 16);
    EXPECT_EQ(keyTimes(added.keys), (std::vector<double>{0, 0.5, 1}));
    EXPECT_EQ(added.dragged, 1u);
    EXPECT_EQ(added.keys[1].ease, Ease::smooth);
    const StudioKeyDrag inMargin = detailRowAddKey({{0.2, 0.5}, {0.8, 0.5}}, item, 416, 2);
    EXPECT_EQ(inMargin.keys.front(), (StudioKey{0, 1, Ease::smooth}));
    EXPECT_EQ(inMargin.dragged, 0u) << "the clamped new key, not the last one, is dragged";

    StudioKeyDrag drag{{{0.2, 0.5, Ease::hold}, {0.5, 0.5}, {0.8, 0.5}}, 0};
    // The sort moves the key from index 0 to 1, so the returned index must be carried into the
    // next step; the old index would pick up the key at 0.5.
    drag = detailRowDragKey(drag, item, 420 + 0.6 * 150, 16);
    EXPECT_EQ(keyTimes(drag.keys), (std::vector<double>{0.5, 0.6, 0.8}));
    EXPECT_EQ(drag.dragged, 1u);
    EXPECT_EQ(drag.keys[1].ease, Ease::hold) << "the dragged key keeps its ease";
    drag = detailRowDragKey(drag, item, 420 + 0.9 * 150, 16);
    EXPECT_EQ(keyTimes(drag.keys), (std::vector<double>{0.5, 0.8, 0.9}));
    EXPECT_EQ(drag.dragged, 2u);
    drag = detailRowDragKey(drag, item, 5000, -300);
    EXPECT_EQ(drag.keys[2], (StudioKey{1, 1, Ease::hold})) << "far outside clamps to the corner";

    // Two keys dragged onto the same time keep their order.
    StudioKeyDrag same{{{0.2, 0.5}, {0.5, 0.5}}, 1};
    // The pointer maps to t 0.2 and v 0.8, the time of the resting key. The resting key's v of 0.5
    // at index 0 shows that the tie did not swap them.
    same = detailRowDragKey(same, item, 420 + 0.2 * 150, 5 + 22 * 0.2);
    EXPECT_EQ(same.keys[0].v, 0.5);
    EXPECT_EQ(same.dragged, 1u);
}

TEST(StudioDetailRowRules, theKeyCurveHasAPointEveryThreePoints) {
    const std::vector<StudioKey> flat{{0, 0.4}, {1, 0.4}};
    const std::vector<StudioCanvasPoint> curve = detailRowKeyCurve(flat, {100, 0, 30, 10});
    // 30 points ÷ 3 give ten segments and so eleven points. At v 0.4 each y is 10 × (1 − 0.4) = 6.
    ASSERT_EQ(curve.size(), 11u);
    EXPECT_DOUBLE_EQ(curve.front().x, 100);
    EXPECT_DOUBLE_EQ(curve.back().x, 130);
    EXPECT_DOUBLE_EQ(curve[5].y, 6);
    // A width of 3 points would give one segment, which is raised to two.
    EXPECT_EQ(detailRowKeyCurve(flat, {100, 0, 3, 10}).size(), 3u) << "at least two segments";
}

} // namespace
} // namespace zav
