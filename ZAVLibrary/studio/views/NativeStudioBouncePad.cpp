/*
 * Turns a vertical drag into a drop time or a bounciness and paints both as a bounce. A left press
 * records the handle and the scale in grab_, and press, move and release all pass through
 * follow(), which changes one of the two values, repaints and reports both. Painting and hit
 * testing build on the same geometry(), so the handles are grabbed where they are drawn.
 */
#include "studio/views/NativeStudioBouncePad.h"

#include "studio/views/StudioColours.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace zav {

NativeStudioBouncePad::NativeStudioBouncePad(const QString& label, QWidget* parent)
    : NativeStudioEffectPad(label, parent) {}

NativeStudioBouncePad::~NativeStudioBouncePad() = default;

// The setters only repaint and do not call onChange_, so an owner may set a value from its own
// handler without starting a loop.
void NativeStudioBouncePad::setDrop(double seconds) {
    drop_ = seconds;
    update();
}

void NativeStudioBouncePad::setBounciness(double bounciness) {
    bounciness_ = bounciness;
    update();
}

void NativeStudioBouncePad::setDropRange(StudioPadRange range) {
    dropRange_ = range;
    update();
}

void NativeStudioBouncePad::setBounceRange(StudioPadRange range) {
    bounceRange_ = range;
    update();
}

StudioBounceGeometry NativeStudioBouncePad::geometry() const {
    return bounceGeometry(padRect(), drop_, bounciness_, dropRange_);
}

void NativeStudioBouncePad::mousePressEvent(QMouseEvent* event) {
    NativeStudioEffectPad::mousePressEvent(event);
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const StudioBounceGeometry shape = geometry();
    const StudioCanvasPoint up = yUpPoint(event->position());
    // Floor and rise are frozen for the whole drag: the geometry follows drop_ and bounciness_, so
    // a live scale could shift under the pointer. The rise is kept at 1 point or more, even when
    // the drop height shrinks to nothing.
    grab_ = Grab{bounceHandleNear(shape, up.x, up.y), shape.floorY, std::max(shape.dropY - shape.floorY, 1.0)};
    follow(event->position(), false);
}

void NativeStudioBouncePad::mouseMoveEvent(QMouseEvent* event) {
    if (grab_ && event->buttons().testFlag(Qt::LeftButton)) {
        follow(event->position(), false);
    }
}

void NativeStudioBouncePad::mouseReleaseEvent(QMouseEvent* event) {
    if (!grab_ || event->button() != Qt::LeftButton) {
        return;
    }
    // follow() reads grab_, so the reset has to come after it. A plain click therefore reports
    // twice, first with ended false, then true.
    follow(event->position(), true);
    grab_.reset();
}

void NativeStudioBouncePad::follow(QPointF position, bool ended) {
    const double y = yUpPoint(position).y;
    if (grab_->handle == StudioBounceHandle::drop) {
        // When the position yields no value, the present one stays.
        drop_ = bounceDropAt(y, grab_->floorY, padRect().height, dropRange_).value_or(drop_);
    } else {
        bounciness_ = bouncinessAt(y, grab_->floorY, grab_->rise, bounceRange_).value_or(bounciness_);
    }
    update();
    if (onChange_) {
        // The copy keeps the function alive while it runs, even if the handler replaces it through
        // setOnChange().
        const auto onChange = onChange_;
        onChange(drop_, bounciness_, ended);
    }
}

void NativeStudioBouncePad::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawPadBackground(painter);
    const StudioRect pad = padRect();
    const StudioBounceGeometry shape = geometry();
    const QColor tint = this->tint().resolve();

    painter.save();
    flipPainter(painter);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(studio_tokens::dividerColour().resolve(), 1));
    painter.drawLine(QPointF(pad.x, shape.floorY), QPointF(pad.maxX(), shape.floorY));

    QPainterPath arcs;
    arcs.moveTo(pad.x, shape.floorY);
    for (const StudioCubic& arc : bounceArcs(pad, shape, drop_)) {
        arcs.lineTo(arc.from.x, arc.from.y);
        arcs.cubicTo(arc.control1.x, arc.control1.y, arc.control2.x, arc.control2.y, arc.to.x, arc.to.y);
    }
    QColor arcColour = tint;
    arcColour.setAlphaF(0.85f);
    painter.strokePath(arcs, QPen(arcColour, 2, Qt::SolidLine, Qt::RoundCap));

    QPainterPath ticks;
    for (const StudioBounceTick& tick : bounceTicks(pad, shape)) {
        ticks.moveTo(tick.x, tick.top);
        ticks.lineTo(tick.x, tick.bottom);
    }
    painter.strokePath(ticks, QPen(tint, 2));
    drawHandle(painter, shape.dropHandle, 14);
    drawHandle(painter, shape.bounceHandle, 12);
    // The caption is drawn after the restore because text painted under the flip would come out
    // mirrored.
    painter.restore();

    drawStripLabel(painter, QString::fromStdString(bounceCaption(shape.schedule.size())), true, Alignment::right);
}

} // namespace zav
