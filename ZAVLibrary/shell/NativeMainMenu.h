#pragma once

#include <QKeySequence>
#include <QString>

#include <map>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QObject;

// The application's menu bar: the application menu, File, Edit, View, Window and Help with its
// Troubleshooting submenu. Built once with the delegate its commands go to; the workspace window shows
// it. Every shortcut works application-wide. A command this build has no service for ("Check for
// Updates…": there is no updater) is listed and disabled. Main thread only.
namespace zav {

class AppDelegate;

class NativeMainMenu {
public:
    // One item of the menu, for the tables and tests: its menu, title, shortcut and whether it has a
    // command in this build.
    struct Item {
        QString menu;
        QString title;
        QKeySequence shortcut;
        bool available = true;
    };

    explicit NativeMainMenu(AppDelegate& delegate);
    ~NativeMainMenu();
    NativeMainMenu(const NativeMainMenu&) = delete;
    NativeMainMenu& operator=(const NativeMainMenu&) = delete;

    // The menu bar; handed to the workspace window, which then owns it.
    QMenuBar* takeMenuBar();
    QMenuBar* menuBar() const { return bar_; }

    // The item titled `title` (in any menu); none when there is none.
    QAction* action(const QString& title) const;
    const std::vector<Item>& items() const { return items_; }
    // The Quit item (retitled by validation).
    QAction* quitAction() const { return quit_; }
    // The screen items of the View menu, in order.
    const std::vector<QAction*>& screenActions() const { return screens_; }

private:
    QAction* add(QMenu& menu, const QString& title, const QKeySequence& shortcut,
                 void (AppDelegate::*command)());
    QAction* addUnavailable(QMenu& menu, const QString& title, const QKeySequence& shortcut = {});

    AppDelegate& delegate_;
    QMenuBar* bar_ = nullptr;
    std::unique_ptr<QMenuBar> owned_;
    std::map<QString, QAction*> actions_;
    std::vector<Item> items_;
    std::vector<QAction*> screens_;
    QAction* quit_ = nullptr;
    // Brings the items up to date before a key reaches their shortcuts (see the constructor).
    std::unique_ptr<QObject> keyValidation_;
};

} // namespace zav
