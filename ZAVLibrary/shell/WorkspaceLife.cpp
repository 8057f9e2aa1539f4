/*
 * Builds the desktop's services and ties them to one workspace window. makeDesktopShellEnvironment
 * supplies the panel, the speech queue and the maintenance windows; the WorkspaceLife constructor
 * then makes its pieces over them and sets callbacks on the window and its pages. From there
 * control runs from a page or button through a callback into the library commands, background
 * mode, the guide or the AI bridge. Many callbacks capture the WorkspaceLife itself, so the
 * destructor first shuts down and then empties those on the window, the settings page and the
 * Organize page.
 */
#include "shell/WorkspaceLife.h"

#include "ai/StudioAIFrames.h"
#include "controls/buttons/NativeSourceButton.h"
#include "model/NativeLibraryModel.h"
#include "platform/UserDefaults.h"
#include "shell/AppDelegate.h"
#include "shell/NativeWindowController.h"
#include "shell/ShellPrompts.h"
#include "shell/ShellSpeechQueue.h"
#include "shell/StudioAIPanelAdapter.h"
#include "voice/SpeechEngine.h"

namespace zav {
namespace {

// The window's pool commands reach the Organize page's dialogs, whichever page the window holds now.
class OrganizePoolBoard final : public NativeWindowController::PoolBoard {
public:
    explicit OrganizePoolBoard(NativeWindowController& window)
        : window_(window) {}
    void editPool(const QString& poolID) override {
        if (OrganizePage* organize = page()) {
            organize->editPool(poolID);
        }
    }
    void confirmDeletePool(const QString& poolID) override {
        if (OrganizePage* organize = page()) {
            organize->confirmDeletePool(poolID);
        }
    }

private:
    // A missing page or one of another type comes back null, and the pool command then does
    // nothing.
    OrganizePage* page() const { return dynamic_cast<OrganizePage*>(window_.page(QStringLiteral("organize"))); }
    NativeWindowController& window_;
};

} // namespace

ShellEnvironment makeDesktopShellEnvironment() {
    ShellEnvironment environment;
    environment.background = makeDesktopBackgroundServices();
    environment.setupView = makePlaceholderSetupView();
    // None given: the bridge asks the Studio page for its AI host.
    environment.studioAI = nullptr;
    environment.aiPanel = std::make_shared<StudioAIPanelAdapter>(UserDefaults::standard());
    environment.speech = std::make_shared<ShellSpeechQueue>(SpeechEngine::shared().queue());
    environment.maintenance = std::make_shared<MaintenanceWindows>();
    // The hooks are copied into other objects, so they hold the windows weakly: a copy does not
    // keep them alive, and a call after they are gone does nothing.
    std::weak_ptr<MaintenanceWindows> windows = environment.maintenance;
    environment.library.showDiscovery = [windows] {
        if (auto shown = windows.lock()) {
            shown->showDiscovery();
        }
    };
    environment.library.showDuplicates = [windows] {
        if (auto shown = windows.lock()) {
            shown->showDuplicates();
        }
    };
    return environment;
}

// Members are made in the order the header declares them, not the order written here: background
// must come before quit and setup, which take it, and studioAI before ai. Moving a declaration
// changes that order.
WorkspaceLife::WorkspaceLife(NativeWindowController& window, ShellEnvironment& environment)
    : window(window)
    , library(window,
              [&] {
                  // Auto-organize of the menus runs the Organize page's pool suggestions.
                  LibraryCommands::Hooks hooks = environment.library;
                  // A hook given by the environment wins; the Organize page is only the fallback.
                  // It is looked up at the time of the call, so the page need not exist yet.
                  if (!hooks.findNewPools) {
                      hooks.findNewPools = [&window] {
                          if (auto* organize = dynamic_cast<OrganizePage*>(window.page(QStringLiteral("organize")))) {
                              organize->findNewPools();
                          }
                      };
                  }
                  return hooks;
              }())
    , background(window, environment.background)
    , quit(window, background)
    , setup(window, background, environment.setupView)
    , guide(window,
            [&] {
                GuideActions::Hooks hooks = environment.guide;
                // The guide opens duplicates through the same hook as the library commands, unless
                // it was given its own.
                if (!hooks.showDuplicates) {
                    hooks.showDuplicates = environment.library.showDuplicates;
                }
                if (!hooks.quickSearch) {
                    hooks.quickSearch = [this]() -> QuickSearchPanel& { return background.quickSearch(); };
                }
                return hooks;
            }())
    , ai(window,
         [this, given = environment.studioAI]() -> StudioAIController* {
             // The environment's controller comes first. Otherwise the Studio page is asked on
             // every call and its host set again, so the adapter follows a rebuilt page. Null
             // means there is no Studio page or it has no AI host now.
             if (StudioAIController* controller = given ? given() : nullptr) {
                 return controller;
             }
             auto* studio = dynamic_cast<StudioPage*>(this->window.page(QStringLiteral("studio")));
             StudioAIHost* host = studio ? studio->aiHost() : nullptr;
             if (host == nullptr) {
                 return nullptr;
             }
             studioAI.setHost(*host);
             return &studioAI;
         },
         *environment.aiPanel)
    , diagnostics(window)
    , maintenance(environment.maintenance) {
    if (maintenance) {
        maintenance->attach(window);
    }
    ai.removeAIFrames = [](const std::string& mixID) { removeAIFrameFolder(mixID); };
    aiPanel = environment.aiPanel;
    // The panel's two decisions go to the bridge, and only Undo reports back whether it worked.
    aiPanel->attach(window, [this] { return ai.undoAIChanges(); }, [this] { ai.keepAIChanges(); });
    ai.rebuildStudioPage = [this] { this->window.rebuildStudioPage(); };
    window.onStudioTabClosed = [this] { ai.recycleStudioPage(); };
    window.sourceButton().setHandler([this] { library.showLibraryMenu(); });
    window.setGatherButton(&library.gatherButton());
    window.onAddSoundsCommand = [this] { library.addSounds(); };
    // Taken as plain flags because the callback below can run after the constructor has returned,
    // and the environment is only a reference here.
    const bool gathers = static_cast<bool>(environment.library.showDiscovery);
    const bool findsDuplicates = static_cast<bool>(environment.library.showDuplicates);
    window.onSettingsPageMade = [this, gathers, findsDuplicates](SettingsPage& page) {
        connectSettings(page, gathers, findsDuplicates);
    };
    // A settings page that already exists is connected now; the callback above serves one made
    // later.
    if (auto* settings = dynamic_cast<SettingsPage*>(window.page(QStringLiteral("settings")))) {
        connectSettings(*settings, gathers, findsDuplicates);
    }
    // The sidebar's pool commands open the Organize page's pool dialogs.
    if (!window.poolBoard) {
        window.poolBoard = std::make_shared<OrganizePoolBoard>(window);
    }
    // The Organize page's Gather sounds… opens the same window as the header's button.
    if (auto* organize = dynamic_cast<OrganizePage*>(window.page(QStringLiteral("organize")))) {
        organize->onDiscover = gathers ? std::function<void()>([this] { library.gatherButton().click(); }) : nullptr;
    }
    for (const char* id : {"howto", "guide"}) {
        if (auto* reference = dynamic_cast<ReferencePage*>(window.page(QString::fromLatin1(id)))) {
            reference->onAction = [this](const QString& title) { guide.performGuideAction(title); };
        }
    }
    // The feedback prompt appears over the workspace window and reports a send as a workspace notice.
    if (const auto& place = window.pageFactory().feedbackPrompts) {
        // The window is held by a QPointer, so a prompt that asks for its parent after the window
        // is gone gets null.
        place([shown = QPointer<NativeWindowController>(
                   &window)]() -> QWidget* { return shown ? &shown->window() : nullptr; },
              [this](const std::string& message, bool sent) { ai.feedbackNotify(message, sent); });
    }
}

WorkspaceLife::~WorkspaceLife() {
    // Runs while every member still exists, since it reaches into setup, background and the
    // maintenance windows.
    shutdown();
    // The panel outlives the window's pieces: its Undo and Keep no longer reach them.
    aiPanel->attach(window, {}, {});
    if (maintenance) {
        maintenance->detach();
    }
    // These callbacks capture this object, so they are emptied before its members go.
    window.onAddSoundsCommand = nullptr;
    window.onStudioTabClosed = nullptr;
    window.onSettingsPageMade = nullptr;
    if (const auto& place = window.pageFactory().feedbackPrompts) {
        place({}, {});
    }
    if (auto* organize = dynamic_cast<OrganizePage*>(window.page(QStringLiteral("organize")))) {
        organize->onDiscover = nullptr;
    }
    // The settings page lives as long as the window; it must not call into what goes with this.
    if (auto* settings = dynamic_cast<SettingsPage*>(window.page(QStringLiteral("settings")))) {
        settings->onAppearanceChange = nullptr;
        settings->onGatherSounds = nullptr;
        settings->onFindDuplicates = nullptr;
        settings->onQuickSearchChange = nullptr;
        settings->onShortcutRecording = nullptr;
        settings->shortcutProblem = nullptr;
        settings->onShowSound = nullptr;
        settings->onStartOver = nullptr;
        settings->onChooseSourceFolder = nullptr;
        settings->onChooseSentenceModelFolder = nullptr;
    }
}

// The page outlives this object, so a handler added here also needs its line in the destructor.
void WorkspaceLife::connectSettings(SettingsPage& page, bool gathers, bool findsDuplicates) {
    page.onAppearanceChange = [this] { window.applyAppearance(); };
    // Without the matching hook the handler stays empty, which tells the page that the command is
    // not available.
    page.onGatherSounds = gathers ? std::function<void()>([this] { library.gatherButton().click(); }) : nullptr;
    page.onFindDuplicates = findsDuplicates ? std::function<void()>([this] { library.findDuplicates(); }) : nullptr;
    page.onQuickSearchChange = [this] { background.registerQuickSearchHotKey(); };
    // While a new shortcut is being recorded the registered one is paused, so pressing the same
    // keys is recorded and does not open quick search.
    page.onShortcutRecording = [this](bool recording) { background.setShortcutPaused(recording); };
    page.shortcutProblem = [this] { return background.quickSearchProblem(); };
    page.onShowSound = [this](const QString& soundID) { window.revealSound(soundID); };
    page.onStartOver = [this] { quit.confirmStartOver(); };
    page.onChooseSourceFolder = [this] { library.chooseSourceFolder(); };
    page.onChooseSentenceModelFolder = [this] {
        return shellPrompts().chooseFolder(&window.window(), QStringLiteral("Choose the folder of a sentence model"));
    };
}

// Also called by the destructor, so it must bear running twice. Quick search and the tray icon are
// reached only if they exist already, as there is no point in making them just to put them away.
void WorkspaceLife::shutdown() {
    if (maintenance) {
        maintenance->shutdown();
    }
    setup.shutdown();
    if (QuickSearchPanel* quick = background.existingQuickSearch()) {
        quick->registration().unregisterHotKey();
    }
    if (StatusItem* item = background.existingStatusItem()) {
        item->setVisible(false);
    }
}

} // namespace zav
