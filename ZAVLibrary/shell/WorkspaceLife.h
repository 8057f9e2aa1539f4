#pragma once

#include "shell/AIToolBridge.h"
#include "shell/BackgroundMode.h"
#include "shell/Diagnostics.h"
#include "shell/GuideActions.h"
#include "shell/LibraryCommands.h"
#include "shell/MaintenanceWindows.h"
#include "shell/QuitRequests.h"
#include "shell/SetupHost.h"
#include "shell/StudioAIAdapter.h"

#include <memory>

// Everything the workspace window does beyond its pages: the library commands, background mode and the
// quick-search shortcut, quit questions and Start Over, the first-run setup host, the guide's actions,
// the AI tool bridge and the troubleshooting tasks, made together over one window and wired into it.
// Main thread only.
namespace zav {

class SettingsPage;

// The pieces of other subsystems these stand on, each behind its interface; the desktop's are made by
// `makeDesktopShellEnvironment`, tests pass fakes.
struct ShellEnvironment {
    BackgroundServices background;
    SetupViewFactory setupView;
    LibraryCommands::Hooks library;
    GuideActions::Hooks guide;
    std::function<StudioAIController*()> studioAI;
    std::shared_ptr<AIPanel> aiPanel;
    std::shared_ptr<SpeechQueue> speech;
    // "Gather sounds" and "Duplicates" of the window; the desktop's answer `library`'s hooks with them.
    std::shared_ptr<MaintenanceWindows> maintenance;
};

ShellEnvironment makeDesktopShellEnvironment();

class WorkspaceLife {
public:
    WorkspaceLife(NativeWindowController& window, ShellEnvironment& environment);
    ~WorkspaceLife();
    WorkspaceLife(const WorkspaceLife&) = delete;
    WorkspaceLife& operator=(const WorkspaceLife&) = delete;

    // Shuts down what the window's own shutdown does not reach: the shortcut, the tray icon, setup and
    // the tour.
    void shutdown();

    NativeWindowController& window;
    LibraryCommands library;
    BackgroundMode background;
    QuitQuestions quit;
    SetupHost setup;
    GuideActions guide;
    // The bridge's Studio when the environment gives none: the Studio page's AI host.
    StudioAIAdapter studioAI;
    AIToolBridge ai;
    // The panel the bridge drives (the environment's).
    std::shared_ptr<AIPanel> aiPanel;
    DiagnosticTasks diagnostics;
    std::shared_ptr<MaintenanceWindows> maintenance;

private:
    // Points the settings page's controls at the window and at the pieces above.
    void connectSettings(SettingsPage& page, bool gathers, bool findsDuplicates);
};

} // namespace zav
