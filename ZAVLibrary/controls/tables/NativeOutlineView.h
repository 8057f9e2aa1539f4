#pragma once

#include "controls/events/NativeHoverTracker.h"
#include "controls/tables/NativeRowStates.h"

#include <QPointer>
#include <QTreeView>

#include <optional>

class QMenu;

namespace zav {

// The chevron square of a row that has one (a 14 × 14 square, trailing edge 8 inside the row's,
// centred vertically), and the same grown by 4 on every side: the area a click toggles it in.
QRectF outlineDisclosureFrame(const QRectF& rowRect);
QRectF outlineDisclosureHitFrame(const QRectF& rowRect);

// The workspace sidebar's outline: cells span the whole row (levels are indented inside the cells),
// the disclosure chevron sits at the row's trailing edge, rows are `NativeSoundRow` painters, and a
// right click shows the application's command menu for the row under the pointer. The first column
// always takes the outline's width. Main thread only.
class NativeOutlineView : public QTreeView, public NativeHoverRouter {
    Q_OBJECT

public:
    explicit NativeOutlineView(QWidget* parent = nullptr);
    ~NativeOutlineView() override;

    void setContextMenu(QMenu* menu) { contextMenu_ = menu; }
    QMenu* contextMenu() const { return contextMenu_.data(); }
    // The visible row (-1 below the last) and its item a context menu is being prepared for; set only
    // while the menu's `aboutToShow` runs.
    std::optional<int> contextRow() const { return contextRow_; }
    QModelIndex contextIndex() const { return contextIndex_; }

    NativeRowStates& rows() { return *rows_; }

    // The full-width rectangle of the row of `index` in the viewport.
    QRect rowRect(const QModelIndex& index) const;
    // The chevron of `index`'s row; empty when the item has no children.
    QRectF disclosureFrame(const QModelIndex& index) const;
    // Whether `viewportPoint` lies on the chevron of `index`'s row grown by 4 on every side.
    bool isDisclosureHit(const QModelIndex& index, QPoint viewportPoint) const;

    void refreshHover(bool leaving = false);
    void scheduleHoverRefresh();

    void setModel(QAbstractItemModel* model) override;
    void setSelectionModel(QItemSelectionModel* selectionModel) override;

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;
    void drawBranches(QPainter*, const QRect&, const QModelIndex&) const override {}
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void fitColumn();
    void applySelectionToCells();

    QPointer<QMenu> contextMenu_;
    std::optional<int> contextRow_;
    QPersistentModelIndex contextIndex_;
    NativeRowStates* rows_; // a child
    QMetaObject::Connection selectionConnection_;
};

} // namespace zav
