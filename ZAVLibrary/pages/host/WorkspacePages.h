#pragma once

#include "storage/app/NativeActivityCenter.h"
#include "storage/library/LibrarySnapshot.h"

#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

class QKeyEvent;
class QWidget;

// What the workspace window asks of the pages it hosts and of its toast stack: one small interface per
// page kind, holding only the calls the window makes. Each page belongs to a subsystem of its own; the
// window makes every page through the maker it is handed (WorkspacePageFactory: the composition root's
// real pages, or the stand-ins of PlaceholderPages.h in the shell's tests). Main thread only.
namespace zav {

class MainQueue;
class NativeLibraryModel;
class NativeSlidingSegments;
class SetupView;
class StudioAIHost;

// A page of the workspace, kept by the window under its screen id for the window's life.
class WorkspacePage {
public:
    virtual ~WorkspacePage() = default;

    // The page's view, made on the first call (the window parents it into its page host).
    virtual QWidget& view() = 0;
    virtual bool isViewLoaded() const = 0;

    // Whether the page offers header actions at all, and the controls it shows in the header now
    // (none: nothing to show).
    virtual bool providesHeaderActions() const { return false; }
    virtual QWidget* headerActions() { return nullptr; }

    // The header title's tool tip when the page has one (none or empty: the title itself).
    virtual std::optional<QString> workspaceSubtitle() const { return std::nullopt; }
};

class ExplorerPage : public WorkspacePage {
public:
    // Re-renders the list for the model's query, filter and sort.
    virtual void refresh() = 0;
    // Whether the sidebar shows (the page then hides its own Add sounds button).
    virtual void setSidebarVisible(bool visible) = 0;

    std::function<void()> onSelection;
    std::function<void()> onAddSounds;
    std::function<void()> onShowAll;
};

class OrganizePage : public WorkspacePage {
public:
    virtual void refresh() = 0;
    // The pool board's dialogs and the pool suggestions, for the window's pool commands (nothing here).
    virtual void editPool(const QString& poolID) { (void)poolID; }
    virtual void confirmDeletePool(const QString& poolID) { (void)poolID; }
    virtual void findNewPools() {}
    std::function<void()> onDiscover;
};

class ProjectsPage : public WorkspacePage {
public:
    virtual void refresh(const QString& filter) = 0;
    // The selected project's id; none when no project is selected.
    virtual std::optional<QString> selectedID() const = 0;
    virtual void exportPlaylist() = 0;
    virtual void newProject() = 0;
    virtual void importProject() = 0;
    virtual void shareProject() = 0;
    // Imports a project package (a .zavproj file) as an activity of its own.
    virtual void openPackage(const QString& path) = 0;
    // Makes the project the page's selected one.
    virtual void selectProject(const QString& projectID) { (void)projectID; }

    std::function<void(const QString& projectID)> onOpenSounds;
};

// The Guide and How to use pages.
class ReferencePage : public WorkspacePage {
public:
    enum class Mode { howTo, guide };

    virtual void buildGuide(const QString& searchText) = 0;
    // The bar that switches between the two reference pages, held weakly; set by the window.
    virtual void setGuideHeader(NativeSlidingSegments* bar) = 0;

    std::function<void(const QString& screenID)> onReference;
    std::function<void(const QString& action)> onAction;
};

class ReposPage : public WorkspacePage {
public:
    virtual void refresh(bool force) = 0;
    virtual void cancelTasks() = 0;
    // Starts an online search, for `query` when given.
    virtual void startSearch(const std::optional<QString>& query) = 0;
    // Puts the keyboard into the page's own search field.
    virtual void focusSearchField() = 0;
};

class StudioPage : public WorkspacePage {
public:
    virtual void studioDidHide() = 0;
    virtual void studioDidShow() = 0;
    // True when Studio handled the key.
    virtual bool handleKeyDown(QKeyEvent& event) = 0;
    // Asks, when Studio holds unsaved work, whether its last tab may close; `done` gets the answer
    // (at once when there is nothing to ask).
    virtual void confirmCloseStudio(std::function<void(bool proceed)> done) { done(true); }
    // Stops everything Studio runs and keeps its draft.
    virtual void leaveStudio() = 0;
    // Studio's side of the AI's tool calls; none while the page has no Studio session.
    virtual StudioAIHost* aiHost() { return nullptr; }
    // What the page lends the AI panel: the dock beside the timeline and the page's root for the corner
    // button (none before the editor is built), showing or hiding the dock, and playing one layer.
    virtual QWidget* aiPanelDockHost() { return nullptr; }
    virtual QWidget* aiPanelOverlayHost() { return nullptr; }
    virtual void showAIPanelDock(bool show) { (void)show; }
    virtual void playLayerForAI(const std::string& layerID) { (void)layerID; }
    // The open sound's edit history, for the Edit menu while Studio shows: nothing to step while the
    // start page shows.
    virtual bool canUndo() const { return false; }
    virtual bool canRedo() const { return false; }
    virtual void undo() {}
    virtual void redo() {}
    // Opens a sound of the library as a new Studio sound (once the page is built).
    virtual void openLibrarySound(const LibrarySnapshot::Item& item) { (void)item; }
    // The Edit menu's Copy and Paste while no focused control takes them: the selected layer's pitch and
    // loudness keys.
    virtual void copyKeys() {}
    virtual void pasteKeys() {}
};

class SettingsPage : public WorkspacePage {
public:
    virtual void refresh() = 0;
    virtual void highlightSection() = 0;
    // True when the key moved to another settings section.
    virtual bool handleSectionKey(QKeyEvent& event) = 0;
    virtual void close() = 0;

    // What the window does for the page's controls; each may be unset (the control then does nothing).
    std::function<void()> onAppearanceChange;  // re-read and apply the stored appearance
    std::function<void()> onGatherSounds;      // the window that gathers sounds into the library
    std::function<void()> onFindDuplicates;    // the duplicates window
    std::function<void()> onQuickSearchChange; // apply the quick-search settings (shortcut, tray icon)
    std::function<void(bool recording)> onShortcutRecording;
    std::function<std::optional<QString>()> shortcutProblem; // the shortcut's problem text, if any
    std::function<void(const QString& soundID)> onShowSound;
    std::function<void()> onStartOver;          // asks, then resets the settings and replays setup
    std::function<void()> onChooseSourceFolder; // lets the person choose the library's source folder
    // Asks for the folder of a trained sentence model; none when the person cancels.
    std::function<std::optional<std::filesystem::path>()> onChooseSentenceModelFolder;
};

class ActivityPage : public WorkspacePage {
public:
    // True exactly while the page is the screen on show; its ticker runs only then.
    virtual void setEmbeddedVisible(bool visible) = 0;
    virtual bool embeddedVisible() const = 0;
    virtual void reload() = 0;
    virtual void startTicker() = 0;
    virtual void stopTicker() = 0;
    virtual bool tickerRunning() const = 0;
    virtual void close() = 0;

    // The sounds added to the library since launch, as the sidebar's activity pill counts them; set by
    // the window (unset: 0).
    std::function<std::int64_t()> soundsAdded;
};

// The voice page. The window offers no way to it (no sidebar row, no menu item; `showScreen("voice")`
// changes nothing); while one is registered as "voice" the window stores its form when it shuts down and
// reloads its history when it refreshes the voice screen.
class VoicePage : public WorkspacePage {
public:
    virtual void saveForm() = 0;
    virtual void reloadHistory() = 0;
};

// The activity pill at the foot of the window's sidebar, which keeps long work in view; clicking it
// runs the action it was made with.
class ActivitySidebarPill {
public:
    virtual ~ActivitySidebarPill() = default;
    virtual QWidget& view() = 0;
    // The number of sounds in the library, read at every refresh; refreshes at once.
    virtual void setLibraryStats(std::function<std::int64_t()> stats) = 0;
    virtual void refresh() = 0;
    // The sounds added to the library since launch, as the pill counts them.
    virtual std::int64_t soundsAdded() const = 0;
};

// The window's stack of short notices (toasts).
class WorkspaceToasts {
public:
    virtual ~WorkspaceToasts() = default;
    virtual QWidget& view() = 0;
    // Shows one card for the notice at the top of the stack (a card with the same id is replaced) and
    // dismisses it by itself later.
    virtual void show(const NativeActivityCenter::Notice& notice) = 0;
    virtual void removeAll() = 0;
    // Dismisses the card of the notice `noticeID` when one shows: what it said no longer holds.
    virtual void withdraw(const std::string& noticeID) = 0;
};

// How the window makes each page and its toast stack. Pages get the model they show.
struct WorkspacePageFactory {
    std::function<std::unique_ptr<ExplorerPage>(NativeLibraryModel&)> explorer;
    std::function<std::unique_ptr<OrganizePage>(NativeLibraryModel&)> organize;
    std::function<std::unique_ptr<ProjectsPage>(NativeLibraryModel&)> projects;
    std::function<std::unique_ptr<StudioPage>(NativeLibraryModel&)> studio;
    std::function<std::unique_ptr<ReferencePage>(NativeLibraryModel&, ReferencePage::Mode)> reference;
    std::function<std::unique_ptr<ReposPage>(NativeLibraryModel&)> repos;
    std::function<std::unique_ptr<SettingsPage>(NativeLibraryModel&)> settings;
    std::function<std::unique_ptr<ActivityPage>(NativeLibraryModel&)> activity;
    // The voice page over the build's speech engine; the window never makes it by itself.
    std::function<std::unique_ptr<VoicePage>(NativeLibraryModel&)> voice;
    std::function<std::unique_ptr<WorkspaceToasts>(MainQueue&)> toasts;
    // The sidebar's activity pill over the library's activity (none: the sidebar shows no pill).
    std::function<std::unique_ptr<ActivitySidebarPill>(NativeActivityCenter&, MainQueue&,
                                                       std::function<void()> action)>
        activityPill;
    // First-run setup over the workspace (none: the shell's placeholder card).
    std::function<std::unique_ptr<SetupView>(NativeLibraryModel&)> setupView;
    // Stops the AI connection's socket server (nothing while the connection is not part of the build).
    std::function<void()> stopAIServer;
    // Places the feedback prompt over the window `window` answers and reports each send through `notify`;
    // called again with empty functions when the window goes (none: prompts stay unplaced).
    std::function<void(std::function<QWidget*()> window,
                       std::function<void(const std::string& message, bool sent)> notify)>
        feedbackPrompts;
};

} // namespace zav
