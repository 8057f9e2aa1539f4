/*
 * Checks a check box at three levels: the geometry computed for a frame, the state changes and
 * handler calls caused by input, and the pixels rendered in light and dark mode. The geometry test
 * needs no widget and compares coordinates. The input test is one continuous sequence, so each
 * expectation depends on the state and the list of heard values left by the steps before it. The
 * drawing test samples single pixels whose positions follow from the same proportions that the
 * geometry test fixes.
 */
#include "controls/buttons/NativeCheck.h"

#include "ControlPixels.h"
#include "QtTestSupport.h"

#include <QAccessible>
#include <QTest>

#include <gtest/gtest.h>

namespace zav {
namespace {

TEST(NativeCheckGeometry, tickDashAndOutline) {
    const QRectF frame(0, 0, 16, 16);
    // The third argument is the enabled flag and the last says whether y grows downwards. The box
    // is the frame inset by 1 on each side, so 16 becomes 14 and the centre stays at 8.
    const CheckBoxDrawing off = checkBoxDrawing(frame, CheckState::off, true, true);
    EXPECT_EQ(off.box, QRectF(1, 1, 14, 14));
    EXPECT_FALSE(off.filled);
    EXPECT_FALSE(off.mark);
    const CheckBoxDrawing mixed = checkBoxDrawing(frame, CheckState::mixed, true, true);
    // An assertion that stops the test, because the lines below dereference the mark.
    ASSERT_TRUE(mixed.mark);
    EXPECT_TRUE(mixed.filled);
    ASSERT_EQ(mixed.mark->elementCount(), 2);
    // The dash is inset by 0.24 of the box side at both ends: 0.24 * 14 = 3.36, so it runs from
    // 4.36 to 11.64.
    EXPECT_NEAR(mixed.mark->elementAt(0).x, 1 + 0.24 * 14, 1e-9);
    EXPECT_NEAR(mixed.mark->elementAt(1).x, 15 - 0.24 * 14, 1e-9);
    EXPECT_EQ(mixed.mark->elementAt(0).y, 8);
    // The tick in a flipped view and in an unflipped one is the same shape on screen: mirrored in y.
    const CheckBoxDrawing flipped = checkBoxDrawing(frame, CheckState::on, true, true);
    const CheckBoxDrawing upright = checkBoxDrawing(frame, CheckState::on, true, false);
    ASSERT_TRUE(flipped.mark && upright.mark);
    ASSERT_EQ(flipped.mark->elementCount(), 3);
    EXPECT_NEAR(flipped.mark->elementAt(1).y, 8 + 0.23 * 14, 1e-9); // lower on screen (y down)
    EXPECT_NEAR(flipped.mark->elementAt(2).y, 8 - 0.25 * 14, 1e-9);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(flipped.mark->elementAt(i).x, upright.mark->elementAt(i).x);
        // Comparing offsets from the centre line y = 8 exposes the mirroring: the middle point is
        // at +3.22 when flipped and so at -3.22 when upright.
        EXPECT_NEAR(flipped.mark->elementAt(i).y - 8, -(upright.mark->elementAt(i).y - 8), 1e-9);
    }
    EXPECT_EQ(checkBoxDrawing(frame, CheckState::on, false, true).alpha, 0.4);
}

TEST(NativeCheck, clicksToggleAndTheHandlerHearsWhetherItIsOn) {
    QWidget window;
    std::vector<bool> heard;
    auto* check = new NativeCheck(
        "Don’t ask again for this app", CheckState::mixed, [&](bool on) { heard.push_back(on); }, &window);
    check->setGeometry(10, 10, check->sizeHint().width(), check->sizeHint().height());
    test::showActive(window);
    check->invoke(); // the action in the mixed state
    EXPECT_EQ(heard, std::vector<bool>{false});
    // x = 8 lands in the box, while x = 60 below lands on the title; both must toggle. A click
    // from mixed or off leads to on.
    QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(8, check->height() / 2));
    EXPECT_EQ(check->state(), CheckState::on);
    QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(60, check->height() / 2)); // on the title
    EXPECT_EQ(check->state(), CheckState::off);
    check->setFocus(Qt::TabFocusReason);
    QTest::keyClick(check, Qt::Key_Space);
    EXPECT_EQ(heard, (std::vector<bool>{false, true, false, true}));
    // The state was on after the Space key, so this is a real change, and the unchanged count of 4
    // shows that setState does not call the handler.
    check->setState(CheckState::off); // from code: nothing heard
    EXPECT_EQ(heard.size(), 4u);

    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(check);
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->role(), QAccessible::CheckBox);
    EXPECT_EQ(access->text(QAccessible::Name), "Don’t ask again for this app");
    check->setState(CheckState::mixed);
    EXPECT_TRUE(access->state().checkStateMixed);
    EXPECT_FALSE(access->state().checked);
    // Toggling through accessibility takes the same path as a user's click: mixed becomes on and
    // the handler hears a fifth value.
    access->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(access->state().checked);
    EXPECT_EQ(heard.back(), true);

    check->setEnabled(false);
    QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(8, check->height() / 2));
    EXPECT_EQ(check->state(), CheckState::on);
    EXPECT_EQ(heard.size(), 5u);
}

// Off is the input fill with a border and nothing inside; on is the filled box with a tick in the
// contrasting colour; mixed has a dash; disabled draws at 0.4.
TEST(NativeCheckDrawing, offOnMixedAndDisabled) {
    // The mode is shared by the whole process, so it is put back at the end. The checks in the
    // loop are all EXPECT, since a failing ASSERT would return before the restore.
    const NativePalette::Mode saved = NativePalette::mode();
    for (NativePalette::Mode mode : {NativePalette::Mode::light, NativePalette::Mode::dark}) {
        NativePalette::setMode(mode);
        // Read after setMode, so that the expected colours resolve for the mode being drawn.
        const Appearance appearance = NativePalette::currentAppearance();
        const QColor background = test::windowColour();
        NativeCheck check(QString(), CheckState::off);
        check.resize(16, 18);
        const QImage off = test::renderOverBackground(check);
        EXPECT_TRUE(test::near(off.pixelColor(8, 9),
                               test::over(NativePalette::inputFill().resolve(appearance), background)));
        check.setState(CheckState::on);
        const QImage on = test::renderOverBackground(check);
        const QColor filled = test::over(NativePalette::primaryFill().resolve(appearance), background);
        EXPECT_TRUE(test::near(on.pixelColor(4, 4), filled));
        // The tick's middle point lies 0.43 across and 0.23 down from the centre.
        const QColor tick = on.pixelColor(7, 12); // the box starts 1 below the top in an 18-high view
        // The wide tolerance of 40 leaves room for a thin stroke blending with the fill at its
        // edges.
        EXPECT_TRUE(test::near(tick, NativePalette::textOnPrimary().resolve(appearance), 40));
        check.setState(CheckState::mixed);
        const QImage mixed = test::renderOverBackground(check);
        EXPECT_TRUE(
            test::near(mixed.pixelColor(8, 9), NativePalette::textOnPrimary().resolve(appearance), 40));
        // The dash lies at y = 9, so a pixel 4 above it shows the plain fill.
        EXPECT_TRUE(test::near(mixed.pixelColor(8, 5), filled));
        check.setEnabled(false);
        const QImage disabled = test::renderOverBackground(check);
        const QColor faded = NativePalette::primaryFill().resolve(appearance);
        // The check is still mixed here, so this pixel is fill again. Its alpha is scaled by 0.4
        // before blending: an opaque fill would give 40% fill and 60% background.
        EXPECT_TRUE(test::near(disabled.pixelColor(8, 5),
                               test::over(withAlpha(faded, faded.alphaF() * 0.4), background)));
    }
    NativePalette::setMode(saved);
}

} // namespace
} // namespace zav
