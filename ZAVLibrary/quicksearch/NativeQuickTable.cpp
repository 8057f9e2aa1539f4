#include "quicksearch/NativeQuickTable.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>

namespace zav {

NativeQuickTableModel::NativeQuickTableModel(const QuickSearchContent& content, QObject* parent)
    : NativeRowSyncModel(parent)
    , content_(content) {}

std::optional<int> NativeQuickTableModel::wantedRowCount() const {
    return QuickRows(content_).count();
}

QVariant NativeQuickTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole) {
        return {};
    }
    const auto row = rows().row(index.row());
    if (!row) {
        return {};
    }
    switch (row->kind) {
    case QuickRow::Kind::suggestion:
        return QString::fromStdString(content_.suggestions[static_cast<std::size_t>(row->index)].name);
    case QuickRow::Kind::sound:
        return QString::fromStdString(content_.results[static_cast<std::size_t>(row->index)].name);
    case QuickRow::Kind::divider:
        return QString::fromStdString(dividerText(row->divider, index.row()));
    }
    return {};
}

Qt::ItemFlags NativeQuickTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    return rows().selectable(index.row()) ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemIsEnabled;
}

NativeQuickTable::NativeQuickTable(const QuickSearchContent& content, QWidget* parent)
    : QTableView(parent)
    , model_(new NativeQuickTableModel(content, this)) {
    setObjectName(QStringLiteral("quickSearchTable"));
    setModel(model_);
    setFocusPolicy(Qt::NoFocus);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setShowGrid(false);
    setFrameShape(QFrame::NoFrame);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    horizontalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(QuickRows::kDividerHeight);
    verticalHeader()->setDefaultSectionSize(QuickRows::kRowHeight);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
}

std::vector<int> NativeQuickTable::selectedRows() const {
    std::vector<int> rows;
    if (selectionModel() == nullptr) {
        return rows;
    }
    for (const QModelIndex& index : selectionModel()->selectedRows()) {
        rows.push_back(index.row());
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

void NativeQuickTable::selectRows(const std::vector<int>& rows) {
    QItemSelection selection;
    const QuickRows map = model_->rows();
    for (const int row : rows) {
        if (row < model_->rowCount() && map.selectable(row)) {
            selection.select(model_->index(row, 0), model_->index(row, 0));
        }
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (!selection.isEmpty()) {
        const QModelIndex first = selection.indexes().front();
        selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    }
}

void NativeQuickTable::updateRowHeights() {
    const QuickRows map = model_->rows();
    const int rows = std::min(model_->rowCount(), map.count());
    for (int row = 0; row < rows; ++row) {
        setRowHeight(row, map.height(row));
    }
}

void NativeQuickTable::mouseReleaseEvent(QMouseEvent* event) {
    QTableView::mouseReleaseEvent(event);
    const int row = rowAt(event->position().toPoint().y());
    if (event->button() == Qt::LeftButton && row >= 0 && onClick) {
        onClick(row, event->modifiers());
    }
}

} // namespace zav
