#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <set>
#include <utility>

class QTableView;
class QWidget;

// Cell views for long tables: the cells of the rows in view (and a few around them) are real widgets,
// made by `make` when a row scrolls in and dropped when it is far out, so a table of 100,000 rows holds
// only a screenful. `reload` makes every shown cell anew (after the rows' data changed). Main thread only.
namespace zav {

class VisibleCellWidgets final : public QObject {
public:
    // `make` answers the view of a cell, or none for a cell without one; the table takes it.
    using Factory = std::function<QWidget*(int row, int column)>;

    VisibleCellWidgets(QTableView& table, Factory make);

    void reload();
    // Makes the missing cells of the rows in view and drops those far away.
    void update();
    // How many rows have cell views now.
    std::size_t liveRows() const { return rows_.size(); }
    const std::set<int>& rows() const { return rows_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void drop(int row);
    std::pair<int, int> rowsInView() const;

    QPointer<QTableView> table_;
    Factory make_;
    std::set<int> rows_;
};

} // namespace zav
