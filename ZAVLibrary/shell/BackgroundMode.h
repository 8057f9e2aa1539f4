#pragma once

#include "platform/Failure.h"
#include "platform/LoginItem.h"
#include "quicksearch/NativeBackgroundPolicy.h"
#include "quicksearch/NativeHotKey.h"

#include <QPointer>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// Background mode: after the person chose "Continue in Background" at the first Quit, closing the
// window and Quit leave the process running with a tray icon and the quick-search shortcut, and the
// application opens at login without a window. This file holds the policy over the state, the shortcut
// value, the small interfaces behind which the desktop's pieces sit (global shortcut, tray icon, login
// item, quick search panel), and the window's side of quitting and stepping into the background.
// Main thread only.
namespace zav {

class NativeLibraryModel;
class NativeWindowController;

// The shortcut in this desktop's words for the shell's own texts: "Ctrl+Alt+Space", "Super+Key 200".
QString shortcutText(const NativeHotKey& hotKey);

// The system-wide shortcut: one registration at a time. `onPressed` runs on the main thread.
class GlobalShortcut {
public:
    virtual ~GlobalShortcut() = default;
    // Registers `hotKey`, replacing the previous one; an unchanged one succeeds at once. False when the
    // desktop refuses it (another application holds it, or the desktop has no global shortcuts).
    virtual bool registerHotKey(const NativeHotKey& hotKey) = 0;
    virtual void unregisterHotKey() = 0;
    virtual std::optional<NativeHotKey> active() const = 0;
    // Why this desktop cannot have global shortcuts at all (one finished sentence); none where it can.
    virtual std::optional<std::string> unavailableReason() const { return std::nullopt; }
    std::function<void()> onPressed;
};

// The quick search panel as the shell uses it.
class QuickSearchPanel {
public:
    virtual ~QuickSearchPanel() = default;
    virtual void show() = 0;
    // Hides the panel, stops its preview and logs `reason`.
    virtual void close(const std::string& reason) = 0;
    virtual GlobalShortcut& registration() = 0;
    // Asked when the shortcut fires: whether something else takes the press (first-run setup does); the
    // panel then neither opens nor closes.
    std::function<bool()> shortcutOverride;
};

// The tray icon: shows or removes itself; its menu searches, opens the workspace and names the
// shortcut the quick search holds.
class StatusItem {
public:
    virtual ~StatusItem() = default;
    virtual void setVisible(bool visible) = 0;
    virtual bool isVisible() const = 0;
    // What the menu's "Quit Completely" runs (nothing until set).
    virtual void setQuitCompletely(std::function<void()> quit) { (void)quit; }
};

// What background mode is built from; each factory is asked on first need.
struct BackgroundServices {
    std::function<std::unique_ptr<QuickSearchPanel>(NativeLibraryModel&)> makeQuickSearch;
    std::function<std::unique_ptr<StatusItem>(std::function<void()> search, std::function<void()> open,
                                              std::function<std::optional<NativeHotKey>()> shortcut)>
        makeStatusItem;
    std::shared_ptr<LoginItem> loginItem;
};

// The desktop's own pieces: the global shortcut of this desktop (refusing with its own sentence where
// there is none), the tray icon, the autostart entry, and the quick search panel.
BackgroundServices makeDesktopBackgroundServices();

// The window's side of background mode and of the quick-search shortcut.
class BackgroundMode {
public:
    BackgroundMode(NativeWindowController& window, BackgroundServices services);
    ~BackgroundMode();
    BackgroundMode(const BackgroundMode&) = delete;
    BackgroundMode& operator=(const BackgroundMode&) = delete;

    // The Quit command: the one-time question, then quit (`terminate`) or step into the background;
    // when stepping back is refused, `activate` brings the blocking dialog forward.
    void quitOrContinueInBackground(const std::function<void()>& terminate,
                                    const std::function<void()>& activate);
    // Hides the workspace and shows the tray icon; false (nothing changed) under a modal window or an
    // in-window dialog.
    bool continueInBackground();
    void showWorkspace();
    // The workspace window closed.
    void windowWillClose();
    // Applies the quick-search setting: registers the chosen shortcut or a fallback, or unregisters;
    // the tray icon follows background mode.
    void registerQuickSearchHotKey();
    // While a new shortcut is recorded in Settings: true only unregisters, false applies the setting.
    void setShortcutPaused(bool paused);
    bool isQuickSearchEnabled() const;

    // The quick search panel, made on first need.
    QuickSearchPanel& quickSearch();
    QuickSearchPanel* existingQuickSearch() const { return quickSearch_.get(); }
    StatusItem& statusItem();
    StatusItem* existingStatusItem() const { return statusItem_.get(); }
    LoginItem& loginItem() const { return *services_.loginItem; }
    const std::optional<QString>& quickSearchProblem() const { return problem_; }

    // Ends the process even in background mode (the tray menu's "Quit Completely").
    std::function<void()> quitCompletely;
    // Closes the practice panel of first-run setup (set by the setup host).
    std::function<void()> closeSetupPractice;
    // Other visible windows of the application besides the workspace (tests replace it).
    std::function<bool()> otherWindowVisible;
    // Hides every window of the application (tests replace it).
    std::function<void()> hideApplication;

private:
    QPointer<NativeWindowController> window_;
    BackgroundServices services_;
    std::unique_ptr<QuickSearchPanel> quickSearch_;
    std::unique_ptr<StatusItem> statusItem_;
    std::optional<QString> problem_;
};

} // namespace zav
