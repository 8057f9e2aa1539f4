/*
 * Records a freehand stroke over the pad and turns it into a stored path of coordinate pairs. A
 * left press starts the stroke, moves add the points it accepts, and the release resamples it,
 * replaces the path and runs the change callback. While a stroke exists it is painted in place of
 * the stored path, which stays untouched until the release. Input and drawing both work in
 * coordinates whose y grows upwards, and labels are drawn outside the flipped sections.
 */
#include "studio/views/NativeStudioMotionPad.h"

#include "studio/views/StudioColours.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <numbers>

namespace zav {

NativeStudioMotionPad::NativeStudioMotionPad(const QString& label, QWidget* parent)
    : NativeStudioEffectPad(label, parent) {}

NativeStudioMotionPad::~NativeStudioMotionPad() = default;

// Only redraws: the change callback is kept for strokes drawn by the user.
void NativeStudioMotionPad::setPath(Path path) {
    path_ = std::move(path);
    update();
}

// nullopt means that no stroke is under way, whereas an empty path means one has begun but has
// kept no point yet.
std::optional<NativeStudioMotionPad::Path> NativeStudioMotionPad::drawing() const {
    if (!stroke_) {
        return std::nullopt;
    }
    Path points;
    for (const StudioPathPoint& point : stroke_->points()) {
        points.push_back({point[0], point[1]});
    }
    return points;
}

// The stroke decides whether a position is worth keeping; a refused one causes no repaint.
void NativeStudioMotionPad::offer(QPointF position) {
    const StudioCanvasPoint up = yUpPoint(position);
    if (stroke_ && stroke_->offer(padRect(), up.x, up.y)) {
        update();
    }
}

void NativeStudioMotionPad::mousePressEvent(QMouseEvent* event) {
    NativeStudioEffectPad::mousePressEvent(event);
    if (event->button() != Qt::LeftButton) {
        return;
    }
    // Replaces any unfinished stroke, then offers the press position as the first point.
    stroke_.emplace();
    offer(event->position());
}

void NativeStudioMotionPad::mouseMoveEvent(QMouseEvent* event) {
    // Checks buttons() because button() names no button in a move event.
    if (stroke_ && event->buttons().testFlag(Qt::LeftButton)) {
        offer(event->position());
    }
}

void NativeStudioMotionPad::mouseReleaseEvent(QMouseEvent* event) {
    if (!stroke_ || event->button() != Qt::LeftButton) {
        return;
    }
    offer(event->position());
    // The result is a separate vector, so the stroke can be discarded on the next line.
    const std::vector<StudioPathPoint> kept = resampleMotionPath(stroke_->points());
    stroke_.reset();
    update();
    // A plain click or a stroke too short to leave two points keeps the earlier path and reports
    // nothing.
    if (kept.size() < 2) {
        return;
    }
    path_.clear();
    for (const StudioPathPoint& point : kept) {
        path_.push_back({point[0], point[1]});
    }
    if (onChange_) {
        // Runs a copy, so a handler that replaces the stored callback does not destroy the
        // function being executed.
        const auto onChange = onChange_;
        onChange(path_, true);
    }
}

void NativeStudioMotionPad::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawPadBackground(painter);
    const StudioRect pad = padRect();
    // With y growing upwards, pad.y is the bottom edge, so the listener sits at the bottom centre.
    const QPointF listener(pad.midX(), pad.y);

    painter.save();
    flipPainter(painter);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(studio_tokens::borderColour().resolve(), 1));
    painter.setBrush(Qt::NoBrush);
    // Shares of the pad's height: a pad 100 high gets radii of 35, 70 and 105.
    for (const double share : {0.35, 0.7, 1.05}) {
        const double radius = share * pad.height;
        QPainterPath ring;
        ring.moveTo(listener.x() + radius, listener.y());
        // The negative sweep runs from the right through larger y values, which the flipped
        // painter shows as the upper half of the circle. Moving to the arc's start first avoids a
        // stray joining line.
        ring.arcTo(QRectF(listener.x() - radius, listener.y() - radius, 2 * radius, 2 * radius), 0, -180);
        painter.drawPath(ring);
    }
    // The flip is undone here because text drawn through it would come out upside down.
    painter.restore();

    drawStripLabel(painter, "Left", false, Alignment::left);
    drawStripLabel(painter, "Right", false, Alignment::right);
    drawStripLabel(painter, "Far", true, Alignment::centre);

    painter.save();
    flipPainter(painter);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(studio_tokens::mutedTextColour().resolve());
    painter.drawEllipse(QRectF(listener.x() - 4, listener.y() - 4, 8, 8));

    const std::optional<Path> stroke = drawing();
    std::vector<QPointF> points;
    for (const std::vector<double>& entry : stroke ? *stroke : path_) {
        // setPath() accepts entries of any length, so those without two coordinates are skipped
        // before indexing.
        if (entry.size() < 2) {
            continue;
        }
        const StudioCanvasPoint at = motionPathPointInPad(pad, {entry[0], entry[1]});
        points.emplace_back(at.x, at.y);
    }
    if (!points.empty()) {
        const QColor tint = this->tint().resolve();
        QPainterPath line;
        line.moveTo(points.front());
        for (std::size_t i = 1; i < points.size(); ++i) {
            line.lineTo(points[i]);
        }
        painter.strokePath(line, QPen(tint, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setPen(QPen(tint, 2));
        painter.setBrush(studio_tokens::subtleFillColour().resolve());
        painter.drawEllipse(points.front(), 5, 5);
        // One point gets just the start circle; the end handle needs a second point. Both are
        // drawn after the line so that they cover its ends.
        if (points.size() >= 2) {
            drawHandle(painter, {points.back().x(), points.back().y()}, 12);
        }
    }
    painter.restore();
}

} // namespace zav
