#pragma once

#include "controls/tables/NativeTableScrollView.h"
#include "controls/tables/NativeTableView.h"
#include "pages/repos/ReposColumns.h"

#include <functional>
#include <optional>
#include <string>

namespace zav {

// The rows of one repository table as Qt sees them: the page's list length and the table's columns. The
// cells are views the page places over the rows, so the model answers headers, flags and the texts that
// assistive technology reads.
class NativeReposTableModel final : public NativeRowSyncModel {
public:
    NativeReposTableModel(RepoTable kind, std::function<int()> rowCount,
                          std::function<std::string(int row, const std::string& column)> text,
                          QObject* parent = nullptr);

    std::optional<int> wantedRowCount() const override { return rowCount_(); }
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    RepoTable kind_;
    std::function<int()> rowCount_;
    std::function<std::string(int, const std::string&)> text_;
};

// One repository table: its kind, its column identifiers, and a drag start the page runs.
class NativeReposTable final : public NativeTableView {
    Q_OBJECT

public:
    explicit NativeReposTable(RepoTable kind, QWidget* parent = nullptr);

    RepoTable kind() const { return kind_; }
    // The column with identifier `id`, or -1.
    int columnIndex(const std::string& id) const;
    std::string columnID(int column) const;
    std::function<void()> onStartDrag;

protected:
    void startDrag(Qt::DropActions supportedActions) override;

private:
    RepoTable kind_;
};

} // namespace zav
