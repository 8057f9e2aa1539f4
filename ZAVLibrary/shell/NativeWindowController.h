#pragma once

#include "controls/dialogs/ErrorPresentation.h"
#include "model/NativeEditorDestination.h"
#include "model/PreviewRequest.h"
#include "pages/host/WorkspacePages.h"
#include "platform/MainQueue.h"
#include "platform/Task.h"
#include "shell/NativeTabs.h"
#include "shell/WorkspaceSidebar.h"
#include "shell/WorkspaceTabs.h"
#include "storage/library/LibrarySnapshot.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QBoxLayout;
class QCompleter;
class QMenu;
class QSpacerItem;
class QVariantAnimation;
class QHBoxLayout;
class QKeyEvent;
class QSplitter;
class QStringListModel;

namespace zav {

class Failure;
class NativeButton;
class NativeLabel;
class NativeAlert;
class NativeLibraryModel;
class NativeOutlineView;
class NativePlayerDock;
class NativePlayerSendButton;
class NativePlayerSurface;
class NativeSearchField;
class RegionFilePicker;
class SoundFXPanel;
struct NativeFXSettings;
struct PlayerPanelParts;
struct SidebarCellContent;
class NativeSlidingSegments;
class NativeSourceButton;
class NativeSurface;
class UndoStack;
class UserDefaults;

// The one workspace window: a main window with the desktop's own decorations, whose Undo and Redo act
// on the library's edit history.
class NativeWorkspaceWindow final : public QMainWindow {
    Q_OBJECT

public:
    explicit NativeWorkspaceWindow(UndoStack& undo);

    UndoStack& workspaceUndoManager() const { return undo_; }

    // Called when the user closes the window (the window only hides; the controller keeps it).
    std::function<void()> onClose;
    // Called after the window moved or changed size.
    std::function<void()> onFrameChange;

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    UndoStack& undo_;
};

// The controller of the workspace window and of everything in it: the sidebar with its screen buttons,
// the header with the screen's title, actions and search field, the page host with one page per screen,
// the toast stack, the window's keys and its appearance. It follows the library model through its
// change callbacks and shows each new notice of the activity center once. Everything it hands out
// holds it weakly. Main thread only.
class NativeWindowController final : public QObject, public ErrorNoticeTarget {
    Q_OBJECT

public:
    struct Options {
        // Whether the window frame and the sidebar split are restored and saved.
        bool persistsLayout = true;
        QString windowAutosaveName = QStringLiteral("ZAVLibraryNativeWindow");
        std::optional<QString> sidebarAutosaveName = QStringLiteral("ZAVNativeSidebar");
        // Where layouts and recent searches are kept; none: the standard user defaults.
        UserDefaults* defaults = nullptr;
        // Whether the process runs interactively (pages are preloaded only then); none: not a test run.
        std::optional<bool> interactive;
    };

    // One row of the screen table: id, title and symbol.
    struct ScreenRow {
        QString id;
        QString title;
        QString symbol;
    };

    static constexpr int kWindowWidth = 1360;
    static constexpr int kWindowHeight = 840;
    static constexpr int kMinimumWidth = 900;
    static constexpr int kMinimumHeight = 580;
    static constexpr int kSidebarMinimum = 220;
    static constexpr int kSidebarMaximum = 280;
    static constexpr double kSearchPause = 0.15;
    static constexpr int kCompletionLimit = 8;
    static inline const QString kSearchesAutosaveName = QStringLiteral("ZAVNativeSearches");
    static constexpr int kRecentSearchLimit = 10;

    NativeWindowController(std::shared_ptr<NativeLibraryModel> model, MainQueue& mainQueue,
                           WorkspacePageFactory pages, Options options);
    ~NativeWindowController() override;

    NativeWorkspaceWindow& window() const { return *window_; }
    NativeLibraryModel& model() const { return *model_; }
    // How the window makes its pages, as it was given.
    const WorkspacePageFactory& pageFactory() const { return factory_; }
    const std::shared_ptr<NativeLibraryModel>& sharedModel() const { return model_; }

    // ---- Construction's small operations ------------------------------------------------------------

    // The Add sounds command: an open panel for sound files, handed to the library's import. Off until
    // the library can import sounds (`canAddSounds`).
    void addSounds();
    static bool canAddSounds() { return true; }
    void showAllSounds();
    void followSimilarNavigation();
    // Refreshes everything the workspace shows.
    void refreshWorkspace();
    void toggleSidebarAnimated();
    bool sidebarCollapsed() const;
    // Where the sidebar is going: while it moves, the end of its motion; else whether it is collapsed.
    bool sidebarEndsCollapsed() const;
    void navigate(const QString& screenID, bool commandHeld = false);
    bool canShowPromptNow() const;

    // ---- Screens ------------------------------------------------------------------------------------

    // The screens of the sidebar and the tabs: the screen table without "voice".
    static const std::vector<ScreenRow>& visibleScreens();
    static bool isQueryScreen(const QString& screenID);
    static bool hidesSearchField(const QString& screenID);
    static QString placeholderForScreen(const QString& screenID);

    // Switches to a screen; unknown ids, "voice" and "studio" while Studio is off change nothing.
    void showScreen(const QString& screenID);
    void refreshCurrentScreen();
    void showSettings();
    bool hasOpenProject() const;
    void showProjectSounds(const QString& projectID);
    void revealSound(const QString& soundID);
    // A direct command's failure as a failure notice (a toast) of the workspace.
    void postErrorNotice(const Failure& failure);

    const QString& screen() const { return screen_; }
    WorkspacePage* page(const QString& screenID) const;
    WorkspacePage* currentPage() const { return currentPage_; }
    QString titleText() const;
    QString titleToolTip() const;
    bool titleHidden() const;
    bool headerActionsHidden() const;
    QWidget& headerActions() const { return *headerAccessory_; }
    NativeButton* navigationButton(const QString& screenID) const;
    NativeSlidingSegments& guideBar() const { return *guideBar_; }
    NativeButton& revealSidebarButton() const { return *revealSidebar_; }
    int tabStripLeading() const { return tabStripLeading_; }
    const std::vector<QString>& prewarmQueue() const { return prewarmQueue_; }
    NativeSourceButton& sourceButton() const { return *sourceButton_; }
    // The header's "Gather sounds…" button, shown on the Explorer screen.
    void setGatherButton(NativeButton* button);
    MainQueue& mainQueue() const { return mainQueue_; }
    void setWelcomeTourShowing(bool showing) { welcomeTourShowing_ = showing; }

    // ---- Start-up and shutdown --------------------------------------------------------------------

    void beginLibraryWork();
    // Stops everything the window started; the AI connection's server is told to stop on every call,
    // everything else happens once.
    void shutdown();
    bool isShuttingDown() const { return shuttingDown_; }
    int aiServerStops() const { return aiServerStops_; }

    // ---- Keys and model notices -------------------------------------------------------------------

    // The window's single keys. `receiver` is the object the key event is delivered to; only the first
    // delivery (to the focus widget, or to the window when nothing has focus) is looked at. True when
    // the key was handled (and is consumed).
    bool handleWorkspaceKey(QKeyEvent& event, QObject* receiver);
    void focusSearch();
    void scheduleRefresh();
    bool refreshPending() const { return !refreshTask_.isCancelled(); }
    void postStatusNotice();
    void showLatestNotice();
    // Takes back the card of a status notice whose condition has ended (the source folder asked for has
    // been chosen), so that it does not stay over the page saying what is no longer so.
    void withdrawEndedNotices();
    WorkspaceToasts& toasts() const { return *toasts_; }

    // ---- Header search field -------------------------------------------------------------------------

    NativeSearchField& searchField() const { return *search_; }
    bool searchFieldHidden() const;
    // The text of the field changed by the user.
    void searchTextDidChange();
    void submitSearch();
    // Escape and Return in the field; true when handled.
    bool searchFieldCommand(int key);
    bool searchPending() const { return !searchTask_.isCancelled(); }
    const std::map<QString, QString>& rememberedQueries() const { return queries_; }
    // The completions of a partial word on the Explorer: the library's completion words that begin with
    // it (lower-cased), most frequent first, at most 8. Empty on other screens.
    QStringList completions(const QString& partialWord);
    // Opens the list of completions for the word before the cursor.
    void showCompletions();
    QStringList recentSearches() const;

    // ---- Appearance ---------------------------------------------------------------------------------

    void applyAppearance();
    // The desktop's appearance changed (light or dark, increased contrast).
    void systemAppearanceChanged();
    // How often the sidebar was rebuilt and every window repainted by the appearance.
    int sidebarRebuilds() const { return sidebarRebuilds_; }
    int appearanceRepaints() const { return appearanceRepaints_; }
    int workspaceRefreshes() const { return workspaceRefreshes_; }

    // ---- Tabs (WorkspaceTabs.cpp) ------------------------------------------------------------------

    const std::vector<NativeWorkspaceTab>& tabs() const { return tabs_; }
    int activeTab() const { return activeTab_; }
    NativeTabStrip& tabStrip() const { return *tabStrip_; }
    NativeTabSurface& tabSurface() const { return *tabSurface_; }
    void selectTab(int index);
    void newTab();
    // Closes a tab (never the last); the last Studio tab lets Studio confirm first.
    void closeTab(int index);
    void removeTab(int index);
    void moveTab(int from, int to);
    void restoreTabs();
    // Records the current place into the active tab; writes the keys only when something changed.
    void syncActiveTab();
    std::vector<NativeTabStrip::Item> tabItems();
    // With Ctrl held, copies the active tab right after itself and makes the copy active. True when copied.
    bool duplicateTabForCommandClick(bool commandHeld);
    void studioAvailabilityChanged(bool enabled);
    // Makes the Studio page anew (a closed Studio tab's page is not kept); nothing while Studio shows.
    void rebuildStudioPage();
    // Shows Studio and opens the library sound there as a new Studio sound.
    void editInStudio(const LibrarySnapshot::Item& item);
    void syncSidebarSelection();

    // ---- Sidebar (WorkspaceSidebar.cpp) ---------------------------------------------------------------

    NativeOutlineView& sidebarOutline() const { return *outline_; }
    NativeSidebarModel& sidebarModel() const { return *sidebarModel_; }
    QMenu& sidebarMenu() const { return *sidebarMenu_; }
    void refreshSidebarCounts();
    std::set<std::string> expandedSidebarIDs() const;
    void saveExpandedSidebarIDs(const std::set<std::string>& ids);
    bool sidebarPoolCountsPending() const { return sidebarPoolCountsPending_; }
    // The count a row's cell shows; none when it shows none.
    std::optional<std::int64_t> sidebarCountShown(const QString& id) const;
    QString filterTitle(const QString& filter);
    QColor projectColor(const QString& projectID);
    std::pair<QString, QImage> tabPresentation(const NativeWorkspaceTab& tab);
    SidebarCellContent sidebarCellContent(const NativeSidebarItem& item);
    // A click on a row (group rows toggle unless the click hits their chevron).
    void sidebarClicked(const QModelIndex& index, QPoint viewportPoint);
    void sidebarExpansionChanged(const QModelIndex& index, bool expanded);
    void sidebarSelectionChanged(bool commandHeld);
    // Sounds dropped on a project row: adds the ones in the library as its cues.
    bool dropSoundsOnProject(const NativeSidebarItem& project, const std::vector<std::string>& ids);
    void rebuildSidebarMenu(QMenu& menu);
    void toggleWorkingProject(const QVariant& object);
    void openProjectPage(const QVariant& object);
    void changePoolView(const QVariant& object);
    void colourSidebarPool(const QVariant& object);
    void newSidebarPool(const QVariant& object);
    void deleteSidebarPool(const QVariant& object);
    void editSidebarPool(const QVariant& object);
    void renameSidebarTag(const QVariant& object);
    void deleteSidebarTag(const QVariant& object);

    // ---- Player dock (WorkspacePlayer.cpp) -------------------------------------------------------------

    NativePlayerDock* playerDock() const { return dock_; }
    const PlayerPanelParts& playerParts() const { return *playerParts_; }
    bool playerVisible() const { return playerVisible_; }
    int transportTimeWrites() const { return transportTimeWrites_; }
    void refreshPlayer();
    void refreshTransport();
    void updatePlayerVisibility();
    void setPlayerExpanded(bool expanded, bool animated, double duration);
    void configureSendButton(NativeEditorDestination destination, NativePlayerSendButton& button);
    void setLoop(bool on);
    void setPreviewVolume(double value);
    void sendFromPlayer();
    void sendToDestination(NativeEditorDestination destination);
    // Entry 0 is all channels, entry k channel k − 1.
    void chooseChannel(int entry);
    void seekFromWaveform(double seconds);
    void setRegionFromWaveform(std::optional<SoundRegion> region);
    void clearRegion();
    void saveRegion();
    void showSoundFX();
    void addTagFromPlayer();
    const std::vector<Job<void>>& regionSaves() const { return saveTasks_; }

    // ---- Seams the commands ask through (tests replace them) --------------------------------------------

    std::function<std::optional<QString>(const QString& message, const QString& initial)> askForText;
    std::function<int(const NativeAlert&)> askAlert;
    std::function<void(const Failure&)> presentFailure;
    std::function<void(int sound)> onFeedback; // the feedback sound a command played (for tests)
    std::shared_ptr<RegionFilePicker> regionPicker;
    std::shared_ptr<SoundFXPanel> soundFX;
    // The pool board's edit and delete dialogs.
    class PoolBoard {
    public:
        virtual ~PoolBoard() = default;
        virtual void editPool(const QString& poolID) = 0;
        virtual void confirmDeletePool(const QString& poolID) = 0;
    };
    std::shared_ptr<PoolBoard> poolBoard;

    // ---- Hooks -------------------------------------------------------------------------------------

    std::function<void()> onStartOver;
    // The Add sounds command's work (an open panel for sound files, then the library's import).
    std::function<void()> onAddSoundsCommand;
    // Studio's last tab was closed (after Studio agreed).
    std::function<void()> onStudioTabClosed;
    // Something menu items depend on changed (screen, search field, selection, key window).
    std::function<void()> onCommandStateChange;
    // The user closed the workspace window.
    std::function<void()> onWindowClose;
    // The settings page was made (on first need); its owner fills in the page's callbacks.
    std::function<void(SettingsPage&)> onSettingsPageMade;

    // ErrorNoticeTarget
    QWidget* noticeWindow() const override;
    void postErrorNotice(const QString& text) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    QWidget* makeSidebar();
    QWidget* makeHeaderRow();
    QWidget* makeNavigationStack();
    QWidget* makeContent();
    void restoreFrame();
    void saveFrame();
    void saveSplit();
    void layoutOverlays();
    void updateSidebarChrome();
    void updateNavigationAndTitle();
    void refreshSidebar();
    void ensureSettingsPage();
    void ensureActivityPage();
    void attachPage(WorkspacePage& page);
    void schedulePagePrewarm(double delay);
    void prewarmNextPage();
    void rememberSearch(const QString& text);
    void noteCommandStateChange();
    void setModelQuery(const QString& text);
    const std::vector<std::string>& completionVocabulary();
    std::function<void()> weakly(void (NativeWindowController::*method)());

    std::shared_ptr<NativeLibraryModel> model_;
    MainQueue& mainQueue_;
    WorkspacePageFactory factory_;
    Options options_;
    UserDefaults& defaults_;
    bool interactive_ = true;

    std::unique_ptr<NativeWorkspaceWindow> window_;
    QSplitter* split_ = nullptr;
    QWidget* sidebar_ = nullptr;
    NativeSurface* pageSurface_ = nullptr;
    QWidget* pageHost_ = nullptr;
    QWidget* headerRow_ = nullptr;
    QWidget* headerAccessory_ = nullptr;
    QHBoxLayout* headerAccessoryLayout_ = nullptr;
    QWidget* tabRow_ = nullptr;
    QBoxLayout* tabRowLayout_ = nullptr;
    NativeLabel* destinationLabel_ = nullptr;
    NativeSearchField* search_ = nullptr;
    NativeButton* revealSidebar_ = nullptr;
    NativeButton* gatherButton_ = nullptr;
    NativeSourceButton* sourceButton_ = nullptr;
    // The activity pill, a child of the sidebar (none when the factory makes none); its widget, watched.
    ActivitySidebarPill* activityCard_ = nullptr;
    QPointer<QWidget> activityCardView_;
    NativeSlidingSegments* guideBar_ = nullptr;
    QCompleter* completer_ = nullptr;
    QStringListModel* completionModel_ = nullptr;
    std::map<QString, NativeButton*> navigation_;

    std::map<QString, std::unique_ptr<WorkspacePage>> pages_;
    ExplorerPage* explorer_ = nullptr;
    SettingsPage* settings_ = nullptr;
    ActivityPage* activityLog_ = nullptr;
    std::unique_ptr<WorkspaceToasts> toasts_;

    QString screen_ = QStringLiteral("explorer");
    WorkspacePage* currentPage_ = nullptr;
    std::map<QString, QString> queries_;
    std::optional<QString> screenBeforeSimilarity_;
    std::vector<QString> prewarmQueue_;
    int tabStripLeading_ = 0;
    int expandedSidebarWidth_ = 240;
    bool welcomeTourShowing_ = false;

    TimerHandle searchTask_;
    TimerHandle refreshTask_;
    TimerHandle prewarmTask_;
    TimerHandle frameSave_;
    MainQueue::Clock::time_point lastInput_{};

    std::int64_t lastStatusRevision_ = -1;
    std::optional<std::string> lastNoticeID_;
    // The notice posted from a status text that names a condition, while it may still show.
    std::optional<NativeActivityCenter::Notice> conditionNotice_;
    std::optional<std::filesystem::path> conditionRoot_; // the source folder when it was posted
    std::shared_ptr<int> observerToken_ = std::make_shared<int>(0);

    bool appearanceApplied_ = false;
    std::optional<int> lastSystemAppearance_;
    bool observingSystemAppearance_ = false;
    std::string sidebarSignature_;
    int sidebarRebuilds_ = 0;
    int appearanceRepaints_ = 0;
    int workspaceRefreshes_ = 0;

    std::optional<std::int64_t> vocabularyRevision_;
    std::vector<std::string> vocabulary_;

    bool shuttingDown_ = false;
    int aiServerStops_ = 0;
    bool keyMonitorInstalled_ = false;

    // Tabs, sidebar and player dock.
    QWidget* wrapPageWithDock(QWidget* pageHost);
    QWidget* makeTabStrip();
    QWidget* makeSidebarOutline(); // the outline in the sidebar's scroll view
    void installChromeDefaults();
    void writeTabs();
    void restoreSidebarExpansion(const SidebarItems& items);
    void installSidebarCells(const QModelIndex& parent);
    std::optional<std::int64_t> sidebarCount(const QString& id);
    // Takes the pool counts from the model's grouping for its current stamp (pending while a large
    // library is grouped); whether what the pool rows show changes.
    bool updateAutomaticSidebarCounts();
    void refreshSidebarPoolCounts();
    void refreshSidebarCellCount(const QModelIndex& index);
    void playFeedback(int sound);
    NativePlayerSurface* makePlayerPanel();
    std::optional<QString> transportIdentity() const;
    std::vector<LibrarySnapshot::Item> soundsToSend() const;
    std::optional<LibrarySnapshot::Item> playerSound() const;
    std::function<void()> weaklyDo(std::function<void(NativeWindowController&)> work);
    static Task<void> runRegionSave(QPointer<NativeWindowController> self, LibrarySnapshot::Item sound,
                                    SoundRegion region, NativeFXSettings settings, std::filesystem::path file,
                                    std::string activityID);

    std::vector<NativeWorkspaceTab> tabs_{NativeWorkspaceTab::defaultTab()};
    int activeTab_ = 0;
    bool restoringTabs_ = false;
    NativeTabStrip* tabStrip_ = nullptr;
    NativeTabSurface* tabSurface_ = nullptr;

    NativeOutlineView* outline_ = nullptr;
    NativeSidebarModel* sidebarModel_ = nullptr;
    QMenu* sidebarMenu_ = nullptr;
    std::string sidebarStructureRevision_;
    std::map<std::string, std::int64_t> sidebarCounts_;
    bool sidebarPoolCountsPending_ = false;
    std::optional<std::pair<std::string, std::map<std::string, std::int64_t>>> automaticSidebarCounts_;
    bool refreshingSidebar_ = false;

    NativePlayerSurface* player_ = nullptr;
    NativePlayerDock* dock_ = nullptr;
    QWidget* dockContainer_ = nullptr;
    QSpacerItem* dockGap_ = nullptr;
    QSpacerItem* dockBottom_ = nullptr;
    QPointer<QVariantAnimation> dockAnimation_;
    // The sidebar's running show or hide, and the width it goes to: a toggle meanwhile turns it back.
    QPointer<QVariantAnimation> sidebarAnimation_;
    int sidebarTargetWidth_ = 0;
    std::unique_ptr<PlayerPanelParts> playerParts_;
    bool playerVisible_ = false;
    TimerHandle playerHideTask_;
    std::optional<QString> transportID_;
    bool transportInitialized_ = false;
    std::optional<bool> transportPlaying_;
    QString transportTime_;
    int transportTimeWrites_ = 0;
    std::vector<Job<void>> saveTasks_;
};

} // namespace zav
