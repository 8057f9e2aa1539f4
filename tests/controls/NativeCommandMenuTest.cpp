/*
 * Checks the command menu that is built from a QMenu's actions, from a single level to nested
 * submenus. A test fills a QMenu through add, shows it through present and then reads the levels,
 * each with its panel, rows and focused row. Pointer moves, keys and clicks act on the window,
 * while queue.advance moves through the short pauses that open submenus and end typed prefixes.
 * Only one menu is current at a time, and the actions record whether it was still open when they
 * ran.
 */
#include "controls/menus/NativeCommandMenu.h"
#include "controls/buttons/NativeButton.h"
#include "controls/layout/NativeContentScrollView.h"
#include "controls/menus/NativeChoiceRow.h"
#include "controls/menus/NativeMenuScrollArrows.h"
#include "controls/popups/NativeDropdownSurface.h"
#include "controls/tables/NativeInteractionFeedback.h"

#include "MenuTestSupport.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QWheelEvent>

namespace zav {
namespace {

class NativeCommandMenuTest : public test::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        anchor = new NativeButton("More", QString(), {}, &window);
        anchor->setGeometry(40, 40, 160, 32);
        other = new NativeButton("Other", QString(), [this] { ++otherClicks; }, &window);
        other->setGeometry(440, 500, 120, 32);
        QCursor::setPos(window.mapToGlobal(QPoint(620, 545)));
        test::showActive(window);
        other->setFocus(Qt::MouseFocusReason);
        anchor->setFocus(Qt::TabFocusReason);
    }

    // Adds an action that records its title when triggered and whether a menu was still open at
    // that moment. stillOpen starts out true, so a later false can only have come from an action
    // that ran after the menu closed. The menu owns the returned action.
    QAction* add(QMenu& menu, const QString& title) {
        QAction* item = menu.addAction(title);
        QObject::connect(item, &QAction::triggered, [this, title] {
            triggered.push_back(title);
            stillOpen = NativeCommandMenu::current() != nullptr;
        });
        return item;
    }

    // Shows the menu under the anchor and returns the current one, or null when nothing opened.
    // The true makes it line up with the whole anchor, so the empty point has no effect on its
    // place. The pointer is not owning, so take a new one after the menu has been closed and
    // reopened.
    NativeCommandMenu* present(QMenu& menu, NativeInputOrigin origin = NativeInputOrigin::pointer) {
        const bool opened = presentActionsMenu(menu, *anchor, QPoint(), true, origin);
        settle();
        return opened ? NativeCommandMenu::current() : nullptr;
    }

    QPoint centreOf(const QWidget& view) const { return window.mapFromGlobal(view.mapToGlobal(view.rect().center())); }

    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : &window;
        test::pressKey(*target, key, modifiers);
    }

    NativeButton* anchor = nullptr;
    NativeButton* other = nullptr;
    int otherClicks = 0;
    std::vector<QString> triggered;
    bool stillOpen = true;
};

TEST_F(NativeCommandMenuTest, aRootLevelUnderItsTitle) {
    QMenu menu;
    for (const char* title : {"Open", "Rename", "Duplicate"})
        add(menu, title);
    menu.addSeparator();
    add(menu, "Copy Path");
    add(menu, "Reveal");
    add(menu, "Hidden")->setVisible(false);
    NativeCommandMenu* opened = present(menu);
    ASSERT_NE(opened, nullptr);
    ASSERT_EQ(opened->levelCount(), 1);
    const NativeCommandMenu::Level& root = opened->level(0);
    // Five commands and a separator: 180 of content and 224 high; short titles: 200 wide; below the
    // whole anchor, 6 away.
    EXPECT_EQ(root.panel->geometry(), QRect(40, 78, 200, 224));
    EXPECT_EQ(root.rows.size(), 5u);
    EXPECT_EQ(root.entries.size(), 5u);
    // Copy Path is the fourth row because the separator is not counted as one. It still takes up
    // 10 of height, so the row starts at 112.
    EXPECT_EQ(root.rows[3]->geometry().top(), 3 * 34 + 10);
    EXPECT_EQ(root.panel->accessibleName(), "Actions"); // an untitled menu
    EXPECT_EQ(root.focused, 0);
    EXPECT_EQ(openMenuAnchor(), anchor);
}

TEST_F(NativeCommandMenuTest, aMenuOfSeparatorsAndHiddenItemsOpensNothing) {
    QMenu menu;
    menu.addSeparator();
    add(menu, "Gone")->setVisible(false);
    // An open choice menu is closed all the same.
    NativeChoiceMenu::Options options;
    options.choices = {"One"};
    std::shared_ptr<NativeChoiceMenu> choices = NativeChoiceMenu::open(*other, std::move(options));
    // The call returns false, since no visible command is left, but it is not without effect: the
    // choice menu opened on the other button is dismissed.
    EXPECT_FALSE(presentActionsMenu(menu, *anchor, QPoint(), true, NativeInputOrigin::pointer));
    EXPECT_EQ(NativeCommandMenu::current(), nullptr);
    EXPECT_TRUE(choices->isDismissed());
    QWidget loose;
    QMenu titled("Sound");
    add(titled, "Play");
    EXPECT_FALSE(presentActionsMenu(titled, loose, QPoint(), true, NativeInputOrigin::pointer));
}

TEST_F(NativeCommandMenuTest, sizesAndTitles) {
    QMenu many("Sounds");
    for (int index = 0; index < 20; ++index)
        add(many, QString("Sound %1").arg(index));
    NativeCommandMenu* opened = present(many);
    // 20 × 34 + 44 is capped at 560, and then at the 474 left below the anchor (more than above it):
    // its top 6 under the anchor, never over it; the rest scrolls, and the level is wider by the
    // scroller's width.
    const int scroller = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // Above the anchor there is room for only 40 − 8 − 6 = 26. Below it, a window 560 high leaves
    // 560 − 8 − 78 = 474.
    EXPECT_EQ(opened->level(0).panel->geometry(), QRect(40, 78, 200 + scroller, 474));
    EXPECT_EQ(opened->level(0).rows.front()->width(), 200 - 12) << "the rows keep their width beside it";
    EXPECT_EQ(opened->level(0).rows.size(), 20u);
    EXPECT_EQ(opened->level(0).panel->accessibleName(), "Sounds");
    key(Qt::Key_Escape);

    QMenu wide;
    add(wide, QString(300, u'W'));
    opened = present(wide);
    EXPECT_EQ(opened->level(0).panel->width(), 380);
}

// A context menu opened at the foot of the window goes up, 6 over the point, and shows every row when
// the room above holds them; one taller than that room is shrunk to it (not moved over the point) and
// shows arrows at its cut edge, which scroll the rows to a click and to a resting pointer.
TEST_F(NativeCommandMenuTest, aContextMenuAtTheFootGoesUpAndScrollsWhatTheRoomAboveCannotHold) {
    QWidget& list = *new QWidget(&window);
    list.setGeometry(0, 100, 640, 460);
    list.show();
    // Sorts the arrows of a level by edge, the upper one first. An edge without an arrow gives
    // null, which is why the pointers are asserted later on.
    const auto arrows = [](const NativeCommandMenu::Level& level) {
        std::pair<NativeMenuScrollArrow*, NativeMenuScrollArrow*> found{nullptr, nullptr};
        for (auto* arrow : level.panel->findChildren<NativeMenuScrollArrow*>()) {
            (arrow->edge() == NativeMenuScrollArrow::Edge::top ? found.first : found.second) = arrow;
        }
        return found;
    };
    // Separators follow the commands with index 4 and 9. The panel therefore wants 12 × 34 + 2 ×
    // 10 + 44 = 472, which just fits into the 486 above the point.
    QMenu fits;
    for (int index = 0; index < 12; ++index) {
        add(fits, QString("Command %1").arg(index));
        if (index % 5 == 4)
            fits.addSeparator();
    }
    // The false places the menu at the point instead of along the anchor. The point is in window
    // coordinates, not the list's: the list starts at y 100, yet the panel ends 6 above 500, not
    // above 600.
    ASSERT_TRUE(presentActionsMenu(fits, list, QPoint(300, 500), false, NativeInputOrigin::pointer));
    settle();
    const NativeCommandMenu::Level& whole = NativeCommandMenu::current()->level(0);
    // 12 rows and 2 separators want 472: the 486 above the point hold them, the 46 below do not.
    EXPECT_EQ(whole.panel->geometry(), QRect(300, 500 - 6 - 472, 200, 472));
    for (const auto& row : whole.rows)
        EXPECT_TRUE(row->visibleRegion().contains(row->rect())) << row->title().toStdString();
    EXPECT_FALSE(arrows(whole).first->isVisible());
    EXPECT_FALSE(arrows(whole).second->isVisible());
    NativeCommandMenu::dismissCurrent(false);

    QMenu tall;
    for (int index = 0; index < 20; ++index)
        add(tall, QString("Sound %1").arg(index));
    ASSERT_TRUE(presentActionsMenu(tall, list, QPoint(300, 500), false, NativeInputOrigin::pointer));
    settle();
    const NativeCommandMenu::Level& cut = NativeCommandMenu::current()->level(0);
    // 20 rows want 560; above the point there are 500 − 8 − 6 = 486.
    EXPECT_EQ(cut.panel->geometry(),
              QRect(300, 8, 200 + QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent), 486));
    // QRect's bottom is the last row inside, here 8 + 486 − 1 = 493, so 1 is added to get the
    // edge.
    EXPECT_EQ(cut.panel->geometry().bottom() + 1, 500 - 6) << "6 over the point";
    auto [up, down] = arrows(cut);
    ASSERT_NE(up, nullptr);
    ASSERT_NE(down, nullptr);
    EXPECT_FALSE(up->isVisible()) << "nothing lies above the first row";
    ASSERT_TRUE(down->isVisible()) << "the rows continue below";
    // Climbs from the row to the content widget, then to the viewport and on to the scroll area.
    // The cast gives null if the nesting ever changes, and the assertion then stops the test
    // before the scroll bar is used.
    auto* scroll = qobject_cast<QScrollArea*>(cut.rows.front()->parentWidget()->parentWidget()->parentWidget());
    ASSERT_NE(scroll, nullptr);
    QScrollBar* bar = scroll->verticalScrollBar();
    clickInWindow(centreOf(*down));
    // A click scrolls one row; the upper arrow's band, now taken, moves the rows on by its 20.
    EXPECT_EQ(bar->value(), 34 + kMenuScrollArrowHeight) << "a click scrolls one row";
    EXPECT_NE(NativeCommandMenu::current(), nullptr) << "and keeps the menu open";
    EXPECT_TRUE(up->isVisible());
    // The pointer rests on the lower arrow: the rows go on scrolling until the last one shows.
    QTest::mouseMove(window.windowHandle(), centreOf(*down));
    // Scrolling goes on by itself while the pointer rests, so the loop only lets time pass. The
    // limit of 40 steps makes a stalled scroll fail the checks below instead of running forever.
    for (int step = 0; step < 40 && down->isVisible(); ++step)
        settle(0.05);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_FALSE(down->isVisible());
    const NativeChoiceRow& last = *cut.rows.back();
    EXPECT_TRUE(last.visibleRegion().contains(last.rect())) << "the last row shows whole";
    // Leaves a picture in the working directory to look at; no check depends on it.
    window.grab().save("command-menu-scroll-arrows.png");
}

// A submenu of pools, each with its colour and the current one checked (drawn bolder, with a trailing
// checkmark): every title shows whole, the checked one's too.
TEST_F(NativeCommandMenuTest, aCheckedRowWithAnImageShowsItsWholeTitle) {
    QMenu menu("Sound");
    QMenu* pools = menu.addMenu(QStringLiteral("Move to pool"));
    QPixmap swatch(16, 16);
    swatch.fill(Qt::magenta);
    for (const char* name : {"Ambience", "Music & Stingers", "Foley & Movement Extras", "UI"}) {
        QAction* pool = pools->addAction(QIcon(swatch), QString::fromUtf8(name));
        pool->setCheckable(true);
        // Two of the four are checked, at index 1 and 2. The second is also the longest title, so
        // it is the one most likely to be cut short.
        pool->setChecked(std::string_view(name).starts_with("Music") || std::string_view(name).starts_with("Foley"));
    }
    NativeCommandMenu* opened = present(menu);
    opened->openSubmenu(0, 0);
    ASSERT_EQ(opened->levelCount(), 2);
    const NativeCommandMenu::Level& level = opened->level(1);
    ASSERT_EQ(level.rows.size(), 4u);
    for (const auto& row : level.rows) {
        EXPECT_TRUE(row->showsWholeTitle()) << row->title().toStdString() << " in " << level.panel->width();
    }
    EXPECT_TRUE(level.rows[2]->isSelected());
}

TEST_F(NativeCommandMenuTest, destructiveItems) {
    QMenu menu;
    QAction* trash = add(menu, "Move to Trash…");
    QAction* remove = add(menu, "Remove from Pool");
    auto* studio = new NativeStudioMenuItem("Remove Layer", [] {}, &menu);
    menu.addAction(studio);
    QAction* erase = add(menu, "Delete project");
    // The word Remove does not make a plain action destructive, as the third check on remove
    // shows, while the studio item named Remove Layer does count. The rows must later agree with
    // these answers, so the menu and this function have to follow the same rule.
    EXPECT_TRUE(isDestructiveMenuItem(*trash));
    EXPECT_TRUE(isDestructiveMenuItem(*erase));
    EXPECT_TRUE(isDestructiveMenuItem(*studio));
    EXPECT_FALSE(isDestructiveMenuItem(*remove));
    NativeCommandMenu* opened = present(menu);
    EXPECT_TRUE(opened->level(0).rows[0]->isDestructive());
    EXPECT_FALSE(opened->level(0).rows[1]->isDestructive());
    EXPECT_TRUE(opened->level(0).rows[2]->isDestructive());
}

TEST_F(NativeCommandMenuTest, anItemsActionIsSentAfterTheMenuClosed) {
    QMenu menu;
    add(menu, "Open");
    int ran = 0;
    // The comparison adds 1 only if the menu is already gone when the action runs, so the final
    // count proves both that it ran once and that it ran after closing.
    auto* studio = new NativeStudioMenuItem("Remove Layer", [&ran] { ran += NativeCommandMenu::current() == nullptr; }, &menu);
    menu.addAction(studio);
    setLastInvokedControl(other);
    NativeCommandMenu* opened = present(menu);
    clickInWindow(centreOf(*opened->level(0).rows[0]));
    EXPECT_EQ(triggered, std::vector<QString>{"Open"});
    EXPECT_FALSE(stillOpen);
    EXPECT_EQ(lastInvokedControl(), anchor);
    EXPECT_EQ(QApplication::focusWidget(), anchor);
    opened = present(menu, NativeInputOrigin::keyboard);
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    EXPECT_EQ(ran, 1);
}

class SubmenuTest : public NativeCommandMenuTest {
protected:
    void SetUp() override {
        // The root rows come out as 0 Open, 1 Send To, 2 Rename and 3 Tag, and the tests below use
        // these indices. Rows 1 and 3 open submenus.
        NativeCommandMenuTest::SetUp();
        add(menu, "Open");
        first = menu.addMenu("Send To");
        add(*first, "Premiere Pro");
        add(*first, "Final Cut Pro");
        add(menu, "Rename");
        second = menu.addMenu("Tag");
        add(*second, "Impact");
        QObject::connect(first, &QMenu::aboutToShow, [this] { ++firstUpdates; });
    }

    // Looks the row up in the current menu on each call, so a menu must be open, but a reopened
    // one needs no care.
    NativeChoiceRow& rootRow(int index) { return *NativeCommandMenu::current()->level(0).rows[static_cast<std::size_t>(index)]; }

    QMenu menu;
    QMenu* first = nullptr;
    QMenu* second = nullptr;
    int firstUpdates = 0;
};

TEST_F(SubmenuTest, hoveringASubmenuRowOpensItAfterAShortPause) {
    NativeCommandMenu* opened = present(menu);
    test::hoverAt(window, centreOf(rootRow(1)));
    EXPECT_EQ(opened->level(0).focused, 1);
    // The submenu is still closed after 0.1 and open after 0.17 in all, so the opening pause lies
    // between the two.
    queue.advance(0.1);
    EXPECT_EQ(opened->levelCount(), 1);
    // Moving out of the menu does not cancel the opening.
    test::hoverAt(window, QPoint(600, 300));
    queue.advance(0.07);
    settle();
    ASSERT_EQ(opened->levelCount(), 2);
    EXPECT_EQ(firstUpdates, 1); // the submenu was brought up to date first
    const NativeCommandMenu::Level& sub = opened->level(1);
    EXPECT_EQ(sub.source, first->menuAction());
    // To the right of its parent, 6 away, its first row level with the parent row.
    EXPECT_EQ(sub.panel->x(), opened->level(0).panel->geometry().right() + 1 + 6);
    EXPECT_EQ(sub.rows[0]->mapToGlobal(QPoint(0, 0)).y(), rootRow(1).mapToGlobal(QPoint(0, 0)).y());
    EXPECT_EQ(sub.panel->accessibleName(), "Send To");
    EXPECT_EQ(rootRow(1).accessibleDescription(), "Opens a submenu");

    // Entering another row before the pause ends cancels the opening.
    key(Qt::Key_Escape);
    opened = present(menu);
    test::hoverAt(window, centreOf(rootRow(3)));
    queue.advance(0.1);
    // The move comes 0.1 after entering Tag, before its submenu opens. The 0.2 that follows would
    // be more than enough for an opening that had not been cancelled.
    test::hoverAt(window, centreOf(rootRow(2)));
    queue.advance(0.2);
    EXPECT_EQ(opened->levelCount(), 1);
}

TEST_F(SubmenuTest, travellingTowardAnOpenSubmenuKeepsItOpen) {
    NativeCommandMenu* opened = present(menu);
    test::hoverAt(window, centreOf(rootRow(1)));
    queue.advance(0.2);
    settle();
    ASSERT_EQ(opened->levelCount(), 2);
    // The pointer crosses the row below, heading right and down toward the submenu.
    const QPoint start = centreOf(rootRow(1));
    // Rows are 34 high, so this point and the next both lie on Rename. The pointer spends 0.2
    // there in all, more than the 0.18 that hands over to another row, but it moves on toward the
    // submenu half way. Send To therefore keeps the focus and its submenu.
    test::hoverAt(window, start + QPoint(40, 34));
    queue.advance(0.1);
    test::hoverAt(window, start + QPoint(80, 40));
    queue.advance(0.1);
    EXPECT_EQ(opened->levelCount(), 2);
    EXPECT_EQ(opened->level(0).focused, 1);
    test::hoverAt(window, centreOf(*opened->level(1).rows[0]));
    queue.advance(0.4);
    EXPECT_EQ(opened->levelCount(), 2);
    EXPECT_EQ(opened->level(1).focused, 0);

    // Resting on another parent row for 0.18 s hands over: that row, and its own submenu at once.
    test::hoverAt(window, centreOf(rootRow(3)));
    // Just over the 0.18 of resting is enough for both steps. The submenu of Tag does not wait for
    // an opening pause of its own.
    queue.advance(0.19);
    settle();
    ASSERT_EQ(opened->levelCount(), 2);
    EXPECT_EQ(opened->level(0).focused, 3);
    EXPECT_EQ(opened->level(1).source, second->menuAction());
}

TEST_F(SubmenuTest, aSubmenuAtTheWindowEdgeOpensToTheLeft) {
    // With short titles the root is 200 wide and ends at 620, so a submenu on the right would
    // start at 626, too close to the window's edge. It goes to the left instead and ends 6 before
    // the root, at 414.
    anchor->setGeometry(420, 40, 160, 32);
    NativeCommandMenu* opened = present(menu);
    key(Qt::Key_Down);
    key(Qt::Key_Right);
    settle();
    ASSERT_EQ(opened->levelCount(), 2);
    EXPECT_EQ(opened->level(0).panel->x(), 420);
    EXPECT_EQ(opened->level(1).panel->geometry().right() + 1, 420 - 6);
}

TEST_F(SubmenuTest, scrollingTheParentClosesItsSubmenus) {
    NativeCommandMenu* opened = present(menu);
    test::hoverAt(window, centreOf(rootRow(1)));
    queue.advance(0.2);
    settle();
    ASSERT_EQ(opened->levelCount(), 2);
    const QPoint at = centreOf(rootRow(0));
    // One wheel notch down is sent straight to a root row. Four rows fit without scrolling, so it
    // is the wheel event that closes the submenu, even though the rows have nowhere to move.
    QWheelEvent wheel(QPointF(rootRow(0).rect().center()), QPointF(window.mapToGlobal(at)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&rootRow(0), &wheel);
    EXPECT_EQ(opened->levelCount(), 1);
}

TEST_F(SubmenuTest, keysWalkTheLevels) {
    NativeCommandMenu* opened = present(menu, NativeInputOrigin::keyboard);
    key(Qt::Key_Left); // the root: nothing
    EXPECT_EQ(opened->levelCount(), 1);
    key(Qt::Key_Down);
    EXPECT_EQ(opened->level(0).focused, 1);
    EXPECT_TRUE(rootRow(1).feedback().state().hasKeyboardFocus);
    key(Qt::Key_Right);
    settle();
    ASSERT_EQ(opened->levelCount(), 2);
    EXPECT_EQ(opened->level(1).focused, 0);
    EXPECT_EQ(QApplication::focusWidget(), opened->level(1).rows[0]);
    EXPECT_FALSE(rootRow(1).feedback().state().hasKeyboardFocus); // only the last level shows the ring
    // Right on the row whose submenu is open only moves the focus back into it.
    key(Qt::Key_Left);
    EXPECT_EQ(opened->levelCount(), 1);
    EXPECT_EQ(QApplication::focusWidget(), &rootRow(1));
    key(Qt::Key_Right);
    settle();
    key(Qt::Key_Down);
    EXPECT_EQ(opened->level(1).focused, 1);
    // The focus is put on the parent row on purpose, so that the next key arrives at the wrong
    // level and must still be applied to the submenu.
    rootRow(1).setFocus();
    key(Qt::Key_Up); // keys always act on the last level
    EXPECT_EQ(opened->level(1).focused, 0);
    key(Qt::Key_End);
    EXPECT_EQ(opened->level(1).focused, 1);
    // Closing may delete the panel at once or later. The QPointer turns null in the first case, so
    // the check below can accept either without touching freed memory.
    const QPointer<NativeDropdownSurface> submenuPanel = opened->level(1).panel;
    key(Qt::Key_Escape); // closes everything
    EXPECT_EQ(NativeCommandMenu::current(), nullptr);
    EXPECT_TRUE(submenuPanel.isNull() || submenuPanel->isDismissed());
    EXPECT_EQ(QApplication::focusWidget(), anchor);
}

TEST_F(SubmenuTest, activatingASubmenuItemOpensItAndTypingSelects) {
    NativeCommandMenu* opened = present(menu, NativeInputOrigin::keyboard);
    // Both letters go to the row that had the focus at the start, even if the first one moves it,
    // and together they match Rename. The wait of 1 then ends the prefix; otherwise the s would
    // make it res and never reach Send To.
    QTest::keyClicks(QApplication::focusWidget(), "re");
    EXPECT_EQ(opened->level(0).focused, 2);
    queue.advance(1);
    QTest::keyClicks(QApplication::focusWidget(), "s");
    EXPECT_EQ(opened->level(0).focused, 1);
    key(Qt::Key_Return);
    settle();
    EXPECT_EQ(opened->levelCount(), 2); // never closes the menu
    key(Qt::Key_Return);
    EXPECT_EQ(triggered, std::vector<QString>{"Premiere Pro"});
}

TEST_F(NativeCommandMenuTest, clicksOutsideCloseTheMenu) {
    QMenu menu;
    add(menu, "Open");
    int anchorClicks = 0;
    anchor->setHandler([&anchorClicks] { ++anchorClicks; });
    NativeCommandMenu* opened = present(menu);
    ASSERT_NE(opened, nullptr);
    clickInWindow(QPoint(60, 50));
    EXPECT_EQ(NativeCommandMenu::current(), nullptr);
    EXPECT_EQ(anchorClicks, 0);
    present(menu);
    clickInWindow(QPoint(480, 510));
    EXPECT_EQ(NativeCommandMenu::current(), nullptr);
    EXPECT_EQ(otherClicks, 1);
    EXPECT_TRUE(triggered.empty());
}

TEST_F(NativeCommandMenuTest, aLevelOfDisabledRowsShowsNoFocus) {
    QMenu menu;
    add(menu, "Open")->setEnabled(false);
    add(menu, "Close")->setEnabled(false);
    NativeCommandMenu* opened = present(menu, NativeInputOrigin::keyboard);
    EXPECT_FALSE(opened->level(0).focused);
    // None of the keys that would move the focus or choose may find a target here, and a click on
    // a disabled row must not trigger it either. Escape still closes the menu.
    for (Qt::Key pressed : {Qt::Key_Return, Qt::Key_Space, Qt::Key_Down, Qt::Key_Up, Qt::Key_Home, Qt::Key_End})
        key(pressed);
    EXPECT_FALSE(opened->level(0).focused);
    EXPECT_EQ(opened->levelCount(), 1);
    clickInWindow(centreOf(*opened->level(0).rows[0]));
    EXPECT_TRUE(triggered.empty());
    key(Qt::Key_Escape);
    EXPECT_EQ(NativeCommandMenu::current(), nullptr);
}

TEST_F(NativeCommandMenuTest, aCheckedItemStartsWithTheFocus) {
    QMenu menu;
    add(menu, "Name");
    QAction* date = add(menu, "Date");
    date->setCheckable(true);
    date->setChecked(true);
    // The checked row takes the first focus ahead of row 0, and it does so for the pointer origin
    // as well.
    NativeCommandMenu* opened = present(menu);
    EXPECT_EQ(opened->level(0).focused, 1);
    EXPECT_TRUE(opened->level(0).rows[1]->isSelected());
    EXPECT_EQ(opened->level(0).rows[1]->accessibleValue(), "Selected");
}

TEST_F(NativeCommandMenuTest, theButtonsContextMenuIsACommandMenu) {
    QMenu menu;
    int updates = 0;
    // The menu starts empty and is filled only in this handler. The button must therefore emit
    // aboutToShow before the actions are read, or there would be nothing to show. The count of 1
    // checks that the menu is not rebuilt twice for a single opening.
    QObject::connect(&menu, &QMenu::aboutToShow, [&] {
        ++updates;
        menu.clear();
        add(menu, "Rename");
    });
    anchor->setContextMenu(&menu);
    // The keyboard reason is what gives the menu its keyboard origin. The event's position inside
    // the button is not used for placing: the panel still opens at 40, 78, lined up with the whole
    // anchor.
    QContextMenuEvent byKey(QContextMenuEvent::Keyboard, QPoint(50, 16), anchor->mapToGlobal(QPoint(50, 16)));
    QApplication::sendEvent(anchor, &byKey);
    settle();
    ASSERT_NE(NativeCommandMenu::current(), nullptr);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(NativeCommandMenu::current()->level(0).rows.size(), 1u);
    EXPECT_EQ(NativeCommandMenu::current()->inputOrigin(), NativeInputOrigin::keyboard);
    EXPECT_EQ(NativeCommandMenu::current()->level(0).panel->geometry().topLeft(), QPoint(40, 78));
    EXPECT_EQ(openMenuAnchor(), anchor);
    EXPECT_FALSE(anchor->showsKeyboardFocus());
    key(Qt::Key_Escape);
    EXPECT_EQ(openMenuAnchor(), nullptr);
    EXPECT_TRUE(anchor->showsKeyboardFocus());
    EXPECT_FALSE(menu.isVisible()); // the system's menu never shows
}

} // namespace
} // namespace zav
