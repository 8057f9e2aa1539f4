/*
 * Builds the organize page on first use and keeps its boards of pool columns, one per browsing
 * mode, in step with the library model. Control runs through refresh(): it compares the model's
 * signature with the one stored on the board, hands out rows where they differ, and swaps boards
 * when the mode has changed. The page's layout passes come back through boardDidLayout(), which
 * also gives the preparation of the other board another chance to start. Both paths share the
 * grouping cache, and the signature decides whether it still holds. Mode changes also rearrange
 * the header's controls, which live outside the page view and are measured before and after so
 * they can slide.
 */
#include "pages/organize/NativeOrganizeController.h"

#include "controls/buttons/NativeButton.h"
#include "controls/buttons/NativeInfoButton.h"
#include "controls/layout/NativeBoardScrollViews.h"
#include "controls/layout/NativeControlCluster.h"
#include "controls/layout/NativeStackView.h"
#include "controls/motion/LayerAnimations.h"
#include "controls/motion/LayoutMorph.h"
#include "controls/motion/NativeFrameTicker.h"
#include "controls/motion/NativeLayer.h"
#include "controls/tables/NativeTableScrollView.h"
#include "controls/text/NativeLabel.h"
#include "design/NativePalette.h"
#include "design/NativeSurface.h"
#include "design/TypeScale.h"
#include "model/NativeLibraryModel.h"
#include "pages/organize/NativeOrganizeScrollIndicator.h"
#include "pages/organize/NativePoolBoardView.h"
#include "pages/organize/NativePoolColumn.h"
#include "pages/organize/NativePoolViewSwitch.h"
#include "platform/MainQueue.h"
#include "platform/StoredCallback.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace zav {

namespace {

// The titles are kept here because the buttons lose theirs: makeToolbar() and the compact toolbar
// set empty titles, and updateToolbarTitles() puts these back and uses them as accessible names at
// either width.
const QString kNewPoolTitle = QStringLiteral("New pool");
const QString kGatherTitle = QStringLiteral("Gather sounds…");
const QString kAutoOrganizeTitle = QStringLiteral("Auto-organize");
const QString kAutoOrganizeHelp = QStringLiteral("Find kinds of sound no pool covers and suggest new pools");
const QString kAutoOrganizeMissing =
    QStringLiteral("Pool suggestions are not part of this build yet.");
const QString kGatherHelp = QStringLiteral(
    "Search your folders and drives for sounds you already have, then choose which to bring in");
const QString kGatherMissing = QStringLiteral("Gathering sounds is not part of this build yet.");
const QString kNewPoolMissing = QStringLiteral("Naming a new pool is not possible here.");

// The organizer's help, in this desktop's words.
const QString kOrganizerHelp = QStringLiteral(
    "Drag cards between pools to move them. Ctrl-click adds a card to the selection; the context menu has "
    "the selection's actions.");
const QString kAutomaticBoardHelp = QStringLiteral("Drag sounds between pools. Ctrl-click adds to selection.");
const QString kFoldersBoardHelp = QStringLiteral(
    "Browse sounds in your existing folders. Use the folder button to reveal a folder in the file manager.");

// The drawn size of the cluster's bar while it narrows or widens to the toolbar's new width.
class ToolbarBoundsMorph final : public QVariantAnimation {
public:
    // The bar already has its final geometry when this is made; only the size property it is drawn
    // with changes. The start size is set here and not on the first tick, so a paint before
    // start() doesn't show the final size for a moment.
    ToolbarBoundsMorph(QWidget& bar, QSizeF from, QSizeF to, double duration, QObject* parent)
        : QVariantAnimation(parent)
        , bar_(&bar) {
        setObjectName(NativeOrganizeController::kBoundsKey);
        setStartValue(from);
        setEndValue(to);
        setDuration(motionMilliseconds(duration));
        setEasingCurve(motionCurve(false));
        connect(this, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            if (bar_) {
                bar_->setProperty(kSurfacePresentedSizeProperty, value);
                bar_->update();
            }
        });
        // Qt emits finished when the run reaches its end, not when stop() cuts it short, so
        // whoever replaces a running morph has to call end() directly.
        connect(this, &QVariantAnimation::finished, this, [this] { end(); });
        bar.setProperty(kSurfacePresentedSizeProperty, from);
    }
    // Covers the morph being deleted with its parent in mid-run: the bar must not stay at a
    // halfway size.
    ~ToolbarBoundsMorph() override { clearBar(); }

    // deleteLater() leaves the morph among the cluster's children until the event loop runs. The
    // ended flag makes runningBoundsMorph() pass over it in the meantime.
    void end() {
        ended_ = true;
        stop();
        clearBar();
        deleteLater();
    }
    bool live() const { return !ended_; }

private:
    // An invalid property means the bar is drawn at its real size. Letting go of the pointer makes
    // this work once per morph: an ended morph is destroyed later, when a new one may be driving
    // the same bar, and its destructor must not wipe the new one's size.
    void clearBar() {
        if (bar_) {
            bar_->setProperty(kSurfacePresentedSizeProperty, QVariant());
            bar_->update();
            bar_.clear();
        }
    }

    QPointer<QWidget> bar_;
    bool ended_ = false;
};

// Looks at direct children only, so a morph has to be created with the cluster as its parent to be
// found here.
ToolbarBoundsMorph* runningBoundsMorph(const QWidget& cluster) {
    for (QObject* child : cluster.children()) {
        if (auto* morph = dynamic_cast<ToolbarBoundsMorph*>(child); morph != nullptr && morph->live()) {
            return morph;
        }
    }
    return nullptr;
}

} // namespace

// Gives the left edge where the view is drawn at this moment, in the reference's coordinates, with
// running slides included. A view laid out at 200 whose own layer is at -10 and whose parent's is
// at 30 gives 220. mapTo() needs an ancestor, so unrelated widgets are compared through global
// coordinates.
double presentedMinX(const QWidget& view, const QWidget& reference) {
    const bool ancestor = reference.isAncestorOf(&view) || &reference == &view;
    double x = ancestor ? view.mapTo(&reference, QPoint(0, 0)).x()
                        : view.mapToGlobal(QPoint(0, 0)).x() - reference.mapToGlobal(QPoint(0, 0)).x();
    for (const QWidget* widget = &view; widget != nullptr && widget != &reference; widget = widget->parentWidget()) {
        if (const NativeLayer* layer = NativeLayer::existing(*widget)) {
            // A parent's slide carries its children along, so the offsets add up on the way to the
            // reference, whose own offset is left out.
            x += layer->presentationValue(LayerKeyPath::translationX);
        }
        if (widget->isWindow()) {
            break;
        }
    }
    return x;
}

// No widget is made here; that waits for view(). The model and the queue are held by reference and
// must outlive the controller. The prompts are copied from the stored hooks because the parameter
// has been moved from by now.
NativeOrganizeController::NativeOrganizeController(NativeLibraryModel& model, MainQueue& mainQueue, Hooks hooks)
    : model_(model)
    , mainQueue_(mainQueue)
    , hooks_(std::move(hooks)) {
    prompts_.present = hooks_.present;
    prompts_.promptForText = hooks_.promptForText;
    prompts_.chooseColour = hooks_.chooseColour;
    prompts_.addToProject = hooks_.addToProject;
}

// The column exists only for this call and joins no board, so a pool can be edited even when no
// column for it has been built. It borrows the controller's prompts by pointer.
void NativeOrganizeController::editPool(const QString& poolID) {
    NativePoolColumn column(model_, poolID.toStdString(), mainQueue_);
    column.prompts = &prompts_;
    column.editPool();
}

void NativeOrganizeController::confirmDeletePool(const QString& poolID) {
    (void)zav::confirmDeletePool(model_, poolID.toStdString(), prompts_);
}

void NativeOrganizeController::findNewPools() {
    callStored(hooks_.findNewPools);
}

NativeOrganizeController::~NativeOrganizeController() {
    // Everything that could call back into the controller is stopped or detached first, since
    // deleting the columns and the page below can still send events.
    preparationTask_.cancel();
    stopLaneReveal();
    if (root_) {
        root_->removeEventFilter(this);
        root_->didLayout = nullptr;
    }
    // Columns go before the boards that hold their lanes.
    for (auto& [mode, arrangement] : arrangements_) {
        arrangement.boards.clear();
        arrangement.byID.clear();
    }
    // The header controls are created without a parent and handed out by headerActions(). Once a
    // parent has taken them it deletes them; unclaimed ones are deleted here.
    if (headerActions_ && !headerActions_->parent()) {
        delete headerActions_.data();
    }
    delete root_.data();
}

QWidget& NativeOrganizeController::view() {
    if (!root_) {
        loadView();
    }
    return *root_;
}

QWidget* NativeOrganizeController::headerActions() {
    // The controls are made together with the page, so asking for them builds the page first.
    view();
    return headerActions_.data();
}

// Unlike headerActions(), these getters don't build the page: before view() has run they return
// null.
NativeButton* NativeOrganizeController::autoOrganizeButton() const { return autoOrganize_.data(); }
NativeButton* NativeOrganizeController::newPoolButton() const { return newPoolButton_.data(); }
NativeButton* NativeOrganizeController::discoverButton() const { return discoverButton_.data(); }
NativeInfoButton* NativeOrganizeController::organizerHint() const { return organizerHint_.data(); }
NativeControlCluster* NativeOrganizeController::actionCluster() const { return actionCluster_.data(); }
NativePoolViewSwitch* NativeOrganizeController::poolView() const { return poolView_.data(); }
NativeStackView* NativeOrganizeController::emptyFolders() const { return emptyFolders_.data(); }
NativeOrganizeScrollIndicator* NativeOrganizeController::scrollIndicator() const { return scrollIndicator_.data(); }
QWidget* NativeOrganizeController::boardHost() const { return boardHost_.data(); }

// The order matters. refresh() comes last because it uses the toolbar buttons, the empty state and
// the scroller without checking that they exist, and makeEmptyFolders() needs the host's grid.
void NativeOrganizeController::loadView() {
    // 1. The page view tells the page after each of its layout passes.
    auto* root = new NativeOrganizeLayoutView;
    root->setObjectName(QStringLiteral("organizePage"));
    root_ = root;
    root->installEventFilter(this);
    QPointer<NativeOrganizeController> self(this);
    root->didLayout = [self] {
        if (self) {
            self->boardDidLayout();
        }
    };
    auto* host = new QWidget;
    host->setObjectName(QStringLiteral("organizeBoardHost"));
    auto* hostGrid = new QGridLayout(host);
    hostGrid->setContentsMargins(0, 0, 0, 0);
    boardHost_ = host;
    auto* indicator = new NativeOrganizeScrollIndicator(mainQueue_);
    scrollIndicator_ = indicator;

    // 2. The board of the model's mode, visible.
    currentMode_ = model_.poolBrowsingMode();
    // With currentMode_ already equal to the model's mode, the refresh() at the end sees no
    // switch, so the first board appears without the fade and the lane reveal.
    arrangementForMode(*currentMode_);

    // 3.–6. The header's controls.
    makeToolbar();

    // 7. The scroller moves the board; the switch stores the mode and shows its board.
    indicator->onNavigate = [self](double fraction) {
        if (self) {
            self->navigateBoard(fraction);
        }
    };
    // The mode is stored first and currentMode_ is left alone: refresh() finds the switch by
    // comparing the two.
    poolView_->onChange = [self](PoolBrowsingMode mode) {
        if (self) {
            self->model_.setPoolBrowsingMode(mode);
            self->refresh();
        }
    };

    // 8. The empty state of folders mode, centred on the board area.
    makeEmptyFolders();

    // 9. The scroller above the board.
    auto* body = new QVBoxLayout(root);
    body->setContentsMargins(24, 8, 24, 24);
    body->setSpacing(12);
    body->addWidget(indicator);
    body->addWidget(host, 1);

    // 10.
    refresh();
}

void NativeOrganizeController::makeToolbar() {
    QPointer<NativeOrganizeController> self(this);
    NativeLibraryModel* model = &model_;
    auto* autoOrganize = new NativeButton(kAutoOrganizeTitle, QStringLiteral("wand.and.stars"), [self] {
        if (self && self->hooks_.findNewPools) {
            self->hooks_.findNewPools();
        }
    });
    autoOrganize->setObjectName(QStringLiteral("organizeAutoOrganize"));
    autoOrganize->setToolTip(hooks_.findNewPools ? kAutoOrganizeHelp : kAutoOrganizeMissing);
    // The callback is looked up at click time, and updateModeChrome() enables the button to match,
    // so it can be set after the page is built and takes effect with the next refresh.
    auto* discover = new NativeButton(kGatherTitle, QStringLiteral("folder.badge.plus"), [self] {
        if (self && self->onDiscover) {
            self->onDiscover();
        }
    });
    discover->setObjectName(QStringLiteral("organizeGatherSounds"));
    discover->setToolTip(kGatherHelp);
    auto* newPool = new NativeButton(kNewPoolTitle, QStringLiteral("plus"), [self] {
        if (self) {
            self->newPool();
        }
    });
    (void)model;
    newPool->setObjectName(QStringLiteral("organizeNewPool"));
    for (NativeButton* button : {newPool, discover, autoOrganize}) {
        button->setAnimatesTitleChanges(false);
        const QString title = button->title();
        // Only a button without its own help gets its title as tool tip: here New pool, while the
        // other two keep their longer texts. The title has to be read before it is cleared below.
        if (button->toolTip().isEmpty()) {
            button->setToolTip(title);
        }
        button->setTitle(QString());
        // An icon-only button names itself after its tool tip; these keep their titles as names.
        button->setAccessibleName(title);
    }
    autoOrganize_ = autoOrganize;
    discoverButton_ = discover;
    newPoolButton_ = newPool;
    // Decided once, here: updateModeChrome() adjusts the other two buttons but leaves this one as
    // it is.
    if (!hooks_.promptForText) {
        newPool->setEnabled(false);
        newPool->setToolTip(kNewPoolMissing);
    }

    organizerHint_ = makeInfoButton(kOrganizerHelp, QStringLiteral("Organize")).release();

    auto* cluster = new NativeControlCluster({{newPool, discover, autoOrganize}}, nullptr, false, false);
    cluster->setObjectName(QStringLiteral("organizeActions"));
    actionCluster_ = cluster;
    actionWell_ = cluster->wells().empty() ? nullptr : cluster->wells().front();

    auto* toggle = new NativePoolViewSwitch;
    poolView_ = toggle;
    auto stack = makeStack({toggle, cluster, organizerHint_.data()}, false, 8);
    stack->setObjectName(QStringLiteral("organizeBoardControls"));
    // The header's title gives way before these controls do.
    stack->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    headerActions_ = stack.release();
}

void NativeOrganizeController::makeEmptyFolders() {
    auto* art = new NativeEmptySoundArt;
    art->setFixedSize(112, 72);
    auto* label = new NativeLabel(QStringLiteral("Your folders appear here"));
    label->setFont(fontForTextStyle(TextStyle::headline));
    label->setTextColour(NativePalette::textPrimary());
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    QPointer<NativeOrganizeController> self(this);
    auto* choose = new NativeButton(QStringLiteral("Choose sound folder…"), QStringLiteral("folder"), [self] {
        if (self) {
            self->chooseSourceFolder();
        }
    });
    choose->setObjectName(QStringLiteral("organizeChooseFolder"));
    choose->setTreatment(ButtonTreatment::standard);
    auto* empty = new NativeStackView(Qt::Vertical);
    empty->setObjectName(QStringLiteral("organizeEmptyFolders"));
    empty->setStackAlignment(StackAlignment::center);
    empty->setSpacing(16);
    empty->addArrangedView(*art);
    empty->addArrangedView(*label);
    empty->addArrangedView(*choose);
    emptyFolders_ = empty;
    // The cast is unchecked and relies on loadView() giving the host a QGridLayout. The empty
    // state is centred in cell 0, 0, over the board area, and stays hidden until
    // updateModeChrome() shows it.
    auto* grid = static_cast<QGridLayout*>(boardHost_->layout());
    grid->addWidget(empty, 0, 0, Qt::AlignCenter);
    empty->raise();
    empty->hide();
}

void NativeOrganizeController::newPool() {
    if (!hooks_.promptForText) {
        return;
    }
    newPoolFromPrompt(model_, prompts_);
}

void NativeOrganizeController::chooseSourceFolder() {
    if (model_.library().chooseSourceFolder()) {
        model_.reloadSource();
    }
}

// A lane reveal is stopped as soon as the page is hidden. The event itself is passed on untouched.
bool NativeOrganizeController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == root_.data() && event->type() == QEvent::Hide) {
        stopLaneReveal();
    }
    return QObject::eventFilter(watched, event);
}

// Sizes are synced first because the steps after it work from them. Preparation is tried on every
// pass since it refuses to start while the page is out of a window or hidden, and since a run that
// has to wait clears its signature to be started again from here. With an unchanged signature the
// call returns at once.
void NativeOrganizeController::boardDidLayout() {
    syncBoardSizes();
    updateToolbarTitles();
    scheduleViewportUpdate();
    startPreparationIfNeeded();
}

void NativeOrganizeController::updateToolbarTitles() {
    if (!root_) {
        return;
    }
    const bool compact = compactToolbarFor(root_->width(), model_.poolBrowsingMode());
    // This runs on every layout pass, so the titles are touched only when the compact state flips.
    // The stored state is empty at first, which lets the first call through and gives the buttons
    // the titles makeToolbar() cleared.
    if (compactToolbar_ && *compactToolbar_ == compact) {
        return;
    }
    compactToolbar_ = compact;
    for (const auto& [button, title] : {std::pair{newPoolButton_.data(), kNewPoolTitle},
                                        std::pair{discoverButton_.data(), kGatherTitle},
                                        std::pair{autoOrganize_.data(), kAutoOrganizeTitle}}) {
        button->setTitle(compact ? QString() : title);
        button->setAccessibleName(title);
    }
}

// The browsing mode is not part of the signature, so one value fits both boards. That is how a
// board prepared while hidden is recognised as up to date on a switch. The selection isn't part of
// it either, so refresh() applies that separately.
std::string NativeOrganizeController::boardSignature() const {
    return zav::boardSignature(model_.libraryRevision(), model_.listRevision(), model_.peaksRevision(),
                               model_.searchRevision(), model_.query());
}

void NativeOrganizeController::refresh(std::optional<NativeMotionPolicy> motion) {
    // 1.
    if (!root_) {
        return;
    }
    // 2.
    const PoolBrowsingMode mode = model_.poolBrowsingMode();
    // The old mode and its board are read before currentMode_ is overwritten; step 9 needs them to
    // hide the board that was shown.
    const bool sameMode = currentMode_ == mode;
    Arrangement* previous = currentMode_ ? existingArrangement(*currentMode_) : nullptr;
    currentMode_ = mode;
    Arrangement& board = arrangementForMode(mode);

    // 3. Searches start only with a query; their results come with later refreshes.
    if (!model_.query().empty()) {
        model_.startSemanticSearch(false);
        model_.startInteractiveSearch(std::nullopt, true);
    }

    // 4.
    const std::string signature = boardSignature();
    // The preparation makes the same reset, so whichever of the two first meets a new signature
    // drops the outdated grouping and the other finds the cache usable.
    if (signature != groupedSignature_) {
        groupedSignature_ = signature;
        groupedCache_.clear();
        groupedFromModel_ = false;
    }

    // 5., 6.
    updateModeChrome(motion);
    // Columns come before rows, because step 7 fills the columns the board has at that point and
    // then marks the whole board as rendered.
    applyColumnIDs(board, columnIDs(mode));

    // 7. Rows.
    if (board.renderSignature == signature) {
        // The rows are already in place, from an earlier refresh or from the preparation, so only
        // the selection can be out of date. This is the short path a switch to a prepared board
        // takes.
        for (const std::string& id : board.presented) {
            if (const auto found = board.byID.find(id); found != board.byID.end()) {
                found->second->applySelection();
            }
        }
    } else if (const Grouping* grouped = groupedItems(mode)) {
        // A pool missing from the grouping has no sounds and must get an empty list, or its old
        // rows would stay. A named constant of the same type also keeps the conditional below from
        // copying the found list.
        static const std::vector<LibrarySnapshot::Item> kNone;
        for (NativePoolColumn* column : board.boards) {
            const bool wasPreparing = column->preparingRows;
            column->preparingRows = false;
            if (wasPreparing && column->hasPresentation()) {
                column->refreshRows(column->rows());
            }
            const auto found = grouped->find(column->pool());
            column->refreshRows(found == grouped->end() ? kNone : found->second);
        }
        // Set only after the rows are handed out. The branch below leaves it alone, so a later
        // refresh tries again once the grouping is there.
        board.renderSignature = signature;
    } else if (mode == PoolBrowsingMode::automatic && model_.query().empty()) {
        // The grouping isn't ready yet. The columns keep their rows and are marked as preparing,
        // and one is redrawn only when the mark is new, so repeated refreshes during the wait cost
        // little.
        for (NativePoolColumn* column : board.boards) {
            const bool wasPreparing = column->preparingRows;
            column->preparingRows = true;
            if (!wasPreparing && column->hasPresentation()) {
                column->refreshRows(column->rows());
            }
        }
    }

    // 8. New waveforms redraw the visible cards only.
    if (board.renderedPeaks != model_.peaksRevision()) {
        // The revision is kept per board, so a hidden board that missed new waveforms catches up
        // when it is next refreshed.
        board.renderedPeaks = model_.peaksRevision();
        for (const std::string& id : board.presented) {
            if (const auto found = board.byID.find(id); found != board.byID.end()) {
                found->second->ensurePresentation();
                found->second->refreshVisibleCards(true);
            }
        }
    }

    // 9.
    if (sameMode) {
        updatePresentedColumns();
    } else {
        ++boardSwitches_;
        // When a widget holding the keyboard focus is hidden, Qt passes the focus to the next
        // widget in the tab order. Clearing it first keeps it from landing on some unrelated
        // control.
        QWidget* focus = QApplication::focusWidget();
        if (previous != nullptr && focus != nullptr && previous->scroll->isAncestorOf(focus)) {
            focus->clearFocus();
        }
        const NativeMotionPolicy policy = motion.value_or(NativeMotionPolicy::resolve(root_, NativeMotionKind::layout));
        // Full motion takes half a second whatever duration the policy carries; the other modes
        // keep the policy's own.
        const double duration = policy.mode == NativeMotionPolicy::Mode::full ? 0.5 : policy.duration;
        applyFadeTransition(NativeLayer::of(*boardHost_), {policy.mode, duration, false});
        if (previous != nullptr) {
            previous->scroll->hide();
        }
        board.scroll->show();
        // Runs after show(), because a hidden board isn't laid out and its own viewport size can't
        // be relied on for choosing the columns in view.
        updatePresentedColumns();
        startLaneReveal(board, policy.mode, duration);
        scrollIndicator_->resetMotion();
        updateScrollIndicator(false);
    }

    // 10.
    startPreparationIfNeeded();
}

void NativeOrganizeController::updateModeChrome(std::optional<NativeMotionPolicy> motion) {
    if (!root_) {
        return;
    }
    const PoolBrowsingMode mode = model_.poolBrowsingMode();
    const bool folders = mode == PoolBrowsingMode::folders;
    // 1. The toolbar follows the mode; the first time at once.
    if (shownActionsMode_ != mode) {
        // The toolbar remembers its mode separately from currentMode_, which loadView() has
        // already set. The empty value on the first refresh therefore still brings the controls
        // into line with the mode.
        const bool first = !shownActionsMode_;
        shownActionsMode_ = mode;
        QWidget* host = root_.data();
        if (headerActions_) {
            // Climbs three levels above the header controls, so that neighbours which move when
            // the controls change width are laid out too. If the chain is shorter, the controls
            // themselves serve as the host.
            QWidget* above = headerActions_->parentWidget();
            above = above != nullptr ? above->parentWidget() : nullptr;
            above = above != nullptr ? above->parentWidget() : nullptr;
            host = above != nullptr ? above : headerActions_.data();
        }
        const NativeMotionPolicy policy =
            motion.value_or(NativeMotionPolicy::resolve(first ? nullptr : host, NativeMotionKind::layout));
        const double duration = policy.mode == NativeMotionPolicy::Mode::full ? 0.5 : policy.duration;
        if (actionCluster_) {
            applyFadeTransition(NativeLayer::of(*actionCluster_), {policy.mode, duration, false});
        }
        slideToolbar(*host, policy, mode, folders, duration);
    }
    // 2.
    emptyFolders_->setVisible(folders && model_.items().empty());
    if (emptyFolders_->isVisible()) {
        // Widgets added to the host later stack above earlier ones, so a board created after the
        // empty state would cover it.
        emptyFolders_->raise();
    }
    // 3.
    currentArrangement().scroll->setWhatsThis(folders ? kFoldersBoardHelp : kAutomaticBoardHelp);
    // 4.
    const bool organizes = static_cast<bool>(hooks_.findNewPools) && !model_.items().empty() && !model_.busy();
    if (autoOrganize_->isEnabled() != organizes) {
        autoOrganize_->setEnabled(organizes);
    }
    const bool gathers = static_cast<bool>(onDiscover);
    // The tool tip changes only together with the enabled state. That works because makeToolbar()
    // starts the button enabled with the matching help text.
    if (discoverButton_->isEnabled() != gathers) {
        discoverButton_->setEnabled(gathers);
        discoverButton_->setToolTip(gathers ? kGatherHelp : kGatherMissing);
    }
}

// With full motion the new arrangement is applied at once, and each moving view is then drawn at
// its old place and slid to the new one. Positions must be read in that order: before the change,
// then after it and a completed layout.
void NativeOrganizeController::slideToolbar(QWidget& host, const NativeMotionPolicy& policy, PoolBrowsingMode mode,
                                            bool folders, double duration) {
    // 1.
    if (!headerActions_ || !actionCluster_ || !discoverButton_) {
        applyToolbarMode(mode, folders, &host);
        return;
    }
    // 2.
    const std::array<QWidget*, 3> moving{headerActions_.data(), actionCluster_.data(), discoverButton_.data()};
    // Finishes any layout still pending, since stale positions would make the slides start from
    // the wrong place.
    layOutSubtree(host);
    NativeSurface* bar = actionCluster_->bar();
    if (policy.mode == NativeMotionPolicy::Mode::full) {
        // 3. Where everything is drawn now.
        ToolbarEdges before{};
        for (std::size_t index = 0; index < moving.size(); ++index) {
            // Taken as drawn and not as laid out, so a switch in the middle of a slide continues
            // from where the eye sees the view.
            before[index] = presentedMinX(*moving[index], host);
        }
        QSizeF oldBounds = actionCluster_->size();
        if (bar != nullptr) {
            // The property is valid only while a morph is driving the bar. It has to be read
            // before that morph is ended further down, which clears it.
            const QVariant drawn = bar->property(kSurfacePresentedSizeProperty);
            oldBounds = drawn.isValid() ? drawn.toSizeF() : QSizeF(bar->size());
        }
        // 4a. The change itself, at once.
        applyToolbarMode(mode, folders, &host);
        layOutSubtree(host);
        // 4b., 4c. Each view slides by its own shift less its parent's.
        ToolbarEdges after{};
        for (std::size_t index = 0; index < moving.size(); ++index) {
            after[index] = moving[index]->mapTo(&host, QPoint(0, 0)).x();
            // A widget doesn't count as its own ancestor, so when the header controls are
            // themselves the host, their edge comes out as 0 through global coordinates.
            if (!host.isAncestorOf(moving[index])) {
                after[index] = moving[index]->mapToGlobal(QPoint(0, 0)).x() - host.mapToGlobal(QPoint(0, 0)).x();
            }
        }
        // The views are listed from the outermost inwards, and a child already rides on its
        // parent's slide. If the controls go from 300 to 360 and the cluster inside moves by the
        // same 60, the controls start at -60 and the cluster at 0.
        const ToolbarEdges shifts = relativeSlideShifts(before, after);
        for (std::size_t index = 0; index < moving.size(); ++index) {
            if (!std::isfinite(shifts[index])) {
                continue;
            }
            NativeLayer& layer = NativeLayer::of(*moving[index]);
            // The resting value is 0, the laid-out place, and the animation only covers the way
            // there, so nothing needs tidying when it finishes.
            layer.setValue(LayerKeyPath::translationX, 0);
            layer.addAnimation(kSlideKey, {LayerKeyPath::translationX, shifts[index], 0, duration, motionCurve(false)});
        }
        // 4d. The bar narrows or widens from its drawn size.
        if (bar != nullptr) {
            // The old morph must end before the new one is made: ending clears the size property,
            // which the new one's constructor sets.
            if (ToolbarBoundsMorph* running = runningBoundsMorph(*actionCluster_)) {
                running->end();
            }
            auto* morph = new ToolbarBoundsMorph(*bar, oldBounds, QSizeF(bar->size()), duration, actionCluster_);
            morph->start();
        }
        return;
    }
    // 5. Short of full motion: drop running slides and crossfade the change.
    for (QWidget* view : moving) {
        if (NativeLayer* layer = NativeLayer::existing(*view)) {
            // A slide begun under full motion would otherwise keep the view displaced during the
            // crossfade.
            layer->setValue(LayerKeyPath::translationX, 0);
            layer->removeAnimation(kSlideKey);
        }
    }
    if (ToolbarBoundsMorph* running = runningBoundsMorph(*actionCluster_)) {
        running->end();
    }
    crossfadeLayoutChange(host, NativeMotionPolicy{policy.mode, duration, false},
                          [this, mode, folders, &host] { applyToolbarMode(mode, folders, &host); });
}

void NativeOrganizeController::applyToolbarMode(PoolBrowsingMode mode, bool folders, QWidget* host) {
    // 1.
    if (poolView_) {
        poolView_->showMode(mode);
    }
    // 2. Gather sounds… and the switch always stay.
    for (QWidget* view : {static_cast<QWidget*>(autoOrganize_.data()), static_cast<QWidget*>(newPoolButton_.data()),
                          static_cast<QWidget*>(organizerHint_.data())}) {
        if (view != nullptr) {
            // In folders mode these three give up their space, which is what changes the toolbar's
            // width and makes the slide necessary.
            view->setVisible(!folders);
        }
    }
    // 3.
    updateToolbarTitles();
    // 4.
    if (host != nullptr) {
        host->updateGeometry();
        // Lays out the whole window now instead of on a later event, because slideToolbar() reads
        // the new positions as soon as this returns.
        layOutSubtree(*host->window());
    }
}

} // namespace zav
