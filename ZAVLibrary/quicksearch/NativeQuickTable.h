#pragma once

#include "controls/NativeTableScrollView.h"
#include "quicksearch/QuickSearchResults.h"

#include <QTableView>

#include <functional>
#include <vector>

// The quick search list: a one-column table over the controller's rows. It never takes the keyboard
// (the field keeps it); rows are 52 high, dividers 32 and not selectable. Main thread only.
namespace zav {

// The table's model: its rows are the controller's content as `QuickRows` maps it.
class NativeQuickTableModel final : public NativeRowSyncModel {
public:
    NativeQuickTableModel(const QuickSearchContent& content, QObject* parent = nullptr);

    std::optional<int> wantedRowCount() const override;
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 1; }
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The mapping of the content as it is now.
    QuickRows rows() const { return QuickRows(content_); }

private:
    const QuickSearchContent& content_;
};

class NativeQuickTable final : public QTableView {
    Q_OBJECT

public:
    NativeQuickTable(const QuickSearchContent& content, QWidget* parent = nullptr);

    NativeQuickTableModel& quickModel() const { return *model_; }
    // The selected rows in ascending order.
    std::vector<int> selectedRows() const;
    // Replaces the selection (rows that cannot be selected are left out) and scrolls the first into view.
    void selectRows(const std::vector<int>& rows);
    // Gives every row its height again (after the content changed).
    void updateRowHeights();

    // A click on a row, with its modifiers (the list's action).
    std::function<void(int row, Qt::KeyboardModifiers modifiers)> onClick;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    NativeQuickTableModel* model_;
};

} // namespace zav
