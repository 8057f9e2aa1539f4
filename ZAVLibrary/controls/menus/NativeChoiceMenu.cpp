/*
 * Runs the choice menu that opens beside an anchor: it builds the panel and rows, tracks the
 * focused row and reports the chosen index. `open` closes the current menu, makes a new one and
 * puts it in a static slot, which keeps it alive; the rows and the event monitor hold weak
 * references only. Input reaches `handleEvent` through the monitor, with key presses going on to
 * `handleKey`, and ends in `focus`, `choose` or `dismiss`. Because `dismiss` empties the slot,
 * methods that may lead to it first take a strong reference to the menu.
 */
#include "controls/menus/NativeChoiceMenu.h"

#include "controls/buttons/NativeButton.h"
#include "controls/layout/LayoutKit.h"
#include "controls/layout/NativeContentScrollView.h"
#include "controls/menus/NativeChoiceRow.h"
#include "controls/menus/NativeCommandMenu.h"
#include "controls/menus/NativeMenuScrollArrows.h"
#include "controls/menus/NativeMenuSupport.h"
#include "controls/popups/NativeDropdownSurface.h"
#include "design/TypeScale.h"
#include "platform/MainQueue.h"
#include "platform/StoredCallback.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

namespace zav {
namespace {

std::shared_ptr<NativeChoiceMenu>& currentSlot() {
    // This is the reference that keeps an open menu alive; clearing it destroys the menu unless a
    // caller still holds one.
    static std::shared_ptr<NativeChoiceMenu> menu;
    return menu;
}

// The label of an anchor for assistive technology: its own name, a button's title, else "Choices".
QString anchorLabel(const QWidget& anchor) {
    if (!anchor.accessibleName().isEmpty())
        return anchor.accessibleName();
    if (const auto* button = qobject_cast<const QAbstractButton*>(&anchor);
        button != nullptr && !button->text().isEmpty())
        return button->text();
    return QStringLiteral("Choices");
}

} // namespace

std::shared_ptr<NativeChoiceMenu> NativeChoiceMenu::open(QWidget& anchor, Options options) {
    // Closing the earlier menus moves focus and can run other code, which may destroy the anchor.
    // The guard is therefore checked before `anchor` is used again.
    QPointer<QWidget> guarded(&anchor);
    dismissCurrent(true);
    NativeCommandMenu::dismissCurrent(true);
    // A null result still means that the earlier menus have been closed.
    if (guarded.isNull() || anchor.isWindow() || !anchor.isVisible() || options.choices.empty())
        return nullptr;
    std::shared_ptr<NativeChoiceMenu> menu = make(anchor, std::move(options));
    // The slot is filled before the panel is revealed, so `current` already gives the new menu
    // during the reveal.
    currentSlot() = menu;
    setOpenMenuAnchor(&anchor);
    anchor.update();
    if (NativeDropdownSurface* panel = menu->panel())
        panel->reveal(menu->row(menu->focused()), true);
    menu->scrollFocusedIntoView();
    return menu;
}

std::shared_ptr<NativeChoiceMenu> NativeChoiceMenu::make(QWidget& anchor, Options options) {
    // Construction takes two steps because `weak_from_this` gives an empty pointer until a
    // `shared_ptr` owns the object. The constructor moves only `selection` out of `options`, so
    // `build` still finds the rest. A menu made here is not in the slot, and the caller has to
    // hold it.
    std::shared_ptr<NativeChoiceMenu> menu(new NativeChoiceMenu(anchor, std::move(options)));
    menu->build(std::move(options));
    return menu;
}

NativeChoiceMenu* NativeChoiceMenu::current() {
    return currentSlot().get();
}

void NativeChoiceMenu::dismissCurrent(bool restoreFocus) {
    // The local copy keeps the menu alive while `dismiss` clears the slot.
    if (std::shared_ptr<NativeChoiceMenu> menu = currentSlot())
        menu->dismiss(restoreFocus);
}

NativeChoiceMenu::NativeChoiceMenu(QWidget& anchor, Options&& options)
    : anchor_(&anchor)
    , inputOrigin_(options.inputOrigin)
    , selection_(std::move(options.selection)) {}

NativeChoiceMenu::~NativeChoiceMenu() {
    // Covers a menu dropped without `dismiss`, such as one from `make` that was never opened. By
    // now the weak references no longer lock, so callbacks from the rows do nothing.
    if (NativeMenuMonitor* monitor = monitor_.data())
        monitor->stop();
    if (NativeDropdownSurface* panel = panel_.data(); panel != nullptr && !dismissed_)
        panel->dismiss(NativeMotionPolicy{});
}

void NativeChoiceMenu::build(Options&& options) {
    QWidget& anchor = *anchor_;
    QWidget& window = *anchor.window();
    titles_ = std::move(options.choices);
    const int count = static_cast<int>(titles_.size());

    const ScreenRect anchorRect = screenRectOf(anchor);
    const QFontMetricsF metrics(systemFont(13, QFont::DemiBold));
    double widest = 0;
    for (const QString& title : titles_)
        widest = std::max(widest, metrics.horizontalAdvance(title));
    const ChoiceMenuSize size = choiceMenuSize(anchorRect.width, widest, !options.images.empty(), count);
    const ScreenRect frame = dropdownFrame(options.placement == NativePopupPlacement::aboveInsideWindow,
                                           anchorRect, size.width, size.height, menuArea(window));
    panel_ = NativeDropdownSurface::make(window, ScreenPoint{anchorRect.midX(), anchorRect.midY()}, frame);
    label_ = anchorLabel(anchor);
    panel_->setAccessibleName(label_);

    auto* scroll = new NativeContentScrollView; // owned by the card
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The 12 is the inset of 6 above and below. Five rows have exactly the 170 they need in a 182
    // high frame, so the bar stays off; twelve need 408 but get 388 at a height of 400.
    scroll->setVerticalScrollBarPolicy(frame.height - 12 < size.contentHeight ? Qt::ScrollBarAsNeeded
                                                                              : Qt::ScrollBarAlwaysOff);
    pinToEdges(*scroll, panel_->surface(), 6);
    scroll->show();
    scroll_ = scroll;

    auto* document = new NativeChoiceDocument; // owned by the scroll view
    document->setAccessibleName(label_);
    document->setContentHeight(static_cast<int>(size.contentHeight));
    document->resize(std::max(static_cast<int>(frame.width) - 12, 0), static_cast<int>(size.contentHeight));
    // A strong reference in the callbacks would keep the menu alive for as long as its rows or
    // monitor hold them.
    const std::weak_ptr<NativeChoiceMenu> weak = weak_from_this();
    for (int index = 0; index < count; ++index) {
        const auto at = static_cast<std::size_t>(index);
        auto* row = new NativeChoiceRow; // owned by the document
        document->place(*row, 0, static_cast<int>(kMenuRowHeight) * index, static_cast<int>(kMenuRowHeight),
                        0);
        row->setTitle(titles_[at]);
        // `images`, `help` and `enabled` may be shorter than `choices`. A row past their end has
        // no image, uses its title as help and is enabled.
        if (at < options.images.size())
            row->setImage(options.images[at]);
        row->setHelp(at < options.help.size() ? options.help[at] : titles_[at]);
        row->setSelected(index == options.selectedIndex);
        row->setEnabled(at < options.enabled.size() ? options.enabled[at] : true);
        row->setAccessibleName(titles_[at]);
        // The row is guarded separately from the menu, as the two can go at different times;
        // without the row the choice counts as made by pointer.
        QPointer<NativeChoiceRow> guardedRow(row);
        row->setChoose([weak, guardedRow, index] {
            if (std::shared_ptr<NativeChoiceMenu> menu = weak.lock())
                menu->choose(index, guardedRow ? guardedRow->inputOrigin() : NativeInputOrigin::pointer);
        });
        row->setFocusHandler([weak, index] {
            if (std::shared_ptr<NativeChoiceMenu> menu = weak.lock())
                menu->focus(index, NativeInputOrigin::pointer);
        });
        rows_.emplace_back(row);
    }
    scroll->setWidget(document);
    scroll->setFitsDocumentWidth(true);
    addMenuScrollArrows(*scroll, static_cast<int>(kMenuRowHeight));

    // An index outside the rows, such as −1 for no selection, starts at row 0. A disabled start
    // moves to the first enabled row, or to row 0 when none is enabled.
    focused_ = options.selectedIndex >= 0 && options.selectedIndex < count ? options.selectedIndex : 0;
    if (count > 0 && !rows_[static_cast<std::size_t>(focused_)]->isEnabled()) {
        const std::vector<bool> enabled = enabledRows();
        const auto first = std::find(enabled.begin(), enabled.end(), true);
        focused_ = first == enabled.end() ? 0 : static_cast<int>(first - enabled.begin());
    }
    // Set directly rather than through `focus`, which would refuse a disabled row and scroll at
    // once; `open` scrolls after the panel is revealed.
    if (NativeChoiceRow* row = this->row(focused_)) {
        row->setInputOrigin(inputOrigin_);
        row->setFocused(true);
    }

    // Made last, when the rows and `focused_` are in place, because events go from here straight
    // into `handleEvent`.
    monitor_ = new NativeMenuMonitor(
        &window,
        [weak](QObject* watched, QEvent* event) {
            std::shared_ptr<NativeChoiceMenu> menu = weak.lock();
            return menu != nullptr && menu->handleEvent(watched, event);
        },
        [weak] {
            if (std::shared_ptr<NativeChoiceMenu> menu = weak.lock())
                menu->dismiss(true);
        });
}

NativeDropdownSurface* NativeChoiceMenu::panel() const {
    return panel_.data();
}

QWidget* NativeChoiceMenu::anchor() const {
    return anchor_.data();
}

NativeContentScrollView* NativeChoiceMenu::scroll() const {
    return scroll_.data();
}

NativeChoiceRow* NativeChoiceMenu::row(int index) const {
    // Null for an index out of range and also for a row that has been destroyed, so callers have
    // to check the result.
    if (index < 0 || index >= rowCount())
        return nullptr;
    return rows_[static_cast<std::size_t>(index)].data();
}

std::vector<bool> NativeChoiceMenu::enabledRows() const {
    std::vector<bool> enabled;
    enabled.reserve(rows_.size());
    // A destroyed row counts as disabled instead of being left out, which keeps the indices in
    // step with `titles_`.
    for (const QPointer<NativeChoiceRow>& row : rows_)
        enabled.push_back(row != nullptr && row->isEnabled());
    return enabled;
}

void NativeChoiceMenu::scrollFocusedIntoView() {
    NativeChoiceRow* row = this->row(focused_);
    if (row != nullptr && scroll_ != nullptr)
        scroll_->ensureWidgetVisible(row, 0, 0);
}

void releaseMenuAnchor(QWidget* anchor, bool restoreFocus, NativeInputOrigin origin) {
    if (anchor == nullptr)
        return;
    // The mark is cleared only if it still names this anchor, so one set for another anchor is
    // left alone.
    if (openMenuAnchor() == anchor) {
        setOpenMenuAnchor(nullptr);
        anchor->update();
    }
    if (restoreFocus) {
        // The origin is handed over before `setFocus`, so the anchor knows it when the focus
        // arrives. Anchors that are not a `NativePopupAnchor` simply get the focus.
        if (auto* popupAnchor = dynamic_cast<NativePopupAnchor*>(anchor))
            popupAnchor->setPopupInputOrigin(origin);
        // Skipped while the application is inactive, so that closing a menu in the background does
        // not ask for its window to come forward.
        if (QGuiApplication::applicationState() == Qt::ApplicationActive)
            anchor->window()->activateWindow();
        anchor->setFocus(Qt::PopupFocusReason);
    }
}

void NativeChoiceMenu::dismiss(bool restoreFocus) {
    if (dismissed_)
        return;
    // Set before anything else happens: stopping the monitor, closing the panel and moving focus
    // can lead back here, and a second call must return at once.
    dismissed_ = true;
    const std::shared_ptr<NativeChoiceMenu> self = shared_from_this(); // until the end of this call
    if (NativeMenuMonitor* monitor = monitor_.data())
        monitor->stop();
    monitor_.clear();
    if (NativeDropdownSurface* panel = panel_.data())
        panel->dismiss();
    // Runs before the slot is emptied, so `current` still gives this menu while the anchor gets
    // its focus back.
    releaseMenuAnchor(anchor_.data(), restoreFocus, inputOrigin_);
    // The slot may be empty or hold another menu, for instance when this one came from `make`;
    // only its own entry is removed.
    if (currentSlot() == self)
        currentSlot().reset();
}

void NativeChoiceMenu::focus(int index, NativeInputOrigin origin) {
    NativeChoiceRow* next = row(index);
    // A disabled or missing row leaves the focus where it was.
    if (dismissed_ || next == nullptr || !next->isEnabled())
        return;
    // When the focused row is focused again it is not switched off first; only its origin and
    // visibility are refreshed.
    if (NativeChoiceRow* previous = row(focused_); previous != nullptr && previous != next)
        previous->setFocused(false);
    focused_ = index;
    inputOrigin_ = origin;
    next->setInputOrigin(origin);
    next->setFocused(true);
    scrollFocusedIntoView();
}

void NativeChoiceMenu::moveFocus(int delta) {
    // The search begins beside the focused row and wraps, so Down on the last enabled row goes to
    // the first.
    if (const std::optional<int> next = nextEnabledIndex(enabledRows(), focused_, delta))
        focus(*next, NativeInputOrigin::keyboard);
}

void NativeChoiceMenu::choose(int index, NativeInputOrigin origin) {
    NativeChoiceRow* chosen = row(index);
    if (dismissed_ || chosen == nullptr || !chosen->isEnabled())
        return;
    const std::shared_ptr<NativeChoiceMenu> self = shared_from_this();
    inputOrigin_ = origin;
    // Anchor and callback are copied before the menu closes. The callback runs last, when the slot
    // is free, so it can open another menu without this one getting in the way; the guarded anchor
    // may be null by then.
    const QPointer<QWidget> anchor = anchor_;
    const std::function<void(int)> selection = selection_;
    dismiss(true);
    setLastInvokedControl(anchor.data());
    callStored(selection, index);
}

bool NativeChoiceMenu::handleKey(QKeyEvent& event, const QWidget* target) {
    QWidget* anchor = anchor_.data();
    // Keys meant for another window are left to it and the menu stays open.
    if (anchor == nullptr || target == nullptr || target->window() != anchor->window())
        return false;
    const std::shared_ptr<NativeChoiceMenu> self = shared_from_this();
    // Any key in the window switches the origin to keyboard, even one the menu then ignores.
    inputOrigin_ = NativeInputOrigin::keyboard;
    if (NativeChoiceRow* row = this->row(focused_))
        row->setInputOrigin(NativeInputOrigin::keyboard);
    MenuKeyAction action = menuKeyAction(event.key(), event.modifiers(), event.text());
    // Left without text ends as `ignore`, while Ctrl+Left ends as `command` and closes the menu.
    if (action == MenuKeyAction::left || action == MenuKeyAction::right) {
        // Not keys of this menu: treated as any other key.
        action = menuKeyAction(Qt::Key_unknown, event.modifiers(), event.text());
    }
    switch (action) {
    case MenuKeyAction::choose:
        choose(focused_, NativeInputOrigin::keyboard);
        return true;
    case MenuKeyAction::tab:
    case MenuKeyAction::backtab: {
        // Focus is not restored here because the call after `dismiss` moves it on. The guard
        // covers an anchor destroyed while the menu closes.
        const QPointer<QWidget> guarded = anchor_;
        dismiss(false);
        moveKeyFocus(guarded.data(), action == MenuKeyAction::backtab);
        return true;
    }
    case MenuKeyAction::escape:
        dismiss(true);
        return true;
    case MenuKeyAction::home:
    case MenuKeyAction::end: {
        const std::vector<bool> enabled = enabledRows();
        const int count = static_cast<int>(enabled.size());
        // The search tries its start last, so each key starts at the opposite end. With five rows,
        // Home goes from 4 by +1 to 0 and End from 0 by −1 to 4; disabled rows are passed over.
        const int start = action == MenuKeyAction::home ? count - 1 : 0;
        if (const std::optional<int> next =
                nextEnabledIndex(enabled, start, action == MenuKeyAction::home ? 1 : -1))
            focus(*next, NativeInputOrigin::keyboard);
        return true;
    }
    case MenuKeyAction::down:
        moveFocus(1);
        return true;
    case MenuKeyAction::up:
        moveFocus(-1);
        return true;
    case MenuKeyAction::command:
        dismiss(true);
        // False lets the key go on to its usual target after the menu has closed.
        return false;
    // Only `ignore` arrives here, as left and right were replaced above.
    case MenuKeyAction::ignore:
    case MenuKeyAction::left:
    case MenuKeyAction::right:
        return false;
    case MenuKeyAction::type: {
        // With "Snare" and "Soft", "s" focuses "Snare" and "so" then "Soft". Text without a match
        // leaves the focus alone but stays in the prefix, and the key is still used up.
        const QString& prefix = typePrefix_.type(event.text(), menuQueue().now());
        if (const std::optional<int> match = typeSelectMatch(titles_, enabledRows(), prefix))
            focus(*match, NativeInputOrigin::keyboard);
        return true;
    }
    }
    return false;
}

bool NativeChoiceMenu::handleEvent(QObject* watched, QEvent* event) {
    if (dismissed_ || !watched->isWidgetType())
        return false;
    // Keeps the menu alive to the end of the call, since the branches below can dismiss it. The
    // widget check above is what makes the cast below valid.
    const std::shared_ptr<NativeChoiceMenu> self = shared_from_this();
    auto* target = static_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        // Keys the menu uses must not become shortcuts; Ctrl or Meta keys close it and go on.
        auto* key = static_cast<QKeyEvent*>(event);
        QWidget* anchor = anchor_.data();
        if (anchor == nullptr || target->window() != anchor->window())
            return false;
        const MenuKeyAction action = menuKeyAction(key->key(), key->modifiers(), key->text());
        // The menu is already dismissed when the matching key press arrives, so that press passes
        // through untouched.
        if (action == MenuKeyAction::command) {
            inputOrigin_ = NativeInputOrigin::keyboard;
            dismiss(true);
            return false;
        }
        if (action == MenuKeyAction::ignore || action == MenuKeyAction::left ||
            action == MenuKeyAction::right)
            return false;
        // Accepting the override makes Qt send the key as an ordinary key press, which then
        // reaches `handleKey`.
        event->accept();
        return true;
    }
    case QEvent::KeyPress:
        return handleKey(*static_cast<QKeyEvent*>(event), target);
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Other buttons, such as the middle one, leave the menu open.
        if (mouse->button() != Qt::LeftButton && mouse->button() != Qt::RightButton)
            return false;
        const QPointF global = mouse->globalPosition();
        // A press inside the panel is passed on, so the rows and the scroll bar get it.
        if (NativeDropdownSurface* panel = panel_.data();
            panel != nullptr && panel->containsEvent(target, global))
            return false;
        QWidget* anchor = anchor_.data();
        inputOrigin_ = NativeInputOrigin::pointer;
        // A press in another window closes the menu without pulling the focus back, and still
        // reaches its target.
        if (anchor == nullptr || target->window() != anchor->window()) {
            dismiss(false);
            return false;
        }
        // Worked out before `dismiss`, which may run code that destroys the anchor. A press on the
        // anchor is used up, so it only closes the menu and cannot open it again at once; a press
        // elsewhere in the window closes it and goes on to its target.
        const bool onAnchor = QRectF(anchor->rect()).contains(anchor->mapFromGlobal(global));
        dismiss(onAnchor);
        return onAnchor;
    }
    default:
        return false;
    }
}

} // namespace zav
