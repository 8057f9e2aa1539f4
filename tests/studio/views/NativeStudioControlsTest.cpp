/*
 * Drives the studio's small controls (pill, chip, fold heading, disclosure and section panel)
 * through mouse, keyboard and accessibility calls, and checks their handlers, sizes and reported
 * states. Most controls stay off screen and receive events directly; a window is shown only where
 * layout requests or fades depend on it. Expected widths are computed with the controls' own font
 * helpers, so they hold for whatever font is installed. Some tests change the process-wide
 * accessibility settings, and must put them back for the tests that follow.
 */
#include "studio/views/NativeStudioChip.h"
#include "studio/views/NativeStudioDisclosure.h"
#include "studio/views/NativeStudioFoldHeading.h"
#include "studio/views/NativeStudioPill.h"

#include "StudioViewsTestSupport.h"
#include "controls/motion/NativeLayer.h"
#include "design/NativePalette.h"
#include "design/SystemAccessibility.h"
#include "studio/views/StudioControlDrawing.h"

#include "QtTestSupport.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace zav {
namespace {

TEST(NativeStudioKeyControl, takesFocusOnlyWhenEnabledShownAndKeyboardAccessIsOn) {
    QWidget window;
    QWidget container(&window);
    NativeStudioPill pill("Loop", std::nullopt, NativeStudioPill::Style::bordered, {}, QAccessible::Button, {},
                          &container);
    // The window is never shown, yet the pill accepts focus: a container hidden explicitly counts,
    // not whether the pill is on screen.
    EXPECT_TRUE(pill.acceptsFirstResponder());
    EXPECT_EQ(pill.focusPolicy(), Qt::TabFocus);
    pill.setEnabled(false);
    EXPECT_FALSE(pill.acceptsFirstResponder());
    pill.setEnabled(true);
    container.hide();
    EXPECT_FALSE(pill.acceptsFirstResponder()) << "inside a hidden container";
    container.show();
    // The setting is shared by the whole process, and the existing pill must follow it both ways.
    // Leaving it off would make later tests see controls without focus.
    SystemAccessibility::shared().setFullKeyboardAccess(false);
    EXPECT_FALSE(pill.acceptsFirstResponder());
    EXPECT_EQ(pill.focusPolicy(), Qt::NoFocus);
    SystemAccessibility::shared().setFullKeyboardAccess(true);
    EXPECT_EQ(pill.focusPolicy(), Qt::TabFocus);
}

TEST(NativeStudioKeyControl, spaceReturnAndEnterPressWithoutCtrlOrAlt) {
    int presses = 0;
    NativeStudioPill pill("Play", std::nullopt, NativeStudioPill::Style::plain, [&presses] { ++presses; });
    // The field presses holds the expected outcome of one key; the outer counter of the same name
    // holds what really happened.
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool presses;
    };
    const Case cases[] = {
        {Qt::Key_Space, Qt::NoModifier, true},         {Qt::Key_Return, Qt::NoModifier, true},
        {Qt::Key_Enter, Qt::KeypadModifier, true},      {Qt::Key_Space, Qt::ShiftModifier, true},
        {Qt::Key_Space, Qt::ControlModifier, false},    {Qt::Key_Return, Qt::AltModifier, false},
        {Qt::Key_Enter, Qt::MetaModifier, false},       {Qt::Key_A, Qt::NoModifier, false},
    };
    for (const Case& c : cases) {
        // Reset for each case, so that an unexpected press is reported for the key that caused it.
        // Shift and the keypad flag do not block a press; Control, Alt and Meta do.
        presses = 0;
        QTest::keyClick(&pill, c.key, c.modifiers);
        EXPECT_EQ(presses, c.presses ? 1 : 0) << c.key << " " << c.modifiers;
    }
}

TEST(NativeStudioPill, runsItsHandlerOnlyForAReleaseInside) {
    int clicks = 0;
    NativeStudioPill pill("Solo", std::nullopt, NativeStudioPill::Style::bordered, [&clicks] { ++clicks; });
    pill.resize(pill.sizeHint());
    QTest::mousePress(&pill, Qt::LeftButton, {}, {10, 10});
    EXPECT_TRUE(pill.pressed());
    QTest::mouseRelease(&pill, Qt::LeftButton, {}, {10, 10});
    EXPECT_EQ(clicks, 1);
    QTest::mousePress(&pill, Qt::LeftButton, {}, {10, 10});
    // Past the right edge the release still has to end the pressed state, or the pill would stay
    // drawn as held down.
    test::sendMouse(pill, QEvent::MouseButtonRelease, pill.width() + 20);
    EXPECT_FALSE(pill.pressed());
    EXPECT_EQ(clicks, 1) << "released outside";

    pill.setEnabled(false);
    // While disabled, a complete press and release inside the pill must neither show as pressed
    // nor run the handler.
    test::sendMouse(pill, QEvent::MouseButtonPress, 10);
    EXPECT_FALSE(pill.pressed());
    test::sendMouse(pill, QEvent::MouseButtonRelease, 10);
    EXPECT_EQ(clicks, 1);
    // Assistive technology presses whatever the state.
    QAccessible::queryAccessibleInterface(&pill)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicks, 2);
}

// A new handler is what a real click runs from then on; it changes neither size nor look, so the shown
// pill's parent is asked for no new layout (a timeline hands its 512 lane pills new handlers each refresh).
TEST(NativeStudioPill, aNewHandlerRunsOnTheNextClickAndAsksForNoLayout) {
    QWidget parent;
    int first = 0;
    int second = 0;
    auto* pill = new NativeStudioPill("Mute", std::nullopt, NativeStudioPill::Style::plain, [&first] { ++first; });
    pill->setParent(&parent);
    pill->resize(pill->sizeHint());
    // Qt posts a layout request to a parent without a layout only while that parent is visible, so
    // an unshown parent would make the zero below meaningless.
    parent.show();
    // Delivers the requests left from showing the parent before the filter starts counting;
    // otherwise they would be charged to the new handler.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    struct LayoutRequests : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            count += event->type() == QEvent::LayoutRequest ? 1 : 0;
            // Returning false lets the parent handle the event as usual; the filter only counts.
            return false;
        }
    } requests;
    parent.installEventFilter(&requests);

    pill->setHandler([&second] { ++second; });
    // Layout requests are posted, not sent at once, so they must be delivered here before the
    // count says anything.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_EQ(requests.count, 0);
    QTest::mouseClick(pill, Qt::LeftButton, {}, {10, 10});
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);

    pill->setTitle("Unmute"); // a new title may change the size: the parent is told
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_EQ(requests.count, 1);
}

TEST(NativeStudioPill, theOnStateFadesOnlyOnScreenWithoutReduceMotion) {
    NativeStudioPill pill("Mute", std::nullopt, NativeStudioPill::Style::bordered, {}, QAccessible::CheckBox);
    pill.resize(pill.sizeHint());
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&pill);
    EXPECT_EQ(accessible->role(), QAccessible::CheckBox);
    EXPECT_EQ(accessible->text(QAccessible::Value), "Off");
    pill.setOn(true);
    EXPECT_EQ(accessible->text(QAccessible::Value), "On");
    EXPECT_TRUE(accessible->state().checked);
    // The state itself has already changed, as the accessible value shows; only the fade is left
    // out. The cases without a fade come first because a fade creates the layer whose absence they
    // check.
    EXPECT_EQ(NativeLayer::existing(pill), nullptr) << "not in a window: no fade";

    test::showActive(pill);
    SystemAccessibility::shared().setReduceMotion(true);
    pill.setOn(false);
    EXPECT_EQ(NativeLayer::existing(pill), nullptr) << "Reduce Motion: no fade";
    // Also restores the shared setting for later tests. The pill is already off, so the next call
    // is a repeat and must not start a fade although one is now allowed.
    SystemAccessibility::shared().setReduceMotion(false);
    pill.setOn(false);
    EXPECT_EQ(NativeLayer::existing(pill), nullptr) << "the same value changes nothing";
    pill.setOn(true);
    ASSERT_NE(NativeLayer::existing(pill), nullptr);
    EXPECT_EQ(NativeLayer::existing(pill)->fadeTransitionDuration(), 0.15);
}

TEST(NativeStudioPill, sizesFollowTheFirstRuleThatApplies) {
    // Rounds the text width up to a whole point, as the expected sizes need; fixed pixel widths
    // would break with another font.
    const auto width = [](int size, const QString& text) {
        return std::ceil(studioTextWidth(studioFont(size, QFont::Medium), text));
    };
    NativeStudioPill pill("Export", QString("square.and.arrow.up"), NativeStudioPill::Style::plain, {});
    pill.setSmall(true);
    pill.setMenuIndicator(true);
    // Padding 14, symbol 19 and menu indicator 15 are added to the text. The regular size below
    // has padding 20, no indicator, and is 26 high instead of 22.
    EXPECT_EQ(pill.intrinsicSize(), QSizeF(width(11, "Export") + 14 + 19 + 15, 22));
    pill.setSmall(false);
    pill.setMenuIndicator(false);
    EXPECT_EQ(pill.intrinsicSize(), QSizeF(width(12, "Export") + 20 + 19, 26));
    pill.setShortTitle(QString("Exp"));
    pill.setUseShort(true);
    EXPECT_EQ(pill.displayTitle(), "Exp");
    // Icon only outranks the short title, which is still switched on here.
    pill.setIconOnly(true);
    EXPECT_EQ(pill.displayTitle(), "");
    pill.setMenuIndicator(true);
    // Without a title the widths are fixed and independent of the font. For a small pill the
    // indicator adds 12: 22 becomes 34.
    EXPECT_EQ(pill.intrinsicSize(), QSizeF(38, 26));
    pill.setSmall(true);
    EXPECT_EQ(pill.intrinsicSize(), QSizeF(34, 22));
    pill.setMenuIndicator(false);
    EXPECT_EQ(pill.intrinsicSize(), QSizeF(22, 22));

    NativeStudioPill stacked("R", QString("mic"), NativeStudioPill::Style::plain, {});
    stacked.setStacked(true);
    // Stacked has a fixed size too, whatever the length of the title.
    EXPECT_EQ(stacked.intrinsicSize(), QSizeF(36, 34));

    NativeStudioPill iconOnlyWithoutSymbol("Back", std::nullopt, NativeStudioPill::Style::plain, {});
    iconOnlyWithoutSymbol.setIconOnly(true);
    EXPECT_EQ(iconOnlyWithoutSymbol.displayTitle(), "Back") << "without a symbol the title still shows";
}

TEST(NativeStudioPill, plainPillsInsetTheirAlignmentToTheInk) {
    NativeStudioPill pill("Fade", std::nullopt, NativeStudioPill::Style::plain, {});
    EXPECT_EQ(pill.alignmentRectInsets(), QMarginsF());
    pill.setAlignsInk(true, false);
    // The inset is one side of the padding in the width: 10 of 20 here, and 7 of 14 for a small
    // pill. Each side is switched separately.
    EXPECT_EQ(pill.alignmentRectInsets(), QMarginsF(10, 0, 0, 0));
    pill.setSmall(true);
    pill.setAlignsInk(true, true);
    EXPECT_EQ(pill.alignmentRectInsets(), QMarginsF(7, 0, 7, 0));
    pill.setTitle("");
    // With an empty title the insets shrink to 4 when small and 6 when regular.
    EXPECT_EQ(pill.alignmentRectInsets(), QMarginsF(4, 0, 4, 0));
    pill.setSmall(false);
    EXPECT_EQ(pill.alignmentRectInsets(), QMarginsF(6, 0, 6, 0));
    pill.setStyle(NativeStudioPill::Style::bordered);
    // The ink flags are still set, but a bordered pill aligns by its full frame and reports no
    // insets.
    EXPECT_EQ(pill.alignmentRectInsets(), QMarginsF());

    NativeStudioPill back("", QString("chevron.left"), NativeStudioPill::Style::plain, {}, QAccessible::Button,
                          "Back to Studio");
    // The title is empty, so the name comes from the last constructor argument; a pill that shows
    // only a symbol would otherwise have nothing to announce.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&back)->text(QAccessible::Name), "Back to Studio");
}

TEST(NativeStudioChip, tellsWhatItShowsAndRunsOnRelease) {
    int clicks = 0;
    NativeStudioChip all("all", "All", NativePalette::accent(), [&clicks] { ++clicks; });
    NativeStudioChip haptic("Haptic", "Haptic", NativePalette::accent(), {});
    NativeStudioChip allSorts("all", "All sorts", NativePalette::accent(), {});
    EXPECT_EQ(all.toolTip(), "Show every kind of sound");
    EXPECT_EQ(haptic.toolTip(), "Show only Haptic (click others to add them)");
    // Sharing the first argument "all" is not enough for the "every kind" text: a chip titled "All
    // sorts" is described like any single kind.
    EXPECT_EQ(allSorts.toolTip(), "Show only All sorts (click others to add them)");
    EXPECT_EQ(all.sizeHint(),
              QSize(int(std::ceil(studioTextWidth(studioFont(12, QFont::Medium), "All"))) + 39, 26));
    all.resize(all.sizeHint());
    QTest::mouseClick(&all, Qt::LeftButton, {}, {10, 10});
    EXPECT_EQ(clicks, 1);
    // A release left of the chip, at x −5, runs nothing.
    test::sendMouse(all, QEvent::MouseButtonRelease, -5);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&all)->role(), QAccessible::RadioButton);
}

TEST(NativeStudioFoldHeading, togglesThroughItsOwner) {
    NativeStudioFoldHeading heading("Transitions", "Motion");
    EXPECT_EQ(heading.height(), 22);
    EXPECT_EQ(heading.toolTip(), "Click to hide or show transitions");
    int toggles = 0;
    heading.setOnToggle([&] {
        ++toggles;
        // The owner flips the state. If the heading flipped it as well, the two changes would
        // cancel out and the heading would read as unfolded after the click.
        heading.setFolded(!heading.folded());
    });
    heading.resize(200, 22);
    QTest::mouseClick(&heading, Qt::LeftButton, {}, {50, 10});
    EXPECT_EQ(toggles, 1);
    EXPECT_TRUE(heading.folded());
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(&heading)->state().expanded);
    test::sendMouse(heading, QEvent::MouseButtonRelease, 250);
    EXPECT_EQ(toggles, 1);
}

TEST(NativeStudioDisclosure, isAsWideAsItsTitleAndReportsItsState) {
    NativeStudioDisclosure disclosure("More sliders", false);
    // The title's width in the 11 point demi-bold font plus 16, at a fixed height of 22.
    EXPECT_EQ(disclosure.sizeHint(),
              QSize(int(std::ceil(studioTextWidth(studioFont(11, QFont::DemiBold), "More sliders"))) + 16, 22));
    int presses = 0;
    disclosure.setHandler([&presses] { ++presses; });
    disclosure.resize(disclosure.sizeHint());
    QTest::mouseClick(&disclosure, Qt::LeftButton, {}, {5, 10});
    EXPECT_EQ(presses, 1);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&disclosure);
    // The click ran the handler but left the disclosure closed; it opens only when setOpen is
    // called.
    EXPECT_FALSE(accessible->state().expanded);
    disclosure.setOpen(true);
    EXPECT_TRUE(accessible->state().expanded);
}

TEST(NativeStudioSectionPanel, drawsOnlyAsATray) {
    NativeStudioSectionPanel panel(Qt::red, false);
    panel.resize(100, 60);
    QImage image(panel.size(), QImage::Format_ARGB32_Premultiplied);
    // Starting from a transparent image, any alpha read later was painted by the panel.
    image.fill(Qt::transparent);
    // Passing DrawChildren alone leaves out the window background, which would otherwise fill the
    // image even without a tray.
    panel.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(image.pixelColor(50, 30).alpha(), 0);
    panel.setTray(true);
    // Cleared again so that the second result does not build on the first.
    image.fill(Qt::transparent);
    panel.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_GT(image.pixelColor(50, 30).alpha(), 150);
    EXPECT_EQ(image.pixelColor(1, 1).alpha(), 0) << "the corners are round";
}

} // namespace
} // namespace zav
