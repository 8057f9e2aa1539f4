/*
 * Draws the quick search window: a frameless, always-on-top panel, a halo that paints the card's
 * shadow and takes clicks around it, a root that paints the card's surface, and the keycap and
 * text field used on it. Keys are caught by an event filter on the whole application and leave
 * through stored callbacks, as do loss of focus and clicks in the margin. The halo becomes the
 * root's parent and places it by hand; the card's drop is the state tying the root's position to
 * the cached shadow picture. Colours are read from the current appearance during painting, so a
 * repaint is enough to follow a change.
 */
#include "quicksearch/NativeQuickSearchPanel.h"

#include "design/NativePalette.h"
#include "design/SystemAccessibility.h"
#include "platform/StoredCallback.h"
#include "quicksearch/QuickSearchLayout.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>

namespace zav {
namespace {

// Increased contrast wins over dark and light: alpha is 0.45 with it, otherwise 0.10 of white in
// dark mode or 0.07 of black in light mode.
QColor hairlineBorder() {
    const auto appearance = NativePalette::currentAppearance();
    const double alpha = appearance.increaseContrast ? 0.45 : (appearance.dark ? 0.10 : 0.07);
    QColor colour = appearance.dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
    colour.setAlphaF(static_cast<float>(alpha));
    return colour;
}

QPainterPath roundedPath(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

} // namespace

NativeQuickSearchPanel::NativeQuickSearchPanel()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("quickSearchPanel"));
    setWindowTitle(QStringLiteral("Quick search"));
    setAccessibleName(QStringLiteral("Quick search"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    // Kept as a replaceable function; changeEvent asks it whether focus left because of a mouse
    // press.
    buttonsHeld = [] { return QGuiApplication::mouseButtons() != Qt::NoButton; };
    // A filter on the application sees events before their receivers do, so the panel's keys work
    // whichever child has the focus. The application object must therefore exist before the panel.
    qApp->installEventFilter(this);
}

NativeQuickSearchPanel::~NativeQuickSearchPanel() {
    qApp->removeEventFilter(this);
}

// Shift is not checked, so Ctrl+Shift+Return also counts, while Ctrl+Alt+Return does not.
// Key_Enter covers the numeric keypad. By default Qt reports the Command key as ControlModifier on
// macOS.
bool NativeQuickSearchPanel::isCommandReturn(const QKeyEvent& event) {
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    const bool returnKey = event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
    return returnKey && modifiers.testFlag(Qt::ControlModifier) && !modifiers.testFlag(Qt::AltModifier) &&
           !modifiers.testFlag(Qt::MetaModifier);
}

// The order sets priority: the drop chooser may take any key first, so an Escape it handles does
// not also reach onCancel. Returning true consumes the key; false lets it go on to the focus
// widget, which is how ordinary typing arrives there.
bool NativeQuickSearchPanel::routeKey(QKeyEvent& event) {
    if (onDropChooserKey && onDropChooserKey(event)) {
        return true;
    }
    if (isCommandReturn(event)) {
        callStored(onCommandReturn);
        return true;
    }
    if (event.key() == Qt::Key_Escape && (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        callStored(onCancel);
        return true;
    }
    return false;
}

bool NativeQuickSearchPanel::eventFilter(QObject* watched, QEvent* event) {
    // A key press is routed once, where it first arrives: an ignored key travels on to the parents of
    // the focus widget and passes this filter again for each of them.
    const bool firstReceiver = watched == focusWidget() || (focusWidget() == nullptr && watched == this);
    if (event->type() == QEvent::KeyPress && firstReceiver) {
        return routeKey(static_cast<QKeyEvent&>(*event));
    }
    // Qt sends ShortcutOverride ahead of the key press. Accepting it makes the key arrive as a
    // normal KeyPress, which the branch above then routes. The isWidgetType test must come before
    // the cast, since the application filter also sees objects that are not widgets.
    if (event->type() == QEvent::ShortcutOverride && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this) {
        // Ctrl+Return and Escape must reach the panel rather than an application shortcut.
        auto& key = static_cast<QKeyEvent&>(*event);
        if (isCommandReturn(key) || key.key() == Qt::Key_Escape) {
            key.accept();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void NativeQuickSearchPanel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Both losing and gaining activation send this event, hence the isActiveWindow test. The
    // visibility test keeps a panel that is already hidden from reporting a resignation.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible()) {
        // A click or a drag that moved the keyboard away is not an interference.
        if (!(buttonsHeld && buttonsHeld()) && onResign) {
            onResign();
        }
    }
}

NativeQuickRoot::NativeQuickRoot(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("quickSearchRoot"));
    setAttribute(Qt::WA_TranslucentBackground);
}

// Takes over the new content and discards the old; null just empties the root. Passing the current
// content again does nothing, which keeps it from being deleted and then reused.
void NativeQuickRoot::setContent(QWidget* content) {
    if (content_ == content) {
        return;
    }
    if (content_) {
        content_->setParent(nullptr);
        // Deferred deletion lets the old content ask for its own replacement from one of its
        // handlers, as it lives until control returns to the event loop.
        content_->deleteLater();
    }
    content_ = content;
    if (content_) {
        content_->setParent(this);
        content_->setGeometry(rect());
        // setParent hides a widget, so it has to be shown again explicitly.
        content_->show();
    }
    // Pinned to the four edges: a layout keeps it there.
    if (!layout()) {
        auto* pin = new QVBoxLayout(this);
        pin->setContentsMargins(0, 0, 0, 0);
        pin->setSpacing(0);
    }
    if (content_) {
        layout()->addWidget(content_);
    }
}

void NativeQuickRoot::setSolid(bool solid) {
    if (solid_ != solid) {
        solid_ = solid;
        update();
    }
}

void NativeQuickRoot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side centres the one-pixel border on whole pixels: at width 100 the
    // path runs from 0.5 to 99.5, and the stroke covers 0 to 1 and 99 to 100.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath card = roundedPath(bounds, kRadius);
    // The veil over the glass; a solid surface while Reduce Transparency is on.
    const bool dark = NativePalette::currentAppearance().dark;
    QColor veil = dark ? QColor(0x1C, 0x1C, 0x1F) : QColor(255, 255, 255);
    veil.setAlphaF(dark ? 0.70F : 0.60F);
    if (solid_ || SystemAccessibility::shared().reduceTransparency()) {
        veil = NativePalette::surfaceFill().resolve();
    }
    if (solid_) {
        // The window's shape cuts the corners; pixels the round edge only partly covers stay opaque.
        painter.fillRect(rect(), veil);
    }
    painter.fillPath(card, veil);
    painter.setPen(QPen(hairlineBorder(), 1));
    painter.drawPath(card);
}

NativeQuickHalo::NativeQuickHalo(NativeQuickRoot& root, QWidget* parent)
    : QWidget(parent)
    , root_(&root) {
    setObjectName(QStringLiteral("quickSearchHalo"));
    setAttribute(Qt::WA_TranslucentBackground);
    root_->setParent(this);
}

// The card's place at rest, without the drop; the code that positions the root or draws the shadow
// adds drop_ itself.
QRect NativeQuickHalo::cardRect() const {
    const int margin = static_cast<int>(QuickSearchLayout::kMargin);
    return rect().adjusted(margin, margin, -margin, -margin);
}

void NativeQuickHalo::setLit(bool lit) {
    lit_ = lit;
}

void NativeQuickHalo::setActive(bool active) {
    if (active_ != active) {
        active_ = active;
        update();
    }
}

void NativeQuickHalo::setCardDrop(double drop) {
    if (drop_ == drop) {
        return;
    }
    drop_ = drop;
    // A widget sits on whole pixels, so a drop of 3.4 puts the root 3 lower, while the shadow is
    // drawn at the exact 3.4.
    root_->setGeometry(cardRect().translated(0, static_cast<int>(std::lround(drop_))));
    update();
}

// No layout manages the root, so each resize must place it again, with the same rounding as
// setCardDrop.
void NativeQuickHalo::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    root_->setGeometry(cardRect().translated(0, static_cast<int>(std::lround(drop_))));
}

void NativeQuickHalo::paintShadow(QPainter& painter, bool dark) const {
    // The card's soft shadow: 10 below the card, spread over 22, only around the card and faded out
    // before the window's edge.
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(cardRect()).translated(0, drop_);
    QPainterPath outside;
    outside.addRect(rect());
    outside.addPath(roundedPath(card, NativeQuickRoot::kRadius));
    // With the odd-even rule the card's area, enclosed by both paths, counts as outside, so
    // clipping leaves a hole there and no shadow darkens the translucent card.
    outside.setFillRule(Qt::OddEvenFill);
    painter.setClipPath(outside);
    const double opacity = dark ? 0.32 : 0.14;
    constexpr int kSpread = 22;
    const QRectF shadow = card.translated(0, 10);
    for (int step = kSpread; step >= 1; --step) {
        // Gaussian-like fall-off: each ring adds a little, so the sum is densest at the card's edge.
        const double t = static_cast<double>(step) / kSpread;
        // The outermost ring, step 22, has t = 1 and adds nothing; step 11 in light mode adds 0.14
        // * 0.25 * 0.16 = 0.0056. A point near the card lies under nearly all rings, a far one
        // under few.
        const double alpha = opacity * (1 - t) * (1 - t) * 0.16;
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(0, 0, 0, static_cast<float>(alpha)));
        const double grow = step;
        painter.drawPath(
            roundedPath(shadow.adjusted(-grow, -grow, grow, grow), NativeQuickRoot::kRadius + grow));
    }
}

void NativeQuickHalo::paintEvent(QPaintEvent* event) {
    // The rings are drawn once into a picture of the whole window, kept while the size, the card's
    // drop, the appearance and the pixel ratio stay; a frame copies only the bands around the card,
    // the only place the picture holds anything. Nothing lies under the halo, so the copy is the very
    // pixels the rings would leave.
    const bool dark = NativePalette::currentAppearance().dark;
    const qreal ratio = devicePixelRatioF();
    // The picture is sized in device pixels: a 300 by 200 halo at ratio 1.5 needs 450 by 300.
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (shadow_.size() != pixels || shadow_.devicePixelRatio() != ratio || shadowDrop_ != drop_ ||
        shadowDark_ != dark) {
        shadow_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        // Set before the painter opens, so paintShadow can draw in the widget's logical
        // coordinates at any ratio.
        shadow_.setDevicePixelRatio(ratio);
        // A new QImage holds uninitialised pixels, and the rings only blend over what is there.
        shadow_.fill(Qt::transparent);
        QPainter rings(&shadow_);
        paintShadow(rings, dark);
        shadowDrop_ = drop_;
        shadowDark_ = dark;
    }
    // Well inside the card's rounded corners the picture is empty.
    const int inset = static_cast<int>(NativeQuickRoot::kRadius) + 2;
    // The inset of the radius plus 2 keeps the hollow clear of the rounded corners and of the
    // fraction of a pixel that floor drops.
    const QRect hollow =
        cardRect().translated(0, static_cast<int>(std::floor(drop_))).adjusted(inset, inset, -inset, -inset);
    QPainter painter(this);
    for (const QRect& band : event->region() - QRegion(hollow)) {
        // The target is in logical units but the source in image pixels: at ratio 2 a band
        // starting at (10, 20) is read from (20, 40).
        const QRectF source(QPointF(band.topLeft()) * ratio, QSizeF(band.size()) * ratio);
        painter.drawImage(QRectF(band), shadow_, source);
    }
}

void NativeQuickHalo::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    if (cardRect().contains(event->position().toPoint())) {
        // The native handle is null until the window has been created. The system then carries on
        // the drag itself, so no move events are tracked here.
        if (QWindow* handle = window()->windowHandle()) {
            handle->startSystemMove();
        }
        event->accept();
        return;
    }
    event->accept();
    callStored(onMarginClick);
}

NativeQuickKeycap::NativeQuickKeycap(const QString& text, QWidget* parent)
    : QWidget(parent)
    , text_(text) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void NativeQuickKeycap::setText(const QString& text) {
    text_ = text;
    // The fixed size policy makes sizeHint the actual size, so the layout must be told to ask for
    // it again.
    updateGeometry();
    update();
}

namespace {
QFont keycapFont() {
    QFont font = QApplication::font();
    font.setPixelSize(11);
    font.setWeight(QFont::DemiBold);
    return font;
}
} // namespace

QSize NativeQuickKeycap::sizeHint() const {
    const int textWidth = QFontMetrics(keycapFont()).horizontalAdvance(text_);
    // Six pixels of padding on each side, matching the text rectangle in paintEvent, and never
    // narrower than 22: text 8 wide gives 22, text 30 wide gives 42.
    return {std::max(22, textWidth + 12), 20};
}

void NativeQuickKeycap::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The extra pixel left at the bottom is where the darker lower edge shows: at height 20 the
    // key ends at 18.5 and its shifted copy at 19.5.
    const QRectF body = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -1.5);
    // A crisp one-pixel lower edge, then the key.
    painter.fillPath(roundedPath(body.translated(0, 1), 8), QColor::fromRgbF(0, 0, 0, 0.18F));
    const bool dark = NativePalette::currentAppearance().dark;
    QColor fill = dark ? QColor(0x36, 0x36, 0x3A) : QColor(0xF1, 0xF1, 0xF3);
    painter.fillPath(roundedPath(body, 8), fill);
    painter.setPen(QPen(hairlineBorder(), 1));
    painter.drawPath(roundedPath(body, 8));
    painter.setFont(keycapFont());
    painter.setPen(NativePalette::textSecondary().resolve());
    painter.drawText(QRectF(rect()).adjusted(6, 0, -6, -1), Qt::AlignCenter, text_);
}

NativeQuickField::NativeQuickField() {
    setObjectName(QStringLiteral("quickSearchField"));
    setAccessibleName(QStringLiteral("Search sounds"));
    setFrame(false);
    QFont font = QApplication::font();
    font.setPixelSize(22);
    setFont(font);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The palette is brought up to date just before the line edit paints; a transparent base lets the
// card show through.
void NativeQuickField::paintEvent(QPaintEvent* event) {
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::transparent);
    colours.setColor(QPalette::Text, NativePalette::textPrimary().resolve());
    colours.setColor(QPalette::PlaceholderText, NativePalette::textTertiary().resolve());
    const bool dark = NativePalette::currentAppearance().dark;
    colours.setColor(QPalette::Highlight, dark ? QColor(0x4F, 0x7D, 0xFF) : QColor(0x3D, 0x66, 0xE0));
    // setPalette schedules another repaint, so setting it unconditionally would keep the field
    // repainting without end.
    if (colours != palette()) {
        setPalette(colours);
    }
    QLineEdit::paintEvent(event);
}

} // namespace zav
