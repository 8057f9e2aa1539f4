/*
 * Draws one property row and turns mouse input on its track into changes of a key list. The
 * setters store a value and ask for a repaint, and positions are worked out afresh from those
 * values, so painting and hit tests share one geometry. A press picks up or adds a key, moves drag
 * it, and the release ends the edit. The owner hears of it through the keys callback, with
 * finished false while the edit goes on and true at its end.
 */
#include "studio/views/timeline/NativeStudioDetailRow.h"

#include "design/NativePalette.h"
#include "studio/views/NativeStudioSlider.h"
#include "studio/views/StudioInlineEditor.h"
#include "studio/views/StudioColours.h"
#include "studio/views/timeline/StudioTimelineDrawing.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

namespace zav {

NativeStudioDetailRow::NativeStudioDetailRow(NativeStudioSlider* slider, Shape shape, QWidget* parent)
    : QWidget(parent)
    , slider_(slider)
    , shape_(shape)
    , colour_(studio_tokens::accentColour()) {
    // Fixed before the slider is placed, because height() is read for its centring: a row 30 high
    // puts the slider's top at 3.
    setFixedHeight(static_cast<int>(kStudioDetailRowHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (slider_ != nullptr) {
        slider_->setParent(this);
        slider_->setGeometry(28, (height() - 24) / 2, 172, 24);
        // Giving a widget a new parent hides it, so it has to be shown again.
        slider_->show();
    }
}

NativeStudioDetailRow::~NativeStudioDetailRow() = default;

NativeStudioSlider* NativeStudioDetailRow::slider() const {
    return slider_;
}

void NativeStudioDetailRow::setColour(const DynamicColour& colour) {
    colour_ = colour;
    update();
}

// Qt merges pending updates, so an owner that calls several setters in a row causes one repaint.
void NativeStudioDetailRow::setTotal(double seconds) {
    total_ = seconds;
    update();
}

void NativeStudioDetailRow::setOffset(double seconds) {
    offset_ = seconds;
    update();
}

void NativeStudioDetailRow::setDuration(double seconds) {
    duration_ = seconds;
    update();
}

void NativeStudioDetailRow::setAmount(double seconds) {
    amount_ = seconds;
    update();
}

void NativeStudioDetailRow::setActive(bool active) {
    active_ = active;
    update();
}

void NativeStudioDetailRow::setSpan(StudioTimelineSpan span) {
    span_ = span;
    update();
}

void NativeStudioDetailRow::setAnimatable(bool animatable) {
    animatable_ = animatable;
    update();
}

// No value means keys are switched off, while an empty list means they are on with none placed.
// The keys callback is not called from here, so an owner's refresh does not come back to it as an
// edit.
void NativeStudioDetailRow::setKeys(std::optional<std::vector<StudioKey>> keys) {
    keys_ = std::move(keys);
    update();
}

// Made anew on each call, so it follows the current width, total and span with nothing to
// invalidate.
StudioTimelineMapping NativeStudioDetailRow::mapping() const {
    return StudioTimelineMapping(width(), total_, span_);
}

StudioRect NativeStudioDetailRow::itemRect() const {
    return detailRowItemRect(mapping(), offset_, duration_, height());
}

QSize NativeStudioDetailRow::sizeHint() const {
    return {0, static_cast<int>(kStudioDetailRowHeight)};
}

void NativeStudioDetailRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (slider_ != nullptr) {
        // The same numbers as in the constructor; change both together.
        slider_->setGeometry(28, (height() - 24) / 2, 172, 24);
    }
}

// --- Keys

void NativeStudioDetailRow::mousePressEvent(QMouseEvent* event) {
    if (!animatable_ || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    press(*event, 1);
}

void NativeStudioDetailRow::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!animatable_ || event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    // Qt sends press, release, double click, release, so the first click has already gone through
    // press with a count of 1 and ended its drag.
    press(*event, 2);
}

void NativeStudioDetailRow::press(QMouseEvent& event, int clickCount) {
    event.accept();
    const double x = event.position().x();
    const double y = event.position().y();
    // Tested before the track and without regard to the click count, so each of two quick clicks
    // asks for a switch. The row's own keys stay as they are until the owner sets them.
    if (detailRowKeysButtonHitArea(height()).contains(x, y)) {
        const double value = slider_ != nullptr ? slider_->value() : 0.0;
        callTimelineCallback(this, onKeys_, detailRowKeysToggle(keys_, value), true);
        return;
    }
    const StudioRect item = itemRect();
    if (!keys_ || !detailRowKeyEditingArea(item).contains(x, y)) {
        return;
    }
    if (const std::optional<std::size_t> near = detailRowKeyNear(*keys_, item, x, y)) {
        if (clickCount == 2) {
            callTimelineCallback(this, onKeys_, detailRowKeysWithout(*keys_, *near), true);
            return;
        }
        // Nothing is reported yet; the first move or the release does that.
        drag_ = near;
        return;
    }
    // Reached by a double click away from a key too. The new key is dragged at once, so adding and
    // placing it form one edit, reported as unfinished here and finished on release.
    StudioKeyDrag added = detailRowAddKey(*keys_, item, x, y);
    drag_ = added.dragged;
    storeKeys(std::move(added.keys));
    callTimelineCallback(this, onKeys_, keys_, false);
}

void NativeStudioDetailRow::dragStep(const QMouseEvent& event, bool finished) {
    if (!drag_ || !keys_) {
        return;
    }
    StudioKeyDrag drag = detailRowDragKey({*keys_, *drag_}, itemRect(), event.position().x(), event.position().y());
    // drag_ is an index into keys_, so the index and the list are both taken from the same result.
    drag_ = drag.dragged;
    if (finished) {
        // Cleared before the callback, so draggingKey() is already false when the owner hears that
        // the edit is finished.
        drag_.reset();
    }
    storeKeys(std::move(drag.keys));
    callTimelineCallback(this, onKeys_, keys_, finished);
}

void NativeStudioDetailRow::storeKeys(std::vector<StudioKey> keys) {
    // An unchanged list saves only the repaint; dragStep still calls back, so the finished report
    // is not lost.
    if (keys_ && *keys_ == keys) {
        return;
    }
    keys_ = std::move(keys);
    update();
}

void NativeStudioDetailRow::mouseMoveEvent(QMouseEvent* event) {
    if (drag_ && event->buttons().testFlag(Qt::LeftButton)) {
        dragStep(*event, false);
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void NativeStudioDetailRow::mouseReleaseEvent(QMouseEvent* event) {
    // Letting go of another button in mid-drag does not end the drag.
    if (drag_ && event->button() == Qt::LeftButton) {
        dragStep(*event, true);
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void NativeStudioDetailRow::wheelEvent(QWheelEvent* event) {
    offerTimelineScroll(*event, onScroll_);
}

// --- Drawing

void NativeStudioDetailRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const double w = width();
    const double h = height();
    const QColor colour = colour_.resolve();
    const QColor rule = studio_tokens::borderColour().resolve();
    painter.fillRect(QRectF(0, h - 1, w, 1), rule);
    painter.fillRect(QRectF(StudioTimelineMapping::kHeaderWidth, 0, 1, h), rule);
    painter.setRenderHint(QPainter::Antialiasing);

    if (animatable_) {
        const QRectF box = timelineQRect(detailRowKeysButton(h));
        QPainterPath diamond;
        diamond.moveTo(box.center().x(), box.top());
        diamond.lineTo(box.right(), box.center().y());
        diamond.lineTo(box.center().x(), box.bottom());
        diamond.lineTo(box.left(), box.center().y());
        diamond.closeSubpath();
        // An empty list also fills the diamond, since it shows whether keys are on and not whether
        // there are any.
        if (keys_) {
            painter.fillPath(diamond, colour);
        } else {
            painter.strokePath(diamond, QPen(timelineFaded(studio_tokens::primaryTextColour().resolve(), 0.55), 1.5));
        }
    }

    const StudioTimelineMapping map = mapping();
    // Keeps the track's drawing off the slider, which ends at 200. With a track 600 wide, it may
    // paint from 216 to 824. The diamond button is drawn before this so that it isn't cut off.
    painter.setClipRect(QRectF(216, 0, map.trackWidth() + 8, h));
    // An inactive row's fill drops from 0.1 to 0.04 and its border from 0.3 to 0.12; the key curve
    // below keeps its full colour.
    const double strength = active_ ? 1 : 0.4;
    const StudioRect block = detailRowBlockRect(map, offset_, duration_, h);
    const QRectF box = timelineQRect(block);
    painter.setPen(Qt::NoPen);
    painter.setBrush(timelineFaded(colour, strength * 0.1));
    painter.drawRoundedRect(box, 3, 3);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(timelineFaded(colour, strength * 0.3), 1));
    // Half a point in, the 1-point pen stays inside the block, and the radius shrinks by the same
    // half.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 2.5, 2.5);

    std::optional<StudioCubic> fade;
    if (shape_ == Shape::fadeIn) {
        fade = fadeInCurve(block, amount_, duration_);
    } else if (shape_ == Shape::fadeOut) {
        fade = fadeOutCurve(block, amount_, duration_);
    }
    if (fade) {
        QPainterPath path;
        addTimelineCubic(path, *fade);
        painter.strokePath(path, QPen(timelineFaded(colour, strength * 0.8), 1));
    }

    // The empty list is ruled out before the curve's first point is read.
    if (animatable_ && keys_ && !keys_->empty()) {
        const StudioRect keyRect = itemRect();
        const std::vector<StudioCanvasPoint> points = detailRowKeyCurve(*keys_, keyRect);
        QPainterPath curve;
        curve.moveTo(points.front().x, points.front().y);
        for (std::size_t i = 1; i < points.size(); ++i) {
            curve.lineTo(points[i].x, points[i].y);
        }
        painter.strokePath(curve, QPen(colour, 1.5));
        const QColor knob = studio_tokens::handleRimColour().resolve();
        for (const StudioKey& key : *keys_) {
            const StudioCanvasPoint at = detailRowKeyPoint(keyRect, key);
            QPainterPath diamond;
            // A knob at 100, 20 spans 95.5 to 104.5 across and 15.5 to 24.5 down.
            diamond.moveTo(at.x, at.y - 4.5);
            diamond.lineTo(at.x + 4.5, at.y);
            diamond.lineTo(at.x, at.y + 4.5);
            diamond.lineTo(at.x - 4.5, at.y);
            diamond.closeSubpath();
            painter.fillPath(diamond, knob);
            painter.strokePath(diamond, QPen(colour, 1.5));
        }
    }
}

} // namespace zav
