/*
 * Fits a scroll area's document to the viewport by hand instead of leaving it to Qt's resizing.
 * Switching the mode on, resizing the view and a layout request from the document all lead to the
 * same fitting step, which sets the document's size and corrects its position. A flag shared by
 * these paths stops a fit from starting another one inside itself.
 */
#include "controls/layout/NativeContentScrollView.h"

#include <QEvent>

#include <algorithm>

namespace zav {

NativeHiddenScroller::NativeHiddenScroller(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void NativeHiddenScroller::paintEvent(QPaintEvent*) {}

NativeContentScrollView::NativeContentScrollView(QWidget* parent)
    : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    // With Qt's own resizing on, the scroll area would also set the document's size and compete
    // with `fitDocument`.
    setWidgetResizable(false);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setVerticalScrollBar(new NativeHiddenScroller(Qt::Vertical));     // owned by the scroll view
    setHorizontalScrollBar(new NativeHiddenScroller(Qt::Horizontal)); // owned by the scroll view
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fade_ = new NativeEdgeFade(*this); // owned by the scroll view
}

int NativeContentScrollView::setEdgeBand(bool top, int height) {
    QMargins margins = viewportMargins();
    const int before = top ? margins.top() : margins.bottom();
    // An unchanged band returns before the margins are touched, so it causes no new layout; going
    // from 20 to 12 gives -8.
    if (before == height)
        return 0;
    if (top)
        margins.setTop(height);
    else
        margins.setBottom(height);
    setViewportMargins(margins);
    return height - before;
}

void NativeContentScrollView::setFitsDocumentWidth(bool on) {
    fitsDocumentWidth_ = on;
    fitDocument();
}

void NativeContentScrollView::fitDocument() {
    QWidget* document = widget();
    // Resizing the document can bring on layout requests or resizes that lead back here, so
    // `fitting_` ends such a nested call at once.
    if (!fitsDocumentWidth_ || document == nullptr || fitting_) {
        return;
    }
    fitting_ = true;
    const int width = viewport()->width();
    const int height =
        document->hasHeightForWidth() ? document->heightForWidth(width) : document->sizeHint().height();
    // The minimum hint wins over a smaller height: 80 for the width with a minimum of 120 gives
    // 120.
    document->resize(width, std::max(height, document->minimumSizeHint().height()));
    // A scrolled document has a negative y, which is kept (-40 stays -40); a positive one, a gap
    // above the document, becomes 0.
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
    fade_->update();
}

std::unique_ptr<NativeContentScrollView> makeVerticalScrollView(QWidget& document) {
    auto scrollView = std::make_unique<NativeContentScrollView>();
    scrollView->setWidget(&document);
    // `setWidget` turns the document's background filling on, so it has to be turned off after
    // that call, not before.
    document.setAutoFillBackground(false);
    scrollView->setFitsDocumentWidth(true);
    return scrollView;
}

} // namespace zav
