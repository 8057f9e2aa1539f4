/*
 * Keeps a playing flag and shows it through the drawing and the accessible name. A press only runs
 * the handler and leaves the flag alone, so the button changes to its stop look when the owner
 * calls setPlaying.
 */
#include "studio/views/NativeStudioPlayButton.h"

#include "platform/StoredCallback.h"
#include "studio/views/StudioStatusAndPlayDrawing.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <utility>

namespace zav {

NativeStudioPlayButton::NativeStudioPlayButton(Callback handler, QWidget* parent)
    : NativeStudioKeyControl(QAccessible::Button, parent)
    , handler_(std::move(handler)) {
    setAccessibleName(QStringLiteral("Play"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void NativeStudioPlayButton::setPlaying(bool playing) {
    playing_ = playing;
    setAccessibleName(playing ? QStringLiteral("Stop") : QStringLiteral("Play"));
    update();
}

void NativeStudioPlayButton::performPress() {
    callStored(handler_);
}

QSize NativeStudioPlayButton::sizeHint() const {
    const QSizeF size = studioPlayButtonSize();
    return {int(std::ceil(size.width())), int(std::ceil(size.height()))};
}

void NativeStudioPlayButton::mousePressEvent(QMouseEvent* event) {
    beginClick(*event);
}

void NativeStudioPlayButton::mouseReleaseEvent(QMouseEvent* event) {
    finishClick(*event);
}

void NativeStudioPlayButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const bool enabled = isEnabled();
    // Press and hover are masked with the enabled state, so a button disabled while held or under
    // the pointer loses both looks at its next paint.
    drawStudioPlayButton(painter, QRectF(rect()), {playing_, clickPressed() && enabled, hovering() && enabled, enabled});
    drawFocusRing(painter);
}

} // namespace zav
