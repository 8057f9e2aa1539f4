/*
 * Checks when a wheel or trackpad movement scrolls a board sideways and how far it may go. Plain
 * samples go through the delta, target and axis rules first; the last test sends real wheel events
 * to a shown board and reads its horizontal scroll bar. The axis lock is the one piece of state
 * carried between events, so the order of the samples in its test matters.
 */
#include "controls/layout/NativeBoardScrollViews.h"
#include "ControlsTestSupport.h"

#include "QtTestSupport.h"

#include <QAccessible>
#include <QApplication>
#include <QScrollBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zav {
namespace {

using controls_test::kNaN;

// A mouse wheel step: it has no scroll phase, so no gesture surrounds it. The trackpad sample
// below carries a phase and can belong to a longer gesture.
WheelSample notch(double dx, double dy, bool shift = false) {
    return {Qt::NoScrollPhase, false, dx, dy, shift};
}

WheelSample pad(Qt::ScrollPhase phase, double dx, double dy, bool shift = false) {
    return {phase, true, dx, dy, shift};
}

TEST(SidewaysWheel, deltasAndTargets) {
    struct Case {
        WheelSample sample;
        std::optional<double> delta;
    };
    // Shift turns a vertical delta sideways only where there is no sideways one, so (2, −1) with
    // Shift gives 2. NaN counts as no movement in its own direction and does not spoil the other.
    const Case cases[] = {
        {notch(0, -1), std::nullopt},                 // a plain wheel is the list's
        {notch(0, -1, true), -1},                     // Shift turns it sideways
        {notch(2, 0), 2},                             // a sideways notch
        {notch(2, -1, true), 2},                      // sideways wins over vertical
        {pad(Qt::ScrollUpdate, 12, 0), std::nullopt}, // trackpads scroll by themselves
        {pad(Qt::ScrollUpdate, 0, -8, true), -8},
        {notch(kNaN, kNaN, true), std::nullopt},
        {notch(kNaN, -1, true), -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sidewaysWheelDelta(c.sample), c.delta) << c.sample.dx << "," << c.sample.dy;
    }
    // The target is the offset minus delta times step, kept between 0 and the limit: 100 + 20 =
    // 120, 690 + 20 is cut to 700, and 10 − 20 is raised to 0.
    EXPECT_EQ(sidewaysScrollTarget(100, 20, -1, 700), 120);
    EXPECT_EQ(sidewaysScrollTarget(690, 20, -1, 700), 700);
    EXPECT_EQ(sidewaysScrollTarget(10, 20, 1, 700), 0);
    EXPECT_EQ(sidewaysScrollTarget(10, 20, -1, -50), 0); // a board wider than its document stays put
    // A NaN delta leaves the offset alone. A NaN offset counts as 0, so one step leads to 20.
    EXPECT_EQ(sidewaysScrollTarget(100, 20, kNaN, 700), 100);
    EXPECT_EQ(sidewaysScrollTarget(kNaN, 20, -1, 700), 20);
}

TEST(GestureAxis, notchesDecideAloneAndGesturesKeepTheirFirstAxis) {
    NativeHorizontalScrollView board;
    // True means sideways. The answers alternate with the samples, which shows that a notch leaves
    // no lock behind for the next one.
    EXPECT_FALSE(board.lockGestureAxis(notch(0, -1)));
    EXPECT_TRUE(board.lockGestureAxis(notch(0, -1, true)));
    EXPECT_FALSE(board.lockGestureAxis(notch(0, 1)));
    EXPECT_TRUE(board.lockGestureAxis(notch(1, 0)));

    // A diagonal start with a tie locks to vertical, through later sideways movement and momentum.
    EXPECT_FALSE(board.lockGestureAxis(pad(Qt::ScrollBegin, 0, 0)));
    // The gesture has begun but has not moved, so there is no direction to lock yet.
    EXPECT_FALSE(board.gestureAxis().has_value());
    EXPECT_FALSE(board.lockGestureAxis(pad(Qt::ScrollUpdate, 5, 5)));
    EXPECT_EQ(board.gestureAxis(), NativeHorizontalScrollView::Axis::vertical);
    EXPECT_FALSE(board.lockGestureAxis(pad(Qt::ScrollUpdate, 30, 1)));
    EXPECT_FALSE(board.lockGestureAxis(pad(Qt::ScrollMomentum, 20, 0)));
    EXPECT_FALSE(board.lockGestureAxis(pad(Qt::ScrollEnd, 0, 0)));
    EXPECT_FALSE(board.gestureAxis().has_value()); // forgotten for the next gesture
    // The new gesture starts mostly sideways and stays so, even when the next update is purely
    // vertical.
    EXPECT_TRUE(board.lockGestureAxis(pad(Qt::ScrollBegin, 9, 2)));
    EXPECT_TRUE(board.lockGestureAxis(pad(Qt::ScrollUpdate, 0, 12)));
    EXPECT_TRUE(board.lockGestureAxis(pad(Qt::ScrollUpdate, kNaN, kNaN))); // no movement keeps the axis
    EXPECT_FALSE(board.lockGestureAxis(notch(kNaN, kNaN))); // a notch with no movement locks nothing
}

TEST(HorizontalScrollView, aShiftWheelScrollsSidewaysWithinTheDocument) {
    QWidget window;
    NativeHorizontalScrollView board(&window);
    board.setGeometry(0, 0, 300, 200);
    auto* document = new QWidget;
    document->resize(1000, 200);
    board.setWidget(document);
    window.resize(300, 200);
    test::showActive(window);
    EXPECT_EQ(board.accessibleName(), "Sound pools");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&board)->text(QAccessible::Help),
              "Scroll sideways to browse pools. Hold Shift when using a mouse wheel.");

    // Sent to the viewport, where a scroll area receives its wheel events. The pixel delta is
    // empty and the phase is none, as for a mouse wheel; an angle of 120 is one notch in Qt.
    const auto send = [&](QPoint angle, Qt::KeyboardModifiers modifiers) {
        const QPointF point(150, 100);
        QWheelEvent event(point, board.viewport()->mapToGlobal(point), QPoint(), angle, Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(board.viewport(), &event);
    };
    // Read from the scroll bar, so the test does not depend on the style's step.
    const int step = board.horizontalScrollBar()->singleStep();
    send({0, -120}, Qt::ShiftModifier);
    EXPECT_EQ(board.horizontalScrollBar()->value(), step);
    // Far more notches than the way needs, to run into the limit of 1000 − 300 = 700.
    for (int i = 0; i < 200; ++i) {
        send({0, -120}, Qt::ShiftModifier);
    }
    EXPECT_EQ(board.horizontalScrollBar()->value(), 700); // the document's right edge
    send({0, 120}, Qt::NoModifier);                       // plain vertical: the platform's, nothing sideways
    EXPECT_EQ(board.horizontalScrollBar()->value(), 700);
    for (int i = 0; i < 200; ++i) {
        send({120, 0}, Qt::NoModifier);
    }
    EXPECT_EQ(board.horizontalScrollBar()->value(), 0);

    // The range shrinks to nothing, and a further notch must not produce an offset beyond it.
    document->resize(200, 200); // narrower than the board: nowhere to go
    send({0, -120}, Qt::ShiftModifier);
    EXPECT_EQ(board.horizontalScrollBar()->value(), 0);
}

} // namespace
} // namespace zav
