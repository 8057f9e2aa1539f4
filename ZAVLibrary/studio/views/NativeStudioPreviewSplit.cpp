/*
 * A vertical splitter that asks for a set height, refuses to grow past it and tells its owner
 * about size changes. resizeEvent lets QSplitter lay out the panes first, then posts the
 * notification to the main queue, so onResize runs outside the layout pass and may read the new
 * geometry. Handles come from createHandle, which QSplitter calls itself when it needs one.
 */
#include "studio/views/NativeStudioPreviewSplit.h"

#include "design/NativePalette.h"
#include "platform/MainQueue.h"

#include <QPainter>
#include <QPointer>
#include <QResizeEvent>

namespace zav {

NativeStudioPreviewSplit::NativeStudioPreviewSplit(MainQueue& mainQueue, QWidget* parent)
    : QSplitter(Qt::Vertical, parent)
    , mainQueue_(mainQueue) {
    setObjectName(QStringLiteral("studioPreviewSplit"));
    setHandleWidth(kDividerThickness);
    setChildrenCollapsible(false);
    setMaximumHeight(preferredHeight_);
}

void NativeStudioPreviewSplit::setPreferredHeight(int height) {
    if (height == preferredHeight_) {
        return;
    }
    preferredHeight_ = height;
    setMaximumHeight(height);
    updateGeometry();
}

QSize NativeStudioPreviewSplit::sizeHint() const {
    return {QSplitter::sizeHint().width(), preferredHeight_};
}

QSplitterHandle* NativeStudioPreviewSplit::createHandle() {
    return new NativeStudioPreviewSplitHandle(orientation(), *this);
}

void NativeStudioPreviewSplit::resizeEvent(QResizeEvent* event) {
    QSplitter::resizeEvent(event);
    if (size() == laidOut_) {
        return;
    }
    // Recorded before posting, so another event with the same size posts nothing more. The
    // QPointer covers a split destroyed before the queue reaches the call.
    laidOut_ = size();
    QPointer<NativeStudioPreviewSplit> self(this);
    mainQueue_.post([self] {
        if (self && self->onResize) {
            self->onResize();
        }
    });
}

NativeStudioPreviewSplitHandle::NativeStudioPreviewSplitHandle(Qt::Orientation orientation, QSplitter& split)
    : QSplitterHandle(orientation, &split) {}

void NativeStudioPreviewSplitHandle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF bounds = rect();
    const QColor line = NativePalette::hairline().resolve();
    // Side by side the divider is a column: a vertical line through its middle; stacked, a horizontal one.
    if (orientation() == Qt::Horizontal) {
        // On a 12-point column the centre is 6, so the line covers 5.5 to 6.5.
        painter.fillRect(QRectF(bounds.center().x() - 0.5, bounds.top(), 1, bounds.height()), line);
    } else {
        painter.fillRect(QRectF(bounds.left(), bounds.center().y() - 0.5, bounds.width(), 1), line);
    }
}

} // namespace zav
