#pragma once

#include "quicksearch/NativeHotKey.h"

#include <QImage>
#include <QMenu>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QSystemTrayIcon;

// The tray icon of background mode, the way back into the application: its menu opens quick search,
// opens the main window, or quits completely. Created once; only the icon comes and goes. The menu is
// the desktop's own (the tray host draws it). Main thread only.
namespace zav {

class NativeStatusItem {
public:
    struct Callbacks {
        std::function<void()> search;
        std::function<void()> open;
        // The shortcut registered now, or none.
        std::function<std::optional<NativeHotKey>()> shortcut;
        std::function<void()> quitCompletely;
    };

    NativeStatusItem(Callbacks callbacks, QString displayName);
    ~NativeStatusItem();
    NativeStatusItem(const NativeStatusItem&) = delete;
    NativeStatusItem& operator=(const NativeStatusItem&) = delete;

    // Shows the icon with a new menu, or removes it; showing or hiding twice changes nothing.
    void setVisible(bool visible);
    bool isVisible() const { return item_ != nullptr; }

    QSystemTrayIcon* item() const { return item_.get(); }
    QMenu* menu() const { return menu_.get(); }
    // Refreshes the first item before the menu opens.
    void menuNeedsUpdate();

    // The icon: "menu-bar-icon.png" from the resources, else the drawn magnifier, in black for a
    // light appearance and white for a dark one, 18 × 18 at `scale`.
    static QImage menuBarIcon(bool dark, qreal scale = 1);
    // The magnifier drawn in `colour` (the fallback of `menuBarIcon`).
    static QImage drawnIcon(const QColor& colour, qreal scale = 1);

private:
    void buildMenu();

    Callbacks callbacks_;
    QString displayName_;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> item_;
};

} // namespace zav
