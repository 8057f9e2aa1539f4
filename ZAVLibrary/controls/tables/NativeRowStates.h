#pragma once

#include "controls/tables/NativeSoundRow.h"

#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>

#include <functional>
#include <map>
#include <memory>

class QAbstractItemView;
class QAbstractItemModel;
class QEvent;

namespace zav {

class NativeHoverRouter;

// The row painters of one list: one `NativeSoundRow` per visible row (keyed by the row's first-column
// index, following the row when rows are inserted or removed), the row under the pointer, and the
// selection each row shows. Rows are made when first painted or hovered and dropped once scrolled away
// and at rest. The list owns it and paints `paintRow` before each row's cells. Main thread only.
class NativeRowStates final : public QObject {
public:
    using StyleFor = std::function<NativeSoundRow::Style(const QModelIndex& row)>;

    explicit NativeRowStates(QAbstractItemView& view);
    ~NativeRowStates() override;

    // The style of every row (plain when unset); rows already made take a new style at once.
    void setStyleFor(StyleFor styleFor);
    NativeSoundRow::Style styleOf(const QModelIndex& row) const;

    // The painter of `row` (any index of it), made when missing; none for an invalid index.
    NativeSoundRow* row(const QModelIndex& row);
    NativeSoundRow* existing(const QModelIndex& row) const;
    std::size_t count() const { return rows_.size(); }

    // The row the pointer is over (invalid: none). Routed like a tracker's hover: the old row leaves,
    // the new one enters.
    QModelIndex hoveredRow() const { return hovered_; }
    void setHoveredRow(const QModelIndex& row);

    // The row under the pointer: none unless the list's window is the active one, the pointer lies in
    // the visible part of the list's viewport and the widget there is the viewport or inside it.
    QModelIndex rowUnderPointer() const;

    // Every row takes its selection from the list's selection model.
    void refreshSelection();

    // Paints the background, selection and hover of `row` across the viewport's width.
    void paintRow(QPainter& painter, const QModelIndex& row);
    // The row's rectangle in the viewport: the full viewport width at the row's height.
    QRect rowRect(const QModelIndex& row) const;

    // Drops the rows that are out of view, not hovered and not fading.
    void prune();

    // ---- Hover of the list: the list routes the hover of the views inside its rows as `router` ----

    // Re-reads the row and the views under the pointer; `leaving` ends all hover.
    void refreshHover(NativeHoverRouter& router, bool leaving);
    // Queues one `refreshHover` for the next turn of the event loop (more requests in the same turn are
    // one), so hover follows the content after a scroll.
    void scheduleHoverRefresh(NativeHoverRouter& router);
    bool hoverRefreshScheduled() const { return hoverScheduled_; }
    int hoverRefreshCount() const { return hoverRefreshes_; }
    // After the list's own viewport event: the pointer entering or moving refreshes the hover, leaving
    // ends it; with `activation`, the window's activation and deactivation do the same.
    void followViewportEvent(NativeHoverRouter& router, const QEvent& event, bool activation);

private:
    void watch(QAbstractItemModel* model);
    void rekey();
    void clear();
    void repaint(const QPersistentModelIndex& row) const;
    QModelIndex key(const QModelIndex& row) const;

    QAbstractItemView& view_;
    bool hoverScheduled_ = false;
    int hoverRefreshes_ = 0;
    StyleFor styleFor_;
    std::map<QPersistentModelIndex, std::unique_ptr<NativeSoundRow>> rows_;
    QPersistentModelIndex hovered_;
    QPointer<QAbstractItemModel> model_;
    QList<QMetaObject::Connection> connections_;
};

// The delegate of the application's lists: cells keep their normal look in selected and hovered rows
// and draw no focus rectangle; the row painters show selection and hover.
class NativeRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

} // namespace zav
