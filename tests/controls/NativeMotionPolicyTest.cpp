/*
 * Tests how a motion is chosen: a policy combines whether the view is on screen, whether Reduce
 * Motion is set and what kind of change it is into a mode, a duration and an exit flag. decide is
 * checked as a table, resolve with real widgets whose visibility is changed step by step, and
 * motionCurve by its control points and its course. The last test confirms that window effects are
 * off in a test run.
 */
#include "controls/motion/NativeMotionPolicy.h"

#include "QtTestSupport.h"
#include "design/SystemAccessibility.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

namespace zav {
namespace {

using Mode = NativeMotionPolicy::Mode;
using Kind = NativeMotionKind;

TEST(NativeMotionPolicy, decidesByScreenReduceMotionAndKind) {
    struct Case {
        bool onScreen;
        bool reduceMotion;
        Kind kind;
        NativeMotionPolicy expected;
    };
    // Being off screen outranks Reduce Motion, as the row with false and true shows. The exit flag
    // follows the kind in all three modes, even where the duration is 0.
    const Case cases[] = {
        {true, false, Kind::feedback, {Mode::full, 0.14, false}},
        {true, false, Kind::reveal, {Mode::full, 0.25, false}},
        {true, false, Kind::exit, {Mode::full, 0.15, true}},
        {true, false, Kind::layout, {Mode::full, 0.3, false}},
        {true, true, Kind::feedback, {Mode::crossfade, 0.1, false}},
        {true, true, Kind::layout, {Mode::crossfade, 0.1, false}},
        {true, true, Kind::exit, {Mode::crossfade, 0.1, true}},
        {false, false, Kind::reveal, {Mode::immediate, 0, false}},
        {false, true, Kind::layout, {Mode::immediate, 0, false}},
        {false, false, Kind::exit, {Mode::immediate, 0, true}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NativeMotionPolicy::decide(c.onScreen, c.reduceMotion, c.kind), c.expected)
            << c.onScreen << c.reduceMotion << static_cast<int>(c.kind);
    }
}

class NativeMotionPolicyOnScreen : public ::testing::Test {
protected:
    // The settings object is shared, so default settings are restored for the tests that follow.
    void TearDown() override { SystemAccessibility::shared().setSettings({}); }
};

TEST_F(NativeMotionPolicyOnScreen, onlyAShownViewInAVisibleWindowMoves) {
    QWidget window;
    window.resize(200, 100);
    QWidget container(&window);
    // Three levels, so the ancestor can be hidden while the view is not. Being locals, the
    // children are destroyed before their parents, which keeps a parent from deleting them.
    QWidget view(&container);
    EXPECT_FALSE(isOnScreen(nullptr));
    EXPECT_FALSE(isOnScreen(&view)) << "a window never shown";

    test::showActive(window);
    EXPECT_TRUE(isOnScreen(&view));
    EXPECT_EQ(NativeMotionPolicy::resolve(&view, Kind::reveal),
              (NativeMotionPolicy{Mode::full, 0.25, false}));

    view.hide();
    EXPECT_FALSE(isOnScreen(&view)) << "a hidden view";
    // Each obstacle is removed before the next is set up, so every failed check has a single
    // cause: here only the container is hidden.
    view.show();
    container.hide();
    EXPECT_FALSE(isOnScreen(&view)) << "a view under a hidden ancestor";
    container.show();

    window.showMinimized();
    test::runPostedEvents();
    EXPECT_FALSE(isOnScreen(&view)) << "a minimised window";
    // Restored before it is hidden, so that the hidden state and not the minimised one is what
    // gets tested.
    window.showNormal();
    window.hide();
    EXPECT_FALSE(isOnScreen(&view)) << "a hidden window";
    EXPECT_EQ(NativeMotionPolicy::resolve(&view, Kind::exit), (NativeMotionPolicy{Mode::immediate, 0, true}));
    EXPECT_EQ(NativeMotionPolicy::resolve(nullptr, Kind::feedback),
              (NativeMotionPolicy{Mode::immediate, 0, false}));
}

TEST_F(NativeMotionPolicyOnScreen, reduceMotionTurnsEveryKindIntoAShortCrossfade) {
    QWidget window;
    test::showActive(window);
    EXPECT_TRUE(allowsFullMotion(&window));
    SystemAccessibility::shared().setReduceMotion(true);
    EXPECT_FALSE(allowsFullMotion(&window));
    for (const Kind kind : {Kind::feedback, Kind::reveal, Kind::exit, Kind::layout}) {
        const NativeMotionPolicy policy = NativeMotionPolicy::resolve(&window, kind);
        EXPECT_EQ(policy.mode, Mode::crossfade);
        EXPECT_DOUBLE_EQ(policy.duration, 0.1);
        EXPECT_EQ(policy.exiting, kind == Kind::exit);
    }
}

TEST(NativeMotionPolicy, curvesAreTheEntryAndExitBeziers) {
    struct Case {
        bool exiting;
        QPointF c1, c2;
    };
    for (const Case& c : {Case{false, {0.22, 1.0}, {0.36, 1.0}}, Case{true, {0.42, 0.0}, {1.0, 1.0}}}) {
        const QEasingCurve curve = motionCurve(c.exiting);
        ASSERT_EQ(curve.type(), QEasingCurve::BezierSpline);
        const QList<QPointF> points = curve.toCubicSpline();
        // A spline is listed as two control points and an end point for each segment, so three
        // points mean a single segment.
        ASSERT_EQ(points.size(), 3);
        EXPECT_EQ(points[0], c.c1);
        EXPECT_EQ(points[1], c.c2);
        EXPECT_EQ(points[2], QPointF(1, 1));
    }
    // The entry curve is well past half-way at a quarter of its time; the exit curve barely started.
    EXPECT_GT(motionCurve(false).valueForProgress(0.25), 0.6);
    // At a quarter of the time the entry curve has reached about 0.77 and the exit curve about
    // 0.09, so both limits leave some room.
    EXPECT_LT(motionCurve(true).valueForProgress(0.25), 0.15);
}

TEST(NativeMotionPolicy, windowsDoNotAnimateInATestRun) {
    EXPECT_FALSE(windowMotionAllowed());
    EXPECT_FALSE(QApplication::isEffectEnabled(Qt::UI_AnimateMenu));
    EXPECT_FALSE(QApplication::isEffectEnabled(Qt::UI_FadeTooltip));
}

} // namespace
} // namespace zav
