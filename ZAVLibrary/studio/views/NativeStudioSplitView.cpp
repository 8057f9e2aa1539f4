/*
 * Holds the first divider of a split view to a limit and supplies a layout callback and a control
 * bar for panes. The handle converts a mouse position to splitter coordinates, has the split view
 * cap it and then moves itself, so the limit is asked for again on each drag move.
 */
#include "studio/views/NativeStudioSplitView.h"

#include "controls/layout/NativeStackView.h"
#include "platform/StoredCallback.h"
#include "studio/views/StudioColours.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace zav {

NativeStudioSplitView::NativeStudioSplitView(Qt::Orientation orientation, QWidget* parent)
    : QSplitter(orientation, parent) {
    setHandleWidth(1);
    setChildrenCollapsible(false);
}

// The limit can only lower a proposal: with a limit of 300, 340 becomes 300 and 250 stays 250.
double NativeStudioSplitView::constrainMaxCoordinate(double proposed, int dividerIndex) const {
    if (dividerIndex == 0 && maximumFirst) {
        if (const std::optional<double> limit = maximumFirst()) {
            return std::min(proposed, *limit);
        }
    }
    return proposed;
}

// The handle's constructor passes the split view on as its Qt parent, which then owns it.
QSplitterHandle* NativeStudioSplitView::createHandle() { return new NativeStudioSplitHandle(orientation(), *this); }

NativeStudioSplitHandle::NativeStudioSplitHandle(Qt::Orientation orientation, NativeStudioSplitView& split)
    : QSplitterHandle(orientation, &split)
    , split_(split) {}

void NativeStudioSplitHandle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), studio_tokens::dividerColour().resolve());
}

void NativeStudioSplitHandle::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        split_.resizedByHand_ = true;
        const QPoint local = event->position().toPoint();
        // Where inside the handle the press landed, along the split's axis. Moves subtract it so
        // the divider doesn't jump: pressed 3 points in, a pointer at 203 proposes 200.
        pressOffset_ = orientation() == Qt::Horizontal ? local.x() : local.y();
    }
    QSplitterHandle::mousePressEvent(event);
}

void NativeStudioSplitHandle::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) {
        return;
    }
    // The event position is relative to the handle, which itself moves during the drag, so it is
    // mapped to the split view first.
    const QPoint inSplit = mapToParent(event->position().toPoint());
    const int proposed = (orientation() == Qt::Horizontal ? inSplit.x() : inSplit.y()) - pressOffset_;
    // Handle i of the splitter sits before widget i; the first divider is handle 1.
    const int divider = split_.indexOf(this) - 1;
    const double limited = split_.constrainMaxCoordinate(proposed, divider);
    // Rounding down keeps a fractional limit from being passed: 300.7 gives 300.
    moveSplitter(int(std::floor(limited)));
}

NativeStudioLayoutHost::NativeStudioLayoutHost(QWidget* parent)
    : QWidget(parent) {}

void NativeStudioLayoutHost::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    callStored(onLayout);
}

bool NativeStudioLayoutHost::event(QEvent* event) {
    // The base class handles the event first, and its answer is returned whether or not the
    // callback runs.
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::LayoutRequest && onLayout) {
        onLayout();
    }
    return handled;
}

std::unique_ptr<QWidget> makeStudioBar(const std::vector<QWidget*>& views, std::optional<QString> identifier) {
    auto bar = std::make_unique<QWidget>();
    bar->setFixedHeight(40);
    if (identifier) {
        bar->setObjectName(*identifier);
    }
    // Made without a parent; adding it to the bar's layout below hands it to the bar, so the
    // returned pointer owns it.
    auto* stack = new NativeStackView(Qt::Horizontal);
    stack->setSpacing(4);
    stack->setStackAlignment(StackAlignment::center);
    for (QWidget* view : views) {
        // Null entries are skipped, so a caller may leave an optional control out.
        if (view != nullptr) {
            stack->addArrangedView(*view);
        }
    }
    auto* layout = new QHBoxLayout(bar.get());
    layout->setContentsMargins(12, 0, 12, 0);
    layout->setSpacing(0);
    layout->addWidget(stack, 1, Qt::AlignVCenter);
    return bar;
}

} // namespace zav
