/*
 * Turns a drag request into a Qt drag and blocks until the drag ends.
 */
#include "studio/views/StudioDrag.h"

#include <QDrag>
#include <QMimeData>
#include <QWidget>

namespace zav {

void runStudioDrag(QWidget& source, StudioDragRequest request) {
    auto* drag = new QDrag(&source);
    // The drag takes ownership of the data, so the request must let go of it.
    drag->setMimeData(request.data.release());
    if (!request.image.isNull()) {
        drag->setPixmap(request.image);
        drag->setHotSpot(request.hotSpot);
    }
    drag->exec(request.actions, Qt::CopyAction);
}

} // namespace zav
