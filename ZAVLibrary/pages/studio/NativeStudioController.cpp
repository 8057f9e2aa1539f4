/*
 * Builds the studio page in steps and runs the switches between its start page and its editor. The
 * first call for the view shows a placeholder at once; the start page, the sources column and the
 * rest of the editor follow on later turns of the main queue, and `composed_` turns true when both
 * pages exist. Requests that need the pages wait for that flag or are dropped. One session
 * observer passes every change on to the handlers for each area. Work that runs later holds the
 * controller weakly, and a transition number tells a finished animation whether its switch is
 * still the current one.
 */
#include "pages/studio/NativeStudioController.h"

#include "controls/dialogs/NativeAlert.h"
#include "controls/dialogs/NativeInlineDialog.h"
#include "controls/layout/LayoutKit.h"
#include "controls/motion/NativeFrameTickerClock.h"
#include "controls/text/NativeLabel.h"
#include "design/NativePalette.h"
#include "design/TypeScale.h"
#include "model/NativeLibraryModel.h"
#include "pages/studio/NativeStudioSourcesColumn.h"
#include "pages/studio/StudioEditorWidgets.h"
#include "pages/studio/StudioPageAIHost.h"
#include "pages/studio/StudioPageViews.h"
#include "pages/studio/StudioTimelineWidgets.h"
#include "platform/Executor.h"
#include "storage/library/LibraryStore.h"
#include "studio/session/LibraryModelStudioPort.h"
#include "studio/session/StudioPageSession.h"
#include "studio/session/StudioTilePeaks.h"
#include "studio/views/NativeStudioHeaderHost.h"
#include "studio/views/NativeStudioPill.h"
#include "studio/views/NativeStudioSkeleton.h"
#include "studio/views/NativeStudioTile.h"
#include "studio/views/NativeStudioWrap.h"
#include "studio/views/StudioFlyAnimation.h"
#include "studio/views/StudioHaptics.h"
#include "studio/views/StudioViewUtilities.h"
#include "studio/views/canvas/NativeStudioCanvas.h"
#include "voice/VoiceSaving.h"

#include <QBoxLayout>
#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>

#include <algorithm>
#include <chrono>
#include <utility>

namespace zav {
namespace {

// Shared by the growing picture and both fades, so that they end together.
constexpr int kStudioSwitchMilliseconds = 300;
// The shortest time from the start of building to the placeholder's leaving; a faster build waits
// for the rest of it, so the placeholder doesn't just flash.
constexpr double kStudioSkeletonSeconds = 0.18;
constexpr double kStudioMemoryReliefSeconds = 0.8;

// The curve of the switch into the editor: control points (0.22, 1.0) and (0.36, 1.0).
QEasingCurve studioSwitchCurve() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The last point has to be (1, 1), where an easing curve ends; the first point, (0, 0), is
    // implied.
    curve.addCubicBezierSegment({0.22, 1.0}, {0.36, 1.0}, {1.0, 1.0});
    return curve;
}

// The effect is what gets animated, while `parent` owns the animation. Passing the group as parent
// makes the fade go away with it.
QPropertyAnimation* studioFade(QGraphicsOpacityEffect& effect, double from, double to, QObject* parent) {
    auto* fade = new QPropertyAnimation(&effect, "opacity", parent);
    fade->setDuration(kStudioSwitchMilliseconds);
    fade->setEasingCurve(studioSwitchCurve());
    fade->setStartValue(from);
    fade->setEndValue(to);
    return fade;
}

} // namespace

NativeStudioController::NativeStudioController(NativeLibraryModel& model, Services services)
    : model_(model)
    , services_(std::move(services))
    , port_(std::make_unique<LibraryModelStudioPort>(model))
    , pieces_(services_.pieces ? std::move(services_.pieces) : makePlainStartPieces())
    , editor_(std::make_unique<StudioEditorWidgets>())
    , timeline_(std::make_unique<StudioTimelineWidgets>()) {
    // Made before the AI host and the sender below, which are both handed the session.
    session_ =
        std::make_unique<StudioPageSession>(StudioSession::Services{services_.mainQueue,
                                                                    services_.background,
                                                                    services_.audio,
                                                                    services_.instrumentSamples,
                                                                    *port_,
                                                                    model.activity(),
                                                                    services_.aiFrameRoot,
                                                                    {},
                                                                    &services_.utility,
                                                                    [] { StudioHaptics::performGeneric(); }});
    // The plain `this` relies on `life_`, the token that the destructor lets go before anything
    // the handlers touch is deleted.
    session_->observe(life_, [this](const StudioChange& change) {
        // Comes first because on a new selection it takes a picture of the canvas; the handlers
        // after it may already put the other layer there.
        applyCanvasEditChange(change);
        applyChange(static_cast<int>(change.kind));
        applySessionChange(change);
        applyNoteChange(change);
        applyStartChange(change);
        applyPreviewChange(change);
        applyStoredSoundsChange(change);
    });
    aiHost_ = std::make_unique<StudioPageAIHost>(*this, *session_, model);
    makeOutput();
    send_ = std::make_unique<StudioSessionSend>(*session_, services_.mainQueue, services_.background,
                                                sendServices());
}

NativeStudioController::~NativeStudioController() {
    // The timers are stopped and the observer's token let go first, so neither reaches the widgets
    // while they are being deleted.
    cullTask_.cancel();
    memoryRelief_.cancel();
    life_.reset();
    // Header contents not in the window's header now have no parent: they are ours.
    for (QPointer<QWidget>* header : {&startHeader_, &editHeader_, &soundsHeader_}) {
        // A header with a parent is deleted by that parent.
        if (*header && !(*header)->parent()) {
            delete header->data();
        }
    }
    if (headerHost_ && !headerHost_->parent()) {
        delete headerHost_.data();
    }
    // A sources column built on a turn of its own before the rest of the editor page.
    if (sourcesColumn_ && !sourcesColumn_->parent()) {
        delete sourcesColumn_.data();
    }
    // Deletes the pages with it, since both are children of the root.
    root_.reset();
}

// ---- The window's page

QWidget& NativeStudioController::view() {
    // Built on the first call. The caller gets a page holding just the placeholder and must not
    // expect the start or editor page to exist yet; `whenReady` is the way to wait for them.
    if (!root_) {
        loadView();
    }
    return *root_;
}

void NativeStudioController::loadView() {
    root_ = std::make_unique<QWidget>();
    root_->setObjectName(QStringLiteral("studioPage"));
    skeleton_ = new NativeStudioSkeleton(root_.get());
    pinToEdges(*skeleton_, *root_, 0);
    // The catalogue the pages are built from is read on the pool meanwhile (the build waits for it if
    // it is not done).
    services_.background.execute([] { StudioKind::all(); });
    // The posted work can run after the window has closed, hence the weak pointer.
    QPointer<NativeStudioController> self(this);
    services_.mainQueue.post([self] {
        if (!self) {
            return;
        }
        self->composeStartPage();
        // The editor page, hidden until a sound opens, is built on the next turns: the window draws
        // between them.
        self->scheduleEditorPart();
    });
}

// Builds the editor over two turns: the first makes the sources column and posts again, the second
// finds the column there and composes the rest. `buildEditorSources` has to set `sourcesColumn_`,
// or this would go on posting itself.
void NativeStudioController::scheduleEditorPart() {
    QPointer<NativeStudioController> self(this);
    services_.mainQueue.post([self] {
        // The pages may have been composed by another path between posting and running.
        if (!self || self->composed_) {
            return;
        }
        if (!self->sourcesColumn_) {
            self->buildEditorSources();
            self->scheduleEditorPart();
            return;
        }
        self->composePages();
    });
}

QWidget* NativeStudioController::skeleton() const {
    return skeleton_.data();
}

NativeStudioHeaderHost* NativeStudioController::headerHost() const {
    return headerHost_.data();
}

NativeStudioCanvas* NativeStudioController::canvas() const {
    return canvas_.data();
}

NativeStudioWrap* NativeStudioController::chipBar() const {
    return chipBar_.data();
}

QWidget* NativeStudioController::headerActions() {
    // The host is made on demand, by the window or by `composeStartPage`, whichever comes first.
    // Before the pages are composed it stays empty here, and `composeStartPage` fills it.
    if (!headerHost_) {
        headerHost_ = new NativeStudioHeaderHost;
        headerHost_->setObjectName(QStringLiteral("studioHeaderHost"));
        if (composed_) {
            headerHost_->setContent(editPage_ && !editPage_->isHidden() ? editHeader_.data()
                                                                        : startHeader_.data());
        }
    }
    return headerHost_.data();
}

bool NativeStudioController::handleKeyDown(QKeyEvent& event) {
    return handleEditorKey(event);
}

bool NativeStudioController::canUndo() const {
    // The session keeps its sound while the start page shows, so the editor must be showing too;
    // otherwise an undo there would change a sound no one sees.
    return composed_ && editPage_ && !editPage_->isHidden() && session_->canUndo();
}

bool NativeStudioController::canRedo() const {
    return composed_ && editPage_ && !editPage_->isHidden() && session_->canRedo();
}

void NativeStudioController::undo() {
    // Tested again because a shortcut can arrive without the menu having asked `canUndo`.
    if (canUndo()) {
        session_->undo();
    }
}

void NativeStudioController::redo() {
    if (canRedo()) {
        session_->redo();
    }
}

StudioAIHost* NativeStudioController::aiHost() {
    return aiHost_.get();
}

// ---- Building

void NativeStudioController::whenReady(std::function<void()> action) {
    // Runs the action at once when the pages exist, otherwise queues it; `composeEditorPage` runs
    // the queue in the order it was filled.
    if (composed_) {
        action();
        return;
    }
    whenReady_.push_back(std::move(action));
}

void NativeStudioController::composePages() {
    if (composed_ || !root_) {
        return;
    }
    // Does nothing if the start page was already built on its own turn.
    composeStartPage();
    composeEditorPage();
}

void NativeStudioController::composeStartPage() {
    // Reached from `loadView` and again from `composePages`, so the second call must find nothing
    // left to do.
    if (startPage_ || !root_) {
        return;
    }
    // The start of the time that `composeEditorPage` measures the placeholder's stay against.
    buildStarted_ = services_.mainQueue.now();
    startPage_ = buildStartPage();
    Q_ASSERT(startPage_ && startHeader_);
    startPage_->setParent(root_.get());
    pinToEdges(*startPage_, *root_, 0);
    // Called for its side effect: the header host must exist before its content is set below.
    headerActions();
    // The section is chosen before the page and its header show: their pills take their state without
    // the fade of a change, which no one would see under the placeholder.
    showStartSection(startSection_);
    startPage_->show();
    if (skeleton_) {
        // The new page was added above the placeholder, which has to cover it until
        // `finishSkeleton`.
        skeleton_->raise();
    }
    if (startSection_ != StartSection::sounds) {
        headerHost_->setContent(startHeader_);
    }
    if (QLayout* layout = root_->layout()) {
        // Works out the geometry now, so the page has its size before the next event is handled.
        layout->activate();
    }
}

void NativeStudioController::composeEditorPage() {
    editPage_ = buildEditorPage();
    installSendKey();
    // The playhead follows the display's frames while the editor shows.
    session_->setFrameClock(std::make_unique<NativeFrameTickerClock>(services_.mainQueue, editPage_.data()));
    Q_ASSERT(editPage_);
    // The editor stays hidden: never shown here, it is not polished and laid out in this turn (its
    // own turn below polishes it, before a sound can be opened into it). It lies above the start page
    // and under the placeholder.
    editPage_->hide();
    editPage_->setParent(root_.get());
    pinToEdges(*editPage_, *root_, 0);
    if (skeleton_) {
        skeleton_->raise();
    }
    // Whatever the tiles were previewing has ended.
    session_->transport().previewPlayer->onFinish = [] {};
    // Set before the refreshes and the waiting actions below, since what they call tests this flag
    // and would otherwise return early or queue again.
    composed_ = true;

    pieces_->refreshRecents();
    // The stored lists once: the session's one-time renaming, then Home, Your sounds and Recovery.
    session_->refreshHome();
    // The first appearance: reference-video copies no sound uses any more go, once.
    session_->removeUnusedVideoCopiesOnce();
    loadTilePeaks();
    if (QLayout* layout = root_->layout()) {
        layout->activate();
    }

    // Put off to a turn of its own so the styling cost doesn't add to this one.
    services_.mainQueue.post([editor = QPointer<QWidget>(editPage_)] {
        if (editor) {
            editor->ensurePolished();
        }
    });

    const std::chrono::duration<double> took = services_.mainQueue.now() - buildStarted_;
    // Building that took 0.05 s leaves 0.13 s of the 0.18 to wait; building that took 0.25 s gives
    // a negative rest, raised to 0.
    const double delay = std::max(kStudioSkeletonSeconds - took.count(), 0.0);
    QPointer<NativeStudioController> self(this);
    services_.mainQueue.after(MainQueue::Seconds(delay), [self] {
        if (self) {
            self->finishSkeleton();
        }
    });

    // The queue is emptied before it runs, so an action that touches `whenReady_` can't disturb
    // the loop.
    auto waiting = std::exchange(whenReady_, {});
    for (auto& action : waiting) {
        action();
    }
}

void NativeStudioController::finishSkeleton() {
    if (!skeleton_) {
        return;
    }
    // Clearing the member first makes a second call return at once, while the local pointer keeps
    // hold of the widget for its fade.
    QPointer<NativeStudioSkeleton> placeholder = std::exchange(skeleton_, nullptr);
    std::vector<QWidget*> rows;
    if (editPage_ && !editPage_->isHidden()) {
        rows.push_back(editPage_);
    } else if (startSection_ == StartSection::templates) {
        for (const auto& row : templateRows_) {
            // At most six visible rows take part in the staggered entrance; the others are simply
            // there.
            if (row && !row->isHidden() && rows.size() < 6) {
                rows.push_back(row);
            }
        }
    } else if (QWidget* page = pageOf(startSection_)) {
        rows.push_back(page);
    }
    animateAppear(rows, 0.03);
    // With reduced motion the placeholder goes at once, with no fade to wait for.
    if (services_.reduceMotion && services_.reduceMotion()) {
        delete placeholder.data();
        return;
    }
    animateDisappear(*placeholder);
    QPointer<NativeStudioController> self(this);
    // Deleted after the fade has had 0.15 s. The pointer is weak because closing the page in that
    // time deletes the placeholder with the root.
    services_.mainQueue.after(MainQueue::Seconds(0.15), [self, placeholder] {
        delete placeholder.data();
        if (self) {
            self->scheduleTileCull(100);
        }
    });
}

void NativeStudioController::applyChange(int kind) {
    // The observer is registered before the AI host is made, so a change that early finds it null.
    if (static_cast<StudioChange::Kind>(kind) == StudioChange::Kind::opened && aiHost_) {
        aiHost_->soundOpened();
    }
    switch (static_cast<StudioChange::Kind>(kind)) {
    case StudioChange::Kind::opened:
    case StudioChange::Kind::selection:
    case StudioChange::Kind::inspector:
        // The canvas and the inspector follow in `refreshInspector`.
        refreshEditorControls();
        break;
    case StudioChange::Kind::playback:
    case StudioChange::Kind::playheadStopped:
    case StudioChange::Kind::history:
    case StudioChange::Kind::looping:
    case StudioChange::Kind::mixed:
        refreshEditorControls();
        break;
    case StudioChange::Kind::canvasSamples:
        // Handled by itself, without the full refresh of the controls: new samples concern the
        // canvas alone.
        if (canvas_) {
            canvas_->setSamples(session_->renderWork().canvasSamples);
        }
        break;
    default:
        break;
    }
}

// ---- Opening sounds and the editor page

void NativeStudioController::startBlankSound() {
    session_->newBlankSound();
    showEditorPage(nullptr);
    // A blank sound is built from blocks: the sources column shows.
    if (!session_->choices().blocksOpen()) {
        // This is a toggle, so it is called just when the column is closed; otherwise it would
        // close it.
        toggleSources();
    }
}

void NativeStudioController::openKindAsNewSound(const StudioKind& kind, NativeStudioTile* tile) {
    // The session takes the sound first, so the editor appears with it already open.
    session_->openKindAsNewSound(kind);
    showEditorPage(tile);
}

void NativeStudioController::openLibrarySound(const LibrarySnapshot::Item& item) {
    if (!composed_) {
        QPointer<NativeStudioController> self(this);
        // The item is copied into the closure, because the caller's reference may be gone when the
        // pages are ready. `view` below starts the building if nothing has yet.
        whenReady_.push_back([self, item] {
            if (self) {
                self->openLibrarySound(item);
            }
        });
        view();
        return;
    }
    const StudioPageSession::LibrarySound sound{item.rel, model_.displayName(item)};
    // Handed over as a function, so the folder is opened if and when the session asks. A library
    // error becomes an empty scope instead of an exception passing through the session.
    const auto access = [this]() -> FolderAccessScope {
        try {
            return model_.library().accessSourceRoot();
        } catch (const LibraryStoreError&) {
            return {}; // no source folder, or no access to it
        }
    };
    // If the session doesn't open the sound, the page in front stays as it is.
    if (session_->openLibrarySound(sound, access)) {
        showEditorPage(nullptr);
    }
}

void NativeStudioController::showEditorPage(QWidget* tile) {
    view();
    if (!composed_) {
        return; // sounds are opened into the built pages only
    }
    session_->stopKindPreview();
    scheduleTileCull(700);
    if (headerHost_ && editHeader_) {
        headerHost_->setContent(editHeader_);
    }
    // Each switch, in either direction, takes a new number; the end of the animation compares its
    // own with the latest.
    const std::int64_t switchID = ++transition_;

    const bool motion = !(services_.reduceMotion && services_.reduceMotion());
    // The growing picture needs a tile to start from, motion allowed and a page on screen. If one
    // is missing, the pages just change places below.
    const std::optional<QImage> picture =
        tile && motion && root_->isVisible() ? viewSnapshot(*tile) : std::nullopt;
    if (!picture || !canvas_) {
        startPage_->hide();
        editPage_->show();
        canvas_->setFocus(Qt::OtherFocusReason);
        return;
    }

    // The tile's place in the root's coordinates, the same system as the canvas rectangle it grows
    // into.
    const QRect from(tile->mapTo(root_.get(), QPoint(0, 0)), tile->size());
    // The start page as it looks now fades out over the editor (a picture of it: the live page stays
    // under the editor until the switch ends).
    auto* startPicture = new QLabel(root_.get());
    startPicture->setObjectName(QStringLiteral("studioStartFade"));
    startPicture->setPixmap(startPage_->grab());
    startPicture->setGeometry(root_->rect());
    startPicture->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* startFade = new QGraphicsOpacityEffect(startPicture);
    startPicture->setGraphicsEffect(startFade);
    editPage_->show();
    editPage_->raise();
    // The editor was hidden until now, so its layout has to run before the canvas rectangle is
    // read; otherwise the picture would grow towards an old or empty rectangle.
    if (QLayout* layout = editPage_->layout()) {
        layout->activate();
    }
    startPicture->show();
    startPicture->raise();
    // Kept so that `backToAllSounds` can hide the picture if the person returns while it is
    // fading.
    crossFade_ = startPicture;
    const QRect to(canvas_->mapTo(root_.get(), QPoint(0, 0)), canvas_->size());

    auto* image = new QLabel(root_.get());
    image->setObjectName(QStringLiteral("studioGrowSnapshot"));
    image->setScaledContents(true);
    image->setPixmap(QPixmap::fromImage(*picture));
    image->setGeometry(from);
    image->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* imageFade = new QGraphicsOpacityEffect(image);
    image->setGraphicsEffect(imageFade);
    image->show();
    image->raise();
    growing_ = image;

    // The picture grows from the tile's rectangle into the canvas's and fades; the pages cross-fade.
    auto* grow = new QParallelAnimationGroup(image);
    auto* move = new QPropertyAnimation(image, "geometry", grow);
    move->setDuration(kStudioSwitchMilliseconds);
    move->setEasingCurve(studioSwitchCurve());
    move->setStartValue(from);
    move->setEndValue(to);
    grow->addAnimation(move);
    grow->addAnimation(studioFade(*imageFade, 1, 0, grow));
    grow->addAnimation(studioFade(*startFade, 1, 0, grow));

    QPointer<NativeStudioController> self(this);
    QPointer<QLabel> fading(startPicture);
    QObject::connect(grow, &QAbstractAnimation::finished, image, [self, image, fading, switchID] {
        // Both pictures are removed whether or not the switch is still current; just the steps
        // after the next check depend on that.
        image->deleteLater();
        if (fading) {
            fading->deleteLater();
        }
        // If opening took number 5 and going back made it 6, the fade of 5 ends here. Without this
        // it would hide the start page the person has just returned to.
        if (!self || self->transition_ != switchID) {
            return;
        }
        self->startPage_->hide();
        self->canvas_->setFocus(Qt::OtherFocusReason);
    });
    grow->start(QAbstractAnimation::DeleteWhenStopped);
}

bool NativeStudioController::editorInFront() const {
    // While the switch is animating neither page is hidden, so this stays false until the start
    // page goes at the end.
    return composed_ && editPage_ && !editPage_->isHidden() && startPage_ && startPage_->isHidden();
}

void NativeStudioController::backToAllSounds() {
    if (!composed_) {
        return;
    }
    // Stored before the lists are refreshed, so that they can include this draft.
    session_->storeDraft();
    // The sound just left is kept: Home, Your sounds and Recovery show the lists as they are now.
    session_->refreshHome();
    if (headerHost_) {
        headerHost_->setContent(startHeader_);
    }
    session_->transport().player->stop();
    session_->stopPlayback();
    session_->setLooping(false);
    // Outdates an opening animation still running, so its end no longer hides the start page.
    ++transition_;
    // A switch into the editor still fading gives way to the start page as it is.
    if (crossFade_) {
        // Hidden, not deleted: the animation still uses its effect and removes the picture when it
        // ends.
        crossFade_->hide();
    }
    startPage_->show();
    editPage_->hide();
    showStartSection(startSection_);
    scheduleTileCull(250);
}

// ---- Hiding, showing, leaving, closing

void NativeStudioController::studioDidHide() {
    if (!root_ || !composed_) {
        return;
    }
    // A cull still waiting would otherwise work on tiles that are released just below.
    cullTask_.cancel();
    for (const auto& [id, tile] : tilesByKind_) {
        if (tile) {
            releaseTile(*tile);
        }
    }
    for (const auto& tile : recoveryTiles_) {
        if (tile) {
            releaseTile(*tile);
        }
    }
    session_->studioDidHide(); // the canvas and lanes drop their pictures with what it publishes
    // Hiding again within the 0.8 s starts the wait over, so quick switches away and back lead to
    // one return of memory.
    memoryRelief_.cancel();
    QPointer<NativeStudioController> self(this);
    memoryRelief_ = services_.mainQueue.after(MainQueue::Seconds(kStudioMemoryReliefSeconds), [self] {
        if (!self) {
            return;
        }
        // Counts each time the wait runs out, even with no `returnMemory` service to call.
        ++self->memoryReturns_;
        if (self->services_.returnMemory) {
            // Runs on the utility executor to keep the work off the main thread.
            self->services_.utility.execute(self->services_.returnMemory);
        }
    });
}

void NativeStudioController::studioDidShow() {
    if (!root_ || !composed_) {
        return;
    }
    scheduleTileCull(400);
    // The session is told whether the editor page is the one showing, since the start page may be
    // in front instead.
    session_->studioDidShow(editPage_ && !editPage_->isHidden());
}

void NativeStudioController::leaveStudio() {
    cullTask_.cancel();
    session_->leaveStudio();
}

void NativeStudioController::confirmCloseStudio(std::function<void(bool proceed)> done) {
    QWidget* window = root_ ? root_->window() : nullptr;
    // With nothing unsaved, or no visible window around the page to ask in, closing goes ahead and
    // `done` is called before this method returns.
    if (!composed_ || !session_->hasUnsavedChanges() || window == nullptr || window == root_.get() ||
        !window->isVisible()) {
        done(true);
        return;
    }
    // Stored before the question, so the copy in Recovery that the text promises is there whatever
    // the answer.
    session_->storeDraft();
    // A copy, so the answer applies to the sound named in the question even if the session changes
    // while the dialog is open.
    const StudioMix shown = session_->mix();
    NativeAlert alert;
    alert.messageText =
        QStringLiteral("Save “%1” before closing Studio?").arg(QString::fromStdString(shown.name));
    alert.informativeText =
        QStringLiteral("If you don't save it, it stays in Recovery on Studio's first screen for 15 days.");
    alert.addButton(QStringLiteral("Save to library"), static_cast<bool>(services_.saveToLibrary));
    alert.addButton(QStringLiteral("Don't save"));
    alert.addButton(QStringLiteral("Cancel"));
    // The dialog doesn't block: this method returns once it is open, and the answer arrives
    // through `finished`.
    auto* dialog = new NativeInlineDialog(alert, *window, nullptr);
    dialog->setObjectName(QStringLiteral("studioClosePrompt"));
    QPointer<NativeStudioController> self(this);
    QObject::connect(dialog, &NativeInlineDialog::finished, dialog,
                     [self, dialog, done, shown](int response) {
                         dialog->deleteLater();
                         // With the page gone there is nothing left to save from here, so closing
                         // is let through.
                         if (!self) {
                             done(true);
                             return;
                         }
                         switch (response - kAlertFirstButtonResponse) {
                         case 0:
                             // A save from an earlier answer is still running; this request is
                             // refused so the sound isn't saved twice.
                             if (self->closing_) {
                                 done(false);
                                 return;
                             }
                             self->closing_ = true;
                             // Closing waits for the save: `done` gets its result, so a failed
                             // save keeps the studio open. `closing_` is cleared first, which lets
                             // the person try again.
                             self->services_.saveToLibrary(shown, [self, done](bool saved) {
                                 if (self) {
                                     self->closing_ = false;
                                 }
                                 done(saved);
                             });
                             return;
                         case 1:
                             self->output_->closeAlertAnswered(response, shown, done);
                             return;
                         // "Cancel" and any response that isn't one of the first two buttons keep
                         // the studio open.
                         default:
                             done(false);
                             return;
                         }
                     });
    dialog->open();
}

} // namespace zav
