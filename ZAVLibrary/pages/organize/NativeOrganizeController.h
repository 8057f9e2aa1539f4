#pragma once

#include "controls/motion/NativeMotionPolicy.h"
#include "model/LibraryPools.h"
#include "pages/host/WorkspacePages.h"
#include "pages/organize/OrganizeBoardGeometry.h"
#include "pages/organize/PoolEditing.h"
#include "platform/Task.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <vector>

class QMimeData;

// The Organize page: the library as a sideways board of 280-point lanes, one per pool ("Auto-organized")
// or per folder of the library ("My folders"). It keeps one board per mode and shows the board of the
// model's mode; switching fades the boards, brings the lanes in one per frame and slides the header's
// controls to their new places. Only the columns in view hold presentations. Main thread only.
namespace zav {

class MainQueue;
class NativeButton;
class NativeControlCluster;
class NativeFrameTicker;
class NativeHorizontalScrollView;
class NativeInfoButton;
class NativeLibraryModel;
class NativeOrganizeLayoutView;
class NativeOrganizeScrollIndicator;
class NativePoolBoardView;
class NativePoolColumn;
class NativePoolPresentationReuse;
class NativePoolViewSwitch;
class NativeStackView;

class NativeOrganizeController final : public QObject, public OrganizePage {
    Q_OBJECT

public:
    // What the page asks of its surroundings; each may be unset.
    struct Hooks {
        // Asks for a text with `message` (none: cancelled). Unset: New pool is disabled.
        std::function<std::optional<QString>(const QString& message)> promptForText;
        // Runs the pool suggestions. Unset: Auto-organize is disabled and says so.
        std::function<void()> findNewPools;
        // The pool dialogs, the tag prompts and Add to project ask through these (unset: the
        // application's own alerts and colour chooser).
        std::function<int(const NativeAlert&)> present;
        std::function<std::optional<QColor>(const QColor& initial, QWidget* parent)> chooseColour;
        std::shared_ptr<AddToProjectPrompts> addToProject;
        // Runs a drag out of a column (unset: a QDrag); answers what the drop did.
        std::function<Qt::DropAction(std::unique_ptr<QMimeData> data, Qt::DropActions actions,
                                     Qt::DropAction preferred)>
            runDrag;
    };

    // One board per pool-view mode, made on first use and kept for the page's life.
    struct Arrangement {
        NativePoolBoardView* columns = nullptr;       // the scroll view's document
        NativeHorizontalScrollView* scroll = nullptr; // a child of the board host
        std::vector<NativePoolColumn*> boards;        // in the order of `ids`
        std::unordered_map<std::string, std::unique_ptr<NativePoolColumn>> byID;
        std::set<std::string> presented; // columns with a presentation standing on the board
        std::vector<std::string> ids;
        std::string renderSignature; // the board signature whose rows the columns show
        std::int64_t renderedPeaks = -1;
    };
    using Grouping = LibraryPools::Grouping;

    static inline const QString kSlideKey = QStringLiteral("nativeOrganizeToolbarSlide");
    static inline const QString kBoundsKey = QStringLiteral("nativeOrganizeToolbarBounds");

    NativeOrganizeController(NativeLibraryModel& model, MainQueue& mainQueue, Hooks hooks = {});
    ~NativeOrganizeController() override;

    // WorkspacePage
    QWidget& view() override;
    bool isViewLoaded() const override { return !root_.isNull(); }
    bool providesHeaderActions() const override { return true; }
    QWidget* headerActions() override;

    // Brings the page in line with the model; a missing motion is resolved per step.
    void refresh() override { refresh(std::nullopt); }
    // The window's pool commands: the edit dialog (a column made for the id only to run it), the delete
    // confirmation and the pool suggestions.
    void editPool(const QString& poolID) override;
    void confirmDeletePool(const QString& poolID) override;
    void findNewPools() override;
    const PoolBoardPrompts& prompts() const { return prompts_; }
    void refresh(std::optional<NativeMotionPolicy> motion);
    // The page state that depends on the mode and the library.
    void updateModeChrome(std::optional<NativeMotionPolicy> motion);
    // After each layout pass of the page view.
    void boardDidLayout();
    // Titles on the buttons, or icons only on a narrow page; set only when that flips.
    void updateToolbarTitles();
    void startPreparationIfNeeded();
    std::string boardSignature() const;

    // Boards, columns and the viewport.
    Arrangement& arrangementForMode(PoolBrowsingMode mode);
    Arrangement* existingArrangement(PoolBrowsingMode mode);
    Arrangement& currentArrangement();
    std::vector<std::string> columnIDs(PoolBrowsingMode mode);
    void applyColumnIDs(Arrangement& arrangement, std::vector<std::string> ids);
    std::unique_ptr<NativePoolColumn> makeColumn(const std::string& columnID, Arrangement& arrangement);
    void syncBoardSizes();
    void scheduleViewportUpdate();
    void runViewportUpdate();
    void updatePresentedColumns();
    // The grouped sounds of `mode` for the current signature; none while they are not ready.
    const Grouping* groupedItems(PoolBrowsingMode mode);

    // The board preparation: builds the board of the mode not shown in steps with 2 ms pauses (its
    // columns, rows and the presentations in view), then fills the spare cards. It ends at the first
    // failed check: cancelled, page gone or out of its window, signature changed, other mode shown.
    static Task<void> runPreparation(QPointer<NativeOrganizeController> page, std::string signature);
    const Job<void>& preparationTask() const { return preparationTask_; }
    const std::string& preparationSignature() const { return preparationSignature_; }
    std::size_t preparationsStarted() const { return preparationsStarted_; }
    // How many groupings were computed rather than taken from the cache.
    std::size_t groupingPasses() const { return groupingPasses_; }

    // The lane reveal after a board switch.
    void startLaneReveal(Arrangement& arrangement, NativeMotionPolicy::Mode mode, double duration);
    void stopLaneReveal();
    void revealNextLane();
    bool revealRunning() const { return laneReveal_ != nullptr; }
    const std::vector<QPointer<QWidget>>& waitingLanes() const { return waitingLanes_; }

    // The scroller above the board.
    void updateScrollIndicator(bool animated);
    void navigateBoard(double fraction);

    // The header's mode transition.
    void slideToolbar(QWidget& host, const NativeMotionPolicy& policy, PoolBrowsingMode mode, bool folders,
                      double duration);
    void applyToolbarMode(PoolBrowsingMode mode, bool folders, QWidget* host);

    // State and parts, for the window and for tests.
    std::optional<PoolBrowsingMode> currentMode() const { return currentMode_; }
    std::optional<PoolBrowsingMode> shownActionsMode() const { return shownActionsMode_; }
    std::optional<bool> compactToolbar() const { return compactToolbar_; }
    bool viewportUpdateQueued() const { return viewportUpdateQueued_; }
    std::size_t viewportUpdatesRun() const { return viewportUpdatesRun_; }
    const std::string& groupedSignature() const { return groupedSignature_; }
    std::size_t boardSwitches() const { return boardSwitches_; }
    NativeButton* autoOrganizeButton() const;
    NativeButton* newPoolButton() const;
    NativeButton* discoverButton() const;
    NativeInfoButton* organizerHint() const;
    NativeControlCluster* actionCluster() const;
    NativePoolViewSwitch* poolView() const;
    NativeStackView* emptyFolders() const;
    NativeOrganizeScrollIndicator* scrollIndicator() const;
    QWidget* boardHost() const;
    const Hooks& hooks() const { return hooks_; }
    // The parked presentations every column of the page takes from.
    NativePoolPresentationReuse& presentationReuse();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadView();
    void makeToolbar();
    void makeEmptyFolders();
    void newPool();
    void chooseSourceFolder();
    bool pageHidden() const;
    bool inWindow() const;
    void boardViewportChanged(NativeHorizontalScrollView* scroll);
    void syncBoardHeight(Arrangement& arrangement);
    bool preparationChecksPass(const std::stop_token& stop, const std::string& signature, PoolBrowsingMode other);
    QSize boardContentSize(Arrangement& arrangement) const;

    NativeLibraryModel& model_;
    MainQueue& mainQueue_;
    Hooks hooks_;
    PoolBoardPrompts prompts_;

    QPointer<NativeOrganizeLayoutView> root_;
    QPointer<NativeStackView> headerActions_;
    std::map<PoolBrowsingMode, Arrangement> arrangements_;
    std::optional<PoolBrowsingMode> currentMode_;
    bool updatingPresentations_ = false;
    bool viewportUpdateQueued_ = false;
    std::size_t viewportUpdatesRun_ = 0;
    std::string groupedSignature_;
    std::map<PoolBrowsingMode, Grouping> groupedCache_;
    bool groupedFromModel_ = false; // the automatic board read the model's grouping for this signature
    std::string preparationSignature_;
    Job<void> preparationTask_;
    std::size_t preparationsStarted_ = 0;
    std::size_t groupingPasses_ = 0;
    QPointer<QWidget> boardHost_;
    QPointer<NativeOrganizeScrollIndicator> scrollIndicator_;
    std::optional<PoolBrowsingMode> shownActionsMode_;
    QPointer<NativeButton> autoOrganize_;
    QPointer<NativeButton> newPoolButton_;
    QPointer<NativeButton> discoverButton_;
    QPointer<NativeInfoButton> organizerHint_;
    QPointer<NativeControlCluster> actionCluster_;
    QPointer<NativeStackView> actionWell_;
    QPointer<NativePoolViewSwitch> poolView_;
    QPointer<NativeStackView> emptyFolders_;
    std::optional<bool> compactToolbar_;
    std::vector<QPointer<QWidget>> waitingLanes_;
    std::unique_ptr<NativeFrameTicker> laneReveal_;
    std::uint64_t revealGeneration_ = 0;
    std::set<std::string> revealWanted_;
    std::size_t boardSwitches_ = 0;
    std::unique_ptr<NativePoolPresentationReuse> presentationReuse_;
};

// The left edge of `view` as drawn, in `reference`'s coordinates: its place plus the horizontal
// translation shown now by its layer and by those of its ancestors below `reference` (up to the top
// when `reference` is not an ancestor).
double presentedMinX(const QWidget& view, const QWidget& reference);

} // namespace zav
