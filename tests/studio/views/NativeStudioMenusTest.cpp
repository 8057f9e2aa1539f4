/*
 * Turns small menu models into QMenu actions with appendStudioMenu and triggers those actions
 * directly, without opening a menu. The closures change local counters by different amounts, so
 * the totals tell which entries ran and how often.
 */
#include "studio/views/NativeStudioMenus.h"
#include "controls/menus/NativeCommandMenu.h"

#include <QMenu>

#include <gtest/gtest.h>

namespace zav {
namespace {

TEST(NativeStudioMenus, eachItemRunsItsOwnClosureOnce) {
    int opened = 0;
    int putBack = 0;
    int deleted = 0;
    const StudioMenuModel model = {
        StudioMenuEntry::item("Open", [&] { ++opened; }),
        StudioMenuEntry::item("Put Back in In Progress", [&] { ++putBack; }),
        StudioMenuEntry::divider(),
        StudioMenuEntry::item("Delete Now", [&] { ++deleted; }),
    };
    QMenu menu;
    appendStudioMenu(menu, model);
    const auto actions = menu.actions();
    // A fatal check, because the lines below index the list; the divider counts as an action too.
    ASSERT_EQ(actions.size(), 4);
    EXPECT_TRUE(actions[2]->isSeparator());
    actions[1]->trigger();
    EXPECT_EQ(std::tuple(opened, putBack, deleted), std::tuple(0, 1, 0));
    actions[0]->trigger();
    actions[3]->trigger();
    EXPECT_EQ(std::tuple(opened, putBack, deleted), std::tuple(1, 1, 1));
    EXPECT_TRUE(qobject_cast<NativeStudioMenuItem*>(actions[3]) != nullptr);
    // The entry was given only a title and a closure, with no field set to mark it as destructive.
    EXPECT_TRUE(isDestructiveMenuItem(*actions[3]));
}

TEST(NativeStudioMenus, statesTipsKeysHeadingsAndSubmenusCarryOver) {
    int chosen = 0;
    StudioMenuEntry on = StudioMenuEntry::item("Loop", [&] { ++chosen; });
    on.state = StudioMenuEntry::State::on;
    on.tip = "Play the sound again and again";
    on.key = "Ctrl+L";
    StudioMenuEntry off = StudioMenuEntry::item("Solo", [&] { chosen += 10; });
    off.enabled = false;
    const StudioMenuModel model = {
        StudioMenuEntry::heading("Playback"),
        on,
        off,
        StudioMenuEntry::nested("Project", {StudioMenuEntry::item("Film", [&] { chosen += 100; })}),
    };
    QMenu menu;
    appendStudioMenu(menu, model);
    const auto actions = menu.actions();
    ASSERT_EQ(actions.size(), 4);
    EXPECT_FALSE(actions[0]->isEnabled());
    actions[0]->trigger();
    // This has to be read before the action is triggered further down, since triggering a
    // checkable QAction flips its check.
    EXPECT_TRUE(actions[1]->isChecked());
    EXPECT_EQ(actions[1]->toolTip(), "Play the sound again and again");
    EXPECT_EQ(actions[1]->shortcut(), QKeySequence("Ctrl+L"));
    EXPECT_FALSE(actions[2]->isEnabled());
    // An entry whose state is left at its default gets no check mark at all, not an unchecked one.
    EXPECT_FALSE(actions[2]->isCheckable());
    ASSERT_NE(actions[3]->menu(), nullptr);
    actions[3]->menu()->actions().at(0)->trigger();
    actions[1]->trigger();
    // Film adds 100 and Loop adds 1. Triggering the disabled heading added nothing, and Solo is
    // never triggered here.
    EXPECT_EQ(chosen, 101);
}

} // namespace
} // namespace zav
