#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The window's side of onboarding: first-run setup covers the workspace (every visible view of the
// workspace but the window material is hidden and later shown again, exactly those), takes over the
// quick-search shortcut while it shows, and records the welcome tour as done when it finishes. The
// window also removes a welcome tour overlay when one shows. Main thread only.
namespace zav {

class BackgroundMode;
class NativeLibraryModel;
class NativeWelcomeTour;
class NativeWindowController;

// First-run setup as the window hosts it.
class SetupView {
public:
    virtual ~SetupView() = default;
    virtual QWidget& view() = 0;
    // Removes its key monitor and releases its practice view.
    virtual void tearDown() = 0;
    // On its shortcut page, shows the key as recognised; whether the press is taken (the normal quick
    // search then stays as it is).
    virtual bool handleShortcutPress() = 0;
    // Closes the practice quick-search panel when it shows.
    virtual void closePracticePanel() = 0;

    // Called once with false after setup wrote "native:setup-version" 2.
    std::function<void(bool)> finish;
    // Applies the quick-search setting after setup changed it.
    std::function<void()> updateQuickSearch;
};

using SetupViewFactory = std::function<std::unique_ptr<SetupView>(NativeLibraryModel&)>;

// A setup view until first-run setup exists: one card that explains and finishes setup.
SetupViewFactory makePlaceholderSetupView();

class SetupHost {
public:
    SetupHost(NativeWindowController& window, BackgroundMode& background, SetupViewFactory makeSetupView);
    ~SetupHost();

    void showFirstRunSetup();
    void setupFinished(bool skipped);
    void restoreSetupHiddenViews();
    bool setupHandlesShortcut();
    // Removes the tour overlay; the removed overlay (for its owner to dispose of), or none.
    std::unique_ptr<NativeWelcomeTour> endWelcomeTour(bool completed, bool record, bool returnToScreen);
    // Shows a tour overlay over the window (a caller outside the window makes it).
    void showWelcomeTour(std::unique_ptr<NativeWelcomeTour> tour, std::optional<QString> returnScreen);
    // Shutdown: tears setup down and restores the views as finishing would, and removes the tour.
    void shutdown();

    SetupView* setupView() const { return setup_.get(); }
    const std::vector<QPointer<QWidget>>& setupHiddenViews() const { return hidden_; }
    NativeWelcomeTour* welcomeTour() const { return tour_.get(); }

private:
    QWidget* host() const;

    QPointer<NativeWindowController> window_;
    BackgroundMode& background_;
    SetupViewFactory makeSetupView_;
    std::unique_ptr<SetupView> setup_;
    std::vector<QPointer<QWidget>> hidden_;
    std::unique_ptr<NativeWelcomeTour> tour_;
    std::optional<QString> tourReturnScreen_;
};

} // namespace zav
