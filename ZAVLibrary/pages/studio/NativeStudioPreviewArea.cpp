// The editor's sound preview: the canvas with its bar, the reference video's pane beside, above or below
// it, the variations and the transport; where the pane goes, how tall the preview wants to be, the fits of
// the preview and workspace splits, the placement and canvas menus, and the reference video's lane state.
#include "pages/studio/NativeStudioController.h"

#include "controls/menus/NativeCommandMenu.h"
#include "controls/text/NativeLabel.h"
#include "pages/studio/NativeStudioVideoPreview.h"
#include "pages/studio/StudioEditorWidgets.h"
#include "pages/studio/StudioPageViews.h"
#include "pages/studio/StudioTimelineViews.h"
#include "pages/studio/StudioTimelineWidgets.h"
#include "studio/session/StudioPageSession.h"
#include "studio/views/NativeStudioPill.h"
#include "studio/views/NativeStudioPlayButton.h"
#include "studio/views/NativeStudioPreviewSplit.h"
#include "studio/views/NativeStudioSegmented.h"
#include "studio/views/NativeStudioSplitView.h"
#include "studio/views/canvas/NativeStudioCanvas.h"

#include <QBoxLayout>
#include <QMenu>

#include <algorithm>
#include <cmath>
#include <limits>

namespace zav {

namespace {

constexpr int kStudioBarHostHeight = 40;
constexpr int kStudioTransportHeight = 48;
constexpr int kStudioTransportSpacing = 8;
// This is a minimum, not a fixed width. The transport row is centred, so a label that grew and
// shrank with each time text below 132 would shift the pill and play button beside it.
constexpr int kStudioTimeLabelNarrowest = 132;
constexpr int kStudioPreviewInset = 24; // split and variations are 48 narrower than the stack
constexpr int kStudioAfterPreviewSplit = 8;

// The split's pane sizes that put its first divider at `position`.
QList<int> studioPreviewSizes(const QSplitter& split, double position) {
    // One handle is subtracted, so the sizes suit a split of two panes. With a width of 808, a
    // handle of 8 and a position of 300.4 the result is {300, 500}; a position of 900 is cut to
    // 800 and gives {800, 0}.
    const int total = (split.orientation() == Qt::Horizontal ? split.width() : split.height()) - split.handleWidth();
    // A split smaller than its handle makes `total` negative. The inner max keeps the upper bound
    // at 0 or more, because std::clamp is undefined when its bounds cross; the result is then {0,
    // 0}.
    const int first = std::clamp(static_cast<int>(std::lround(position)), 0, std::max(total, 0));
    return {first, std::max(total - first, 0)};
}

} // namespace

// ---- The video pane's layout

StudioVideoPaneLayout::StudioVideoPaneLayout(QWidget* pane)
    : QLayout(pane) {
    setContentsMargins(0, 0, 0, 0);
}

// QLayout leaves its items to the subclass that stores them. Deleting the item does not delete the
// picture widget, which belongs to the pane as its child.
StudioVideoPaneLayout::~StudioVideoPaneLayout() {
    delete item_;
}

// addWidget makes the view a child of the pane, wraps it in a layout item and hands that item to
// addItem below.
void StudioVideoPaneLayout::setPicture(QWidget* view) {
    addWidget(view);
}

// Called on every fit and placement, so equal values return before any layout work. When something
// did change, the picture is moved at once rather than when the layout request posted by
// invalidate() arrives.
void StudioVideoPaneLayout::setShape(double aspect, StudioVideoPlace effective) {
    if (aspect == aspect_ && effective == place_) {
        return;
    }
    aspect_ = aspect;
    place_ = effective;
    invalidate();
    if (QWidget* pane = parentWidget()) {
        setGeometry(pane->rect());
    }
}

// The layout holds a single item, so a second one replaces the first. The old item is freed here,
// while its widget stays a child of the pane.
void StudioVideoPaneLayout::addItem(QLayoutItem* item) {
    delete item_;
    item_ = item;
}

// Ownership passes to the caller. Emptying `item_` keeps the destructor from deleting it again,
// and the null answer for other indexes ends the usual "take until null" loop.
QLayoutItem* StudioVideoPaneLayout::takeAt(int index) {
    if (index != 0 || item_ == nullptr) {
        return nullptr;
    }
    return std::exchange(item_, nullptr);
}

// The hint equals the minimum and ignores the picture's shape: the split decides how big the pane
// is, and setGeometry fits the picture into whatever it gets.
QSize StudioVideoPaneLayout::sizeHint() const {
    return {static_cast<int>(kStudioVideoPaneNarrowest), static_cast<int>(kStudioVideoPaneLowest)};
}

QSize StudioVideoPaneLayout::minimumSize() const {
    return sizeHint();
}

void StudioVideoPaneLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    if (item_ == nullptr) {
        return;
    }
    // The picture's rectangle is worked out from the pane's size alone, in coordinates that start
    // at 0, so the pane's own origin is added afterwards.
    const StudioRect picture = studioVideoPictureRect(rect.width(), rect.height(), aspect_, place_);
    item_->setGeometry(QRect(rect.x() + static_cast<int>(std::lround(picture.x)),
                             rect.y() + static_cast<int>(std::lround(picture.y)),
                             static_cast<int>(std::lround(picture.width)),
                             static_cast<int>(std::lround(picture.height))));
}

// ---- Building the area

QWidget* NativeStudioController::makePreviewArea() {
    StudioEditorWidgets& e = *editor_;
    StudioPreviewWidgets& p = *preview_;

    // The canvas gives up height first.
    QSizePolicy canvasPolicy = canvas_->sizePolicy();
    // With Ignored in both directions the canvas's size hint carries no weight, so the split can
    // squeeze it instead of growing to suit it.
    canvasPolicy.setVerticalPolicy(QSizePolicy::Ignored);
    canvasPolicy.setHorizontalPolicy(QSizePolicy::Ignored);
    canvas_->setSizePolicy(canvasPolicy);
    // The canvas keeps this callback, as other widgets here keep theirs. The QPointer turns a call
    // that comes after the controller is gone into a no-op.
    canvas_->setOnPreviewMenu([self = QPointer<NativeStudioController>(this)](QMenu& menu) {
        if (self) {
            self->fillCanvasMenu(menu);
        }
    });

    auto* transport = new QWidget;
    transport->setObjectName(QStringLiteral("studioTransport"));
    transport->setFixedHeight(kStudioTransportHeight);
    auto* row = new QHBoxLayout(transport);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kStudioTransportSpacing);
    // Equal stretches at both ends of the row keep the loop pill, play button and time centred.
    row->addStretch(1);
    row->addWidget(e.pill(StudioToolbarPill::loop), 0, Qt::AlignVCenter);
    row->addWidget(e.playButton, 0, Qt::AlignVCenter);
    row->addWidget(e.timeLabel, 0, Qt::AlignVCenter);
    row->addStretch(1);
    e.timeLabel->setMinimumWidth(kStudioTimeLabelNarrowest);

    auto* preview = new NativeStudioVideoPreview(services_.mainQueue, services_.background);
    preview->setSound(std::make_unique<StudioVideoSound>(services_.mainQueue, services_.background, services_.audio));
    preview->onAspect = [self = QPointer<NativeStudioController>(this)](double aspect) {
        if (!self) {
            return;
        }
        // The old aspect goes in with the new one, so the helper decides which value stands. It is
        // stored before the two calls below because both read it from `preview_`.
        self->preview_->videoAspect = studioAcceptedAspect(aspect, self->preview_->videoAspect);
        self->installVideoConstraints();
        self->fitPreviewSplit(true);
    };
    auto* pane = new QWidget;
    pane->setObjectName(QStringLiteral("studioVideoPane"));
    pane->setMinimumSize(static_cast<int>(kStudioVideoPaneNarrowest), static_cast<int>(kStudioVideoPaneLowest));
    auto* paneLayout = new StudioVideoPaneLayout(pane);
    paneLayout->setPicture(preview);
    // An explicit hide, so that QSplitter does not show the pane when it is inserted. It also
    // makes isHidden() true, which the height and fit methods read as "no video" until
    // setVideoPaneShown reveals it.
    pane->hide();
    preview->onMenu = [self = QPointer<NativeStudioController>(this)]() -> std::unique_ptr<QMenu> {
        return self ? self->makeVideoLaneMenu() : nullptr;
    };
    preview->onDropFiles = [self = QPointer<NativeStudioController>(this)](const QList<QUrl>& urls) {
        if (self) {
            self->dropFilesOnVideo(urls);
        }
    };
    // These fields are set before the placement calls below: applyVideoPlacement returns without
    // doing anything while `videoPane` or `previewSplit` is null.
    p.videoPreview = preview;
    p.videoPane = pane;
    p.paneLayout = paneLayout;
    session_->setVideoPreview(preview->port());
    // There is no split yet, so the effective place is worked out for a width of 0.
    // applyVideoPlacement repeats this once the split is stored.
    installVideoConstraints();

    auto* split = new NativeStudioPreviewSplit(services_.mainQueue);
    // Not forced: the fit itself can resize the split and so end up here again, and the stored
    // signature stops that from going round in circles.
    split->onResize = [self = QPointer<NativeStudioController>(this)] {
        if (self) {
            self->fitPreviewSplit(false);
        }
    };
    split->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    p.previewSplit = split;
    applyVideoPlacement();

    if (NativeStudioPill* place = e.barPill(StudioBarPill::videoPlace)) {
        place->setHandler(weakly(this, &NativeStudioController::showVideoPlacementMenu));
    }

    // The stack: bar, split, variations, transport; split and variations inset from the sides.
    auto* stack = new QWidget;
    stack->setObjectName(QStringLiteral("studioPreview"));
    stack->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto* rows = new QVBoxLayout(stack);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    QWidget* bar = e.canvasBarHost;
    bar->setFixedHeight(kStudioBarHostHeight);
    rows->addWidget(bar);
    auto* splitRow = new QHBoxLayout;
    splitRow->setContentsMargins(kStudioPreviewInset, 0, kStudioPreviewInset, 0);
    splitRow->addWidget(split);
    // The split's row is the one with a stretch, so height left over from the bar, the variations
    // and the transport goes to it.
    rows->addLayout(splitRow, 1);
    rows->addSpacing(kStudioAfterPreviewSplit);
    auto* variationRow = new QHBoxLayout;
    variationRow->setContentsMargins(kStudioPreviewInset, 0, kStudioPreviewInset, 0);
    variationRow->addWidget(e.variationStrip);
    rows->addLayout(variationRow);
    rows->addWidget(transport);
    p.previewStack = stack;

    // The holder centres the stack when there is room to spare.
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("studioPreviewHolder"));
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addStretch(1);
    column->addWidget(stack);
    column->addStretch(1);
    p.previewHolder = holder;
    e.previewArea = holder;
    // Runs last because it needs `previewSplit`. The pane is still hidden, so this first height is
    // the one for the canvas without a video.
    updatePreviewHeight();
    return holder;
}

// ---- Placement

StudioVideoPlace NativeStudioController::videoPlacement() const {
    return session_->choices().videoPlace();
}

// The user's choice is only the starting point: the helper also weighs the split's width and the
// video's aspect, so the answer can change on a resize or a new video without a new choice. Layout
// code uses this one; the menus show videoPlacement().
StudioVideoPlace NativeStudioController::effectiveVideoPlacement() const {
    const double width = preview_->previewSplit ? preview_->previewSplit->width() : 0;
    return studioEffectivePlace(videoPlacement(), width, preview_->videoAspect);
}

void NativeStudioController::applyVideoPlacement() {
    StudioPreviewWidgets& p = *preview_;
    NativeStudioPreviewSplit* split = p.previewSplit;
    if (split == nullptr || !canvas_ || !p.videoPane) {
        return;
    }
    const StudioVideoPlace place = effectiveVideoPlacement();
    const Qt::Orientation orientation = studioPlaceSideBySide(place) ? Qt::Horizontal : Qt::Vertical;
    // Canvas and pane trade places according to the effective place. For a video on the leading
    // side the pane is widget 0 and the canvas widget 1; otherwise it is the other way round.
    QWidget* first = studioPlaceVideoFirst(place) ? p.videoPane.data() : canvas_.data();
    QWidget* second = first == canvas_.data() ? p.videoPane.data() : canvas_.data();
    // Every fit passes through here, so an arrangement that already holds is left alone. Inserting
    // the panes again would disturb their sizes each time. An empty split fails the count test and
    // is filled below.
    if (split->count() == 2 && split->widget(0) == first && split->widget(1) == second &&
        split->orientation() == orientation) {
        return;
    }
    split->setOrientation(orientation);
    // insertWidget moves a widget the splitter already holds, so the same two calls serve the
    // first filling and a later swap.
    split->insertWidget(0, first);
    split->insertWidget(1, second);
    // The canvas takes the split's changes of size; stacked, both panes share them equally.
    const bool stacked = orientation == Qt::Vertical;
    // The indexes are looked up because they depend on the place: with the video first the canvas
    // is at 1, otherwise at 0.
    split->setStretchFactor(split->indexOf(canvas_), 1);
    split->setStretchFactor(split->indexOf(p.videoPane), stacked ? 1 : 0);
    installVideoConstraints();
}

// Passes the current aspect and effective place to the pane's layout. Calling it too often costs
// little, since setShape ignores values it already has.
void NativeStudioController::installVideoConstraints() {
    if (preview_->paneLayout) {
        preview_->paneLayout->setShape(preview_->videoAspect, effectiveVideoPlacement());
    }
}

void NativeStudioController::setVideoPaneShown(bool shown, bool force) {
    StudioPreviewWidgets& p = *preview_;
    // The pill follows whether the mix has a video, not whether the pane shows, so it is updated
    // before the early return: a video whose pane is hidden still needs the pill to bring it back.
    if (NativeStudioPill* pill = editor_->barPill(StudioBarPill::videoPlace)) {
        pill->setHidden(!session_->mix().video.has_value());
    }
    // isHidden() reads the pane's own flag and not its visibility on screen, so this also works
    // while the page is not showing. `force` carries on with an unchanged flag, for a caller that
    // moved the pane and needs a new fit.
    if (!p.videoPane || (!force && p.videoPane->isHidden() == !shown)) {
        return;
    }
    p.videoPane->setHidden(!shown);
    fitPreviewSplit(true);
}

// ---- Heights and fits

double NativeStudioController::preferredPreviewHeight() const {
    const StudioPreviewWidgets& p = *preview_;
    // A pane that does not exist counts as hidden, so the height is asked for the canvas alone.
    const bool hidden = !p.videoPane || p.videoPane->isHidden();
    const bool side = p.previewSplit && p.previewSplit->orientation() == Qt::Horizontal;
    const double width = p.previewSplit ? p.previewSplit->width() : 0;
    return studioPreferredPreviewHeight(hidden, side, width, p.videoAspect);
}

double NativeStudioController::neededPreviewAreaHeight() const {
    const StudioPreviewWidgets& p = *preview_;
    if (!p.previewStack || !p.previewSplit) {
        // Without a stack and split there is nothing to measure, so the need is reported as the
        // largest double and not as a small height that would look real.
        return std::numeric_limits<double>::max();
    }
    const bool hidden = !p.videoPane || p.videoPane->isHidden();
    const bool side = p.previewSplit->orientation() == Qt::Horizontal;
    // Both heights are read as they are laid out now, which is why fitPreviewSplit activates the
    // layouts before the workspace fit asks for this.
    return studioNeededPreviewAreaHeight(p.previewStack->height(), p.previewSplit->height(), hidden, side,
                                         preferredPreviewHeight());
}

void NativeStudioController::updatePreviewHeight() {
    if (NativeStudioPreviewSplit* split = preview_->previewSplit) {
        // Rounded up so that no fraction of a pixel is lost: 300.2 becomes 301.
        split->setPreferredHeight(static_cast<int>(std::ceil(preferredPreviewHeight())));
    }
}

// Settles the pane order, then the heights, then the divider, and at last the workspace split,
// each step reading what the one before it left. Unless forced, it stops when the split's size,
// the aspect and the orientation match those of the last fit, so a divider dragged by hand stays
// put until one of them changes.
void NativeStudioController::fitPreviewSplit(bool force) {
    StudioPreviewWidgets& p = *preview_;
    NativeStudioPreviewSplit* split = p.previewSplit;
    if (split == nullptr) {
        return;
    }
    if (!p.videoPane || p.videoPane->isHidden()) {
        // Forgetting the last fit makes the next one run even if the split comes back at the same
        // size.
        p.previewFittedFor.reset();
        updatePreviewHeight();
        return;
    }
    const double width = split->width();
    const double height = split->height();
    // A split this small has not been properly laid out. Returning without storing a signature
    // lets the next resize try again.
    if (!(width > 200 && height > 100)) {
        return;
    }
    // A lambda and not a value, because it is read twice: once to compare with the last fit and
    // once at the end, when the layouts may have changed the split's height or orientation.
    const auto signature = [&] {
        return StudioPreviewSignature{static_cast<double>(split->width()), static_cast<double>(split->height()),
                                      p.videoAspect, split->orientation() == Qt::Horizontal ? 1.0 : 0.0};
    };
    if (!force && p.previewFittedFor == signature()) {
        return;
    }
    // The placement can turn the split, and the preferred height depends on its orientation, so
    // the placement comes first. The layouts are then activated, inner before outer, to give the
    // split its real height in this call.
    applyVideoPlacement();
    updatePreviewHeight();
    if (p.previewStack && p.previewStack->layout()) {
        p.previewStack->layout()->activate();
    }
    if (QWidget* holder = p.previewHolder; holder && holder->layout()) {
        holder->layout()->activate();
    }
    // Read after applyVideoPlacement, which may have changed both the orientation and which pane
    // comes first. The split's height is likewise read afresh below.
    const bool side = split->orientation() == Qt::Horizontal;
    const bool paneFirst = split->widget(0) == p.videoPane.data();
    const double position = studioPreviewDividerPosition(side, width, split->height(), p.videoAspect, paneFirst);
    split->setSizes(studioPreviewSizes(*split, position));
    // Stored after setSizes, so a later unforced call for the same geometry finds a match and
    // returns.
    p.previewFittedFor = signature();
    updatePreviewHeight();
    fitWorkspaceSplit();
}

// Runs only when the editor page is not hidden and the workspace has a height and at least two
// panes; earlier there are no heights to work with.
void NativeStudioController::fitWorkspaceSplit() {
    StudioPreviewWidgets& p = *preview_;
    NativeStudioSplitView* workspace = editor_->workspaceSplit;
    if (workspace == nullptr || workspace->height() <= 0 || !editPage_ || editPage_->isHidden() ||
        workspace->count() < 2) {
        return;
    }
    const double total = workspace->height();
    const double need = neededPreviewAreaHeight();
    p.timelineRestored = true;
    const double current = workspace->widget(0)->height();
    // The helper gets the user's own resize and the last target along with the heights. An empty
    // answer means the divider stays where it is.
    const auto target =
        studioWorkspaceTarget(total, need, timelineAreaHeight(), workspace->resizedByHand(), current, p.timelineFitted);
    if (!target) {
        return;
    }
    // The target is remembered while the posted change is waiting, so another fit before then
    // passes it to the helper. The posted call puts it back to -1.
    p.timelineFitted = *target;
    QPointer<NativeStudioController> self(this);
    QPointer<NativeStudioSplitView> split(workspace);
    const double at = *target;
    // Posted because this can run inside the preview split's resize, while layouts are still being
    // worked out. Both pointers are weak, as the page may be gone by the time it runs.
    services_.mainQueue.post([self, split, at] {
        if (!self || !split) {
            return;
        }
        split->setSizes(studioPreviewSizes(*split, at));
        self->preview_->timelineFitted = -1;
    });
}

// ---- Choosing and the menus

void NativeStudioController::chooseVideoPlacement(StudioVideoPlace place) {
    session_->chooseVideoPlace(place); // stores it and clears Hide Video; the pane follows
    // Applied here as well as in the fit, because fitPreviewSplit returns before placing anything
    // while the pane is hidden.
    applyVideoPlacement();
    // Forced, since the pane may already be showing and has only moved; without it the unchanged
    // flag would skip the fit.
    setVideoPaneShown(session_->videoLane().paneShown, true);
}

void NativeStudioController::toggleVideoPreview() {
    session_->toggleVideoPreview();
}

void NativeStudioController::showVideoPlacementMenu() {
    NativeStudioPill* pill = editor_->barPill(StudioBarPill::videoPlace);
    if (pill == nullptr) {
        return;
    }
    QPointer<NativeStudioController> self(this);
    auto menu = studioTimelineQMenu(studioVideoPlacementMenu(
        videoPlacement(), session_->videoLane().previewHidden,
        [self](StudioVideoPlace place) {
            if (self) {
                self->chooseVideoPlacement(place);
            }
        },
        weakly(this, &NativeStudioController::toggleVideoPreview)));
    menu->setObjectName(QStringLiteral("studioVideoPlaceMenu"));
    // Kept in a member so that the menu outlives this function while it is open. The next opening
    // replaces it.
    preview_->placementMenu = std::move(menu);
    // A point 4 pixels under the pill's lower edge, in its window's coordinates: for a pill 28
    // high, y = 32 counted from its top.
    const QPoint below = pill->mapTo(pill->window(), QPoint(0, pill->height() + 4));
    presentActionsMenu(*preview_->placementMenu, *pill, below, false, NativeInputOrigin::pointer);
}

QMenu& NativeStudioController::insertAddMenu(QMenu& menu) {
    QMenu* add = makeAddLayerMenu().release();
    // setParent without flags would strip the popup window flag and leave the submenu as a plain
    // child widget. Passing its own flags back keeps it a menu, now owned by `menu`.
    add->setParent(&menu, add->windowFlags());
    add->setTitle(QStringLiteral("Add"));
    // Taken before anything is inserted, so the submenu and then the separator both land in front
    // of the old first item. In an empty menu it is null and Qt appends them instead.
    QAction* first = menu.actions().isEmpty() ? nullptr : menu.actions().constFirst();
    QAction* addItem = menu.insertMenu(first, add);
    menu.insertSeparator(first);
    (void)addItem;
    return menu;
}

void NativeStudioController::fillCanvasMenu(QMenu& menu) {
    insertAddMenu(menu);
    QPointer<NativeStudioController> self(this);
    // Without a canvas the menu is built as if a single view showed.
    const bool showsBoth = canvas_ && canvas_->showsBoth();
    appendStudioMenu(menu, studioCanvasMenu(
                               showsBoth, session_->mix().video.has_value(), videoPlacement(),
                               session_->videoLane().previewHidden,
                               [self](int mode) {
                                   if (self) {
                                       self->setDisplayMode(mode);
                                   }
                               },
                               [self](StudioVideoPlace place) {
                                   if (self) {
                                       self->chooseVideoPlacement(place);
                                   }
                               },
                               weakly(this, &NativeStudioController::toggleVideoPreview)));
}

// ---- The reference video's lane

void NativeStudioController::refreshVideoLane() {
    session_->refreshVideoLane();
}

void NativeStudioController::applyPreviewChange(const StudioChange& change) {
    // Before the page is composed there are no lane views to update, and other kinds of change do
    // not touch the video lane.
    if (change.kind != StudioChange::Kind::videoLane || !composed_) {
        return;
    }
    applyVideoLaneView();
    const StudioVideoLane& lane = session_->videoLane();
    // The holder keeps no height while it holds no lane.
    if (QWidget* pinned = timeline_->pinnedVideo; pinned && !pinned->findChildren<QWidget*>().isEmpty()) {
        const int height = lane.laneShown ? static_cast<int>(StudioVideoLane::kLaneHeight) : 0;
        if (timeline_->pinnedVideoHeight != height) {
            timeline_->pinnedVideoHeight = height;
            pinned->setFixedHeight(height);
        }
    }
    // Not forced: a lane change that leaves the pane's visibility as it was does not move the
    // divider.
    setVideoPaneShown(lane.paneShown, false);
}

} // namespace zav
