/*
 * Draws the hover line and the playhead over the lanes as two thin vertical fills. Changes of
 * total or span move both lines and repaint the whole sheet, while a new time or hover repaints
 * only strips round the old and new positions, which keeps playback from redrawing everything
 * beneath.
 */
#include "studio/views/timeline/NativeStudioTimelineOverlay.h"

#include "studio/viewcore/StudioTimelineRulerRules.h"
#include "studio/views/StudioColours.h"
#include "studio/views/StudioViewUtilities.h"
#include "studio/views/timeline/StudioTimelineDrawing.h"

#include <QPainter>

namespace zav {

NativeStudioTimelineOverlay::NativeStudioTimelineOverlay(QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Stops Qt from filling the widget's background, so the lanes stay visible behind the lines.
    setAttribute(Qt::WA_NoSystemBackground);
}

NativeStudioTimelineOverlay::~NativeStudioTimelineOverlay() = default;

StudioTimelineMapping NativeStudioTimelineOverlay::mapping() const {
    return StudioTimelineMapping(width(), total_, span_);
}

void NativeStudioTimelineOverlay::setTotal(double seconds) {
    total_ = seconds;
    update();
}

void NativeStudioTimelineOverlay::setTime(double seconds) {
    // Must be taken before time_ changes, otherwise the strip holding the old line would not be
    // repainted and the line would stay behind. It is empty when no playhead shows.
    const std::optional<double> oldX = timelineOverlayPlayheadX(mapping(), time_, total_);
    time_ = seconds;
    redrawPlayheadStrips(*this, oldX, timelineOverlayPlayheadX(mapping(), time_, total_));
}

void NativeStudioTimelineOverlay::setSpan(StudioTimelineSpan span) {
    span_ = span;
    update();
}

void NativeStudioTimelineOverlay::setHover(std::optional<double> time) {
    if (hover_ == time) {
        return;
    }
    // The old time is kept so that both strips can be repainted; an empty side means the line has
    // just appeared or gone.
    const std::optional<double> old = hover_;
    hover_ = time;
    redrawPlayheadStrips(*this, old ? std::optional<double>(xPosition(*old)) : std::nullopt,
                         hover_ ? std::optional<double>(xPosition(*hover_)) : std::nullopt);
}

double NativeStudioTimelineOverlay::xPosition(double time) const {
    return timelineClampedX(mapping(), time, total_);
}

void NativeStudioTimelineOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const StudioTimelineMapping map = mapping();
    if (hover_) {
        const double x = timelineHalfPoint(map.xForTime(*hover_));
        painter.fillRect(QRectF(x - 0.5, 0, 1, height()),
                         timelineFaded(studio_tokens::mutedTextColour().resolve(), 0.35));
    }
    // Drawn after the hover line, so the playhead stays on top where the two meet.
    if (const std::optional<double> x = timelineOverlayPlayheadX(map, time_, total_)) {
        painter.fillRect(QRectF(*x - 0.5, 0, 1, height()), studio_tokens::accentColour().resolve());
    }
}

} // namespace zav
