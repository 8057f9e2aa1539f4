#include "shell/WorkspaceLife.h"

#include "ai/StudioAIFrames.h"
#include "controls/NativeSourceButton.h"
#include "model/NativeLibraryModel.h"
#include "shell/AppDelegate.h"
#include "shell/NativeWindowController.h"

namespace zav {
namespace {

// The AI panel until Studio's AI panel exists: it keeps nothing and shows nothing.
class DetachedAIPanel final : public AIPanel {
public:
    void clientConnected(const std::optional<std::string>&) override {}
    void clientDisconnected() override {}
    void beginWorking() override {}
    void restartIdleTimer() override {}
    std::vector<std::string> takeOutbox() override { return {}; }
    void addActivity(const std::string&, const std::optional<std::string>&, bool) override {}
    void setHasChanges(bool) override {}
    void setDecisionVisible(bool) override {}
};

} // namespace

ShellEnvironment makeDesktopShellEnvironment() {
    ShellEnvironment environment;
    environment.background = makeDesktopBackgroundServices();
    environment.setupView = makePlaceholderSetupView();
    // None given: the bridge asks the Studio page for its AI host.
    environment.studioAI = nullptr;
    environment.aiPanel = std::make_shared<DetachedAIPanel>();
    environment.speech = std::make_shared<IdleSpeechQueue>();
    return environment;
}

WorkspaceLife::WorkspaceLife(NativeWindowController& window, ShellEnvironment& environment)
    : window(window)
    , library(window, environment.library)
    , background(window, environment.background)
    , quit(window, background)
    , setup(window, background, environment.setupView)
    , guide(window,
            [&] {
                GuideActions::Hooks hooks = environment.guide;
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
    , diagnostics(window) {
    ai.removeAIFrames = [](const std::string& mixID) { removeAIFrameFolder(mixID); };
    window.sourceButton().setHandler([this] { library.showLibraryMenu(); });
    window.setGatherButton(&library.gatherButton());
    window.onAddSoundsCommand = [this] { library.addSounds(); };
    for (const char* id : {"howto", "guide"}) {
        if (auto* reference = dynamic_cast<ReferencePage*>(window.page(QString::fromLatin1(id)))) {
            reference->onAction = [this](const QString& title) { guide.performGuideAction(title); };
        }
    }
}

WorkspaceLife::~WorkspaceLife() {
    shutdown();
    window.onAddSoundsCommand = nullptr;
}

void WorkspaceLife::shutdown() {
    setup.shutdown();
    if (QuickSearchPanel* quick = background.existingQuickSearch()) {
        quick->registration().unregisterHotKey();
    }
    if (StatusItem* item = background.existingStatusItem()) {
        item->setVisible(false);
    }
}

} // namespace zav
