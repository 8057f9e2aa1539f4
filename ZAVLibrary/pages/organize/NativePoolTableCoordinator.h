#pragma once

#include "controls/NativeTableScrollView.h"
#include "controls/NativeTableView.h"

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

protected:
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
};

} // namespace zav
