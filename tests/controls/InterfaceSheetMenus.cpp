/*
 * Draws an open choice menu and an open command menu side by side into one strip of the sheet.
 * Each gets a window of its own, is opened by its button, is brought to rest with settle() and is
 * then grabbed as an image. After each grab the button, menu or submenu is noted in `cells` at
 * fixed offsets in sheet coordinates. A local queue stands in as the menu queue for the length of
 * the call and has to be taken out again before it goes.
 */
#include "InterfaceSheetMenus.h"

#include "controls/buttons/NativeButton.h"
#include "controls/buttons/NativeMenuButton.h"
#include "controls/menus/NativeChoiceMenu.h"
#include "controls/menus/NativeChoiceRow.h"
#include "controls/menus/NativeCommandMenu.h"
#include "controls/menus/NativeMenuSupport.h"
#include "design/NativeIcons.h"
#include "design/NativePalette.h"
#include "platform/ManualMainQueue.h"

#include "QtTestSupport.h"

#include <QMenu>
#include <QPainter>
#include <QWidget>

namespace zav::test {
namespace {

constexpr int kMenusWidth = 640;
constexpr int kMenusHeight = 330;

// Lets the menus' motion end.
void settle(ManualMainQueue& queue) {
    // Both clocks move by the same 0.4 s, in milliseconds here and in seconds on the queue. Posted
    // events come last, so that what the two steps posted is handled too.
    advanceAnimations(400);
    queue.advance(0.4);
    runPostedEvents();
}

} // namespace

int menuSheetHeight() {
    return kMenusHeight;
}

void drawMenuSheet(QPainter& painter, const QRect& area, std::vector<std::pair<QString, QRect>>& cells) {
    ManualMainQueue queue;
    setMenuQueue(&queue);
    // Only one menu is open at a time, so each gets a window of its own, side by side on the sheet.
    constexpr int choiceWidth = 206;
    QWidget choiceWindow;
    choiceWindow.setGeometry(3000, 3000, choiceWidth, kMenusHeight);
    NativePalette::paintWindowBackground(choiceWindow);
    auto* picker = new NativeMenuButton("Sort by Name", {"Name", "Date", "Size"}, {}, [](int) {}, &choiceWindow);
    picker->setGeometry(12, 12, 180, 32);
    choiceWindow.show();
    runPostedEvents();

    // The choice menu: "Date" checked, "Duration" disabled, "Size" focused by the keyboard and
    // "Loudness" under the pointer.
    NativeChoiceMenu::Options options;
    options.choices = {"Name", "Date", "Duration", "Size", "Loudness"};
    options.selectedIndex = 1;
    // Flags pair with the choices by index, so the third one disables "Duration". "Size" and
    // "Loudness" have no entry.
    options.enabled = {true, true, false};
    options.inputOrigin = NativeInputOrigin::keyboard;
    std::shared_ptr<NativeChoiceMenu> choices = NativeChoiceMenu::open(*picker, std::move(options));
    settle(queue);
    choices->focus(3, NativeInputOrigin::keyboard);
    NativeChoiceRow* hovered = choices->row(4);
    // Set on the row itself, apart from the menu's own focus on row 3, so the picture has a
    // keyboard row and a pointer row together.
    hovered->setInputOrigin(NativeInputOrigin::pointer);
    hovered->setFocused(true);
    settle(queue);
    painter.drawImage(area.topLeft(), choiceWindow.grab().toImage());
    cells.emplace_back(QString("menu button"), QRect(area.topLeft() + QPoint(12, 12), QSize(180, 32)));
    cells.emplace_back(QString("choice menu"), QRect(area.topLeft() + QPoint(12, 50), QSize(180, 182)));
    choices->dismiss(false);

    // The command menu, opened from "More", with its "Send To" submenu open.
    QWidget commandWindow;
    // The rest of the strip: a 640 wide area leaves 640 - 206 = 434.
    commandWindow.setGeometry(3000, 3000, area.width() - choiceWidth, kMenusHeight);
    NativePalette::paintWindowBackground(commandWindow);
    auto* more = new NativeButton("More", QString("ellipsis"), {}, &commandWindow);
    more->setGeometry(8, 12, 100, 32);
    commandWindow.show();
    runPostedEvents();
    QMenu menu("Sound");
    menu.addAction(QIcon(QPixmap::fromImage(symbolImage("play.fill"))), "Play");
    QMenu* send = menu.addMenu(QIcon(QPixmap::fromImage(symbolImage("arrow.up.right"))), "Send To");
    send->addAction("Premiere Pro");
    send->addAction("Final Cut Pro");
    menu.addAction("Rename…");
    menu.addSeparator();
    menu.addAction(QIcon(QPixmap::fromImage(symbolImage("trash"))), "Move to Trash…");
    presentActionsMenu(menu, *more, QPoint(), true, NativeInputOrigin::pointer);
    NativeCommandMenu* command = NativeCommandMenu::current();
    // Index 1 is "Send To", counted from zero.
    command->focus(1, 0, false);
    command->openSubmenu(1, 0);
    settle(queue);
    const QPoint commandAt = area.topLeft() + QPoint(choiceWidth, 0);
    painter.drawImage(commandAt, commandWindow.grab().toImage());
    cells.emplace_back(QString("command menu"), QRect(commandAt + QPoint(8, 50), QSize(200, 190)));
    cells.emplace_back(QString("submenu"), QRect(commandAt + QPoint(214, 90), QSize(200, 100)));

    NativeCommandMenu::dismissCurrent(false);
    // Lets the dismissals finish while the windows, the QMenu and the queue still exist.
    queue.advance(1);
    runPostedEvents();
    // The queue is a local, so the menus must not keep a pointer to it after the return.
    setMenuQueue(nullptr);
}

} // namespace zav::test
