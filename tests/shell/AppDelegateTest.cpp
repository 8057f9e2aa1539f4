/*
 * Drives an AppDelegate from launch to termination and checks package opening, window visibility,
 * quitting, menu state, undo routing and shutdown. launch() builds the delegate and its main menu
 * but stops short of applicationDidFinishLaunching, so a test chooses what happens before that
 * call and what happens after it. Quitting is replaced by a counter, which lets a test go on after
 * a quit and inspect the result. The tests that switch screens or undo through the menu first
 * activate the window, since the item's effect depends on the current screen and on where the
 * focus is. TearDown then ends every delegate in a fixed order.
 */
#include "shell/AppDelegate.h"
#include "QtTestSupport.h"
#include "ShellFixture.h"
#include "ShellTestSupport.h"
#include "controls/text/NativeSearchField.h"
#include "shell/NativeMainMenu.h"

#include <QAction>
#include <QApplication>
#include <QMenuBar>

namespace zav {
namespace {

using testing::ShellFixture;

class Application : public ShellFixture {
protected:
    // Shuts down in order: hide the window, tell the delegate to terminate, drain the queue,
    // destroy the delegate, then let the base fixture clean up. It also serves tests that never
    // launched or never finished launching, hence the null checks on the delegate and on native().
    void TearDown() override {
        if (delegate) {
            if (delegate->native()) {
                delegate->native()->window().hide();
            }
            delegate->willTerminate();
            // Runs queued work until the model's scan and file action tasks have ended, so that
            // neither is still going when the delegate is destroyed. A task handle that is not
            // valid counts as finished, because nothing was started, and a missing native() ends
            // the wait at once.
            queue.runUntil([this] {
                auto* native = delegate->native();
                if (!native) {
                    return true;
                }
                const LibraryLoading& loading = native->model().loading();
                return (!loading.scanTask().isValid() || loading.scanTask().isDone()) &&
                       (!loading.fileActionTask().isValid() || loading.fileActionTask().isDone());
            });
            delegate.reset();
        }
        ShellFixture::TearDown();
    }

    // Creates the delegate for one test. A null state writes no file, so the model starts from
    // whatever the folder holds; any other value is stored as native-state.json before the
    // delegate exists, and is thus in place whenever makeModel runs. The returned reference is
    // valid until TearDown or another launch() replaces the delegate.
    AppDelegate& launch(const nlohmann::json& state = nullptr, bool loginItem = false) {
        if (!state.is_null()) {
            writeFileAtomically(folder / "native-state.json", state.dump());
        }
        AppDelegate::Options options;
        options.loginItem = loginItem;
        options.window = windowOptions();
        options.makeModel = [this](MainQueue& mainQueue, NativeLibraryModel::Services services) {
            return NativeLibraryModel::make(mainQueue, std::move(services), folder);
        };
        // Counts the request instead of ending the process, so the tests can tell "asked to quit"
        // from "kept running".
        options.quit = [this] { ++quits; };
        delegate = std::make_unique<AppDelegate>(queue, makeServices(), std::move(options));
        delegate->buildMainMenu();
        return *delegate;
    }

    std::filesystem::path package(const std::string& name) {
        const auto path = folder / name;
        writeFileAtomically(path, "package");
        return path;
    }

    std::vector<QString> openedPackages() {
        return dynamic_cast<PlaceholderPageBase&>(*delegate->native()->page("projects")).calls.packages;
    }

    std::unique_ptr<AppDelegate> delegate;
    int quits = 0;
};

using shell_test::kBackground;

TEST_F(Application, packagesOpenedBeforeTheWindowWaitForIt) {
    AppDelegate& app = launch();
    // The three paths cover three cases: an upper-case extension that must still match, an
    // existing file of another type, and a package path with no file behind it. Only the first may
    // stay pending.
    const auto trailer = package("Trailer.ZAVPROJ");
    const auto notes = package("notes.txt");
    app.openProjectFiles({trailer.string(), notes.string(), (folder / "gone.zavproj").string()});
    EXPECT_EQ(app.pendingProjectURLs(), std::vector<std::filesystem::path>{trailer});
    app.applicationDidFinishLaunching();
    EXPECT_TRUE(app.pendingProjectURLs().empty());
    EXPECT_EQ(openedPackages(), std::vector<QString>{QString::fromStdString(trailer.string())});
    // With the window open a package is imported at once, also when a later launch hands it over.
    const auto second = package("Second.zavproj");
    app.receiveActivation({second.string()});
    // Two in total: Trailer from the launch and Second from the activation, so the pending list
    // was not delivered again.
    EXPECT_EQ(openedPackages().size(), 2u);
    EXPECT_TRUE(app.native()->window().isVisible());
}

TEST_F(Application, aLoginLaunchInBackgroundModeStaysHiddenWithTheTransportParked) {
    AppDelegate& app = launch(kBackground, true);
    app.applicationDidFinishLaunching();
    EXPECT_FALSE(app.native()->window().isVisible());
    EXPECT_TRUE(app.native()->model().transportSuspended());
    // Startup still runs while the window is hidden; only the window and the transport are held
    // back.
    EXPECT_TRUE(app.native()->model().startupStarted());
    // Reopening brings it back.
    EXPECT_FALSE(app.shouldHandleReopen(false));
    EXPECT_TRUE(app.native()->window().isVisible());
    EXPECT_FALSE(app.native()->model().transportSuspended());
}

TEST_F(Application, aLoginLaunchWithSetupPendingShowsTheWindow) {
    // Works on a copy and changes a single key, so the different outcome from the previous test
    // comes from the setup version alone.
    nlohmann::json state = kBackground;
    state["native:setup-version"] = 1;
    AppDelegate& app = launch(state, true);
    app.applicationDidFinishLaunching();
    EXPECT_TRUE(app.native()->window().isVisible());
}

TEST_F(Application, closingTheLastWindowQuitsOnlyOutsideBackgroundMode) {
    AppDelegate& app = launch();
    EXPECT_TRUE(app.shouldTerminateAfterLastWindowClosed()); // no window yet
    app.applicationDidFinishLaunching();
    EXPECT_TRUE(app.shouldTerminateAfterLastWindowClosed());
    app.native()->window().close();
    EXPECT_EQ(quits, 1);

    // The values change on the running model, so the delegate has to consult the current state on
    // each question and not a copy taken at launch.
    app.native()->model().setStateValue("native:background-consent", 1);
    app.native()->model().setStateValue("native:keep-running", true);
    EXPECT_FALSE(app.shouldTerminateAfterLastWindowClosed());
    app.native()->window().show();
    app.native()->window().close();
    // Still the one quit from the first close; closing in background mode adds none.
    EXPECT_EQ(quits, 1);
}

TEST_F(Application, theQuitItemNamesBackgroundMode) {
    AppDelegate& app = launch();
    app.applicationDidFinishLaunching();
    app.validateMenu();
    EXPECT_EQ(app.mainMenu()->quitAction()->text(), "Quit ZAV Vorlek");
    app.native()->model().setStateValue("native:background-consent", 1);
    app.native()->model().setStateValue("native:keep-running", true);
    // The title is brought up to date by validateMenu, so it is called again after the state
    // change and before the text is read.
    app.validateMenu();
    EXPECT_EQ(app.mainMenu()->quitAction()->text(), "Continue in Background");
    // In background mode the Quit command keeps the process and closes the window.
    app.terminate();
    EXPECT_EQ(quits, 0);
    EXPECT_FALSE(app.native()->window().isVisible());
    // Reaches the quit callback even though background mode is still on, unlike terminate() just
    // before.
    app.quitCompletely();
    EXPECT_EQ(quits, 1);
}

// Never calls applicationDidFinishLaunching, so the items, their shortcuts and their enabled
// states must be right from buildMainMenu alone.
TEST_F(Application, theMenuHasItsShortcutsAndNoVoiceItem) {
    AppDelegate& app = launch();
    const NativeMainMenu& menu = *app.mainMenu();
    const std::vector<std::pair<QString, QKeySequence>> shortcuts = {
        {"Settings…", QKeySequence(Qt::CTRL | Qt::Key_Comma)},
        {"Quit ZAV Vorlek", QKeySequence(Qt::CTRL | Qt::Key_Q)},
        {"Add Sounds…", QKeySequence(Qt::CTRL | Qt::Key_O)},
        {"Import Folder…", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_O)},
        {"Save Playlist…", QKeySequence(Qt::CTRL | Qt::Key_S)},
        {"Share Project…", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_S)},
        {"Close Tab", QKeySequence(Qt::CTRL | Qt::Key_W)},
        {"Close Window", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_W)},
        {"Redo", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Z)},
        {"Toggle Sidebar", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S)},
        {"Background Activity", QKeySequence(Qt::ALT | Qt::CTRL | Qt::Key_L)},
        {"Enter Full Screen", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F)},
        {"ZAV Vorlek Help", QKeySequence(Qt::Key_F1)},
    };
    for (const auto& [title, keys] : shortcuts) {
        QAction* action = menu.action(title);
        ASSERT_NE(action, nullptr) << title.toStdString();
        EXPECT_EQ(action->shortcut(), keys) << title.toStdString();
        // With the application-wide context a shortcut works from any of the application's
        // windows, not just the one that holds the menu.
        EXPECT_EQ(action->shortcutContext(), Qt::ApplicationShortcut) << title.toStdString();
    }
    const QStringList screens = {"Explorer", "Organize", "Projects",  "Studio",
                                 "Repos",    "Guide",    "How to Use"};
    ASSERT_EQ(menu.screenActions().size(), 7u);
    for (int index = 0; index < 7; ++index) {
        QAction* action = menu.screenActions()[static_cast<std::size_t>(index)];
        EXPECT_EQ(action->text(), screens[index]);
        // Qt numbers the digit keys consecutively, so index 0 expects Ctrl+1 (Explorer) and index
        // 6 expects Ctrl+7 (How to Use).
        EXPECT_EQ(action->shortcut(), QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + index)));
        EXPECT_NE(action->data().toString(), "voice");
    }
    // Left out on this desktop, and not reachable by any item.
    for (const char* title :
         {"Services", "Hide ZAV Vorlek", "Hide Others", "Show All", "Bring All to Front", "AI Voice"}) {
        EXPECT_EQ(menu.action(title), nullptr) << title;
    }
    // Commands whose subsystems are not built yet are there but off; there is no updater on this desktop.
    for (const char* title : {"Check for Updates…"}) {
        EXPECT_FALSE(menu.action(title)->isEnabled()) << title;
    }
    for (const char* title :
         {"About ZAV Vorlek", "New Project…", "Import Project…", "Share Project…", "Add Sounds…", "Import Folder…", "Copy Sounds into the Library Folder…",
          "Auto-organize Sounds…", "What’s New", "Run Self-check", "Check Audio Preview"}) {
        EXPECT_TRUE(menu.action(title)->isEnabled()) << title;
    }
}

TEST_F(Application, screenItemsSwitchScreensAndEnablingFollowsTheWorkspace) {
    AppDelegate& app = launch();
    app.applicationDidFinishLaunching();
    test::showActive(app.native()->window());
    // The same action is checked after each switch without calling validateMenu, so its enabled
    // state has to follow the screen by itself.
    QAction* find = app.mainMenu()->action("Find…");
    EXPECT_TRUE(find->isEnabled());
    EXPECT_FALSE(app.mainMenu()->action("Save Playlist…")->isEnabled()); // no project selected
    app.mainMenu()->screenActions()[4]->trigger();                       // Repos
    EXPECT_EQ(app.native()->screen(), "repos");
    EXPECT_FALSE(find->isEnabled());
    app.mainMenu()->screenActions()[1]->trigger(); // Organize
    EXPECT_TRUE(find->isEnabled());
    // New Tab opens a default tab right after the active one and shows it.
    const std::size_t tabs = app.native()->tabs().size();
    app.mainMenu()->action("New Tab")->trigger();
    ASSERT_EQ(app.native()->tabs().size(), tabs + 1);
    EXPECT_EQ(app.native()->screen(), NativeWorkspaceTab::defaultTab().screen);
    app.mainMenu()->action("Settings…")->trigger();
    EXPECT_EQ(app.native()->screen(), "settings");
    EXPECT_FALSE(find->isEnabled()); // the field is hidden there
    app.mainMenu()->action("ZAV Vorlek Help")->trigger();
    EXPECT_EQ(app.native()->screen(), "howto");
}

TEST_F(Application, undoActsOnTheLibraryOutsideTextFields) {
    AppDelegate& app = launch();
    app.applicationDidFinishLaunching();
    test::showActive(app.native()->window());
    giveSounds({"Door slam", "Rain"}, &app.native()->model());
    NativeLibraryModel& library = app.native()->model();
    // A copy of the id, so it stays usable whatever the library does to its items later.
    const std::string id = library.items().at(0).id;
    library.toggleFavorites({id});
    EXPECT_TRUE(library.favoriteIDs().contains(id));
    // Moves the focus to the window itself, so that no text field claims the Undo command.
    app.native()->window().setFocus();
    app.mainMenu()->action("Undo")->trigger();
    EXPECT_FALSE(library.favoriteIDs().contains(id));
    app.mainMenu()->action("Redo")->trigger();
    EXPECT_TRUE(library.favoriteIDs().contains(id));

    // In the search field Undo edits the text.
    NativeSearchField& field = app.native()->searchField();
    field.setFocus();
    field.insert("abc");
    app.mainMenu()->action("Undo")->trigger();
    EXPECT_EQ(field.text(), "");
    // The favorite set by Redo is still there, which shows that the field's undo did not also step
    // the library back.
    EXPECT_TRUE(library.favoriteIDs().contains(id));
}

TEST_F(Application, whileStudioShowsUndoStepsItsHistoryAndTheMenuFollowsIt) {
    AppDelegate& app = launch();
    app.applicationDidFinishLaunching();
    test::showActive(app.native()->window());
    giveSounds({"Door slam"}, &app.native()->model());
    NativeLibraryModel& library = app.native()->model();
    const std::string id = library.items().at(0).id;
    // Leaves one undoable step in the library, so an Undo sent to the wrong history would show up
    // as a lost favorite.
    library.toggleFavorites({id});
    app.native()->showScreen(QStringLiteral("studio"));
    auto& studio = dynamic_cast<PlaceholderPageBase&>(*app.native()->page("studio"));
    app.native()->window().setFocus();
    QAction* undo = app.mainMenu()->action("Undo");
    QAction* redo = app.mainMenu()->action("Redo");

    // Nothing to step in Studio: both items are off, and the library's step is not taken.
    app.validateMenu();
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());
    // Calls the delegate directly because a disabled QAction ignores trigger(), which would make
    // the check pass without testing the routing.
    app.undo();
    EXPECT_TRUE(library.favoriteIDs().contains(id));

    // Gives the page two steps to take back. One Undo leaves 1 to undo and 1 to redo, and the Redo
    // returns the undo count to 2.
    studio.calls.undoSteps = 2;
    app.validateMenu();
    EXPECT_TRUE(undo->isEnabled());
    undo->trigger();
    EXPECT_EQ(studio.calls.undoSteps, 1);
    EXPECT_EQ(studio.calls.redoSteps, 1);
    app.validateMenu();
    EXPECT_TRUE(redo->isEnabled());
    redo->trigger();
    EXPECT_EQ(studio.calls.undoSteps, 2);
    EXPECT_TRUE(library.favoriteIDs().contains(id));

    // Elsewhere the library's history answers again.
    app.native()->showScreen(QStringLiteral("explorer"));
    app.validateMenu();
    EXPECT_TRUE(undo->isEnabled());
    undo->trigger();
    EXPECT_FALSE(library.favoriteIDs().contains(id));
    // The count from before the switch, so this Undo went to the library alone.
    EXPECT_EQ(studio.calls.undoSteps, 2);
}

TEST_F(Application, terminationShutsTheWorkspaceDownOnce) {
    AppDelegate& app = launch();
    app.applicationDidFinishLaunching();
    app.willTerminate();
    app.willTerminate();
    // One stop for two willTerminate calls: the second must do nothing. TearDown calls it once
    // more, so repeating it has to be harmless in every test.
    EXPECT_EQ(app.native()->aiServerStops(), 1);
    EXPECT_TRUE(app.native()->model().isShuttingDown());
    EXPECT_FALSE(std::filesystem::exists(aiFrameFolder()));
}

} // namespace
} // namespace zav
