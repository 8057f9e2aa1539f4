/*
 * Fills the space below the lanes and passes clicks, scrolls, menu requests and drops there on to
 * the owner. It knows no time scale of its own: menu and drop positions become seconds through the
 * owner's time_ function. A drag only moves dropX_, the single value painting depends on, and
 * leaving or dropping clears it.
 */
#include "studio/views/timeline/NativeStudioLanesBackground.h"

#include "studio/viewcore/StudioBlockDrop.h"
#include "studio/viewcore/StudioTimelineGeometry.h"
#include "studio/views/StudioScrollFade.h"
#include "studio/views/timeline/StudioTimelineDrawing.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QMenu>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

namespace zav {

NativeStudioLanesBackground::NativeStudioLanesBackground(QWidget* parent)
    : QWidget(parent) {
    setAcceptDrops(true);
}

// Defined where QMenu is complete, which the unique_ptr member needs for its destruction.
NativeStudioLanesBackground::~NativeStudioLanesBackground() = default;

void NativeStudioLanesBackground::setDropX(std::optional<double> x) {
    dropX_ = x;
    update();
}

// Until the owner supplies a time function, each point counts as time 0.
double NativeStudioLanesBackground::timeOf(QPointF point) const {
    return time_ ? time_(point) : 0.0;
}

void NativeStudioLanesBackground::paintEvent(QPaintEvent*) {
    if (!dropX_) {
        return;
    }
    QPainter painter(this);
    // One painting routine serves both paths, with and without the fade. It can read dropX_
    // unchecked because of the early return above.
    const auto draw = [this](QPainter& layer) { drawTimelineDropLine(layer, *dropX_, height()); };
    if (scrollFade_) {
        scrollFade_->paint(*this, painter, draw);
    } else {
        draw(painter);
    }
}

void NativeStudioLanesBackground::mousePressEvent(QMouseEvent* event) {
    // Accepting keeps the press from travelling on to the parent widget. The button is not
    // examined, so a press of any button reaches onClick_.
    event->accept();
    callTimelineCallback(this, onClick_);
}

void NativeStudioLanesBackground::wheelEvent(QWheelEvent* event) {
    offerTimelineScroll(*event, onScroll_);
}

void NativeStudioLanesBackground::contextMenuEvent(QContextMenuEvent* event) {
    presentTimelineMenu(*this, *event, menu_, onMenu_ ? onMenu_(timeOf(event->pos())) : nullptr);
}

void NativeStudioLanesBackground::dragEnterEvent(QDragEnterEvent* event) {
    dragMoveEvent(event);
}

void NativeStudioLanesBackground::dragMoveEvent(QDragMoveEvent* event) {
    if (acceptTimelineDrag(*event)) {
        // The line is held at the track's left edge while the pointer is over the header column.
        setDropX(std::max(event->position().x(), StudioTimelineMapping::kTrackX));
    }
}

void NativeStudioLanesBackground::dragLeaveEvent(QDragLeaveEvent* event) {
    setDropX(std::nullopt);
    event->accept();
}

void NativeStudioLanesBackground::dropEvent(QDropEvent* event) {
    // Cleared before delivery, because the drop callback may rebuild the timeline and delete this
    // widget.
    setDropX(std::nullopt);
    // A point left of the track can map to a time before the start; -1.5 becomes 0, so a drop
    // never lands at a negative time.
    const double time = std::max(studioDropTime(timeOf(event->position())), 0.0);
    deliverTimelineDrop(this, *event, time, onDropBlock_, onDropFiles_);
}

void NativeStudioLanesBackground::setScrollFade(StudioScrollFade* fade) {
    scrollFade_ = fade;
}

} // namespace zav
