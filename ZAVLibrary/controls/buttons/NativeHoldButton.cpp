/*
 * Guards an action behind two routes that both end in `confirm`. The mouse and the hold keys call
 * `beginHold`, whose timer confirms when it runs out; a click calls `requestConfirmation`, which
 * arms first and confirms on the next call. Release, focus loss, hiding, disabling and reparenting
 * all lead to `cancelHold`, which returns the button to idle. `confirmed_` is a one-way latch:
 * once set, neither route runs the action again. The fill is only feedback: `animateFill` moves
 * `fillWidth_` and `paintEvent` draws it, but the timer alone decides.
 */
#include "controls/buttons/NativeHoldButton.h"

#include "controls/menus/NativeMenuSupport.h"
#include "controls/motion/NativeMotionPolicy.h"
#include "design/NativePalette.h"
#include "design/ShapeGeometry.h"
#include "platform/StoredCallback.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace zav {
namespace {

// What assistive technology sees: a button named by the confirmation title whose press arms and, the
// second time, confirms (the platform's press would only click it after a delay).
class HoldButtonAccessible final : public QAccessibleWidget {
public:
    explicit HoldButtonAccessible(NativeHoldButton& button)
        : QAccessibleWidget(&button, QAccessible::Button) {
        addControllingSignal(QStringLiteral("clicked(bool)"));
    }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name)
            return button().accessibleName();
        if (kind == QAccessible::Description || kind == QAccessible::Help)
            return button().accessibleDescription();
        return QAccessibleWidget::text(kind);
    }

    QStringList actionNames() const override { return {pressAction()}; }

    void doAction(const QString& action) override {
        if (action == pressAction())
            button().requestConfirmation();
    }

private:
    NativeHoldButton& button() const { return *static_cast<NativeHoldButton*>(widget()); }
};

// Qt asks with the most derived class name first, so this form is chosen before one registered for
// a base class.
QAccessibleInterface* holdButtonAccessibleFactory(const QString& className, QObject* object) {
    if (className != QLatin1String("zav::NativeHoldButton"))
        return nullptr;
    auto* button = qobject_cast<NativeHoldButton*>(object);
    return button != nullptr ? new HoldButtonAccessible(*button) : nullptr;
}

} // namespace

// The real handler is kept in `action_` and the base gets an empty one, replaced below by arming.
// A plain click therefore cannot reach the action directly.
NativeHoldButton::NativeHoldButton(const QString& confirmationTitle, Handler handler, QWidget* parent)
    : NativeButton(idleTitle(confirmationTitle), std::nullopt, {}, parent)
    , confirmationTitle_(confirmationTitle)
    , action_(std::move(handler)) {
    static const bool accessibleFormInstalled = [] {
        QAccessible::installFactory(&holdButtonAccessibleFactory);
        return true;
    }();
    (void)accessibleFormInstalled;
    // A click (from code or assistive technology) only arms; the hold itself never goes through it.
    setHandler([this] { requestConfirmation(); });
    setTreatment(ButtonTreatment::destructive);
    // Titles switch at once: the fill is the feedback, and the title changes while the focus leaves
    // (also while the window closes), when no fading copy may be made.
    setAnimatesTitleChanges(false);
    setAccessibleName(confirmationTitle_);
    setAccessibleDescription(accessibilityHelp());
    // Passing `this` as context ends the connection with the button, so the lambda cannot run on a
    // destroyed one.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] {
        cancelHold();
        disarm();
    });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive) {
            cancelHold();
            disarm();
        }
    });
}

NativeHoldButton::~NativeHoldButton() {
    if (timer_)
        timer_->cancel();
}

// Only the first character changes: "Empty Trash" becomes "Hold to empty Trash".
QString NativeHoldButton::idleTitle(const QString& confirmationTitle) {
    if (confirmationTitle.isEmpty())
        return QStringLiteral("Hold to ");
    return QStringLiteral("Hold to ") + confirmationTitle.left(1).toLower() + confirmationTitle.mid(1);
}

QString NativeHoldButton::accessibilityHelp() {
    return QStringLiteral(
        "Hold Space or Return for 1.2 seconds to confirm. Release to cancel. With VoiceOver, "
        "press twice to confirm.");
}

bool NativeHoldButton::isHoldKey(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Space || key == Qt::Key_Enter;
}

// Cancelling happens on many events, often when already idle; the comparison spares the base a
// title change each time.
void NativeHoldButton::showTitle(const QString& title) {
    if (NativeButton::title() != title)
        setTitle(title);
}

void NativeHoldButton::beginHold() {
    // The `holding_` test keeps a single timer: pressing a key while the mouse already holds does
    // not restart the count.
    if (!isEnabled() || confirmed_ || holding_)
        return;
    holding_ = true;
    showTitle(QStringLiteral("Keep holding…"));
    // Under Reduce Motion or off screen no fill is shown; the hold still confirms.
    if (NativeMotionPolicy::resolve(this, NativeMotionKind::feedback).mode == NativeMotionPolicy::Mode::full)
        animateFill(std::max<qreal>(width() - 2, 0), kHoldSeconds, true);
    else
        animateFill(0, 0, true);
    QPointer<NativeHoldButton> guarded(this);
    timer_ = menuQueue().after(MainQueue::Seconds(kHoldSeconds), [guarded] {
        NativeHoldButton* button = guarded.data();
        if (button == nullptr)
            return;
        // The timer has fired, so its handle is dropped first; `cancelHold`, which both branches
        // reach, then finds nothing to cancel.
        button->timer_.reset();
        // Time alone is not enough: the hold must still be on and the window active at this
        // moment.
        if (button->holding_ && button->window() != nullptr && button->window()->isActiveWindow())
            button->confirm();
        else
            button->cancelHold();
    });
}

// Also clears the armed state, so a press followed by an abandoned hold needs two presses again.
// After a confirmation it keeps the "Confirmed" title and only drains the fill.
void NativeHoldButton::cancelHold() {
    holding_ = false;
    if (timer_) {
        timer_->cancel();
        timer_.reset();
    }
    armed_ = false;
    if (!confirmed_)
        showTitle(idleTitle(confirmationTitle_));
    const qreal shown = fillWidth_;
    // With nothing to drain, or with motion reduced, the fill is set to zero at once.
    const bool drains = shown > 0 && NativeMotionPolicy::resolve(this, NativeMotionKind::feedback).mode ==
                                         NativeMotionPolicy::Mode::full;
    animateFill(0, drains ? kDrainSeconds : 0, false);
}

void NativeHoldButton::disarm() {
    if (!armed_)
        return;
    armed_ = false;
    if (!confirmed_)
        showTitle(idleTitle(confirmationTitle_));
}

// The second press has no time limit; the button stays armed until `cancelHold` or `disarm` clears
// it.
void NativeHoldButton::requestConfirmation() {
    if (!isEnabled() || confirmed_)
        return;
    if (armed_) {
        confirm();
        return;
    }
    armed_ = true;
    showTitle(QStringLiteral("Press again to confirm"));
    QAccessibleEvent changed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}

void NativeHoldButton::confirm() {
    if (!isEnabled() || confirmed_)
        return;
    // Set before `cancelHold`, which would otherwise put the idle title back, and before the
    // action, so a call made from inside it returns early.
    confirmed_ = true;
    cancelHold();
    showTitle(QStringLiteral("Confirmed"));
    setLastInvokedControl(this);
    // The action may end the dialog that owns this button: it runs from a copy.
    const Handler action = action_;
    callStored(action);
}

// The old animation is stopped first so that two never write `fillWidth_` together. Starting from
// the present width avoids a jump: a 160 wide button released halfway through drains from about 79
// to 0 in 180 ms.
void NativeHoldButton::animateFill(qreal to, double seconds, bool linear) {
    if (fill_)
        fill_->stop();
    if (seconds <= 0 || std::abs(fillWidth_ - to) < 0.001) {
        fill_.reset();
        fillWidth_ = to;
        update();
        return;
    }
    fill_ = std::make_unique<QVariantAnimation>();
    fill_->setStartValue(fillWidth_);
    fill_->setEndValue(to);
    fill_->setDuration(static_cast<int>(std::lround(seconds * 1000)));
    fill_->setEasingCurve(linear ? QEasingCurve(QEasingCurve::Linear) : motionCurve(false));
    connect(fill_.get(), &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        fillWidth_ = value.toReal();
        update();
    });
    fill_->start();
}

QRectF NativeHoldButton::fillRect() const {
    const qreal height = std::max<qreal>(this->height() - 2, 0);
    return {1, (this->height() - height) / 2, fillWidth_, height};
}

QColor NativeHoldButton::fillColour() const {
    // Painted at `kFillOpacity`, this black ends at 0.7 × 0.42, about 0.29.
    if (pill())
        return QColor::fromRgbF(0, 0, 0, 0.7f);
    return NativePalette::danger().resolve(NativePalette::currentAppearance());
}

QSize NativeHoldButton::sizeHint() const {
    // Measured from the idle title whatever shows now, so the button keeps its size.
    const qreal idle = QFontMetricsF(buttonFont()).horizontalAdvance(idleTitle(confirmationTitle_));
    // An idle title 100.4 wide gives 101 + 28 = 129, raised to 160; one 150.2 wide gives 179.
    const qreal width = std::max<qreal>(std::ceil(idle) + 28, 160);
    return {static_cast<int>(std::ceil(width)), 36};
}

void NativeHoldButton::paintEvent(QPaintEvent* event) {
    // The base draws first and the translucent fill goes over it, so the title stays readable
    // through it. The clip keeps the square fill inside the rounded corners.
    NativeButton::paintEvent(event);
    const QRectF fill = fillRect();
    if (fill.width() <= 0 || fill.height() <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    painter.setClipPath(continuousCornerPath(bounds, pill() ? bounds.height() / 2 : 10));
    painter.setOpacity(kFillOpacity);
    painter.fillRect(fill, fillColour());
}

// The base handler is not called, so a mouse press produces no click and cannot arm the button.
// Taking the focus first means that losing it later cancels the hold.
void NativeHoldButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !isEnabled()) {
        event->ignore();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    beginHold();
    event->accept();
}

// Release always cancels; after a completed hold this is harmless, because `confirmed_` is already
// set.
void NativeHoldButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        cancelHold();
    event->accept();
}

void NativeHoldButton::mouseMoveEvent(QMouseEvent* event) {
    if (holding_ && (event->buttons() & Qt::LeftButton) != 0) {
        // For a 160 × 36 button the pointer may roam from (-8, -8) to (168, 44). Coming back after
        // leaving does not resume the hold.
        const QRectF allowed =
            QRectF(rect()).adjusted(-kDragAllowance, -kDragAllowance, kDragAllowance, kDragAllowance);
        if (!allowed.contains(event->position()))
            cancelHold();
    }
    event->accept();
}

void NativeHoldButton::keyPressEvent(QKeyEvent* event) {
    if (!isHoldKey(event->key()) || event->modifiers() != Qt::NoModifier) {
        NativeButton::keyPressEvent(event);
        return;
    }
    // A key kept down goes on repeating; without this test a repeat arriving after a cancel would
    // start a new hold.
    if (!event->isAutoRepeat())
        beginHold();
    event->accept();
}

void NativeHoldButton::keyReleaseEvent(QKeyEvent* event) {
    // Modifiers are not tested here, so a hold still ends if Shift went down meanwhile. Repeats
    // are skipped below because they can bring release events while the key is still down.
    if (!isHoldKey(event->key())) {
        NativeButton::keyReleaseEvent(event);
        return;
    }
    if (!event->isAutoRepeat())
        cancelHold();
    event->accept();
}

void NativeHoldButton::focusOutEvent(QFocusEvent* event) {
    cancelHold();
    disarm();
    NativeButton::focusOutEvent(event);
}

void NativeHoldButton::changeEvent(QEvent* event) {
    NativeButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        cancelHold();
    // A new parent can mean another window, so a running hold does not carry over.
    if (event->type() == QEvent::ParentChange)
        cancelHold();
}

void NativeHoldButton::hideEvent(QHideEvent* event) {
    cancelHold();
    disarm();
    NativeButton::hideEvent(event);
}

} // namespace zav
