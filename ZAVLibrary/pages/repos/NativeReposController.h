#pragma once

#include "model/NativeEditorDestination.h"
#include "pages/host/WorkspacePages.h"
#include "pages/repos/ReposColumns.h"
#include "pages/repos/ReposListings.h"
#include "pages/repos/ReposSourceLinks.h"
#include "pages/repos/ReposWorkspaces.h"
#include "platform/FolderBookmark.h"
#include "platform/MainQueue.h"
#include "platform/Task.h"
#include "repository/CloudStore.h"
#include "repository/FreesoundKey.h"
#include "repository/FreesoundQuery.h"
#include "repository/RepositoryTasks.h"
#include "storage/files/Provenance.h"

#include <QObject>
#include <QPointer>

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLineEdit;
class QMimeData;
class QTableView;
class QWidget;

namespace zav {

class Executor;
class HttpClient;
class NativeActionBar;
class NativeAlert;
class NativeButton;
class NativeControlCluster;
class NativeLabel;
class NativeLibraryModel;
class NativeMenuButton;
class NativePopup;
class NativeReposTable;
class NativeSearchField;
class NativeStackView;
class NativeSurface;
class NativeTableScrollView;

// The repository page: sounds that come from outside the library. A switcher shows one workspace at a
// time (Downloads, Sources, Cloud folder); the Freesound workspace (its key, filters, sort, paging and
// result actions) is built with the page but never offered, and no search request is made: starting a
// search walks the controls through their states and stops where the request would go. Long work runs
// in the repository's tasks, which report back to the page as their host. The page's messages reach
// the user as toasts of the activity center. Main thread only; every closure that may outlive the page
// holds it by `QPointer`.
class NativeReposController final : public QObject, public ReposPage, private RepositoryTasks::Host {
    Q_OBJECT

public:
    using Workspace = ReposWorkspace;
    using SearchFilter = FreesoundFilter;

    struct Services {
        FreesoundKeyAccess key;
        // The secret store and service the connection state reads (its cache first, no prompts).
        NativeCredentialStore* credentials = nullptr; // null: the process's store
        std::string keyService = freesoundKeyService(false);
        // A ready cloud listing, when the caller has one (empty: the page lists the folder itself).
        std::function<ReposCloudListing()> cloudSnapshot;
        // The cloud folder's connection: its defaults, folder access and chooser (an empty chooser: the
        // desktop's folder dialog with the store's texts).
        CloudStore::Services cloud;
        // The search request; none in this build.
        FreesoundSearch* search = nullptr;
        HttpClient* session = nullptr;  // null: the process's client
        Executor* background = nullptr; // null: the shared pool's user-initiated work
        RepositoryTasks::EditorSender send;
        RepositoryTasks::Downloader download; // empty: the download manager over `session`
    };

    // What the page asks of the desktop; tests answer in its place.
    struct Hooks {
        std::function<void(const std::string& url)> openURL; // default: the desktop's browser
        std::function<void(const std::string& message)> presentError;
        // Shows an alert or prompt and answers 1000 + the chosen button's index; default: `presentAlert`.
        std::function<int(const NativeAlert& alert)> present;
        // Runs a drag of `data` and answers the operation it ended with.
        std::function<Qt::DropAction(std::unique_ptr<QMimeData> data)> runDrag;
    };

    NativeReposController(NativeLibraryModel& model, MainQueue& queue, Services services);

    // The services of the running application: the key in the desktop's secret store for this build's
    // service, read in the background (with the "ZAVFrameMeter" diagnostic switch on, a key access that
    // never reaches the store), and sending to editors through the delivery's handoff windows and scripts.
    static Services applicationServices(MainQueue& queue);
    ~NativeReposController() override;

    // ---- ReposPage -----------------------------------------------------------------------------------
    QWidget& view() override;
    bool isViewLoaded() const override { return root_ != nullptr; }
    // Re-reads the downloads on a new library revision (or always when forced) and the sources.
    void refresh(bool force) override;
    // Stops the page's running downloads and search.
    void cancelTasks() override;
    void startSearch(const std::optional<QString>& query) override;
    void focusSearchField() override;
    std::optional<QString> workspaceSubtitle() const override;

    void setHooks(Hooks hooks);

    // ---- Workspaces ----------------------------------------------------------------------------------
    void showWorkspace(Workspace workspace);
    Workspace activeWorkspace() const { return activeWorkspace_; }
    // Brings every button, bar and label into line with the state.
    void updateControls();
    // The page message (kept in a hidden label; new texts become toasts).
    void showMessage(const std::string& text);
    const std::string& message() const;

    // ---- Glue ----------------------------------------------------------------------------------------
    // Return in one of the page's fields; true when the page handled it.
    bool handleReturn(QLineEdit& field);
    // Shows or hides one of the collapsible sections (`authentication`, `filters`, `importControls`).
    void toggleSection(QWidget& section);
    void setSummaryVisible(bool visible, bool animated);
    void requestInitialBrowse();
    void clearSelection(QTableView& table);
    // Fits the columns of the three tables to their widths.
    void layoutColumns();

    // ---- Tables --------------------------------------------------------------------------------------
    std::optional<nlohmann::json> selectedResult() const;
    std::vector<nlohmann::json> selectedResults() const;
    std::optional<DownloadRecord> selectedDownload() const;
    // Selects exactly `row` of the table and previews it.
    void selectRowAndPreview(RepoTable table, int row);
    // The payload of a drag of a downloads row: the library's own file and its sound id; none for an
    // unscanned download or a row of another table.
    std::unique_ptr<QMimeData> dragData(RepoTable table, int row);
    void beginDragAccess();
    void endDragAccess();
    bool holdsDragAccess() const { return dragRoot_.has_value(); }
    // Starts a drag from a downloads row (the table's own drag start comes here).
    void startDrag(int row);
    // The cell view on (row, column) now, if any.
    QWidget* cellAt(RepoTable table, int row, const std::string& column) const;
    NativeReposTable* table(RepoTable table) const;
    NativeTableScrollView* tableScroll(RepoTable table) const;
    // Places the cell views over the visible rows of every table and fills them.
    void placeCells();

    // ---- Downloads ----------------------------------------------------------------------------------
    // The selected download: a scanned one plays; else the page asks for a scan and starts one.
    void previewDownload();
    // Asks for a new name and renames the selected download (its sidecar follows).
    void renameDownload();
    // The licence details of the selected download, edited in a dialog and saved to its sidecar.
    void showProvenance();
    // Asks, stops playback and moves the selected download (then its sidecar) to the Trash.
    void trashDownload();
    void sendSelectedDownload(NativeEditorDestination destination);
    // Puts the credits report of every download on the clipboard.
    void copyCredits();
    // Downloads the link field's text as it stands.
    void importFromLink();

    // ---- Sources ------------------------------------------------------------------------------------
    void addRepository();
    void removeRepository(const nlohmann::json& record);
    // Opens an http or https link in the desktop's browser; other links are not opened.
    void openSource(const std::string& url);
    const std::vector<RepoSourceRow>& sourceRows() const { return sourceRows_; }
    int sourceRebuilds() const { return sourceRebuilds_; }

    // ---- Cloud folder -------------------------------------------------------------------------------
    // Shows the connection's state and starts a listing when connected.
    void reloadCloud();
    void connectCloud();
    void disconnectCloud();
    // Copies the selected sounds into the top of the library folder, then scans.
    void addCloudSelectionToLibrary();
    void applyCloudListing(std::vector<CloudStore::Entry> entries, bool connected, const std::string& label);
    bool cloudConnected() const { return cloudConnected_; }
    bool cloudListingRunning() const { return cloudTask_.isValid() && !cloudTask_.isDone(); }
    bool cloudCopyRunning() const { return cloudCopying_; }

    // ---- Freesound key -------------------------------------------------------------------------------
    std::optional<std::string> currentToken();
    void beginTokenLoad();
    bool tokenLoadRunning() const { return tokenLoad_.isValid() && !tokenLoad_.isDone(); }
    const FreesoundTokenCache& tokenCache() const { return tokenCache_; }
    void updateConnection();
    void connectKey();
    void disconnectKey();
    void retryKeychainAccess();
    bool connected() const { return connected_; }
    bool connectionRejected() const { return connectionRejected_; }
    bool searchAfterTokenLoad() const { return searchAfterTokenLoad_; }
    bool hasRequestedInitialBrowse() const { return hasRequestedInitialBrowse_; }

    // ---- Freesound search ----------------------------------------------------------------------------
    static const std::vector<FreesoundFilterOption>& filterOptions(SearchFilter filter);
    void previousPage();
    void nextPage();
    void previewResult();
    void openResultPage();
    void downloadSelectedResults(std::optional<NativeEditorDestination> destination);
    // The answer of a search request: shows its results (what the request does on success).
    void showResults(const FreesoundPage& answer);
    // The query the workspace would send now.
    FreesoundQuery currentQuery() const;
    const FreesoundPaging& paging() const { return paging_; }
    const std::vector<nlohmann::json>& results() const { return results_; }
    const std::string& searchError() const { return searchError_; }
    int searchesStarted() const { return searchesStarted_; }

    // ---- Lists and counters --------------------------------------------------------------------------
    const std::vector<DownloadRecord>& downloads() const { return downloads_; }
    const std::vector<CloudStore::Entry>& cloud() const { return cloud_; }
    std::int64_t lastDownloadsRevision() const { return lastDownloadsRevision_; }
    int downloadListings() const { return downloadListings_; }
    bool downloadListingRunning() const { return downloadsTask_.isValid() && !downloadsTask_.isDone(); }
    // Shows `records` as the downloads of library revision `revision` (what a listing does when it ends).
    void applyDownloads(std::vector<DownloadRecord> records, std::int64_t revision);
    // The same with the listing's signature already made: the table is reloaded only when the signature
    // or the revision changed, and the selected download stays selected by its file name.
    void applyDownloads(const ReposDownloadListing& listing, std::int64_t revision);
    int downloadTableReloads() const { return downloadTableReloads_; }
    RepositoryTasks& tasks() { return *tasks_; }

    // ---- Views (none before the view is loaded) -------------------------------------------------------
    QWidget* panel(Workspace workspace) const;
    QWidget* panelHost() const { return panelHost_; }
    NativeButton* tab(Workspace workspace) const;
    const std::map<Workspace, TimerHandle>& retiring() const { return retiring_; }
    bool summaryFadeRunning() const { return !summaryFade_.isCancelled(); }
    NativeSearchField* searchField() const { return search_; }
    QLineEdit* filterField() const { return filter_; }
    QLineEdit* keyField() const { return key_; }
    QLineEdit* directField() const { return direct_; }
    NativeLabel* messageLabel() const { return message_; }
    NativeButton* credentialRetry() const { return credentialRetry_; }
    QWidget* connectionSummary() const { return connectionSummary_; }
    NativeLabel* connectionStatus() const { return connectionStatus_; }
    QWidget* connectionIndicator() const { return connectionIndicator_; }
    NativeLabel* downloadCount() const { return downloadCount_; }
    NativeLabel* sourceCount() const { return sourceCount_; }
    NativeLabel* cloudCount() const { return cloudCount_; }
    NativeLabel* pageLabel() const { return pageLabel_; }
    NativeButton* stopDownloadsButton() const { return stopDownloadsButton_; }
    NativePopup* sortPopup() const { return sort_; }
    NativePopup* filterChoice(SearchFilter filter) const;
    NativeButton* filterToggle() const { return filterToggle_; }
    NativeButton* clearFiltersButton() const { return clearFiltersButton_; }
    NativeButton* connectButton() const { return connectButton_; }
    NativeButton* disconnectButton() const { return disconnectButton_; }
    NativeButton* previousButton() const { return previousButton_; }
    NativeButton* nextButton() const { return nextButton_; }
    NativeButton* creditsButton() const { return creditsButton_; }
    NativeButton* importFromURLButton() const { return importToggle_; }
    NativeButton* cloudRefreshButton() const { return cloudRefreshButton_; }
    NativeButton* cloudConnectButton() const { return cloudConnectButton_; }
    NativeButton* cloudAddButton() const { return cloudAddButton_; }
    NativeButton* addRepositoryButton() const { return addRepositoryButton_; }
    NativeButton* previewDownloadButton() const { return previewDownloadButton_; }
    NativeButton* renameDownloadButton() const { return renameDownloadButton_; }
    NativeButton* provenanceButton() const { return provenanceButton_; }
    NativeButton* trashDownloadButton() const { return trashDownloadButton_; }
    NativeMenuButton* sendDownloadButton() const { return sendDownloadButton_; }
    NativeButton* cloudDisconnectButton() const { return cloudDisconnectButton_; }
    NativeButton* previewResultButton() const { return previewResultButton_; }
    NativeButton* downloadResultButton() const { return downloadResultButton_; }
    NativeButton* openResultButton() const { return openResultButton_; }
    NativeMenuButton* sendResultButton() const { return sendResultButton_; }
    NativeButton* connectionButton() const { return connectionButton_; }
    QWidget* authentication() const { return authentication_; }
    QWidget* filters() const { return filters_; }
    QWidget* advancedFilters() const { return advanced_; }
    QWidget* importControls() const { return importControls_; }
    NativeButton* importButton() const { return importButton_; }
    QWidget* resultSelection() const { return resultSelection_; }
    QWidget* downloadSelection() const { return downloadSelection_; }
    QWidget* cloudSelection() const { return cloudSelection_; }
    QWidget* workspaceActions() const { return workspaceActions_; }
    NativeStackView* sources() const { return sources_; }

private:
    // ---- RepositoryTasks::Host ----
    void pageMessageChanged(const std::string& message) override;
    void scanLibrary(bool full) override;
    void presentError(const std::string& message) override;
    void updateControls(bool stopVisible) override;

    void loadView();
    void buildFields();
    void buildTables();
    void buildSelectionBars();
    void buildFreesoundControls();
    void buildPanes();
    void buildSwitcher();
    void retirePane(Workspace workspace, QWidget& pane, double delay);
    void reloadDownloads();
    void rebuildSources();
    void addSourceRow(const RepoSourceRow& row);
    Executor& background() const;
    int presentAlert(const NativeAlert& alert) const;
    std::optional<QString> promptForText(const QString& message, const QString& value) const;
    void buildDownloadActions();
    void buildCloudActions();
    CloudStore::FolderChooser desktopCloudChooser();
    void updateWaveformAccents();
    int activeFilterCount() const;
    void filtersChanged();
    void clearFilters();
    void searchFromStart();
    void toggleAdvanced();

    NativeLibraryModel& model_;
    MainQueue& queue_;
    Services services_;
    Hooks hooks_;
    std::unique_ptr<RepositoryTasks> tasks_;

    // Workspaces and switch.
    Workspace activeWorkspace_ = Workspace::downloads;
    std::map<Workspace, QPointer<QWidget>> panels_;
    std::map<Workspace, TimerHandle> retiring_;
    std::map<Workspace, NativeButton*> tabs_;
    TimerHandle summaryFade_{};

    // Tables and their lists.
    struct TableParts;
    std::array<std::unique_ptr<TableParts>, 3> tables_;
    std::vector<nlohmann::json> results_;
    std::vector<DownloadRecord> downloads_;
    std::vector<CloudStore::Entry> cloud_;
    std::int64_t lastDownloadsRevision_ = -1;
    bool cloudConnected_ = false;
    bool layoutInProgress_ = false;
    std::optional<FolderAccessScope> dragRoot_;
    Job<void> downloadsTask_;
    std::uint64_t downloadsGeneration_ = 0;
    int downloadListings_ = 0;
    int downloadTableReloads_ = 0;
    std::optional<std::string> downloadsSignature_;

    // Sources: the two lists the rows were built from.
    std::optional<std::pair<nlohmann::json, nlohmann::json>> sourcesSignature_;
    std::vector<RepoSourceRow> sourceRows_;
    int sourceRebuilds_ = 0;

    // Cloud folder.
    CloudStore cloudStore_;
    Job<void> cloudTask_;
    std::uint64_t cloudGeneration_ = 0;
    Job<void> cloudCopy_;
    bool cloudCopying_ = false;

    // Freesound state.
    FreesoundTokenCache tokenCache_;
    Job<void> tokenLoad_;
    bool searchAfterTokenLoad_ = false;
    FreesoundPaging paging_;
    bool connected_ = false;
    bool connectionRejected_ = false;
    bool hasRequestedInitialBrowse_ = false;
    std::string searchError_;
    Job<void> searchTask_;
    int searchesStarted_ = 0;

    // Views: the root owns the rest.
    std::unique_ptr<NativeSurface> root_;
    NativeSearchField* search_ = nullptr;
    QLineEdit* filter_ = nullptr;
    QLineEdit* key_ = nullptr;
    QLineEdit* direct_ = nullptr;
    NativeLabel* message_ = nullptr;
    NativeButton* credentialRetry_ = nullptr;
    QWidget* connectionSummary_ = nullptr;
    NativeLabel* connectionStatus_ = nullptr;
    QWidget* connectionIndicator_ = nullptr;
    NativeLabel* downloadCount_ = nullptr;
    NativeLabel* sourceCount_ = nullptr;
    NativeLabel* cloudCount_ = nullptr;
    NativeLabel* pageLabel_ = nullptr;
    NativeStackView* sources_ = nullptr;
    NativeButton* stopDownloadsButton_ = nullptr;
    NativePopup* sort_ = nullptr;
    std::map<SearchFilter, NativePopup*> filterChoices_;
    NativeButton* filterToggle_ = nullptr;
    NativeButton* clearFiltersButton_ = nullptr;
    NativeButton* advancedButton_ = nullptr;
    NativeButton* connectButton_ = nullptr;
    NativeButton* disconnectButton_ = nullptr;
    NativeButton* connectionButton_ = nullptr;
    NativeButton* previousButton_ = nullptr;
    NativeButton* nextButton_ = nullptr;
    NativeButton* creditsButton_ = nullptr;
    NativeButton* importToggle_ = nullptr;
    NativeButton* cloudRefreshButton_ = nullptr;
    NativeButton* cloudDisconnectButton_ = nullptr;
    NativeButton* cloudConnectButton_ = nullptr;
    NativeButton* cloudAddButton_ = nullptr;
    NativeButton* addRepositoryButton_ = nullptr;
    NativeButton* previewDownloadButton_ = nullptr;
    NativeButton* renameDownloadButton_ = nullptr;
    NativeButton* provenanceButton_ = nullptr;
    NativeButton* trashDownloadButton_ = nullptr;
    NativeMenuButton* sendDownloadButton_ = nullptr;
    NativeButton* previewResultButton_ = nullptr;
    NativeButton* downloadResultButton_ = nullptr;
    NativeButton* openResultButton_ = nullptr;
    NativeMenuButton* sendResultButton_ = nullptr;
    QWidget* authentication_ = nullptr;
    QWidget* filters_ = nullptr;
    QWidget* advanced_ = nullptr;
    QWidget* queryControls_ = nullptr;
    QWidget* paging_bar_ = nullptr;
    QWidget* importControls_ = nullptr;
    NativeButton* importButton_ = nullptr;
    QWidget* resultSelection_ = nullptr;
    QWidget* downloadSelection_ = nullptr;
    QWidget* cloudSelection_ = nullptr;
    NativeControlCluster* switcher_ = nullptr;
    QWidget* workspaceActions_ = nullptr;
    QWidget* panelHost_ = nullptr;
    NativeStackView* pageStack_ = nullptr;
};

} // namespace zav
