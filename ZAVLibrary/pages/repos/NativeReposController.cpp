/*
 * Runs the sounds page: it switches between its workspaces, keeps the controls in step with the
 * page's state and wires up the services behind searches, downloads and sends. The view is built
 * on the first call to view(), and many methods return early until then. Switching a workspace
 * sets the active one first, then starts its loading, then shows or animates the panes. State
 * changes end in updateControls(), which recomputes the buttons and labels from the current
 * fields. Sends, downloads and the message text live in a tasks object that has the page as its
 * host.
 */
#include "pages/repos/NativeReposController.h"

#include "controls/buttons/NativeButton.h"
#include "controls/buttons/NativeMenuButton.h"
#include "controls/buttons/NativePopup.h"
#include "controls/dialogs/ErrorPresentation.h"
#include "controls/layout/LayoutKit.h"
#include "controls/layout/NativeActionBar.h"
#include "controls/layout/NativeContentScrollView.h"
#include "controls/layout/NativeControlCluster.h"
#include "controls/layout/NativeStackView.h"
#include "controls/motion/LayerAnimations.h"
#include "controls/motion/LayoutMorph.h"
#include "controls/motion/NativeLayer.h"
#include "controls/motion/NativeMotionPolicy.h"
#include "controls/tables/NativeRowStates.h"
#include "controls/text/NativeLabel.h"
#include "controls/text/NativeSearchField.h"
#include "delivery/EditorSending.h"
#include "delivery/views/EditorDestinationButton.h"
#include "delivery/views/NativeHandoffPresenter.h"
#include "design/NativeInputSurface.h"
#include "design/NativePalette.h"
#include "design/NativeSurface.h"
#include "design/TypeScale.h"
#include "model/NativeLibraryModel.h"
#include "pages/repos/NativeReposTableParts.h"
#include "platform/BundleInfo.h"
#include "platform/Failure.h"
#include "platform/NumberFormat.h"
#include "platform/ThreadPool.h"
#include "platform/UserDefaults.h"
#include "platform/Utf8.h"
#include "platform/Workspace.h"
#include "storage/app/ApplicationFolders.h"
#include "storage/library/LibraryStore.h"

#include <QDesktopServices>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QUrl>

namespace zav {
namespace {

// What a send to an editor stands on for as long as the page's sender lives: the desktop's running
// applications and the handoff windows.
struct ReposDelivery {
    // Declared before handoff because handoff's environment takes its address, and members are
    // built in declaration order and destroyed in reverse.
    LinuxWorkspace workspace;
    NativeHandoffPresenter handoff;
    explicit ReposDelivery(MainQueue& queue)
        : handoff(NativeEditorHandoff::Environment{&workspace, &queue, nullptr}) {}
};

// A free coroutine with parameters by value: its frame holds a share of the delivery, so the
// workspace and handoff that the services refer to by raw pointer stay alive until the send ends,
// even if the sender is dropped meanwhile.
Task<RepositoryTasks::SendOutcome> sendThroughDelivery(std::shared_ptr<ReposDelivery> delivery, MainQueue* queue,
                                                       std::vector<NativeEditorAudio> sounds,
                                                       NativeEditorDestination destination, bool prepareCopies,
                                                       std::optional<std::filesystem::path> sourceFolder) {
    EditorSendServices services;
    services.handoff = &delivery->handoff;
    services.workspace = &delivery->workspace;
    services.spot.clock = queue;
    services.spot.workspace = &delivery->workspace;
    const SpotResult result =
        co_await sendToEditor(std::move(sounds), destination, prepareCopies, std::move(sourceFolder), services);
    co_return RepositoryTasks::SendOutcome{result.ok, result.message};
}

// Final Cut Pro and DaVinci Resolve through the handoff window, After Effects and Premiere Pro by script,
// CapCut through prepared copies; the outcome's one sentence is what the page shows.
RepositoryTasks::EditorSender editorSenderFor(MainQueue& queue) {
    // One delivery is shared by all sends made through the returned sender and its copies. The
    // queue is held by plain pointer and must outlive them.
    auto delivery = std::make_shared<ReposDelivery>(queue);
    return [delivery, queue = &queue](std::vector<NativeEditorAudio> sounds, NativeEditorDestination destination,
                                      bool prepareCopies, std::optional<std::filesystem::path> sourceFolder) {
        return sendThroughDelivery(delivery, queue, std::move(sounds), destination, prepareCopies,
                                   std::move(sourceFolder));
    };
}

} // namespace

// ---- Life ---------------------------------------------------------------------------------------------------

NativeReposController::NativeReposController(NativeLibraryModel& model, MainQueue& queue, Services services)
    : model_(model)
    , queue_(queue)
    , services_(std::move(services)) {
    // Gaps in the services are filled before anything is built from them: without credentials the
    // shared store is used, and without a key provider an inert key access.
    if (services_.credentials == nullptr) {
        services_.credentials = &NativeCredentialStore::shared();
    }
    if (!services_.key.provider) {
        services_.key = freesoundInertKeyAccess();
    }
    RepositoryTasks::Services tasks;
    tasks.queue = &queue_;
    tasks.activities = &model_.activity();
    tasks.library = &model_.library();
    // The page hands itself over as a raw pointer, so tasks_ must not outlive it; the destructor
    // resets it explicitly.
    tasks.host = this;
    tasks.send = services_.send;
    tasks.download = services_.download;
    tasks.session = services_.session;
    tasks.background = services_.background;
    tasks_ = std::make_unique<RepositoryTasks>(std::move(tasks));
    CloudStore::Services cloud = services_.cloud;
    // A chooser supplied by the caller wins; the desktop dialog is a fallback.
    if (!cloud.chooser) {
        cloud.chooser = desktopCloudChooser();
    }
    cloudStore_ = CloudStore(std::move(cloud));
}

NativeReposController::Services NativeReposController::applicationServices(MainQueue& queue) {
    Services services;
    services.send = editorSenderFor(queue);
    // Credentials and the key service must be set before the key access below, which is made from
    // both.
    services.credentials = &NativeCredentialStore::shared();
    services.keyService = freesoundKeyService(comparisonBuildTag(mainBundleInfo()).has_value());
    const std::optional<nlohmann::json> meter = UserDefaults::standard().value("ZAVFrameMeter");
    // Metering is on for true or a non-zero number, so true and 1 give the inert key access, while
    // false, 0, a text value or a missing setting give the one backed by the credential store.
    const bool metering = meter && ((meter->is_boolean() && meter->get<bool>()) ||
                                    (meter->is_number() && meter->get<double>() != 0));
    services.key = metering ? freesoundInertKeyAccess()
                            : freesoundStoreKeyAccess(*services.credentials, services.keyService);
    return services;
}

// Timers and jobs are cancelled before the objects they work on go. tasks_ is reset before root_,
// so anything it reports to its host while closing still finds the widgets in place.
NativeReposController::~NativeReposController() {
    summaryFade_.cancel();
    for (auto& [workspace, task] : retiring_) {
        task.cancel();
    }
    tokenLoad_.cancel();
    searchTask_.cancel();
    downloadsTask_.cancel();
    cloudTask_.cancel();
    tasks_.reset();
    root_.reset();
}

void NativeReposController::setHooks(Hooks hooks) {
    hooks_ = std::move(hooks);
}

QWidget& NativeReposController::view() {
    if (!root_) {
        loadView();
    }
    return *root_;
}

std::optional<QString> NativeReposController::workspaceSubtitle() const {
    return QStringLiteral("Your downloads, sources and cloud folder, with licenses and credits kept for every sound.");
}

void NativeReposController::focusSearchField() {
    if (search_ != nullptr) {
        search_->setFocus(Qt::OtherFocusReason);
    }
}

QWidget* NativeReposController::panel(Workspace workspace) const {
    const auto found = panels_.find(workspace);
    // Two cases give null: a workspace with no entry, and an entry whose widget has since been
    // destroyed.
    return found == panels_.end() ? nullptr : found->second.data();
}

NativeButton* NativeReposController::tab(Workspace workspace) const {
    const auto found = tabs_.find(workspace);
    return found == tabs_.end() ? nullptr : found->second;
}

NativePopup* NativeReposController::filterChoice(SearchFilter filter) const {
    const auto found = filterChoices_.find(filter);
    return found == filterChoices_.end() ? nullptr : found->second;
}

// ---- Workspaces -------------------------------------------------------------------------------------

void NativeReposController::showWorkspace(Workspace requested) {
    if (!root_) {
        return;
    }
    // The decision may name another workspace than the one requested, so from here on the target
    // counts and not the request.
    const ReposWorkspaceSwitch decision = decideReposWorkspaceSwitch(activeWorkspace_, requested);
    if (decision.clearsMessage) {
        showMessage("");
    }
    const Workspace target = decision.target;
    activeWorkspace_ = target;
    for (const auto& [workspace, button] : tabs_) {
        button->setActive(workspace == target);
        button->setChecked(workspace == target);
    }
    workspaceActions_->updateGeometry();
    if (auto* bar = dynamic_cast<NativeActionBar*>(workspaceActions_)) {
        bar->barLayout().invalidate();
    }
    const NativeMotionPolicy policy = NativeMotionPolicy::resolve(root_.get(), NativeMotionKind::reveal);
    // Asking for the workspace that is already active takes the immediate path, which settles all
    // panes at once instead of replaying the reveal.
    const bool animated = decision.changed && policy.mode != NativeMotionPolicy::Mode::immediate;
    setSummaryVisible(target == Workspace::freesound, animated);

    // The target may still be on its way out from an earlier switch. Its pending hide is dropped
    // before it is shown again, or the timer would stay behind for a pane that is now in use.
    if (auto found = retiring_.find(target); found != retiring_.end()) {
        found->second.cancel();
        retiring_.erase(found);
    }
    QWidget* incoming = panel(target);
    incoming->show();

    // The cloud folder is listed again on each switch to it, and the downloads are reloaded even
    // if the library revision has not moved.
    if (target == Workspace::cloud) {
        reloadCloud();
    } else if (target == Workspace::downloads) {
        refresh(true);
    }
    updateControls();
    // While the window is hidden no browse is started; refresh() makes the same check and picks it
    // up later.
    if (target == Workspace::freesound && root_->window()->isVisible()) {
        requestInitialBrowse();
    }
    // Forces the pending layout now, so the panes have their final geometry before an animation
    // starts from it.
    pageStack_->layout()->activate();

    if (!animated) {
        for (const Workspace workspace : kReposWorkspaces) {
            QWidget* pane = panel(workspace);
            if (workspace == target || pane == nullptr) {
                continue;
            }
            // A switch without animation can interrupt one that is still running, so hides left
            // over from it are cancelled and carried out here directly.
            if (auto found = retiring_.find(workspace); found != retiring_.end()) {
                found->second.cancel();
                retiring_.erase(found);
            }
            pane->hide();
            resetRevealAnimations(*pane);
        }
        resetRevealAnimations(*incoming);
        return;
    }
    // The incoming pane in front of its siblings, revealed; the others lift out and retire.
    incoming->raise();
    const bool crossfade = policy.mode == NativeMotionPolicy::Mode::crossfade;
    animateReveal(*incoming, false, policy, crossfade ? 0.0 : 4.0);
    // This one value, in seconds, is both the length of the exit animation and the delay of the
    // timer that hides the pane, so the pane disappears as its motion ends. Changing one without
    // the other would cut the motion short or leave a finished pane standing.
    const double delay = crossfade ? 0.1 : 0.15;
    NativeMotionPolicy exit = policy;
    exit.duration = delay;
    exit.exiting = true;
    for (const Workspace workspace : kOfferedReposWorkspaces) {
        QWidget* pane = panel(workspace);
        if (workspace == target || pane == nullptr || pane->isHidden()) {
            continue;
        }
        animateLiftOut(*pane, exit, 4);
        retirePane(workspace, *pane, delay);
    }
}

void NativeReposController::retirePane(Workspace workspace, QWidget& pane, double delay) {
    // One pending hide per workspace: an earlier timer is cancelled before its entry is
    // overwritten below.
    if (auto found = retiring_.find(workspace); found != retiring_.end()) {
        found->second.cancel();
    }
    QPointer<NativeReposController> weak(this);
    QPointer<QWidget> weakPane(&pane);
    TimerHandle handle = queue_.after(MainQueue::Seconds(delay), [weak, weakPane, workspace] {
        // The page and the pane may be gone by the time the timer fires, and the workspace may
        // have been chosen again; in each case nothing is hidden.
        if (!weak || !weakPane || weak->activeWorkspace_ == workspace) {
            return;
        }
        weak->retiring_.erase(workspace);
        weakPane->hide();
        resetRevealAnimations(*weakPane);
    });
    retiring_[workspace] = handle;
}

void NativeReposController::setSummaryVisible(bool visible, bool animated) {
    if (connectionSummary_ == nullptr) {
        return;
    }
    // A hide still pending from the last fade goes first. Otherwise, leaving Freesound and coming
    // back within the fade would let the old timer hide the summary that had just returned.
    summaryFade_.cancel();
    summaryFade_ = TimerHandle();
    QWidget& summary = *connectionSummary_;
    if (!animated) {
        summary.setVisible(visible);
        resetRevealAnimations(summary);
        return;
    }
    if (visible) {
        // Opacity starts from 0 just for a summary that was hidden; one caught in the middle of
        // fading out is not set back to 0, which would make it flash.
        if (summary.isHidden()) {
            NativeLayer::of(summary).setValue(LayerKeyPath::opacity, 0);
            summary.show();
        }
        animateAlpha(summary, std::nullopt, 1);
        return;
    }
    if (summary.isHidden()) {
        return;
    }
    const NativeMotionPolicy exit = NativeMotionPolicy::resolve(&summary, NativeMotionKind::exit);
    animateAlpha(summary, exit, 0);
    QPointer<QWidget> weakSummary(&summary);
    // The fade changes opacity alone, so the summary keeps its place in the layout until this
    // timer hides it, once the exit duration has passed.
    summaryFade_ = queue_.after(MainQueue::Seconds(exit.duration), [weakSummary] {
        if (weakSummary) {
            weakSummary->hide();
            resetRevealAnimations(*weakSummary);
        }
    });
}

void NativeReposController::toggleSection(QWidget& section) {
    if (!root_) {
        return;
    }
    const NativeMotionPolicy policy = NativeMotionPolicy::resolve(root_.get(), NativeMotionKind::layout);
    QPointer<QWidget> weakSection(&section);
    // The change is made inside the callback so the layout can be animated from before to after.
    // isHidden() reads the section's own flag, so the toggle works even while a parent is not on
    // screen.
    animateLayoutChange(*root_, policy, [weakSection] {
        if (weakSection) {
            weakSection->setVisible(weakSection->isHidden());
        }
    });
    updateControls();
}

// ---- Refresh, tasks and messages ---------------------------------------------------------------------

void NativeReposController::refresh(bool force) {
    if (!root_) {
        return;
    }
    if (activeWorkspace_ == Workspace::freesound && root_->window()->isVisible()) {
        requestInitialBrowse();
    }
    // Downloads are reloaded when forced or when the library revision differs from the last one
    // loaded; the sources are rebuilt on each call.
    if (force || lastDownloadsRevision_ != model_.libraryRevision()) {
        reloadDownloads();
    }
    rebuildSources();
}

void NativeReposController::cancelTasks() {
    // Read before cancelling, because the cancel may empty the list and the controls would then
    // not be updated.
    const bool hadDownloads = !tasks_->downloadTasks().empty();
    tasks_->cancelTasks();
    if (hadDownloads) {
        updateControls();
    }
    searchTask_.cancel();
    searchTask_ = Job<void>();
}

void NativeReposController::showMessage(const std::string& text) {
    // The text is kept by tasks_, and message() reads it back from there, so the page holds no
    // second copy.
    tasks_->showMessage(text);
}

const std::string& NativeReposController::message() const {
    return tasks_->pageMessage();
}

void NativeReposController::pageMessageChanged(const std::string& text) {
    if (message_ != nullptr) {
        message_->setText(QString::fromStdString(text));
        message_->hide();
    }
}

void NativeReposController::scanLibrary(bool full) {
    model_.scanLibrary(full);
}

void NativeReposController::presentError(const std::string& text) {
    if (hooks_.presentError) {
        hooks_.presentError(text);
    } else {
        // The namespace must be spelled out: inside the class, the plain name finds this method
        // and hides the free function.
        zav::presentError(Failure(text));
    }
}

void NativeReposController::updateControls(bool) {
    updateControls();
}

// ---- Control states ---------------------------------------------------------------------------------

int NativeReposController::activeFilterCount() const {
    int count = 0;
    for (const auto& [filter, popup] : filterChoices_) {
        // Index 0 stands for no choice, and so does -1 for an empty popup. With two popups set and
        // a filter text of blanks the count is 2; typing a word makes it 3.
        count += popup->indexOfSelectedItem() > 0 ? 1 : 0;
    }
    if (filter_ != nullptr && !trimmedWhitespaceAndNewlines(filter_->text().toStdString()).empty()) {
        ++count;
    }
    return count;
}

void NativeReposController::updateControls() {
    // Can be called at any time and any number of times: it returns until the view exists, and
    // after that it sets states from the current fields, not from what changed.
    if (!root_) {
        return;
    }
    // 1. The results list while searching.
    if (paging_.searching) {
        tableScroll(RepoTable::results)->loadingView().setState(
            NativeLoadingView::State::loading(QStringLiteral("Searching Freesound")), 0.18);
    }
    // 2–4. The result actions.
    const std::optional<nlohmann::json> result = selectedResult();
    const std::vector<nlohmann::json> selected = selectedResults();
    std::size_t withPreview = 0;
    for (const nlohmann::json& each : selected) {
        withPreview += freesoundDownloadRequest(each) ? 1 : 0;
    }
    resultSelection_->setVisible(result.has_value());
    previewResultButton_->setEnabled(result && freesoundDownloadRequest(*result));
    downloadResultButton_->setEnabled(withPreview > 0);
    downloadResultButton_->setTitle(QString::fromStdString(freesoundDownloadTitle(withPreview)));
    sendResultButton_->setEnabled(withPreview > 0);
    stopDownloadsButton_->setVisible(tasks_->isStopButtonVisible());
    openResultButton_->setEnabled(result && freesoundSoundPage(*result));
    // 5–6. The downloads' bar and the accents of the selected waveforms.
    downloadSelection_->setVisible(selectedDownload().has_value());
    updateWaveformAccents();
    // 7. The cloud bar.
    const NativeReposTable* cloudList = table(RepoTable::cloud);
    cloudSelection_->setVisible(cloudConnected_ && cloudList->selectionModel()->hasSelection());
    // 8–9. Paging.
    previousButton_->setEnabled(paging_.canGoBack());
    nextButton_->setEnabled(paging_.canGoForward());
    pageLabel_->setText(QString::fromStdString(paging_.label(results_.size())));
    // 10. The key row.
    connectButton_->setEnabled(!trimmedWhitespaceAndNewlines(key_->text().toStdString()).empty());
    disconnectButton_->setEnabled(connected_);
    // 11. The filter button.
    const int filters = activeFilterCount();
    filterToggle_->setTitle(QString::fromStdString(freesoundFilterToggleTitle(filters)));
    filterToggle_->setMinimumWidth(filterToggle_->sizeHint().width()); // the search field gives way first
    clearFiltersButton_->setEnabled(filters > 0);
    // 12. The rest.
    creditsButton_->setEnabled(!downloads_.empty());
    // The help gives the reason a button is disabled; when it is enabled, an empty string takes
    // the old reason away.
    const QString noFolder = cloudConnected_ ? QString() : QStringLiteral("No cloud folder is connected.");
    cloudRefreshButton_->setEnabled(cloudConnected_);
    cloudRefreshButton_->setHelp(noFolder);
    cloudDisconnectButton_->setEnabled(cloudConnected_);
    cloudDisconnectButton_->setHelp(noFolder);
    cloudAddButton_->setEnabled(!cloudCopying_);
    cloudAddButton_->setHelp(cloudCopying_ ? QStringLiteral("Copying the selected sounds into your library…") : QString());
    const bool hasLink = !trimmedWhitespaceAndNewlines(direct_->text().toStdString()).empty();
    importButton_->setEnabled(hasLink);
    importButton_->setHelp(hasLink ? QString() : QStringLiteral("Paste the link of a sound file first."));
}

// ---- Glue -------------------------------------------------------------------------------------------------

bool NativeReposController::handleReturn(QLineEdit& field) {
    // The return value tells whether Return was used up. Both search fields start over from the
    // first page; a field whose button is disabled yields false and so leaves the key to the
    // caller.
    if (&field == search_ || &field == filter_) {
        searchFromStart();
        return true;
    }
    if (&field == direct_) {
        if (!importButton_->isEnabled()) {
            return false;
        }
        importFromLink();
        return true;
    }
    if (&field == key_) {
        if (!connectButton_->isEnabled()) {
            return false;
        }
        connectKey();
        return true;
    }
    return false;
}

void NativeReposController::requestInitialBrowse() {
    // With a token that is not read yet and loads in the background, no search can start now. The
    // load begins and a flag notes whether a search should follow: not if the first browse was
    // already requested, nor after a rejected connection.
    if (!tokenCache_.read && services_.key.loadsInBackground) {
        searchAfterTokenLoad_ = !hasRequestedInitialBrowse_ && !connectionRejected_;
        beginTokenLoad();
        return;
    }
    // Both showWorkspace and refresh come through here, so repeated calls must not start the first
    // browse again.
    if (hasRequestedInitialBrowse_) {
        return;
    }
    if (currentToken() && !connectionRejected_) {
        startSearch(std::nullopt);
    }
}

} // namespace zav
