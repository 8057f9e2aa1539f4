/*
 * Opens the window over the fixture's pages and checks how it routes screens, search text, the
 * sidebar, prompts and start-up work. Requests go in as direct calls, key presses or changes to
 * the model's filter; results are read from the window, from the model's query and filter, and
 * from the calls the fixture counts for a page. Delays are checked by advancing the fixture's
 * queue or the animation clock to chosen moments. Options and stored defaults have to be set
 * before the window opens, since it takes them up while it is being built.
 */
#include "QtTestSupport.h"
#include "ShellFixture.h"
#include "controls/buttons/NativeButton.h"
#include "controls/buttons/NativeSlidingSegments.h"
#include "controls/text/NativeSearchField.h"
#include "design/NativeWindowStyle.h"
#include "model/UndoStack.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSplitter>
#include <QTest>

namespace zav {
namespace {

using testing::ShellFixture;

class WorkspaceWindow : public ShellFixture {};

TEST_F(WorkspaceWindow, isBuiltAtItsSizeAndTitleWithUndoOnTheLibrary) {
    NativeWindowController& workspace = open();
    NativeWorkspaceWindow& window = workspace.window();
    EXPECT_EQ(window.windowTitle(), "ZAV Vorlek");
    EXPECT_EQ(window.minimumSize(), QSize(900, 580));
    EXPECT_EQ(window.size(), QSize(1360, 840));
    // Comparing addresses shows that the window uses the model's own undo manager, not a second
    // one with its own history.
    EXPECT_EQ(&window.workspaceUndoManager(), &model->editUndoManager());
    auto* sidebar = window.findChild<QWidget*>(QStringLiteral("workspaceSidebar"));
    ASSERT_NE(sidebar, nullptr);
    EXPECT_EQ(sidebar->minimumWidth(), 220);
    EXPECT_EQ(sidebar->maximumWidth(), 280);
    // Pages made with the window; settings and activity come on first use.
    for (const char* id : {"explorer", "organize", "projects", "studio", "howto", "guide", "repos"}) {
        EXPECT_NE(workspace.page(id), nullptr) << id;
    }
    // Asking for a page does not create it: the lookup gives null until the screen has been shown
    // once.
    EXPECT_EQ(workspace.page("settings"), nullptr);
    EXPECT_EQ(workspace.page("activity"), nullptr);
    EXPECT_EQ(workspace.page("voice"), nullptr);
    // The screen buttons: every visible screen but "voice".
    for (const auto& row : NativeWindowController::visibleScreens()) {
        EXPECT_NE(workspace.navigationButton(row.id), nullptr) << row.id.toStdString();
        EXPECT_NE(row.id, "voice");
    }
    EXPECT_EQ(NativeWindowController::visibleScreens().size(), 6u);
}

TEST_F(WorkspaceWindow, withoutLayoutPersistenceOnlyTheSearchesAreSaved) {
    NativeWindowController& workspace = open();
    workspace.searchField().setText("rain");
    workspace.submitSearch();
    EXPECT_FALSE(defaults.value("ZAVLibraryNativeWindow").has_value());
    EXPECT_FALSE(defaults.value("ZAVNativeSidebar").has_value());
    EXPECT_EQ(workspace.recentSearches(), QStringList{"rain"});
}

TEST_F(WorkspaceWindow, aFirstLaunchFitsTheWindowToTheScreenAndSavesItsFrameAtOnce) {
    auto options = windowOptions();
    options.persistsLayout = true;
    NativeWindowController& workspace = open(nullptr, options);
    // The saved frame is read straight after opening, with no move, resize or close in between, so
    // the window must have stored it while it was being set up.
    const auto saved = defaults.value("ZAVLibraryNativeWindow");
    ASSERT_TRUE(saved.has_value());
    const QRect frame = workspace.window().geometry();
    EXPECT_EQ(
        *saved,
        nlohmann::json(
            {{"x", frame.x()}, {"y", frame.y()}, {"width", frame.width()}, {"height", frame.height()}}));
    // Fitted into the screen's area inset by 12 (never below the window's minimum size).
    QScreen* screen = QGuiApplication::primaryScreen();
    // The expected frame is the default size centred on the available area, then fitted. The
    // offset 680 by 420 is half of 1360 by 840: on an area of 1920 by 1080 at the origin, the
    // centre is 960, 540 and the top left corner becomes 280, 120.
    const QRect fitted =
        fitMainWindowFrame(QRectF(0, 0, 1360, 840)
                               .translated(QRectF(screen->availableGeometry()).center() - QPointF(680, 420)),
                           QRectF(screen->availableGeometry()), 0)
            .toRect();
    EXPECT_EQ(frame.topLeft(), fitted.topLeft());
    EXPECT_EQ(frame.height(), fitted.height());
    // The width is only a lower bound, so a window that needs more room than the fitted frame
    // still passes. A fitted width of 850 would require at least 900, the window's minimum.
    EXPECT_GE(frame.width(), std::max(900, fitted.width()));

    // The next window takes the saved frame, fitted the same way.
    closeWorkspace();
    // The frame is written after the first window has closed, so nothing that window stores can
    // replace it. At 950 by 580 it is no smaller than the minimum size, so the minimum does not
    // alter it.
    defaults.set("ZAVLibraryNativeWindow", {{"x", 40}, {"y", 30}, {"width", 950}, {"height", 580}});
    NativeWindowController& again = open(nullptr, options);
    const QRect refitted =
        fitMainWindowFrame(QRectF(40, 30, 950, 580), QRectF(screen->availableGeometry()), 0).toRect();
    EXPECT_EQ(again.window().geometry().topLeft(), refitted.topLeft());
    EXPECT_EQ(again.window().geometry().height(), refitted.height());
}

TEST_F(WorkspaceWindow, aComparisonBuildIsNotNamedByItsFolder) {
    // The title is the product's name, never the application folder's ("ZAV Library").
    EXPECT_NE(open().window().windowTitle(), "ZAV Library");
}

// ---- Screens ------------------------------------------------------------------------------------

TEST_F(WorkspaceWindow, eachScreenSetsItsTitleFieldAndQuery) {
    struct Case {
        const char* id;
        const char* title;
        bool searchHidden;
        const char* placeholder;
        bool keepsQuery;
    };
    // The Explorer comes last because the window starts on it. Asking for it first would refresh
    // the current page instead of switching to it.
    const std::vector<Case> cases = {
        {"organize", "Organize", false, "Search sounds or describe…", true},
        {"projects", "Projects", false, "Search projects", false},
        {"studio", "Studio", true, "Search sounds or describe…", false},
        {"repos", "Repos", true, "Search sounds or describe…", false},
        {"guide", "Guide", false, "Search Guide", false},
        {"howto", "Guide", false, "Search help", false},
        {"settings", "Settings", true, "Search sounds or describe…", false},
        {"activity", "Background activity", true, "Search sounds or describe…", false},
        {"explorer", "All sounds", false, "Search sounds or describe…", true},
    };
    NativeWindowController& workspace = open();
    for (const Case& c : cases) {
        // Each screen starts from the same text in the field, remembered for it.
        workspace.searchField().setText("door");
        // Text set from code is followed by this call by hand, where the tests that type real keys
        // need none. The first round belongs to the screen being left, the second to the one just
        // shown.
        workspace.searchTextDidChange();
        workspace.showScreen(c.id);
        workspace.searchField().setText("door");
        workspace.searchTextDidChange();
        EXPECT_EQ(workspace.screen(), c.id);
        EXPECT_EQ(workspace.titleText(), c.title) << c.id;
        EXPECT_EQ(workspace.searchFieldHidden(), c.searchHidden) << c.id;
        EXPECT_EQ(workspace.searchField().placeholder(), c.placeholder) << c.id;
        // The field holds "door" on every screen here, even where it is hidden, but only
        // "organize" and "explorer" pass it to the model. On the others the library's query has to
        // be empty.
        EXPECT_EQ(model->query(), c.keepsQuery ? "door" : "") << c.id;
        EXPECT_EQ(workspace.titleHidden(), std::string(c.id) == "studio") << c.id;
    }
}

TEST_F(WorkspaceWindow, unknownScreensVoiceAndStudioWhileOffChangeNothing) {
    NativeWindowController& workspace = open({{"native:studio-beta-enabled", false}});
    // Starting from "organize" separates a refused request from a fallback to the Explorer, where
    // the window opens.
    workspace.showScreen("organize");
    for (const char* id : {"voice", "nowhere", "", "studio"}) {
        workspace.showScreen(id);
        EXPECT_EQ(workspace.screen(), "organize") << id;
        EXPECT_EQ(workspace.titleText(), "Organize") << id;
    }
    EXPECT_TRUE(workspace.navigationButton("studio")->isHidden());
    EXPECT_EQ(callsOf("studio").shows, 0);
}

TEST_F(WorkspaceWindow, theSamePageRefreshesInsteadOfSwitching) {
    NativeWindowController& workspace = open();
    const int before = callsOf("explorer").refreshes;
    WorkspacePage* page = workspace.currentPage();
    workspace.showScreen("explorer");
    EXPECT_EQ(workspace.currentPage(), page);
    // The count is taken relative to the value before the call, because opening the window may
    // already have refreshed the page.
    EXPECT_EQ(callsOf("explorer").refreshes, before + 1);
}

TEST_F(WorkspaceWindow, eachScreenRemembersItsTextAndOnlyLibraryScreensSetTheQuery) {
    NativeWindowController& workspace = open();
    QTest::keyClicks(&workspace.searchField(), "rain");
    EXPECT_EQ(model->query(), "rain");
    workspace.showScreen("projects");
    EXPECT_EQ(workspace.searchField().text(), "");
    EXPECT_EQ(model->query(), "");
    QTest::keyClicks(&workspace.searchField(), "trailer");
    EXPECT_EQ(model->query(), ""); // the projects page filters by itself
    workspace.showScreen("organize");
    // Organize also searches the library, yet it does not take over "rain": text is kept for each
    // screen, and nothing has been typed on this one.
    EXPECT_EQ(workspace.searchField().text(), "");
    workspace.showScreen("explorer");
    EXPECT_EQ(workspace.searchField().text(), "rain");
    EXPECT_EQ(model->query(), "rain");
    workspace.showScreen("projects");
    EXPECT_EQ(workspace.searchField().text(), "trailer");
}

TEST_F(WorkspaceWindow, settingsAndActivityAreMadeOnceAndTheActivityTickerRunsOnlyWhileShown) {
    NativeWindowController& workspace = open();
    workspace.showScreen("settings");
    WorkspacePage* settings = workspace.page("settings");
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(callsOf("settings").highlights, 1);
    workspace.showScreen("explorer");
    workspace.showSettings();
    // The same pointer after leaving and returning shows that the page was kept, with its state,
    // and not built again.
    EXPECT_EQ(workspace.page("settings"), settings);
    EXPECT_EQ(workspace.screen(), "settings");

    workspace.showScreen("activity");
    // The cast to a reference throws if the page is of another type, so the test stops here
    // instead of reading a wrong object.
    auto& activity = dynamic_cast<ActivityPage&>(*workspace.page("activity"));
    EXPECT_TRUE(activity.embeddedVisible());
    EXPECT_TRUE(activity.tickerRunning());
    EXPECT_EQ(callsOf("activity").reloads, 1);
    workspace.showScreen("organize");
    EXPECT_FALSE(activity.embeddedVisible());
    EXPECT_FALSE(activity.tickerRunning());
    workspace.showScreen("activity");
    EXPECT_TRUE(activity.tickerRunning());
    // Each time the activity screen comes on show it reloads once, so the second visit brings the
    // count from 1 to 2.
    EXPECT_EQ(callsOf("activity").reloads, 2);
}

TEST_F(WorkspaceWindow, studioIsToldWhenItIsShownAndHidden) {
    NativeWindowController& workspace = open();
    workspace.showScreen("studio");
    workspace.showScreen("studio");
    workspace.showScreen("repos");
    workspace.showScreen("studio");
    // Four requests make two shows: the first counts, the second finds the page already current,
    // "repos" hides it once, and the last shows it again.
    EXPECT_EQ(callsOf("studio").shows, 2);
    EXPECT_EQ(callsOf("studio").hides, 1);
}

TEST_F(WorkspaceWindow, howToSelectsTheGuidesSecondSegmentAndItsButton) {
    NativeWindowController& workspace = open();
    workspace.showScreen("howto");
    EXPECT_EQ(workspace.guideBar().selectedSegment(), 1);
    // How to use has the Guide's button lit, so that button stands for both segments.
    EXPECT_TRUE(workspace.navigationButton("guide")->active());
    workspace.showScreen("guide");
    EXPECT_EQ(workspace.guideBar().selectedSegment(), 0);
    // Choosing the second segment goes to How to use.
    workspace.guideBar().segmentPressed(1);
    EXPECT_EQ(workspace.screen(), "howto");
}

TEST_F(WorkspaceWindow, theExplorerButtonIsActiveOnlyForTheWholeLibrary) {
    NativeWindowController& workspace = open();
    EXPECT_TRUE(workspace.navigationButton("explorer")->active());
    model->setFilter("favorites");
    // The filter was changed on the model, not through the window, so the refresh is what brings
    // the buttons up to date before they are read.
    workspace.refreshCurrentScreen();
    for (const auto& row : NativeWindowController::visibleScreens()) {
        EXPECT_FALSE(workspace.navigationButton(row.id)->active()) << row.id.toStdString();
    }
    // Navigating to the Explorer also puts the filter back to "all"; without that its button would
    // stay inactive, since "favorites" is only part of the library.
    workspace.navigate("explorer");
    EXPECT_EQ(model->filter(), "all");
    EXPECT_TRUE(workspace.navigationButton("explorer")->active());
}

TEST_F(WorkspaceWindow, aSimilarSearchReturnsToTheScreenItStartedFrom) {
    NativeWindowController& workspace = open();
    workspace.showScreen("projects");
    model->setFilter("similar:abc");
    workspace.followSimilarNavigation();
    EXPECT_EQ(workspace.screen(), "explorer");
    model->setFilter("similar:def"); // started again: the first screen is kept
    // By now the window is on the Explorer. If this second search stored its starting screen
    // again, "projects" would be lost and the return below would end on the Explorer.
    workspace.followSimilarNavigation();
    model->setFilter("all");
    workspace.followSimilarNavigation();
    // Going back also uses up the remembered screen, which is why the same call with the same
    // filter leads to the Explorer next time.
    EXPECT_EQ(workspace.screen(), "projects");
    // With nothing remembered it goes to the Explorer.
    workspace.followSimilarNavigation();
    EXPECT_EQ(workspace.screen(), "explorer");
}

TEST_F(WorkspaceWindow, showAllClearsOnlyTheExplorersText) {
    NativeWindowController& workspace = open();
    workspace.showScreen("projects");
    QTest::keyClicks(&workspace.searchField(), "score");
    workspace.showScreen("explorer");
    QTest::keyClicks(&workspace.searchField(), "rain");
    model->setFilter("favorites");
    workspace.showAllSounds();
    EXPECT_EQ(workspace.searchField().text(), "");
    EXPECT_EQ(model->query(), "");
    EXPECT_EQ(model->filter(), "all");
    // The Projects text has to survive because it is stored under its own screen, while the query
    // and filter that were reset belong to the library.
    EXPECT_EQ(workspace.rememberedQueries().at("projects"), "score");
}

TEST_F(WorkspaceWindow, theSidebarCollapsesAndTheTabStripMakesRoomForShowSidebar) {
    NativeWindowController& workspace = open();
    EXPECT_FALSE(workspace.sidebarCollapsed());
    EXPECT_TRUE(workspace.revealSidebarButton().isHidden());
    workspace.toggleSidebarAnimated(); // not on screen: at once
    EXPECT_TRUE(workspace.sidebarCollapsed());
    EXPECT_FALSE(workspace.revealSidebarButton().isHidden());
    // The strip starts 112 further in while the reveal button is showing and returns to 0 once the
    // sidebar is back.
    EXPECT_EQ(workspace.tabStripLeading(), 112);
    workspace.toggleSidebarAnimated();
    EXPECT_FALSE(workspace.sidebarCollapsed());
    EXPECT_EQ(workspace.tabStripLeading(), 0);
    EXPECT_TRUE(workspace.revealSidebarButton().isHidden());
}

TEST_F(WorkspaceWindow, aSecondToggleWhileTheSidebarMovesTurnsItBack) {
    NativeWindowController& workspace = open();
    // The window has to be on screen here: a hidden one changes the sidebar at once and would
    // leave no movement to interrupt.
    test::showActive(workspace.window());
    ASSERT_FALSE(workspace.sidebarCollapsed());
    workspace.toggleSidebarAnimated(); // hiding starts
    test::advanceAnimations(60);
    workspace.toggleSidebarAnimated(); // shown again before the hiding ended
    // The long advance runs past the end of both movements. If the interrupted hiding still
    // carried out its final step, the sidebar would end up collapsed.
    test::advanceAnimations(1000);
    EXPECT_FALSE(workspace.sidebarCollapsed()) << "the sidebar ends where the last toggle sent it";
    EXPECT_TRUE(workspace.revealSidebarButton().isHidden());

    // A full hide and show afterwards checks that the interrupted movement left nothing behind
    // that blocks or reverses later toggles.
    workspace.toggleSidebarAnimated();
    test::advanceAnimations(1000);
    EXPECT_TRUE(workspace.sidebarCollapsed());
    workspace.toggleSidebarAnimated();
    test::advanceAnimations(1000);
    EXPECT_FALSE(workspace.sidebarCollapsed());
    workspace.window().hide();
}

TEST_F(WorkspaceWindow, aPromptWaitsForAnActiveUnobstructedWindow) {
    NativeWindowController& workspace = open();
    EXPECT_FALSE(workspace.canShowPromptNow()); // not shown
    test::showActive(workspace.window());
    EXPECT_TRUE(workspace.canShowPromptNow());
    // The window is still active at this point, so the tour alone accounts for the refusal.
    workspace.setWelcomeTourShowing(true);
    EXPECT_FALSE(workspace.canShowPromptNow());
    workspace.setWelcomeTourShowing(false);
    workspace.window().hide();
}

// ---- Start-up and shutdown --------------------------------------------------------------------------

TEST_F(WorkspaceWindow, shutdownRunsOnceButStopsTheAIServerEveryTime) {
    NativeWindowController& workspace = open();
    model->activity().postNotice("Saved.", NativeActivityCenter::LogEntry::Outcome::done);
    // One message is confirmed before shutdown, so the empty stack at the end shows that it was
    // removed and not that it never appeared.
    EXPECT_EQ(toastStack().messages().size(), 1u);
    workspace.shutdown();
    workspace.shutdown();
    // The second call repeats only the server stop. The Studio page's leave and the repository
    // page's cancel stay at 1, so their clean-up is not run twice.
    EXPECT_EQ(workspace.aiServerStops(), 2);
    EXPECT_TRUE(model->isShuttingDown());
    EXPECT_EQ(callsOf("studio").leaves, 1);
    EXPECT_EQ(callsOf("repos").cancels, 1);
    EXPECT_TRUE(toastStack().messages().empty());
    // An empty callback means that later changes to the model no longer call into the window.
    EXPECT_FALSE(static_cast<bool>(model->onChange));
}

TEST_F(WorkspaceWindow, aHiddenWindowOnlyStartsTheLibrary) {
    auto options = windowOptions();
    // The interactive option is turned on so that the empty queue below is due to the window being
    // hidden and not to the test run's settings.
    options.interactive = true;
    NativeWindowController& workspace = open(nullptr, options);
    workspace.beginLibraryWork();
    EXPECT_TRUE(model->startupStarted());
    EXPECT_TRUE(workspace.prewarmQueue().empty());
}

TEST_F(WorkspaceWindow, pagesArePreloadedOnlyWhileTheUserIsIdle) {
    auto options = windowOptions();
    options.interactive = true;
    NativeWindowController& workspace = open(nullptr, options);
    workspace.window().show();
    workspace.showScreen("organize");
    workspace.beginLibraryWork();
    // The queue lists the current screen as well; it is dropped when its turn comes, not left out
    // at the start.
    EXPECT_EQ(workspace.prewarmQueue(), (std::vector<QString>{"organize", "projects"}));
    // The first turn comes about 4 seconds after start: nothing is loaded at 3.9, and the further
    // 0.2 passes that point.
    queue.advance(3.9);
    EXPECT_FALSE(workspace.page("projects")->isViewLoaded());
    queue.advance(0.2); // first turn: "organize" is on show and is left alone
    EXPECT_EQ(workspace.prewarmQueue(), std::vector<QString>{"projects"});
    // A key a moment ago holds preloading back by 1.5 s.
    QTest::keyClick(&workspace.window(), Qt::Key_Shift);
    queue.advance(0.5);
    EXPECT_FALSE(workspace.page("projects")->isViewLoaded());
    // Only 0.5 seconds had passed since the key, short of the 1.5 needed. Another 1.6 makes 2.1,
    // so the page may now load.
    queue.advance(1.6);
    EXPECT_TRUE(workspace.page("projects")->isViewLoaded());
    // Preloading builds the view but must leave it hidden, or it would appear over the screen the
    // user is on.
    EXPECT_TRUE(workspace.page("projects")->view().isHidden());
    EXPECT_TRUE(workspace.prewarmQueue().empty());
    workspace.window().hide();
}

TEST_F(WorkspaceWindow, aTestRunPreloadsNothing) {
    NativeWindowController& workspace = open();
    // The window is shown, as in the test before, so here the queue stays empty because the
    // interactive option was not turned on.
    workspace.window().show();
    workspace.beginLibraryWork();
    EXPECT_TRUE(workspace.prewarmQueue().empty());
    workspace.window().hide();
}

} // namespace
} // namespace zav
