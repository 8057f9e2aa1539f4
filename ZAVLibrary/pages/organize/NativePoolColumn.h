#pragma once

#include "delivery/NativeFileDragItem.h"
#include "platform/FolderBookmark.h"
#include "storage/library/LibrarySnapshot.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class QAbstractScrollArea;
class QMenu;
class QMimeData;

// One column of the Organize board: a pool, or a folder of the library ("folder:" and its path). The
// board lays out its lane, gives it a presentation (header, count and a table of sound cards) while the
// lane is near the visible part of the board, hands it the column's sounds and asks it to show the
// selection. Presentations of columns that scroll away are parked in the page's reuse pool and handed
// to the next column that needs one. Selecting cards selects those sounds everywhere in the
// application. Main thread only.
namespace zav {

class MainQueue;
class NativeLabel;
class NativeLibraryModel;
class NativePoolIconButton;
class NativePoolPresentationReuse;
class NativePoolSoundCell;
class NativePoolTableCoordinator;
class NativePoolTableView;
class NativeSurface;
class NativeTableScrollView;
struct PoolBoardPrompts;

class NativePoolColumn final : public QObject {
    Q_OBJECT

public:
    // The heavy views of a column; built once, then bound to one column after another.
    struct Presentation {
        Presentation() = default;
        Presentation(const Presentation&) = delete;
        Presentation& operator=(const Presentation&) = delete;
        ~Presentation();

        QPointer<QWidget> body; // owns every view below
        NativePoolTableCoordinator* source = nullptr;
        NativePoolTableView* table = nullptr;
        std::vector<QPointer<NativePoolSoundCell>> cards; // every card made for this table
        bool rowsReady = false;
        NativeLabel* heading = nullptr;
        QWidget* marker = nullptr;
        NativeSurface* pill = nullptr;
        NativeLabel* count = nullptr;
        NativeTableScrollView* scroll = nullptr;
        NativePoolIconButton* edit = nullptr;
        QMenu* soundMenu = nullptr;      // "Sound actions", rebuilt each time it opens
        QWidget* dropHighlight = nullptr; // shown while the column is a drop's target
    };

    NativePoolColumn(NativeLibraryModel& model, std::string pool, MainQueue& queue, QObject* parent = nullptr);
    ~NativePoolColumn() override;

    const std::string& pool() const { return pool_; }
    bool isFolderColumn() const;

    // The column's lane, made on the first call; it lives as long as the column.
    QWidget& view();
    bool isViewLoaded() const { return !lane_.isNull(); }

    const std::vector<LibrarySnapshot::Item>& rows() const { return rows_; }
    const std::unordered_map<std::string_view, int>& positionsByID() const { return positionsByID_; }
    const std::string& contentRevision() const { return contentRevision_; }
    bool hasPresentation() const { return presentation_ != nullptr; }
    Presentation* presentation() const { return presentation_.get(); }
    // How many presentations this column built itself (not taken from the reuse pool).
    std::size_t presentationsMade() const { return presentationsMade_; }
    // How many refreshes counted as a change of rows.
    std::size_t rowChanges() const { return rowChanges_; }

    // Gives the column a presentation: a parked one from the reuse pool, or a new one.
    void ensurePresentation();
    // true: as `ensurePresentation`. false: saves the scroll position, unbinds the cards and parks the
    // presentation, unless the column is the source of a running drag or the keyboard focus lies inside.
    void setPresented(bool presented);
    // After a layout pass of the column's scroll view (forced by the board preparation).
    void viewportDidLayout(bool force);
    // Shows the model's selection in the table and on the cards in view.
    void applySelection();
    // Takes the table's selection into the model (a Ctrl-click adds this column's to the others').
    void syncSelectionToModel();
    // Shows `rows`; without rows, works them out from the model.
    void refreshRows(const std::vector<LibrarySnapshot::Item>& rows);
    void refreshRows();
    // As `refreshRows(rows)`, taking the list over instead of copying it.
    void takeRows(std::vector<LibrarySnapshot::Item>&& rows);
    // Reconfigures cards whose row's sound changed (every card when forced).
    void refreshVisibleCards(bool force);
    // Grows or shrinks the table at its end to the rows it may show.
    void applyRowChanges();
    // Previews the table's selected sound.
    void preview();
    // The header button: reveals the folder of a folder column (nothing without a library folder), or
    // shows a pool's menu below the button. True when the file manager was asked or the menu opened.
    bool poolAction();

    // ---- Pool editing: the header menu and its actions --------------------------------------------
    // The pool menu, made on first use and kept for the column's life.
    QMenu& poolMenu();
    void editPoolFromMenu();
    void newPoolFromMenu();
    void deletePoolFromMenu();
    // The "Edit pool" dialog (nothing for a folder column).
    void editPool();

    // ---- Sound actions: the table's context menu over the model's selection ------------------------
    // Rebuilds `menu` for the row under the pointer (selecting it alone when it is not selected).
    void rebuildSoundMenu(QMenu& menu);
    void tagSelection();
    void removeSelectionTag();
    void addSelection();
    void copySelection();
    // Sends the selection to the editor whose stored value `object` holds; anything else is ignored.
    void sendSelection(const QVariant& object);
    void clearSelection();

    // ---- Drag and drop ----------------------------------------------------------------------------
    // The dragged item for `row`: the row's file as the model prepares it (together with the whole
    // selection when the row is selected); none when the row is out of range or its file is not ready.
    std::optional<NativeFileDragItem> dragWriter(int row);
    // Runs an outgoing drag of `row` (and the selection when it holds the row).
    void startSoundDrag(int row);
    void beginSoundDrag();
    void endSoundDrag();
    // Whether an incoming drag of sound ids may move into this column: never for a folder column.
    bool validateSoundDrop();
    // Moves the dragged sounds the library holds into this pool as one undoable step. False (nothing
    // changes) for a folder column or a drag without such sounds.
    bool acceptSoundDrop(const QMimeData& data);
    // Shows or hides the column's drop-target highlight.
    void setDropTargeted(bool targeted);
    bool isDropTargeted() const;
    bool holdsDragRoot() const { return dragRoot_.isActive(); }

    // The table's questions, answered for this column.
    int rowCount() const;
    NativePoolSoundCell* cardForRow(int row);

    // Texts as the header shows them now.
    QString countText() const;
    QString countToolTip() const;

    std::function<void()> onSelectionChanged;
    std::function<void()> onInteractionEnded;
    QPointer<QAbstractScrollArea> horizontalScrollTarget;
    QPointer<QAbstractScrollArea> boardScroll; // the board the column stands on, for its visible part
    NativePoolPresentationReuse* presentationReuse = nullptr;
    bool announcesLoading = false; // the first column of a board that had none announces its loading
    bool preparingRows = false;    // the board has not grouped the column's sounds yet
    bool draggingSource = false;   // a drag from the column runs
    const PoolBoardPrompts* prompts = nullptr; // the board's questions (none: the application's own)
    // Runs a drag with `data` offering `actions` (preferring `preferred`) and answers what the drop did;
    // unset: a QDrag from the table.
    std::function<Qt::DropAction(std::unique_ptr<QMimeData> data, Qt::DropActions actions,
                                 Qt::DropAction preferred)>
        runDrag;
    QPoint savedScrollOrigin;
    std::optional<QPoint> pendingScrollRestoration;

private:
    std::unique_ptr<Presentation> buildPresentation();
    void bind(Presentation& presentation);
    void updateHeader();
    void applyOverlayAndEmptyText();
    bool laneInBoardView() const;
    const PoolBoardPrompts& boardPrompts() const;
    // Makes `ids` the model's selection, tells the model's observers, then shows it here.
    void publishSelection(std::vector<std::string> order, std::set<std::string> ids);
    // The sounds a drag of `row` prepares: the selected rows in order when `row` is one of them.
    std::vector<LibrarySnapshot::Item> dragSounds(int row) const;

    NativeLibraryModel& model_;
    std::string pool_;
    MainQueue& queue_;
    std::vector<LibrarySnapshot::Item> rows_;
    std::unordered_map<std::string_view, int> positionsByID_; // keys are the ids in `rows_`
    bool positionsStale_ = true;
    bool refreshing_ = false;
    std::string contentRevision_;
    QPointer<QWidget> lane_;
    std::unique_ptr<Presentation> presentation_;
    std::size_t presentationsMade_ = 0;
    std::size_t rowChanges_ = 0;
    std::unique_ptr<QMenu> poolMenu_;
    FolderAccessScope dragRoot_;
};

// The highlight of a column that is a drop's target: an accent outline and wash over `over` (a sibling
// in `parent`), following its geometry; it takes no clicks.
QWidget* makePoolDropHighlight(QWidget& over, QWidget* parent);

// The page's pool of parked presentations: at most 8 wait, hidden, for the next column that needs one;
// beyond that a parked presentation is dropped. Main thread only.
class NativePoolPresentationReuse final {
public:
    static constexpr std::size_t kLimit = 8;

    NativePoolPresentationReuse();
    ~NativePoolPresentationReuse();
    NativePoolPresentationReuse(const NativePoolPresentationReuse&) = delete;
    NativePoolPresentationReuse& operator=(const NativePoolPresentationReuse&) = delete;

    void park(std::unique_ptr<NativePoolColumn::Presentation> presentation);
    // The last parked presentation, or none.
    std::unique_ptr<NativePoolColumn::Presentation> take();

    QWidget& parking() const { return *parking_; }
    std::size_t parkedCount() const { return presentations_.size(); }
    std::size_t reusedCount() const { return reusedCount_; }

private:
    std::unique_ptr<QWidget> parking_;
    std::vector<std::unique_ptr<NativePoolColumn::Presentation>> presentations_;
    std::size_t reusedCount_ = 0;
};

} // namespace zav
