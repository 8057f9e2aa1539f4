/*
 * Draws a rounded search box around a QLineEdit and sends Return, the magnifier and the clear
 * button to one stored action. The constructor wires the two child buttons; from then on
 * textChanged keeps the clear button in step with the text, and text or focus changes repaint the
 * field because the placeholder depends on both. Painting takes one of two paths after the fill:
 * the placeholder is drawn here, or the line edit draws its own text and caret. The rectangle
 * functions, the text margins and the button positions describe one layout, so they must change
 * together.
 */
#include "controls/text/NativeSearchField.h"

#include "design/NativeIcons.h"
#include "design/NativeInputSurface.h"
#include "design/NativePalette.h"
#include "design/ShapeGeometry.h"
#include "design/TypeScale.h"
#include "platform/StoredCallback.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QFontMetricsF>
#include <QPainter>
#include <QThread>

#include <cmath>

namespace zav {
namespace {

// Qt's line edit keeps 2 pixels free on either side of its text: the margins leave the text rectangle
// itself 48 from the leading edge and 36 from the trailing one.
const QMargins kTextMargins(46, 0, 34, 0);

// The clear button: the symbol "xmark" in the secondary text colour, shown while there is text.
class SearchClearButton final : public QAbstractButton {
public:
    explicit SearchClearButton(QWidget* parent)
        : QAbstractButton(parent) {
        // A click here leaves keyboard focus where it was, and Tab skips the button. The arrow
        // cursor replaces the text cursor that a child of a line edit would otherwise inherit.
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::ArrowCursor);
        setAccessibleName(QStringLiteral("Clear search"));
        setToolTip(QStringLiteral("Clear search"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor colour = NativePalette::textSecondary().resolve();
        drawIcon(
            painter, QRectF(rect()),
            drawTintedImage(symbolImage(QStringLiteral("xmark"), QStringLiteral("Clear search")), colour));
    }
};

// Tests isHidden on each step up instead of isVisible on the view, and stops at the window, so a
// window that is not yet shown does not count as hiding its contents.
bool hiddenWithAncestors(const QWidget& view) {
    for (const QWidget* widget = &view; widget != nullptr && !widget->isWindow();
         widget = widget->parentWidget())
        if (widget->isHidden())
            return true;
    return false;
}

} // namespace

// The symbol's centre is 20 from the left (12 + 8), the same as that of the 32-wide button which
// placeButtons puts at 4 (4 + 16).
QRectF searchButtonRect(const QRectF& bounds) {
    return {bounds.left() + 12, bounds.center().y() - 8, 16, 16};
}

// Ends 12 before the right edge: in a field 200 wide it spans 172 to 188, past the text, which
// ends at 164.
QRectF searchCancelButtonRect(const QRectF& bounds) {
    return {bounds.right() - 28, bounds.center().y() - 8, 16, 16};
}

// The 84 is the 48 before the text plus the 36 after it, so a field 200 wide leaves 116 for text.
// Narrower than 84, the width stays at 0 instead of turning negative.
QRectF searchTextRect(const QRectF& bounds, const QFont& font) {
    const QFontMetricsF metrics(font);
    const qreal lineHeight = std::ceil(metrics.ascent() + metrics.descent() + metrics.leading());
    return {bounds.left() + 48, bounds.center().y() - lineHeight / 2, std::max<qreal>(bounds.width() - 84, 0),
            lineHeight};
}

bool NativeSearchSubmitButton::isAccessibilityElement() const {
    return !hiddenWithAncestors(*this);
}

bool NativeSearchSubmitButton::accessibilityPerformPress() {
    if (!isEnabled() || !isAccessibilityElement())
        return false;
    click();
    return true;
}

NativeSearchField::NativeSearchField(QWidget* parent)
    : QLineEdit(parent)
    , submitButton_(nullptr)
    , clearButton_(nullptr) {
    clearButton_ = new SearchClearButton(this);
    submitButton_ = new NativeSearchSubmitButton(
        QString(), symbolImage(QStringLiteral("magnifyingglass"), QStringLiteral("Search")));
    submitButton_->setParent(this);
    submitButton_->setCursor(Qt::ArrowCursor);
    submitButton_->setHelp(QStringLiteral("Search"));
    submitButton_->setAccessibleName(QStringLiteral("Search"));
    submitButton_->setObjectName(QStringLiteral("submitSearch"));
    QPointer<NativeSearchField> guarded(this);
    submitButton_->setHandler([guarded] {
        NativeSearchField* field = guarded.data();
        if (field == nullptr)
            return;
        // Focus moves before the action runs, so an action that puts focus elsewhere has the last
        // word.
        field->setFocus(Qt::OtherFocusReason);
        field->sendAction();
        field->submitButton_->actionIcon().stopAnimation();
    });
    connect(clearButton_, &QAbstractButton::clicked, this, [this] {
        // Clearing comes first: textChanged runs at once and hides this button, and the action
        // then reads an empty text.
        clear();
        setFocus(Qt::OtherFocusReason);
        sendAction();
    });
    // With a validator or input mask set, QLineEdit emits returnPressed only for acceptable input;
    // the magnifier has no such condition.
    connect(this, &QLineEdit::returnPressed, this, [this] { sendAction(); });
    // Unlike textEdited, textChanged also fires for text set from code, so the clear button
    // follows both.
    connect(this, &QLineEdit::textChanged, this, [this] {
        clearButton_->setVisible(!text().isEmpty());
        update();
    });
    setFont(systemFont(13));
    setFrame(false);
    setAutoFillBackground(false);
    // The field draws its own fill. Under a style sheet of an enclosing widget the toolkit would fill the
    // focused line edit with the light palette's base in every appearance: this rule keeps it clear.
    setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    setTextMargins(kTextMargins);
    applyColours();
    // No textChanged has fired for the initially empty text, so the starting state is set by hand.
    clearButton_->hide();
    placeButtons();
}

NativeSearchField::~NativeSearchField() = default;

void NativeSearchField::setPlaceholder(const QString& text) {
    placeholder_ = text;
    update();
}

bool NativeSearchField::showsPlaceholder() const {
    return !hasFocus() && text().isEmpty() && !placeholder_.isEmpty();
}

void NativeSearchField::sendAction() {
    callStored(action_);
}

QObject* NativeSearchField::accessibilityHitTest(const QPoint& screenPoint) {
    // A blocking queued call to the thread it is made from would deadlock, so a caller already on
    // the field's thread is answered directly.
    if (QThread::currentThread() == thread())
        return hitTestOnMainThread(screenPoint);
    AccessibilityHit hit;
    // The lambda may write to `hit` on this stack because the caller waits until it has run. The
    // QPointer turns null if the object found is destroyed before the value is read.
    QMetaObject::invokeMethod(
        this, [this, &hit, screenPoint] { hit.value = hitTestOnMainThread(screenPoint); },
        Qt::BlockingQueuedConnection);
    return hit.value.data();
}

QObject* NativeSearchField::hitTestOnMainThread(const QPoint& screenPoint) {
    const QRect submit(submitButton_->mapToGlobal(QPoint(0, 0)), submitButton_->size());
    // A hidden magnifier is passed over, and the point is then tested against the field like any
    // other.
    if (submitButton_->isAccessibilityElement() && submit.contains(screenPoint))
        return submitButton_;
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(this);
    if (field == nullptr)
        return this;
    if (QAccessibleInterface* child = field->childAt(screenPoint.x(), screenPoint.y()))
        return child->object();
    // An accessible interface gives its rectangle in screen coordinates, so the point needs no
    // mapping. Outside the field the answer is null.
    return field->rect().contains(screenPoint) ? this : nullptr;
}

QSize NativeSearchField::sizeHint() const {
    return {QLineEdit::sizeHint().width(), 32};
}

void NativeSearchField::applyColours() {
    QPalette palette = this->palette();
    // Read once, so the text colours set here belong to the same appearance.
    const Appearance appearance = NativePalette::currentAppearance();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, NativePalette::textPrimary().resolve(appearance));
    palette.setColor(QPalette::PlaceholderText, NativePalette::textSecondary().resolve(appearance));
    setPalette(palette);
}

void NativeSearchField::placeButtons() {
    const QRectF bounds(rect());
    submitButton_->setGeometry(4, static_cast<int>(std::lround(bounds.center().y() - 16)), 32, 32);
    // Rounds outwards to whole pixels: at a height of 33 the symbol's 8.5 to 24.5 becomes 8 to 25,
    // one pixel taller than 16.
    clearButton_->setGeometry(searchCancelButtonRect(bounds).toAlignedRect());
}

void NativeSearchField::paintEvent(QPaintEvent* event) {
    const Appearance appearance = NativePalette::currentAppearance();
    {
        // This painter must end before QLineEdit::paintEvent opens its own on the same widget,
        // hence the enclosing block.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in on each side, the 1-pixel line falls wholly inside the widget: at a
        // width of 200 the path runs from 0.5 to 199.5 and the line covers 0 to 200.
        const QPainterPath path = continuousCornerPath(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10);
        painter.fillPath(path, NativePalette::searchFieldFill().resolve(appearance));
        painter.strokePath(path, QPen(NativePalette::separator().resolve(appearance), 1));
        if (showsPlaceholder()) {
            // Where the line edit would draw the same text.
            const QRectF textRect = searchTextRect(QRectF(rect()), font());
            const QFontMetricsF metrics(font());
            painter.setClipRect(textRect);
            painter.setFont(font());
            painter.setPen(NativePalette::textSecondary().resolve(appearance));
            painter.drawText(QPointF(textRect.left(), lineEditFirstBaselineOffset(*this)),
                             metrics.elidedText(placeholder_, Qt::ElideRight, textRect.width()));
            // The line edit has nothing to add here: the text is empty and, without focus, there
            // is no caret.
            return;
        }
    }
    QLineEdit::paintEvent(event);
}

void NativeSearchField::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    placeButtons();
}

void NativeSearchField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // showsPlaceholder depends on focus, so the whole field is redrawn and not just the caret's
    // area.
    update();
}

void NativeSearchField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    update();
}

bool NativeSearchField::event(QEvent* event) {
    if (event->type() == NativePalette::appearanceChangeEvent())
        applyColours();
    return QLineEdit::event(event);
}

} // namespace zav
