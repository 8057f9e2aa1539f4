#pragma once

#include "maintenance/SoundCentralization.h"
#include "maintenance/views/DiscoveryTexts.h"
#include "platform/MainQueue.h"
#include "platform/Task.h"

#include <QAbstractTableModel>
#include <QObject>
#include <QPointer>
#include <QString>

#include <filesystem>
#include <functional>
#include <map>
#include <unordered_map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QWidget;

namespace zav {

class DiscoveryReviewModel;
class FolderAccess;
class NativeAlert;
class NativeButton;
class NativeCheck;
class NativeLabel;
class NativeLibraryModel;
class NativePopup;
class NativeSearchField;
class NativeTableScrollView;
class NativeTableView;
class VisibleCellWidgets;

// The "Gather sounds" window: the user approves scan locations and a central folder, scans them, reviews
// every sound found (in or out, its pool, what happens to its original, where its copy lands), approves
// the plan and follows the run until its report. No file is touched before the approval.
//
// One per main window, made on first use and shown again by `present`. Everything here runs on the main
// thread; scan, plan and run are the engine's, each on a detached background task that reports back to
// the main queue and holds the window by `QPointer`. Progress reaches the summary line at most every
// 0.12 s; plans superseded by `planRevision` are dropped. Closing or quitting while a scan or run is busy
// asks it to stop after the current file and waits; folder access is given back only when nothing runs.
class NativeDiscoveryController final : public QObject {
public:
    using Discovery = SoundCentralization::Discovery;
    using Plan = SoundCentralization::Plan;
    using Report = SoundCentralization::Report;
    using Cancellation = SoundCentralization::Cancellation;

    // What the window stands on. Every function is required (`desktopServices` fills them).
    struct Services {
        MainQueue* queue = nullptr;
        FolderAccess* folderAccess = nullptr; // null: the process-wide one
        // The engine; called on a background thread.
        std::function<Discovery(const std::vector<std::filesystem::path>&, const std::filesystem::path&,
                                const std::vector<SoundCentralization::Category>&, const std::set<std::string>&,
                                const Cancellation&, const SoundCentralization::ScanProgress&)>
            discover;
        std::function<Plan(const Discovery&, const std::set<std::string>&, SoundCentralization::Layout,
                           SoundCentralization::Policy, bool, const Cancellation*)>
            makePlan;
        std::function<Report(const Plan&, const Cancellation&, const SoundCentralization::RunProgress&)> execute;
        // The folder's real path (main thread).
        std::function<std::filesystem::path(const std::filesystem::path&)> resolve;
        // The open panel: folders chosen (several when allowed), none when cancelled.
        std::function<std::vector<std::filesystem::path>(QWidget* parent, const QString& title,
                                                         const QString& message, bool several)>
            chooseFolders;
        // Shows an alert; answers 1000 + the chosen button's index.
        std::function<int(const NativeAlert&)> presentAlert;
        // Shows a file selected in the file manager.
        std::function<void(const std::filesystem::path&)> reveal;
    };

    // The engine on the real file system, QFileDialog panels, the application's alerts and the file
    // manager.
    static Services desktopServices(MainQueue& queue);

    NativeDiscoveryController(NativeLibraryModel& model, Services services);
    ~NativeDiscoveryController() override;
    NativeDiscoveryController(const NativeDiscoveryController&) = delete;
    NativeDiscoveryController& operator=(const NativeDiscoveryController&) = delete;

    QWidget& window() const { return *window_; }

    // Shows the window again (centred on `parent` when given): forgets a close asked for during work,
    // reopens access released by tear-down and restarts an interrupted plan.
    void present(QWidget* parent = nullptr);
    void refreshState();
    void resetReview();
    std::set<std::string> uncoveredProjectSounds(const std::vector<SoundCentralization::Entry>& entries);

    // ---- Locations and central folder
    void chooseLocations();
    void removeAllLocations();
    void setRoots(std::vector<std::filesystem::path> roots);
    void chooseCentralFolder();
    void setDestination(const std::filesystem::path& folder);

    // ---- Scan
    void startScan();
    void cancelWork();
    void showProgress(const std::string& text);
    void showScanNotes();

    // ---- Review and plan
    void selectAll();
    void selectNone();
    void setIncluded(const std::string& sourcePath, bool included);
    void setCategory(const std::string& sourcePath, const std::string& name);
    void applyFilter();
    void preparePlan();

    // ---- Approval, run and after
    void confirmApproval();
    void startCentralization(const Plan& plan, bool connect);
    void revealTransferRecord();

    // ---- Closing and quitting
    // False (and a stop asked for) while work runs.
    bool shouldClose();
    // True when the quit must wait: `completion` runs once the work has ended.
    bool requestTermination(std::function<void()> completion);
    void tearDown();
    void completePendingClose();

    // ---- State, for the window's views and tests
    const std::vector<std::filesystem::path>& roots() const { return roots_; }
    const std::optional<std::filesystem::path>& destination() const { return destination_; }
    const Discovery* discovery() const { return discovery_.get(); }
    // The plan of the review on show; none while a new one is being prepared.
    const Plan* plan() const { return plan_.get(); }
    const std::optional<Report>& report() const { return report_; }
    const std::set<std::string>& selected() const { return *selected_; }
    const std::vector<std::size_t>& displayed() const { return displayed_; }
    const SoundCentralization::File& displayedFile(std::size_t row) const;
    const SoundCentralization::Entry* reviewedEntry(const std::string& sourcePath) const;
    const std::vector<std::filesystem::path>& scopes() const { return scopes_; }
    bool busy() const { return busy_; }
    bool planning() const { return planning_; }
    bool closeWhenFinished() const { return closeWhenFinished_; }
    std::int64_t planRevision() const { return planRevision_; }
    const Job<void>& worker() const { return worker_; }
    const Job<void>& planTask() const { return planTask_; }
    std::vector<std::string> poolNames() const;

    NativeLabel& summary() const { return *summary_; }
    NativeLabel& locationLabel() const { return *locationLabel_; }
    NativeLabel& destinationLabel() const { return *destinationLabel_; }
    NativeSearchField& reviewSearch() const { return *reviewSearch_; }
    NativeTableView& table() const { return *table_; }
    NativeTableScrollView& tableScroll() const { return *tableScroll_; }
    NativePopup& layoutChoice() const { return *layoutChoice_; }
    NativePopup& policyChoice() const { return *policyChoice_; }
    NativeCheck& cleanup() const { return *cleanup_; }
    NativeCheck& connectCheck() const { return *connect_; }
    NativeButton& addLocationsButton() const { return *addLocations_; }
    NativeButton& clearLocationsButton() const { return *clearLocations_; }
    NativeButton& chooseDestinationButton() const { return *chooseDestination_; }
    NativeButton& scanButton() const { return *scanButton_; }
    NativeButton& approveButton() const { return *approveButton_; }
    NativeButton& cancelButton() const { return *cancelButton_; }
    NativeButton& logButton() const { return *logButton_; }
    NativeButton& notesButton() const { return *notesButton_; }
    NativeButton& selectAllButton() const { return *selectAllButton_; }
    NativeButton& selectNoneButton() const { return *selectNoneButton_; }
    QWidget& spinner() const { return *spinner_; }

    // The view of one review cell (`column` 0 to 3: sound, pool, action, destination); none for a row or
    // column that does not exist.
    QWidget* reviewCell(int column, int row);

private:
    class Window;
    friend class Window;
    struct ScanRequest;
    struct PlanRequest;
    struct RunRequest;

    void build();
    void openScope(const std::filesystem::path& folder);
    void showSpinner(bool on);
    void reportScanProgress(std::size_t folders, std::size_t sounds);
    void finishScan(std::shared_ptr<const Discovery> discovery, discovery::ReviewFilter filter,
                    const std::string& activityID);
    void failScan(const std::exception_ptr& error, const std::string& activityID);
    void applyDiscovery(std::shared_ptr<const Discovery> discovery, discovery::ReviewFilter filter);
    void applyPlan(Plan plan, std::unordered_map<std::string, std::size_t> index, std::int64_t revision,
                   bool cancelled);
    void setSelected(std::set<std::string> selected);
    void failPlan(const std::string& description, std::int64_t revision);
    void stopPlanning();
    void reportCentralizeProgress(std::size_t done, std::size_t total, const std::string& activityID);
    void finishCentralization(const Report& report, const Plan& plan, bool connect, const std::string& activityID);
    void failCentralization(const std::string& description, const std::string& activityID);
    void endRun();
    void reloadTable();
    std::size_t uncoveredCount();
    // The enabling, titles and summary of `refreshState`, without making the rows anew.
    void refreshControls();
    void refreshIncludeChecks();
    void windowWillClose();

    static Task<void> runScan(QPointer<NativeDiscoveryController> self, std::shared_ptr<ScanRequest> request);
    static Task<void> runPlan(QPointer<NativeDiscoveryController> self, std::shared_ptr<PlanRequest> request);
    static Task<void> runCentralization(QPointer<NativeDiscoveryController> self,
                                        std::shared_ptr<RunRequest> request);

    NativeLibraryModel& model_;
    Services services_;
    std::unique_ptr<QWidget> window_;
    NativeTableView* table_ = nullptr;
    NativeTableScrollView* tableScroll_ = nullptr;
    DiscoveryReviewModel* reviewModel_ = nullptr;
    VisibleCellWidgets* cells_ = nullptr;
    NativeLabel* summary_ = nullptr;
    NativeLabel* locationLabel_ = nullptr;
    NativeLabel* destinationLabel_ = nullptr;
    NativeSearchField* reviewSearch_ = nullptr;
    std::vector<std::filesystem::path> roots_;
    std::optional<std::filesystem::path> destination_;
    std::shared_ptr<const Discovery> discovery_;
    discovery::ReviewFilter filter_;
    std::shared_ptr<const Plan> plan_;
    // The plan whose entries `reviewed_` indexes: the last one made, kept while the next is prepared.
    std::shared_ptr<const Plan> reviewedPlan_;
    std::optional<Report> report_;
    // Shared with plan preparations, replaced (never changed) on every change of the review.
    std::shared_ptr<const std::set<std::string>> selected_ = std::make_shared<const std::set<std::string>>();
    bool busy_ = false;
    bool planning_ = false;
    std::vector<std::size_t> displayed_;
    // The plan's entries by their file's source path, made with the plan in the background.
    std::unordered_map<std::string, std::size_t> reviewed_;
    std::vector<std::filesystem::path> scopes_;
    Job<void> worker_;
    Job<void> planTask_;
    std::shared_ptr<Cancellation> planCancellation_;
    std::shared_ptr<Cancellation> cancellation_;
    std::int64_t planRevision_ = 0;
    bool closeWhenFinished_ = false;
    std::function<void()> terminationCompletion_;
    std::optional<MainQueue::Clock::time_point> lastProgress_;
    QWidget* spinner_ = nullptr;
    NativeButton* addLocations_ = nullptr;
    NativeButton* clearLocations_ = nullptr;
    NativeButton* chooseDestination_ = nullptr;
    NativeButton* scanButton_ = nullptr;
    NativeButton* approveButton_ = nullptr;
    NativeButton* cancelButton_ = nullptr;
    NativeButton* logButton_ = nullptr;
    NativeButton* notesButton_ = nullptr;
    NativeButton* selectAllButton_ = nullptr;
    NativeButton* selectNoneButton_ = nullptr;
    NativePopup* layoutChoice_ = nullptr;
    NativePopup* policyChoice_ = nullptr;
    NativeCheck* cleanup_ = nullptr;
    NativeCheck* connect_ = nullptr;
};

// The review table's rows as a table model: four columns with their titles; the cells are views.
class DiscoveryReviewModel final : public QAbstractTableModel {
public:
    explicit DiscoveryReviewModel(NativeDiscoveryController& controller, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void reload();

private:
    NativeDiscoveryController& controller_;
};

} // namespace zav
