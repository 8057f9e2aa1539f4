#pragma once

#include "controls/tables/NativeTableScrollView.h"
#include "controls/tables/NativeTableView.h"

#include "delivery/NativeFileDragItem.h"

#include <QPointer>

#include <map>
#include <optional>
#include <vector>

// The table of a pool column and the object that answers it for whichever column its presentation is
// bound to. The table shows one card per row in view: cards are children of its viewport placed over
// their rows after every scroll, resize and row change; a card whose row left the view waits in the
// table's reuse queue ("poolSound") for the next row. Main thread only.
namespace zav {

class NativePoolColumn;
class NativePoolSoundCell;

// The table's data source: as many rows as its owner shows (none without an owner, or before the
// owner's presentation is ready). One column, no data of its own: the cards show the sounds.
class NativePoolTableCoordinator final : public NativeRowSyncModel {
    Q_OBJECT

public:
    using NativeRowSyncModel::NativeRowSyncModel;

    NativePoolColumn* owner() const { return owner_.data(); }
    void setOwner(NativePoolColumn* owner) { owner_ = owner; }

    std::optional<int> wantedRowCount() const override;
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 1; }
    QVariant data(const QModelIndex& index, int role) const override;

    // The table's drag and drop requests, answered by the owner column; without one: no item, no drag
    // state, no operation and a refused drop.
    std::optional<NativeFileDragItem> dragWriter(int row) const;
    void beginSoundDrag() const;
    void endSoundDrag() const;
    bool validateSoundDrop() const;
    bool acceptSoundDrop(const QMimeData& data) const;

private:
    QPointer<NativePoolColumn> owner_;
};

class NativePoolTableView final : public NativeTableView {
    Q_OBJECT

public:
    explicit NativePoolTableView(NativePoolTableCoordinator& coordinator, QWidget* parent = nullptr);

    NativePoolTableCoordinator& coordinator() const { return coordinator_; }

    // A card this table no longer shows, or none.
    NativePoolSoundCell* dequeueReusableCard();
    // The card standing over `row` now, without making one.
    NativePoolSoundCell* existingCard(int row) const;
    // The row `card` stands over, or none.
    std::optional<int> rowOfCard(const NativePoolSoundCell& card) const;
    const std::map<int, QPointer<NativePoolSoundCell>>& cardsByRow() const { return cardsByRow_; }
    std::size_t reusableCardCount() const { return reusable_.size(); }

    // Places a card over every row in view (asking the owner for missing ones) and queues the rest.
    void layoutCards();
    // Queues every card (the presentation is parked).
    void enqueueAllCards();

    // The keys held with the mouse press being handled now, if one is.
    std::optional<Qt::KeyboardModifiers> pressModifiers() const { return pressModifiers_; }
    // The row of the last press (-1 below the last row), if there was one.
    std::optional<int> clickedRow() const { return clickedRow_; }

    // Whether a drag of sound ids from `source` (none: another application, which offers `offered`) may
    // be moved here: a pool column's drag moves, a folder column's only copies, and the application's
    // other views allow every operation.
    static bool dragAllowsMove(const QObject* source, Qt::DropActions offered);

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;
    void updateGeometries() override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void enqueue(int row);

    NativePoolTableCoordinator& coordinator_;
    std::map<int, QPointer<NativePoolSoundCell>> cardsByRow_;
    std::vector<QPointer<NativePoolSoundCell>> reusable_;
    bool layingOut_ = false;
    std::optional<Qt::KeyboardModifiers> pressModifiers_;
    std::optional<int> clickedRow_;
    bool takeDrag(QDropEvent& event);
};

} // namespace zav
