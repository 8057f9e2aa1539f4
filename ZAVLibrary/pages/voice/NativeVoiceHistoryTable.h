#pragma once

#include "controls/tables/NativeTableView.h"

#include <QAbstractTableModel>
#include <QMenu> // the table keeps its context menu by QPointer
#include <QMimeData>

#include <functional>
#include <memory>
#include <vector>

// The list of generated voices: one column of rows 40 high, several or no rows selected, rows dragged
// out to other applications as files. A click reports its row, modifiers and click count once the button
// is released; a drag holds the library folder open for its length. Main thread only.
namespace zav {

class NativeVoiceHistoryTable final : public NativeTableView {
    Q_OBJECT

public:
    explicit NativeVoiceHistoryTable(QWidget* parent = nullptr);

    std::function<void(int row, Qt::KeyboardModifiers modifiers, int clickCount)> onClick;
    std::function<bool()> onDragBegin;
    std::function<void()> onDragEnd;
    std::function<void()> onViewportChange;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int clickCount_ = 0;
    int pressedRow_ = -1;
};

// The rows of the list: a count and, for drags, the files of the rows.
class VoiceHistoryTableModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    std::function<int()> rows;
    std::function<QString(int row)> toolTip;
    std::function<std::unique_ptr<QMimeData>(const std::vector<int>& rows)> dragData;

    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDragActions() const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    void reload();
};

} // namespace zav
