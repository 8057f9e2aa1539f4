#pragma once

#include "controls/events/NativeInputOrigin.h"
#include "controls/menus/DropdownGeometry.h"
#include "platform/MainQueue.h"

#include <QAction>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QEvent;
class QKeyEvent;
class QMenu;
class QWidget;

// Context menus and menus of further actions: the pages describe them as ordinary QMenus (titles,
// images, check states, enabled flags, separators, submenus), which serve only as the data; the
// command menu draws them inside the anchor's window as a cascade of levels, each a dropdown with a
// title header over a column of rows. It follows pointer and keys, opens a submenu after a short hover
// and keeps it open while the pointer travels toward it, styles destructive commands, and triggers the
// chosen action after it has closed. At most one is open in the process (`current`); it closes as the
// choice menu does. Main thread only.
namespace zav {

class NativeChoiceRow;
class NativeDropdownSurface;
class NativeMenuMonitor;

// A menu item carrying a closure that its activation runs. An item of this kind whose title begins
// with "Remove" is destructive.
class NativeStudioMenuItem final : public QAction {
    Q_OBJECT

public:
    NativeStudioMenuItem(const QString& title, std::function<void()> run, QObject* parent = nullptr);

    std::function<void()> run;
};

// The property of an item whose image keeps its own colours (a colour swatch) rather than being tinted
// like a symbol.
inline constexpr const char* kMenuImageKeepsColours = "zavMenuImageKeepsColours";

// Items whose title begins with "Move to Trash" or "Delete", and studio items beginning with "Remove".
bool isDestructiveMenuItem(const QAction& item);

// An item's title as shown: the mnemonic ampersands taken out ("&&" stays one "&").
QString menuItemTitle(const QAction& item);

class NativeCommandMenu final : public std::enable_shared_from_this<NativeCommandMenu> {
public:
    struct Level {
        QPointer<NativeDropdownSurface> panel;
        std::vector<QPointer<QAction>> entries; // the items shown as rows (no separators)
        std::vector<QPointer<NativeChoiceRow>> rows;
        QPointer<QAction> source; // the item whose submenu this level shows; none for the root
        std::optional<int> focused;
    };

    // An empty menu for `anchor`, driven as `inputOrigin` says. `presentActionsMenu` is the usual way in.
    static std::shared_ptr<NativeCommandMenu> make(QWidget& anchor, NativeInputOrigin inputOrigin);
    static NativeCommandMenu* current();
    static void setCurrent(std::shared_ptr<NativeCommandMenu> menu);
    static void dismissCurrent(bool restoreFocus);

    ~NativeCommandMenu();
    NativeCommandMenu(const NativeCommandMenu&) = delete;
    NativeCommandMenu& operator=(const NativeCommandMenu&) = delete;

    // Builds, appends and reveals one level showing `menu`'s visible items under `title`: the root at
    // `position` (against the whole anchor when `position` lies at a control anchor's left edge), a
    // submenu with its top-left corner there. Nothing for a menu of separators or hidden items.
    void openLevel(QMenu& menu, const QString& title, QAction* source, ScreenPoint position);
    // Starts the event monitor and the observers that close the menu with `window`.
    void installMonitors(QWidget& window);
    // Closes every level; with `restoreFocus` the anchor gets the focus and the menu's input origin back.
    void dismiss(bool restoreFocus);

    bool handleEvent(QObject* watched, QEvent* event);
    bool handleKey(QKeyEvent& event);
    void activate(int row, int level);
    void hover(int row, int level);
    void focus(int row, int level, bool closeDeeper);
    void closeLevels(int after);
    void openSubmenu(int row, int level);
    void moveFocus(int delta, int level);

    int levelCount() const { return static_cast<int>(levels_.size()); }
    const Level& level(int index) const { return *levels_.at(static_cast<std::size_t>(index)); }
    NativeChoiceRow* row(int row, int level) const;
    QWidget* anchor() const;
    NativeInputOrigin inputOrigin() const { return inputOrigin_; }
    const QString& typePrefix() const { return typePrefix_.prefix(); }
    bool hasPendingHover() const { return hoverTask_.has_value() && !hoverTask_->isCancelled(); }
    double rowHeight() const { return rowHeight_; }

private:
    NativeCommandMenu(QWidget& anchor, NativeInputOrigin inputOrigin);
    void chooseFromRow(int row, int level, NativeInputOrigin origin);
    void applyInputOriginToRows();
    void cancelHover();
    void followSubmenuAim(ScreenPoint start, int level, int row);
    std::vector<bool> enabledRows(int level) const;
    bool levelExists(int level) const { return level >= 0 && level < levelCount(); }

    QPointer<QWidget> anchor_;
    NativeInputOrigin inputOrigin_;
    std::vector<std::unique_ptr<Level>> levels_;
    QPointer<NativeMenuMonitor> monitor_;
    std::optional<TimerHandle> hoverTask_;
    TypeSelectPrefix typePrefix_;
    double rowHeight_ = kMenuRowHeight;
};

// Shows `menu` as the application's command menu at `view`: closes the open menus, then, for a view
// in a window and a menu with a visible item that is not a separator, opens its root level titled by
// the menu (or "Actions") below the view (`anchoredBelow`) or at `windowPoint` of the view's window,
// and starts its monitor. The menu's `aboutToShow` runs first, so its owner can bring it up to date.
// True when it opened.
bool presentActionsMenu(QMenu& menu, QWidget& view, QPoint windowPoint, bool anchoredBelow,
                        NativeInputOrigin inputOrigin);

} // namespace zav
