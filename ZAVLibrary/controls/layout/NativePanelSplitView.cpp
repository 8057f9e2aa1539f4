/*
 * Keeps a splitter's handle width in step with a rule the caller supplies, and paints a small
 * rounded grip in the middle of each handle. A new rule, a resize, a layout request and a show all
 * lead to `refreshDivider`, which asks the rule again and passes the width on to QSplitter.
 */
#include "controls/layout/NativePanelSplitView.h"

#include "design/NativePalette.h"
#include "design/ShapeGeometry.h"

#include <QEvent>
#include <QPainter>
#include <QSplitterHandle>

namespace zav {
namespace {

// A handle that draws only the grip.
class GripHandle final : public QSplitterHandle {
public:
    GripHandle(Qt::Orientation orientation, QSplitter* parent)
        : QSplitterHandle(orientation, parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        const QRectF grip = NativePanelSplitView::gripRect(size(), orientation());
        if (grip.isEmpty())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(continuousCornerPath(grip, 1), withAlpha(NativePalette::separator().resolve(), 0.7));
    }
};

} // namespace

NativePanelSplitView::NativePanelSplitView(Qt::Orientation orientation, QWidget* parent)
    : QSplitter(orientation, parent) {
    setChildrenCollapsible(false);
    setHandleWidth(kDividerThickness);
}

void NativePanelSplitView::setHidesDividerWhen(std::function<bool()> rule) {
    hidesDividerWhen_ = std::move(rule);
    refreshDivider();
}

int NativePanelSplitView::dividerThickness() const {
    // The rule is tested before it is called, because calling an empty std::function throws.
    return hidesDividerWhen_ && hidesDividerWhen_() ? 0 : kDividerThickness;
}

void NativePanelSplitView::refreshDivider() {
    const int thickness = dividerThickness();
    // This runs inside layout and resize events, and setHandleWidth itself asks for a new layout,
    // so an unchanged width is not written again.
    if (handleWidth() != thickness)
        setHandleWidth(thickness);
}

QRectF NativePanelSplitView::gripRect(const QSizeF& size, Qt::Orientation orientation) {
    const QSizeF grip = orientation == Qt::Horizontal ? QSizeF(2, 32) : QSizeF(32, 2);
    if (size.width() <= 0 || size.height() <= 0)
        return {};
    // A 12 × 400 handle between side-by-side panes gets its 2 × 32 grip at (5, 184).
    return QRectF(QPointF((size.width() - grip.width()) / 2, (size.height() - grip.height()) / 2), grip);
}

QSplitterHandle* NativePanelSplitView::createHandle() {
    return new GripHandle(orientation(), this);
}

void NativePanelSplitView::resizeEvent(QResizeEvent* event) {
    // The width is settled first, so that the base class divides the new size with the right
    // handle width.
    refreshDivider();
    QSplitter::resizeEvent(event);
}

bool NativePanelSplitView::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show)
        refreshDivider();
    return QSplitter::event(event);
}

} // namespace zav
