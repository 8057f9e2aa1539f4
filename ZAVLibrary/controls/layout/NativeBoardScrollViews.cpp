/*
 * Turns wheel input into sideways scrolling for one view and holds another still sideways. A wheel
 * event is first reduced to a plain sample; free functions decide from it whether there is a
 * sideways amount and where the bar should end up, and the view applies the result or leaves the
 * event to its base class. The sidebar view instead keeps its horizontal bars at zero and refits
 * the tree and its first column on each resize.
 */
#include "controls/layout/NativeBoardScrollViews.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTreeView>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace zav {

namespace {

// Keeps NaN and infinity out of the later comparisons and the rounding to int, neither of which
// can handle them.
double finite(double value) {
    return std::isfinite(value) ? value : 0;
}

} // namespace

WheelSample wheelSample(const QWheelEvent& event) {
    WheelSample sample;
    sample.phase = event.phase();
    sample.precise = !event.pixelDelta().isNull();
    // A wheel reports 120 units per notch, so the division gives notches; pixel deltas stay in
    // pixels.
    const QPointF delta = sample.precise ? QPointF(event.pixelDelta()) : QPointF(event.angleDelta()) / 120.0;
    sample.dx = delta.x();
    sample.dy = delta.y();
    sample.shift = event.modifiers().testFlag(Qt::ShiftModifier);
    return sample;
}

std::optional<double> sidewaysWheelDelta(const WheelSample& sample) {
    const double dx = finite(sample.dx);
    const double dy = finite(sample.dy);
    const bool shiftVertical = sample.shift && dx == 0 && dy != 0;
    if (sample.precise) {
        // Precise sideways movement gives nothing here, which leaves it to the base class; only
        // Shift with purely vertical movement is converted.
        return shiftVertical ? std::optional<double>(dy) : std::nullopt;
    }
    if (dx == 0 && !shiftVertical) {
        return std::nullopt;
    }
    return dx != 0 ? dx : dy;
}

double sidewaysScrollTarget(double origin, double step, double delta, double limit) {
    const double target = finite(origin) - finite(step) * finite(delta);
    // A negative delta moves forward: origin 100, step 20 and delta -1 give 120, cut to 110 if
    // that is the limit. Raising the limit to at least 0 keeps clamp's bounds in order.
    return std::clamp(target, 0.0, std::max(finite(limit), 0.0));
}

NativeHorizontalScrollView::NativeHorizontalScrollView(QWidget* parent)
    : NativeContentScrollView(parent) {
    setWidgetResizable(false);
    setAccessibleName(QStringLiteral("Sound pools"));
    setWhatsThis(QStringLiteral("Scroll sideways to browse pools. Hold Shift when using a mouse wheel."));
}

bool NativeHorizontalScrollView::lockGestureAxis(const WheelSample& sample) {
    if (sample.phase == Qt::NoScrollPhase || sample.phase == Qt::ScrollBegin) {
        gestureAxis_.reset(); // every notch by itself; a new gesture decides anew
    }
    const double dx = finite(sample.dx);
    const double dy = finite(sample.dy);
    if (!gestureAxis_ && (dx != 0 || dy != 0)) {
        // The first movement that isn't zero fixes the axis for the gesture; a tie such as 3 and 3
        // counts as vertical unless Shift is held.
        gestureAxis_ = sample.shift || std::abs(dx) > std::abs(dy) ? Axis::horizontal : Axis::vertical;
    }
    // Copied before the reset below, so the closing event still reports its gesture's axis.
    const std::optional<Axis> noted = gestureAxis_;
    if (sample.phase == Qt::ScrollEnd) {
        gestureAxis_.reset();
    }
    return noted == Axis::horizontal;
}

bool NativeHorizontalScrollView::scrollSideways(const WheelSample& sample) {
    const std::optional<double> delta = sidewaysWheelDelta(sample);
    if (!delta || widget() == nullptr) {
        return false;
    }
    const double step = sample.precise ? 1 : horizontalScrollBar()->singleStep();
    const double limit = std::max(widget()->width() - viewport()->width(),
                                  0); // the document moves as it scrolls: its width counts
    const double x = sidewaysScrollTarget(horizontalScrollBar()->value(), step, *delta, limit);
    horizontalScrollBar()->setValue(int(std::lround(x)));
    // Also true at either end of the range, so a notch that can't move the bar further is still
    // consumed.
    return true;
}

void NativeHorizontalScrollView::wheelEvent(QWheelEvent* event) {
    const WheelSample sample = wheelSample(*event);
    lockGestureAxis(sample);
    if (scrollSideways(sample)) {
        event->accept();
        return;
    }
    NativeContentScrollView::wheelEvent(event);
}

NativeSidebarScrollView::NativeSidebarScrollView(QWidget* parent)
    : NativeContentScrollView(parent) {
    setWidgetResizable(true);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value != 0) {
            // This emits valueChanged once more with 0, which the test above stops.
            horizontalScrollBar()->setValue(0);
        }
    });
}

void NativeSidebarScrollView::setOutline(QTreeView& outline) {
    setWidget(&outline);
    outline.setAutoFillBackground(false); // the scroll area turned it on: the sidebar shows through
    // The outline fills the viewport and scrolls its own rows, with the kit's scroller: never drawn and
    // taking no room, so the rows keep the sidebar's full width. Rows beyond an edge fade toward it.
    outline.setVerticalScrollBar(new NativeHiddenScroller(Qt::Vertical)); // owned by the outline
    outline.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outline.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    new NativeEdgeFade(outline); // owned by the outline
    fitOutline();
}

void NativeSidebarScrollView::fitOutline() {
    auto* outline = qobject_cast<QTreeView*>(widget());
    // A resize can arrive before an outline is set, and there is nothing to fit then.
    if (outline == nullptr) {
        return;
    }
    const int width = std::max(viewport()->width(), 1);
    if (viewport()->width() > 0 && outline->width() != width) {
        outline->resize(width, viewport()->height());
    }
    // Comes after the resize above, since the outline's viewport width follows from the outline's
    // own.
    if (outline->header()->count() > 0 && outline->header()->sectionSize(0) != outline->viewport()->width()) {
        outline->header()->resizeSection(0, outline->viewport()->width());
    }
    horizontalScrollBar()->setValue(0);
    outline->horizontalScrollBar()->setValue(0);
}

void NativeSidebarScrollView::resizeEvent(QResizeEvent* event) {
    NativeContentScrollView::resizeEvent(event);
    fitOutline();
}

} // namespace zav
