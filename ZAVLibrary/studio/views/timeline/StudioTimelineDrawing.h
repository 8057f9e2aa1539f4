#pragma once

#include "studio/viewcore/StudioRect.h"
#include "studio/viewcore/StudioTimelineGeometry.h"

#include <QColor>
#include <QMimeData>
#include <QPainterPath>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QUrl>
#include <QWheelEvent>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QContextMenuEvent;
class QDragMoveEvent;
class QDropEvent;
class QMenu;
class QPainter;
class QWheelEvent;
class QWidget;

// What the timeline's views share when they draw and take drops. Main thread only.
namespace zav {

inline QRectF timelineQRect(const StudioRect& rect) {
    return {rect.x, rect.y, rect.width, rect.height};
}

// `colour` with its alpha multiplied by `alpha`.
QColor timelineFaded(QColor colour, double alpha);

// Appends a cubic to `path`, starting it at the cubic's first point when the path is empty.
void addTimelineCubic(QPainterPath& path, const StudioCubic& cubic);

// The drop line of a lane or of the lanes background: a 2-point rounded bar at x, 2 points in from the
// top and the bottom, in the accent colour.
void drawTimelineDropLine(QPainter& painter, double x, double height);

// What a drop carries for Studio: a block id (which wins) or the file URLs; neither for anything else.
struct StudioTimelineDrop {
    std::optional<QString> block;
    QList<QUrl> files;
};
StudioTimelineDrop readTimelineDrop(const QMimeData& data);
// Whether a drag carries something a timeline view takes.
bool timelineDragAccepted(const QMimeData* data);

// Ends a drop on `view` at `time`: a block goes to `onBlock`, else files to `onFiles` (the drop is taken
// even without the callback); a drop of neither is refused.
void deliverTimelineDrop(QWidget* view, QDropEvent& event, double time,
                         const std::function<void(const QString&, double)>& onBlock,
                         const std::function<void(const QList<QUrl>&, double)>& onFiles);

// Takes a drag that hovers a timeline view (enter or move) with the copy action; false (and refused) when
// it carries nothing the timeline reads.
bool acceptTimelineDrag(QDragMoveEvent& event);

// Offers a wheel event to the owner's `onScroll` (with `args`); the event goes on to the enclosing view
// unless the owner consumed it.
template <class Callback, class... Args>
void offerTimelineScroll(QWheelEvent& event, const Callback& onScroll, Args&&... args);

// Keeps `menu` in `holder` and shows it as the application's command menu at the event; a missing menu
// leaves the event to the parent.
void presentTimelineMenu(QWidget& view, QContextMenuEvent& event, std::unique_ptr<QMenu>& holder,
                         std::unique_ptr<QMenu> menu);

// Calls a copy of `callback` (the view may be gone when it returns) and tells whether `view` still lives.
template <class Callback, class... Args>
bool callTimelineCallback(QWidget* view, const Callback& callback, Args&&... args) {
    const QPointer<QWidget> alive(view);
    if (callback) {
        const Callback copy = callback;
        copy(std::forward<Args>(args)...);
    }
    return !alive.isNull();
}

template <class Callback, class... Args>
void offerTimelineScroll(QWheelEvent& event, const Callback& onScroll, Args&&... args) {
    if (onScroll) {
        const Callback copy = onScroll;
        if (copy(event, std::forward<Args>(args)...)) {
            event.accept();
            return;
        }
    }
    event.ignore();
}

} // namespace zav
