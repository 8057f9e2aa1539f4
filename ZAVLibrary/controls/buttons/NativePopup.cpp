/*
 * Draws a pop-up on a bare button class and keeps its items as two parallel lists, titles and
 * enabled flags, with one selected index that is -1 for none. Left clicks, the opening keys and
 * accessibility presses go through openChoices; the menu's answer comes back to choose, which
 * selects the item and then calls the handler. A typed letter takes the same last two steps
 * without a menu. Selecting from code changes the shown title but does not call the handler. The
 * size and drawing functions share fixed margins and must be changed together.
 */
#include "controls/buttons/NativePopup.h"

#include "controls/buttons/NativeButton.h"
#include "controls/menus/DropdownGeometry.h"
#include "controls/menus/NativeCommandMenu.h"
#include "design/NativeIcons.h"
#include "design/NativePalette.h"
#include "design/ShapeGeometry.h"
#include "design/TypeScale.h"
#include "platform/StoredCallback.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace zav {
namespace {

// A pop-up for assistive technology: a combo box whose value is the selected title and whose press
// opens the choices.
class PopupAccessible final : public QAccessibleWidget {
public:
    explicit PopupAccessible(NativePopup& popup)
        : QAccessibleWidget(&popup, QAccessible::ComboBox) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value)
            return popup().titleOfSelectedItem();
        return QAccessibleWidget::text(kind);
    }

    QStringList actionNames() const override { return {pressAction(), showMenuAction()}; }

    void doAction(const QString& name) override {
        if (name == pressAction() || name == showMenuAction())
            popup().accessibilityPerformPress();
    }

private:
    NativePopup& popup() const { return *static_cast<NativePopup*>(widget()); }
};

QAccessibleInterface* popupAccessibleFactory(const QString& className, QObject* object) {
    if (className != QLatin1String("zav::NativePopup"))
        return nullptr;
    auto* popup = qobject_cast<NativePopup*>(object);
    return popup != nullptr ? new PopupAccessible(*popup) : nullptr;
}

// Key press and key release share this test, so a key taken on the way down is also kept from the
// base class on the way up.
bool opensChoices(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Space || key == Qt::Key_Down || key == Qt::Key_Up;
}

} // namespace

QSizeF popupIntrinsicSize(const std::vector<qreal>& titleWidths, std::optional<qreal> rowHeight) {
    qreal width = 100;
    // max_element gives the end iterator for an empty list, which must not be read; without titles
    // the width stays 100.
    if (!titleWidths.empty()) {
        const qreal widest = *std::max_element(titleWidths.begin(), titleWidths.end());
        // A widest title of 70.3 gives 71 + 48 = 119. The drawing takes 42 of that for margins and
        // chevron, which leaves the title 77. A title of 40 gives 88 and is raised to 100.
        width = std::max<qreal>(std::ceil(widest) + 48, 100);
    }
    return {width, rowHeight.value_or(32)};
}

PopupDrawing popupDrawing(const QSizeF& size, qreal titleHeight) {
    PopupDrawing drawing;
    // The path lies half a point inside the edge, so the 0.75 border, which reaches 0.375 to each
    // side, stays within the widget.
    drawing.outline = continuousCornerPath(QRectF(QPointF(0, 0), size).adjusted(0.5, 0.5, -0.5, -0.5), 10);
    // At a width of 119 the title runs from 12 to 89 and the chevron from 93 to 109. Below 42 the
    // title's width is held at 0 and does not turn negative.
    drawing.title =
        QRectF(12, (size.height() - titleHeight) / 2, std::max<qreal>(size.width() - 42, 0), titleHeight);
    drawing.chevron = QRectF(size.width() - 26, (size.height() - 16) / 2, 16, 16);
    return drawing;
}

NativePopup::NativePopup(QWidget* parent)
    : QAbstractButton(parent) {
    static const bool accessibleFormInstalled = [] {
        QAccessible::installFactory(&popupAccessibleFactory);
        return true;
    }();
    (void)accessibleFormInstalled;
    setFont(systemFont(13, QFont::Medium));
    setFocusPolicy(Qt::StrongFocus);
    // The pop-up draws its own ring.
    setFocusRingType(*this, FocusRingType::none);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

NativePopup::~NativePopup() = default;

void NativePopup::addItems(const QStringList& titles) {
    if (titles.isEmpty())
        return;
    // Read before the loop fills the list. The first items added to an empty pop-up select index
    // 0; later ones leave the selection alone, even if it is -1.
    const bool wasEmpty = titles_.empty();
    for (const QString& title : titles) {
        titles_.push_back(title);
        // Both lists grow together, since an index must mean the same item in each.
        enabled_.push_back(true);
    }
    if (wasEmpty)
        selected_ = 0;
    updateGeometry();
    update();
}

void NativePopup::removeAllItems() {
    titles_.clear();
    enabled_.clear();
    selected_ = -1;
    updateGeometry();
    update();
}

void NativePopup::setItemEnabled(int index, bool enabled) {
    // An index out of range is ignored. Nothing is repainted, as the closed pop-up does not draw
    // an item's state; the next openChoices passes the flags on.
    if (index >= 0 && index < count())
        enabled_[static_cast<std::size_t>(index)] = enabled;
}

bool NativePopup::isItemEnabled(int index) const {
    return index >= 0 && index < count() && enabled_[static_cast<std::size_t>(index)];
}

QString NativePopup::titleOfSelectedItem() const {
    return selected_ >= 0 && selected_ < count() ? titles_[static_cast<std::size_t>(selected_)] : QString();
}

void NativePopup::selectItem(int index) {
    // An index out of range clears the selection. A disabled item can be selected here, because
    // the flags are not checked.
    selected_ = index >= 0 && index < count() ? index : -1;
    if (QAccessible::isActive()) {
        // The event carries the new title, so it is made after the index has changed.
        QAccessibleValueChangeEvent change(this, titleOfSelectedItem());
        QAccessible::updateAccessibility(&change);
    }
    update();
}

void NativePopup::setCompact(bool on) {
    // Compact changes only the fill and the border, so the layout need not measure again.
    compact_ = on;
    update();
}

void NativePopup::setEmbedded(bool on) {
    embedded_ = on;
    update();
}

void NativePopup::setRowHeight(std::optional<qreal> height) {
    // An empty value brings back the standard height of 32.
    rowHeight_ = height;
    updateGeometry();
}

void NativePopup::setPopupInputOrigin(NativeInputOrigin origin) {
    popupInputOrigin_ = origin;
    update();
}

void NativePopup::invoke() {
    setLastInvokedControl(this);
    // The handler gets the pop-up itself and no index, so the selection must be set before this
    // call.
    callStored(handler_, *this);
}

void NativePopup::openChoices(NativeInputOrigin origin) {
    if (!isEnabled())
        return;
    setPopupInputOrigin(origin);
    NativeChoiceMenu::Options options;
    options.choices = titles_;
    options.selectedIndex = selected_;
    options.enabled = enabled_;
    options.inputOrigin = origin;
    options.placement = NativePopupPlacement::automatic;
    QPointer<NativePopup> guarded(this);
    options.selection = [guarded](int index) {
        // The choice may arrive after the pop-up has been destroyed; the guarded pointer is then
        // null and the choice is dropped.
        if (NativePopup* popup = guarded.data())
            popup->choose(index);
    };
    // The open menus close first, whether or not a menu of ours opens.
    NativeChoiceMenu::open(*this, std::move(options));
}

void NativePopup::choose(int index) {
    // Selecting comes first so that the handler reads the new item. It is called even when the
    // same item is chosen again.
    selectItem(index);
    invoke();
}

bool NativePopup::accessibilityPerformPress() {
    // openChoices also stops when disabled but returns nothing, so the test is made here to report
    // false.
    if (!isEnabled())
        return false;
    openChoices(NativeInputOrigin::keyboard);
    return true;
}

bool NativePopup::showsKeyboardFocus() const {
    if (!isEnabled() || popupInputOrigin_ != NativeInputOrigin::keyboard || !hasFocus())
        return false;
    // The ring is hidden while a choice menu or a command menu is open on this pop-up; a menu
    // anchored elsewhere does not hide it.
    const NativeChoiceMenu* choices = NativeChoiceMenu::current();
    if (choices != nullptr && choices->anchor() == this)
        return false;
    const NativeCommandMenu* commands = NativeCommandMenu::current();
    return commands == nullptr || commands->anchor() != this;
}

QSizeF NativePopup::intrinsicSize() const {
    const QFontMetricsF metrics(font());
    std::vector<qreal> widths;
    widths.reserve(titles_.size());
    // All titles are measured, not just the selected one, so the width stays the same when the
    // selection changes.
    for (const QString& title : titles_)
        widths.push_back(metrics.horizontalAdvance(title));
    return popupIntrinsicSize(widths, rowHeight_);
}

QSize NativePopup::sizeHint() const {
    const QSizeF size = intrinsicSize();
    return {static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))};
}

std::optional<qreal> NativePopup::roundedElementRadius() const {
    if (embedded_)
        return std::nullopt;
    // The same radius as the outline in popupDrawing; the two must stay equal.
    return 10;
}

void NativePopup::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = NativePalette::currentAppearance();
    const QFontMetricsF metrics(font());
    const PopupDrawing drawing = popupDrawing(QSizeF(size()), metrics.height());
    if (!embedded_) {
        painter.fillPath(
            drawing.outline,
            (compact_ ? NativePalette::controlFill() : NativePalette::inputFill()).resolve(appearance));
        if (!compact_)
            painter.strokePath(drawing.outline, QPen(NativePalette::separator().resolve(appearance), 0.75));
    }
    const QColor base = NativePalette::textPrimary().resolve(appearance);
    // Disabling halves the colour's own alpha and does not replace it: 0.8 becomes 0.4. The title
    // and the chevron share the result.
    const QColor colour = withAlpha(base, base.alphaF() * (isEnabled() ? 1 : 0.5));
    painter.setFont(font());
    painter.setPen(colour);
    const QString shown = metrics.elidedText(titleOfSelectedItem(), Qt::ElideRight, drawing.title.width());
    painter.drawText(drawing.title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    drawIcon(painter, drawing.chevron, drawTintedImage(symbolImage(QStringLiteral("chevron.down")), colour));
    // Drawn last, over fill, border and text, and also when embedded, where the other outline
    // drawing is left out.
    if (showsKeyboardFocus())
        painter.strokePath(drawing.outline, QPen(NativePalette::focusRing().resolve(appearance), 2));
}

void NativePopup::mousePressEvent(QMouseEvent* event) {
    // The base class's pressed state and menu never run: the choices open at once.
    event->accept();
    if (event->button() == Qt::LeftButton)
        openChoices(NativeInputOrigin::pointer);
}

void NativePopup::mouseReleaseEvent(QMouseEvent* event) {
    // The base class would treat a release as the end of a click; the press has already done the
    // work.
    event->accept();
}

void NativePopup::keyPressEvent(QKeyEvent* event) {
    setPopupInputOrigin(NativeInputOrigin::keyboard);
    if (opensChoices(event->key())) {
        event->accept();
        openChoices(NativeInputOrigin::keyboard);
        return;
    }
    // A letter selects by title, each press on its own. Ctrl and Meta (the command keys) never do, nor
    // Alt, which makes a shortcut of a letter here.
    const Qt::KeyboardModifiers commandKeys = Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier;
    const QString typed = event->text();
    // Keys without text and control characters are left to the base class.
    if (!(event->modifiers() & commandKeys) && !typed.isEmpty() && typed.at(0).isPrint()) {
        const QString prefix = foldForTypeSelect(typed);
        // The search starts at the top each time. With the titles red, green and grey, typing g
        // takes green, and g again takes green once more and calls the handler again. If green is
        // disabled, grey is not tried.
        for (int index = 0; index < count(); ++index) {
            if (!foldForTypeSelect(titles_[static_cast<std::size_t>(index)]).startsWith(prefix))
                continue;
            if (isItemEnabled(index)) {
                event->accept();
                selectItem(index);
                invoke();
                return;
            }
            break; // a disabled first match: the key goes on
        }
    }
    // Keys that neither open the choices nor select an item end here, after the origin was already
    // set to keyboard.
    QAbstractButton::keyPressEvent(event);
    update();
}

void NativePopup::keyReleaseEvent(QKeyEvent* event) {
    if (opensChoices(event->key())) {
        event->accept();
        return;
    }
    QAbstractButton::keyReleaseEvent(event);
}

void NativePopup::focusInEvent(QFocusEvent* event) {
    // Only the Tab keys count as keyboard use; focus from a click or from code keeps the origin it
    // finds.
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
        popupInputOrigin_ = NativeInputOrigin::keyboard;
    QAbstractButton::focusInEvent(event);
    update();
}

void NativePopup::focusOutEvent(QFocusEvent* event) {
    QAbstractButton::focusOutEvent(event);
    update();
}

bool NativePopup::hitButton(const QPoint& pos) const {
    // The whole rectangle counts, including the corners outside the rounded outline.
    return rect().contains(pos);
}

} // namespace zav
