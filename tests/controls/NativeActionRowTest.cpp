/*
 * Checks how a row of dialog buttons and a bar of mixed controls are placed, first as plain
 * arithmetic and then on shown widgets. The planners turn sizes and an available width into frames
 * and a height, so their tests need no window, and the measuring test covers the step from a
 * control to such a size. The widget tests go the whole way: show a window, let the posted layout
 * work run, then read the controls' geometry back. A change of width, text or visibility needs
 * another run of posted events before the geometry is read.
 */
#include "controls/dialogs/NativeDialogActions.h"
#include "controls/layout/LayoutKit.h"
#include "controls/layout/NativeActionBar.h"

#include "QtTestSupport.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zav {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// A control of a given natural size.
class Box final : public QPushButton {
public:
    Box(const QString& title, QSize natural)
        : QPushButton(title)
        , natural_(natural) {}
    QSize sizeHint() const override { return natural_; }

private:
    // Returned unchanged as the size hint, so the expected frames do not depend on the font or the
    // style.
    QSize natural_;
};

TEST(DialogActionsPlan, buttonsEndAtTheRightEdgeOrStackFullWidth) {
    const std::vector<QSizeF> buttons{{80.3, 28}, {100, 30}};
    // Widths are rounded up, so 80.3 counts as 81 and the row needs 81 + 10 + 100 = 191. Of the
    // 300 available, 109 are left over and go before the first button; the second starts at 109 +
    // 81 + 10 = 200 and ends at the right edge.
    const DialogActionsPlan row = planDialogActions(buttons, 300);
    EXPECT_EQ(row.naturalWidth, 81 + 100 + 10);
    EXPECT_FALSE(row.stacked);
    EXPECT_EQ(row.rowHeight, 32);
    EXPECT_EQ(row.height, 32);
    EXPECT_EQ(row.frames, (std::vector<QRectF>{{109, 0, 81, 32}, {200, 0, 100, 32}}));

    // 150 is less than the 191 needed, so each button gets a row and the full width. The second
    // row starts at 32 + 10 = 42.
    const DialogActionsPlan stacked = planDialogActions(buttons, 150);
    EXPECT_TRUE(stacked.stacked);
    EXPECT_EQ(stacked.height, 2 * 32 + 10);
    EXPECT_EQ(stacked.frames, (std::vector<QRectF>{{0, 0, 150, 32}, {0, 42, 150, 32}}));

    // Half a pixel short still fits; not laid out yet reports one row.
    EXPECT_FALSE(planDialogActions(buttons, 190.5).stacked);
    // The row needs 191 and half a pixel is tolerated, so 190.5 is the narrowest width that keeps
    // one row.
    EXPECT_TRUE(planDialogActions(buttons, 190.4).stacked);
    // A width of 0 means there is no layout yet. The first button then starts at 0, not at 0 −
    // 191.
    const DialogActionsPlan unset = planDialogActions(buttons, 0);
    EXPECT_FALSE(unset.stacked);
    EXPECT_EQ(unset.height, 32);
    EXPECT_EQ(unset.frames.front().x(), 0);

    // A tall button sets the row height.
    const DialogActionsPlan tall = planDialogActions({{60, 44}, {60, 20}, {60, 20}}, 100);
    // Three times 60 plus two gaps is 200, too wide for 100, so the buttons stack and the shorter
    // ones take the 44 as well.
    EXPECT_EQ(tall.rowHeight, 44);
    EXPECT_EQ(tall.height, 3 * 44 + 2 * 10);
}

TEST(DialogActionsPlan, noButtonsOrUnusableSizesStillGiveOneRow) {
    const DialogActionsPlan none = planDialogActions({}, 300);
    EXPECT_EQ(none.naturalWidth, 0);
    EXPECT_EQ(none.height, 32);
    EXPECT_TRUE(none.frames.empty());

    // NaN and negative sizes count as 0, but those buttons keep their frames and their gaps. The
    // row is 70 + 2 × 10 = 90 wide and starts at 110, which puts the third button at 110 + 10 + 10
    // = 130.
    const DialogActionsPlan broken = planDialogActions({{nan, nan}, {-40, -5}, {70, 30}}, 200);
    EXPECT_EQ(broken.naturalWidth, 0 + 0 + 70 + 20);
    EXPECT_EQ(broken.rowHeight, 32);
    ASSERT_EQ(broken.frames.size(), 3U);
    EXPECT_EQ(broken.frames[2], QRectF(130, 0, 70, 32));
    EXPECT_EQ(planDialogActions({{80, 30}}, nan).height, 32);
}

ActionBarMeasurement fixed(double width, double height = 32) {
    return {width, height, false};
}

// The minimum of a flexible gap, one by one; measuring a NativeFlexibleGap has to give this same
// value.
ActionBarMeasurement gap() {
    return {1, 1, true};
}

TEST(ActionBarRows, theFlexibleGapTakesWhatIsLeftAndControlsWrapWhenTooNarrow) {
    const std::vector<ActionBarMeasurement> bar{fixed(80), gap(), fixed(60)};
    // The gap gets 300 − 80 − 60 − 2 × 8 = 144. It is 1 high and centred in the row of 32, hence y
    // = 15.5, and the last control starts at 88 + 144 + 8 = 240.
    const ActionBarPlan wide = layoutActionBarRows(bar, 300, 8);
    ASSERT_EQ(wide.frames.size(), 3U);
    EXPECT_EQ(wide.frames[0], QRectF(0, 0, 80, 32));
    EXPECT_EQ(wide.frames[1], QRectF(88, 15.5, 144, 1));
    EXPECT_EQ(wide.frames[2], QRectF(240, 0, 60, 32));
    EXPECT_EQ(wide.height, 32);

    // Even with the gap at its minimum the row needs 80 + 8 + 1 + 8 + 60 = 157, so the last
    // control wraps to y = 32 + 8. The gap stays behind at width 1 and does not fill the first
    // row.
    const ActionBarPlan narrow = layoutActionBarRows(bar, 150, 8);
    EXPECT_EQ(narrow.frames[1], QRectF(88, 15.5, 1, 1));
    EXPECT_EQ(narrow.frames[2], QRectF(0, 40, 60, 32));
    EXPECT_EQ(narrow.height, 2 * 32 + 8);

    // Natural width when not laid out: the gap has nothing to take but its minimum.
    const ActionBarPlan natural = layoutActionBarRows(bar, 0, 8);
    EXPECT_EQ(natural.frames[1].width(), 1);
    EXPECT_EQ(natural.frames[2].x(), 80 + 8 + 1 + 8);
    EXPECT_EQ(natural.height, 32);
}

TEST(ActionBarRows, placementAtTheEdges) {
    // A control wider than the bar is cut to it and never wraps, inside the insets.
    const ActionBarPlan cut = layoutActionBarRows({fixed(500, 20)}, 300, 8, QMarginsF(10, 4, 10, 6));
    // The side insets leave 300 − 10 − 10 = 280. The control is 20 high in a row of 32, so it sits
    // 6 below the top inset of 4.
    EXPECT_EQ(cut.frames.front(), QRectF(10, 4 + 6, 280, 20));
    EXPECT_EQ(cut.height, 4 + 32 + 6);

    // A gap that no longer fits sits flush with the right edge without moving on.
    const ActionBarPlan flush = layoutActionBarRows({fixed(200), fixed(90), gap()}, 300, 8);
    // The two controls end at 298; another spacing of 8 and the gap's own 1 would reach 307. The
    // gap is placed at 300 − 1 = 299 and the height stays one row.
    EXPECT_EQ(flush.frames[1], QRectF(208, 0, 90, 32));
    EXPECT_EQ(flush.frames[2], QRectF(299, 15.5, 1, 1));
    EXPECT_EQ(flush.height, 32);

    // The tallest control sets the row; shorter ones are centred in it.
    const ActionBarPlan tall = layoutActionBarRows({fixed(40, 44), fixed(40, 20)}, 300, 12);
    EXPECT_EQ(tall.frames[1], QRectF(52, 12, 40, 20));
    EXPECT_EQ(tall.height, 44);

    // No controls: only the insets; unusable numbers count as nothing.
    EXPECT_EQ(layoutActionBarRows({}, 300, 8).height, 0);
    EXPECT_EQ(layoutActionBarRows({}, 300, 8, QMarginsF(0, 5, 0, 7)).height, 12);
    // A NaN width and a NaN spacing both count as 0, so the second control starts at 0. The NaN
    // bar width does not make it wrap.
    const ActionBarPlan broken = layoutActionBarRows({{nan, -3, false}, fixed(50)}, nan, nan);
    EXPECT_EQ(broken.frames[1], QRectF(0, 0, 50, 32));
}

TEST(ActionBarMeasure, controlsAreMeasuredByTheirNatureAndAtLeast32UnlessTheyAreText) {
    QWidget holder;
    QLineEdit field("Hello", &holder);
    const ActionBarMeasurement text = measureActionBarControl(field);
    // Text is measured from its glyphs, rounded up, plus 8. The empty label below shows the 8
    // alone: the minimum of 32 does not apply to text.
    EXPECT_EQ(text.width, std::ceil(field.fontMetrics().horizontalAdvance("Hello")) + 8);
    EXPECT_FALSE(text.flexible);

    QLabel empty(&holder);
    EXPECT_EQ(measureActionBarControl(empty).width, 8);

    Box tiny("", {10, 10});
    tiny.setFixedWidth(12);
    EXPECT_EQ(measureActionBarControl(tiny), fixed(32, 32)); // a fixed width, still at least 32

    Box tall("Tall", {50, 40});
    EXPECT_EQ(measureActionBarControl(tall), fixed(50, 40));

    // The fixed width replaces the natural width of the button, whatever the font makes of "Send".
    QPushButton sized("Send", &holder);
    sized.setFixedWidth(120);
    EXPECT_EQ(measureActionBarControl(sized).width, 120);

    QWidget plain(&holder); // no size hint at all
    EXPECT_EQ(measureActionBarControl(plain), fixed(32, 32));

    NativeFlexibleGap flexible(&holder);
    EXPECT_EQ(measureActionBarControl(flexible), gap());
}

TEST(NativeActionBar, hiddenControlsTakeNoRoomAndTheHeightFollowsTheWidth) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    auto* first = new Box("Import", {80, 32});
    auto* flexible = new NativeFlexibleGap;
    auto* second = new Box("Export", {60, 32});
    auto* third = new Box("Share", {70, 32});
    auto* bar = new NativeActionBar({first, flexible, second, third}, 8);
    column->addWidget(bar);
    column->addStretch();
    // Hidden explicitly before the window is shown, because Qt would otherwise show it together
    // with its parent.
    third->hide();
    window.resize(300, 200);
    test::showActive(window);
    // Qt posts its layout requests, so the geometry is settled only after these events have run.
    test::runPostedEvents();

    EXPECT_EQ(bar->height(), 32);
    EXPECT_EQ(first->geometry(), QRect(0, 0, 80, 32));
    EXPECT_EQ(second->geometry(), QRect(240, 0, 60, 32)); // the hidden control left no gap
    EXPECT_EQ(bar->barLayout().reportedHeight(), 32);

    third->show();
    test::runPostedEvents();
    // With the third control back, the gap gets 300 − 80 − 60 − 70 − 3 × 8 = 66. The second
    // control then starts at 88 + 66 + 8 = 162 and the third at 162 + 60 + 8 = 230.
    EXPECT_EQ(second->x(), 162);
    EXPECT_EQ(third->geometry(), QRect(230, 0, 70, 32));

    // Narrower: the last control wraps and the bar grows by a row.
    window.resize(200, 200);
    test::runPostedEvents();
    // The first three controls need 157 with the gap at its minimum; the third button would make
    // it 235, more than 200.
    EXPECT_EQ(third->geometry(), QRect(0, 40, 70, 32));
    EXPECT_EQ(bar->height(), 72);
    EXPECT_EQ(bar->barLayout().reportedHeight(), 72);
    // Answers for the width asked about, while the bar itself is still 200 wide and two rows high.
    EXPECT_EQ(bar->heightForWidth(300), 32);
}

TEST(NativeActionBar, aControlWiderThanTheBarIsCutToIt) {
    QWidget window;
    auto* wide = new Box("Wide", {500, 32});
    // The bar sets the width itself, so even a fixed size policy does not keep the button at 500.
    wide->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* bar = new NativeActionBar({wide}, 8, &window);
    bar->setGeometry(0, 0, 300, 32);
    test::showActive(window);
    test::runPostedEvents();
    EXPECT_EQ(wide->geometry(), QRect(0, 0, 300, 32));
}

TEST(NativeActionBar, resizingReusesTheMeasurementsUntilAControlAsksForLayout) {
    QWidget window;
    auto* label = new QLabel("Ten sounds");
    auto* button = new Box("Add", {60, 32});
    auto* bar = new NativeActionBar({label, new NativeFlexibleGap, button}, 8, &window);
    bar->setGeometry(0, 0, 300, 40);
    test::showActive(window);
    test::runPostedEvents();
    // Taken once the first layout is done. The test compares against this count, since the number
    // of measurements needed to show the window is not part of the rule.
    const int measured = bar->barLayout().measureCount();
    const int labelWidth = label->width();
    for (int width : {280, 260, 240, 320})
        bar->resize(width, 40);
    test::runPostedEvents();
    EXPECT_EQ(bar->barLayout().measureCount(), measured);

    label->setText("Ten thousand sounds"); // asks for layout
    test::runPostedEvents();
    EXPECT_GT(bar->barLayout().measureCount(), measured);
    EXPECT_GT(label->width(), labelWidth);
}

TEST(NativeActionBar, aBarWithoutControlsReportsItsInsets) {
    NativeActionBar empty({}, 8);
    EXPECT_EQ(empty.heightForWidth(300), 0);
    // The height of an empty bar is its top and bottom inset, here 6 + 4; no row of 32 is
    // reserved.
    empty.barLayout().setEdgeInsets(QMarginsF(0, 6, 0, 4));
    EXPECT_EQ(empty.heightForWidth(300), 10);
    // Null entries are dropped from the list, so later code can walk the controls without checking
    // each one.
    NativeActionBar nulls({nullptr, nullptr}, 8);
    EXPECT_TRUE(nulls.controls().empty());
}

TEST(NativeDialogActions, theRowStacksWhenItsWindowIsNarrow) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    column->addStretch();
    auto* cancel = new Box("Cancel", {90, 32});
    auto* remove = new Box("Delete", {100, 32});
    for (Box* button : {cancel, remove}) // stacked, they are stretched all the same
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* actions = new NativeDialogActions({cancel, remove});
    column->addWidget(actions);
    window.resize(400, 200);
    test::showActive(window);
    test::runPostedEvents();
    // The buttons need 90 + 10 + 100 = 200 of the 400, so the row starts at 200. At a width of 150
    // they stack, and the height becomes 32 + 10 + 32 = 74.
    EXPECT_EQ(actions->height(), 32);
    EXPECT_EQ(cancel->geometry(), QRect(200, 0, 90, 32));
    EXPECT_EQ(remove->geometry(), QRect(300, 0, 100, 32));

    window.resize(150, 200);
    test::runPostedEvents();
    EXPECT_EQ(actions->height(), 74);
    EXPECT_EQ(cancel->geometry(), QRect(0, 0, 150, 32));
    EXPECT_EQ(remove->geometry(), QRect(0, 42, 150, 32));

    remove->hide(); // takes no room: one button fits again
    test::runPostedEvents();
    EXPECT_EQ(actions->height(), 32);
    // One button of 90 in a width of 150 ends at the right edge again, so it starts at 60.
    EXPECT_EQ(cancel->geometry(), QRect(60, 0, 90, 32));

    // Unlike an empty action bar, a dialog row without buttons keeps the height of one row.
    NativeDialogActions none({});
    EXPECT_EQ(none.heightForWidth(300), 32);
}

} // namespace
} // namespace zav
