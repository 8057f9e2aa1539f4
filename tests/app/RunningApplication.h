#pragma once

#include "../shell/ScriptedPrompts.h"
#include "StallableAudioDevice.h"
#include "TemporaryFolder.h"
#include "controls/events/MainThreadTurnWatch.h"
#include "controls/events/QtMainQueue.h"
#include "shell/AppDelegate.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QMimeData;
class QTableView;

// The running application as a person meets it: the real composition of services, the real window on
// the real event loop (offscreen), a private home folder, and a generated folder of sounds. Only the
// desktop's dialogs are answered from a script. One copy runs for the whole test program; the tests
// walk it as a newcomer would, in order. Main thread only.
namespace zav::app_test {

class RunningApplication {
public:
    RunningApplication();
    // With `home` (an earlier run's `sharedHome()`), the program started again on that run's settings,
    // state and sound folder, as a person starts it the next day; without, on a new home. The generated
    // folder holds, besides its usual sounds, a short tone under each of `moreTones` (names with their
    // extension). With `desktopNotifications`, the program posts to the session bus's notification
    // service as it does outside the tests (a test run otherwise uses none). With `searchIdleRelease`
    // (seconds), the smart search lets its models go after that much time unused instead of 180 s.
    RunningApplication(std::shared_ptr<testing::TemporaryFolder> home, std::vector<std::string> moreTones,
                       bool desktopNotifications = false, std::optional<double> searchIdleRelease = std::nullopt);
    ~RunningApplication();
    RunningApplication(const RunningApplication&) = delete;
    RunningApplication& operator=(const RunningApplication&) = delete;

    AppDelegate& delegate() { return *delegate_; }
    NativeWindowController& window() { return *delegate_->native(); }
    QWidget& mainWindow();
    testing::ScriptedPrompts& prompts() { return prompts_; }
    // The device the previews play on: the process's own, behind a switch that stalls the sound server.
    StallableAudioDevice& soundServer();
    const std::filesystem::path& home() const { return home_->path(); }
    const std::shared_ptr<testing::TemporaryFolder>& sharedHome() const { return home_; }
    const std::filesystem::path& soundFolder() const { return sounds_; }
    const std::vector<std::string>& soundNames() const { return names_; }

    // The shortest way through first-run setup to the library of the generated folder; throws when a
    // page never shows.
    void walkFirstRunSetup();
    // How long a wait for something the program must do (a page shown, a take written, background work
    // ended) may take before it counts as never coming: only a fault reaches it, however loaded the
    // machine is. The waits end as soon as their event comes.
    static constexpr std::chrono::minutes kEventDeadline{3};

    // How often the smart search's models of meaning have been loaded, and released while idle, so far.
    int smartSearchLoads() const { return searchModels_->loads.load(); }
    int smartSearchReleases() const { return searchModels_->releases.load(); }

    // Waits for two readings of the output observer begun now, both compared: the program has seen a
    // change of the sound server made before (and stopped what played, as a change of the default output
    // does).
    bool waitForOutputReadings();
    // The loudness (root mean square) of what `sink` of the server in PULSE_SERVER plays while `during`
    // runs and after, until something is heard or `listen` passed; -1 when the sink cannot be recorded.
    // A check that nothing plays listens for a short `listen`.
    double levelPlayedOn(const std::string& sink, const std::function<void()>& during,
                         std::chrono::milliseconds listen = kEventDeadline);

    // The visible widget of the main window named `objectName` (none when there is none).
    QWidget* find(const QString& objectName);
    // The Explorer's list (none before the page is made).
    QTableView* soundList();
    int listedSounds();

    // Runs the event loop until `done` answers true or `timeout` passed; whether it did.
    bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = kEventDeadline);

    // A real press and release of the left button at the middle of `widget` as drawn, or at `point`.
    void click(QWidget& widget);
    void click(QWidget& widget, QPoint point);
    // A press and release at the middle of `widget` as the window system delivers them: to its window at
    // that point, so that whatever is drawn on top there (a notice, an overlay) takes the click.
    void clickThroughWindow(QWidget& widget);
    // One notch of the wheel (`angle` in eighths of a degree, negative to scroll down) at `point` of the
    // window `top`, passed from the widget there up to its parents until one takes it, as Qt passes the
    // window system's wheel; whether one took it.
    bool turnWheel(QWidget& top, QPoint point, int angle);
    // What the desktop's drag does when the pointer is let go at `global` with `data`: the widget there
    // that accepts drops is offered it (enter, move, drop). The action taken, none when refused.
    Qt::DropAction dropAt(const QMimeData& data, QPoint global, Qt::DropActions offered);
    // The rows of the open command menu, as titles; empty when none is open.
    std::vector<QString> openMenuTitles();
    // Clicks the row titled `title` of the open command menu; false when no such row shows.
    bool clickMenuItem(const QString& title);

    // What a click can change that a person would notice: the windows and menus that show, the widgets
    // of the main window that show, the questions asked, the model's revisions, playback and focus.
    struct Observation {
        std::vector<QString> windows;
        std::vector<QString> menu;
        std::vector<const QWidget*> shown;
        std::vector<std::int64_t> revisions;
        int prompts = 0;
        bool playing = false;
        const QWidget* focus = nullptr;
        bool sidebarCollapsed = false;
        bool operator==(const Observation&) const = default;
    };
    Observation observe();
    // Clicks `widget` and tells whether anything `before` saw changed, also inside a dialog the click
    // runs until it is answered (it is seen, then cancelled), or `alsoChanged` answers true.
    bool clickChanges(QWidget& widget, const Observation& before, const std::function<bool()>& alsoChanged = {});
    // Closes what a click opened: menus, dialogs and other windows; the Explorer shows again.
    void settle();
    // The name a sweep reports a control by: its object name, else its text, tool tip or class.
    static QString describe(const QWidget& widget);

    // Prints the main thread's turns since the last call under `title`: how many, the longest ones and
    // what they ran (with `everyListed`, every turn of 16 ms or more). Answers the freezes among them:
    // the turns that ran over `kFreeze` on a processor, or were blocked (a file written, a lock waited
    // for) over `kBlocked`. Neither counts the wait for a processor, and a loaded disk's slow writes stay
    // under `kBlocked`, so that no load of the machine makes a freeze.
    static constexpr std::chrono::seconds kFreeze{1};
    static constexpr std::chrono::seconds kBlocked{30};
    std::vector<MainThreadTurnWatch::Turn> reportTurns(const std::string& title, bool everyListed = false);
    // A freeze as a failure says it: how long the turn ran and was blocked, and what it ran.
    static std::string describeFreeze(const MainThreadTurnWatch::Turn& freeze);

private:
    std::shared_ptr<testing::TemporaryFolder> home_;
    std::filesystem::path sounds_;
    std::vector<std::string> names_;
    testing::ScriptedPrompts prompts_;
    QtMainQueue& queue_; // the process's (processQueue)
    struct SearchModelEvents {
        std::atomic<int> loads{0};
        std::atomic<int> releases{0};
    };
    std::shared_ptr<SearchModelEvents> searchModels_ = std::make_shared<SearchModelEvents>();
    std::unique_ptr<AppDelegate> delegate_;
};

} // namespace zav::app_test
