/*
 * Drives a button that opens a list of choices, and checks which input opened it, because that
 * decides where the focus ring appears. The origin recorded on the button passes to the menu, and
 * on closing, focus returns to the button with or without a ring to match. A choice is reported by
 * index through the callback, collected in chosen. Tests open the menu with settle() before
 * looking at it, since the open menu is reached through the static current().
 */
#include "controls/buttons/NativeMenuButton.h"
#include "controls/menus/NativeChoiceRow.h"
#include "controls/popups/NativeDropdownSurface.h"
#include "controls/tables/NativeInteractionFeedback.h"

#include "MenuTestSupport.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QTest>

namespace zav {
namespace {

class NativeMenuButtonTest : public test::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        // A plain neighbour that holds the focus first, so that Tab has somewhere to come from and
        // reaches the menu button by a real key press.
        before = new NativeButton("Before", QString(), {}, &window);
        before->setGeometry(20, 200, 100, 32);
        button = new NativeMenuButton("Premiere Pro", {"Premiere Pro", "After Effects", "Final Cut Pro"}, {},
                                      [this](int index) { chosen.push_back(index); }, &window);
        button->setGeometry(140, 200, 180, 32);
        // The pointer is parked away from both buttons, so a leftover cursor position cannot hover
        // one of them or a menu row.
        QCursor::setPos(window.mapToGlobal(QPoint(620, 540)));
        test::showActive(window);
        before->setFocus(Qt::MouseFocusReason);
    }

    void tabToButton() {
        before->setFocus(Qt::MouseFocusReason);
        test::pressKey(*before, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), button);
    }

    // The way through global coordinates also works for a view that is not a descendant of the
    // window, which mapTo would require.
    QPoint centreOf(const QWidget& view) const { return window.mapFromGlobal(view.mapToGlobal(view.rect().center())); }

    NativeButton* before = nullptr;
    NativeMenuButton* button = nullptr;
    std::vector<int> chosen;
};

TEST_F(NativeMenuButtonTest, aNewButtonCountsAsKeyboardOperated) {
    // Two choices but one image: the second entry must come out without an icon, and the shorter
    // list must not be read past its end.
    NativeMenuButton fresh("Send", {"One", "Two"}, {QImage(16, 16, QImage::Format_ARGB32)}, [](int) {});
    EXPECT_EQ(fresh.popupInputOrigin(), NativeInputOrigin::keyboard);
    EXPECT_EQ(fresh.popupPlacement(), NativePopupPlacement::automatic);
    EXPECT_TRUE(fresh.choiceHelp().empty());
    EXPECT_EQ(fresh.imagePosition(), ButtonImagePosition::trailing);
    ASSERT_TRUE(fresh.image().has_value());
    // Its own menu holds the same choices, tagged by index, with the images there are.
    const QList<QAction*> items = fresh.choicesMenu().actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[1]->text(), "Two");
    EXPECT_EQ(items[1]->data().toInt(), 1);
    EXPECT_FALSE(items[0]->icon().isNull());
    EXPECT_TRUE(items[1]->icon().isNull());
}

TEST_F(NativeMenuButtonTest, theRingShowsOnlyAfterKeyboardUse) {
    tabToButton();
    EXPECT_TRUE(button->showsKeyboardFocus());
    test::clickAt(*button, QPoint(40, 16));
    settle();
    ASSERT_NE(NativeChoiceMenu::current(), nullptr);
    EXPECT_EQ(NativeChoiceMenu::current()->inputOrigin(), NativeInputOrigin::pointer);
    // Choosing with the pointer gives the focus back without a ring.
    test::hoverAt(window, QPoint(600, 500));
    // The pointer first moves elsewhere and then onto the row, so the row sees it arrive before
    // the click.
    test::hoverAt(window, centreOf(*NativeChoiceMenu::current()->row(1)));
    clickInWindow(centreOf(*NativeChoiceMenu::current()->row(1)));
    EXPECT_EQ(chosen, std::vector<int>{1});
    EXPECT_EQ(QApplication::focusWidget(), button);
    EXPECT_EQ(button->popupInputOrigin(), NativeInputOrigin::pointer);
    // Focus is back on the button but the ring is not: showsKeyboardFocus needs both the focus and
    // keyboard use, and the last use was the pointer.
    EXPECT_FALSE(button->showsKeyboardFocus());
    EXPECT_EQ(lastInvokedControl(), button);
    // A key brings it back.
    QTest::keyClick(button, Qt::Key_Shift);
    // Shift does nothing to the button by itself, yet as a key press it is enough to switch the
    // origin.
    EXPECT_TRUE(button->showsKeyboardFocus());
}

TEST_F(NativeMenuButtonTest, spaceOpensTheChoicesDrivenByTheKeyboard) {
    tabToButton();
    test::pressKey(*button, Qt::Key_Space);
    settle();
    NativeChoiceMenu* menu = NativeChoiceMenu::current();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->inputOrigin(), NativeInputOrigin::keyboard);
    EXPECT_EQ(menu->focused(), 0);
    EXPECT_TRUE(menu->row(0)->feedback().state().hasKeyboardFocus);
    EXPECT_FALSE(menu->row(0)->isSelected()); // no checkmark anywhere
    // While the menu is open the ring belongs to row 0, so the button gives its own up until the
    // menu closes.
    EXPECT_FALSE(button->showsKeyboardFocus());
    // Escape closes and reports nothing; the ring is back.
    test::pressKey(*QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(NativeChoiceMenu::current(), nullptr);
    EXPECT_TRUE(chosen.empty());
    EXPECT_EQ(QApplication::focusWidget(), button);
    EXPECT_TRUE(button->showsKeyboardFocus());
    // Down then Return chooses the second entry.
    test::pressKey(*button, Qt::Key_Space);
    settle();
    // Keys go to whichever widget has the focus, since opening moved it away from the button. Down
    // goes from row 0 to row 1 and Return reports index 1.
    test::pressKey(*QApplication::focusWidget(), Qt::Key_Down);
    test::pressKey(*QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(chosen, std::vector<int>{1});
    EXPECT_TRUE(button->showsKeyboardFocus());
}

TEST_F(NativeMenuButtonTest, aRightClickOpensTheSameChoices) {
    clickInWindow(centreOf(*button), Qt::RightButton);
    settle();
    NativeChoiceMenu* menu = NativeChoiceMenu::current();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->anchor(), button);
    EXPECT_EQ(menu->rowCount(), 3);
    // A right click counts as pointer use and leads to the choice menu, unlike the context menu
    // key, which leads to a command menu.
    EXPECT_EQ(menu->inputOrigin(), NativeInputOrigin::pointer);
    EXPECT_EQ(NativeCommandMenu::current(), nullptr); // no context menu
}

TEST_F(NativeMenuButtonTest, anAccessibilityPressOpensWithTheKeyboardOrigin) {
    // A new button starts with the keyboard origin, so it is set to pointer first; otherwise the
    // check below would pass even if the press recorded nothing.
    button->setPopupInputOrigin(NativeInputOrigin::pointer);
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->role(), QAccessible::ButtonMenu);
    EXPECT_EQ(access->text(QAccessible::Name), "Premiere Pro");
    access->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    settle();
    ASSERT_NE(NativeChoiceMenu::current(), nullptr);
    EXPECT_EQ(NativeChoiceMenu::current()->inputOrigin(), NativeInputOrigin::keyboard);
    button->setEnabled(false);
    // A disabled button refuses the press and says so by returning false.
    EXPECT_FALSE(button->accessibilityPress());
}

TEST_F(NativeMenuButtonTest, placementAboveTheButton) {
    button->setPopupPlacement(NativePopupPlacement::aboveInsideWindow);
    button->setChoiceHelp({"Sends to Premiere Pro"});
    button->openChoices();
    settle();
    NativeChoiceMenu* menu = NativeChoiceMenu::current();
    ASSERT_NE(menu, nullptr);
    // QRect::bottom() is one less than the true lower edge, hence the + 1. The button's top is at
    // 200 and the gap is 6, so the panel ends at 194.
    EXPECT_EQ(menu->panel()->geometry().bottom() + 1, 200 - 6);
    EXPECT_EQ(menu->row(0)->toolTip(), "Sends to Premiere Pro");
    // One help text was given for three choices; a row without its own shows its title.
    EXPECT_EQ(menu->row(1)->toolTip(), "After Effects");
}

TEST_F(NativeMenuButtonTest, nothingToChooseOpensNothing) {
    NativeMenuButton empty("Empty", {}, {}, [this](int index) { chosen.push_back(index); }, &window);
    empty.setGeometry(20, 300, 100, 32);
    empty.show();
    empty.openChoices();
    EXPECT_EQ(NativeChoiceMenu::current(), nullptr);
    // Items with a tag outside the choices call nothing; a valid one does.
    QAction stray("Stray");
    for (int tag : {-1, 3, 99}) {
        // With three choices the valid tags are 0 to 2, so 3 is the first one past the end and -1
        // the last one before the start.
        stray.setData(tag);
        button->choose(&stray);
    }
    EXPECT_TRUE(chosen.empty());
    button->choose(button->choicesMenu().actions()[2]);
    EXPECT_EQ(chosen, std::vector<int>{2});
}

TEST_F(NativeMenuButtonTest, theContextMenuKeyShowsTheChoicesAsACommandMenu) {
    tabToButton();
    // The reason Keyboard is what matters: it brings up the choices as a command menu, where End
    // goes to the last of three rows and Return reports index 2.
    QContextMenuEvent byKey(QContextMenuEvent::Keyboard, QPoint(10, 10), button->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(button, &byKey);
    settle();
    NativeCommandMenu* menu = NativeCommandMenu::current();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->level(0).rows.size(), 3u);
    test::pressKey(*QApplication::focusWidget(), Qt::Key_End);
    test::pressKey(*QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(chosen, std::vector<int>{2});
    EXPECT_EQ(QApplication::focusWidget(), button);
}

} // namespace
} // namespace zav
