/*
 * Pointer and keyboard input both end in one stored point, and the drawing, the spoken value and
 * the owner's callback are all made from it. Press, move and release go through `pointTo`, while
 * the arrow keys step one coordinate; either way the point is stored before anything is repainted,
 * announced or reported. The setters take the same path but leave out the report, so an owner can
 * write a value back from its callback without starting a loop.
 */
#include "studio/views/NativeStudioXYPad.h"

#include "studio/views/StudioColours.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace zav {

NativeStudioXYPad::NativeStudioXYPad(const QString& label, QWidget* parent)
    : NativeStudioEffectPad(label, parent) {}

NativeStudioXYPad::~NativeStudioXYPad() = default;

void NativeStudioXYPad::setX(double x) {
    x_ = x;
    update();
    announceValueChange();
}

void NativeStudioXYPad::setY(double y) {
    y_ = y;
    update();
    announceValueChange();
}

QString NativeStudioXYPad::accessibleValueText() const {
    return QString::fromStdString(xyPadAccessibilityValue(x_, y_));
}

void NativeStudioXYPad::report(bool ended) {
    if (onChange_) {
        // Called through a copy, because the callback may call `setOnChange` and so replace the
        // function that is still running.
        const auto onChange = onChange_;
        onChange(x_, y_, ended);
    }
}

void NativeStudioXYPad::pointTo(QPointF position, bool ended) {
    // Widget positions grow downwards, so the point is turned y-up first; without that, moving up
    // would lower `y_`.
    const StudioCanvasPoint up = yUpPoint(position);
    const StudioCanvasPoint unit = normalisedPoint(up.x, up.y);
    x_ = unit.x;
    y_ = unit.y;
    update();
    announceValueChange();
    report(ended);
}

void NativeStudioXYPad::mousePressEvent(QMouseEvent* event) {
    NativeStudioEffectPad::mousePressEvent(event);
    if (event->button() != Qt::LeftButton) {
        return;
    }
    tracking_ = true;
    pointTo(event->position(), false);
}

void NativeStudioXYPad::mouseMoveEvent(QMouseEvent* event) {
    if (tracking_ && event->buttons().testFlag(Qt::LeftButton)) {
        pointTo(event->position(), false);
    }
}

void NativeStudioXYPad::mouseReleaseEvent(QMouseEvent* event) {
    if (!tracking_ || event->button() != Qt::LeftButton) {
        return;
    }
    // Cleared before the final report, so a callback that runs events of its own finds the drag
    // already over. The release position is taken too, even if no move led to it.
    tracking_ = false;
    pointTo(event->position(), true);
}

void NativeStudioXYPad::keyPressEvent(QKeyEvent* event) {
    const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
    switch (event->key()) {
    case Qt::Key_Left:
        x_ = xyPadStep(x_, false, shift);
        break;
    case Qt::Key_Right:
        x_ = xyPadStep(x_, true, shift);
        break;
    case Qt::Key_Down:
        y_ = xyPadStep(y_, false, shift);
        break;
    case Qt::Key_Up:
        y_ = xyPadStep(y_, true, shift);
        break;
    default:
        NativeStudioEffectPad::keyPressEvent(event);
        return;
    }
    // Only the arrow keys get here, and each press, repeats included, is a finished change.
    event->accept();
    update();
    announceValueChange();
    report(true);
}

void NativeStudioXYPad::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawPadBackground(painter);
    const StudioRect pad = padRect();
    // Maps a fraction to the pad: with `pad.x` 10 and width 200, 0.25 gives 60.
    const auto px = [&](double u) { return pad.x + u * pad.width; };
    const auto py = [&](double v) { return pad.y + v * pad.height; };

    painter.save();
    flipPainter(painter);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(studio_tokens::borderColour().resolve(), 1));
    for (const double g : {0.25, 0.5, 0.75}) {
        painter.drawLine(QPointF(px(g), pad.y), QPointF(px(g), pad.maxY()));
        painter.drawLine(QPointF(pad.x, py(g)), QPointF(pad.maxX(), py(g)));
    }
    const StudioToneCurve curve = xyPadToneCurve(x_, y_);
    QPainterPath path;
    path.moveTo(px(curve.start.x), py(curve.start.y));
    path.lineTo(px(curve.flatEnd.x), py(curve.flatEnd.y));
    // Each cubic starts where the path stands, so the rise must follow the flat line and the fall
    // the rise.
    for (const StudioCubic& cubic : {curve.rise, curve.fall}) {
        path.cubicTo(px(cubic.control1.x), py(cubic.control1.y), px(cubic.control2.x), py(cubic.control2.y),
                     px(cubic.to.x), py(cubic.to.y));
    }
    QColor line = tint().resolve();
    line.setAlphaF(0.55f);
    painter.strokePath(path, QPen(line, 1.5));
    drawHandle(painter, {px(x_), py(y_)}, 14);
    // Undoes the flip before the captions, which would otherwise be drawn in the flipped
    // coordinates.
    painter.restore();

    drawStripLabel(painter, "Darker", false, Alignment::left);
    drawStripLabel(painter, "Brighter", false, Alignment::right);
    drawStripLabel(painter, "Ringing", true, Alignment::left);
}

} // namespace zav
