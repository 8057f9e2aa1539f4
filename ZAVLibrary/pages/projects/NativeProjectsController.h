#pragma once

#include "controls/tables/NativeTableScrollView.h"
#include "model/ProjectValues.h"
#include "pages/host/WorkspacePages.h"
#include "platform/DateText.h"
#include "platform/FolderBookmark.h"
#include "platform/Task.h"
#include "projects/ProjectImport.h"
#include "projects/ProjectManifest.h"
#include "projects/ProjectOverview.h"
#include "projects/ProjectTransfer.h"

#include <QObject>
#include <QPointer>
#include <QTableView>
#include <QUrl>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

class QMenu;
class QMimeData;

// The Projects page. Its overview shows the projects of the store as cards, in a grid or a list,
// filtered by status and the window's search text and sorted by change, name or deadline; its workspace
// shows one selected project: header, status, working-project toggle, summary, description, history,
// references and the table of its sounds. The page keeps only presentation state and caches; every
// project value comes from the model's project store. `refresh` rebuilds only what its signatures say
// changed. Main thread only; handlers hold the page by `QPointer`.
namespace zav {

class Failure;
class MainQueue;
class NativeAlert;
class NativeButton;
class NativeMenuButton;
class NativeProjectCuesTable;
class NativeProjectPreviewCell;
class NativeProjectWaveCell;
class NativeCardGrid;
class NativeControlCluster;
class NativeInformationBadge;
class NativeLabel;
class NativeLibraryModel;
class NativePopup;
class NativeProjectCard;
class NativeProjectsController;
class NativeSlidingSegments;
class NativeTableView;

// The rows of the cue table: one per cue of the selected project.
class NativeProjectCuesModel final : public NativeRowSyncModel {
public:
    explicit NativeProjectCuesModel(const NativeProjectsController& page, QObject* parent = nullptr);

    std::optional<int> wantedRowCount() const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // "name", "wave", "duration", "status", "path", "actions".
    static const std::vector<std::string>& columnIdentifiers();

private:
    const NativeProjectsController& page_;
};

class NativeProjectsController final : public QObject, public ProjectsPage {
    Q_OBJECT

public:
    NativeProjectsController(NativeLibraryModel& model, MainQueue& mainQueue,
                             std::optional<QString> splitAutosaveName = QStringLiteral("ZAVNativeProjectsColumns"));
    ~NativeProjectsController() override;

    // ---- ProjectsPage -------------------------------------------------------------------------------
    QWidget& view() override;
    bool isViewLoaded() const override { return root_ != nullptr; }
    bool providesHeaderActions() const override { return true; }
    QWidget* headerActions() override;
    void refresh(const QString& filter) override;
    std::optional<QString> selectedID() const override;
    void exportPlaylist() override;
    void newProject() override;
    // Asks for a package (a file or a folder) and opens it.
    void importProject() override;
    // The "Share project" sheet for the selected project; on "Export" the share task writes the package.
    void shareProject() override;
    // Reads the package as the activity "Opening “name”…", then shows its import preview.
    void openPackage(const QString& path) override;
    void selectProject(const QString& projectID) override;

    // ---- Commands of the open project ---------------------------------------------------------------
    void openInExplorer();
    void addLibrarySounds();
    // 0: "Files…", 1: "Paths…"; any other index does nothing.
    void addFromChoice(int index);
    void addSoundFiles();
    void addSoundPaths();
    // The add-sounds task for `files` (nothing without a selected project or a library folder).
    void addSounds(const std::vector<std::filesystem::path>& files);
    void editDetails();
    // 0…5: share, find missing sounds, copy paths, save playlist, empty, delete; any other does nothing.
    void runMoreAction(int index);
    void findMissingSounds();
    void copyProjectPaths();
    void confirmEmptyProject();
    void confirmDeleteProject();
    void previewSelectedCue();
    void removeSelectedCues();
    void clearCueSelection();
    void updateSelectionSummary();

    // ---- Cue table drags and drops ------------------------------------------------------------------
    // The payload of a drag starting at `row`: the selected rows when it is selected, else that row;
    // none when any of them has no library sound or no file.
    std::unique_ptr<QMimeData> cueDragData(int row);
    void startCueDrag(int row);
    bool validateCueDrop(const QMimeData& data) const;
    bool acceptCueDrop(const QMimeData& data);
    bool holdsDragRoot() const { return dragRoot_.has_value(); }

    // What the page asks and shows through; tests answer in the user's place.
    struct Prompts {
        std::function<int(const NativeAlert& alert)> presentAlert;
        std::function<std::optional<QString>(const QString& message, const QString& informative)> promptForText;
        std::function<void(const Failure& failure)> presentError;
        std::function<std::vector<std::filesystem::path>()> chooseSoundFiles;
        // The playlist's file, proposed as `name`; none when cancelled.
        std::function<std::optional<std::filesystem::path>(const QString& name)> chooseSaveFile;
        // Library sounds chosen in the picker; none when cancelled.
        std::function<std::optional<std::vector<LibrarySnapshot::Item>>(const QString& message)> pickSounds;
        std::function<Qt::DropAction(std::unique_ptr<QMimeData> data)> runDrag;
        std::function<void(const QString& text)> copyText;
        // The package to import (a file or a folder); none when cancelled.
        std::function<std::optional<std::filesystem::path>()> choosePackage;
    };
    void setPrompts(Prompts prompts) { prompts_ = std::move(prompts); }
    // The add-sounds tasks started by this page, the latest last.
    const std::vector<Job<void>>& addTasks() const { return addTasks_; }

    // ---- Project packages ---------------------------------------------------------------------------
    // The import preview of an opened package: "Cancel" removes its staging folder, any other choice
    // starts the import task.
    void presentImportPreview(ProjectTransfer::Preview preview);
    // The package tasks (opening, sharing, importing) started by this page, the latest last.
    const std::vector<Job<void>>& packageTasks() const { return packageTasks_; }
    // Adds a package's Studio sounds to the Studio page's list; none: they are left out.
    AddPackageStudioDrafts addPackageStudioDrafts;
    // Shows a written package in the file manager (the desktop's file manager unless replaced).
    std::function<void(const std::filesystem::path& package)> revealPackage;
    // Where shared packages go (none: the Downloads folder) and how packages are read; tests change them.
    std::optional<std::filesystem::path> packageDestination;
    PackageReadOptions packageReading;

    // ---- Overview -----------------------------------------------------------------------------------
    void statusFilterChanged();
    void setOverviewLayout(ProjectOverviewLayout layout);
    void sortChanged();
    // The command menu of one project's card.
    std::unique_ptr<QMenu> cardMenu(const std::string& projectID);
    // The cue table's columns and the references button for the table's width, while the table shows.
    void fitToWidth();

    ProjectOverviewLayout overviewLayout() const { return overviewLayout_; }
    const std::vector<nlohmann::json>& displayed() const { return displayed_; }
    const std::vector<NativeProjectCard*>& cards() const { return cards_; }
    const std::map<std::string, ProjectManifest>& manifests() const { return manifests_; }
    const std::string& renderSignature() const { return renderSignature_; }
    const QString& lastQuery() const { return lastQuery_; }
    int overviewRebuilds() const { return overviewRebuilds_; }
    int recordTextBuilds() const { return recordTextBuilds_; }

    // ---- Detail pane --------------------------------------------------------------------------------
    void renderDetail(bool force);
    std::optional<nlohmann::json> selectedProject() const;
    void toggleWorkingProject();
    void statusChosen();
    void closeProject();
    void reviewSoundLinks();
    // Opens a reference address (http and https only) with the desktop's default handler.
    void openReference(const QUrl& url);

    const nlohmann::json& cues() const { return cues_; }
    const std::vector<CueResolution>& resolvedCues() const { return resolvedCues_; }
    const std::string& detailSignature() const { return detailSignature_; }
    int detailRebuilds() const { return detailRebuilds_; }
    int referenceMenuBuilds() const { return referenceMenuBuilds_; }

    // How reference addresses are opened (the desktop's handler unless replaced; tests record them).
    std::function<void(const QUrl&)> urlOpener;
    // The date texts are relative to (now unless replaced).
    std::function<DateTime()> clock;

    // ---- Views (none before the view is loaded) -----------------------------------------------------
    NativeCardGrid* grid() const { return grid_; }
    NativeSlidingSegments* statusFilter() const { return statusFilter_; }
    NativeSlidingSegments* layoutChoice() const { return layoutChoice_; }
    NativePopup* sortChoice() const { return sortChoice_; }
    NativeLabel* overviewCount() const { return overviewCount_; }
    QWidget* overview() const { return overview_; }
    QWidget* overviewEmpty() const { return overviewEmpty_; }
    NativeLabel* overviewEmptyHeading() const { return emptyHeading_; }
    NativeLabel* overviewEmptyDetail() const { return emptyDetail_; }
    NativeLabel* storeNotice() const { return resultCount_; }
    QWidget* workspace() const { return workspace_; }
    NativeButton* backButton() const { return backButton_; }
    NativeLabel* heading() const { return heading_; }
    NativePopup* statusPopup() const { return statusPopup_; }
    NativeButton* workButton() const { return workButton_; }
    NativeInformationBadge* detail() const { return detail_; }
    NativeButton* reviewLinks() const { return reviewLinks_; }
    NativeLabel* descriptionLabel() const { return descriptionLabel_; }
    QWidget* historyBox() const { return historyBox_; }
    NativeLabel* historyLabel() const { return historyLabel_; }
    NativeButton* referenceButton() const { return referenceButton_; }
    QMenu* referenceMenu() const { return referenceMenu_; }
    NativeButton* openInExplorerButton() const { return openSounds_; }
    QWidget* projectActionBar() const { return projectActionBar_; }
    NativeProjectCuesTable* cuesTable() const { return cuesTable_; }
    NativeTableScrollView* cueScroll() const { return cueScroll_; }
    QWidget* selectionBar() const { return selectionBar_; }
    NativeLabel* selectionCount() const { return selectionCount_; }
    NativeButton* playSelection() const { return playSelection_; }
    NativeButton* removeSelection() const { return removeSelection_; }
    NativeButton* clearSelection() const { return clearSelection_; }
    NativeButton* addSoundsButton() const { return addSoundsButton_; }
    NativeMenuButton* addFromButton() const { return addFromButton_; }
    NativeButton* detailsButton() const { return detailsButton_; }
    NativeMenuButton* moreButton() const { return moreButton_; }
    NativeButton* newProjectButton() const { return newProjectButton_; }
    NativeButton* emptyNewProjectButton() const { return emptyNewProjectButton_; }
    NativeButton* importProjectButton() const { return importProjectButton_; }
    // The wave and preview cells standing over the visible rows, by row.
    const std::map<int, NativeProjectWaveCell*>& waveCells() const { return waveCells_; }
    const std::map<int, NativeProjectPreviewCell*>& previewCells() const { return previewCells_; }
    int waveCellsMade() const { return waveCellsMade_; }
    // Places the cells over the rows in view, reusing those already made.
    void placeCueCells();

private:
    void loadView();
    QWidget* buildOverview();
    QWidget* buildWorkspace();
    void rebuildOverview(const std::string& signature);
    void rebuildCards();
    NativeProjectCard* makeProjectCard(const nlohmann::json& project);
    const std::vector<std::string>& recordTexts(const nlohmann::json& projects);
    std::optional<std::string> workingID() const;
    std::int64_t listMinusPeaks() const;
    void updateReferences(const nlohmann::json& project);
    void selectRows(const std::function<bool(int row)>& wanted);
    int askAlert(const NativeAlert& alert);
    // `message` with `informative`, `action` and "Cancel"; true for `action`.
    bool confirm(const QString& message, const QString& informative, const QString& action);
    void showFailure(const Failure& failure);
    // `showFailure` for tasks that may outlive the page (then `presentError`).
    std::function<void(const Failure& failure)> failurePresenter();
    // The library folder, none without one.
    std::optional<std::filesystem::path> libraryRoot() const;
    std::vector<std::string> availablePaths() const;
    // The selected row indexes that are cue indexes, ascending.
    std::vector<int> selectedCueRows() const;
    // The table's last selected row: the current row when it is selected.
    std::optional<int> lastSelectedRow() const;
    void fillWaveCell(NativeProjectWaveCell& cell, int row, bool selected);
    void fillPreviewCell(NativeProjectPreviewCell& cell, int row);
    DateTime now() const { return clock ? clock() : currentDateTime(); }

    NativeLibraryModel& model_;
    MainQueue& mainQueue_;
    std::optional<QString> splitAutosaveName_;

    QPointer<QWidget> root_;
    QPointer<NativeControlCluster> headerActions_; // owned by the page until the window takes it
    ProjectOverviewLayout overviewLayout_ = ProjectOverviewLayout::grid;

    // Overview views (children of the root)
    NativeCardGrid* grid_ = nullptr;
    NativeSlidingSegments* layoutChoice_ = nullptr;
    NativeSlidingSegments* statusFilter_ = nullptr;
    NativePopup* sortChoice_ = nullptr;
    NativeLabel* overviewCount_ = nullptr;
    QWidget* overview_ = nullptr;
    QWidget* overviewEmpty_ = nullptr;
    NativeLabel* emptyHeading_ = nullptr;
    NativeLabel* emptyDetail_ = nullptr;
    NativeLabel* resultCount_ = nullptr;
    std::vector<NativeProjectCard*> cards_;

    // Pane views
    QWidget* workspace_ = nullptr;
    NativeButton* backButton_ = nullptr;
    NativeLabel* heading_ = nullptr;
    NativePopup* statusPopup_ = nullptr;
    NativeButton* workButton_ = nullptr;
    NativeInformationBadge* detail_ = nullptr;
    NativeButton* reviewLinks_ = nullptr;
    NativeLabel* descriptionLabel_ = nullptr;
    QWidget* historyBox_ = nullptr;
    NativeLabel* historyLabel_ = nullptr;
    NativeButton* referenceButton_ = nullptr;
    QMenu* referenceMenu_ = nullptr;
    NativeButton* openSounds_ = nullptr;
    QWidget* projectActionBar_ = nullptr;
    NativeProjectCuesTable* cuesTable_ = nullptr;
    NativeProjectCuesModel* cuesModel_ = nullptr;
    NativeTableScrollView* cueScroll_ = nullptr;
    QWidget* selectionBar_ = nullptr;
    NativeLabel* selectionCount_ = nullptr;
    NativeButton* playSelection_ = nullptr;
    NativeButton* removeSelection_ = nullptr;
    NativeButton* clearSelection_ = nullptr;
    NativeButton* addSoundsButton_ = nullptr;
    NativeMenuButton* addFromButton_ = nullptr;
    NativeButton* detailsButton_ = nullptr;
    NativeMenuButton* moreButton_ = nullptr;
    NativeButton* newProjectButton_ = nullptr;
    NativeButton* emptyNewProjectButton_ = nullptr;
    NativeButton* importProjectButton_ = nullptr;
    std::map<int, NativeProjectWaveCell*> waveCells_;
    std::map<int, NativeProjectPreviewCell*> previewCells_;
    std::vector<NativeProjectWaveCell*> spareWaveCells_;
    std::vector<NativeProjectPreviewCell*> sparePreviewCells_;
    int waveCellsMade_ = 0;

    Prompts prompts_;
    std::vector<Job<void>> addTasks_;
    std::vector<Job<void>> packageTasks_;
    void keepPackageTask(Job<void> job);
    std::optional<FolderAccessScope> dragRoot_;

    // Presentation state
    std::vector<nlohmann::json> displayed_;
    std::map<std::string, ProjectManifest> manifests_;
    std::optional<std::string> selectedID_;
    std::optional<std::string> lastDetailProjectID_;
    bool refreshing_ = false;
    std::string detailSignature_;
    nlohmann::json linksSignature_ = nlohmann::json::array();
    QString lastQuery_;
    std::string renderSignature_;
    bool layoutInProgress_ = false;
    nlohmann::json cues_ = nlohmann::json::array();
    std::vector<CueResolution> resolvedCues_;

    // The record texts searched by the query, made once per presentation revision.
    std::int64_t recordTextsRevision_ = -1;
    std::vector<std::string> recordTexts_;

    int overviewRebuilds_ = 0;
    int recordTextBuilds_ = 0;
    int detailRebuilds_ = 0;
    int referenceMenuBuilds_ = 0;

    friend class NativeProjectCuesModel;
};

} // namespace zav
