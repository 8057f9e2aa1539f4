/*
 * Paints the hover fill and turns raw mouse events into either one open or one drag. The press
 * handlers set a click count and clear the drag flag; the release reads and clears the count,
 * while moves check the flag so that one press starts at most one drag.
 */
#include "studio/views/NativeStudioSoundRow.h"

#include "studio/views/StudioColours.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <memory>

namespace zav {

NativeStudioSoundRow::NativeStudioSoundRow(QWidget* parent)
    : QWidget(parent) {}

void NativeStudioSoundRow::paintEvent(QPaintEvent*) {
    if (!hovering_) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(shape, studio_tokens::hoverFillColour().resolve());
}

void NativeStudioSoundRow::enterEvent(QEnterEvent* event) {
    hovering_ = true;
    update();
    QWidget::enterEvent(event);
}

void NativeStudioSoundRow::leaveEvent(QEvent* event) {
    hovering_ = false;
    update();
    QWidget::leaveEvent(event);
}

void NativeStudioSoundRow::mousePressEvent(QMouseEvent* event) {
    dragStarted_ = false;
    clickCount_ = 1;
    event->accept(); // the press stays with the row
}

void NativeStudioSoundRow::mouseDoubleClickEvent(QMouseEvent* event) {
    dragStarted_ = false;
    clickCount_ = 2;
    event->accept();
}

void NativeStudioSoundRow::mouseReleaseEvent(QMouseEvent* event) {
    // Qt sends press, release, double-click, release, so the count runs 1, 0, 2 and the second
    // release opens, unless the pointer has left the row by then.
    const bool open = clickCount_ == 2 && rect().contains(event->position().toPoint());
    clickCount_ = 0;
    if (open && onOpen_) {
        onOpen_();
    }
}

void NativeStudioSoundRow::mouseMoveEvent(QMouseEvent* event) {
    if ((event->buttons() & Qt::LeftButton) == 0 || dragStarted_ || !dragFile_) {
        return;
    }
    const std::optional<QUrl> file = dragFile_();
    if (!file) {
        return; // the next drag event asks again
    }
    // Set before the starter runs, so a move event delivered during the drag is turned away by the
    // check at the top.
    dragStarted_ = true;
    auto data = std::make_unique<QMimeData>();
    data->setUrls({*file});
    const QIcon icon = QFileIconProvider().icon(QFileInfo(file->toLocalFile()));
    // Asked for at 32 by 32 points for this screen's pixel ratio; the request's offset (16, 16) is
    // half that size.
    const QPixmap image = icon.pixmap(QSize(32, 32), devicePixelRatioF());
    StudioDragRequest request{std::move(data), image, QPoint(16, 16), Qt::CopyAction | Qt::LinkAction};
    if (dragStarter_) {
        dragStarter_(*this, std::move(request));
    } else {
        runStudioDrag(*this, std::move(request));
    }
}

} // namespace zav
