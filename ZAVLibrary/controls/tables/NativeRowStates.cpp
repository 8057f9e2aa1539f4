/*
 * Keeps one NativeSoundRow painter per row of an item view, made on first request and stored under
 * the row's persistent column 0 index. row() and setHoveredRow() call watch() first, which drops
 * the painters of a former model. Selection and hover are pushed into painters that exist, and
 * row() gives the current values to one made later. Hover requests come in through
 * followViewportEvent() or scheduleHoverRefresh() and end in refreshHover(), which sets the row,
 * informs the router and prunes painters no longer needed.
 */
#include "controls/tables/NativeRowStates.h"

#include "controls/events/NativeHoverTracker.h"
#include "design/NativePalette.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCursor>
#include <QPainter>
#include <QTimer>

namespace zav {

NativeRowStates::NativeRowStates(QAbstractItemView& view)
    : QObject(&view)
    , view_(view) {}

NativeRowStates::~NativeRowStates() = default;

void NativeRowStates::setStyleFor(StyleFor styleFor) {
    styleFor_ = std::move(styleFor);
    // Only painters already made need the new style; row() asks styleOf() for later ones.
    for (auto& [index, row] : rows_) {
        row->setStyle(styleOf(index));
    }
    view_.viewport()->update();
}

NativeSoundRow::Style NativeRowStates::styleOf(const QModelIndex& row) const {
    return styleFor_ && row.isValid() ? styleFor_(row) : NativeSoundRow::Style{};
}

QModelIndex NativeRowStates::key(const QModelIndex& row) const {
    // Any cell leads to its row's first column, so a row cannot get two painters.
    return row.isValid() ? row.sibling(row.row(), 0) : QModelIndex();
}

void NativeRowStates::watch(QAbstractItemModel* model) {
    if (model_ == model) {
        return;
    }
    for (const auto& connection : connections_) {
        QObject::disconnect(connection);
    }
    connections_.clear();
    // Painters and hovered index belong to the former model, so they go before the new one is
    // recorded.
    clear();
    model_ = model;
    if (model == nullptr) {
        return;
    }
    // Row painters follow their rows through insertions and removals; a reset drops them all.
    const auto rekeyed = [this] { rekey(); };
    connections_ << connect(model, &QAbstractItemModel::rowsInserted, this, rekeyed)
                 << connect(model, &QAbstractItemModel::rowsRemoved, this, rekeyed)
                 << connect(model, &QAbstractItemModel::rowsMoved, this, rekeyed)
                 << connect(model, &QAbstractItemModel::layoutChanged, this, rekeyed)
                 << connect(model, &QAbstractItemModel::modelReset, this, [this] { clear(); })
                 << connect(model, &QObject::destroyed, this, [this] { clear(); });
}

void NativeRowStates::rekey() {
    // Persistent indexes moved with their rows, so the map's order may be stale: rebuild it.
    std::map<QPersistentModelIndex, std::unique_ptr<NativeSoundRow>> rows;
    for (auto& [index, row] : rows_) {
        // Painters of removed rows are dropped here, as their index is now invalid. The others are
        // moved, not remade, so their hover and running animations carry over.
        if (index.isValid() && index.column() == 0) {
            rows.emplace(index, std::move(row));
        }
    }
    rows_ = std::move(rows);
    if (!hovered_.isValid()) {
        hovered_ = QPersistentModelIndex();
    }
}

void NativeRowStates::clear() {
    rows_.clear();
    hovered_ = QPersistentModelIndex();
}

NativeSoundRow* NativeRowStates::existing(const QModelIndex& row) const {
    // The view may have changed models since the last watch(), and the map then still holds rows
    // of the former one.
    if (view_.model() != model_ || !row.isValid()) {
        return nullptr;
    }
    const auto found = rows_.find(QPersistentModelIndex(key(row)));
    return found == rows_.end() ? nullptr : found->second.get();
}

NativeSoundRow* NativeRowStates::row(const QModelIndex& row) {
    watch(view_.model());
    const QModelIndex first = key(row);
    // An index of some other model gets no painter, so callers have to expect null.
    if (!first.isValid() || first.model() != view_.model()) {
        return nullptr;
    }
    if (NativeSoundRow* found = existing(first)) {
        return found;
    }
    // The callback holds a persistent index, so a later repaint goes to where the row is by then
    // and not to where it was when the painter was made.
    const QPersistentModelIndex persistent(first);
    auto made =
        std::make_unique<NativeSoundRow>(view_, styleOf(first), [this, persistent] { repaint(persistent); });
    NativeSoundRow* result = made.get();
    rows_.emplace(persistent, std::move(made));
    // Selection and hover may have been set before this painter existed, so it takes them over
    // now.
    if (view_.selectionModel() != nullptr) {
        result->setSelected(view_.selectionModel()->isSelected(first));
    }
    result->setHovered(hovered_.isValid() && QModelIndex(hovered_) == first);
    return result;
}

void NativeRowStates::setHoveredRow(const QModelIndex& rowIndex) {
    watch(view_.model());
    const QModelIndex next = key(rowIndex);
    // Moves within one row end here; so do repeated calls with no row under the pointer.
    if (QModelIndex(hovered_) == next && hovered_.isValid() == next.isValid()) {
        return;
    }
    if (NativeSoundRow* old = existing(hovered_)) {
        old->setHovered(false);
    }
    // Stored before row() is called, since that reads hovered_ when it has to make the painter.
    hovered_ = QPersistentModelIndex(next);
    if (NativeSoundRow* now = row(next)) {
        now->setHovered(true);
    }
}

QModelIndex NativeRowStates::rowUnderPointer() const {
    QWidget* viewport = view_.viewport();
    QWidget* window = view_.window();
    // Rows of a window that is not active show no hover.
    if (window == nullptr || window != QApplication::activeWindow() || view_.parentWidget() == nullptr) {
        return {};
    }
    const QPoint global = QCursor::pos();
    const QPoint point = viewport->mapFromGlobal(global);
    if (!visibleRect(*viewport).contains(point)) {
        return {};
    }
    QWidget* hit = widgetAt(*window, window->mapFromGlobal(global));
    // Something lying over the list can be what the pointer is really on. The viewport itself or a
    // widget inside it, such as a cell, still counts as the row.
    if (hit == nullptr || (hit != viewport && !viewport->isAncestorOf(hit))) {
        return {};
    }
    return key(view_.indexAt(point));
}

void NativeRowStates::refreshSelection() {
    QItemSelectionModel* selection = view_.selectionModel();
    for (auto& [index, row] : rows_) {
        // A null selection model clears the selected look of the painters.
        row->setSelected(selection != nullptr && index.isValid() && selection->isSelected(index));
    }
}

QRect NativeRowStates::rowRect(const QModelIndex& row) const {
    const QRect cell = view_.visualRect(key(row));
    // Only the vertical extent comes from the cell; the row spans the viewport from x 0, whatever
    // the column's width.
    return {0, cell.y(), view_.viewport()->width(), cell.height()};
}

void NativeRowStates::paintRow(QPainter& painter, const QModelIndex& rowIndex) {
    if (NativeSoundRow* painted = row(rowIndex)) {
        painted->paint(painter, rowRect(rowIndex));
    }
}

void NativeRowStates::repaint(const QPersistentModelIndex& row) const {
    // The row may have been removed, or the view given another model, since the painter got this
    // callback.
    if (row.isValid() && row.model() == view_.model()) {
        view_.viewport()->update(rowRect(row));
    }
}

void NativeRowStates::prune() {
    const QRect visible = view_.viewport()->rect();
    for (auto entry = rows_.begin(); entry != rows_.end();) {
        // Off-screen rows are dropped unless hovered or still fading. Nothing is lost by that,
        // because row() makes the painter again with its current style, selection and hover.
        const bool keep =
            entry->first.isValid() && (entry->second->isHovered() || entry->second->hasHoverAnimation() ||
                                       rowRect(entry->first).intersects(visible));
        // erase() returns the entry after the removed one, which keeps the loop going without
        // using an invalid iterator.
        entry = keep ? std::next(entry) : rows_.erase(entry);
    }
}

void NativeRowDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    // With these flags left in, the style would draw its own highlight and focus marks over the
    // row painter's.
    option->state &= ~(QStyle::State_Selected | QStyle::State_MouseOver | QStyle::State_HasFocus);
    // Cell text follows the appearance unless the model gives its own colour.
    if (!index.data(Qt::ForegroundRole).isValid()) {
        const QColor text = NativePalette::textPrimary().resolve(NativePalette::currentAppearance());
        option->palette.setColor(QPalette::Text, text);
        option->palette.setColor(QPalette::HighlightedText, text);
    }
}

void NativeRowStates::refreshHover(NativeHoverRouter& router, bool leaving) {
    ++hoverRefreshes_;
    setHoveredRow(leaving ? QModelIndex() : rowUnderPointer());
    if (leaving) {
        router.routeHover({});
    } else {
        router.routeHoverUnderPointer(view_);
    }
    // Comes last so that it judges rows by the hover just set; a row the pointer has left may be
    // dropped once it is off screen and has no fade.
    prune();
}

void NativeRowStates::scheduleHoverRefresh(NativeHoverRouter& router) {
    // Requests made before the timer fires share one refresh: ten scroll steps in a row lead to
    // one.
    if (hoverScheduled_) {
        return;
    }
    hoverScheduled_ = true;
    // The rows are the list's child: while they live, so does the list that is the router.
    QTimer::singleShot(0, [rows = QPointer<NativeRowStates>(this), router = &router] {
        if (rows) {
            // Cleared before the refresh, so a request made during it schedules another one.
            rows->hoverScheduled_ = false;
            rows->refreshHover(*router, false);
        }
    });
}

void NativeRowStates::followViewportEvent(NativeHoverRouter& router, const QEvent& event, bool activation) {
    switch (event.type()) {
    case QEvent::MouseMove:
    case QEvent::Enter:
        refreshHover(router, false);
        break;
    case QEvent::WindowActivate:
        // The caller chooses through this flag whether gaining or losing the active window changes
        // hover; for a view passing false these two events do nothing.
        if (activation) {
            refreshHover(router, false);
        }
        break;
    case QEvent::Leave:
        refreshHover(router, true);
        break;
    case QEvent::WindowDeactivate:
        if (activation) {
            refreshHover(router, true);
        }
        break;
    default:
        break;
    }
}

} // namespace zav
