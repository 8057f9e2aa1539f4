/*
 * Turns the visible actions of a QMenu into a cascade of dropdown levels and drives it from
 * pointer, wheel and keys. presentActionsMenu() closes open menus, makes one shared instance,
 * opens the root level and then installs the monitor, whose events arrive in handleEvent().
 * Pointer moves go through hover(), keys through handleKey(), and both meet in focus(),
 * openSubmenu() and activate(). The levels form a stack in which the last one is the deepest and
 * receives the keys. Callbacks hold weak references, so the process-wide pointer keeps the menu
 * alive until dismiss() clears it.
 */
#include "controls/menus/NativeCommandMenu.h"

#include "controls/buttons/NativeButton.h"
#include "controls/layout/LayoutKit.h"
#include "controls/layout/NativeContentScrollView.h"
#include "controls/menus/NativeChoiceMenu.h"
#include "controls/menus/NativeChoiceRow.h"
#include "controls/menus/NativeMenuScrollArrows.h"
#include "controls/menus/NativeMenuSupport.h"
#include "controls/popups/NativeDropdownSurface.h"
#include "design/NativePalette.h"
#include "design/TypeScale.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QFontMetricsF>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>

namespace zav {
namespace {

// Holds the strong reference that keeps the open menu alive between events. Row callbacks, timers
// and the monitor hold weak ones, so once this is reset their calls do nothing.
std::shared_ptr<NativeCommandMenu>& currentCommandMenu() {
    static std::shared_ptr<NativeCommandMenu> menu;
    return menu;
}

// The title over a level's rows: 12 medium in `textSecondary`, one line.
class CommandMenuHeader final : public QWidget {
public:
    CommandMenuHeader(const QString& title, QWidget& parent)
        : QWidget(&parent)
        , title_(title) {
        // Presses on the title go to the card below it, so the header never becomes the target of
        // a mouse event.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QFont font = systemFont(12, QFont::Medium);
        painter.setFont(font);
        painter.setPen(NativePalette::textSecondary().resolve());
        // simplified() turns line breaks and runs of spaces into single spaces, which keeps a
        // multi-line title on the one line drawn here.
        const QString shown = QFontMetricsF(font).elidedText(title_.simplified(), Qt::ElideRight, width());
        painter.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    }

private:
    QString title_;
};

// Controls in the sense of the root level's placement: views that act when operated.
bool isControl(const QWidget& view) {
    return qobject_cast<const QAbstractButton*>(&view) != nullptr ||
           qobject_cast<const QAbstractSlider*>(&view) != nullptr ||
           qobject_cast<const QComboBox*>(&view) != nullptr ||
           qobject_cast<const QLineEdit*>(&view) != nullptr;
}

// Gives no value for an item without an icon. openLevel() uses that both for the row and to decide
// whether a checked item needs room for a trailing mark.
std::optional<QImage> itemImage(const QAction& item) {
    const QIcon icon = item.icon();
    if (icon.isNull())
        return std::nullopt;
    // Asks for 16 by 16 points at a device pixel ratio of 2, so the image can hold up to 32 by 32
    // pixels and stays sharp on dense screens.
    return icon.pixmap(QSize(16, 16), 2.0).toImage();
}

} // namespace

NativeStudioMenuItem::NativeStudioMenuItem(const QString& title, std::function<void()> run, QObject* parent)
    : QAction(title, parent)
    , run(std::move(run)) {
    connect(this, &QAction::triggered, this, [this] {
        if (this->run) {
            // The closure runs from a local copy, because it may delete this item or assign a new
            // `run`; either would otherwise destroy the function and its captures while it
            // executes.
            const std::function<void()> body = this->run;
            body();
        }
    });
}

// Each ampersand that has a character after it is dropped and that character is taken as it is.
// "Cut && &Paste" becomes "Cut & Paste": the first of the pair is skipped and the second kept,
// then the one before P goes. A single ampersand at the very end stays, since nothing follows it.
QString menuItemTitle(const QAction& item) {
    const QString text = item.text();
    QString title;
    title.reserve(text.size());
    for (qsizetype index = 0; index < text.size(); ++index) {
        if (text[index] == u'&' && index + 1 < text.size()) {
            ++index;
        }
        title.append(text[index]);
    }
    return title;
}

// Compares the shown title, so a mnemonic as in "&Delete" does not hide the match. The test is a
// case-sensitive prefix test on the text, so retitling an item can change its styling.
bool isDestructiveMenuItem(const QAction& item) {
    const QString title = menuItemTitle(item);
    if (title.startsWith(QStringLiteral("Move to Trash")) || title.startsWith(QStringLiteral("Delete")))
        return true;
    return qobject_cast<const NativeStudioMenuItem*>(&item) != nullptr &&
           title.startsWith(QStringLiteral("Remove"));
}

std::shared_ptr<NativeCommandMenu> NativeCommandMenu::make(QWidget& anchor, NativeInputOrigin inputOrigin) {
    // Uses `new` because the constructor is private and out of reach of std::make_shared. The
    // shared_ptr has to exist from the start, since openLevel() and dismiss() rely on
    // weak_from_this() and shared_from_this().
    return std::shared_ptr<NativeCommandMenu>(new NativeCommandMenu(anchor, inputOrigin));
}

NativeCommandMenu::NativeCommandMenu(QWidget& anchor, NativeInputOrigin inputOrigin)
    : anchor_(&anchor)
    , inputOrigin_(inputOrigin) {}

// Covers a menu that is destroyed without dismiss(), which cannot be called here because
// shared_from_this() throws once the last owner is gone. Levels refer to their panels through
// QPointer and do not own them, so each panel has to be dismissed explicitly. After a normal
// dismiss() the list is empty and the loop does nothing.
NativeCommandMenu::~NativeCommandMenu() {
    cancelHover();
    if (NativeMenuMonitor* monitor = monitor_.data())
        monitor->stop();
    for (const std::unique_ptr<Level>& level : levels_) {
        if (NativeDropdownSurface* panel = level->panel.data())
            panel->dismiss(NativeMotionPolicy{});
    }
}

NativeCommandMenu* NativeCommandMenu::current() {
    return currentCommandMenu().get();
}

// Only swaps the reference; a menu that was current is not dismissed first. presentActionsMenu()
// therefore calls dismissCurrent() before it sets a new one.
void NativeCommandMenu::setCurrent(std::shared_ptr<NativeCommandMenu> menu) {
    currentCommandMenu() = std::move(menu);
}

void NativeCommandMenu::dismissCurrent(bool restoreFocus) {
    // The local copy keeps the menu alive while dismiss() resets the very pointer it was read
    // from.
    if (std::shared_ptr<NativeCommandMenu> menu = currentCommandMenu())
        menu->dismiss(restoreFocus);
}

QWidget* NativeCommandMenu::anchor() const {
    return anchor_.data();
}

// Returns null for a level or row out of range and for a row widget that has been destroyed.
// Callers use a non-null result as their range check before they index `entries`, which works
// because openLevel() adds to `rows` and `entries` in pairs.
NativeChoiceRow* NativeCommandMenu::row(int row, int level) const {
    if (!levelExists(level))
        return nullptr;
    const Level& shown = *levels_[static_cast<std::size_t>(level)];
    if (row < 0 || row >= static_cast<int>(shown.rows.size()))
        return nullptr;
    return shown.rows[static_cast<std::size_t>(row)].data();
}

std::vector<bool> NativeCommandMenu::enabledRows(int level) const {
    std::vector<bool> enabled;
    if (!levelExists(level))
        return enabled;
    // A destroyed row counts as disabled and still takes its place, so positions in the result
    // match row indexes.
    for (const QPointer<NativeChoiceRow>& row : levels_[static_cast<std::size_t>(level)]->rows)
        enabled.push_back(row != nullptr && row->isEnabled());
    return enabled;
}

// Returns without adding a level when the anchor is gone or hidden or there is nothing to show.
// presentActionsMenu() tells success from failure by levelCount() afterwards.
void NativeCommandMenu::openLevel(QMenu& menu, const QString& title, QAction* source, ScreenPoint position) {
    QWidget* anchor = anchor_.data();
    if (anchor == nullptr || !anchor->isVisible())
        return;
    QWidget& window = *anchor->window();
    std::vector<QAction*> visible;
    for (QAction* item : menu.actions()) {
        if (item->isVisible())
            visible.push_back(item);
    }
    // std::all_of is true for an empty list, so this also stops a menu without any visible item.
    // Past this point at least one row exists and `widest` gets a value.
    if (std::all_of(visible.begin(), visible.end(), [](const QAction* item) { return item->isSeparator(); }))
        return;

    const ScreenRect area = menuArea(window);
    const QFontMetricsF metrics(systemFont(13, QFont::Medium));
    // A checked row draws its title in the bolder weight.
    const QFontMetricsF checkedMetrics(systemFont(13, QFont::DemiBold));
    std::optional<double> widest;
    int rowCount = 0;
    int separatorCount = 0;
    bool trailingMarks = false;
    for (const QAction* item : visible) {
        if (item->isSeparator()) {
            ++separatorCount;
            continue;
        }
        ++rowCount;
        const QString keys = item->shortcut().toString(QKeySequence::NativeText);
        // A key shown beside the title widens the row by the key and a gap.
        const double keyWidth = keys.isEmpty() ? 0 : QFontMetricsF(systemFont(13)).horizontalAdvance(keys) + 16;
        const QFontMetricsF& titleMetrics = item->isChecked() ? checkedMetrics : metrics;
        widest = std::max(widest.value_or(0), titleMetrics.horizontalAdvance(menuItemTitle(*item)) + keyWidth);
        // Room at the trailing edge is needed if a single row has a submenu, or is checked while
        // it also has an image.
        trailingMarks = trailingMarks || item->menu() != nullptr || (item->isChecked() && itemImage(*item));
    }
    const CommandLevelSize size = commandLevelSize(widest, rowCount, separatorCount, area.width, trailingMarks);

    ScreenRect frame;
    if (source != nullptr && !levels_.empty()) {
        const NativeDropdownSurface* parent = levels_.back()->panel.data();
        // If the parent panel has vanished, an empty rectangle at `position` stands in for its
        // frame.
        frame = submenuFrame(position, size.width, size.height, area,
                             parent != nullptr ? parent->screenFrame()
                                               : ScreenRect{position.x, position.y, 0, 0});
    } else {
        const ScreenRect anchorRect = screenRectOf(*anchor);
        // The exact comparison of doubles works because presentActionsMenu() takes x from the same
        // screenRectOf() of the same widget. Otherwise the level is placed against a single point.
        const bool againstAnchor = isControl(*anchor) && position.x == anchorRect.minX();
        frame = dropdownFrame(false, againstAnchor ? anchorRect : ScreenRect{position.x, position.y, 0, 0},
                              size.width, size.height, area);
    }

    if (commandLevelScrolls(frame.height, size)) {
        // The scroller takes its width from the rows: the level grows by it, so that they keep theirs.
        const double extent = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        frame.width = std::min(frame.width + extent, std::max(area.width, 1.0));
        // Moves the widened level left if it would pass the right edge, but never beyond the left
        // edge. In an area from 0 to 1000, a level at x 900 and 90 wide that grows by 14 becomes
        // 104 wide and moves to 896.
        frame.x = std::max(std::min(frame.x, area.maxX() - frame.width), area.minX());
    }
    NativeDropdownSurface* panel = NativeDropdownSurface::make(window, position, frame);
    panel->setAccessibleName(title);
    NativeSurface& card = panel->surface();
    const int width = static_cast<int>(frame.width);
    auto* header = new CommandMenuHeader(title, card); // owned by the card
    // Leaves 16 on each side of the title. The clamp to 0 keeps a very narrow level from getting a
    // negative width.
    header->setGeometry(16, 12, std::max(width - 32, 0), 16);
    auto* divider = new NativeCommandDivider(&card); // owned by the card
    divider->setGeometry(12, 33, std::max(width - 24, 0), 1);
    header->show();
    divider->show();

    auto* scroll = new NativeContentScrollView; // owned by the card
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(commandLevelScrolls(frame.height, size) ? Qt::ScrollBarAsNeeded
                                                                               : Qt::ScrollBarAlwaysOff);
    pinToEdgesWithInsets(*scroll, card, kCommandHeaderHeight, 6, 6, 6);
    scroll->show();
    auto* document = new NativeChoiceDocument; // owned by the scroll view
    document->setAccessibleName(title);
    document->setContentHeight(static_cast<int>(size.contentHeight));
    // Takes off the insets of 6 on the left and right of the scroll view, so a level 200 wide has
    // rows 188 wide.
    document->resize(std::max(width - 12, 0), static_cast<int>(size.contentHeight));

    auto level = std::make_unique<Level>();
    level->panel = panel;
    level->source = source;
    // Read before the new level is appended, so it is the index that level will get. The callbacks
    // below may capture it because levels are only ever removed from the end, which leaves the
    // lower indexes unchanged.
    const int levelIndex = levelCount();
    // A strong reference stored in the rows would let the menu's own widgets keep it alive.
    const std::weak_ptr<NativeCommandMenu> weak = weak_from_this();
    int y = 0;
    for (QAction* item : visible) {
        // Separators take up height but get neither an entry nor a row. In Cut, separator, Paste,
        // the row index of Paste is 1, not 2.
        if (item->isSeparator()) {
            auto* line = new NativeCommandDivider; // owned by the document
            document->place(*line, 10, y, static_cast<int>(kMenuSeparatorHeight), 10);
            y += static_cast<int>(kMenuSeparatorHeight);
            continue;
        }
        auto* row = new NativeChoiceRow; // owned by the document
        document->place(*row, 0, y, static_cast<int>(rowHeight_), 0);
        y += static_cast<int>(rowHeight_);
        const QString itemTitle = menuItemTitle(*item);
        row->setTitle(itemTitle);
        row->setImage(itemImage(*item));
        row->setImageKeepsColours(item->property(kMenuImageKeepsColours).toBool());
        row->setSelected(item->isChecked());
        row->setEnabled(item->isEnabled());
        row->setHasSubmenu(item->menu() != nullptr);
        row->setKeyText(item->shortcut().toString(QKeySequence::NativeText));
        row->setDestructive(isDestructiveMenuItem(*item));
        const QString tip = item->toolTip().isEmpty() ? itemTitle : item->toolTip();
        row->setToolTip(tip);
        row->setAccessibleDescription(item->menu() != nullptr ? QStringLiteral("Opens a submenu") : tip);
        row->setAccessibleName(itemTitle);
        const int rowIndex = static_cast<int>(level->rows.size());
        // The callback outlives this function and the row may be destroyed before it runs, so it
        // checks the pointer and falls back to the pointer origin.
        QPointer<NativeChoiceRow> guardedRow(row);
        row->setChoose([weak, guardedRow, rowIndex, levelIndex] {
            if (std::shared_ptr<NativeCommandMenu> menu = weak.lock())
                menu->chooseFromRow(rowIndex, levelIndex,
                                    guardedRow ? guardedRow->inputOrigin() : NativeInputOrigin::pointer);
        });
        row->setFocusHandler([weak, rowIndex, levelIndex] {
            // Ends in hover(), so this path sets the input origin to pointer and can start a timer
            // that opens a submenu.
            if (std::shared_ptr<NativeCommandMenu> menu = weak.lock())
                menu->hover(rowIndex, levelIndex);
        });
        level->entries.emplace_back(item);
        level->rows.emplace_back(row);
    }
    scroll->setWidget(document);
    scroll->setFitsDocumentWidth(true);
    addMenuScrollArrows(*scroll, static_cast<int>(rowHeight_));
    // Has to come before the focus() call below, which finds the level through its index in
    // `levels_`.
    levels_.push_back(std::move(level));

    panel->reveal(nullptr, true);
    const Level& shown = *levels_.back();
    // The first enabled row that is checked gets the initial focus, or else the first enabled row.
    // With row 0 disabled, row 1 plain and row 2 checked the result is 2; with nothing checked it
    // is 1. If every row is disabled, the level opens without focus.
    std::optional<int> initial;
    for (std::size_t index = 0; index < shown.rows.size(); ++index) {
        const NativeChoiceRow* candidate = shown.rows[index].data();
        if (candidate == nullptr || !candidate->isEnabled())
            continue;
        if (!initial)
            initial = static_cast<int>(index);
        if (candidate->isSelected()) {
            initial = static_cast<int>(index);
            break;
        }
    }
    if (initial)
        focus(*initial, levelIndex, false);
}

// Stops a monitor that is already running, so that one event is not handled twice.
void NativeCommandMenu::installMonitors(QWidget& window) {
    if (NativeMenuMonitor* running = monitor_.data())
        running->stop();
    const std::weak_ptr<NativeCommandMenu> weak = weak_from_this();
    monitor_ = new NativeMenuMonitor(
        &window,
        [weak](QObject* watched, QEvent* event) {
            std::shared_ptr<NativeCommandMenu> menu = weak.lock();
            return menu != nullptr && menu->handleEvent(watched, event);
        },
        [weak] {
            if (std::shared_ptr<NativeCommandMenu> menu = weak.lock())
                menu->dismiss(true);
        });
}

// Resets the handle as well as cancelling it, so that hasPendingHover() turns false.
void NativeCommandMenu::cancelHover() {
    if (hoverTask_)
        hoverTask_->cancel();
    hoverTask_.reset();
}

// Only the deepest level can have the keyboard origin, since that is where keys act. With three
// levels open from the keyboard, levels 0 and 1 get pointer and level 2 gets keyboard. It has to
// run again whenever the origin or the number of levels changes.
void NativeCommandMenu::applyInputOriginToRows() {
    const int last = levelCount() - 1;
    for (int index = 0; index <= last; ++index) {
        const NativeInputOrigin origin = inputOrigin_ == NativeInputOrigin::keyboard && index == last
                                             ? NativeInputOrigin::keyboard
                                             : NativeInputOrigin::pointer;
        for (const QPointer<NativeChoiceRow>& row : levels_[static_cast<std::size_t>(index)]->rows) {
            if (row != nullptr)
                row->setInputOrigin(origin);
        }
    }
}

void NativeCommandMenu::chooseFromRow(int row, int level, NativeInputOrigin origin) {
    // Set before activating, because dismiss() passes this origin on when it releases the anchor.
    inputOrigin_ = origin;
    applyInputOriginToRows();
    activate(row, level);
}

// A disabled item, or one whose action has been destroyed, leaves the menu open. An item with a
// submenu opens that instead of triggering.
void NativeCommandMenu::activate(int row, int level) {
    // Keeps a pending hover from moving the focus or opening a submenu after the choice.
    cancelHover();
    if (this->row(row, level) == nullptr)
        return;
    QAction* item = levels_[static_cast<std::size_t>(level)]->entries[static_cast<std::size_t>(row)].data();
    if (item == nullptr || !item->isEnabled())
        return;
    if (item->menu() != nullptr) {
        // Deeper levels are left alone, so that openSubmenu() can keep this item's submenu if it
        // is already open.
        focus(row, level, false);
        openSubmenu(row, level);
        return;
    }
    // dismiss() gives up the process-wide reference, which may be the last one; this keeps the
    // object valid to the end of the call.
    const std::shared_ptr<NativeCommandMenu> self = shared_from_this();
    setLastInvokedControl(anchor_.data());
    // Closing the menu can run other code that deletes the action, so it is looked up again before
    // it is triggered.
    const QPointer<QAction> guarded(item);
    dismiss(true);
    // Sent once the menu has closed, as the system's menus do.
    if (QAction* chosen = guarded.data())
        chosen->trigger();
}

// Moves the highlight within one level and scrolls the row into view. For a missing or disabled
// row it returns before anything changes, so deeper levels stay open even with `closeDeeper`.
void NativeCommandMenu::focus(int row, int level, bool closeDeeper) {
    NativeChoiceRow* next = this->row(row, level);
    if (next == nullptr || !next->isEnabled())
        return;
    if (closeDeeper)
        closeLevels(level);
    Level& shown = *levels_[static_cast<std::size_t>(level)];
    if (shown.focused && *shown.focused != row) {
        if (NativeChoiceRow* previous = this->row(*shown.focused, level))
            previous->setFocused(false);
    }
    shown.focused = row;
    next->setInputOrigin(inputOrigin_);
    next->setFocused(true);
    // Corrects the origin just given to the row if its level is not the deepest one.
    applyInputOriginToRows();
    for (QWidget* parent = next->parentWidget(); parent != nullptr; parent = parent->parentWidget()) {
        // Stops at the nearest scroll area, which is the level's own, so scroll areas further out
        // do not move.
        if (auto* scroll = qobject_cast<QScrollArea*>(parent)) {
            scroll->ensureWidgetVisible(next, 0, 0);
            break;
        }
    }
    if (NativeDropdownSurface* panel = shown.panel.data())
        panel->reveal(next, false);
}

// Keeps levels 0 to `after` and closes the others from the deepest up. With four levels,
// closeLevels(1) closes 3 and then 2; closeLevels(-1) closes all.
void NativeCommandMenu::closeLevels(int after) {
    while (levelCount() > after + 1) {
        std::unique_ptr<Level> last = std::move(levels_.back());
        // The level leaves the list before its panel is dismissed, so code that runs during the
        // dismissal already sees the shorter cascade.
        levels_.pop_back();
        if (NativeDropdownSurface* panel = last->panel.data())
            panel->dismiss();
    }
}

void NativeCommandMenu::openSubmenu(int row, int level) {
    NativeChoiceRow* parentRow = this->row(row, level);
    if (parentRow == nullptr)
        return;
    QAction* item = levels_[static_cast<std::size_t>(level)]->entries[static_cast<std::size_t>(row)].data();
    if (item == nullptr || !item->isEnabled() || item->menu() == nullptr)
        return;
    // The submenu of this item is already open. It is not rebuilt, which would lose its focused
    // row and deeper levels; its panel is only revealed again with that row.
    if (level + 1 < levelCount() && levels_[static_cast<std::size_t>(level + 1)]->source == item) {
        const Level& open = *levels_[static_cast<std::size_t>(level + 1)];
        if (open.focused) {
            if (NativeDropdownSurface* panel = open.panel.data())
                panel->reveal(this->row(*open.focused, level + 1), false);
        }
        return;
    }
    // Removes a sibling's submenu first, so the new level gets the index `level` + 1.
    closeLevels(level);
    QMenu* submenu = item->menu();
    // Sent before the actions are read, so that an owner who fills the submenu on this signal is
    // in time.
    emit submenu->aboutToShow();
    const NativeDropdownSurface* parentPanel = levels_[static_cast<std::size_t>(level)]->panel.data();
    if (parentPanel == nullptr)
        return;
    // Screen y grows upwards here, so maxY() is the top of the parent row. Raising the panel by
    // the header height brings its first row level with the parent row: with the row's top at 500
    // and a header of h, the panel starts at 500 + h and its rows at 500. submenuFrame() has the
    // last word on the place.
    const ScreenPoint position{parentPanel->screenFrame().maxX() + 6,
                               screenRectOf(*parentRow).maxY() + kCommandHeaderHeight};
    openLevel(*submenu, menuItemTitle(*item), item, position);
}

// With a deeper level open the focus does not change at once, since the pointer may only be
// crossing this row on its way to the submenu; followSubmenuAim() decides after 0.18 s. Otherwise
// the row gets the focus immediately, and its submenu, if it has one, opens after 0.16 s.
void NativeCommandMenu::hover(int row, int level) {
    inputOrigin_ = NativeInputOrigin::pointer;
    applyInputOriginToRows();
    cancelHover();
    if (this->row(row, level) == nullptr)
        return;
    const std::weak_ptr<NativeCommandMenu> weak = weak_from_this();
    if (level + 1 < levelCount()) {
        const ScreenPoint start = screenPointFromGlobal(QCursor::pos());
        hoverTask_ = menuQueue().after(MainQueue::Seconds(0.18), [weak, start, level, row] {
            if (std::shared_ptr<NativeCommandMenu> menu = weak.lock())
                menu->followSubmenuAim(start, level, row);
        });
        return;
    }
    focus(row, level, true);
    const QAction* item =
        levels_[static_cast<std::size_t>(level)]->entries[static_cast<std::size_t>(row)].data();
    if (item != nullptr && item->menu() != nullptr) {
        hoverTask_ = menuQueue().after(MainQueue::Seconds(0.16), [weak, level, row] {
            if (std::shared_ptr<NativeCommandMenu> menu = weak.lock()) {
                // Clears the handle of the task now running, so it no longer counts as a pending
                // hover.
                menu->hoverTask_.reset();
                menu->openSubmenu(row, level);
            }
        });
    }
}

// Has three outcomes: the pointer is inside a deeper level and everything stays; it is heading for
// the next level and another look is scheduled; or it is doing neither, and the hovered row takes
// over, which closes the deeper levels.
void NativeCommandMenu::followSubmenuAim(ScreenPoint start, int level, int row) {
    // Runs as the hover task, 0.18 s after the previous look at the pointer.
    if (!levelExists(level))
        return;
    const ScreenPoint now = screenPointFromGlobal(QCursor::pos());
    // Checks every deeper level, as the pointer may have reached a submenu of the submenu.
    for (int deeper = level + 1; deeper < levelCount(); ++deeper) {
        const NativeDropdownSurface* panel = levels_[static_cast<std::size_t>(deeper)]->panel.data();
        if (panel != nullptr && panel->screenFrame().contains(now)) {
            hoverTask_.reset();
            return; // the pointer reached the submenu
        }
    }
    if (level + 1 < levelCount()) {
        const NativeDropdownSurface* next = levels_[static_cast<std::size_t>(level + 1)]->panel.data();
        if (next != nullptr && isHeadingToSubmenu(start, now, next->screenFrame())) {
            const std::weak_ptr<NativeCommandMenu> weak = weak_from_this();
            // The next look starts from `now`, so each one judges only the latest stretch of the
            // movement and a change of direction is noticed.
            hoverTask_ = menuQueue().after(MainQueue::Seconds(0.18), [weak, now, level, row] {
                if (std::shared_ptr<NativeCommandMenu> menu = weak.lock())
                    menu->followSubmenuAim(now, level, row);
            });
            return;
        }
    }
    hoverTask_.reset();
    focus(row, level, true);
    openSubmenu(row, level);
}

void NativeCommandMenu::moveFocus(int delta, int level) {
    if (!levelExists(level))
        return;
    const std::vector<bool> enabled = enabledRows(level);
    if (enabled.empty())
        return;
    const std::optional<int> focused = levels_[static_cast<std::size_t>(level)]->focused;
    // Without a focused row, moving down starts at -1 so that the first step lands on row 0.
    // Moving up starts at 0 and steps back round to the last row.
    const int start = focused.value_or(delta > 0 ? -1 : 0);
    if (const std::optional<int> next = nextEnabledIndex(enabled, start, delta))
        focus(*next, level, true);
}

// Acts on the deepest level. True means the menu has used the key, even when nothing came of it,
// such as Left on the root level; false lets the key go on to its target.
bool NativeCommandMenu::handleKey(QKeyEvent& event) {
    if (levels_.empty())
        return false;
    // Several cases below dismiss the menu, which may drop its last other reference while this
    // function is still running.
    const std::shared_ptr<NativeCommandMenu> self = shared_from_this();
    const int current = levelCount() - 1;
    cancelHover();
    inputOrigin_ = NativeInputOrigin::keyboard;
    applyInputOriginToRows();
    const MenuKeyAction action = menuKeyAction(event.key(), event.modifiers(), event.text());
    const std::optional<int> focused = levels_.back()->focused;
    switch (action) {
    case MenuKeyAction::choose:
        if (focused)
            activate(*focused, current);
        return true;
    case MenuKeyAction::tab:
    case MenuKeyAction::backtab: {
        const QPointer<QWidget> anchor = anchor_;
        // The focus is not given back to the anchor, because moveKeyFocus() moves it on from
        // there.
        dismiss(false);
        moveKeyFocus(anchor.data(), action == MenuKeyAction::backtab);
        return true;
    }
    case MenuKeyAction::escape:
        dismiss(true);
        return true;
    case MenuKeyAction::home:
    case MenuKeyAction::end: {
        const std::vector<bool> enabled = enabledRows(current);
        const int count = static_cast<int>(enabled.size());
        const bool home = action == MenuKeyAction::home;
        // Relies on the search wrapping round. With 5 rows, Home starts at 4 and steps forward to
        // 0, and End starts at 0 and steps back to 4; disabled rows are passed over.
        if (const std::optional<int> next = nextEnabledIndex(enabled, home ? count - 1 : 0, home ? 1 : -1))
            focus(*next, current, true);
        return true;
    }
    case MenuKeyAction::left:
        if (current > 0) {
            closeLevels(current - 1);
            // The parent level has just become the deepest, so its rows have to take over the
            // keyboard origin.
            applyInputOriginToRows();
            const Level& parent = *levels_.back();
            if (parent.focused) {
                if (NativeDropdownSurface* panel = parent.panel.data())
                    panel->reveal(row(*parent.focused, current - 1), false);
            }
        }
        return true;
    case MenuKeyAction::right:
        // openSubmenu() returns at once for an item without a submenu, so Right then does nothing
        // but is still used up.
        if (focused)
            openSubmenu(*focused, current);
        return true;
    case MenuKeyAction::down:
        moveFocus(1, current);
        return true;
    case MenuKeyAction::up:
        moveFocus(-1, current);
        return true;
    case MenuKeyAction::command:
        dismiss(true);
        return false;
    case MenuKeyAction::ignore:
        return false;
    case MenuKeyAction::type: {
        const QString& prefix = typePrefix_.type(event.text(), menuQueue().now());
        std::vector<QString> titles;
        for (const QPointer<NativeChoiceRow>& shown : levels_.back()->rows)
            titles.push_back(shown != nullptr ? shown->title() : QString());
        if (const std::optional<int> match = typeSelectMatch(titles, enabledRows(current), prefix))
            focus(*match, current, true);
        return true;
    }
    }
    return false;
}

// True keeps the event from its target. Events inside a panel go to the level concerned, and a
// left or right press elsewhere closes the menu. Other mouse buttons and other event types pass
// untouched.
bool NativeCommandMenu::handleEvent(QObject* watched, QEvent* event) {
    if (levels_.empty() || !watched->isWidgetType())
        return false;
    const QEvent::Type type = event->type();
    const bool key = type == QEvent::KeyPress || type == QEvent::ShortcutOverride;
    const bool wheel = type == QEvent::Wheel;
    bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
    if (press) {
        const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
        press = button == Qt::LeftButton || button == Qt::RightButton;
    }
    if (!key && !wheel && !press)
        return false;
    const std::shared_ptr<NativeCommandMenu> self = shared_from_this();
    auto* target = static_cast<QWidget*>(watched);
    // Key events carry no position, so the cursor's is used for them.
    QPointF global = QCursor::pos();
    if (press)
        global = static_cast<QMouseEvent*>(event)->globalPosition();
    else if (wheel)
        global = static_cast<QWheelEvent*>(event)->globalPosition();

    const auto keyResult = [&]() -> bool {
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        if (type == QEvent::KeyPress)
            return handleKey(*keyEvent);
        // Keys the menu uses must not become shortcuts; Ctrl or Meta keys close it and go on.
        const MenuKeyAction action = menuKeyAction(keyEvent->key(), keyEvent->modifiers(), keyEvent->text());
        if (action == MenuKeyAction::command) {
            inputOrigin_ = NativeInputOrigin::keyboard;
            dismiss(true);
            return false;
        }
        if (action == MenuKeyAction::ignore)
            return false;
        // Qt asks with ShortcutOverride before it looks for a shortcut. Accepting it makes Qt
        // deliver the key as a KeyPress, and that second event is the one handleKey() acts on.
        event->accept();
        return true;
    };

    // Searches from the deepest level up, so where panels overlap the event belongs to the
    // submenu.
    for (int index = levelCount() - 1; index >= 0; --index) {
        NativeDropdownSurface* panel = levels_[static_cast<std::size_t>(index)]->panel.data();
        if (panel == nullptr || !panel->containsEvent(target, global))
            continue;
        if (key)
            return keyResult();
        if (wheel) {
            // Scrolling moves the row a submenu was opened from, so the deeper levels are closed
            // and a pending hover is dropped.
            cancelHover();
            closeLevels(index);
        }
        // Presses and wheel turns inside a panel go on to its widgets, which do the choosing and
        // scrolling themselves.
        return false;
    }
    QWidget* anchor = anchor_.data();
    const bool anchorWindow = anchor != nullptr && target->window() == anchor->window();
    if (key)
        return anchorWindow ? keyResult() : false;
    if (wheel)
        return false;
    // A press on the anchor button is used up here. If it went through, the button would receive
    // the very press that closed its menu and could open it again. Any other outside press closes
    // the menu without restoring the focus and still reaches what was pressed.
    const bool onAnchor = anchorWindow && qobject_cast<QAbstractButton*>(anchor) != nullptr &&
                          QRectF(anchor->rect()).contains(anchor->mapFromGlobal(global));
    inputOrigin_ = NativeInputOrigin::pointer;
    dismiss(onAnchor);
    return onAnchor;
}

// Needs a shared owner, because shared_from_this() throws without one. The monitor stops before
// the levels close, so that events caused by the closing do not come back into the menu.
void NativeCommandMenu::dismiss(bool restoreFocus) {
    const std::shared_ptr<NativeCommandMenu> self = shared_from_this(); // until the end of this call
    cancelHover();
    if (NativeMenuMonitor* monitor = monitor_.data())
        monitor->stop();
    monitor_.clear();
    closeLevels(-1);
    releaseMenuAnchor(anchor_.data(), restoreFocus, inputOrigin_);
    // Clears the reference only if it still points to this menu, so a menu made current in the
    // meantime is kept.
    if (currentCommandMenu() == self)
        currentCommandMenu().reset();
}

bool presentActionsMenu(QMenu& menu, QWidget& view, QPoint windowPoint, bool anchoredBelow,
                        NativeInputOrigin inputOrigin) {
    // Closing the open menus and sending `aboutToShow` both run other code that may destroy the
    // view, so this pointer is checked after each of them.
    QPointer<QWidget> guarded(&view);
    NativeChoiceMenu::dismissCurrent(true);
    NativeCommandMenu::dismissCurrent(true);
    if (guarded.isNull() || view.isWindow() || !view.isVisible())
        return false;
    emit menu.aboutToShow();
    if (guarded.isNull())
        return false;
    // Read after `aboutToShow`, so that items added or hidden by the owner are counted.
    const QList<QAction*> items = menu.actions();
    if (std::none_of(items.begin(), items.end(),
                     [](const QAction* item) { return item->isVisible() && !item->isSeparator(); }))
        return false;
    ScreenPoint position;
    if (anchoredBelow) {
        const ScreenRect bounds = screenRectOf(view);
        // Screen y grows upwards, so subtracting goes below the view: with its lower edge at 300
        // the menu starts at 294.
        position = {bounds.minX(), bounds.minY() - 6};
    } else {
        position = screenPointFromGlobal(QPointF(view.window()->mapToGlobal(windowPoint)));
    }
    std::shared_ptr<NativeCommandMenu> opened = NativeCommandMenu::make(view, inputOrigin);
    NativeCommandMenu::setCurrent(opened);
    const QString title = menuItemTitle(*menu.menuAction());
    opened->openLevel(menu, title.isEmpty() ? QStringLiteral("Actions") : title, nullptr, position);
    // openLevel() can still refuse, for instance when the anchor is no longer visible. The empty
    // menu is then released before any monitor is installed.
    if (opened->levelCount() == 0) {
        NativeCommandMenu::setCurrent(nullptr);
        return false;
    }
    opened->installMonitors(*view.window());
    setOpenMenuAnchor(&view);
    // Repaints the view now that it is registered as the anchor of the open menu.
    view.update();
    return true;
}

} // namespace zav
