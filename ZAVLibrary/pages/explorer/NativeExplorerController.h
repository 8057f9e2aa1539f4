#pragma once

#include "controls/tables/NativeTableScrollView.h"
#include "controls/tables/NativeTableView.h"
#include "model/NativeEditorDestination.h"
#include "pages/explorer/ExplorerColumns.h"
#include "pages/explorer/ExplorerRows.h"
#include "pages/host/WorkspacePages.h"
#include "platform/FolderBookmark.h"
#include "search/NativeSearchRanking.h"
#include "storage/files/Provenance.h"
#include "storage/library/LibrarySnapshot.h"

#include <QObject>
#include <QPointer>
#include <QTableView>
#include <QVariant>

class QMenu;
class QMimeData;

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class QSplitter;

namespace zav {

class MainQueue;
class NativeActionBar;
class NativeButton;
class NativeExplorerController;
class NativeExplorerEmptyView;
class NativeInformationBadge;
class NativeLabel;
class NativeLibraryModel;
class NativePanelSplitView;
class NativePopup;
class NativeSearchKindSwitch;
class NativeSurface;
class NativeAlert;
class NativeExplorerInspector;
class NativeTableView;
class Failure;

// The rows of the Explorer's table as Qt sees them: one per item of the page's `displayed` list, eleven
// columns; group rows are not selectable. The cells themselves are views the page places (see
// `NativeExplorerController`), so the model answers only headers, flags and accessible texts.
class NativeExplorerTableModel final : public NativeRowSyncModel {
public:
    explicit NativeExplorerTableModel(const NativeExplorerController& page, QObject* parent = nullptr);

    std::optional<int> wantedRowCount() const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Drags out and drops in: the page answers through these.
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

    std::function<QMimeData*(const std::vector<int>& rows)> makeDragData;
    std::function<bool()> acceptsDrops;
    std::function<bool(const QMimeData& data)> acceptDrop;

private:
    const NativeExplorerController& page_;
};

// The Explorer's table: a drag starts through the page, which decides the rows and runs it.
class NativeExplorerTableView final : public NativeTableView {
public:
    using NativeTableView::NativeTableView;
    std::function<void()> onStartDrag;

protected:
    void startDrag(Qt::DropActions supportedActions) override;
};

// The Explorer page: the options bar over the results table and the details inspector, in one card.
// The table shows the model's current search as rows with result groups; the selection lives in the
// model; `refresh` is the page's one way of catching up with the model and costs almost nothing when
// nothing changed. Main thread only; everything that may outlive the page holds it by `QPointer`.
class NativeExplorerController final : public QObject, public ExplorerPage {
    Q_OBJECT

public:
    NativeExplorerController(NativeLibraryModel& model, MainQueue& mainQueue);
    ~NativeExplorerController() override;

    // ---- ExplorerPage ----------------------------------------------------------------------------
    QWidget& view() override;
    bool isViewLoaded() const override { return root_ != nullptr; }
    void refresh() override;
    void setSidebarVisible(bool visible) override;

    // ---- Layout, rows and selection -------------------------------------------------------------
    void layoutColumns();
    int resultRowCount() const { return displayed_.soundRowCount(); }
    void syncSelection();
    void updateWaveformAccents();
    void clearSelection();
    void clearFilterPressed();
    void toggleInspector();
    bool inspectorIsCollapsed() const;

    // The table's column sort (at most one); setting it is what a header click does, then a refresh.
    const std::optional<ExplorerColumnSort>& columnSort() const { return sort_; }
    void setColumnSort(std::optional<ExplorerColumnSort> sort);
    // A click on the header of column `column`.
    void headerClicked(int column);

    // ---- What the page shows (read by its cells, menus, drags and tests) -------------------------
    NativeLibraryModel& model() const { return model_; }
    // The rows in display order; `displayed().rowOf(id)` is the row of a sound or group row.
    const ExplorerRowList& displayed() const { return displayed_; }
    using Reasons = NativeSearchReasonMap;
    const Reasons& rowReasons() const;
    const std::map<std::string, DownloadRecord>& downloadRecords() const { return downloadRecords_; }
    const std::string& renderSignature() const { return renderSignature_; }
    const std::string& renderedContent() const { return renderedContent_; }
    bool sidebarVisible() const { return sidebarVisible_; }
    const std::optional<std::optional<ExplorerColumnSort>>& sortBeforeSimilarity() const {
        return sortBeforeSimilarity_;
    }
    bool isGroupRow(int row) const;
    bool isSoundRow(int row) const;

    // Where refresh takes the published search rows and whether a search is still running: the model's
    // interactive search unless replaced (tests and benchmarks stand in for the search with it).
    struct SearchSource {
        std::function<const NativeSearchRows*(const std::optional<std::string>& sortKey, bool ascending,
                                              bool byName)>
            results;
        std::function<bool()> pending;
    };
    void setSearchSource(SearchSource source) { searchSource_ = std::move(source); }

    // Counters of the work refresh did: table reloads and reloads of the rows in view only.
    int tableReloads() const { return tableReloads_; }
    int visibleReloads() const { return visibleReloads_; }
    int downloadListings() const { return downloadListings_; }

    // ---- Views (none before the view is loaded) --------------------------------------------------
    NativeExplorerTableView* table() const { return table_; }
    NativeExplorerTableModel* tableModel() const { return tableModel_; }
    NativeTableScrollView* listScroll() const { return listScroll_; }
    NativeExplorerEmptyView* emptyView() const { return emptyView_; }
    NativeSearchKindSwitch* searchKind() const { return searchKind_; }
    NativePopup* searchSort() const { return searchSort_; }
    NativeInformationBadge* resultCount() const { return resultCount_; }
    NativeInformationBadge* selectionCount() const { return selectionCount_; }
    NativeButton* detailsButton() const { return detailsButton_; }
    NativeButton* clearFilter() const { return clearFilter_; }
    NativeButton* audioIndexButton() const { return audioIndexButton_; }
    NativeButton* addSoundsButton() const { return addSoundsButton_; }
    NativeActionBar* optionsBar() const { return optionsBar_; }
    NativePanelSplitView* splitView() const { return split_; }
    // The cell view standing on (row, column) now, if any; column -1 is a group row's header.
    QWidget* cellAt(int row, int column) const;

    // Places the cell views over the rows in view and fills them (after scrolling, resizing and
    // reloads; also callable directly).
    // Places and fills the cells of the rows in view. Filling a cell can lay the list out again, which
    // asks for the cells once more: that call waits until this one is done and then runs, so that no
    // call walks the cells while another moves them.
    void placeCells();

    // ---- Search options ------------------------------------------------------------------------
    // The "Options" button: the "Search options" dialog; Apply and Reset store and refresh.
    void showSearchOptions();
    // The sort pop-up's choice: clears the column sort, stores the sort, refreshes.
    void sortPopupChanged(int index);

    // ---- Inspector -----------------------------------------------------------------------------
    NativeExplorerInspector* inspector() const { return inspector_; }
    const std::string& inspectorSignature() const { return inspectorSignature_; }
    int inspectorUpdates() const { return inspectorUpdates_; }

    // ---- Sound actions (the "Sound actions" menu, the inspector's buttons, double-click) --------
    QMenu* soundMenu() const { return soundMenu_; }
    // Brings the menu up to date for the row under it and the selection (its `aboutToShow`).
    void rebuildSoundMenu();
    void previewSelected();
    void findSimilar();
    void editInStudio();
    void rename();
    void duplicate();
    void tag();
    void removeTag();
    void addProject();
    void removeFromProject();
    // The represented object of a pool item: a pool id as text; anything else does nothing.
    void movePool(const QVariant& object);
    void moveToNewPool();
    void sendAE();
    void sendPremiere();
    // The represented object of a Direct Drop item: Final Cut Pro, CapCut and DaVinci Resolve send.
    void sendEditor(const QVariant& object);
    void reveal();
    void copyPath();
    void trash();
    void sendSelectedToDefaultEditor();
    void sendSelectedToDestination(NativeEditorDestination destination);

    // What the page asks and shows through; tests answer in the user's place.
    struct Prompts {
        std::function<int(const NativeAlert& alert)> presentAlert;
        std::function<std::optional<QString>(const QString& message, const QString& value)> promptForText;
        std::function<void(const Failure& failure)> presentError;
        std::function<void(const std::vector<LibrarySnapshot::Item>& items)> addToProject;
        // Runs a drag of `data` and answers the operation it ended with.
        std::function<Qt::DropAction(std::unique_ptr<QMimeData> data)> runDrag;
    };
    void setPrompts(Prompts prompts);

    // ---- Drag and drop -------------------------------------------------------------------------
    // A drag from `row` (the pressed row): the rows it takes, their files, the folder access held and
    // the drag run; at its end the access is let go 10 s later and the drag recorded.
    void startDrag(int row);
    // The payload of a drag of `rows`; none when no row can give a file.
    std::unique_ptr<QMimeData> dragData(const std::vector<int>& rows);
    const std::vector<LibrarySnapshot::Item>& draggedItems() const { return draggedItems_; }
    // Browsing a folder takes no drop; any other view takes copies.
    bool validateDrop() const;
    bool acceptDrop(const QMimeData& data);

private:
    void buildInterface();
    void buildColumns();
    void buildOptionsBar();
    void buildSplit();
    void updateClearFilterTitle(bool similarView);
    void updateStatus(bool pending, bool rowsPresent, bool closeMatch, std::optional<int> matchCount,
                      int rowsPackCount);
    void updateInspector();
    void reloadTable();
    void placeCellsOnce();
    void updateRowRules();
    void selectRows(const std::vector<int>& rows);
    std::vector<int> rowsForSelection() const;
    std::vector<int> tableSelectedRows() const;
    void tableSelectionDidChange(int newestSelectedRow);
    void viewportChanged();
    void startDownloadListing(std::int64_t revision);
    QWidget* makeCell(int column);
    void fillCell(QWidget& cell, int row, int column,
                  const std::map<std::string, std::vector<std::string>>& tags);
    void fillGroupCell(QWidget& cell, int row);
    void playRow(const LibrarySnapshot::Item& item, std::optional<double> start);
    void selectOnly(const std::string& id);
    void showEmptyViewAction();
    void buildSoundMenu();
    void runFileAction(bool trash);
    std::optional<QString> askText(const QString& message, const QString& value);
    int askAlert(const NativeAlert& alert);
    void tableDoubleClicked(int row);
    void endDrag(Qt::DropAction action);

    NativeLibraryModel& model_;
    MainQueue& mainQueue_;

    // Rows and what the last refresh showed.
    ExplorerRowList displayed_;
    bool updating_ = false;
    bool layingOutColumns_ = false;
    bool placingCells_ = false;
    bool placeCellsAgain_ = false;
    std::string renderSignature_;
    std::string renderedContent_;
    ExplorerRowList rendered_; // the rows at the last table reload
    // `displayed_` kept in the library, worked out ahead while it shows a long list of search rows.
    std::shared_ptr<const ExplorerPreparedRows> preparedRows_;
    // Shared between the two, so keeping what the last reload showed copies nothing.
    std::shared_ptr<const Reasons> renderedReasons_;
    std::shared_ptr<const Reasons> rowReasons_;
    std::int64_t renderedPeaks_ = -1;
    std::int64_t downloadsRevision_ = -1;
    std::map<std::string, DownloadRecord> downloadRecords_;
    std::optional<ExplorerColumnSort> sort_;
    std::optional<std::optional<ExplorerColumnSort>> sortBeforeSimilarity_;
    // Back from a similar-sounds list: the sound whose list it was, brought into view once the list
    // returned to shows it; that list's filter and query, once it is known.
    struct ReturnRow {
        std::string id;
        std::optional<std::pair<std::string, std::string>> list;
    };
    std::optional<ReturnRow> returnRow_;
    void revealReturnRow(bool searchPending);
    bool sidebarVisible_ = true;
    std::optional<int> clickedRow_;
    SearchSource searchSource_;
    int tableReloads_ = 0;
    int visibleReloads_ = 0;
    int downloadListings_ = 0;

    // Views: the root owns the rest.
    std::unique_ptr<QWidget> root_;
    NativeExplorerTableView* table_ = nullptr;
    NativeExplorerTableModel* tableModel_ = nullptr;
    NativeTableScrollView* listScroll_ = nullptr;
    NativeExplorerEmptyView* emptyView_ = nullptr;
    NativeSearchKindSwitch* searchKind_ = nullptr;
    NativePopup* searchSort_ = nullptr;
    NativeInformationBadge* resultCount_ = nullptr;
    NativeInformationBadge* selectionCount_ = nullptr;
    NativeButton* detailsButton_ = nullptr;
    NativeButton* clearFilter_ = nullptr;
    NativeButton* audioIndexButton_ = nullptr;
    NativeButton* optionsButton_ = nullptr;
    NativeButton* addSoundsButton_ = nullptr;
    NativeActionBar* optionsBar_ = nullptr;
    NativePanelSplitView* split_ = nullptr;
    NativeSurface* inspectorPane_ = nullptr;
    NativeExplorerInspector* inspector_ = nullptr;
    std::string inspectorSignature_;
    int inspectorUpdates_ = 0;
    QMenu* soundMenu_ = nullptr;
    Prompts prompts_;
    // The drag under way: its sounds and the source folder's access (ended 10 s after the drag).
    std::vector<LibrarySnapshot::Item> draggedItems_;
    std::vector<LibrarySnapshot::Item> dragPayloadItems_;
    std::optional<FolderAccessScope> dragRoot_;

    // Cell views: those standing on cells now, and spare ones per column (index 11: group headers).
    std::map<std::pair<int, int>, QWidget*> placedCells_;
    std::array<std::vector<QWidget*>, kExplorerColumnCount + 1> spareCells_;
};

} // namespace zav
