/*
 * Drives the studio slider with synthetic mouse, key, wheel and accessibility input and checks its
 * value along with the reports it sends. A report carries a flag: changes during a gesture come
 * with false, and the end of the gesture comes with true. At the fixture's width of 200 points, a
 * press at x gives x / 200, so positions can be read as values. Time runs only when a test
 * advances the manual queue, which makes the delayed report after scrolling exact.
 */
#include "studio/views/NativeStudioSlider.h"

#include "StudioViewsTestSupport.h"
#include "platform/ManualMainQueue.h"
#include "studio/views/StudioInlineEditor.h"

#include "QtTestSupport.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QTest>

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace zav {
namespace {

struct Report {
    double value;
    bool final;
};

class NativeStudioSliderTest : public ::testing::Test {
protected:
    NativeStudioSliderTest() {
        slider.resize(200, 30);
        slider.setOnChange([this](double value, bool final) { reports.push_back({value, final}); });
    }

    static QString percent(double value) { return QString::number(qRound(value * 100)) + "%"; }

    // Declared before the slider, which is built with it, so that the queue is destroyed after the
    // slider.
    ManualMainQueue queue;
    NativeStudioSlider slider{"Level", 0.3, percent, queue};
    std::vector<Report> reports;
    test::StudioFeedbackCounter feedback;
};

TEST_F(NativeStudioSliderTest, aPressSetsThePositionAndDragsSnapToTicks) {
    // Position 0 is itself a tick, so this press already gives the first of the two haptics
    // counted below.
    test::sendMouse(slider, QEvent::MouseButtonPress, 0);
    EXPECT_EQ(slider.value(), 0);
    EXPECT_TRUE(slider.dragging());
    test::sendMouse(slider, QEvent::MouseMove, 104); // 0.52, 4 points from 0.5
    EXPECT_EQ(slider.value(), 0.5);
    EXPECT_EQ(feedback.haptics, 2) << "0 and 0.5 were each reached once";
    test::sendMouse(slider, QEvent::MouseMove, 103);
    EXPECT_EQ(feedback.haptics, 2);
    test::sendMouse(slider, QEvent::MouseMove, 106); // 0.53, 6 points away
    EXPECT_DOUBLE_EQ(slider.value(), 0.53);
    EXPECT_FALSE(slider.snapped());
    test::sendMouse(slider, QEvent::MouseMove, 103);
    EXPECT_EQ(slider.value(), 0.5);
    EXPECT_EQ(feedback.haptics, 3) << "snapping again is a new haptic";
    // Position 104 snapped to 0.5 at the start of this drag; with Alt held the same position gives
    // its true value.
    test::sendMouse(slider, QEvent::MouseMove, 104, Qt::AltModifier);
    EXPECT_DOUBLE_EQ(slider.value(), 0.52) << "Alt does not snap";
    test::sendMouse(slider, QEvent::MouseButtonRelease, 260);
    // 260 / 200 = 1.3 is limited to 1. The release also clears the snapped state.
    EXPECT_EQ(slider.value(), 1);
    EXPECT_FALSE(slider.dragging());
    EXPECT_FALSE(slider.snapped());
    ASSERT_FALSE(reports.empty());
    EXPECT_TRUE(reports.back().final);
    for (std::size_t i = 0; i + 1 < reports.size(); ++i) {
        EXPECT_FALSE(reports[i].final);
    }
}

TEST_F(NativeStudioSliderTest, tinySlidersAndOddTicksStayWithinZeroToOne) {
    for (const int width : {0, 1}) {
        slider.resize(width, 30);
        // These ticks lie outside the range and must attract nothing. At width 1 the first one is
        // only one point from the press, closer than the 4 points that snapped above.
        slider.setTicks({-0.5, 1.5});
        test::sendMouse(slider, QEvent::MouseButtonPress, 0.5);
        test::sendMouse(slider, QEvent::MouseButtonRelease, 0.5);
        // A width of 0 counts as 1, which avoids a division by zero: 0.5 / 1 = 0.5. The drag to 30
        // is then limited to 1.
        EXPECT_EQ(slider.value(), 0.5) << width;
        test::dragThrough(slider, 0.5, {30});
        EXPECT_EQ(slider.value(), 1) << width;
    }
    slider.setTicks({});
    slider.resize(200, 30);
    test::dragThrough(slider, 101, {});
    // 101 / 200 = 0.505 is one point from the middle, where a tick would have caught it.
    EXPECT_DOUBLE_EQ(slider.value(), 0.505) << "without ticks nothing snaps";
    EXPECT_EQ(feedback.haptics, 0);
}

TEST_F(NativeStudioSliderTest, fineDragsOnTheValueTextMoveByTheirRate) {
    slider.setParse([](const QString& text) -> std::optional<double> {
        bool ok = false;
        const double value = QString(text).remove('%').toDouble(&ok);
        return ok ? std::optional<double>(value / 100) : std::nullopt;
    });
    const double x = slider.valueHitRect().center().x();
    struct Case {
        Qt::KeyboardModifiers modifiers;
        double change;
    };
    // Each drag covers 10 points. Plain drags move 0.005 a point, Shift 0.02 and Alt 0.001, and
    // Alt wins when both keys are held. The Shift case ends on 0.5, a tick in a normal drag, and
    // still gives no haptic.
    for (const Case& c : {Case{Qt::NoModifier, 0.05}, Case{Qt::ShiftModifier, 0.2}, Case{Qt::AltModifier, 0.01},
                          Case{Qt::AltModifier | Qt::ShiftModifier, 0.01}}) {
        slider.setValue(0.3);
        reports.clear();
        test::dragThrough(slider, x - 10, {x - 8, x - 4, x}, c.modifiers);
        EXPECT_NEAR(slider.value(), 0.3 + c.change, 1e-9);
        ASSERT_FALSE(reports.empty());
        EXPECT_TRUE(reports.back().final);
        EXPECT_EQ(slider.editor(), nullptr);
        EXPECT_EQ(feedback.haptics, 0) << "fine drags never snap";
    }

    // Back within 3 points after going further: a final report, no editor.
    slider.setValue(0.3);
    reports.clear();
    test::dragThrough(slider, x, {x + 5, x + 1});
    // The change follows the final distance of 1 point: 0.3 + 0.005. Having once gone 5 points
    // away, the gesture stays a drag and does not turn into a click on the way back.
    EXPECT_NEAR(slider.value(), 0.305, 1e-9);
    EXPECT_TRUE(reports.back().final);
    EXPECT_EQ(slider.editor(), nullptr);

    // Never beyond 3 points: a click on the value types a value.
    reports.clear();
    test::dragThrough(slider, x, {x + 2});
    EXPECT_TRUE(reports.empty());
    ASSERT_NE(slider.editor(), nullptr);
    // The editor starts with the formatted value: the click left 0.305 as it was, and percent()
    // rounds it to 31.
    EXPECT_EQ(slider.editor()->text(), "31%");
    EXPECT_EQ(slider.editor()->geometry(), QRect(104, 5, 88, 20));
}

TEST_F(NativeStudioSliderTest, typedValuesAreClampedAndBadTextBeeps) {
    slider.setParse([](const QString& text) -> std::optional<double> {
        bool ok = false;
        const double value = text.toDouble(&ok);
        return ok ? std::optional<double>(value) : std::nullopt;
    });
    slider.beginEditing();
    slider.editor()->setText("1.7");
    slider.commitEditing();
    EXPECT_EQ(slider.value(), 1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].final);
    EXPECT_EQ(slider.editor(), nullptr);

    for (const char* text : {"loud", "nan", "inf"}) {
        slider.beginEditing();
        slider.editor()->setText(text);
        slider.commitEditing();
        EXPECT_EQ(slider.value(), 1) << text;
    }
    EXPECT_EQ(feedback.beeps, 3);
    EXPECT_EQ(reports.size(), 1u);

    slider.beginEditing();
    slider.editor()->setText("0.2");
    // The key goes to the editor, not the slider, as the editor has to handle Escape and Return
    // itself.
    QTest::keyClick(slider.editor(), Qt::Key_Escape);
    EXPECT_EQ(slider.editor(), nullptr);
    EXPECT_EQ(slider.value(), 1) << "Escape keeps the old value silently";
    EXPECT_EQ(feedback.beeps, 3);

    slider.beginEditing();
    slider.editor()->setText("0.25");
    QTest::keyClick(slider.editor(), Qt::Key_Return);
    EXPECT_EQ(slider.value(), 0.25);

    // Without a parse function a commit only beeps.
    slider.setParse({});
    slider.beginEditing();
    slider.commitEditing();
    EXPECT_EQ(feedback.beeps, 4);
}

TEST_F(NativeStudioSliderTest, aDoubleClickRestoresTheResetValue) {
    std::optional<double> reset = 0.85;
    // The function is asked at each double click. The lambda holds the local by reference, so
    // clearing it below changes the next answer.
    slider.setResetValue([&reset] { return reset; });
    test::sendMouse(slider, QEvent::MouseButtonPress, 20);
    test::sendMouse(slider, QEvent::MouseButtonRelease, 20);
    // Qt delivers a double click as press, release, double click, release. The first press sets 20
    // / 200 = 0.1, the double click replaces that with 0.85, and the last release must not bring
    // 0.1 back.
    test::sendMouse(slider, QEvent::MouseButtonDblClick, 20);
    test::sendMouse(slider, QEvent::MouseButtonRelease, 20);
    EXPECT_EQ(slider.value(), 0.85);
    EXPECT_TRUE(reports.back().final);
    EXPECT_FALSE(slider.dragging());

    reset.reset(); // the second click acts as a press
    test::sendMouse(slider, QEvent::MouseButtonDblClick, 20);
    test::sendMouse(slider, QEvent::MouseButtonRelease, 20);
    EXPECT_EQ(slider.value(), 0.1);
}

TEST_F(NativeStudioSliderTest, arrowsAndAssistiveActionsStepByAFiftieth) {
    slider.setValue(0.98);
    QTest::keyClick(&slider, Qt::Key_Right);
    EXPECT_EQ(slider.value(), 1);
    EXPECT_TRUE(reports.back().final);
    QTest::keyClick(&slider, Qt::Key_Up);
    QTest::keyClick(&slider, Qt::Key_Down);
    // The single report is the one from the Right key, which also shows that setValue() reports
    // nothing.
    EXPECT_EQ(reports.size(), 1u) << "up and down are not the slider's";
    QTest::keyClick(&slider, Qt::Key_Left, Qt::ShiftModifier);
    // With Shift the step is 0.05, from 1 to 0.95; the accessible decrease below takes off the
    // same amount.
    EXPECT_DOUBLE_EQ(slider.value(), 0.95);

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&slider);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Slider);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Level");
    EXPECT_EQ(accessible->text(QAccessible::Value), "95%");
    accessible->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_DOUBLE_EQ(slider.value(), 0.9);
    EXPECT_EQ(slider.objectName(), "studioSlider-Level");
}

TEST_F(NativeStudioSliderTest, horizontalScrollingReportsFinallyAfterItStops) {
    slider.setValue(0.5);
    EXPECT_TRUE(test::sendWheel(slider, QPoint(10, 0), QPoint()));
    // Ten points of pixel scrolling take 0.015 off the value, and a wheel step of -120 then adds
    // 0.02.
    EXPECT_DOUBLE_EQ(slider.value(), 0.485);
    EXPECT_FALSE(reports.back().final);
    queue.advance(0.2);
    EXPECT_TRUE(test::sendWheel(slider, QPoint(), QPoint(-120, 0))); // one wheel step to the left
    EXPECT_DOUBLE_EQ(slider.value(), 0.505);
    queue.advance(0.2);
    EXPECT_EQ(reports.size(), 2u) << "each event restarts the wait";
    // The final report comes 0.25 seconds after the last event. Counted from the first event, that
    // time had already passed at the check above, so the second event did restart the wait.
    queue.advance(0.05);
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_TRUE(reports.back().final);
    EXPECT_DOUBLE_EQ(reports.back().value, 0.505);

    EXPECT_FALSE(test::sendWheel(slider, QPoint(2, 10), QPoint())) << "vertical scrolling goes on";
    EXPECT_DOUBLE_EQ(slider.value(), 0.505);
}

TEST(NativeStudioSlider, aSliderThatGoesAwayGetsNoLateReport) {
    ManualMainQueue queue;
    int reports = 0;
    {
        NativeStudioSlider slider("Pan", 0.5, [](double) { return QString(); }, queue);
        slider.resize(100, 30);
        slider.setOnChange([&reports](double, bool) { ++reports; });
        test::sendWheel(slider, QPoint(4, 0), QPoint());
    }
    // The scroll left a final report waiting when the slider was destroyed. Running the queue past
    // that time must neither reach the dead slider nor call the callback, so just the live report
    // counts.
    queue.advance(1);
    EXPECT_EQ(reports, 1);
}

TEST(NativeStudioSlider, valuesThatAreNotNumbersAreStoredAsZero) {
    ManualMainQueue queue;
    NativeStudioSlider slider("Mix", std::numeric_limits<double>::quiet_NaN(), [](double) { return QString(); }, queue);
    EXPECT_EQ(slider.value(), 0);
    slider.setValue(std::numeric_limits<double>::infinity());
    // Infinity becomes 0, not the nearest limit; only finite values are clamped, as 4 is to 1.
    EXPECT_EQ(slider.value(), 0);
    slider.setValue(4);
    EXPECT_EQ(slider.value(), 1);
}

} // namespace
} // namespace zav
