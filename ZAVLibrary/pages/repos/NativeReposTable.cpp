/*
 * Adapts one repository table to Qt: the model answers column count, headers, flags and accessible
 * text, while the view maps column identifiers to positions and passes a drag start to a stored
 * callback. A model column number is a position in repoColumns for the table's kind, so model and
 * view agree only when both are made with the same kind. Row data stays outside and is asked for
 * through the model's two functions.
 */
#include "pages/repos/NativeReposTable.h"

#include "platform/StoredCallback.h"

namespace zav {

NativeReposTableModel::NativeReposTableModel(RepoTable kind, std::function<int()> rowCount,
                                             std::function<std::string(int, const std::string&)> text,
                                             QObject* parent)
    : NativeRowSyncModel(parent)
    , kind_(kind)
    , rowCount_(std::move(rowCount))
    , text_(std::move(text)) {}

int NativeReposTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(repoColumns(kind_).size());
}

QVariant NativeReposTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::AccessibleTextRole && role != Qt::DisplayRole) ||
        index.column() >= columnCount()) {
        return {};
    }
    // Rows are drawn by the page's cell views; only assistive technology reads the text.
    if (role == Qt::DisplayRole) {
        return {};
    }
    // The identifier is passed on, not the position, because one position means different things
    // per table: column 1 is author in results, wave in downloads and duration in cloud.
    const std::string column = repoColumns(kind_)[static_cast<std::size_t>(index.column())].id;
    return QString::fromStdString(text_(index.row(), column));
}

QVariant NativeReposTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) {
        return {};
    }
    const RepoColumnSpec& spec = repoColumns(kind_)[static_cast<std::size_t>(section)];
    if (role == Qt::DisplayRole) {
        return QString::fromUtf8(spec.title);
    }
    if (role == NativeTableHeaderView::kIdentifierRole) {
        return QString::fromUtf8(spec.id);
    }
    return {};
}

Qt::ItemFlags NativeReposTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (kind_ == RepoTable::downloads) {
        flags |= Qt::ItemIsDragEnabled;
    }
    return flags;
}

NativeReposTable::NativeReposTable(RepoTable kind, QWidget* parent)
    : NativeTableView(parent)
    , kind_(kind) {}

int NativeReposTable::columnIndex(const std::string& id) const {
    const auto& columns = repoColumns(kind_);
    for (std::size_t index = 0; index < columns.size(); ++index) {
        if (id == columns[index].id) {
            return static_cast<int>(index);
        }
    }
    return -1;
}

// A number outside the table, including the -1 that columnIndex gives for an unknown identifier,
// yields "name".
std::string NativeReposTable::columnID(int column) const {
    const auto& columns = repoColumns(kind_);
    return column >= 0 && column < static_cast<int>(columns.size()) ? columns[static_cast<std::size_t>(column)].id
                                                                    : std::string("name");
}

// Replaces Qt's own drag, which would build its data from the model; the offered actions are
// ignored here.
void NativeReposTable::startDrag(Qt::DropActions) {
    callStored(onStartDrag);
}

} // namespace zav
