/*
 * Drives the workspace from launch to exit. applicationDidFinishLaunching leads to openMainWindow,
 * which makes the window controller (native_) and then its companions (life_), and the library,
 * page and diagnostics commands are forwarded to these two. Both are null until the window opens,
 * so the commands test for them first. Callbacks handed to longer-lived objects hold a QPointer or
 * a weak token, since they may run after the delegate is gone. Quit requests pass through
 * requestTermination and beginTermination to termination_, whose reply ends the event loop;
 * restartSetup instead replaces both objects inside the running process.
 */
#include "shell/AppDelegate.h"

#include "ai/StudioAIEnablement.h"
#include "ai/StudioAIFrames.h"
#include "ai/StudioMCPExchange.h"
#include "ai/StudioMCPServer.h"
#include "controls/dialogs/NativeAboutController.h"
#include "controls/events/MainThreadTurnWatch.h"
#include "controls/text/NativeSearchField.h"
#include "model/NativeLibraryModel.h"
#include "platform/BundleInfo.h"
#include "platform/Places.h"
#include "platform/UserDefaults.h"
#include "search/AudioSearchModelFolder.h"
#include "shell/Diagnostics.h"
#include "shell/HeapTrimActivity.h"
#include "shell/NativeMainMenu.h"
#include "shell/NativeSystemNotifications.h"
#include "shell/ShellLaunch.h"
#include "shell/ShellPrompts.h"
#include "platform/TextEmbedding.h"

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QPalette>
#include <QMetaObject>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <system_error>

namespace zav {

namespace {

// Seconds between two sweeps of the frame folder. The age limit is a separate value, so a frame
// that passes it just after a sweep can stay for up to 300 s more.
constexpr double kAIFramePurgeInterval = 300;

} // namespace

std::filesystem::path aiFrameFolder() {
    return studioAIFrameRoot();
}

// The two arguments swap places on the way to pruneAIFrames: the folder comes first here and last
// there.
void pruneOldEntries(const std::filesystem::path& folder, double ageSeconds) {
    pruneAIFrames(ageSeconds, folder);
}

// Members are initialized in the order the header declares them, not in the order of this list.
// environment_ reads options_, so options_ must stay declared before it.
AppDelegate::AppDelegate(MainQueue& mainQueue, ApplicationServices services, Options options)
    : turnWatch_(MainThreadTurnWatch::requested() ? std::make_unique<MainThreadTurnWatch>() : nullptr)
    , mainQueue_(mainQueue)
    , heapTrim_(std::make_unique<HeapTrimActivity>(mainQueue))
    , services_(std::move(services))
    , options_(std::move(options))
    , environment_(options_.environment ? *options_.environment : makeDesktopShellEnvironment()) {
    // An environment passed in the options is used untouched, even if it has no setup view; the
    // page factory's view goes only into the desktop default.
    if (!options_.environment && services_.pages.setupView) {
        environment_.setupView = services_.pages.setupView;
    }
    QPointer<AppDelegate> self(this);
    // The termination object is built over environment_.speech, which must therefore be set.
    // environment_ is declared before termination_ and so is destroyed after it.
    termination_ = std::make_unique<OrderlyTermination>(mainQueue_, *environment_.speech);
    // The last step of a quit: beginTermination starts the orderly shutdown, and this reply ends
    // the event loop.
    termination_->reply = [self] {
        if (self) {
            self->quitApplication();
        }
    };
    // The notifications object is dereferenced without a test, so the services must arrive with
    // one.
    services_.notifications->activate = [self] {
        if (self) {
            self->showWorkspace();
        }
    };
    // Items that depend on the key window follow it.
    if (qApp) {
        connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] { validateMenu(); });
    }
}

// willTerminate does nothing if the exit path already ran it. The companions are built over
// *native_, so they are released here while the window controller still exists.
AppDelegate::~AppDelegate() {
    willTerminate();
    removeSelfCheckLogWriter();
    life_.reset();
    whatsNew_.reset();
}

void AppDelegate::buildMainMenu() {
    if (!menu_) {
        menu_ = std::make_unique<NativeMainMenu>(*this);
    }
}

void AppDelegate::applicationDidFinishLaunching() {
    // The repository key is kept: this program always runs outside an application bundle.
    const std::filesystem::path frames = aiFrameFolder();
    pruneOldEntries(frames, kStudioAIFrameAge);
    installSelfCheckLogWriter(mainQueue_);
    // The repeating callback keeps no pointer to the delegate, just a copy of the folder path and
    // a weak token. The token expires together with alive_, so a tick after the delegate's
    // destruction does nothing.
    std::weak_ptr<int> alive = alive_;
    mainQueue_.every(MainQueue::Seconds(kAIFramePurgeInterval), [alive, frames] {
        if (!alive.expired()) {
            pruneOldEntries(frames, kStudioAIFrameAge);
        }
    });
    openMainWindow();
}

// Serves both the first opening and Start Over, so whatever a new model needs is set here. It does
// not touch native_: the caller stores the result and then calls attachLife.
std::unique_ptr<NativeWindowController> AppDelegate::makeWindowController() {
    std::shared_ptr<NativeLibraryModel> model = options_.makeModel
                                                    ? options_.makeModel(mainQueue_, services_.model)
                                                    : NativeLibraryModel::make(mainQueue_, services_.model);
    // The picker outlives the model: both belong to this delegate, the services longer.
    model->library().setSourceFolderPicker(services_.folderPicker.get());
    // The sentence model folder chosen in Settings, for the meaning search's first load.
    if (const nlohmann::json* chosen = model->stateValue(std::string(kSentenceModelFolderStateKey));
        chosen != nullptr && chosen->is_string() && !chosen->get<std::string>().empty()) {
        setSentenceModelFolder(std::filesystem::path(chosen->get<std::string>()));
    }
    // And the CLAP pair's folder, for the sound index (made when a search or analysis first needs it).
    if (const nlohmann::json* chosen = model->stateValue(std::string(kClapModelFolderStateKey));
        chosen != nullptr && chosen->is_string() && !chosen->get<std::string>().empty()) {
        setClapModelFolder(std::filesystem::path(chosen->get<std::string>()));
    }
    // The model is moved into the controller, so everything that needs the local pointer has to
    // come before this line.
    auto controller = std::make_unique<NativeWindowController>(std::move(model), mainQueue_, services_.pages,
                                                               options_.window);
    QPointer<AppDelegate> self(this);
    controller->onCommandStateChange = [self] {
        if (self) {
            self->validateMenu();
        }
    };
    controller->onWindowClose = [self] {
        if (!self) {
            return;
        }
        // The background side winds down first, while the window and its model are still there;
        // the decision to end the process comes after it.
        if (self->life_) {
            self->life_->background.windowWillClose();
        }
        if (self->shouldTerminateAfterLastWindowClosed()) {
            self->requestTermination();
        }
    };
    return controller;
}

// Needs native_ to be set, because the companions are built over the window it points to. It
// follows makeWindowController both at launch and in restartSetup, which keeps the rule that
// native_ and life_ exist together once the window is open.
void AppDelegate::attachLife() {
    life_ = std::make_unique<WorkspaceLife>(*native_, environment_);
    QPointer<AppDelegate> self(this);
    life_->quit.onStartOver = [self] {
        if (self) {
            self->restartSetup();
        }
    };
    life_->background.quitCompletely = [self] {
        if (self) {
            self->quitCompletely();
        }
    };
    // Comes last because the server's handlers answer through life_, and the server may start
    // inside this call.
    connectAIServer();
}

namespace {

// A coroutine of its own lets the server's handler stay a plain function that returns a Task from
// either branch.
Task<nlohmann::json> refuseAIToolCall() {
    co_return studioMCPToolResult(kStudioMCPNoStudio, true);
}

} // namespace

// The handlers look up life_ at the moment of a call instead of keeping a pointer to it. After
// Start Over the same server thus reaches the new companions, and a tool call that arrives while
// life_ is null gets the refusal result.
void AppDelegate::connectAIServer() {
    if (!services_.aiServer) {
        return;
    }
    StudioMCPServer& server = *services_.aiServer;
    QPointer<AppDelegate> self(this);
    server.handler = [self](std::string tool, nlohmann::json arguments) -> Task<nlohmann::json> {
        if (!self || !self->life_) {
            return refuseAIToolCall();
        }
        return self->life_->ai.handleAIToolCall(std::move(tool), std::move(arguments));
    };
    server.onClients = [self](int open) {
        if (self && self->life_) {
            self->life_->ai.aiClientsChanged(open);
        }
    };
    const nlohmann::json& state = native_->model().state();
    if (isStudioAIEnabled(state)) {
        // The stored mode is written to the server's folder before the server starts, so it is in
        // place when the first client can connect.
        writeStudioMCPMode(server.folder(), storedStudioAIMode(state));
        server.start();
    }
}

void AppDelegate::openMainWindow() {
    if (native_) {
        return;
    }
    native_ = makeWindowController();
    attachLife();
    if (menu_ && menu_->menuBar()) {
        // The bar is taken out of the menu object and given to the window, which owns it from then
        // on, as QMainWindow does with its menu bar. restartSetup has to detach it again for that
        // reason.
        QMenuBar* bar = menu_->takeMenuBar();
        // Made before the window, the bar was a window of its own for a moment and may have been given
        // that moment's colours: from now on it takes the window's, in every appearance.
        bar->setPalette(QPalette());
        native_->window().setMenuBar(bar);
    }
    validateMenu();
    NativeLibraryModel& model = native_->model();
    // A hidden start skips just the showing of the window. Library work, setup, release notes and
    // the hot key below go ahead in both cases.
    if (startsHidden(options_.loginItem, model.state())) {
        // Nothing is visible: the preview transport stays parked until the workspace shows.
        model.setTransportSuspended(true);
    } else {
        native_->window().show();
        native_->window().raise();
        native_->window().activateWindow();
    }
    native_->beginLibraryWork();
    if (needsFirstRunSetup(model.state())) {
        life_->setup.showFirstRunSetup();
    }
    whatsNew_ = std::make_unique<NativeWhatsNew>(
        mainQueue_, options_.window.defaults ? *options_.window.defaults : UserDefaults::standard(),
        options_.releaseNotes ? *options_.releaseNotes
                              : NativeReleaseNotes::loadCatalog(NativeReleaseNotes::shippedFolder()),
        options_.build.value_or(currentBuildNumber(mainBundleInfo())));
    whatsNew_->start(*native_);
    NativeBackgroundPolicy::migrateLoginItem(model, life_->background.loginItem());
    life_->background.registerQuickSearchHotKey();
    // Swapping empties the member before the first package is opened, so the queue is already
    // clear while openPackage runs. With two queued packages, pending holds both in the order they
    // arrived and pendingProjectURLs_ holds none.
    std::vector<std::filesystem::path> pending;
    pending.swap(pendingProjectURLs_);
    if (!pending.empty()) {
        auto* projects = static_cast<ProjectsPage*>(native_->page(QStringLiteral("projects")));
        for (const auto& path : pending) {
            projects->openPackage(QString::fromStdString(path.string()));
        }
    }
}

// Before the window exists the packages are appended to the queue, so several early calls add up;
// openMainWindow opens them later. Afterwards they go straight to the Projects page.
void AppDelegate::openProjectFiles(const std::vector<std::string>& paths) {
    const std::vector<std::filesystem::path> packages = projectPackages(paths);
    if (!native_) {
        pendingProjectURLs_.insert(pendingProjectURLs_.end(), packages.begin(), packages.end());
        return;
    }
    auto* projects = static_cast<ProjectsPage*>(native_->page(QStringLiteral("projects")));
    for (const auto& path : packages) {
        projects->openPackage(QString::fromStdString(path.string()));
    }
}

// Without a window there is nothing to bring forward, and the paths simply join the queue.
void AppDelegate::receiveActivation(const std::vector<std::string>& paths) {
    if (native_) {
        showWorkspace();
    }
    openProjectFiles(paths);
}

// False tells the caller that the reopening was dealt with here. That happens in one case: the
// controller exists but no window is visible, as after going to the background.
bool AppDelegate::shouldHandleReopen(bool hasVisibleWindows) {
    if (hasVisibleWindows || !native_) {
        return true;
    }
    showWorkspace();
    return false;
}

bool AppDelegate::shouldTerminateAfterLastWindowClosed() const {
    // This test must stay ahead of the one for native_. During restartSetup native_ is null for a
    // while, and the next test would then answer true and let the process end in the middle of the
    // rebuild.
    if (restartingSetup_) {
        return false;
    }
    if (!native_) {
        return true;
    }
    return !keepsRunningInBackground(native_->model().state());
}

void AppDelegate::showWorkspace() {
    if (!native_) {
        return;
    }
    native_->model().setTransportSuspended(false);
    NativeWorkspaceWindow& window = native_->window();
    window.show();
    // Clears the minimized bit and leaves the others alone, so a window that was maximized and
    // then minimized comes back maximized.
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.raise();
    window.activateWindow();
}

void AppDelegate::willTerminate() {
    if (terminated_) {
        return;
    }
    // Set before any work, so a second call, such as the destructor's after a normal exit, returns
    // at once.
    terminated_ = true;
    terminationRequested_ = true;
    if (native_) {
        native_->shutdown();
    }
    if (life_) {
        life_->shutdown();
    }
    // With the error_code overload a failed removal is ignored instead of thrown. The destructor
    // also comes through here, and an exception leaving it would end the process abruptly.
    std::error_code error;
    std::filesystem::remove_all(privateTemporaryFolder() / "zav-ai-frames", error);
}

void AppDelegate::quitApplication() {
    terminationRequested_ = true;
    if (options_.quit) {
        options_.quit();
    } else {
        QApplication::quit();
    }
}

// ---- Menu commands ---------------------------------------------------------------------------------

bool AppDelegate::workspaceIsKeyWindow() const {
    QWidget* key = QApplication::activeWindow();
    QWidget* workspace = native_ ? &native_->window() : nullptr;
    // With no active window and no controller both pointers are null and compare equal, giving
    // true. Callers therefore test native_ as well.
    return key == workspace;
}

void AppDelegate::showSettings() {
    if (native_) {
        native_->showSettings();
    }
}

void AppDelegate::showAbout() {
    NativeAboutController::shared().show(native_ ? &native_->window() : nullptr);
}

void AppDelegate::addSounds() {
    if (native_) {
        native_->addSounds();
    }
}

void AppDelegate::discoverSounds() {
    if (life_) {
        life_->library.discoverSounds();
    }
}

void AppDelegate::importFolder() {
    if (life_) {
        life_->library.importFolder();
    }
}

void AppDelegate::consolidate() {
    if (life_) {
        life_->library.collectSounds();
    }
}

void AppDelegate::autoOrganize() {
    if (life_) {
        life_->library.autoOrganizeFromMenu();
    }
}

void AppDelegate::showWhatsNew() {
    if (whatsNew_) {
        whatsNew_->present(false);
    }
}

void AppDelegate::runSelfCheck() {
    if (life_) {
        life_->diagnostics.runSelfCheck();
    }
}

void AppDelegate::auditPreview() {
    if (life_) {
        life_->diagnostics.auditPreview();
    }
}

void AppDelegate::closeTabOrWindow() {
    // The workspace has one tab until tabs are built: Close Tab closes its window.
    QWidget* key = QApplication::activeWindow();
    if (native_ && workspaceIsKeyWindow()) {
        native_->window().close();
    } else if (key) {
        key->close();
    }
}

void AppDelegate::closeWindow() {
    if (QWidget* key = QApplication::activeWindow()) {
        key->close();
    }
}

// The Quit command, which may end in background mode instead of an exit. The first callback goes
// on to the real termination; the second brings the window back to the front when the application
// should stay but could not move to the background.
void AppDelegate::terminate() {
    if (!life_) {
        requestTermination();
        return;
    }
    QPointer<AppDelegate> self(this);
    life_->background.quitOrContinueInBackground(
        [self] {
            if (self) {
                self->requestTermination();
            }
        },
        [self] {
            if (self && self->native_) {
                self->native_->window().activateWindow();
            }
        });
}

void AppDelegate::quitCompletely() {
    requestTermination();
}

// A request with a requester is named in the log and may be questioned, but not once termination
// has begun. For example, an empty localizedName with the bundleIdentifier "org.example.tool" logs
// "Quit requested by org.example.tool"; with both empty the log says "another app".
void AppDelegate::requestTermination(const std::optional<QuitRequester>& requester) {
    if (requester && !termination_->requested()) {
        const std::string name = !requester->localizedName.empty()    ? requester->localizedName
                                 : !requester->bundleIdentifier.empty() ? requester->bundleIdentifier
                                                                        : std::string("another app");
        logQuickSearch("Quit requested by " + name);
        if (life_ && life_->quit.shouldQuestionQuit(*requester)) {
            QPointer<AppDelegate> self(this);
            life_->quit.questionQuit(*requester, [self](bool quit) {
                if (self && quit) {
                    self->beginTermination();
                }
            });
            // The answer arrives through the callback above, which begins the termination if it is
            // yes. Going on from here would quit without waiting for it.
            return;
        }
    }
    beginTermination();
}

void AppDelegate::beginTermination() {
    // Repeated requests end here, both while the shutdown runs and while it still waits for a
    // gathering to finish.
    if (termination_->requested() || awaitingGathering_) {
        return;
    }
    // A running gathering finishes its current file first; the shutdown goes on once it has ended.
    if (environment_.maintenance) {
        QPointer<AppDelegate> self(this);
        if (environment_.maintenance->requestTermination([self] {
                if (self) {
                    // The flag has to be cleared before the call below, or the guard at the top of
                    // beginTermination would turn it away and the quit would never go on.
                    self->awaitingGathering_ = false;
                    self->beginTermination();
                }
            })) {
            awaitingGathering_ = true;
            return;
        }
    }
    if (life_) {
        life_->shutdown();
    }
    // native_ may be null here, when the quit comes before the window was opened.
    termination_->begin(native_.get());
}

// Shuts down the old workspace, resets its state and builds a new window controller with new
// companions. The menu bar is the one piece carried over from the old window to the new one.
void AppDelegate::restartSetup() {
    if (!native_) {
        return;
    }
    // Keeps shouldTerminateAfterLastWindowClosed answering false while the old window disappears;
    // it is cleared only after the old controller is gone.
    restartingSetup_ = true;
    native_->shutdown();
    life_->shutdown();
    // A failed reset is shown to the person and the rebuild still goes on. The old workspace is
    // already shut down at this point, so stopping here would leave a dead window.
    try {
        native_->model().startOver();
    } catch (const Failure& failure) {
        shellPrompts().presentError(failure);
    } catch (const std::exception& error) {
        shellPrompts().presentError(Failure(error.what()));
    }
    // The menu bar outlives the window it sits in.
    QMenuBar* bar = native_->window().menuBar();
    // A Qt parent deletes its children, so the bar is detached before the old window is destroyed.
    // Without this the bar put into the new window would be a dangling pointer.
    if (bar) {
        bar->setParent(nullptr);
    }
    native_->window().hide();
    whatsNew_.reset();
    life_.reset();
    // The old controller is held in a local until the new window is up. The companions built over
    // it were released just above, so nothing in this delegate still leans on it when it goes.
    std::unique_ptr<NativeWindowController> old = std::move(native_);
    native_ = makeWindowController();
    attachLife();
    if (bar) {
        bar->setPalette(QPalette());
        native_->window().setMenuBar(bar);
    }
    native_->window().show();
    native_->window().raise();
    native_->window().activateWindow();
    native_->beginLibraryWork();
    if (needsFirstRunSetup(native_->model().state())) {
        life_->setup.showFirstRunSetup();
    }
    life_->background.registerQuickSearchHotKey();
    old.reset();
    restartingSetup_ = false;
    validateMenu();
}

void AppDelegate::findInPage() {
    if (native_) {
        native_->focusSearch();
    }
}

void AppDelegate::reload() {
    if (native_) {
        native_->model().scanLibrary(false);
    }
}

void AppDelegate::rebuildWaveforms() {
    if (native_) {
        // The same scan as reload, with its flag set to true.
        native_->model().scanLibrary(true);
    }
}

void AppDelegate::savePlaylist() {
    // Checks for an open project itself, so the command does nothing without one even when it is
    // reached by a way other than the menu item.
    if (native_ && native_->hasOpenProject()) {
        static_cast<ProjectsPage*>(native_->page(QStringLiteral("projects")))->exportPlaylist();
    }
}

void AppDelegate::newProject() {
    if (native_) {
        native_->showScreen(QStringLiteral("projects"));
        // The cast is static, so the test catches a missing page but not a page of another type;
        // the name "projects" must keep standing for a ProjectsPage.
        if (auto* projects = static_cast<ProjectsPage*>(native_->page(QStringLiteral("projects")))) {
            projects->newProject();
        }
    }
}

void AppDelegate::importProject() {
    if (native_) {
        native_->showScreen(QStringLiteral("projects"));
        if (auto* projects = static_cast<ProjectsPage*>(native_->page(QStringLiteral("projects")))) {
            projects->importProject();
        }
    }
}

void AppDelegate::shareProject() {
    if (native_) {
        native_->showScreen(QStringLiteral("projects"));
        if (auto* projects = static_cast<ProjectsPage*>(native_->page(QStringLiteral("projects")))) {
            projects->shareProject();
        }
    }
}

void AppDelegate::toggleSidebar() {
    if (native_) {
        native_->toggleSidebarAnimated();
    }
}

void AppDelegate::showHelp() {
    if (native_) {
        native_->showScreen(QStringLiteral("howto"));
    }
}

void AppDelegate::newTab() {
    if (native_) {
        native_->newTab();
    }
}

void AppDelegate::showActivityLog() {
    if (native_) {
        native_->showScreen(QStringLiteral("activity"));
    }
}

void AppDelegate::showScreen(const QString& screenID) {
    if (native_) {
        native_->showScreen(screenID);
    }
}

// Returns null unless the controller exists, its window is the active one and the screen is
// "studio". The edit commands use it to decide whether Studio should take them.
StudioPage* AppDelegate::shownStudioPage() const {
    if (!native_ || !workspaceIsKeyWindow() || native_->screen() != QStringLiteral("studio")) {
        return nullptr;
    }
    return dynamic_cast<StudioPage*>(native_->page(QStringLiteral("studio")));
}

// Offers the command to the focused widget first, then to Studio, then to the window's own undo
// manager. indexOfMethod wants the signature "undo()" with its parentheses, while invokeMethod
// takes the bare name.
void AppDelegate::undo() {
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus->metaObject()->indexOfMethod("undo()") >= 0) {
        QMetaObject::invokeMethod(focus, "undo");
        return;
    }
    if (auto* studio = shownStudioPage()) {
        if (studio->canUndo()) {
            studio->undo();
        }
        // Studio takes the command even with an empty history. Falling through would undo
        // something in the workspace that the person is not looking at.
        return;
    }
    if (native_ && workspaceIsKeyWindow() && native_->window().workspaceUndoManager().canUndo()) {
        native_->window().workspaceUndoManager().undo();
    }
}

// Follows the same order as undo, but asks the focused widget for its own "redo()".
void AppDelegate::redo() {
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus->metaObject()->indexOfMethod("redo()") >= 0) {
        QMetaObject::invokeMethod(focus, "redo");
        return;
    }
    if (auto* studio = shownStudioPage()) {
        if (studio->canRedo()) {
            studio->redo();
        }
        return;
    }
    if (native_ && workspaceIsKeyWindow() && native_->window().workspaceUndoManager().canRedo()) {
        native_->window().workspaceUndoManager().redo();
    }
}

// The slot is a bare method name: "copy" becomes the signature "copy()" for the lookup and is
// invoked as "copy". With no focused widget that has the method, Studio answers "copy" and
// "paste", and other names do nothing.
void AppDelegate::editCommand(const char* slot) {
    QWidget* focus = QApplication::focusWidget();
    const QByteArray signature = QByteArray(slot) + "()";
    if (focus && focus->metaObject()->indexOfMethod(signature.constData()) >= 0) {
        QMetaObject::invokeMethod(focus, slot);
        return;
    }
    // Studio copies and pastes curves of its sounds when no text control takes the command.
    if (auto* studio = shownStudioPage()) {
        if (qstrcmp(slot, "copy") == 0) {
            studio->copyKeys();
        } else if (qstrcmp(slot, "paste") == 0) {
            studio->pasteKeys();
        }
    }
}

void AppDelegate::minimize() {
    if (QWidget* key = QApplication::activeWindow()) {
        key->showMinimized();
    }
}

void AppDelegate::zoom() {
    if (QWidget* key = QApplication::activeWindow()) {
        key->isMaximized() ? key->showNormal() : key->showMaximized();
    }
}

void AppDelegate::toggleFullScreen() {
    if (QWidget* key = QApplication::activeWindow()) {
        key->isFullScreen() ? key->showNormal() : key->showFullScreen();
    }
}

// Follows the same setting as shouldTerminateAfterLastWindowClosed, so the title tells whether the
// application stays in the background.
QString AppDelegate::quitTitle() const {
    if (native_ && keepsRunningInBackground(native_->model().state())) {
        return QStringLiteral("Continue in Background");
    }
    return QStringLiteral("Quit ") + QString::fromStdString(applicationName());
}

bool AppDelegate::canSavePlaylist() const {
    return native_ && workspaceIsKeyWindow() && native_->hasOpenProject();
}

bool AppDelegate::canFindInPage() const {
    return native_ && workspaceIsKeyWindow() && native_->screen() != QStringLiteral("repos") &&
           !native_->searchFieldHidden();
}

// Runs when the focused window changes, when the controller reports a change and after the window
// is opened or rebuilt. Items are found by their visible text, so these strings must match the
// menu's letter for letter, including the ellipsis and the doubled ampersand that Qt shows as one.
void AppDelegate::validateMenu() {
    if (!menu_) {
        return;
    }
    menu_->quitAction()->setText(quitTitle());
    if (QAction* save = menu_->action(QStringLiteral("Save Playlist…"))) {
        save->setEnabled(canSavePlaylist());
    }
    if (QAction* find = menu_->action(QStringLiteral("Find…"))) {
        find->setEnabled(canFindInPage());
    }
    if (QAction* discover = menu_->action(QStringLiteral("Discover && Centralize Sounds…"))) {
        discover->setEnabled(life_ && life_->library.canDiscoverSounds());
    }
    // While Studio shows, its own history decides, unless a field with its own undo has the focus.
    const QWidget* focus = QApplication::focusWidget();
    const bool fieldUndo = focus && focus->metaObject()->indexOfMethod("undo()") >= 0;
    const StudioPage* studio = fieldUndo ? nullptr : shownStudioPage();
    if (QAction* undo = menu_->action(QStringLiteral("Undo"))) {
        // Outside Studio the item stays enabled, and undo() finds out when called whether there is
        // anything to take back. Redo below works the same way.
        undo->setEnabled(!studio || studio->canUndo());
    }
    if (QAction* redo = menu_->action(QStringLiteral("Redo"))) {
        redo->setEnabled(!studio || studio->canRedo());
    }
}

} // namespace zav
