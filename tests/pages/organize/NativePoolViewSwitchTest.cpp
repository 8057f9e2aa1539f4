/*
 * Exercises the two-button mode switch by clicks and through the accessibility interface, and the
 * layout view's callback. A mode reaches the switch either from code through showMode or from a
 * pressed button, which also reports it through onChange. The tests read the outcome back from
 * shownMode, the buttons' active flags and their font weights.
 */
#include "pages/organize/NativePoolViewSwitch.h"

#include "QtTestSupport.h"

#include <QAccessible>
#include <QTest>

#include <gtest/gtest.h>

namespace zav {
namespace {

using Mode = PoolBrowsingMode;

TEST(NativePoolViewSwitch, theFirstShowAlwaysAppliesAndPressingTheActiveButtonReportsAgain) {
    NativePoolViewSwitch toggle;
    // Until the first showMode there is no mode at all, so showing automatic cannot be mistaken
    // for a repeat and skipped.
    EXPECT_FALSE(toggle.shownMode().has_value());
    EXPECT_FALSE(toggle.automatic().active());
    toggle.showMode(Mode::automatic);
    EXPECT_TRUE(toggle.automatic().active());
    EXPECT_FALSE(toggle.folders().active());
    EXPECT_EQ(toggle.automatic().font().weight(), QFont::DemiBold);
    EXPECT_EQ(toggle.folders().font().weight(), QFont::Medium);

    std::vector<Mode> reported;
    toggle.onChange = [&](Mode mode) { reported.push_back(mode); };
    // Automatic is already shown here. A switch that reported only changes would leave just
    // folders in the list, while all three clicks are expected.
    toggle.automatic().click();
    toggle.automatic().click();
    EXPECT_TRUE(toggle.automatic().active());
    toggle.folders().click();
    EXPECT_EQ(reported, (std::vector<Mode>{Mode::automatic, Mode::automatic, Mode::folders}));
    EXPECT_TRUE(toggle.folders().active());
    EXPECT_FALSE(toggle.automatic().active());
    EXPECT_EQ(toggle.shownMode(), Mode::folders);
}

TEST(NativePoolViewSwitch, assistiveTechnologySeesAGroupOfTwoRadioButtons) {
    NativePoolViewSwitch toggle;
    toggle.showMode(Mode::folders);
    EXPECT_EQ(toggle.folders().objectName(), QStringLiteral("poolViewFolders"));
    EXPECT_EQ(toggle.automatic().objectName(), QStringLiteral("poolViewAutomatic"));
    EXPECT_EQ(toggle.folders().toolTip(), QStringLiteral("Browse your existing folders. Files stay where they are."));
    EXPECT_EQ(toggle.automatic().toolTip(), QStringLiteral("Browse the app's pools and your pool adjustments."));
    QAccessibleInterface* group = QAccessible::queryAccessibleInterface(&toggle);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->role(), QAccessible::Grouping);
    EXPECT_EQ(group->text(QAccessible::Name), QStringLiteral("Pool view"));
    QAccessibleInterface* folders = QAccessible::queryAccessibleInterface(&toggle.folders());
    ASSERT_NE(folders, nullptr);
    EXPECT_EQ(folders->role(), QAccessible::RadioButton);
    EXPECT_TRUE(folders->state().checked);
    EXPECT_EQ(folders->text(QAccessible::Name), QStringLiteral("My folders"));
    QAccessibleInterface* automatic = QAccessible::queryAccessibleInterface(&toggle.automatic());
    EXPECT_FALSE(automatic->state().checked);
    std::optional<Mode> pressed;
    toggle.onChange = [&](Mode mode) { pressed = mode; };
    // Presses through the accessibility action instead of click(), so onChange must also be
    // reached by this route.
    automatic->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(pressed, Mode::automatic);
}

TEST(NativeOrganizeLayoutView, tellsAfterEachLayoutPassAndDoesNothingElseWithoutACallback) {
    NativeOrganizeLayoutView view;
    view.resize(300, 200);
    test::showActive(view); // passes without a callback: nothing beyond the layout
    int passes = 0;
    view.didLayout = [&] { ++passes; };
    // No events are pumped before the count is read, so the pass must have run by the time resize
    // returns.
    view.resize(400, 200);
    EXPECT_EQ(passes, 1);
    // With the callback cleared, the resize must still take effect while the count stays at 1.
    view.didLayout = nullptr;
    view.resize(500, 240);
    EXPECT_EQ(view.width(), 500);
    EXPECT_EQ(passes, 1);
}

} // namespace
} // namespace zav
