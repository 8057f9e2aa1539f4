/*
 * Paints a time scale and turns pointer input into cues, marker moves, edits and menus for an
 * owner. A press chooses between two states, scrubbing_ and markerDrag_, and the move and release
 * handlers act on whichever was set. Painting and hit testing both convert through mapping(), so
 * what is drawn and what is hit agree. Hovering only reports a time through onHover_; the hover
 * line appears once setHover is called. Cue, edit, move and hover callbacks run last or are
 * followed by a liveness check, since an owner may destroy the widget in them.
 */
#include "studio/views/timeline/NativeStudioTimelineRuler.h"

#include "design/ColourHelpers.h"
#include "design/NativePalette.h"
#include "studio/viewcore/StudioTimelineRulerRules.h"
#include "studio/views/StudioColours.h"
#include "studio/views/StudioControlDrawing.h"
#include "studio/views/timeline/StudioTimelineDrawing.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPolygonF>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace zav {

NativeStudioTimelineRuler::NativeStudioTimelineRuler(QWidget* parent)
    : QWidget(parent) {
    // Without tracking, Qt sends move events only while a button is down, and hoverAt would not
    // run on a plain hover.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Defined here, where QMenu is a complete type: the header only forward-declares it, and
// destroying menu_ needs the full class.
NativeStudioTimelineRuler::~NativeStudioTimelineRuler() = default;

StudioTimelineMapping NativeStudioTimelineRuler::mapping() const {
    // Built anew on each call, so a resize or a new total or span takes effect at once and there
    // is no cache to renew.
    return StudioTimelineMapping(width(), total_, span_);
}

QSize NativeStudioTimelineRuler::sizeHint() const {
    return {0, 32};
}

void NativeStudioTimelineRuler::setHover(std::optional<double> time) {
    if (hover_ == time) {
        return;
    }
    const std::optional<double> old = hover_;
    hover_ = time;
    if (old) {
        redrawTime(*old);
    }
    if (hover_) {
        redrawTime(*hover_);
    }
}

void NativeStudioTimelineRuler::redrawTime(double time) {
    const StudioRect strip = timelineTimeStrip(mapping(), time, total_, 16, height());
    // Rounds outward so that whole pixels cover the strip: one from 100.4 to 116.4 gives left 100
    // and width 117 - 100 = 17.
    const int left = static_cast<int>(std::floor(strip.x));
    update(left, 0, static_cast<int>(std::ceil(strip.maxX())) - left, height());
}

std::optional<double> NativeStudioTimelineRuler::markerNear(double x) const {
    // Only x is tested, so a press at any height of the ruler can catch a marker.
    return timelineMarkerNear(markers_, total_, mapping(), x);
}

QColor NativeStudioTimelineRuler::markerNameColour() {
    return legibleTextColour(studio_tokens::accentColour().resolve(), NativePalette::windowBackground().resolve());
}

// --- Pointer

void NativeStudioTimelineRuler::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    press(*event, 1);
}

// Qt sends this in place of the second press, after the first click's release has already cued to
// the marker. Away from markers it starts a scrub just as a single press does.
void NativeStudioTimelineRuler::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    press(*event, 2);
}

void NativeStudioTimelineRuler::press(QMouseEvent& event, int clickCount) {
    event.accept();
    const double x = event.position().x();
    const std::optional<double> marker = markerNear(x);
    if (!marker) {
        // Set before the cue goes out, because the callback may destroy the widget and nothing may
        // be touched after it.
        scrubbing_ = true;
        scrubTo(x);
        return;
    }
    if (clickCount == 2) {
        callTimelineCallback(this, onEditMarker_, *marker);
        // No drag is stored, so the release that follows a double click finds neither state and
        // does nothing.
        return;
    }
    markerDrag_ = MarkerDrag{*marker, *marker, x, false};
}

void NativeStudioTimelineRuler::cueTo(double time) {
    // An unchanged time skips the repaint but is still reported, so the owner hears of every scrub
    // step and of the release. time_ is stored first so that time() already gives the new value
    // inside the callback.
    if (time != time_) {
        const double old = time_;
        time_ = time;
        redrawTime(old);
        redrawTime(time_);
    }
    callTimelineCallback(this, onCue_, time);
}

void NativeStudioTimelineRuler::scrubTo(double x) {
    cueTo(mapping().clampedTimeAt(x, total_));
}

void NativeStudioTimelineRuler::mouseMoveEvent(QMouseEvent* event) {
    const double x = event->position().x();
    if (scrubbing_) {
        // A move without the left button cues nothing, yet the scrub stays open until the release
        // ends it.
        if (event->buttons().testFlag(Qt::LeftButton)) {
            scrubTo(x);
        }
        return;
    }
    if (markerDrag_) {
        if (!event->buttons().testFlag(Qt::LeftButton)) {
            return;
        }
        // Up to 2 points still counts as a click: pressed at 100, 102 is a click and 102.5 a drag.
        // Once set, moved stays set, so dragging back to the start does not turn the drag into a
        // click.
        if (std::abs(x - markerDrag_->pressX) > 2) {
            markerDrag_->moved = true;
        }
        if (markerDrag_->moved && onMoveMarker_) {
            // The answer is needed here, so the copy and the liveness check of
            // callTimelineCallback are done by hand.
            const auto onMove = onMoveMarker_;
            const QPointer<QWidget> alive(this);
            const std::optional<double> answer = onMove(markerDrag_->current, mapping().clampedTimeAt(x, total_), false);
            if (alive.isNull()) {
                return;
            }
            // The drag is tested again because the callback may have let it end, for instance by
            // running an event loop. An empty answer keeps the last accepted time as the one the
            // next call moves from.
            if (answer && markerDrag_) {
                markerDrag_->current = *answer;
            }
        }
        return;
    }
    hoverAt(x, event->position().y());
}

void NativeStudioTimelineRuler::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const double x = event->position().x();
    if (scrubbing_) {
        // Cleared before the last cue, so a callback that re-enters the widget finds the scrub
        // finished.
        scrubbing_ = false;
        scrubTo(x);
        return;
    }
    if (!markerDrag_) {
        return;
    }
    const MarkerDrag drag = *markerDrag_;
    // The copy above lets the drag be closed before the owner is called and still supplies its
    // values.
    markerDrag_.reset();
    // The distance is measured again because the release can lie beyond the threshold with no move
    // event before it. The owner's final answer is not used.
    if (drag.moved || std::abs(x - drag.pressX) > 2) {
        callTimelineCallback(this, onMoveMarker_, drag.current, mapping().clampedTimeAt(x, total_), true);
    } else {
        // A click cues to the marker's exact time, not to the time under the pointer, which may be
        // a few points off.
        cueTo(drag.marker);
    }
}

void NativeStudioTimelineRuler::hoverAt(double x, double y) {
    const StudioRulerCursorZones zones = timelineRulerCursorZones(markers_, total_, mapping(), height());
    Qt::CursorShape cursor = zones.timeArea.contains(x, y) ? Qt::PointingHandCursor : Qt::ArrowCursor;
    // Checked after the time area, so a marker's zone wins where the two overlap.
    for (const StudioRect& zone : zones.markers) {
        if (zone.contains(x, y)) {
            cursor = Qt::SizeHorCursor;
        }
    }
    setCursor(cursor);

    std::optional<QString> tip;
    if (const std::optional<double> marker = markerNear(x); marker && markerTip_) {
        tip = markerTip_(*marker);
    }
    setToolTip(tip.value_or(QString()));
    // Left of the track there is no time to report, and the empty value tells the owner that
    // nothing is hovered.
    const std::optional<double> time = x >= StudioTimelineMapping::kTrackX
                                           ? std::optional<double>(mapping().clampedTimeAt(x, total_))
                                           : std::nullopt;
    callTimelineCallback(this, onHover_, time);
}

void NativeStudioTimelineRuler::leaveEvent(QEvent* event) {
    // False means the callback destroyed the widget, so the base handler must not run.
    if (!callTimelineCallback(this, onHover_, std::optional<double>())) {
        return;
    }
    QWidget::leaveEvent(event);
}

void NativeStudioTimelineRuler::wheelEvent(QWheelEvent* event) {
    offerTimelineScroll(*event, onScroll_, mapping().unclampedTimeAt(event->position().x()));
}

void NativeStudioTimelineRuler::contextMenuEvent(QContextMenuEvent* event) {
    const double x = event->pos().x();
    if (const std::optional<double> marker = markerNear(x); marker && onMarkerMenu_) {
        // A supplier that returns no menu for this marker falls through to the ruler's general
        // menu below.
        if (std::unique_ptr<QMenu> menu = onMarkerMenu_(*marker)) {
            presentTimelineMenu(*this, *event, menu_, std::move(menu));
            return;
        }
    }
    presentTimelineMenu(*this, *event, menu_, onMenu_ ? onMenu_(mapping().clampedTimeAt(x, total_)) : nullptr);
}


// --- Drawing

void NativeStudioTimelineRuler::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const StudioTimelineMapping map = mapping();
    const double h = height();
    painter.setClipRect(QRectF(180, 0, map.trackWidth() + 80, h));
    const QColor muted = studio_tokens::mutedTextColour().resolve();
    const QColor accent = studio_tokens::accentColour().resolve();

    const std::vector<StudioTimelineTick> ticks = timelineTicks(units_, map, total_);
    const QColor majorColour = timelineFaded(muted, 0.55);
    const QColor minorColour = timelineFaded(muted, 0.3);
    for (const StudioTimelineTick& tick : ticks) {
        // Ticks stand on the bottom edge, and the half-point shift centres each 1-point bar on its
        // x.
        const double tall = tick.major ? 8 : 4;
        painter.fillRect(QRectF(tick.x - 0.5, h - tall, 1, tall), tick.major ? majorColour : minorColour);
    }

    const QRect dirty = event->rect();
    const QFont labelFont = studioDigitsFont(11, QFont::Normal);
    const double labelTop = textTopForMiddle(labelFont, (h - 6) / 2);
    for (const StudioTimelineTick& tick : ticks) {
        // QRect::right() is the last pixel inside, so 1 is added to get the edge: left 100 and
        // width 16 give 115, then 116. Labels outside the dirty area are skipped before their text
        // is formatted and measured.
        if (!tick.major || !timelineLabelReaches(tick.x, dirty.left(), dirty.right() + 1)) {
            continue;
        }
        const QString label = QString::fromStdString(units_.formatTime(tick.time, true));
        const double left = timelineLabelLeft(tick.x, studioTextWidth(labelFont, label), map);
        drawStudioText(painter, label, labelFont, muted, left, labelTop);
    }

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont nameFont = studioFont(11, QFont::Medium);
    const QColor nameColour = markerNameColour();
    for (const double marker : markers_) {
        // Written as a negation so that a NaN marker is skipped too, along with markers past the
        // total.
        if (!(marker <= total_)) {
            continue;
        }
        const double x = timelineHalfPoint(map.xForTime(marker));
        QPolygonF pin;
        for (const StudioCanvasPoint& corner : timelineMarkerPin(x, h)) {
            pin << QPointF(corner.x, corner.y);
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(timelineFaded(accent, 0.6));
        painter.drawPolygon(pin);
        if (!markerName_) {
            continue;
        }
        const std::optional<QString> name = markerName_(marker);
        if (!name || name->isEmpty()) {
            continue;
        }
        const StudioRect box = timelineMarkerNameRect(x, studioTextWidth(nameFont, *name));
        drawStudioText(painter, *name, nameFont, nameColour, box.x, box.y, box.width);
    }
    painter.restore();

    if (hover_) {
        const double x = timelineHalfPoint(map.xForTime(*hover_));
        painter.fillRect(QRectF(x - 0.5, h - 10, 1, 10), timelineFaded(muted, 0.6));
    }

    // Painted last, so the playhead covers ticks, pins and the hover line where they meet.
    const StudioTimelinePlayhead playhead = timelinePlayheadShape(timelineClampedX(map, time_, total_), h);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(accent);
    painter.drawRoundedRect(timelineQRect(playhead.head), 3, 3);
    painter.fillRect(timelineQRect(playhead.stem), accent);
}

} // namespace zav
