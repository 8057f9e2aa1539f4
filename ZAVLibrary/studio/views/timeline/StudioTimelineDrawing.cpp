/*
 * Holds the drawing, drop and menu steps that timeline views share. A hovering drag is judged by
 * acceptTimelineDrag, and the drop is then read afresh by readTimelineDrop before
 * deliverTimelineDrop hands it to one of two callbacks. The functions keep no state; a shown menu
 * lives in a holder that the calling view owns.
 */
#include "studio/views/timeline/StudioTimelineDrawing.h"

#include "controls/menus/NativeCommandMenu.h"
#include "studio/viewcore/StudioBlockDrop.h"
#include "studio/views/StudioColours.h"

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QMenu>
#include <QPainter>

namespace zav {

QColor timelineFaded(QColor colour, double alpha) {
    // Scales the alpha the colour already has: 0.5 faded by 0.6 becomes 0.3.
    colour.setAlphaF(static_cast<float>(colour.alphaF() * alpha));
    return colour;
}

void addTimelineCubic(QPainterPath& path, const StudioCubic& cubic) {
    if (path.isEmpty()) {
        path.moveTo(cubic.from.x, cubic.from.y);
    } else {
        // The line joins this cubic to the path's current point, so successive cubics form one
        // continuous outline.
        path.lineTo(cubic.from.x, cubic.from.y);
    }
    path.cubicTo(cubic.control1.x, cubic.control1.y, cubic.control2.x, cubic.control2.y, cubic.to.x, cubic.to.y);
}

void drawTimelineDropLine(QPainter& painter, double x, double height) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(studio_tokens::accentColour().resolve());
    painter.drawRoundedRect(QRectF(x - 1, 2, 2, height - 4), 1, 1);
    painter.restore();
}

StudioTimelineDrop readTimelineDrop(const QMimeData& data) {
    StudioTimelineDrop drop;
    if (data.hasFormat(kStudioBlockMimeType)) {
        // The format alone decides: an empty id still sets block, and any files in the same drop
        // are not read.
        drop.block = QString::fromUtf8(data.data(kStudioBlockMimeType));
        return drop;
    }
    // Only files: links to anything else are not read.
    for (const QUrl& url : data.urls()) {
        if (url.isLocalFile()) {
            drop.files.push_back(url);
        }
    }
    return drop;
}

bool timelineDragAccepted(const QMimeData* data) {
    // Tests only which formats are offered; whether links are local files is settled by
    // readTimelineDrop at the drop.
    return data != nullptr && (data->hasFormat(kStudioBlockMimeType) || data->hasUrls());
}

bool acceptTimelineDrag(QDragMoveEvent& event) {
    if (!timelineDragAccepted(event.mimeData())) {
        event.ignore();
        return false;
    }
    event.setDropAction(Qt::CopyAction);
    event.accept();
    return true;
}

void presentTimelineMenu(QWidget& view, QContextMenuEvent& event, std::unique_ptr<QMenu>& holder,
                         std::unique_ptr<QMenu> menu) {
    // Replacing the holder destroys the previous menu, and a null menu empties it.
    holder = std::move(menu);
    if (!holder) {
        event.ignore();
        return;
    }
    event.accept();
    QWidget* window = view.window();
    // The position is converted from the view's to the window's coordinates. Any reason other than
    // the mouse counts as keyboard input.
    presentActionsMenu(*holder, view, window != nullptr ? view.mapTo(window, event.pos()) : event.pos(), false,
                       event.reason() == QContextMenuEvent::Mouse ? NativeInputOrigin::pointer
                                                                  : NativeInputOrigin::keyboard);
}

void deliverTimelineDrop(QWidget* view, QDropEvent& event, double time,
                         const std::function<void(const QString&, double)>& onBlock,
                         const std::function<void(const QList<QUrl>&, double)>& onFiles) {
    const StudioTimelineDrop drop = readTimelineDrop(*event.mimeData());
    if (!drop.block && drop.files.isEmpty()) {
        event.ignore();
        return;
    }
    event.setDropAction(Qt::CopyAction);
    // Accepted before the callback, which may destroy the view; the data was already copied into
    // drop.
    event.accept();
    if (drop.block) {
        callTimelineCallback(view, onBlock, *drop.block, time);
    } else {
        callTimelineCallback(view, onFiles, drop.files, time);
    }
}

} // namespace zav
