/*
 * Checks the switch at two levels: the drawing computed from bounds and state, and the live widget
 * with its pixels. Mouse, keys and the accessibility press lead to a toggle that tells the owner
 * through the callback, while setOn changes the state silently; tests tell the two apart by what
 * the callback recorded. Switches created with a window as parent belong to it and go away with
 * it. The tests that change the palette mode set it to light at the end.
 */
#include "controls/buttons/NativeSwitch.h"

#include "ControlPixels.h"
#include "QtTestSupport.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace zav {
namespace {

QString switchValue(NativeSwitch& control) {
    return QAccessible::queryAccessibleInterface(&control)->text(QAccessible::Value);
}

// Takes the route of assistive software: the press action goes through the accessibility
// interface, not through a mouse or key event.
void pressForAccessibility(NativeSwitch& control) {
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(&control);
    access->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

TEST(NativeSwitchDrawing, knobSidesAndTheBorderOnlyWhenOff) {
    const QRectF bounds(0, 0, 38, 22);
    const SwitchDrawing off = switchDrawing(bounds, false);
    const SwitchDrawing on = switchDrawing(bounds, true);
    EXPECT_EQ(off.knob, QRectF(3, 3, 16, 16));
    // When on, the knob keeps the same gap of 3 on the right: 38 - 16 - 3 = 19.
    EXPECT_EQ(on.knob, QRectF(38 - 16 - 3, 3, 16, 16));
    EXPECT_TRUE(off.border);
    EXPECT_FALSE(on.border);
    EXPECT_EQ(off.track.boundingRect(), QRectF(1, 1, 36, 20));
    // A capsule: the corners are cut, the middle of each end is inside.
    EXPECT_FALSE(off.track.contains(QPointF(1.5, 1.5)));
    // With ends of radius 10 centred on (11, 11), this point is 9.5 away and inside, while (1.5,
    // 1.5) is about 13.4 away and outside.
    EXPECT_TRUE(off.track.contains(QPointF(1.5, 11)));
}

TEST(NativeSwitch, clicksKeysAndAccessibilityToggleAndTellTheOwnerEachTime) {
    QWidget window;
    std::vector<bool> heard;
    auto* control = new NativeSwitch(false, [&](bool on) { heard.push_back(on); }, &window);
    control->move(10, 10);
    test::showActive(window);
    EXPECT_EQ(control->size(), QSize(38, 22));
    EXPECT_EQ(switchValue(*control), "0");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(control)->role(), QAccessible::CheckBox);

    QTest::mousePress(control, Qt::LeftButton, {}, QPoint(5, 11)); // on the press, not the release
    EXPECT_TRUE(control->isOn());
    EXPECT_EQ(switchValue(*control), "1");
    QTest::mouseRelease(control, Qt::LeftButton, {}, QPoint(5, 11));
    // One entry after press and release: the release must not toggle again.
    EXPECT_EQ(heard, std::vector<bool>{true});

    control->setFocus(Qt::TabFocusReason);
    QTest::keyClick(control, Qt::Key_Space);
    QTest::keyClick(control, Qt::Key_Return);
    pressForAccessibility(*control);
    // Mouse press, Space, Return and the accessibility press alternate the state, and each is
    // reported once.
    EXPECT_EQ(heard, (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(switchValue(*control), "0");

    // From code: the value and the drawing follow, the owner hears nothing.
    control->setOn(true);
    EXPECT_TRUE(control->isOn());
    EXPECT_EQ(switchValue(*control), "1");
    EXPECT_EQ(heard.size(), 4u);
}

TEST(NativeSwitch, otherKeysGoOnToTheParent) {
    struct KeyWatcher final : QWidget {
        std::vector<int> keys;
        // Qt offers a key event that the focused widget ignores to its parent. The switch has to
        // ignore keys it does not use, or nothing arrives here.
        void keyPressEvent(QKeyEvent* event) override { keys.push_back(event->key()); }
    } window;
    int changes = 0;
    auto* control = new NativeSwitch(false, [&](bool) { ++changes; }, &window);
    test::showActive(window);
    control->setFocus(Qt::TabFocusReason);
    QTest::keyClick(control, Qt::Key_A);
    QTest::keyClick(control, Qt::Key_Escape);
    EXPECT_EQ(window.keys, (std::vector<int>{Qt::Key_A, Qt::Key_Escape}));
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(control->isOn());
}

TEST(NativeSwitch, aDisabledSwitchIsFadedAndIgnoresEveryWayIn) {
    QWidget window;
    int changes = 0;
    auto* control = new NativeSwitch(true, [&](bool) { ++changes; }, &window);
    test::showActive(window);
    control->setEnabled(false);
    EXPECT_DOUBLE_EQ(control->alpha(), 0.45);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(control)->state().disabled);
    QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(30, 11));
    QTest::keyClick(control, Qt::Key_Space);
    QTest::keyClick(control, Qt::Key_Return);
    pressForAccessibility(*control);
    // A direct call is refused too while disabled. The counter catches what the final state alone
    // would hide, such as two toggles that cancel out.
    control->toggle();
    EXPECT_TRUE(control->isOn());
    EXPECT_EQ(changes, 0);
    control->setEnabled(true);
    EXPECT_DOUBLE_EQ(control->alpha(), 1.0);
}

// The drawing in both appearances: the track's colour by state and appearance, the knob white, and the
// hairline only around the off track.
TEST(NativeSwitch, theTrackTakesTheColoursOfTheAppearanceItIsDrawnIn) {
    NativeSwitch off(false);
    NativeSwitch on(true);
    off.resize(38, 22);
    on.resize(38, 22);
    struct Case {
        NativePalette::Mode mode;
        QColor onTrack;
        QColor offTrack;
    };
    const Case cases[] = {{NativePalette::Mode::light, QColor("#3D66E0"), QColor("#F1F1F3")},
                          {NativePalette::Mode::dark, QColor("#4F7DFF"), QColor("#36363A")}};
    for (const Case& c : cases) {
        NativePalette::setMode(c.mode);
        // When on, the knob spans x 19 to 35, so x 7 is track and x 29 is knob. When off, it spans
        // x 3 to 19, so x 30 is track and x 11 is the knob's centre.
        const QImage offImage = test::renderOverBackground(off);
        const QImage onImage = test::renderOverBackground(on);
        // Between the knob and the far end of the track.
        EXPECT_TRUE(test::near(onImage.pixelColor(7, 11), c.onTrack)) << onImage.pixelColor(7, 11).name().toStdString();
        EXPECT_TRUE(test::near(offImage.pixelColor(30, 11), c.offTrack)) << offImage.pixelColor(30, 11).name().toStdString();
        EXPECT_TRUE(test::near(onImage.pixelColor(29, 11), Qt::white));
        EXPECT_TRUE(test::near(offImage.pixelColor(11, 11), Qt::white));
        // The off track's top edge carries the hairline, the on track's does not.
        EXPECT_FALSE(test::near(offImage.pixelColor(19, 1), c.offTrack, 1));
    }
    NativePalette::setMode(NativePalette::Mode::light);
}

TEST(NativeSwitch, anAppearanceChangeRedrawsTheSwitch) {
    QWidget window;
    auto* control = new NativeSwitch(false, {}, &window);
    test::showActive(window);
    // Lets the paints from showing the window run before the count is taken; otherwise they could
    // pass for the redraw being checked.
    QCoreApplication::processEvents();
    const int before = control->redraws();
    NativePalette::setMode(NativePalette::Mode::dark);
    NativePalette::refreshViewTree(window);
    QCoreApplication::processEvents();
    EXPECT_GT(control->redraws(), before);
    NativePalette::setMode(NativePalette::Mode::light);
}

} // namespace
} // namespace zav
