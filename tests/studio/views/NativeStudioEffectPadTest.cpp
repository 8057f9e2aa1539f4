/*
 * Drives the tone, motion and bounce pads with synthetic strokes and keys, and checks the values
 * they store and report. The helpers take points measured upwards from the pad's bottom, turn them
 * into widget coordinates and send the events directly to the pad. A stroke is a press, moves and
 * a release, and the flag in each report tells whether the change is finished. Values stay inside
 * their ranges even when the pointer leaves the pad.
 */
#include "studio/views/NativeStudioBouncePad.h"
#include "studio/views/NativeStudioMotionPad.h"
#include "studio/views/NativeStudioXYPad.h"

#include "studio/views/StudioViewsTestSupport.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>
#include <vector>

namespace zav {
namespace {

// Pads 224 × 156 without strips work in (12, 14, 200, 128) y-up: a y-up height h is the widget's y 156 − h.
constexpr double kPadWidth = 224;
constexpr double kPadHeight = 156;

// For example padPoint(62, 46) is the widget point (62, 110). In the working area that is (62 −
// 12) / 200 = 0.25 across and (46 − 14) / 128 = 0.25 up.
QPointF padPoint(double x, double yUp) {
    return {x, kPadHeight - yUp};
}

void padMouse(QWidget& pad, QEvent::Type type, QPointF point, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Follows Qt's convention: a move has no button of its own but lists the held ones, and a
    // release names its button, which is then no longer held.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, point, pad.mapToGlobal(point), button, held, modifiers);
    QApplication::sendEvent(&pad, &event);
}

// Needs at least one point, since front and back of an empty vector are undefined. The release
// repeats the last point, so a single point makes a click.
void padStroke(QWidget& pad, const std::vector<QPointF>& points) {
    padMouse(pad, QEvent::MouseButtonPress, points.front());
    for (std::size_t i = 1; i < points.size(); ++i) {
        padMouse(pad, QEvent::MouseMove, points[i]);
    }
    padMouse(pad, QEvent::MouseButtonRelease, points.back());
}

void padKey(QWidget& pad, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(&pad, &event);
}

TEST(NativeStudioEffectPad, theTonePadFollowsThePointerAndTheArrows) {
    NativeStudioXYPad pad("Tone");
    pad.resize(kPadWidth, kPadHeight);
    EXPECT_EQ(pad.sizeHint().height(), 156);
    EXPECT_EQ(pad.toolTip(), "Tone");
    std::vector<std::tuple<double, double, bool>> changes;
    pad.setOnChange([&](double x, double y, bool ended) { changes.emplace_back(x, y, ended); });

    padStroke(pad, {padPoint(62, 46), padPoint(162, 110), padPoint(500, -40)});
    using Change = std::tuple<double, double, bool>;
    // Three points give four reports: the press and the moves with false, then the release with
    // true at the same place. The last point lies far outside and is clamped to 1 and 0.
    EXPECT_EQ(changes, (std::vector<Change>{{0.25, 0.25, false}, {0.75, 0.75, false}, {1, 0, false}, {1, 0, true}}));

    changes.clear();
    padKey(pad, Qt::Key_Right);
    // The stroke left the pad at (1, 0), so Right has no room, while Shift with an arrow moves by
    // 0.1.
    padKey(pad, Qt::Key_Up, Qt::ShiftModifier);
    padKey(pad, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(changes.size(), 3u) << "the edge holds the value and still reports";
    EXPECT_DOUBLE_EQ(std::get<0>(changes[0]), 1);
    EXPECT_DOUBLE_EQ(std::get<1>(changes[1]), 0.1);
    EXPECT_DOUBLE_EQ(std::get<0>(changes[2]), 0.9);
    EXPECT_TRUE(std::get<2>(changes[2]));

    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&pad);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->role(), QAccessible::Grouping);
    EXPECT_EQ(element->text(QAccessible::Name), "Tone");
    EXPECT_EQ(element->text(QAccessible::Value), "Brightness 90%, ring 10%");
    pad.setX(0.5);
    pad.setY(0.5);
    EXPECT_EQ(element->text(QAccessible::Value), "Brightness 50%, ring 50%");
}

TEST(NativeStudioEffectPad, aPressFocusesThePad) {
    QWidget window;
    auto* pad = new NativeStudioXYPad("Tone", &window);
    pad->resize(kPadWidth, kPadHeight);
    window.show();
    // Focus needs an active window, so the window must be on screen before the click. The click
    // goes to the window, so Qt itself finds the pad under the pointer, unlike the helpers above.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 80));
    EXPECT_TRUE(pad->hasFocus());
}

TEST(NativeStudioEffectPad, theMotionPadStoresAStrokeOnceThinnedTo48) {
    NativeStudioMotionPad pad("Motion");
    pad.resize(kPadWidth, kPadHeight);
    NativeStudioMotionPad::Path stored{{0.5, 0.5}, {0.6, 0.6}};
    pad.setPath(stored);
    int reports = 0;
    pad.setOnChange([&](const NativeStudioMotionPad::Path& path, bool ended) {
        ++reports;
        EXPECT_TRUE(ended);
        // Checked on every report, so a short stroke that reported its few points would fail here
        // too.
        EXPECT_EQ(path.size(), 48u);
    });

    // A click without movement, and a stroke that never gets 3 points away: the path stays.
    padStroke(pad, {padPoint(100, 80)});
    // The farthest of these points is 2 from the start, below the 3 needed.
    padStroke(pad, {padPoint(100, 80), padPoint(101, 81), padPoint(102, 80), padPoint(100, 82)});
    EXPECT_EQ(pad.path(), stored);
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(pad.drawing(), std::nullopt);

    // 4,000 moves 0.06 points apart keep a point every 3 points (about 80), thinned to 48 with both ends.
    padMouse(pad, QEvent::MouseButtonPress, padPoint(12, 14));
    ASSERT_TRUE(pad.drawing().has_value());
    for (int i = 1; i < 4000; ++i) {
        padMouse(pad, QEvent::MouseMove, padPoint(12 + i * 0.25 * 0.2, 14 + i * 0.25 * 0.128 * 0.98));
    }
    // While the stroke is being drawn it is not thinned yet; the cut to 48 comes on release.
    EXPECT_GT(pad.drawing()->size(), 48u);
    // The last move ended near (211.95, 139.4), so the exact corner in the stored path can only
    // come from the release point.
    padMouse(pad, QEvent::MouseButtonRelease, padPoint(212, 142));
    EXPECT_EQ(reports, 1);
    ASSERT_EQ(pad.path().size(), 48u);
    // Stored heights grow downwards: the bottom is 1 and the top 0, the reverse of the tone pad.
    EXPECT_EQ(pad.path().front(), (std::vector<double>{0, 1})) << "at the listener's side, left";
    EXPECT_EQ(pad.path().back(), (std::vector<double>{1, 0})) << "far, right";
    EXPECT_EQ(pad.drawing(), std::nullopt);
}

TEST(NativeStudioEffectPad, theBouncePadMovesTheNearerHandleByHeightOnly) {
    NativeStudioBouncePad pad("Bounce");
    pad.resize(kPadWidth, kPadHeight);
    std::vector<std::tuple<double, double, bool>> changes;
    pad.setOnChange([&](double drop, double bounciness, bool ended) { changes.emplace_back(drop, bounciness, ended); });

    StudioBounceGeometry shape = pad.geometry();
    const double floorY = shape.floorY; // 28
    // Exactly between the two handles: the drop's, dragged into the lowest quarter, then to the top.
    const QPointF between = padPoint((shape.dropHandle.x + shape.bounceHandle.x) / 2,
                                     (shape.dropHandle.y + shape.bounceHandle.y) / 2);
    padMouse(pad, QEvent::MouseButtonPress, between);
    padMouse(pad, QEvent::MouseMove, padPoint(200, floorY + 20));
    // The height alone counts: the pointer is far to the right of the handle, and 20 above the
    // floor already gives the bottom of the range. The tie at the press went to the drop, not the
    // bounce.
    EXPECT_DOUBLE_EQ(pad.drop(), 0.06);
    padMouse(pad, QEvent::MouseButtonRelease, padPoint(15, 500));
    // Above the pad the value stops at the range's top, and the bounciness keeps its 0.6.
    EXPECT_DOUBLE_EQ(pad.drop(), 0.8);
    EXPECT_DOUBLE_EQ(pad.bounciness(), 0.6);
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_FALSE(std::get<2>(changes[1]));
    EXPECT_TRUE(std::get<2>(changes[2]));

    // The bounce handle: at or above the drop's height the range's top, on or below the floor its bottom.
    shape = pad.geometry();
    padStroke(pad, {padPoint(shape.bounceHandle.x, shape.bounceHandle.y), padPoint(0, shape.dropY + 30)});
    EXPECT_DOUBLE_EQ(pad.bounciness(), 0.9);
    shape = pad.geometry();
    padStroke(pad, {padPoint(shape.bounceHandle.x, shape.bounceHandle.y), padPoint(0, floorY - 10)});
    EXPECT_DOUBLE_EQ(pad.bounciness(), 0.2);
    EXPECT_DOUBLE_EQ(pad.drop(), 0.8);

    // A drop range the logarithm cannot take leaves the drop as it is; a drop that is not a number draws.
    pad.setDropRange({0, 0.8});
    shape = pad.geometry();
    padStroke(pad, {padPoint(shape.dropHandle.x, shape.dropHandle.y), padPoint(50, 60)});
    EXPECT_DOUBLE_EQ(pad.drop(), 0.8);
    pad.setDrop(std::numeric_limits<double>::quiet_NaN());
    // Grabbing forces a paint, which has to get through with NaN in the geometry.
    EXPECT_FALSE(pad.grab().isNull());
}

} // namespace
} // namespace zav
