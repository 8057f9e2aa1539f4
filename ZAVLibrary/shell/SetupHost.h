#pragma once

#include "pages/host/SetupView.h"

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
class NativeWelcomeTour;
class NativeWindowController;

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
