/*
 * Shows a document widget in a transparent, frameless scroll area and, when asked, keeps its width
 * equal to the viewport's. Switching the fitting on, a resize of the view and a layout request
 * from the document all lead to the same sizing step.
 */
#include "controls/NativeContentScrollView.h"

#include <QEvent>
#include <QScrollBar>

#include <algorithm>

namespace zav {

NativeContentScrollView::NativeContentScrollView(QWidget* parent)
    : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
}

void NativeContentScrollView::setFitsDocumentWidth(bool on) {
    fitsDocumentWidth_ = on;
    fitDocument();
}

void NativeContentScrollView::fitDocument() {
    QWidget* document = widget();
    if (!fitsDocumentWidth_ || document == nullptr || fitting_) {
        return;
    }
    // Resizing the document can send events that lead back here; the flag ends such a nested call
    // at once.
    fitting_ = true;
    const int width = viewport()->width();
    const int height =
        document->hasHeightForWidth() ? document->heightForWidth(width) : document->sizeHint().height();
    document->resize(width, std::max(height, document->minimumSizeHint().height()));
    // A scrolled document has a negative y and keeps it: -40 stays -40, while 12 becomes 0.
    document->move(document->x(), std::min(0, document->y())); // top stays at the top
    fitting_ = false;
}

bool NativeContentScrollView::eventFilter(QObject* watched, QEvent* event) {
    const bool result = QScrollArea::eventFilter(watched, event);
    if (watched == widget() && event->type() == QEvent::LayoutRequest) {
        fitDocument();
    }
    return result;
}

void NativeContentScrollView::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    fitDocument();
}

std::unique_ptr<NativeContentScrollView> makeVerticalScrollView(QWidget& document) {
    auto scrollView = std::make_unique<NativeContentScrollView>();
    scrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scrollView->setWidget(&document);
    document.setAutoFillBackground(false);
    // Switched on after `setWidget`, so that this call already finds a document to fit.
    scrollView->setFitsDocumentWidth(true);
    return scrollView;
}

} // namespace zav
