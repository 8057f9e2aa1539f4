// The boards of the Organize page: one per mode, their column bookkeeping, the viewport that gives
// presentations only to the columns in view, the lane reveal after a switch and the scroller's feed.
#include "pages/organize/NativeOrganizeController.h"

#include "controls/layout/NativeBoardScrollViews.h"
#include "controls/motion/LayerAnimations.h"
#include "controls/motion/NativeFrameTicker.h"
#include "controls/motion/NativeLayer.h"
#include "model/NativeLibraryModel.h"
#include "pages/organize/NativeOrganizeScrollIndicator.h"
#include "pages/organize/NativePoolBoardView.h"
#include "pages/organize/NativePoolColumn.h"
#include "pages/organize/NativePoolViewSwitch.h"
#include "platform/MainQueue.h"

#include <QGridLayout>
#include <QScrollBar>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace zav {

namespace {

// Hidden by a call (not merely waiting for a window that was never shown).
bool hiddenOnPurpose(const QWidget& view) {
    return view.isHidden() && view.testAttribute(Qt::WA_WState_ExplicitShowHide);
}

} // namespace

// Looks at the page and each ancestor up to and including its window, so a page inside a hidden
// container counts as hidden too. Without a root the answer is false, and callers test `root_`
// themselves.
bool NativeOrganizeController::pageHidden() const {
    for (const QWidget* widget = root_.data(); widget != nullptr; widget = widget->parentWidget()) {
        if (hiddenOnPurpose(*widget)) {
            return true;
        }
        if (widget->isWindow()) {
            break;
        }
    }
    return false;
}

// Asks about the window alone: a page hidden inside a visible window still counts as in it.
bool NativeOrganizeController::inWindow() const {
    return root_ && root_->window()->isVisible();
}

NativeOrganizeController::Arrangement* NativeOrganizeController::existingArrangement(PoolBrowsingMode mode) {
    const auto found = arrangements_.find(mode);
    return found == arrangements_.end() ? nullptr : &found->second;
}

// Before a mode has been set the model's mode decides. The board is made when it does not exist
// yet, so callers that must not create one check `arrangements_` first.
NativeOrganizeController::Arrangement& NativeOrganizeController::currentArrangement() {
    return arrangementForMode(currentMode_.value_or(model_.poolBrowsingMode()));
}

NativeOrganizeController::Arrangement& NativeOrganizeController::arrangementForMode(PoolBrowsingMode mode) {
    if (Arrangement* existing = existingArrangement(mode)) {
        return *existing;
    }
    Arrangement& arrangement = arrangements_[mode];
    auto* scroll = new NativeHorizontalScrollView(boardHost_);
    scroll->setObjectName(QStringLiteral("organizeBoardScroll"));
    scroll->setAccessibleName(QStringLiteral("Organize sound pools"));
    scroll->setWidgetResizable(false);
    auto* columns = new NativePoolBoardView;
    scroll->setWidget(columns);
    // The page shows through between the lanes (the scroll area would fill its document).
    columns->setAutoFillBackground(false);
    arrangement.columns = columns;
    arrangement.scroll = scroll;
    if (auto* grid = qobject_cast<QGridLayout*>(boardHost_ ? boardHost_->layout() : nullptr)) {
        grid->addWidget(scroll, 0, 0);
    }
    // `currentMode_` is optional, and an empty one equals no mode, so a board made before the
    // first switch starts hidden.
    scroll->setVisible(currentMode_ == mode);
    QPointer<NativeOrganizeController> self(this);
    // The scroll view is captured only to tell which board moved.
    connect(scroll->horizontalScrollBar(), &QScrollBar::valueChanged, this, [self, scroll] {
        if (self) {
            self->boardViewportChanged(scroll);
        }
    });
    return arrangement;
}

void NativeOrganizeController::boardViewportChanged(NativeHorizontalScrollView* scroll) {
    Arrangement* current = currentMode_ ? existingArrangement(*currentMode_) : nullptr;
    // Boards of the other modes may move their scroll bars too, for instance when they are
    // resized; only the one on show leads to an update.
    if (current != nullptr && current->scroll == scroll) {
        scheduleViewportUpdate();
    }
}

std::vector<std::string> NativeOrganizeController::columnIDs(PoolBrowsingMode mode) {
    return mode == PoolBrowsingMode::folders ? folderColumnIDs(model_.folderPoolIndex())
                                             : automaticColumnIDs(model_.poolList());
}

// Made on first use and shared by the columns of every board, so the controller has one pool of
// presentations, not one per mode.
NativePoolPresentationReuse& NativeOrganizeController::presentationReuse() {
    if (!presentationReuse_) {
        presentationReuse_ = std::make_unique<NativePoolPresentationReuse>();
    }
    return *presentationReuse_;
}

std::unique_ptr<NativePoolColumn> NativeOrganizeController::makeColumn(const std::string& columnID,
                                                                       Arrangement& arrangement) {
    auto column = std::make_unique<NativePoolColumn>(model_, columnID, mainQueue_);
    column->presentationReuse = &presentationReuse();
    column->boardScroll = arrangement.scroll;
    QPointer<NativeOrganizeController> self(this);
    column->onSelectionChanged = [self] {
        if (self) {
            self->updateModeChrome(std::nullopt);
        }
    };
    // A column may keep its presentation out of view while it is in use; the update asked for here
    // lets the next pass take it back.
    column->onInteractionEnded = [self] {
        if (self) {
            self->scheduleViewportUpdate();
        }
    };
    column->horizontalScrollTarget = arrangement.scroll;
    column->prompts = &prompts_;
    column->runDrag = hooks_.runDrag;
    return column;
}

// Brings a board to a new list of columns and keeps the column objects whose ids stay. With A, B,
// C on the board and B, D, A coming in, B and A move over from the old map, D is made, and C is
// destroyed when the old map is cleared.
void NativeOrganizeController::applyColumnIDs(Arrangement& arrangement, std::vector<std::string> ids) {
    // A list naming a column twice keeps its first place.
    ids = withoutRepeatedIDs(std::move(ids));
    if (arrangement.ids == ids) {
        return;
    }
    // The earlier value is put back at the end, not plain false, so a call from inside another
    // update leaves that update's guard up. While it is up, viewport updates are neither queued
    // nor run.
    const bool saved = updatingPresentations_;
    updatingPresentations_ = true;
    arrangement.ids = ids;
    auto old = std::move(arrangement.byID);
    arrangement.byID.clear();
    const bool wasEmpty = old.empty();
    // Columns whose ids left go below, with their lanes; the lanes are listed anew in one pass.
    std::vector<NativePoolColumn*> boards;
    boards.reserve(ids.size());
    for (std::size_t index = 0; index < ids.size(); ++index) {
        std::unique_ptr<NativePoolColumn> column;
        if (auto found = old.find(ids[index]); found != old.end()) {
            column = std::move(found->second);
        } else {
            column = makeColumn(ids[index], arrangement);
            // Only the first column of a board that had none announces loading; columns added
            // later stay quiet.
            column->announcesLoading = wasEmpty && index == 0;
        }
        boards.push_back(column.get());
        arrangement.byID.emplace(ids[index], std::move(column));
    }
    arrangement.boards = std::move(boards);
    old.clear(); // the columns whose ids left go with their lanes

    // Lanes in column order; the board lays them out once.
    const auto& lanes = arrangement.columns->lanes();
    // The lanes are handed over only when their number or order differs, which spares a layout
    // when the board already shows these views.
    bool inPlace = lanes.size() == arrangement.boards.size();
    for (std::size_t index = 0; inPlace && index < lanes.size(); ++index) {
        inPlace = lanes[index] == &arrangement.boards[index]->view();
    }
    if (!inPlace) {
        std::vector<QWidget*> ordered;
        ordered.reserve(arrangement.boards.size());
        for (NativePoolColumn* column : arrangement.boards) {
            ordered.push_back(&column->view());
        }
        arrangement.columns->setLanes(ordered);
    }

    // Rebuilt from the columns themselves: kept ones may still hold a presentation, and ids that
    // left must not linger in the set.
    arrangement.presented.clear();
    for (NativePoolColumn* column : arrangement.boards) {
        if (column->hasPresentation()) {
            arrangement.presented.insert(column->pool());
        }
    }
    // The signature described the previous columns, so it must not match after the change.
    arrangement.renderSignature.clear();
    updatingPresentations_ = saved;
}

void NativeOrganizeController::syncBoardHeight(Arrangement& arrangement) {
    const double height = std::max(0, arrangement.scroll->viewport()->height());
    // Lanes are laid out again only when the height really changed, as this runs on every viewport
    // pass.
    if (arrangement.columns->viewportHeight() != height) {
        arrangement.columns->setViewportHeight(height);
        arrangement.columns->layoutLanes();
    }
}

void NativeOrganizeController::syncBoardSizes() {
    // Boards of the other modes are sized as well, so a later switch finds them at the right
    // height.
    for (auto& [mode, arrangement] : arrangements_) {
        syncBoardHeight(arrangement);
    }
    updateScrollIndicator(true);
}

void NativeOrganizeController::scheduleViewportUpdate() {
    // Many requests become one: ten scroll steps before the queue gets its turn post a single
    // update. Requests raised by the presentation pass itself are dropped, or each pass could ask
    // for another.
    if (updatingPresentations_ || viewportUpdateQueued_) {
        return;
    }
    viewportUpdateQueued_ = true;
    QPointer<NativeOrganizeController> self(this);
    mainQueue_.post([self] {
        if (self) {
            self->runViewportUpdate();
        }
    });
}

void NativeOrganizeController::runViewportUpdate() {
    // Cleared before the work and even when the page is in no window; otherwise no later request
    // could be queued.
    viewportUpdateQueued_ = false;
    ++viewportUpdatesRun_;
    if (inWindow()) {
        updateScrollIndicator(true);
        updatePresentedColumns();
    }
}

// Matches presentations to the columns in view: first those out of view let go, then those in view
// get theirs, then all that hold one are told about the viewport. With A and B presented and B and
// C now in view, A is parked, B stays and C is added.
void NativeOrganizeController::updatePresentedColumns() {
    // 1. A page not on screen yet has no laid-out board to measure.
    if (updatingPresentations_ || !root_ || pageHidden() || !root_->isVisible()) {
        return;
    }
    Arrangement& board = currentArrangement();
    const QSize content = board.scroll->viewport()->size();
    if (content.width() <= 0 || content.height() <= 0) {
        return;
    }
    // 2., 3.
    updatingPresentations_ = true;
    // Comes before the range is worked out, so that lanes have their final height when columns are
    // presented.
    syncBoardHeight(board);
    // 4. The columns the visible rectangle touches.
    const double minX = board.scroll->horizontalScrollBar()->value();
    // The range is half open: `end` is the first index past the visible columns.
    const ColumnRange range = visibleColumnRange(minX, minX + content.width(), board.boards.size(), board.ids.size());
    std::set<std::string> wanted;
    for (std::size_t index = range.first; index < range.end; ++index) {
        wanted.insert(board.ids[index]);
    }
    // 5.
    if (laneReveal_ && wanted != revealWanted_) {
        // The reveal was started for another set of columns. Stopping it shows the lanes still
        // waiting, so none stays hidden after a scroll.
        stopLaneReveal();
    }
    // 6. Columns out of view give their presentation up, unless they hold on to it.
    for (auto it = board.presented.begin(); it != board.presented.end();) {
        if (wanted.contains(*it)) {
            ++it;
            continue;
        }
        const auto found = board.byID.find(*it);
        if (found == board.byID.end()) {
            it = board.presented.erase(it);
            continue;
        }
        NativePoolColumn& column = *found->second;
        // This is a request the column may decline. If it still has a presentation afterwards it
        // stays in the set, and the next pass asks again.
        column.setPresented(false);
        if (column.hasPresentation()) {
            ++it;
            continue;
        }
        // Parked only once the presentation is gone, so a column that holds on keeps its lane on
        // the board.
        board.columns->parkLane(column.view());
        it = board.presented.erase(it);
    }
    // 7. Columns in view stand on the board with a presentation.
    for (const std::string& id : wanted) {
        const auto found = board.byID.find(id);
        if (found == board.byID.end()) {
            continue;
        }
        NativePoolColumn& column = *found->second;
        // A parked lane goes back on the board before its presentation is made.
        if (column.view().parentWidget() != board.columns) {
            board.columns->presentLane(column.view());
        }
        if (!column.hasPresentation()) {
            column.ensurePresentation();
        }
        board.presented.insert(id);
    }
    // 8.
    for (const std::string& id : board.presented) {
        // Includes columns out of view that kept their presentation, since they are still in the
        // set.
        if (const auto found = board.byID.find(id); found != board.byID.end()) {
            found->second->viewportDidLayout(false);
        }
    }
    // 9.
    updatingPresentations_ = false;
}

// Gives the sounds of each column, or null while the search results or the model's grouping are
// not there yet. Null is not cached, so the next call tries again. The pointer leads into the
// cache or the model and must not be kept beyond a change of either.
const NativeOrganizeController::Grouping* NativeOrganizeController::groupedItems(PoolBrowsingMode mode) {
    // 1.
    if (const auto cached = groupedCache_.find(mode); cached != groupedCache_.end()) {
        return &cached->second;
    }
    // 2.
    const NativeSearchRows* results = nullptr;
    if (!model_.query().empty()) {
        // With a query, both kinds of board group the matches instead of the whole library.
        results = model_.interactiveResults(std::nullopt, true, false);
        if (results == nullptr) {
            return nullptr;
        }
    }
    // 3.
    if (mode == PoolBrowsingMode::automatic && results == nullptr) {
        // The model's grouping itself, not a copy: it holds as long as the board's signature does.
        const Grouping* pools = model_.soundIDsByPool();
        if (pools == nullptr) {
            return nullptr;
        }
        // Using the model's grouping counts as one pass, however often it is asked for while this
        // flag stays set.
        if (!groupedFromModel_) {
            groupedFromModel_ = true;
            ++groupingPasses_;
        }
        return pools;
    }
    // 4.–7.
    ++groupingPasses_;
    Grouping grouping;
    if (mode == PoolBrowsingMode::automatic) {
        // `results` is set here, because the automatic board without a query has already returned
        // above. Rows keep their order within a group: a in P1, b in P2, c in P1 gives P1 a, c and
        // P2 b.
        for (const auto& item : results->rows) {
            grouping[model_.poolID(item)].push_back(item);
        }
    } else {
        const auto& source = results != nullptr ? results->rows : model_.items();
        for (const auto& item : source) {
            grouping[folderColumnID(item.rel)].push_back(item);
        }
    }
    return &groupedCache_.emplace(mode, std::move(grouping)).first->second;
}

// Lets the lanes of a board appear one after another from the left. Any other motion mode only
// ends a running reveal, which leaves all lanes shown.
void NativeOrganizeController::startLaneReveal(Arrangement& arrangement, NativeMotionPolicy::Mode mode,
                                               double duration) {
    // 1., 2.
    stopLaneReveal();
    if (mode != NativeMotionPolicy::Mode::full) {
        return;
    }
    // 3.
    std::vector<QWidget*> lanes;
    for (const std::string& id : arrangement.presented) {
        const auto found = arrangement.byID.find(id);
        if (found != arrangement.byID.end() && found->second->view().parentWidget() == arrangement.columns) {
            lanes.push_back(&found->second->view());
        }
    }
    // The set lists lanes by id; sorting by position makes the reveal run across the board.
    std::sort(lanes.begin(), lanes.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
    // 4.
    if (lanes.size() <= 1) {
        return;
    }
    const QSize content = arrangement.scroll->viewport()->size();
    const double minX = arrangement.scroll->horizontalScrollBar()->value();
    const ColumnRange range =
        visibleColumnRange(minX, minX + content.width(), arrangement.boards.size(), arrangement.ids.size());
    // Remembers which columns were in view at the start; the presentation pass compares against
    // this to notice that the board has moved on.
    revealWanted_.clear();
    for (std::size_t index = range.first; index < range.end; ++index) {
        revealWanted_.insert(arrangement.ids[index]);
    }
    // The first lane stays visible and the others wait. With five lanes, four are hidden and come
    // back one per tick.
    for (std::size_t index = 1; index < lanes.size(); ++index) {
        lanes[index]->hide();
        waitingLanes_.emplace_back(lanes[index]);
    }
    // 5.
    QPointer<NativeOrganizeController> self(this);
    laneReveal_ = std::make_unique<NativeFrameTicker>(mainQueue_, [self] {
        if (self) {
            self->revealNextLane();
        }
    });
    laneReveal_->start(root_);
    // 6. Cut off after the transition, should frames be missed.
    const std::uint64_t generation = ++revealGeneration_;
    mainQueue_.after(std::chrono::duration<double>(duration), [self, generation] {
        if (self && self->laneReveal_ && self->revealGeneration_ == generation) {
            self->stopLaneReveal();
        }
    });
}

void NativeOrganizeController::revealNextLane() {
    // Shows one lane per call. Lanes destroyed in the meantime are skipped without using up a
    // tick, and a call that finds none left ends the reveal.
    while (!waitingLanes_.empty()) {
        QPointer<QWidget> lane = waitingLanes_.front();
        waitingLanes_.erase(waitingLanes_.begin());
        if (lane) {
            lane->show();
            animateReveal(*lane, false, NativeMotionPolicy{NativeMotionPolicy::Mode::full, 0.25, false}, 0);
            return;
        }
    }
    stopLaneReveal();
}

// May be called at any time, also with no reveal running. Lanes still waiting are shown at once
// without animation, so ending early never leaves a gap on the board.
void NativeOrganizeController::stopLaneReveal() {
    if (laneReveal_) {
        laneReveal_->stop();
        laneReveal_.reset();
    }
    for (const QPointer<QWidget>& lane : waitingLanes_) {
        if (lane) {
            lane->show();
        }
    }
    waitingLanes_.clear();
}

void NativeOrganizeController::updateScrollIndicator(bool animated) {
    // Without this check `currentArrangement` would make a board just to measure it.
    if (!scrollIndicator_ || arrangements_.empty()) {
        return;
    }
    Arrangement& board = currentArrangement();
    const double document = board.columns != nullptr ? board.columns->width() : 0;
    const double visible = board.scroll->viewport()->width();
    const double offset = board.scroll->horizontalScrollBar()->value();
    const double extent = scrollExtent(document, visible);
    const double time = std::chrono::duration<double>(mainQueue_.now().time_since_epoch()).count();
    scrollIndicator_->showPosition(animated, offset, extent, time);
    const double alpha = scrollerShows(extent) ? 1 : 0;
    NativeLayer& layer = NativeLayer::of(*scrollIndicator_);
    // Written only on a change, so repeated scroll updates leave the layer's opacity alone.
    if (layer.value(LayerKeyPath::opacity) != alpha) {
        layer.setValue(LayerKeyPath::opacity, alpha);
    }
}

// Scrolls the board on show to the place `fraction` stands for.
void NativeOrganizeController::navigateBoard(double fraction) {
    if (arrangements_.empty()) {
        return;
    }
    Arrangement& board = currentArrangement();
    const double document = board.columns != nullptr ? board.columns->width() : 0;
    const double visible = board.scroll->viewport()->width();
    const double x = navigationOffset(fraction, document, visible);
    // The scroll bar takes whole pixels, so the target is rounded, 120.6 to 121, and Qt keeps it
    // within the bar's range.
    board.scroll->horizontalScrollBar()->setValue(static_cast<int>(std::lround(x)));
    updateScrollIndicator(true);
    // The bar signals only when its value changes, so the update is asked for here as well; if the
    // signal has already queued one, this adds nothing.
    scheduleViewportUpdate();
}

} // namespace zav
