/*
 * Keeps widgets on the table rows near the viewport. Scrolling, resizing and showing lead to
 * update, which drops far rows and makes missing ones. rows_ records the rows already handled and
 * update skips those, so after a model reset, which discards the widgets, the owner must call
 * reload.
 */
#include "maintenance/views/VisibleCellWidgets.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>
#include <vector>

namespace zav {
namespace {

constexpr int kRowsAround = 4;

} // namespace

VisibleCellWidgets::VisibleCellWidgets(QTableView& table, Factory make)
    : QObject(&table)
    , table_(&table)
    , make_(std::move(make)) {
    table.viewport()->installEventFilter(this);
    connect(table.verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { update(); });
}

std::pair<int, int> VisibleCellWidgets::rowsInView() const {
    QAbstractItemModel* model = table_ ? table_->model() : nullptr;
    if (model == nullptr || model->rowCount() == 0) {
        // An empty range: first lies above last, so the loop in update makes nothing.
        return {0, -1};
    }
    const int last = model->rowCount() - 1;
    int top = table_->rowAt(0);
    int bottom = table_->rowAt(table_->viewport()->height() - 1);
    top = top < 0 ? 0 : top;
    // rowAt gives -1 below the last row, as when the rows do not fill the viewport. With rows 10
    // to 20 of 100 in view the result is 6 to 24.
    bottom = bottom < 0 ? last : bottom;
    return {std::max(0, top - kRowsAround), std::min(last, bottom + kRowsAround)};
}

void VisibleCellWidgets::drop(int row) {
    QAbstractItemModel* model = table_->model();
    if (row < model->rowCount()) {
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex index = model->index(row, column);
            if (QWidget* widget = table_->indexWidget(index)) {
                table_->setIndexWidget(index, nullptr);
                // Deferred, because a button inside this cell may be running the handler that led
                // here.
                widget->deleteLater();
            }
        }
    }
    rows_.erase(row);
}

void VisibleCellWidgets::reload() {
    if (!table_ || table_->model() == nullptr) {
        return;
    }
    // A copy, since drop erases from rows_ during the loop.
    const std::vector<int> rows(rows_.begin(), rows_.end());
    for (int row : rows) {
        drop(row);
    }
    rows_.clear();
    update();
}

void VisibleCellWidgets::update() {
    if (!table_ || table_->model() == nullptr) {
        return;
    }
    QAbstractItemModel* model = table_->model();
    const auto [first, last] = rowsInView();
    std::vector<int> far;
    for (int row : rows_) {
        // The extra margin avoids remaking cells on small scrolls: with a range of 6 to 24, rows 2
        // to 28 stay.
        if (row < first - kRowsAround || row > last + kRowsAround || row >= model->rowCount()) {
            far.push_back(row);
        }
    }
    for (int row : far) {
        drop(row);
    }
    for (int row = first; row <= last; ++row) {
        if (rows_.contains(row)) {
            continue;
        }
        for (int column = 0; column < model->columnCount(); ++column) {
            if (QWidget* widget = make_(row, column)) {
                table_->setIndexWidget(model->index(row, column), widget);
            }
        }
        // Recorded even if the factory gave no widget, so it is not asked again on each scroll.
        rows_.insert(row);
    }
}

bool VisibleCellWidgets::eventFilter(QObject* watched, QEvent* event) {
    // The event's type first: while the table is being destroyed its viewport still sends events here,
    // and the table must not be touched then (not even as a QTableView).
    if ((event->type() == QEvent::Resize || event->type() == QEvent::Show) && table_ && watched == table_->viewport()) {
        update();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace zav
