/*
 * Runs the maintenance windows against an engine made of lambdas, so a test decides what a scan,
 * plan or run returns and when. A test fills foundSounds, runReport or a failure text, starts work
 * on the window, then calls drive until the result has come back through the main queue. Each
 * engine step records its call, waits at its own gate and only then answers; a closed gate holds
 * the window in its busy or planning state. Alerts, panels and reveals are answered at once from
 * members and recorded in others. Work waiting at a gate uses the fixture, so TearDown opens the
 * gates before it drops the windows and the model.
 */
#pragma once

// The maintenance windows over a private library model on the manual main queue, with a scripted
// engine: scans and plans made from a list of found sounds (held until the test lets them go when it
// asks), runs answered with a report, folder access counted, alerts, panels and reveals recorded.
#include "QtTestSupport.h"
#include "controls/dialogs/NativeAlert.h"
#include "controls/text/NativeLabel.h"
#include "maintenance/views/NativeDiscoveryController.h"
#include "maintenance/views/NativeDuplicatesController.h"
#include "model/ModelFixture.h"
#include "platform/FolderBookmark.h"
#include "storage/app/NativeActivityCenter.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace zav::testing {

// Access granted to every folder but those refused; counted by the base class.
class CountedFolderAccess final : public FolderAccess {
public:
    // Compared as exact paths: a folder inside a refused one is still granted. Set it before the
    // window asks for access.
    std::set<std::filesystem::path> refused;

protected:
    bool grants(const std::filesystem::path& folder) override { return !refused.contains(folder); }
};

// A gate background work waits at until the test opens it (or the work is stopped).
class WorkGate {
public:
    // Holds only work that arrives later; what has already passed is not called back.
    void close() {
        std::lock_guard lock(mutex_);
        open_ = false;
    }
    void open() {
        {
            // The lock ends before the notification, so a woken thread does not run straight into
            // a held mutex.
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }
    // Waits while closed, checking `stopped` every 5 ms.
    void pass(const std::function<bool()>& stopped) {
        std::unique_lock lock(mutex_);
        // Counted even when the gate is open, but then only for a moment. With the gate closed,
        // waiting() == 1 tells a test that the work has really arrived.
        ++waiting_;
        // The stop test comes from the caller and sends no notification, hence the timed wait. A
        // null function means that only opening the gate lets the work go.
        while (!open_ && !(stopped && stopped())) {
            changed_.wait_for(lock, std::chrono::milliseconds(5));
        }
        --waiting_;
    }
    int waiting() const {
        std::lock_guard lock(mutex_);
        return waiting_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    // Open from the start, so tests that never touch a gate are not held up.
    bool open_ = true;
    int waiting_ = 0;
};

// Base for the window tests. Settings such as foundSounds, the gates and the failures should be in
// place before the call that uses them, since the engine reads them while the work runs.
class MaintenanceWindowFixture : public ModelFixture {
protected:
    using Discovery = SoundCentralization::Discovery;
    using File = SoundCentralization::File;
    using Plan = SoundCentralization::Plan;
    using Report = SoundCentralization::Report;

    void SetUp() override {
        // Must come first: it prepares what the window constructors use later, the model among it.
        open();
        library = folder / "library";
        std::filesystem::create_directories(library);
        // A flag shared by the whole program, turned off for these tests.
        NativeFeedback::enabled = false;
    }
    void TearDown() override {
        // A job still held at a gate could otherwise never finish unless it was stopped.
        scanGate.open();
        planGate.open();
        runGate.open();
        // The windows hold a reference to the model, so they go before the base class takes it
        // down.
        discovery.reset();
        duplicatesWindow.reset();
        ModelFixture::TearDown();
    }

    // A found sound at `path` (absolute) below `root`, in `category`, protected when `protection` is set.
    static File found(const std::filesystem::path& root, const std::string& relative, const std::string& category,
                      std::optional<std::string> protection = std::nullopt) {
        File file;
        file.root = root;
        file.source = root / relative;
        file.relative = relative;
        // The first folder of the relative path is the pack: "Foley/door.wav" gives "Foley".
        // Without a slash the whole text is taken.
        file.pack = relative.substr(0, relative.find('/'));
        file.category = category;
        file.protection = std::move(protection);
        return file;
    }

    // The lambdas capture this fixture, so a window made with these services must not outlive it.
    // A test may replace single services before it builds the window.
    NativeDiscoveryController::Services discoveryServices() {
        NativeDiscoveryController::Services services;
        services.queue = &queue;
        services.folderAccess = &access;
        services.discover = [this](const auto& roots, const auto& destination, const auto& categories,
                                   const auto& projectPaths, const SoundCentralization::Cancellation& cancellation,
                                   const SoundCentralization::ScanProgress& progress) {
            ++scans;
            scannedCategories = categories;
            scannedProjectPaths = projectPaths;
            // Progress is sent before the gate, so a held scan has already reported all of it.
            for (const auto& [folders, sounds] : scanProgress) {
                progress(folders, sounds);
            }
            scanGate.pass([&] { return cancellation.stopped(); });
            // Looked at before the scripted failure: a scan stopped at the gate ends as cancelled
            // even when scanFailure is set.
            cancellation.check();
            if (scanFailure) {
                throw Failure(*scanFailure);
            }
            // A copy, so foundSounds can serve several scans; category changes made in the review
            // do not reach it.
            Discovery result = foundSounds;
            result.roots = roots;
            result.destination = destination;
            return result;
        };
        services.makePlan = [this](const Discovery& found, const std::set<std::string>& selected,
                                   SoundCentralization::Layout layout, SoundCentralization::Policy policy, bool clean,
                                   const SoundCentralization::Cancellation* cancellation) {
            ++plans;
            lastLayout = layout;
            // The cancellation may be null here, unlike in the scan and the run; the plan then
            // waits for the gate alone.
            planGate.pass([&] { return cancellation && cancellation->stopped(); });
            Plan plan;
            plan.destination = found.destination;
            plan.roots = found.roots;
            plan.cleanEmptyFolders = clean;
            for (const auto& file : found.files) {
                // A sound that is not selected gets no entry at all, which is why the review shows
                // it as excluded.
                if (!selected.contains(file.source.string())) {
                    continue;
                }
                SoundCentralization::Entry entry;
                entry.file = file;
                // A sound in "Foley/door.wav" with the category Impacts goes to "Foley/door.wav"
                // by pack and to "Impacts/door.wav" by category.
                const std::string place = layout == SoundCentralization::Layout::pack ? file.pack : file.category;
                entry.relative = place + "/" + file.source.filename().string();
                entry.destination = found.destination / entry.relative;
                // A move needs all three: the move policy, no protection and no listing in
                // copiedAnyway. Anything else is a copy and leaves the original.
                entry.operation = policy == SoundCentralization::Policy::moveUnprotected && !file.protection &&
                                          !copiedAnyway.contains(file.source.string())
                                      ? SoundCentralization::Operation::move
                                      : SoundCentralization::Operation::copy;
                plan.entries.push_back(entry);
            }
            return plan;
        };
        services.execute = [this](const Plan& plan, const SoundCentralization::Cancellation& cancellation,
                                  const SoundCentralization::RunProgress& progress) {
            ++runs;
            // Counts from 1 up to the number of entries, so the last call reports the run as
            // complete before the gate holds it.
            for (std::size_t done = 1; done <= plan.entries.size(); ++done) {
                progress(done, plan.entries.size());
            }
            runGate.pass([&] { return cancellation.stopped(); });
            if (runFailure) {
                throw Failure(*runFailure);
            }
            Report report = runReport;
            // A stopped run still returns its report, marked as cancelled, where a stopped scan
            // returns no result.
            report.cancelled = report.cancelled || cancellation.stopped();
            return report;
        };
        // Tidies the path text without asking the disk, so tests can use folders that do not
        // exist.
        services.resolve = [](const std::filesystem::path& folderPath) { return folderPath.lexically_normal(); };
        services.chooseFolders = [this](QWidget*, const QString& title, const QString&, bool several) {
            panels.push_back(title.toStdString());
            // Tells a panel for several locations from the one for the single central folder.
            panelAllowsSeveral.push_back(several);
            return chosenFolders;
        };
        services.presentAlert = [this](const NativeAlert& alert) {
            // Recorded before the answer is given, so a test can read the question even if it was
            // refused.
            alerts.push_back(alert);
            return alertAnswer;
        };
        services.reveal = [this](const std::filesystem::path& file) { revealed.push_back(file); };
        return services;
    }

    NativeDiscoveryController& makeDiscovery() {
        // A second call destroys the window made before, and references to it end there.
        discovery = std::make_unique<NativeDiscoveryController>(*model, discoveryServices());
        return *discovery;
    }

    NativeDuplicatesController::Services duplicatesServices() {
        NativeDuplicatesController::Services services;
        services.queue = &queue;
        // Only the number of copies is asked about; the answer is confirmAnswer, true unless a
        // test changes it.
        services.confirm = [this](std::size_t count) {
            confirmations.push_back(count);
            return confirmAnswer;
        };
        services.presentError = [this](const Failure& failure) { errors.push_back(failure.message()); };
        return services;
    }

    // Runs the main queue and Qt's posted events until `done` or 10 s.
    bool drive(const std::function<bool()>& done) {
        // Posted events are handled before each look at the condition, because widget changes
        // often depend on them.
        const bool reached = queue.runUntil([&] {
            test::runPostedEvents();
            return done();
        });
        // One more round, so the widgets have caught up with the state that ended the wait.
        test::runPostedEvents();
        return reached;
    }

    // Scans with the scripted sounds and waits for the plan of the review.
    void scanAndPlan(NativeDiscoveryController& window) {
        window.startScan();
        // A finished scan is not enough: the plan is made after it, and approval needs that plan.
        ASSERT_TRUE(drive([&] { return !window.busy() && !window.planning() && window.plan(); }));
    }

    // Needs a window made by makeDiscovery or stored in discovery.
    std::string summaryText() const { return discovery->summary().text().toStdString(); }

    std::filesystem::path library;
    // Declared before the windows and thus destroyed after them, so a window can still give its
    // access back.
    CountedFolderAccess access;
    std::unique_ptr<NativeDiscoveryController> discovery;
    std::unique_ptr<NativeDuplicatesController> duplicatesWindow;

    Discovery foundSounds;
    // Planned as copies whatever the policy (an original on a read-only drive).
    std::set<std::string> copiedAnyway;
    // Folders checked first, then sounds found: {1, 4} is one folder and four sounds.
    std::vector<std::pair<std::size_t, std::size_t>> scanProgress;
    std::optional<std::string> scanFailure;
    std::optional<std::string> runFailure;
    Report runReport;
    WorkGate scanGate;
    WorkGate planGate;
    WorkGate runGate;
    // The engine counts on background threads while the test reads, hence the atomics.
    std::atomic<int> scans{0};
    std::atomic<int> plans{0};
    std::atomic<int> runs{0};
    std::atomic<SoundCentralization::Layout> lastLayout{SoundCentralization::Layout::category};
    std::vector<SoundCentralization::Category> scannedCategories;
    std::set<std::string> scannedProjectPaths;

    std::vector<std::filesystem::path> chosenFolders;
    std::vector<std::string> panels;
    std::vector<bool> panelAllowsSeveral;
    std::vector<NativeAlert> alerts;
    // The first button is the approving one; adding 1 picks the second, which cancels.
    int alertAnswer = kAlertFirstButtonResponse;
    std::vector<std::filesystem::path> revealed;
    std::vector<std::size_t> confirmations;
    bool confirmAnswer = true;
    std::vector<std::string> errors;
};

} // namespace zav::testing
