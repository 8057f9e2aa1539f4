#pragma once

#include "controls/ErrorPresentation.h"
#include "platform/MainQueue.h"
#include "shell/WorkspacePages.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QBoxLayout;
class QCompleter;
class QHBoxLayout;
class QKeyEvent;
class QSplitter;
class QStringListModel;

namespace zav {

class Failure;
class NativeButton;
class NativeLabel;
class NativeLibraryModel;
class NativeSearchField;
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

    // ---- Hooks -------------------------------------------------------------------------------------

    std::function<void()> onStartOver;
    // The Add sounds command's work (an open panel for sound files, then the library's import).
    std::function<void()> onAddSoundsCommand;
    // Something menu items depend on changed (screen, search field, selection, key window).
    std::function<void()> onCommandStateChange;
    // The user closed the workspace window.
    std::function<void()> onWindowClose;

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
    NativeButton* activityCard_ = nullptr;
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
};

} // namespace zav
