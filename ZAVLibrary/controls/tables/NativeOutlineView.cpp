/*
 * Shows a tree as full-width rows whose backgrounds and hover come from NativeRowStates, while
 * this class adds the chevron, the context menu and the fitting of the column. Viewport events and
 * scrolling go to the base class first and then to rows_, which works out the hovered row.
 * Selection changes reach both the row painters and the sidebar cells through one connection,
 * remade whenever the selection model is set. A row is drawn from the bottom up: background,
 * content, chevron.
 */
#include "controls/tables/NativeOutlineView.h"

#include "controls/menus/NativeCommandMenu.h"
#include "controls/tables/NativeSidebarCell.h"
#include "design/NativeIcons.h"
#include "design/NativePalette.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <cmath>

namespace zav {

QRectF outlineDisclosureFrame(const QRectF& rowRect) {
    // For a row 200 wide and 28 high at y 100, the square starts at (178, 107) and ends at x 192,
    // 8 short of the row's edge.
    return {rowRect.right() - 22, rowRect.center().y() - 7, 14, 14};
}

QRectF outlineDisclosureHitFrame(const QRectF& rowRect) {
    return outlineDisclosureFrame(rowRect).adjusted(-4, -4, 4, 4);
}

NativeOutlineView::NativeOutlineView(QWidget* parent)
    : QTreeView(parent)
    , rows_(new NativeRowStates(*this)) {
    // The delegate takes the selected, hover and focus states out of the cell options, which
    // leaves those looks to the row painters.
    setItemDelegate(new NativeRowDelegate(this));
    setHeaderHidden(true);
    setIndentation(0);
    setRootIsDecorated(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    // Without tracking, moves arrive only while a button is held, and hover could not follow the
    // pointer.
    viewport()->setMouseTracking(true);
    header()->setStretchLastSection(false);
    QPalette palette = this->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        // The view's own highlight and base are made transparent so that they do not cover the row
        // backgrounds.
        palette.setColor(group, QPalette::Highlight, Qt::transparent);
        palette.setColor(group, QPalette::HighlightedText, palette.color(group, QPalette::Text));
        palette.setColor(group, QPalette::Base, Qt::transparent);
    }
    setPalette(palette);
    // The outline never scrolls sideways.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // Setting 0 from here emits valueChanged once more, and the check ends it there.
        if (value != 0) {
            horizontalScrollBar()->setValue(0);
        }
    });
}

NativeOutlineView::~NativeOutlineView() = default;

void NativeOutlineView::setModel(QAbstractItemModel* model) {
    QTreeView::setModel(model);
    // Hands the current selection model to the override below, which skips the base call for a
    // model already in place and just remakes the connection.
    setSelectionModel(selectionModel());
    fitColumn();
}

void NativeOutlineView::setSelectionModel(QItemSelectionModel* selectionModel) {
    if (selectionModel != this->selectionModel()) {
        QTreeView::setSelectionModel(selectionModel);
    }
    // Without this, setting the same selection model twice would leave two connections and run the
    // refresh twice per change.
    QObject::disconnect(selectionConnection_);
    if (selectionModel != nullptr) {
        selectionConnection_ = connect(selectionModel, &QItemSelectionModel::selectionChanged, this, [this] {
            rows_->refreshSelection();
            applySelectionToCells();
        });
    }
    rows_->refreshSelection();
}

void NativeOutlineView::applySelectionToCells() {
    if (model() == nullptr) {
        return;
    }
    // Sidebar cells colour themselves: white in a selected row.
    for (QModelIndex index = indexAt(QPoint(1, 1)); index.isValid(); index = indexBelow(index)) {
        if (auto* cell = qobject_cast<NativeSidebarCell*>(indexWidget(index))) {
            cell->applySelectionColours(selectionModel()->isSelected(index));
        }
        // Checked after the cell is handled, so the walk ends just past the bottom edge instead of
        // going through the whole tree.
        if (visualRect(index).top() > viewport()->height()) {
            break;
        }
    }
}

QRect NativeOutlineView::rowRect(const QModelIndex& index) const {
    return rows_->rowRect(index);
}

QRectF NativeOutlineView::disclosureFrame(const QModelIndex& index) const {
    // Children are asked of column 0, whichever column the index is in, because tree models hang
    // them there by convention.
    if (!index.isValid() || model() == nullptr || !model()->hasChildren(index.sibling(index.row(), 0))) {
        return {};
    }
    return outlineDisclosureFrame(rowRect(index));
}

bool NativeOutlineView::isDisclosureHit(const QModelIndex& index, QPoint viewportPoint) const {
    const QRectF frame = disclosureFrame(index);
    // The empty check must come first: an empty frame grown by 4 would be an 8 by 8 square around
    // the viewport's origin, and clicks near the top left corner would count as hits.
    return !frame.isEmpty() && frame.adjusted(-4, -4, 4, 4).contains(viewportPoint);
}

void NativeOutlineView::fitColumn() {
    if (header()->count() > 0 && std::abs(header()->sectionSize(0) - viewport()->width()) > 0) {
        header()->resizeSection(0, viewport()->width());
    }
}

void NativeOutlineView::resizeEvent(QResizeEvent* event) {
    QTreeView::resizeEvent(event);
    fitColumn();
    horizontalScrollBar()->setValue(0);
}

void NativeOutlineView::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    // rows_ points to a non-const object, so this const method can still have a missing row
    // painter made.
    auto* rows = rows_;
    const QRect rect(0, option.rect.y(), viewport()->width(), option.rect.height());
    if (NativeSoundRow* row = rows->row(index)) {
        row->paint(*painter, rect);
    }
    if (indexWidget(index) == nullptr) {
        QTreeView::drawRow(painter, option, index); // a cell view draws its own content
    }
    const QRectF chevron = disclosureFrame(index);
    if (!chevron.isEmpty()) {
        // Right when collapsed, down when expanded; white on a selected sidebar pill.
        const Appearance appearance = NativePalette::currentAppearance();
        const bool selected = selectionModel() != nullptr && selectionModel()->isSelected(index);
        const NativeSoundRow::Style style = rows->styleOf(index);
        const QColor ink = selected && style.sidebar ? QColor(Qt::white)
                                                     : NativePalette::textSecondary().resolve(appearance);
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        // The symbol points down as drawn; a quarter turn anticlockwise about its centre makes it
        // point right.
        if (!isExpanded(index)) {
            const QPointF centre = chevron.center();
            painter->translate(centre);
            painter->rotate(-90);
            painter->translate(-centre);
        }
        drawIcon(*painter, chevron.adjusted(2, 2, -2, -2), drawTintedImage(symbolImage("chevron.down"), ink));
        painter->restore();
    }
}

void NativeOutlineView::mousePressEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    const QModelIndex index = indexAt(point);
    // A press on the chevron does not reach the base class, so toggling a row leaves the selection
    // alone. A point below the last row gives an invalid index, which has no chevron.
    if (event->button() == Qt::LeftButton && isDisclosureHit(index, point)) {
        setExpanded(index, !isExpanded(index));
        event->accept();
        return;
    }
    QTreeView::mousePressEvent(event);
}

void NativeOutlineView::contextMenuEvent(QContextMenuEvent* event) {
    if (contextMenu_.isNull()) {
        QTreeView::contextMenuEvent(event);
        return;
    }
    event->accept();
    // The menu event carries a global position, while indexAt() expects viewport coordinates.
    const QPoint point = viewport()->mapFromGlobal(event->globalPos());
    const QModelIndex index = indexAt(point);
    int row = -1;
    if (index.isValid()) {
        row = 0;
        // indexAbove() steps through rows as displayed, across levels and without collapsed
        // children, so the third displayed row gets 2.
        for (QModelIndex above = indexAbove(index); above.isValid(); above = indexAbove(above)) {
            ++row;
        }
    }
    contextRow_ = row;
    contextIndex_ = QPersistentModelIndex(index);
    const QPointer<NativeOutlineView> self(this);
    presentActionsMenu(*contextMenu_, *this, window()->mapFromGlobal(event->globalPos()), false,
                       NativeInputOrigin::pointer);
    // The view may be destroyed while the menu is being presented, and then its members must not
    // be touched.
    if (self) {
        contextRow_.reset();
        contextIndex_ = QPersistentModelIndex();
    }
}

bool NativeOutlineView::viewportEvent(QEvent* event) {
    const bool result = QTreeView::viewportEvent(event);
    // The base class handles the event first. The false leaves window activation and deactivation
    // out of hover tracking for this view.
    rows_->followViewportEvent(*this, *event, false);
    return result;
}

void NativeOutlineView::scrollContentsBy(int dx, int dy) {
    QTreeView::scrollContentsBy(dx, dy);
    // Scrolling changes the row under a pointer that has not moved, and no mouse event reports
    // that.
    scheduleHoverRefresh();
}

void NativeOutlineView::scheduleHoverRefresh() {
    rows_->scheduleHoverRefresh(*this);
}

void NativeOutlineView::refreshHover(bool leaving) {
    rows_->refreshHover(*this, leaving);
}

} // namespace zav
