/*
 * Drives the choice menu as a user would, opening it on a button in a shown window and sending it
 * keys, typed text, pointer moves and clicks. The usual path runs through the fixture: open shows
 * a menu on the anchor and records what is chosen, key, type or a click at rowCentre acts on it,
 * and the test then reads the rows, the panel and the application's focus. The current menu, the
 * last invoked control and the dialog focus mover live outside the fixture, so the order of
 * opening, dismissing and resetting matters.
 */
#include "controls/menus/NativeChoiceMenu.h"
#include "controls/buttons/NativeButton.h"
#include "controls/layout/NativeContentScrollView.h"
#include "controls/menus/NativeChoiceRow.h"
#include "controls/popups/NativeDropdownSurface.h"
#include "controls/tables/NativeInteractionFeedback.h"

#include "MenuTestSupport.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <optional>

namespace zav {
namespace {

// Puts three buttons in one window: anchor carries the menu, other counts the clicks that reach
// it, and after is a further control to focus. The window is their parent and deletes them.
class NativeChoiceMenuTest : public test::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        anchor = new NativeButton("Sort", QString(), {}, &window);
        anchor->setGeometry(40, 40, 200, 32);
        other = new NativeButton("Other", QString(), [this] { ++otherClicks; }, &window);
        other->setGeometry(300, 40, 120, 32);
        after = new NativeButton("After", QString(), {}, &window);
        after->setGeometry(300, 500, 120, 32);
        QCursor::setPos(window.mapToGlobal(QPoint(620, 540)));
        test::showActive(window);
        // Focus goes to other first so that the next call is a real change of focus. Qt ignores
        // setFocus on a widget that already has it, and the anchor would then miss the Tab reason
        // that marks keyboard focus.
        other->setFocus(Qt::MouseFocusReason);
        anchor->setFocus(Qt::TabFocusReason);
    }

    // Opens a menu on the anchor and returns it, or null when the menu refuses to open. A selected
    // index of -1 means no selection, and an empty enabled list leaves the rows enabled. Chosen
    // indices are appended to chosen, so a wrong choice, a repeated one and none at all can be
    // told apart.
    std::shared_ptr<NativeChoiceMenu> open(std::vector<QString> choices, int selected = -1,
                                           std::vector<bool> enabled = {},
                                           NativeInputOrigin origin = NativeInputOrigin::keyboard) {
        NativeChoiceMenu::Options options;
        options.choices = std::move(choices);
        options.selectedIndex = selected;
        options.enabled = std::move(enabled);
        options.inputOrigin = origin;
        options.selection = [this](int index) { chosen.push_back(index); };
        std::shared_ptr<NativeChoiceMenu> menu = NativeChoiceMenu::open(*anchor, std::move(options));
        settle();
        return menu;
    }

    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : &window;
        test::pressKey(*target, key, modifiers);
    }

    // Types `text` as one key press, as an input method would deliver it.
    void type(const QString& text) {
        QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : &window;
        // The key code is 0, so the menu has only the text to go by. This lets a test send
        // combining marks and characters that take two UTF-16 units.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
        QApplication::sendEvent(target, &press);
        test::runPostedEvents();
    }

    // The centre of a row in window coordinates.
    QPoint rowCentre(const NativeChoiceMenu& menu, int index) const {
        const NativeChoiceRow* row = menu.row(index);
        return window.mapFromGlobal(row->mapToGlobal(row->rect().center()));
    }

    // Asks the monitors themselves, since one that exists need not be running. The search starts
    // at qApp, so it finds only monitors that have the application object as an ancestor.
    static bool monitorRunning() {
        for (NativeMenuMonitor* monitor : qApp->findChildren<NativeMenuMonitor*>()) {
            if (monitor->isRunning())
                return true;
        }
        return false;
    }

    NativeButton* anchor = nullptr;
    NativeButton* other = nullptr;
    NativeButton* after = nullptr;
    int otherClicks = 0;
    std::vector<int> chosen;
};

TEST_F(NativeChoiceMenuTest, threeShortChoicesOpenUnderTheAnchorAtItsWidth) {
    std::shared_ptr<NativeChoiceMenu> menu = open({"Name", "Date", "Size"}, 1);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(NativeChoiceMenu::current(), menu.get());
    NativeDropdownSurface* panel = menu->panel();
    // 200 wide (the titles need less), 34 × 3 + 12 high, 6 under the anchor and left-aligned with it.
    EXPECT_EQ(panel->geometry(), QRect(40, 78, 200, 114));
    EXPECT_EQ(menu->scroll()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(menu->rowCount(), 3);
    // Rows are 34 high and stacked without gaps, so the third starts at 2 × 34 = 68. The width is
    // the panel's 200 less 12 around the content.
    EXPECT_EQ(menu->row(2)->geometry(), QRect(0, 68, 188, 34));
    // The selected row is checked and focused, driven by the keyboard.
    EXPECT_EQ(menu->focused(), 1);
    EXPECT_TRUE(menu->row(1)->isSelected());
    EXPECT_FALSE(menu->row(0)->isSelected());
    EXPECT_TRUE(menu->row(1)->feedback().state().hasKeyboardFocus);
    EXPECT_EQ(QApplication::focusWidget(), menu->row(1));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(menu->row(1))->text(QAccessible::Value), "Selected");
    EXPECT_EQ(panel->accessibleName(), "Sort");
    EXPECT_EQ(openMenuAnchor(), anchor);
    EXPECT_FALSE(anchor->showsKeyboardFocus()); // no ring while its menu is open
}

TEST_F(NativeChoiceMenuTest, twelveChoicesScrollToTheFocusedRow) {
    std::vector<QString> titles;
    for (int index = 0; index < 12; ++index)
        titles.push_back(QString("Choice %1").arg(index + 1));
    std::shared_ptr<NativeChoiceMenu> menu = open(titles, 11);
    // Twelve rows would need 12 × 34 + 12 = 420, so the panel stops at 400 and the rest is
    // scrolled.
    EXPECT_EQ(menu->panel()->height(), 400);
    EXPECT_EQ(menu->scroll()->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_GT(menu->scroll()->verticalScrollBar()->value(), 0);
    const QRect visible(QPoint(0, menu->scroll()->verticalScrollBar()->value()), menu->scroll()->viewport()->size());
    EXPECT_TRUE(visible.contains(menu->row(11)->geometry()));
}

TEST_F(NativeChoiceMenuTest, withoutASelectionNothingIsCheckedAndTheFirstEnabledRowHasTheFocus) {
    // Both values leave nothing selected: -1 says so outright, and 7 is past the last of the three
    // rows. The enabled list covers only row 0, and rows without an entry count as enabled, so the
    // focus falls on row 1.
    for (int selected : {-1, 7}) {
        std::shared_ptr<NativeChoiceMenu> menu = open({"Off", "One", "Two"}, selected, {false});
        for (int index = 0; index < 3; ++index) {
            EXPECT_FALSE(menu->row(index)->isSelected());
            EXPECT_EQ(menu->row(index)->accessibleValue(), "");
        }
        EXPECT_EQ(menu->focused(), 1);
        key(Qt::Key_Escape);
    }
}

TEST_F(NativeChoiceMenuTest, allRowsDisabled) {
    std::shared_ptr<NativeChoiceMenu> menu = open({"Alpha", "Beta"}, -1, {false, false});
    // With no enabled row to go to, the focus still rests on row 0, so the menu goes on receiving
    // keys and Escape can close it.
    EXPECT_EQ(menu->focused(), 0);
    for (Qt::Key pressed : {Qt::Key_Return, Qt::Key_Space, Qt::Key_Home, Qt::Key_End, Qt::Key_Down, Qt::Key_Up})
        key(pressed);
    type("b");
    EXPECT_EQ(menu->focused(), 0);
    clickInWindow(rowCentre(*menu, 1));
    EXPECT_TRUE(chosen.empty());
    EXPECT_FALSE(menu->isDismissed());
    key(Qt::Key_Escape);
    EXPECT_TRUE(menu->isDismissed());
    EXPECT_EQ(NativeChoiceMenu::current(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), anchor);
}

TEST_F(NativeChoiceMenuTest, arrowsWrapAndSkipDisabledRows) {
    // Only rows 1 and 3 are enabled. Down from 3 passes over 4, wraps round and passes over 0 to
    // reach 1, and Up from 1 goes back the same way. Home and End stop at the first and last
    // enabled rows, not at 0 and 4.
    std::shared_ptr<NativeChoiceMenu> menu = open({"A", "B", "C", "D", "E"}, 3, {false, true, false, true, false});
    key(Qt::Key_Down);
    EXPECT_EQ(menu->focused(), 1);
    key(Qt::Key_Up);
    EXPECT_EQ(menu->focused(), 3);
    key(Qt::Key_Home);
    EXPECT_EQ(menu->focused(), 1);
    key(Qt::Key_End);
    EXPECT_EQ(menu->focused(), 3);
    EXPECT_TRUE(menu->row(3)->isFocused());
    EXPECT_FALSE(menu->row(1)->isFocused());
    key(Qt::Key_Return);
    EXPECT_EQ(chosen, std::vector<int>{3});
}

TEST_F(NativeChoiceMenuTest, typingSelectsByPrefixIgnoringCaseAndDiacritics) {
    std::shared_ptr<NativeChoiceMenu> menu = open({"Apple", "Bravo", "Brûlée", "Zebra"}, 0, {true, false});
    type("b");
    type("R");
    EXPECT_EQ(menu->focused(), 2); // "Bravo" is disabled
    EXPECT_EQ(menu->typePrefix(), "bR");
    EXPECT_TRUE(menu->row(2)->feedback().state().hasKeyboardFocus);
    // The two waits lie on either side of the pause that ends a prefix. After 0.5 the x is still
    // appended to bR, while after a further 0.81 the prefix is gone and z starts a new one; kept,
    // it would read bRxz and match no row.
    queue.advance(0.5);
    type("x"); // no match: the prefix stays until the next pause
    EXPECT_EQ(menu->typePrefix(), "bRx");
    EXPECT_EQ(menu->focused(), 2);
    queue.advance(0.81);
    type("z");
    EXPECT_EQ(menu->typePrefix(), "z");
    EXPECT_EQ(menu->focused(), 3);
    type(QString::fromUtf8("\xCC\x81")); // a combining mark, then an emoji: consumed, harmless
    type(QString::fromUtf8("\xF0\x9F\x94\xA5"));
    EXPECT_FALSE(menu->isDismissed());
}

TEST_F(NativeChoiceMenuTest, ctrlKeysCloseTheMenuAndStillReachTheirShortcut) {
    int copies = 0;
    auto* copy = new QAction("Copy", &window);
    // The shortcut belongs to an action on the window, outside the menu, so it can fire only if
    // the key travels on after closing the menu.
    copy->setShortcut(QKeySequence::Copy);
    QObject::connect(copy, &QAction::triggered, [&copies] { ++copies; });
    window.addAction(copy);
    std::shared_ptr<NativeChoiceMenu> menu = open({"One", "Two"});
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(menu->isDismissed());
    EXPECT_EQ(QApplication::focusWidget(), anchor);
    EXPECT_EQ(copies, 1);
}

TEST_F(NativeChoiceMenuTest, aClickOnTheAnchorClosesWithoutReopening) {
    int anchorClicks = 0;
    anchor->setHandler([&anchorClicks] { ++anchorClicks; });
    std::shared_ptr<NativeChoiceMenu> menu = open({"One", "Two"});
    clickInWindow(QPoint(60, 50));
    EXPECT_TRUE(menu->isDismissed());
    EXPECT_EQ(anchorClicks, 0);
    EXPECT_EQ(QApplication::focusWidget(), anchor);
    EXPECT_FALSE(monitorRunning());
}

TEST_F(NativeChoiceMenuTest, aClickElsewhereClosesAndActsOnWhatWasClicked) {
    std::shared_ptr<NativeChoiceMenu> menu = open({"One", "Two"});
    clickInWindow(QPoint(340, 50));
    EXPECT_TRUE(menu->isDismissed());
    EXPECT_EQ(otherClicks, 1);
    EXPECT_NE(QApplication::focusWidget(), anchor);
    // The menu was opened with the keyboard origin, so this value shows that the click itself
    // changed it.
    EXPECT_EQ(menu->inputOrigin(), NativeInputOrigin::pointer);
}

TEST_F(NativeChoiceMenuTest, theWindowMovingResizingClosingOrTheApplicationLeavingClosesIt) {
    // Each cause must close a menu by itself, so each gets a fresh one in the loop. Closing the
    // window is tested after the loop, because the loop checks the focus and uses the window
    // again.
    const std::vector<std::function<void()>> causes{
        [this] { window.move(window.pos() + QPoint(10, 0)); },
        [this] { window.resize(window.size() + QSize(0, 10)); },
        [] { emit qApp->applicationStateChanged(Qt::ApplicationInactive); },
    };
    for (const std::function<void()>& cause : causes) {
        std::shared_ptr<NativeChoiceMenu> menu = open({"One", "Two"});
        ASSERT_FALSE(menu->isDismissed());
        cause();
        test::runPostedEvents();
        EXPECT_TRUE(menu->isDismissed());
        EXPECT_EQ(QApplication::focusWidget(), anchor);
        EXPECT_FALSE(monitorRunning());
        test::showActive(window);
    }
    std::shared_ptr<NativeChoiceMenu> menu = open({"One", "Two"});
    window.close();
    EXPECT_TRUE(menu->isDismissed());
}

TEST_F(NativeChoiceMenuTest, aChoiceClosesTheMenuBeforeTheSelectionRuns) {
    // The checks on order sit inside the selection callback and would be skipped unnoticed if it
    // never ran. This flag, tested at the end, rules that out.
    bool checked = false;
    NativeChoiceMenu::Options options;
    options.choices = {"One", "Two", "Three"};
    options.inputOrigin = NativeInputOrigin::pointer;
    // Another button is recorded first, so finding the anchor there later proves that the choice
    // replaced it.
    setLastInvokedControl(other);
    options.selection = [&](int index) {
        checked = true;
        EXPECT_EQ(index, 2);
        EXPECT_EQ(NativeChoiceMenu::current(), nullptr);
        EXPECT_EQ(lastInvokedControl(), anchor);
        EXPECT_EQ(QApplication::focusWidget(), anchor);
        EXPECT_FALSE(monitorRunning()); // a nested loop (an alert) runs without the menu's monitor
        // A handler that shows an alert spins an event loop of its own. The timer ends this one on
        // an early pass, so the test does not hang.
        QEventLoop nested;
        QTimer::singleShot(0, &nested, &QEventLoop::quit);
        nested.exec();
    };
    std::shared_ptr<NativeChoiceMenu> menu = NativeChoiceMenu::open(*anchor, std::move(options));
    settle();
    // The pointer moves onto the third row (hover focus with pointer origin), then clicks it.
    test::hoverAt(window, rowCentre(*menu, 2));
    EXPECT_EQ(menu->focused(), 2);
    EXPECT_TRUE(menu->row(2)->feedback().state().isHovered);
    clickInWindow(rowCentre(*menu, 2));
    EXPECT_TRUE(checked);
    EXPECT_TRUE(menu->isDismissed());
}

TEST_F(NativeChoiceMenuTest, tabMovesTheFocusOnFromTheAnchor) {
    std::shared_ptr<NativeChoiceMenu> menu = open({"One", "Two"});
    // The target is looked up before the key is pressed. Tab must both close the menu and land
    // there, not stop at the anchor.
    QWidget* expected = nextKeyView(*anchor, false);
    ASSERT_NE(expected, nullptr);
    key(Qt::Key_Tab);
    EXPECT_TRUE(menu->isDismissed());
    EXPECT_EQ(QApplication::focusWidget(), expected);
    menu = open({"One", "Two"});
    anchor->setFocus(Qt::TabFocusReason);
    menu = open({"One", "Two"});
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), nextKeyView(*anchor, true));
}

TEST_F(NativeChoiceMenuTest, shiftTabInsideAnInWindowDialogFollowsTheDialogsFocusOrder) {
    // A dialog body holding a field, the menu's anchor and another button, in that focus order.
    NativeDropdownSurface* dialog =
        NativeDropdownSurface::make(window, std::nullopt, screenRectOf(window).insetBy(100));
    dialog->setIdentifier(kInlineDialogIdentifier);
    auto* field = new NativeButton("Field", QString(), {}, &dialog->surface());
    auto* inner = new NativeButton("Kind", QString(), {}, &dialog->surface());
    auto* last = new NativeButton("Last", QString(), {}, &dialog->surface());
    field->setGeometry(10, 10, 80, 32);
    inner->setGeometry(10, 50, 80, 32);
    last->setGeometry(10, 90, 80, 32);
    for (QWidget* view : {static_cast<QWidget*>(field), static_cast<QWidget*>(inner), static_cast<QWidget*>(last)})
        view->show();
    const std::vector<QPointer<QWidget>> order{field, inner, last};
    setInlineDialogFocusMover([&](QWidget* from, bool backward) {
        return cycleDialogFocus(false, dialog, order, from, backward);
    });
    NativeChoiceMenu::Options options;
    options.choices = {"One", "Two"};
    std::shared_ptr<NativeChoiceMenu> menu = NativeChoiceMenu::open(*field, std::move(options));
    settle();
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(menu->isDismissed());
    EXPECT_EQ(QApplication::focusWidget(), last); // from the first entry back to the last
    // The mover's lambda refers to dialog and order by reference, so it is cleared before they go
    // out of scope. A failing ASSERT placed between its installation and this line would return
    // early and leave it behind.
    setInlineDialogFocusMover({});
}

TEST_F(NativeChoiceMenuTest, oneMenuAtATimeAndDismissalHappensOnce) {
    std::shared_ptr<NativeChoiceMenu> first = open({"One"});
    std::shared_ptr<NativeChoiceMenu> second = open({"Two"});
    EXPECT_TRUE(first->isDismissed());
    EXPECT_EQ(NativeChoiceMenu::current(), second.get());
    second->dismiss(false);
    // The focus is moved between the two calls, so a second dismissal that still did its work
    // would be seen pulling it away.
    other->setFocus();
    second->dismiss(true); // a second call does nothing: the focus stays where it is
    EXPECT_EQ(QApplication::focusWidget(), other);
    EXPECT_EQ(openMenuAnchor(), nullptr);
}

TEST_F(NativeChoiceMenuTest, badInputOpensNothingOrStaysInside) {
    NativeButton loose("Loose", QString());
    NativeChoiceMenu::Options options;
    options.choices = {"One"};
    EXPECT_EQ(NativeChoiceMenu::open(loose, options), nullptr); // an anchor without a window
    EXPECT_EQ(open({}), nullptr);                               // no choices

    // 500-character titles, images and flags for only some rows: the menu stays inside the window.
    NativeChoiceMenu::Options wide;
    // Images, flags and help texts are matched to rows by index, and each list here has one entry.
    // Rows past its end take defaults: row 2 is enabled, row 1 has no image, and row 1 shows its
    // own title as the tool tip.
    wide.choices = {QString(500, u'W'), "Short", "Third"};
    wide.images = {QImage(16, 16, QImage::Format_ARGB32)};
    wide.enabled = {true};
    wide.help = {"Help one"};
    std::shared_ptr<NativeChoiceMenu> menu = NativeChoiceMenu::open(*anchor, std::move(wide));
    ASSERT_NE(menu, nullptr);
    const QRect inside = window.rect().adjusted(8, 8, -8, -8);
    EXPECT_TRUE(inside.contains(menu->panel()->geometry()));
    EXPECT_TRUE(menu->row(2)->isEnabled());
    EXPECT_FALSE(menu->row(1)->image().has_value());
    EXPECT_EQ(menu->row(0)->toolTip(), "Help one");
    EXPECT_EQ(menu->row(1)->toolTip(), "Short");
}

TEST_F(NativeChoiceMenuTest, aWindowSmallerThanTheMenuKeepsItInside) {
    // Ten rows would want 10 × 34 + 12 = 352, but a height of 120 leaves 104 between margins of 8,
    // and below the anchor only 120 − 8 − 78 = 34. The panel must shrink to fit, yet keep some
    // height.
    window.resize(260, 120);
    test::runPostedEvents();
    std::vector<QString> titles(10, QString("Choice"));
    std::shared_ptr<NativeChoiceMenu> menu = open(titles);
    ASSERT_NE(menu, nullptr);
    const QRect panel = menu->panel()->geometry();
    EXPECT_GE(panel.top(), 8);
    EXPECT_LE(panel.bottom(), 120 - 8);
    EXPECT_GE(panel.height(), 1);
}

} // namespace
} // namespace zav
