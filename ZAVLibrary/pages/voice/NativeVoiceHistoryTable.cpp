/*
 * Turns clicks, drags and scrolling on the voice list into calls of its owner's callbacks, and
 * gives the view a model that stores no rows. A press notes its row and click count, and the
 * release reports them. The model asks its callbacks for the row count, tooltips and drag data
 * each time, so reload() must follow a change of the list behind them.
 */
#include "pages/voice/NativeVoiceHistoryTable.h"

#include "platform/StoredCallback.h"

#include <QMouseEvent>

#include <algorithm>
#include <set>

namespace zav {

NativeVoiceHistoryTable::NativeVoiceHistoryTable(QWidget* parent)
    : NativeTableView(parent) {
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::CopyAction);
}

void NativeVoiceHistoryTable::mousePressEvent(QMouseEvent* event) {
    clickCount_ = 1;
    pressedRow_ = rowAt(event->position().toPoint().y());
    NativeTableView::mousePressEvent(event);
}

void NativeVoiceHistoryTable::mouseDoubleClickEvent(QMouseEvent* event) {
    clickCount_ = 2;
    pressedRow_ = rowAt(event->position().toPoint().y());
    NativeTableView::mouseDoubleClickEvent(event);
}

void NativeVoiceHistoryTable::mouseReleaseEvent(QMouseEvent* event) {
    // The base class goes first, so onClick sees the selection as the click leaves it.
    NativeTableView::mouseReleaseEvent(event);
    const int row = rowAt(event->position().toPoint().y());
    // Pressing row 2 and releasing on row 3 reports nothing. Empty space gives -1 both times, so a
    // click there is reported as row -1.
    if (event->button() == Qt::LeftButton && onClick && row == pressedRow_) {
        onClick(row, event->modifiers(), clickCount_);
    }
    pressedRow_ = -1;
}

void NativeVoiceHistoryTable::startDrag(Qt::DropActions supportedActions) {
    callStored(onDragBegin);
    // Qt runs the drag inside this call until drop or cancel, so the callbacks enclose it. The
    // result of onDragBegin is not used.
    NativeTableView::startDrag(supportedActions);
    callStored(onDragEnd);
}

void NativeVoiceHistoryTable::scrollContentsBy(int dx, int dy) {
    NativeTableView::scrollContentsBy(dx, dy);
    callStored(onViewportChange);
}

void NativeVoiceHistoryTable::resizeEvent(QResizeEvent* event) {
    NativeTableView::resizeEvent(event);
    callStored(onViewportChange);
}

int VoiceHistoryTableModel::rowCount(const QModelIndex& parent) const {
    // A flat list: rows have no children, and an unset callback counts as empty.
    return parent.isValid() || !rows ? 0 : rows();
}

int VoiceHistoryTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 1;
}

QVariant VoiceHistoryTableModel::data(const QModelIndex& index, int role) const {
    if (role == Qt::ToolTipRole && toolTip && index.isValid()) {
        return toolTip(index.row());
    }
    return {};
}

Qt::ItemFlags VoiceHistoryTableModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled : Qt::NoItemFlags;
}

Qt::DropActions VoiceHistoryTableModel::supportedDragActions() const {
    return Qt::CopyAction | Qt::LinkAction;
}

QStringList VoiceHistoryTableModel::mimeTypes() const {
    return {QStringLiteral("text/uri-list")};
}

QMimeData* VoiceHistoryTableModel::mimeData(const QModelIndexList& indexes) const {
    // The set gives each row once, in ascending order.
    std::set<int> rows;
    for (const QModelIndex& index : indexes) {
        rows.insert(index.row());
    }
    if (!dragData || rows.empty()) {
        return nullptr;
    }
    // Qt takes ownership of the released pointer; a null result stays null.
    return dragData(std::vector<int>(rows.begin(), rows.end())).release();
}

void VoiceHistoryTableModel::reload() {
    beginResetModel();
    endResetModel();
}

} // namespace zav
