#pragma once

#include "studio/viewcore/StudioBlockDrop.h"

#include <QPixmap>
#include <QPoint>
#include <Qt>

#include <functional>
#include <memory>

class QMimeData;
class QWidget;

// How Studio's views hand something to a drag: a block dragged from a tile carries its catalogue id as
// text under the block type (only Studio's canvas and lanes read it), a sound row carries its file as a
// URI list. The starter runs the drag to its end; views hold one each and tests replace it to see what
// a drag would carry. Main thread only.
namespace zav {

struct StudioDragRequest {
    std::unique_ptr<QMimeData> data;
    QPixmap image;
    QPoint hotSpot; // in the image, in points
    Qt::DropActions actions = Qt::CopyAction;
};

using StudioDragStarter = std::function<void(QWidget& source, StudioDragRequest request)>;

// The real drag: a QDrag from `source`, run until it ends; copy is the default action.
void runStudioDrag(QWidget& source, StudioDragRequest request);

} // namespace zav
