/*
 * Exercises the segmented control through synthetic clicks, key presses and direct calls, and
 * checks the chosen index, the place of the pill and what is reported. The fixture gathers each
 * onChange index in one list and counts haptics, which separates a user's choice from an index set
 * by the owner. Controls are shown and laid out before a test measures them, and pill movement is
 * stepped through the animation clock. Reduce motion and the palette mode are shared by the
 * process, so they are put back after a change.
 */
#include "design/NativePalette.h"
#include "design/SystemAccessibility.h"
#include "studio/views/NativeStudioSegmented.h"

#include "QtTestSupport.h"
#include "StudioViewsTestSupport.h"

#include <QAccessible>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <vector>

namespace zav {
namespace {

class StudioSegmentedTest : public ::testing::Test {
protected:
    void SetUp() override { SystemAccessibility::shared().setReduceMotion(false); }
    // The glide test leaves reduce motion on, so it is cleared here for whatever runs next.
    void TearDown() override { SystemAccessibility::shared().setReduceMotion(false); }

    // A shown control of three segments, recording what it reports.
    std::unique_ptr<NativeStudioSegmented> make(QStringList items = {"Wave", "Frequencies", "Both"}) {
        auto control = std::make_unique<NativeStudioSegmented>(std::move(items), "Display");
        // The callback writes into the fixture, so the control must not outlive it. All controls
        // made in one test share the same list.
        control->onChange = [this](int index) { changes.push_back(index); };
        control->resize(control->sizeHint());
        control->show();
        // Runs the pending layout, so that the segments and the pill have their places before a
        // test reads them.
        test::runPostedEvents();
        return control;
    }

    static void press(NativeStudioSegmented& control, double x, double y) {
        test::sendMouse(control, QEvent::MouseButtonPress, x, Qt::NoModifier, y);
        test::sendMouse(control, QEvent::MouseButtonRelease, x, Qt::NoModifier, y);
    }

    static void key(NativeStudioSegmented& control, Qt::Key which) {
        QKeyEvent event(QEvent::KeyPress, which, Qt::NoModifier);
        QApplication::sendEvent(&control, &event);
    }

    std::vector<int> changes;
    test::StudioFeedbackCounter feedback;
};

TEST_F(StudioSegmentedTest, naturalSizeAndFillingWidths) {
    auto control = make();
    const std::vector<double> natural = control->segmentWidths();
    // Starts with 2 points of inset on each side; the segment widths come on top.
    double sum = 4;
    for (const double w : natural) {
        sum += w;
    }
    EXPECT_EQ(control->sizeHint(), QSize(int(std::ceil(sum)), 26));
    EXPECT_EQ(control->height(), 26);

    control->setFills(true);
    // The extra 90 points are shared equally by the three segments, 30 each, not in proportion to
    // their widths.
    control->resize(control->width() + 90, 26);
    const std::vector<double> filled = control->segmentWidths();
    for (std::size_t i = 0; i < natural.size(); ++i) {
        EXPECT_DOUBLE_EQ(filled[i] - natural[i], 30) << i;
    }
    // Layout puts the pill under the chosen segment without animation.
    EXPECT_FALSE(control->isPillMoving());
    EXPECT_EQ(control->pill().pillFrame(), *control->segmentRect(0));
    EXPECT_TRUE(control->labels().testAttribute(Qt::WA_TransparentForMouseEvents)) << "clicks pass the labels";
}

TEST_F(StudioSegmentedTest, clicksChooseWithinTwoPointsAndTheSameSegmentDoesNothing) {
    auto control = make();
    const QRectF second = *control->segmentRect(1);
    press(*control, second.center().x(), 0.5); // 1.5 points above the segment, inside the control
    EXPECT_EQ(control->selectedIndex(), 1);
    EXPECT_EQ(changes, std::vector<int>{1});
    EXPECT_EQ(feedback.haptics, 1);
    press(*control, second.center().x(), 13);
    EXPECT_EQ(changes, std::vector<int>{1}) << "the chosen segment again: no callback";
    EXPECT_EQ(feedback.haptics, 1);
    // The slack that let the first press count above the segment does not help here: a press
    // beside the first segment chooses nothing.
    press(*control, 1, 13); // left of every segment
    EXPECT_EQ(control->selectedIndex(), 1);
}

TEST_F(StudioSegmentedTest, arrowsMoveWithoutWrapping) {
    auto control = make();
    key(*control, Qt::Key_Left);
    EXPECT_TRUE(changes.empty()) << "Left on the first segment";
    key(*control, Qt::Key_Right);
    key(*control, Qt::Key_Right);
    key(*control, Qt::Key_Right);
    // The third Right finds the last segment already chosen, so it neither wraps to 0 nor reports
    // again.
    EXPECT_EQ(changes, (std::vector<int>{1, 2}));
    key(*control, Qt::Key_Left);
    EXPECT_EQ(control->selectedIndex(), 1);
}

TEST_F(StudioSegmentedTest, thePillGlidesForAQuarterSecondAndJumpsUnderReduceMotion) {
    auto control = make();
    const QRectF start = control->pill().pillFrame();
    const QRectF target = *control->segmentRect(2);
    control->setSelectedIndex(2); // the owner's choice
    EXPECT_TRUE(changes.empty()) << "the owner's index calls no onChange";
    EXPECT_EQ(feedback.haptics, 0);
    EXPECT_TRUE(control->isPillMoving());
    // 100 ms is within the glide, so the pill must lie strictly between start and target. The next
    // 200 ms bring the total to 300, past the quarter second.
    test::advanceAnimations(100);
    const QRectF midway = control->pill().pillFrame();
    EXPECT_GT(midway.x(), start.x());
    EXPECT_LT(midway.x(), target.x());
    test::advanceAnimations(200);
    EXPECT_FALSE(control->isPillMoving());
    EXPECT_EQ(control->pill().pillFrame(), target);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control.get());
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Value), "Both");
    EXPECT_EQ(accessible->text(QAccessible::Name), "Display");

    SystemAccessibility::shared().setReduceMotion(true);
    // With reduce motion on, the pill is at its segment as soon as the call returns; the clock is
    // not advanced.
    control->select(0);
    EXPECT_FALSE(control->isPillMoving());
    EXPECT_EQ(control->pill().pillFrame(), *control->segmentRect(0));
}

TEST_F(StudioSegmentedTest, noItemsOrAnIndexOutsideThemIsHarmless) {
    auto empty = make({});
    // With no segments, only the insets remain: 2 + 2 = 4.
    EXPECT_EQ(empty->sizeHint(), QSize(4, 26));
    key(*empty, Qt::Key_Right);
    key(*empty, Qt::Key_Left);
    press(*empty, 2, 13);
    EXPECT_TRUE(changes.empty());
    EXPECT_FALSE(empty->pill().isVisible());
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(empty.get());
    EXPECT_EQ(accessible->text(QAccessible::Value), "");

    auto control = make();
    // An index past the end is not pulled back to the last segment: the value text is empty
    // because no segment is chosen. Only the next arrow key brings the index into range, to 2 and
    // not to 8.
    control->setSelectedIndex(7);
    EXPECT_FALSE(control->isPillMoving()) << "the pill stays where it was";
    EXPECT_EQ(control->valueText(), "");
    key(*control, Qt::Key_Right);
    EXPECT_EQ(changes, std::vector<int>{2}) << "Right from beyond the end goes to the last segment";
}

TEST_F(StudioSegmentedTest, thePillShadowIsStrongerInTheDark) {
    const NativePalette::Mode saved = NativePalette::mode();
    NativePalette::setMode(NativePalette::Mode::dark);
    EXPECT_DOUBLE_EQ(NativeStudioLiftedPill::shadowOpacity(), 0.35);
    NativePalette::setMode(NativePalette::Mode::light);
    EXPECT_DOUBLE_EQ(NativeStudioLiftedPill::shadowOpacity(), 0.1);
    // The mode is global. The checks above are non-fatal, so this line is reached even if one of
    // them fails.
    NativePalette::setMode(saved);
}

} // namespace
} // namespace zav
