/*
 * Connects a pool column's table to the column that owns its data and keeps a card widget over
 * each row in view. The coordinator holds no sounds: it forwards each request to its owner and
 * gives an empty or refusing answer when there is none. In the view, scrolls, resizes and geometry
 * updates all end in layoutCards, which queues cards that left the view and then asks the owner
 * for missing ones. Incoming drags are judged by takeDrag at every stage, and only a drop goes on
 * to the owner's acceptSoundDrop.
 */
#include "pages/organize/NativePoolTableCoordinator.h"

#include "pages/organize/NativePoolColumn.h"
#include "pages/organize/NativePoolSoundCell.h"

#include "delivery/views/SoundDragData.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>

namespace zav {

// Without an owner the count is a definite 0, not an absent value.
std::optional<int> NativePoolTableCoordinator::wantedRowCount() const {
    return owner_ ? owner_->rowCount() : 0;
}

QVariant NativePoolTableCoordinator::data(const QModelIndex& index, int role) const {
    // Checked against the owner's list as it is now, since an index may date from before the list
    // grew shorter.
    if (!owner_ || !index.isValid() || index.row() >= static_cast<int>(owner_->rows().size())) {
        return {};
    }
    if (role == Qt::AccessibleTextRole) {
        return QString::fromStdString(owner_->rows()[static_cast<std::size_t>(index.row())].name);
    }
    return {};
}

std::optional<NativeFileDragItem> NativePoolTableCoordinator::dragWriter(int row) const {
    return owner_ ? owner_->dragWriter(row) : std::nullopt;
}

void NativePoolTableCoordinator::beginSoundDrag() const {
    if (owner_) {
        owner_->beginSoundDrag();
    }
}

void NativePoolTableCoordinator::endSoundDrag() const {
    if (owner_) {
        owner_->endSoundDrag();
    }
}

bool NativePoolTableCoordinator::validateSoundDrop() const {
    return owner_ && owner_->validateSoundDrop();
}

bool NativePoolTableCoordinator::acceptSoundDrop(const QMimeData& data) const {
    return owner_ && owner_->acceptSoundDrop(data);
}

NativePoolTableView::NativePoolTableView(NativePoolTableCoordinator& coordinator, QWidget* parent)
    : NativeTableView(parent)
    , coordinator_(coordinator) {
    // A view does not take ownership of its model, and the coordinator is also kept by reference,
    // so it must outlive this table.
    setModel(&coordinator);
    // The row painters draw every row as a card tile.
    rows().setStyleFor([](const QModelIndex&) {
        NativeSoundRow::Style style;
        style.tile = true;
        return style;
    });
    // The cards show the sounds; the cells stay blank.
    setItemDelegate(new NativeRowDelegate(this));
}

// Hands out the card queued last. Entries whose widget has been destroyed read as null and are
// discarded on the way.
NativePoolSoundCell* NativePoolTableView::dequeueReusableCard() {
    while (!reusable_.empty()) {
        QPointer<NativePoolSoundCell> card = reusable_.back();
        reusable_.pop_back();
        if (card) {
            return card.data();
        }
    }
    return nullptr;
}

// Null covers both a row without an entry and one whose card was destroyed; layoutCards then asks
// for a new card and overwrites the entry.
NativePoolSoundCell* NativePoolTableView::existingCard(int row) const {
    const auto found = cardsByRow_.find(row);
    return found == cardsByRow_.end() ? nullptr : found->second.data();
}

std::optional<int> NativePoolTableView::rowOfCard(const NativePoolSoundCell& card) const {
    for (const auto& [row, shown] : cardsByRow_) {
        if (shown.data() == &card) {
            return row;
        }
    }
    return std::nullopt;
}

// The card is hidden so that it does not stay drawn over another row, but it keeps its sound while
// it waits. If the widget is already gone, only the entry is removed.
void NativePoolTableView::enqueue(int row) {
    const auto found = cardsByRow_.find(row);
    if (found == cardsByRow_.end()) {
        return;
    }
    if (found->second) {
        found->second->hide();
        reusable_.push_back(found->second);
    }
    cardsByRow_.erase(found);
}

void NativePoolTableView::enqueueAllCards() {
    // Starts from the beginning each time, because enqueue erases the entry it is given.
    while (!cardsByRow_.empty()) {
        enqueue(cardsByRow_.begin()->first);
    }
}

void NativePoolTableView::layoutCards() {
    // Moving cards or asking for row positions can lead back here through a scroll or geometry
    // update; a nested run would alter cardsByRow_ in the middle of the loops below.
    if (layingOut_) {
        return;
    }
    layingOut_ = true;
    const int rowCount = model() != nullptr ? model()->rowCount() : 0;
    const auto [first, count] = visibleTableRows(*this);
    // One past the last row in view. With first 3 and count 5, rows 3 to 7 qualify; if the table
    // has only 6 rows, the cards of 6 and 7 are queued and the second loop stops after row 5.
    const int end = first + count;
    // Cards whose rows left the view or the table wait for the next row.
    for (auto it = cardsByRow_.begin(); it != cardsByRow_.end();) {
        const int row = it->first;
        // Step on before enqueue erases this entry; erasing from a map leaves the other iterators
        // valid.
        ++it;
        if (row < first || row >= end || row >= rowCount) {
            enqueue(row);
        }
    }
    NativePoolColumn* owner = coordinator_.owner();
    for (int row = first; row < end && row < rowCount && owner != nullptr; ++row) {
        NativePoolSoundCell* card = existingCard(row);
        if (card == nullptr) {
            card = owner->cardForRow(row);
            if (card == nullptr) {
                // The row stays without a card until a later layout asks again.
                continue;
            }
            cardsByRow_[row] = card;
        }
        const QRect rect = visualRect(coordinator_.index(row, 0));
        // Takes only the vertical place from the row; the card always spans the full viewport.
        const QRect frame(0, rect.y(), viewport()->width(), rect.height());
        if (card->geometry() != frame) {
            card->setGeometry(frame);
        }
        // isHidden reads the card's own state, whereas isVisible would also be false while the
        // table itself is off screen.
        if (card->isHidden()) {
            card->show();
        }
    }
    layingOut_ = false;
}

void NativePoolTableView::scrollContentsBy(int dx, int dy) {
    // The base must scroll first, so that the visible rows and their rectangles are those of the
    // new offset.
    NativeTableView::scrollContentsBy(dx, dy);
    layoutCards();
}

void NativePoolTableView::resizeEvent(QResizeEvent* event) {
    NativeTableView::resizeEvent(event);
    // The single column spans the whole width.
    if (model() != nullptr && model()->columnCount() > 0) {
        setColumnWidth(0, viewport()->width());
    }
    layoutCards();
}

void NativePoolTableView::mousePressEvent(QMouseEvent* event) {
    // Set only while the base class handles the press, so selection code reached from there can
    // read the keys. clickedRow_ is kept afterwards, because startDrag needs it once the mouse
    // moves.
    pressModifiers_ = event->modifiers();
    clickedRow_ = rowAt(static_cast<int>(event->position().y()));
    NativeTableView::mousePressEvent(event);
    pressModifiers_.reset();
}

void NativePoolTableView::updateGeometries() {
    NativeTableView::updateGeometries();
    layoutCards();
}

// ---- Drag and drop --------------------------------------------------------------------------------------

void NativePoolTableView::startDrag(Qt::DropActions) {
    NativePoolColumn* owner = coordinator_.owner();
    if (owner == nullptr) {
        return;
    }
    // The current row is used only if there has been no press at all. A press below the last row
    // stored -1, which counts as a value and is passed on as it is.
    const int row = clickedRow_.value_or(currentIndex().isValid() ? currentIndex().row() : -1);
    owner->startSoundDrag(row);
}

bool NativePoolTableView::dragAllowsMove(const QObject* source, Qt::DropActions offered) {
    if (source == nullptr) {
        return offered.testFlag(Qt::MoveAction);
    }
    // The source may be a widget inside a table, so its parents are searched for the table it
    // belongs to. A table without an owner allows the move.
    for (const QObject* object = source; object != nullptr; object = object->parent()) {
        if (const auto* table = qobject_cast<const NativePoolTableView*>(object)) {
            const NativePoolColumn* column = table->coordinator().owner();
            return column == nullptr || !column->isFolderColumn();
        }
    }
    return true;
}

// Changes the event only when every check passes; on false the caller has to ignore it.
bool NativePoolTableView::takeDrag(QDropEvent& event) {
    const QMimeData* data = event.mimeData();
    if (data == nullptr || !data->hasFormat(QString::fromLatin1(kSoundIDsMimeType)) ||
        !dragAllowsMove(event.source(), event.possibleActions()) || !coordinator_.validateSoundDrop()) {
        return false;
    }
    // A move where the drag offers one; the application's other views offer copies of their sounds.
    event.setDropAction(event.possibleActions().testFlag(Qt::MoveAction) ? Qt::MoveAction : event.proposedAction());
    // Plain accept keeps the action just set; acceptProposedAction would put the proposed one
    // back.
    event.accept();
    return true;
}

void NativePoolTableView::dragEnterEvent(QDragEnterEvent* event) {
    const bool taken = takeDrag(*event);
    if (!taken) {
        event->ignore();
    }
    if (NativePoolColumn* owner = coordinator_.owner()) {
        owner->setDropTargeted(taken);
    }
}

void NativePoolTableView::dragMoveEvent(QDragMoveEvent* event) {
    if (!takeDrag(*event)) {
        event->ignore();
    }
}

void NativePoolTableView::dragLeaveEvent(QDragLeaveEvent* event) {
    event->accept();
    if (NativePoolColumn* owner = coordinator_.owner()) {
        owner->setDropTargeted(false);
    }
}

void NativePoolTableView::dropEvent(QDropEvent* event) {
    QPointer<NativePoolColumn> owner = coordinator_.owner();
    if (owner) {
        // No leave event follows a drop, so the highlight is cleared here, whether or not the drop
        // is taken.
        owner->setDropTargeted(false);
    }
    if (!takeDrag(*event) || event->mimeData() == nullptr) {
        event->ignore();
        return;
    }
    if (!coordinator_.acceptSoundDrop(*event->mimeData())) {
        // takeDrag has already accepted the event with an action, so a refusal must undo both;
        // otherwise the drag's source would be told that the sounds were taken.
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
    }
}

} // namespace zav
