/*
 * Runs one column of the pool board as a light lane that stays and a heavy presentation (header,
 * table, cards) that exists only while the column is presented. Presentations move between columns
 * through a reuse pool, so their signal handlers look up the current owner and `bind` sets again
 * what belongs to a column. Rows go into `rows_`, then into the position index, the header and the
 * table, and last the model's selection is laid over them. Selection changes made in the table
 * travel the other way, into the model; `refreshing_` keeps the two directions from feeding each
 * other. A new presentation shows no rows until its list has been laid out with a height inside
 * the visible part of the board.
 */
#include "pages/organize/NativePoolColumn.h"

#include "controls/buttons/NativeColourDot.h"
#include "controls/layout/NativeBoardScrollViews.h"
#include "controls/layout/NativeContentScrollView.h"
#include "controls/menus/NativeCommandMenu.h"
#include "controls/tables/NativeTableScrollView.h"
#include "controls/text/NativeLabel.h"
#include "design/ColourHelpers.h"
#include "design/NativeIcons.h"
#include "design/NativePalette.h"
#include "design/NativeSurface.h"
#include "design/TypeScale.h"
#include "model/NativeLibraryModel.h"
#include "pages/organize/NativePoolSoundCell.h"
#include "pages/organize/NativePoolTableCoordinator.h"
#include "pages/organize/PoolColumnRules.h"
#include "pages/organize/PoolEditing.h"
#include "platform/FileManager.h"
#include "platform/StoredCallback.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace zav {

namespace {

const DynamicColour& laneFill() {
    static const DynamicColour colour = adaptiveHexColour("#E6E6EB", "#232326");
    return colour;
}

const DynamicColour& untintedPillFill() {
    static const DynamicColour colour = adaptiveHexColour("#F1F1F3", "#36363A");
    return colour;
}

} // namespace

NativePoolColumn::Presentation::~Presentation() {
    // Coordinator, table and header were made under the body and go with it. The pointer is empty
    // if a parent has already destroyed the body, and deleting null does nothing.
    delete body.data();
}

NativePoolColumn::NativePoolColumn(NativeLibraryModel& model, std::string pool, MainQueue& queue, QObject* parent)
    : QObject(parent)
    , model_(model)
    , pool_(std::move(pool))
    , queue_(queue) {}

NativePoolColumn::~NativePoolColumn() {
    if (presentation_ && presentation_->source != nullptr) {
        // The table's handlers ask the coordinator for its owner. Clearing it first keeps signals
        // raised during the teardown from reaching a column that is half destroyed.
        presentation_->source->setOwner(nullptr);
    }
    presentation_.reset();
    delete lane_.data();
}

bool NativePoolColumn::isFolderColumn() const {
    return zav::isFolderColumn(pool_);
}

QWidget& NativePoolColumn::view() {
    if (!lane_) {
        // The lane is made without a parent; the board that lays it out adopts it. It exists
        // without any presentation, so a column out of view costs only this one surface and its
        // layout.
        auto* lane = new NativeSurface(NativeSurface::PaletteRole::fixed, laneFill(), 16, false, true);
        lane->setObjectName(QStringLiteral("poolColumn"));
        lane->setAccessibleName(QString::fromStdString(model_.poolName(pool_)));
        lane->setProperty("poolID", QString::fromStdString(pool_));
        lane->setMinimumHeight(60);
        auto* fill = new QVBoxLayout(lane);
        fill->setContentsMargins(0, 0, 0, 0);
        lane_ = lane;
    }
    return *lane_;
}

// Builds the widgets without naming or colouring them for a pool: `bind` and `updateHeader` do
// that, also when the presentation later goes to another column. No handler made here may capture
// `this`, since the presentation can outlive the column that built it.
std::unique_ptr<NativePoolColumn::Presentation> NativePoolColumn::buildPresentation() {
    auto presentation = std::make_unique<Presentation>();
    Presentation* built = presentation.get();
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("poolColumnBody"));
    presentation->body = body;

    // The table: one column of cards, several may be selected.
    auto* source = new NativePoolTableCoordinator(body);
    auto* table = new NativePoolTableView(*source, body);
    table->setObjectName(QStringLiteral("poolColumnTable"));
    styleNativeTable(*table, poolCardRowHeight());
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Like every list of the kit, the table scrolls without scroll bars that would take room.
    table->setVerticalScrollBar(new NativeHiddenScroller(Qt::Vertical));
    table->setHorizontalScrollBar(new NativeHiddenScroller(Qt::Horizontal));
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Scrolling per pixel makes the scroll bar's value a pixel offset. Saving and restoring the
    // position relies on that, because `viewportDidLayout` clamps the value against heights in
    // pixels.
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setFrameShape(QFrame::NoFrame);
    // The table answers whichever column the presentation is bound to.
    QObject::connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, table, [source] {
        // There is no owner while the presentation is parked, so a selection change in that time
        // goes nowhere.
        if (NativePoolColumn* owner = source->owner()) {
            owner->syncSelectionToModel();
        }
    });
    QObject::connect(table, &QAbstractItemView::doubleClicked, table, [source] {
        if (NativePoolColumn* owner = source->owner()) {
            owner->preview();
        }
    });
    // Drags: several rows at once; drops take sound ids only (the table decides, not its data model).
    table->setDragEnabled(true);
    table->setDragDropMode(QAbstractItemView::DragDrop);
    table->setDropIndicatorShown(false);
    // In a scroll area the viewport receives the drag and drop events, so it has to accept drops
    // itself.
    table->viewport()->setAcceptDrops(true);
    // "Sound actions": rebuilt for whichever column the presentation shows each time it opens.
    auto* soundMenu = new QMenu(QStringLiteral("Sound actions"), table);
    soundMenu->setObjectName(QStringLiteral("poolSoundActions"));
    stylePoolBoardMenu(*soundMenu);
    table->setContextMenu(soundMenu);
    QObject::connect(soundMenu, &QMenu::aboutToShow, soundMenu, [source, soundMenu] {
        if (NativePoolColumn* owner = source->owner()) {
            owner->rebuildSoundMenu(*soundMenu);
        }
    });
    presentation->soundMenu = soundMenu;
    presentation->source = source;
    presentation->table = table;

    auto* scroll = new NativeTableScrollView(*table, QStringLiteral("Drag sounds here."), queue_, body);
    scroll->setObjectName(QStringLiteral("poolColumnScroll"));
    scroll->setTransparent(true);
    scroll->emptyLabel().setMaximumNumberOfLines(2);
    scroll->loadingView().setRowHeight(poolCardRowHeight());
    presentation->scroll = scroll;

    // The header: the pill with dot and name, then the header button.
    auto* edit = new NativePoolIconButton(QStringLiteral("ellipsis"), {}, body);
    edit->setObjectName(QStringLiteral("poolColumnAction"));
    edit->setFixedSize(28, 28);
    presentation->edit = edit;
    auto* pill = new NativeSurface(NativeSurface::PaletteRole::fixed, untintedPillFill(), 14, false, false, body);
    pill->setObjectName(QStringLiteral("poolColumnPill"));
    pill->setFixedHeight(28);
    // The pool's colour: a circle 8 across centred in 16 × 16.
    auto* marker = new NativeColourDot(NativePalette::textSecondary(), QSize(16, 16), QRectF(4, 4, 8, 8), pill);
    marker->setObjectName(QStringLiteral("poolColumnMarker"));
    auto* heading = new NativeLabel(QString(), pill);
    heading->setObjectName(QStringLiteral("poolColumnHeading"));
    heading->setFont(systemFont(13, QFont::Medium));
    heading->setTextColour(NativePalette::textPrimary());
    heading->setMaximumNumberOfLines(1);
    heading->setLineBreakMode(LineBreakMode::truncateTail);
    heading->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* pillRow = new QHBoxLayout(pill);
    pillRow->setContentsMargins(8, 0, 12, 0);
    pillRow->setSpacing(4);
    pillRow->addWidget(marker, 0, Qt::AlignVCenter);
    pillRow->addWidget(heading, 1, Qt::AlignVCenter);
    presentation->pill = pill;
    presentation->marker = marker;
    presentation->heading = heading;

    auto* count = new NativeLabel(QStringLiteral("0"), body);
    count->setObjectName(QStringLiteral("poolColumnCount"));
    count->setFont(systemFont(12));
    count->setTextColour(NativePalette::textSecondary());
    count->setMaximumNumberOfLines(1);
    presentation->count = count;

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(8);
    header->addWidget(pill, 0, Qt::AlignVCenter);
    // The stretch takes the spare width: the pill stays as wide as its name needs and the button
    // stands at the right edge.
    header->addStretch(1);
    header->addWidget(edit, 0, Qt::AlignVCenter);
    auto* stack = new QVBoxLayout(body);
    stack->setContentsMargins(12, 12, 12, 12);
    stack->setSpacing(0);
    stack->addLayout(header);
    stack->addSpacing(12);
    stack->addWidget(count);
    stack->addSpacing(6);
    stack->addWidget(scroll, 1);
    presentation->dropHighlight = makePoolDropHighlight(*scroll, body);
    (void)built;
    return presentation;
}

// Ties a new or reused presentation to this column. Whatever an earlier column may have left
// behind has to be set again here, so a new setting that depends on the column belongs here or in
// `updateHeader`, not in `buildPresentation`.
void NativePoolColumn::bind(Presentation& presentation) {
    presentation.source->setOwner(this);
    QWidget& lane = view();
    presentation.body->setParent(&lane);
    lane.layout()->addWidget(presentation.body);
    presentation.body->show();
    // The cast gives null when the target is gone or is of another kind, which also replaces the
    // target of an earlier column.
    presentation.scroll->setHorizontalScrollTarget(
        dynamic_cast<NativeHorizontalScrollView*>(horizontalScrollTarget.data()));
    // A column that must stay silent gets a function that swallows the announcements. The other
    // branch is needed as well, because a reused presentation may still carry that function.
    if (announcesLoading) {
        presentation.scroll->loadingView().setAnnounce(nullptr);
    } else {
        presentation.scroll->loadingView().setAnnounce([](const QString&) {});
    }
    // The handlers stay on the presentation while it is parked and may be called after the column
    // is gone; the guarded pointer turns such a call into nothing. If the column lives but has
    // given the presentation away, `viewportDidLayout` and `poolAction` check for that themselves.
    QPointer<NativePoolColumn> self(this);
    presentation.scroll->setViewportDidLayout([self] {
        if (self) {
            self->viewportDidLayout(false);
        }
    });
    NativePoolIconButton& edit = *presentation.edit;
    edit.setHandler([self] {
        if (self) {
            (void)self->poolAction();
        }
    });
    edit.actionIcon().stopAnimation();
    const bool folder = isFolderColumn();
    edit.setImage(symbolImage(folder ? QStringLiteral("folder") : QStringLiteral("ellipsis")));
    edit.setAccessibleName(folder ? QStringLiteral("Reveal folder in the file manager") : QStringLiteral("Pool actions"));
    edit.setEnabled(true);
    presentation.dropHighlight->hide();
}

// Makes the column presentable and may be called repeatedly: with a presentation in place it
// returns at once. The order matters, since `bind` puts the body into the lane and `refreshRows`
// returns early without a lane or a presentation.
void NativePoolColumn::ensurePresentation() {
    // 1.
    if (presentation_) {
        return;
    }
    // 2.
    view();
    // 3.
    std::unique_ptr<Presentation> presentation = presentationReuse != nullptr ? presentationReuse->take() : nullptr;
    if (!presentation) {
        presentation = buildPresentation();
        ++presentationsMade_;
    }
    presentation_ = std::move(presentation);
    // 4.
    bind(*presentation_);
    // 5. A presentation that showed another column counts as changed.
    contentRevision_.clear();
    // Passes `rows_` itself. The cleared stamp makes the content count as changed, so the table is
    // filled again, yet nothing is copied because source and target are the same vector.
    refreshRows(rows_);
    // 6. The next layout pass of the list restores the position.
    pendingScrollRestoration = savedScrollOrigin;
    lane_->updateGeometry();
    if (lane_->layout() != nullptr) {
        lane_->layout()->invalidate();
    }
    QPointer<NativeTableScrollView> scroll = presentation_->scroll;
    // Queued, so the list is laid out on a later turn of the event loop, after the lane's own
    // layout has been invalidated above. The context object and the guarded pointer both cover a
    // list destroyed before then.
    QMetaObject::invokeMethod(
        scroll, [scroll] {
            if (scroll) {
                scroll->layoutContent();
            }
        },
        Qt::QueuedConnection);
}

// Gives the column its presentation or takes it away. Taking it away can be declined without
// notice, during a drag from this column or while the focus is inside the lane; the presentation
// then stays until a later call.
void NativePoolColumn::setPresented(bool presented) {
    if (presented) {
        ensurePresentation();
        return;
    }
    if (!presentation_ || draggingSource) {
        return;
    }
    QWidget* focus = QApplication::focusWidget();
    // Removing the body would take the focused widget away from under the keyboard user.
    if (focus != nullptr && lane_ && lane_->isAncestorOf(focus)) {
        return;
    }
    // Moved out of the member first, so that calls coming back into the column during the steps
    // below find no presentation and return. Without a reuse pool the local pointer destroys the
    // widgets at the end of the function.
    std::unique_ptr<Presentation> presentation = std::move(presentation_);
    // Has to be read before the coordinator loses its owner and the cards are put away. Only the
    // vertical offset is kept.
    savedScrollOrigin = QPoint(0, presentation->table->verticalScrollBar()->value());
    presentation->source->setOwner(nullptr);
    presentation->table->enqueueAllCards();
    for (const QPointer<NativePoolSoundCell>& card : presentation->cards) {
        if (card) {
            card->unbind();
        }
    }
    lane_->layout()->removeWidget(presentation->body);
    if (presentationReuse != nullptr) {
        presentationReuse->park(std::move(presentation));
    }
}

bool NativePoolColumn::laneInBoardView() const {
    if (!boardScroll || !lane_) {
        return true;
    }
    // A hidden board was never laid out: its own width stands for its visible part.
    const int visible = boardScroll->isVisible() ? boardScroll->viewport()->width() : boardScroll->width();
    const int left = boardScroll->horizontalScrollBar()->value();
    const int right = left + visible;
    const QRect frame = lane_->geometry();
    // The right edges are exclusive, and `QRect::right()` is the last pixel inside, hence the + 1.
    // A lane at 292 and 280 wide ends at 572: with the board scrolled to 571 one pixel still shows
    // and the answer is true, at 572 it is false.
    return frame.left() < right && frame.right() + 1 > left;
}

// Runs after a layout of the list and fills in what had to wait for a real size: the first rows,
// then the saved scroll position, then the cards. `force` lifts only the check for a hidden board;
// a lane outside the visible part is still left alone.
void NativePoolColumn::viewportDidLayout(bool force) {
    // 1.
    if (boardScroll) {
        if (boardScroll->isHidden() && !force) {
            return;
        }
        if (!laneInBoardView()) {
            return;
        }
    }
    // 2. A list on a hidden board has its size but no laid-out viewport yet.
    if (!presentation_) {
        return;
    }
    const NativeTableScrollView& scroll = *presentation_->scroll;
    if ((scroll.isVisible() ? scroll.viewport()->height() : scroll.height()) <= 0) {
        return;
    }
    // 3.
    if (!presentation_->rowsReady) {
        // Set before the refresh, because `rowCount` answers 0 until then and the table would be
        // filled with nothing. Clearing the stamp makes the refresh count as a change although the
        // rows are the same.
        presentation_->rowsReady = true;
        contentRevision_.clear();
        refreshRows(rows_);
    }
    // 4. The saved position, no deeper than the content allows.
    if (pendingScrollRestoration) {
        const QPoint saved = *pendingScrollRestoration;
        // Cleared before the bar moves, so a layout pass set off by the scrolling does not restore
        // the position a second time.
        pendingScrollRestoration.reset();
        QScrollBar& bar = *presentation_->table->verticalScrollBar();
        // With 2000 pixels of rows in a viewport of 600 the deepest offset is 1400, so a saved
        // 1700 becomes 1400. Rows shorter than the viewport would give a negative limit; the
        // maximum makes it 0, which `std::clamp` needs as its upper bound.
        const int deepest = std::max(0, presentation_->table->verticalHeader()->length() -
                                            presentation_->table->viewport()->height());
        bar.setValue(std::clamp(saved.y(), 0, deepest));
    }
    // 5.
    refreshVisibleCards(false);
}

// The number of rows the table may show, held at 0 until the first useful layout. The count in the
// header uses `rows_.size()` instead and is not held back.
int NativePoolColumn::rowCount() const {
    return presentation_ && presentation_->rowsReady ? static_cast<int>(rows_.size()) : 0;
}

NativePoolSoundCell* NativePoolColumn::cardForRow(int row) {
    // 1.
    if (!presentation_ || row < 0 || row >= static_cast<int>(rows_.size())) {
        return nullptr;
    }
    // 2. The table's idle cards first, then the spares, then a new one.
    NativePoolTableView& table = *presentation_->table;
    NativePoolSoundCell* card = table.dequeueReusableCard();
    if (card == nullptr) {
        // A spare arrives in a unique pointer and is released here; from then on the table's
        // viewport owns the card as its parent, as it does a new one.
        if (std::unique_ptr<NativePoolSoundCell> spare = takeSpareCard(queue_)) {
            card = spare.release();
        } else {
            card = new NativePoolSoundCell(queue_);
        }
        card->setParent(table.viewport());
    }
    // 3.
    const auto known = std::find_if(presentation_->cards.begin(), presentation_->cards.end(),
                                     [card](const QPointer<NativePoolSoundCell>& made) { return made == card; });
    // A card taken back from the table is usually listed already. The list names each card once,
    // so `refreshVisibleCards` and the unbinding in `setPresented` do not handle it twice.
    if (known == presentation_->cards.end()) {
        presentation_->cards.emplace_back(card);
    }
    // 4.
    card->configure(model_, rows_[static_cast<std::size_t>(row)]);
    return card;
}

// Takes the column's rows and brings the presentation up to date. Without a lane the rows are
// dropped; with a lane but no presentation they are only stored, and the index is left for the
// next `ensurePresentation`. `rows` may be `rows_` itself, which refreshes without replacing.
void NativePoolColumn::refreshRows(const std::vector<LibrarySnapshot::Item>& rows) {
    if (!lane_) {
        return;
    }
    if (!presentation_) {
        if (&rows != &rows_) {
            rows_ = rows;
            positionsByID_.clear();
            positionsStale_ = true;
        }
        return;
    }
    // The stamp covers changes that leave the ids alone. Both comparisons have to come before
    // `rows_` is replaced, or old and new would always look equal.
    const std::string stamp = poolContentStamp(model_.libraryRevision(), model_.listRevision(), model_.peaksRevision());
    const bool sameIDs = sameRowIDs(rows_, rows);
    const bool changed = stamp != contentRevision_ || !sameIDs;
    // Equal ids under an equal stamp are the same sounds: nothing to copy.
    const bool replaced = &rows != &rows_ && changed;
    if (replaced) {
        rows_ = rows;
    }
    // Comes after the replacement because the overlay is chosen by the size of `rows_`, and the
    // list should not announce a state of the old rows.
    applyOverlayAndEmptyText();
    // The positions point into `rows_`: made again whenever it was replaced.
    if (replaced || positionsStale_) {
        positionsStale_ = false;
        positionsByID_.clear();
        positionsByID_.reserve(rows_.size());
        for (std::size_t index = 0; index < rows_.size(); ++index) {
            // `emplace` keeps the first entry for an id: rows a, b, a give a → 0 and b → 1.
            positionsByID_.emplace(rows_[index].id, static_cast<int>(index));
        }
    }
    contentRevision_ = stamp;
    updateHeader();
    if (changed) {
        ++rowChanges_;
        // Changing the table's rows can change its selection. Without this flag
        // `syncSelectionToModel` would write that passing state into the model and lose the user's
        // selection.
        refreshing_ = true;
        applyRowChanges();
        refreshing_ = false;
    }
    // Runs even when the rows did not change, because the model's selection may have.
    applySelection();
}

// Avoids the copy for a column out of view by moving the rows straight into place. With a
// presentation they are held in a local, since `refreshRows` compares them with the present rows
// and copies them only if something changed.
void NativePoolColumn::takeRows(std::vector<LibrarySnapshot::Item>&& rows) {
    if (!lane_) {
        return;
    }
    if (!presentation_) {
        rows_ = std::move(rows);
        positionsByID_.clear();
        positionsStale_ = true;
        return;
    }
    const std::vector<LibrarySnapshot::Item> taken = std::move(rows);
    refreshRows(taken);
}

// Works the rows out from the model again. A column without a presentation keeps the rows it has,
// so its owner must hand it new ones through the other overload or `takeRows`.
void NativePoolColumn::refreshRows() {
    if (!lane_) {
        return;
    }
    if (!presentation_) {
        return;
    }
    // The search is started before its results and its pending state are read below.
    if (!model_.query().empty()) {
        (void)model_.startInteractiveSearch(std::nullopt, true);
    }
    PoolRowSource source;
    source.pool = pool_;
    source.query = model_.query();
    source.results = source.query.empty() ? nullptr : model_.interactiveResults(std::nullopt, true, false);
    source.searchPending = model_.interactiveSearchPending();
    // The source only borrows: it points into the model's items and results, so it must not be
    // kept beyond this call.
    source.items = &model_.items();
    NativeLibraryModel* model = &model_;
    source.find = [model](const std::string& id) { return model->byID().find(id); };
    source.poolOf = [model](const LibrarySnapshot::Item& item) { return model->poolID(item); };
    const std::vector<LibrarySnapshot::Item> rows = decidePoolRows(source, rows_);
    refreshRows(rows);
}

void NativePoolColumn::applyOverlayAndEmptyText() {
    const PoolOverlay overlay = poolOverlay(preparingRows, model_.query(), model_.interactiveSearchPending(),
                                            model_.searchStatus(), rows_.size());
    NativeLoadingView::State state;
    switch (overlay.kind) {
    case PoolOverlayKind::loading:
        state = NativeLoadingView::State::loading(QString::fromStdString(overlay.text), overlay.rowsShown);
        break;
    case PoolOverlayKind::error:
        state = NativeLoadingView::State::error(QString::fromStdString(overlay.text));
        break;
    case PoolOverlayKind::empty:
        state = NativeLoadingView::State::empty();
        break;
    case PoolOverlayKind::ready:
        state = NativeLoadingView::State::ready(QString::fromStdString(overlay.text));
        break;
    }
    presentation_->scroll->loadingView().setState(state, 0.18);
    const QString empty = QString::fromStdString(poolEmptyText(model_.query(), isFolderColumn()));
    if (presentation_->scroll->emptyLabel().text() != empty) {
        presentation_->scroll->setEmptyText(empty);
    }
}

// Brings the table to the present row count. In a visible window the count is adjusted and the
// standing cards are refreshed; otherwise a plain reload is enough, as nobody sees the cards being
// replaced. The empty state is updated last because it depends on the new count.
void NativePoolColumn::applyRowChanges() {
    if (!presentation_) {
        return;
    }
    Presentation& presentation = *presentation_;
    const int target = rowCount();
    if (presentation.table->window() != presentation.table && presentation.table->window()->isVisible()) {
        presentation.source->setShownRowCount(target);
        presentation.table->layoutCards();
        // Forced, because a change of content can leave the ids equal: a card bound to the right
        // sound would otherwise keep its old look.
        refreshVisibleCards(true);
    } else {
        presentation.source->reloadAll();
        presentation.table->layoutCards();
    }
    presentation.scroll->updateEmptyState();
}

// Binds the cards that stand over a row to the sound now in that row. Idle cards and cards past
// the end of `rows_` are passed over. Without `force` a card already showing the right id is left
// untouched, which keeps repeated layout passes cheap.
void NativePoolColumn::refreshVisibleCards(bool force) {
    if (!presentation_) {
        return;
    }
    NativePoolTableView& table = *presentation_->table;
    for (const QPointer<NativePoolSoundCell>& card : presentation_->cards) {
        if (!card) {
            continue;
        }
        const std::optional<int> row = table.rowOfCard(*card);
        if (!row || *row >= static_cast<int>(rows_.size())) {
            continue;
        }
        const LibrarySnapshot::Item& item = rows_[static_cast<std::size_t>(*row)];
        if (force || !card->boundItemID() || *card->boundItemID() != item.id) {
            card->configure(model_, item);
        }
    }
}

void NativePoolColumn::applySelection() {
    if (!presentation_) {
        return;
    }
    NativePoolTableView& table = *presentation_->table;
    // Taken from the table, not from `rows_`: while the rows are held back the table has fewer,
    // and a row it does not have cannot be selected.
    const int shown = table.model()->rowCount();
    // The rows of the selected sounds, walking the smaller side.
    std::set<int> wanted;
    const auto& selected = model_.selectedIDs();
    // With 3 sounds selected and 500 rows this makes 3 lookups; with 500 selected and 10 rows the
    // other branch makes 10.
    if (selected.size() <= positionsByID_.size()) {
        for (const std::string& id : selected) {
            if (const auto found = positionsByID_.find(id); found != positionsByID_.end() && found->second < shown) {
                wanted.insert(found->second);
            }
        }
    } else {
        for (const auto& [id, row] : positionsByID_) {
            if (row < shown && selected.contains(rows_[static_cast<std::size_t>(row)].id)) {
                wanted.insert(row);
            }
        }
    }
    std::set<int> current;
    for (const QModelIndex& index : table.selectionModel()->selectedRows()) {
        current.insert(index.row());
    }
    // Equal sets leave the table alone, so no selection signal is raised for nothing. When they
    // differ, the flag keeps the signal from coming back through `syncSelectionToModel`.
    if (wanted != current) {
        refreshing_ = true;
        QItemSelection selection;
        for (const int row : wanted) {
            selection.select(table.model()->index(row, 0), table.model()->index(row, 0));
        }
        table.selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        refreshing_ = false;
    }
    // The accent of the cards already standing over rows; none is made for it.
    for (const auto& [row, card] : table.cardsByRow()) {
        if (card && row < static_cast<int>(rows_.size())) {
            card->setSelected(selected.contains(rows_[static_cast<std::size_t>(row)].id));
        }
    }
}

// Carries a selection made in the table into the model. It does nothing while the column itself is
// changing the table, otherwise `applySelection` and this method would call each other.
void NativePoolColumn::syncSelectionToModel() {
    // 1.
    if (refreshing_ || !presentation_) {
        return;
    }
    // 2.
    std::set<int> selectedRows;
    // The ordered set puts the rows from top to bottom, so the published order follows the column
    // and not the order of the clicks.
    for (const QModelIndex& index : presentation_->table->selectionModel()->selectedRows()) {
        if (index.row() >= 0 && index.row() < static_cast<int>(rows_.size())) {
            selectedRows.insert(index.row());
        }
    }
    std::vector<std::string> collected;
    std::set<std::string> collectedIDs;
    for (const int row : selectedRows) {
        const std::string& id = rows_[static_cast<std::size_t>(row)].id;
        if (collectedIDs.insert(id).second) {
            collected.push_back(id);
        }
    }
    // 3. Ctrl-click keeps the other columns' selection.
    std::set<std::string> ids;
    // The modifiers recorded at the press count first, since the key may have been let go by the
    // time the selection changes. The present keyboard state serves when none were recorded.
    const Qt::KeyboardModifiers keys =
        presentation_->table->pressModifiers().value_or(QApplication::keyboardModifiers());
    if (keys.testFlag(Qt::ControlModifier)) {
        ids = model_.selectedIDs();
        // This column's ids are removed before the chosen ones are added, so that deselecting
        // works. With x selected elsewhere, rows a, b, c here and a just deselected from a and b:
        // {x, a, b} becomes {x}, then {x, b}.
        for (const auto& item : rows_) {
            ids.erase(item.id);
        }
        ids.insert(collectedIDs.begin(), collectedIDs.end());
    } else {
        ids = collectedIDs;
    }
    // 4.
    std::vector<std::string> order = collected;
    // Sounds of other columns follow in the order they already had; in the example above the
    // result is b, x. Without Ctrl `ids` equals the collected ids and the loop adds nothing.
    for (const std::string& id : model_.selectedOrder()) {
        if (ids.contains(id) && !collectedIDs.contains(id)) {
            order.push_back(id);
        }
    }
    // 5.
    publishSelection(std::move(order), std::move(ids));
}

// Stores the selection first, so that listeners read the new state. A listener may destroy this
// column, which is why the guard is checked before any member is used again; the second callback
// comes last, so nothing touches the column after it.
void NativePoolColumn::publishSelection(std::vector<std::string> order, std::set<std::string> ids) {
    model_.setSelection(std::move(order), std::move(ids));
    QPointer<NativePoolColumn> self(this);
    callStored(model_.onChange);
    if (!self) {
        return;
    }
    applySelection();
    callStored(onSelectionChanged);
}

void NativePoolColumn::preview() {
    if (!presentation_) {
        return;
    }
    const QModelIndexList selected = presentation_->table->selectionModel()->selectedRows();
    const QModelIndex current = presentation_->table->currentIndex();
    // The current row can be unselected, for example after a Ctrl-click that deselected it. Then
    // the first selected row is played, and with no selection -1 ends the call below.
    int row = current.isValid() && presentation_->table->selectionModel()->isRowSelected(current.row())
                  ? current.row()
                  : (selected.isEmpty() ? -1 : selected.front().row());
    if (row < 0 || row >= static_cast<int>(rows_.size())) {
        return;
    }
    model_.playSound(rows_[static_cast<std::size_t>(row)], false, false, std::nullopt, std::nullopt);
}

// The header button's action: a menu for an ordinary pool, the file manager for a folder column.
// False means there was nothing to act on, such as no presentation or no source root; for a
// folder, true means only that the request was made.
bool NativePoolColumn::poolAction() {
    if (!isFolderColumn()) {
        if (!presentation_) {
            return false;
        }
        NativePoolIconButton& button = *presentation_->edit;
        return presentActionsMenu(poolMenu(), button, button.mapTo(button.window(), QPoint(0, button.height())),
                                  true, NativeInputOrigin::pointer);
    }
    const std::optional<std::filesystem::path> root = model_.library().sourceRootURL();
    if (!root) {
        return false;
    }
    // The rest of the id is the path below the source root: "folder:Drums/Kicks" gives
    // "Drums/Kicks", and a bare "folder:" reveals the root itself. This counts on a folder
    // column's id beginning with that prefix.
    const std::string relative = pool_.substr(std::string_view("folder:").size());
    (void)revealInFileManager(relative.empty() ? *root : *root / relative);
    return true;
}

QString NativePoolColumn::countText() const {
    return QString::fromStdString(poolCountText(rows_.size()));
}

QString NativePoolColumn::countToolTip() const {
    return QString::fromStdString(poolCountToolTip(rows_.size(), model_.poolName(pool_), model_.items().size()));
}

// Needs a presentation and does not check for one; `refreshRows` calls it only after making sure.
// It reads `preparingRows`, so a change of that flag shows in the header at the next refresh.
void NativePoolColumn::updateHeader() {
    Presentation& presentation = *presentation_;
    // Colours: the tint of the pool's colour; the dot by the colour intensity.
    const std::string hex = model_.poolColorHex(pool_);
    const TintColours tint = tintColoursForHex(hex);
    presentation.pill->setFillColour(tint.fill);
    presentation.pill->update();
    presentation.heading->setTextColour(tint.text);
    const std::optional<QColor> parsed = parseHexColour(hex);
    // The cast relies on `buildPresentation` having made the marker as a `NativeColourDot`. A
    // colour text that cannot be parsed gives the neutral secondary colour.
    static_cast<NativeColourDot*>(presentation.marker)
        ->setColour(parsed ? NativePalette::applyColourIntensity(DynamicColour(*parsed)) : NativePalette::textSecondary());
    // Heading and tips.
    const QString name = QString::fromStdString(model_.poolName(pool_));
    if (presentation.heading->text() != name) {
        presentation.heading->setText(name);
        presentation.heading->setToolTip(name);
        // The pill takes the new name's width now, not at the next layout request.
        presentation.pill->layout()->activate();
        presentation.body->layout()->activate();
    }
    presentation.edit->setToolTip(
        QString::fromStdString(poolHeaderButtonToolTip(isFolderColumn(), name.toStdString())));
    if (lane_) {
        lane_->setAccessibleName(name);
    }
    // The count, hidden while the board still groups the column's sounds.
    presentation.count->setText(countText());
    presentation.count->setToolTip(countToolTip());
    // The label is painted clear instead of being hidden, so it keeps its height and the list
    // below does not jump when the count appears. Its accessible name is emptied along with it.
    presentation.count->setTextColour(preparingRows ? NativePalette::clear() : NativePalette::textSecondary());
    presentation.count->setAccessibleName(preparingRows ? QString() : countText());
}

// ---- The reuse pool ----------------------------------------------------------------------------------

NativePoolPresentationReuse::NativePoolPresentationReuse()
    : parking_(std::make_unique<QWidget>()) {
    parking_->setObjectName(QStringLiteral("poolPresentationParking"));
    parking_->hide();
}

NativePoolPresentationReuse::~NativePoolPresentationReuse() {
    // The presentations delete their bodies here while the parking widget, their parent, still
    // exists, whatever the order of the members.
    presentations_.clear();
}

// Takes over a presentation that its column has already unbound. One without a body is simply
// destroyed on return, and so is one that arrives when the pool is full.
void NativePoolPresentationReuse::park(std::unique_ptr<NativePoolColumn::Presentation> presentation) {
    if (!presentation || !presentation->body) {
        return;
    }
    presentation->body->hide();
    if (presentations_.size() >= kLimit) {
        // Dropped: the table forgets its rows first.
        presentation->source->reloadAll();
        presentation->scroll->updateEmptyState();
        return;
    }
    // Moving the body out of the lane matters for its life: left there, it would be destroyed
    // together with the old column's lane.
    presentation->body->setParent(parking_.get());
    presentations_.push_back(std::move(presentation));
}

std::unique_ptr<NativePoolColumn::Presentation> NativePoolPresentationReuse::take() {
    if (presentations_.empty()) {
        return nullptr;
    }
    // The last one parked is the first handed out. It comes back hidden and still under the
    // parking widget; `bind` gives it its new lane and shows it.
    auto presentation = std::move(presentations_.back());
    presentations_.pop_back();
    ++reusedCount_;
    return presentation;
}

} // namespace zav
