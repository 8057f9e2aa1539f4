/*
 * Paints a fixed-size round button by hand and sends mouse, keyboard and accessibility presses to
 * `onClick`. paintEvent draws purely from the stored fields, so each setter stores its value first
 * and then asks for a repaint. Only the arc needs an animation: updateSpin() discards the old one
 * and decides afresh whether to start another, so it has to run after any change to what
 * ringShown() reads.
 */
#include "ai/views/NativeAILauncher.h"

#include "ai/views/NativeAISmallViews.h"
#include "controls/motion/NativeMotionPolicy.h"
#include "design/NativePalette.h"
#include "design/TypeScale.h"
#include "platform/StoredCallback.h"
#include "studio/views/StudioGlyphs.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace zav {
namespace {

// Offers assistive tools a single press action that runs `onClick` without a mouse or key event.
// The handler is tested first because calling an empty std::function throws.
class LauncherAccessible final : public QAccessibleWidget {
public:
    explicit LauncherAccessible(NativeAILauncher& launcher)
        : QAccessibleWidget(&launcher, QAccessible::Button) {}
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        auto* launcher = static_cast<NativeAILauncher*>(widget());
        if (name == pressAction() && launcher->onClick) {
            launcher->onClick();
        }
    }
};

// The launcher declares no Q_OBJECT, so `className` names its Qt base class; the cast is what
// recognises it. Null leaves other objects to the remaining factories.
QAccessibleInterface* launcherAccessibleFactory(const QString& className, QObject* object) {
    (void)className;
    if (auto* launcher = dynamic_cast<NativeAILauncher*>(object)) {
        return new LauncherAccessible(*launcher);
    }
    return nullptr;
}

} // namespace

NativeAILauncher::NativeAILauncher(QWidget* parent)
    : QWidget(parent) {
    // The static makes the installation happen once per process, however many launchers are built.
    static const bool installed = [] {
        QAccessible::installFactory(&launcherAccessibleFactory);
        return true;
    }();
    (void)installed;
    setObjectName(QStringLiteral("studioAILauncher"));
    setFixedSize(kSize, kSize);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Open the AI panel"));
    setToolTip(QStringLiteral("Your AI"));
}

void NativeAILauncher::setInitials(const QString& initials) {
    initials_ = initials;
    update();
}

// `open_` must be set before updateSpin(), since ringShown() reads it: opening ends the arc, and
// folding while the AI works starts it again from the top. The accessible name says what the next
// press will do.
void NativeAILauncher::setOpen(bool open) {
    open_ = open;
    setAccessibleName(open ? QStringLiteral("Fold the AI panel") : QStringLiteral("Open the AI panel"));
    updateSpin();
    update();
}

void NativeAILauncher::setAttention(bool attention) {
    attention_ = attention;
    update();
}

void NativeAILauncher::setWorking(bool working) {
    // updateSpin() restarts the turn at angle 0, so repeating the same value would make the arc
    // jump back to the top.
    if (working == working_) {
        return;
    }
    working_ = working;
    updateSpin();
}

bool NativeAILauncher::spinning() const {
    return spin_ && spin_->state() == QAbstractAnimation::Running;
}

// Deleting the animation clears the QPointer, so spinning() is false at once. If the ring shows
// but full motion is not allowed, `angle_` stays 0 and paintEvent draws a still arc.
void NativeAILauncher::updateSpin() {
    if (spin_) {
        spin_->stop();
        delete spin_;
    }
    angle_ = 0;
    update();
    if (!ringShown() || !allowsFullMotion(this)) {
        return;
    }
    auto* spin = new QVariantAnimation(this);
    spin->setStartValue(0.0);
    // Negative degrees turn counter-clockwise in QPainter. 0 and -360 look the same, so the
    // endless loop has no visible seam; after 300 of the 1200 ms the arc starts at -90, the left
    // side.
    spin->setEndValue(-360.0);
    spin->setDuration(1200);
    spin->setLoopCount(-1);
    QObject::connect(spin, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        angle_ = value.toDouble();
        update();
    });
    spin_ = spin;
    spin->start();
}

// Each show asks the motion policy again, so an arc that was not allowed to turn earlier can start
// now.
void NativeAILauncher::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateSpin();
}

void NativeAILauncher::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    painter.setBrush(aiLauncherFill().resolve());
    painter.setPen(QPen(NativePalette::hairline().resolve(), 1));
    painter.drawEllipse(bounds.adjusted(4, 4, -4, -4));
    if (open_) {
        drawTintedSymbol(painter, QStringLiteral("chevron.down"), NativePalette::textPrimary().resolve(),
                         QRectF(bounds.center() - QPointF(9, 9), QSizeF(18, 18)));
    } else {
        painter.setFont(systemFont(14, QFont::DemiBold));
        painter.setPen(NativePalette::textPrimary().resolve());
        painter.drawText(bounds, Qt::AlignCenter, initials_);
    }
    if (ringShown()) {
        painter.save();
        // Rotation acts about the origin, so the centre is moved there and back. Without this the
        // arc would swing around the widget's top left corner.
        painter.translate(bounds.center());
        painter.rotate(angle_);
        painter.translate(-bounds.center());
        QPen ring(NativePalette::accent().resolve(), 2);
        ring.setCapStyle(Qt::RoundCap);
        painter.setPen(ring);
        painter.setBrush(Qt::NoBrush);
        // The first 0.28 of the circle, from the top, clockwise as seen.
        painter.drawArc(bounds.adjusted(2, 2, -2, -2), 90 * 16, static_cast<int>(-0.28 * 360 * 16));
        painter.restore();
    }
    if (attention_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(aiAttention().resolve());
        // With the 52-point size the dot covers x 36 to 46 and y 6 to 16, over the disc's upper
        // right edge. It is painted last so that the ring cannot cover it.
        painter.drawEllipse(QRectF(bounds.right() - 16, bounds.top() + 6, 10, 10));
    }
}

void NativeAILauncher::press() {
    callStored(onClick);
}

void NativeAILauncher::mousePressEvent(QMouseEvent* event) {
    // QWidget's own handler would ignore the press and let it travel to the parent; accepting it
    // keeps the release coming here.
    event->accept();
}

void NativeAILauncher::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    // Dragging off the button before letting go cancels the click. The test uses the whole square,
    // so the corners outside the disc count too.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        press();
    }
}

void NativeAILauncher::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        event->accept();
        press();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

} // namespace zav
