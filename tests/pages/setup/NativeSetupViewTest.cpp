/*
 * Drives the setup view through its own calls and through synthetic key events, then checks the
 * page shown, the values stored and the callbacks made. makeSetup builds the view, which the
 * fixture keeps in `setup`. Tests then step it with advance, goBack, skipPractice or
 * handleShortcutPress. Results are read back from the fixture: `stored` for preferences, and
 * `finishes`, `failures`, `quickSearchUpdates` and `loginItem` for effects outside the view.
 * Deferred work waits on `queue` until a test runs it, so the order of those calls is part of what
 * is tested.
 */
#include "SetupViewFixture.h"

#include "controls/buttons/NativeButton.h"
#include "controls/layout/NativeControlCluster.h"
#include "controls/layout/NativePageHost.h"
#include "design/NativePalette.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace zav::testing {
namespace {

class NativeSetupViewTest : public SetupViewFixture {
protected:
    // A widget that counts the key presses that reach it.
    class KeyCatcher final : public QWidget {
    public:
        using QWidget::QWidget;
        // Running total; `reaches` compares it before and after a send, so one catcher can serve
        // several checks.
        int presses = 0;

    protected:
        // Does not pass the event to QWidget, which would ignore it and let Qt offer it to the
        // parent. The press therefore ends here and is counted once.
        void keyPressEvent(QKeyEvent*) override { ++presses; }
    };

    // Sends a key press to `target` as the desktop would; whether it reached the widget (was not taken).
    static bool reaches(KeyCatcher& target, Qt::Key key, Qt::KeyboardModifiers modifiers, quint32 nativeModifiers = 0) {
        // An event filter that takes the press stops it before keyPressEvent, so the count stays
        // the same and the result is false.
        const int before = target.presses;
        // The two zeros are the scan code and the virtual key; the last argument carries the raw
        // modifier state of the platform, lock keys included.
        QKeyEvent event(QEvent::KeyPress, key, modifiers, 0, 0, nativeModifiers);
        // sendEvent delivers before it returns, so the count can be read on the next line without
        // running an event loop.
        QCoreApplication::sendEvent(&target, &event);
        return target.presses > before;
    }

    // Walks forward only: `page` must be the current page or a later one, because the loop ends on
    // a match and advance does not lead back. On the current page it does nothing, so a test can
    // call it for the welcome page straight after makeSetup.
    void walkTo(SetupPage page) {
        while (setup->page() != page) {
            setup->advance();
        }
    }

    // Whether the practice's floating panel shows.
    bool practicePanelShows() const { return setup->practice() && setup->practice()->panel(); }
};

TEST_F(NativeSetupViewTest, eachPageShowsItsFooterAndTheLastOneOpensTheLibrary) {
    NativeSetupView& view = makeSetup();
    EXPECT_EQ(view.view().objectName(), QStringLiteral("firstRunSetup"));
    EXPECT_EQ(view.view().accessibleName(), QStringLiteral("Welcome to ZAV Vorlek"));
    // Relies on kSetupPages being listed in walking order, since walkTo cannot return to an
    // earlier page.
    for (SetupPage page : kSetupPages) {
        walkTo(page);
        // Adds the page's index to the message of a failed check, which the loop would otherwise
        // leave out.
        SCOPED_TRACE(setupPageIndex(page));
        const SetupFooter footer = setupFooter(page);
        EXPECT_EQ(view.back().isVisible(), footer.showsBack);
        EXPECT_EQ(view.primary().isVisible(), footer.showsPrimary);
        EXPECT_EQ(view.skip().isVisible(), footer.showsSkip);
        EXPECT_EQ(view.dots().isVisible(), footer.showsDots);
        EXPECT_EQ(view.primary().title(), footer.primaryTitle);
        EXPECT_EQ(view.dots().current(), setupPageIndex(page));
        // The same size is expected on all pages, so moving the current dot does not shift the
        // row.
        EXPECT_EQ(view.dots().sizeHint(), QSize(54, 8));
        EXPECT_EQ(view.viewport().current(), view.renderedPage(page));
    }
    // The footer keeps its place and width rule: at most 620, centred, 24 above the bottom.
    EXPECT_EQ(view.footer().geometry(), QRect(190, 700 - 24 - 44, 620, 44));
    // The rectangle above leaves 190 on both sides of 620, which makes the view 1000 wide, and
    // puts the footer's top at 632. The button has a lower bound rather than a fixed width, as its
    // title depends on the page.
    EXPECT_GE(view.primary().width(), 120);
    // Pages not yet shown are not built.
    auto fresh = std::make_unique<NativeSetupView>(*model, NativeSetupView::Environment{});
    // A new view has built its first page alone; renderedPage gives null for a page that has not
    // been built, which the next two checks use.
    EXPECT_NE(fresh->renderedPage(SetupPage::welcome), nullptr);
    EXPECT_EQ(fresh->renderedPage(SetupPage::practice), nullptr);
    EXPECT_EQ(fresh->renderedPage(SetupPage::library), nullptr);
}

TEST_F(NativeSetupViewTest, theFirstResponderFollowsThePage) {
    NativeSetupView& view = makeSetup();
    window->activateWindow();
    view.advance();
    ASSERT_NE(view.practice(), nullptr);
    // isAncestorOf is false for the widget itself, so both cases are needed: focus on a child
    // inside the field, or on the field. QWidget::focusWidget names the window's own focus child,
    // whether or not the desktop has made the window active.
    EXPECT_TRUE(view.practice()->field().isAncestorOf(window->focusWidget()) ||
                window->focusWidget() == &view.practice()->field());
    view.advance();
    // On the shortcut page the focus moves from the practice field to the main button.
    EXPECT_EQ(window->focusWidget(), &view.primary());
}

// Follows the practice's lifetime: the practice object, its page, its container and its folder on
// disk go together and come back as new ones.
TEST_F(NativeSetupViewTest, skippingDropsThePracticeAndGoingBackBuildsItAgain) {
    NativeSetupView& view = makeSetup();
    view.advance();
    ASSERT_NE(view.practice(), nullptr);
    // Copied by value, because the practice that reports this path is destroyed by the skip below
    // and the path is still needed afterwards.
    const std::filesystem::path practiceFolder = view.practice()->directory();
    EXPECT_TRUE(std::filesystem::exists(practiceFolder));
    view.advance();
    // Called from the shortcut page, one page after the practice, so skipping has to remove a page
    // that is already behind the current one.
    view.skipPractice();
    EXPECT_EQ(view.page(), SetupPage::library);
    EXPECT_EQ(view.practice(), nullptr);
    EXPECT_EQ(view.renderedPage(SetupPage::practice), nullptr);
    EXPECT_EQ(view.practiceContainer(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(practiceFolder)) << "the private model's folder goes with it";
    // Going back follows the normal page order after a skip: library, shortcut, practice. The
    // practice is checked again once its own page is reached.
    view.goBack();
    EXPECT_EQ(view.page(), SetupPage::shortcut);
    view.goBack();
    EXPECT_EQ(view.page(), SetupPage::practice);
    ASSERT_NE(view.practice(), nullptr);
    // A different path shows that the rebuilt practice has a folder of its own and does not take
    // up the removed one.
    EXPECT_NE(view.practice()->directory(), practiceFolder);
    ASSERT_NE(view.practiceContainer(), nullptr);
    EXPECT_TRUE(view.practiceContainer()->isAncestorOf(&view.practice()->view()));
    // The first call goes from the practice to the welcome page; the second finds no earlier page
    // and must leave the view there.
    view.goBack();
    view.goBack();
    EXPECT_EQ(view.page(), SetupPage::welcome);
}

// Finishing is the point where choices are written: nothing is stored while the page is open, and
// a second advance must not repeat any effect.
TEST_F(NativeSetupViewTest, completionRunsOnceAndStoresTheIntegerVersionAfterTheChoice) {
    NativeSetupView& view = makeSetup();
    walkTo(SetupPage::library);
    ASSERT_NE(view.backgroundSwitch(), nullptr);
    EXPECT_TRUE(view.backgroundSwitch()->isOn()) << "a newcomer finds the switch on";
    view.backgroundSwitch()->toggle();
    EXPECT_FALSE(view.backgroundChoice());
    // A default-constructed json is null, which is what `stored` gives for a key that has not been
    // written.
    EXPECT_EQ(stored("native:keep-running"), nlohmann::json()) << "nothing is applied when the switch changes";
    // The first call completes setup and the second must be ignored. Running completion twice
    // would leave two entries in `finishes` and two quick search updates.
    view.advance();
    view.advance();
    EXPECT_EQ(finishes, std::vector<bool>{false});
    EXPECT_TRUE(view.isCompleted());
    // The type needs a check of its own, because nlohmann::json compares numbers by value and 2.0
    // would also equal 2.
    EXPECT_TRUE(stored("native:setup-version").is_number_integer());
    EXPECT_EQ(stored("native:setup-version"), 2);
    EXPECT_EQ(stored("native:keep-running"), false);
    EXPECT_EQ(stored("native:background-consent"), 1);
    EXPECT_EQ(stored("native:background-prompt-seen"), true);
    EXPECT_EQ(quickSearchUpdates, 1);
    EXPECT_FALSE(view.hasKeyMonitor());
    EXPECT_EQ(view.practice(), nullptr);
    // Navigation and presses do nothing once completed.
    view.goBack();
    EXPECT_EQ(view.page(), SetupPage::library);
    // The press still counts as taken after completion, although it no longer changes anything.
    EXPECT_TRUE(view.handleShortcutPress());
}

// The callback given to makeSetup records what is applied, so an empty list means the choice was
// left alone.
TEST_F(NativeSetupViewTest, theBackgroundChoiceIsAppliedOnlyWhenSeenAndChanged) {
    struct Case {
        const char* name;
        nlohmann::json state;
        bool seeLibrary;
        std::vector<bool> applied;
    };
    // Compares the switch with what was stored before. With no stored answer the switch starts on,
    // and finishing applies true even though nobody touched it. With a stored consent and
    // keep-running true, the switch shows the same value and nothing is applied.
    const Case cases[] = {
        {"never answered", nlohmann::json::object(), true, {true}},
        {"answered the same", {{"native:background-consent", 1}, {"native:keep-running", true}}, true, {}},
        {"answered off, starts off", {{"native:background-consent", 1}, {"native:keep-running", false}}, true, {}},
        {"library page never built", nlohmann::json::object(), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<bool> applied;
        // Returning nullopt reports success. The lambda holds `applied` by reference, so the view
        // has to be finished with it before this pass of the loop ends.
        makeSetup(c.state, true, [&](bool on) -> std::optional<Failure> {
            applied.push_back(on);
            return std::nullopt;
        });
        if (c.seeLibrary) {
            walkTo(SetupPage::library);
            setup->advance();
        } else {
            // Without the library page the completion still finishes setup.
            setup->commitBackgroundChoice();
            applied.clear();
        }
        EXPECT_EQ(applied, c.applied);
        if (c.seeLibrary) {
            EXPECT_EQ(stored("native:background-prompt-seen"), true);
            EXPECT_EQ(quickSearchUpdates, 1);
            EXPECT_EQ(finishes.size(), 1U);
        }
        // Called by hand so that the next makeSetup starts afresh. GoogleTest calls it again after
        // the test body, so it must tolerate a repeated call. The two counters are cleared as
        // well, because the checks above expect totals for one case, such as exactly one update.
        TearDown();
        finishes.clear();
        quickSearchUpdates = 0;
    }
}

TEST_F(NativeSetupViewTest, aFailureToApplyTheChoiceIsShownAndSetupGoesOn) {
    NativeSetupView& view = makeSetup();
    loginItem->failure = Failure("Opening at login could not be changed. Try again in Settings.");
    walkTo(SetupPage::library);
    view.advance();
    // There is no writer in this test, so the change is made during advance and the failure is
    // there at once, without running the queue.
    EXPECT_EQ(failures, std::vector<std::string>{"Opening at login could not be changed. Try again in Settings."});
    EXPECT_EQ(loginItem->changes, std::vector<bool>{true});
    // The failed login item does not hold back the rest of completion: version, prompt flag, quick
    // search update and finish all follow.
    EXPECT_EQ(stored("native:setup-version"), 2);
    EXPECT_EQ(stored("native:background-prompt-seen"), true);
    EXPECT_EQ(quickSearchUpdates, 1);
    EXPECT_EQ(finishes.size(), 1U);
}

// With a writer, finishing only hands the login item's change to it; what the writer then meets (here a
// failure) is shown on the main queue, also when setup has gone meanwhile.
TEST_F(NativeSetupViewTest, theLoginItemIsWrittenOnItsWriterAndAFailureShownAfterwards) {
    // Keeps the work instead of running it, so the test chooses when the write happens and can
    // destroy setup first.
    struct HeldWork final : Executor {
        std::vector<Work> held;
        void execute(Work work) override { held.push_back(std::move(work)); }
    } writer;
    // Set ahead of makeSetup, so that the writer is already in place when the view is built.
    loginItemWriter = &writer;
    NativeSetupView& view = makeSetup();
    loginItem->failure = Failure("Opening at login could not be changed. Try again in Settings.");
    walkTo(SetupPage::library);
    view.advance();
    // Setup has finished and stored its choice; the file is not written yet.
    EXPECT_EQ(finishes.size(), 1U);
    EXPECT_EQ(stored("native:keep-running"), true);
    EXPECT_EQ(stored("native:setup-version"), 2);
    EXPECT_TRUE(loginItem->changes.empty());
    ASSERT_EQ(writer.held.size(), 1U);
    // Destroys the view while its work is still held. The work must therefore carry what it needs
    // and not reach back into the view.
    setup.reset();
    // deleteLater takes effect when an event loop runs, and none runs here, so the pending
    // deletions are delivered by hand. A null receiver means those of all objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Runs the write itself, in the place of the writer's thread.
    writer.held.front()();
    EXPECT_EQ(loginItem->changes, std::vector<bool>{true});
    // The write has failed by now, but its message waits on the main queue until runPending below.
    EXPECT_TRUE(failures.empty());
    queue.runPending();
    EXPECT_EQ(failures,
              std::vector<std::string>{"Opening at login could not be changed. Try again in Settings."});
}

TEST_F(NativeSetupViewTest, leavingTheWindowBeforeTheEndStoresNothingAndStopsWatchingKeys) {
    NativeSetupView& view = makeSetup();
    EXPECT_TRUE(view.hasKeyMonitor());
    view.advance();
    view.advance(); // a page change still running
    // Taking the widget out of its window must end everything at once: the key monitor, the
    // practice and the page change begun just above, which would otherwise leave a page retiring
    // in the viewport.
    view.view().setParent(nullptr);
    EXPECT_FALSE(view.hasKeyMonitor());
    EXPECT_EQ(view.practice(), nullptr);
    EXPECT_EQ(view.viewport().retiringCount(), 0U);
    EXPECT_EQ(stored("native:setup-version"), nlohmann::json());
    EXPECT_TRUE(finishes.empty());
    // Put back, it watches again; a window closing under it mid-change harms nothing.
    view.view().setParent(window.get());
    EXPECT_TRUE(view.hasKeyMonitor());
    view.goBack();
    // Qt deletes child widgets with their parent, so the setup widget goes with the window while
    // the NativeSetupView object lives on in `setup`. The calls that follow have to cope with
    // that.
    window.reset();
    view.advance();
    view.tearDown();
    EXPECT_FALSE(view.hasKeyMonitor());
}

TEST_F(NativeSetupViewTest, startOverWhileSetupShowsEndsItCleanlyAndANewOneBeginsAtTheWelcome) {
    NativeSetupView& view = makeSetup();
    walkTo(SetupPage::shortcut);
    // A press on the shortcut page opens the practice's panel, so the shutdown below happens with
    // the panel open.
    view.handleShortcutPress();
    ASSERT_NE(view.practice(), nullptr);
    const std::filesystem::path practiceFolder = view.practice()->directory();
    // What the window does when it shuts down under setup.
    view.tearDown();
    view.view().hide();
    view.view().setParent(nullptr);
    setup.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(std::filesystem::exists(practiceFolder));
    // Setup was left before its end, so no version may be recorded.
    EXPECT_EQ(stored("native:setup-version"), nlohmann::json());
    EXPECT_TRUE(finishes.empty());
    NativeSetupView::Environment environment;
    // Built by hand instead of through makeSetup, so that the second setup runs over the same
    // model as the first.
    environment.queue = &queue;
    environment.practiceServices = fakes.services();
    environment.practiceResources = folder.path();
    setup = std::make_unique<NativeSetupView>(*model, environment);
    // Read through `setup`, as `view` still refers to the object destroyed above.
    EXPECT_EQ(setup->page(), SetupPage::welcome);
    EXPECT_EQ(setup->practice(), nullptr);
}

TEST_F(NativeSetupViewTest, theFolderStatusChangesOnlyWhenAFolderIsChosen) {
    NativeSetupView& view = makeSetup();
    walkTo(SetupPage::library);
    ASSERT_NE(view.libraryStatus(), nullptr);
    EXPECT_EQ(view.libraryStatus()->text(), QStringLiteral("Choose your existing sound folder, or add sounds later."));
    // The panel has no answer yet, so it is shown and returns without a folder; the status text
    // must stay as it was.
    view.chooseFolder();
    EXPECT_EQ(panel.shown, 1);
    EXPECT_EQ(view.libraryStatus()->text(), QStringLiteral("Choose your existing sound folder, or add sounds later."));
    panel.answer = modelFolder.path();
    view.chooseFolder();
    EXPECT_EQ(view.libraryStatus()->text(), QStringLiteral("Your sound folder is ready."));
    // The choice must reach the model's library as well as the status text.
    ASSERT_TRUE(model->library().sourceRootURL());
}

TEST_F(NativeSetupViewTest, aLibraryWithAFolderSaysItIsReady) {
    makeSetup();
    panel.answer = modelFolder.path();
    // The folder is chosen through the model before the library page is built, so the page has to
    // find it there. Its wording differs from the one used after a choice made on the page.
    ASSERT_TRUE(model->library().chooseSourceFolder());
    walkTo(SetupPage::library);
    EXPECT_EQ(setup->libraryStatus()->text(), QStringLiteral("Your current sound folder is ready."));
}

TEST_F(NativeSetupViewTest, pickingAShortcutStoresItRetitlesThePageAndForgetsRecognition) {
    NativeSetupView& view = makeSetup({{"native:quick-search-shortcut", "40:768"}});
    walkTo(SetupPage::shortcut);
    ASSERT_NE(view.picker(), nullptr);
    // isHidden reads the widget's own flag, so the result does not depend on whether its parents
    // are showing.
    EXPECT_TRUE(view.picker()->isHidden());
    EXPECT_EQ(view.picker()->selectedIndex(), -1) << "Super+Shift+K is neither preset";
    view.togglePicker();
    EXPECT_FALSE(view.picker()->isHidden());
    // Recognises the old shortcut first, so that picking another one has something to clear.
    view.handleShortcutPress();
    ASSERT_TRUE(view.shortcutKeyboard()->recognized());

    view.picker()->buttons()[1]->click();
    // The stored text is a key code, a colon and the modifier mask in decimal: 6144 is 0x1800, the
    // mask passed to targetKeys below.
    EXPECT_EQ(stored("native:quick-search-shortcut"), "49:6144");
    EXPECT_EQ(view.shortcutTitle()->text(), QStringLiteral("Ctrl+Alt+Space opens Quick search.\nPress it now."));
    EXPECT_EQ(view.shortcutKeyboard()->targets(), NativeShortcutKeyboard::targetKeys(0x1800));
    EXPECT_FALSE(view.shortcutKeyboard()->recognized());
    EXPECT_TRUE(view.shortcutKeyboard()->held().empty());
    EXPECT_EQ(view.shortcutFeedback()->text(), QStringLiteral("Waiting for Ctrl+Alt+Space…"));
    // Compares the palette entry itself, not its current colour value, so it also tells apart two
    // entries that happen to look alike.
    EXPECT_TRUE(view.shortcutFeedback()->textColour().isSameObject(NativePalette::textSecondary()));
    EXPECT_EQ(quickSearchUpdates, 1);
    EXPECT_TRUE(view.picker()->buttons()[1]->active());
    EXPECT_FALSE(view.picker()->buttons()[0]->active());
    // The same preset again is stored and registered again.
    view.picker()->buttons()[1]->click();
    EXPECT_EQ(quickSearchUpdates, 2);
    view.togglePicker();
    EXPECT_TRUE(view.picker()->isHidden());
}

TEST_F(NativeSetupViewTest, aGarbledStoredShortcutShowsTheDefault) {
    // Three parts and no numbers: the value cannot be read as a key code and mask, so the view
    // falls back to Alt+Space, which is the first preset.
    NativeSetupView& view = makeSetup({{"native:quick-search-shortcut", "space:bar:now"}});
    walkTo(SetupPage::shortcut);
    EXPECT_EQ(view.shortcutTitle()->text(), QStringLiteral("Alt+Space opens Quick search.\nPress it now."));
    EXPECT_EQ(view.picker()->selectedIndex(), 0);
}

TEST_F(NativeSetupViewTest, theShortcutIsTakenEverywhereButRecognisedOnlyOnItsPage) {
    NativeSetupView& view = makeSetup();
    for (SetupPage page : {SetupPage::welcome, SetupPage::practice}) {
        walkTo(page);
        // The press is reported as taken, so it goes no further, yet it opens nothing here. On the
        // welcome page there may be no practice at all, which practicePanelShows allows for.
        EXPECT_TRUE(view.handleShortcutPress());
        EXPECT_FALSE(practicePanelShows());
    }
    walkTo(SetupPage::shortcut);
    EXPECT_TRUE(view.handleShortcutPress());
    EXPECT_EQ(view.shortcutFeedback()->text(), QStringLiteral("Quick search opened"));
    EXPECT_TRUE(view.shortcutFeedback()->textColour().isSameObject(NativePalette::success()));
    EXPECT_TRUE(view.shortcutKeyboard()->recognized());
    EXPECT_NE(view.shortcutKeyboard()->accessibilityLabel().indexOf(QStringLiteral(". Pressed.")), -1);
    ASSERT_TRUE(practicePanelShows());
    // QPointer turns null when the panel is deleted. A plain pointer could compare equal by chance
    // if the new panel were allocated at the old address.
    QPointer<QWidget> first = view.practice()->panel();
    // A second press keeps the recognition and opens the panel anew.
    EXPECT_TRUE(view.handleShortcutPress());
    EXPECT_TRUE(view.shortcutKeyboard()->recognized());
    ASSERT_TRUE(practicePanelShows());
    EXPECT_NE(view.practice()->panel(), first.data());
    view.advance();
    EXPECT_FALSE(practicePanelShows()) << "a page change closes the panel";
    // The library page takes the press too, but leaves the panel closed.
    EXPECT_TRUE(view.handleShortcutPress());
    EXPECT_FALSE(practicePanelShows());
}

TEST_F(NativeSetupViewTest, theKeyMonitorMatchesTheStoredKeyAndModifiersInItsOwnWindowOnly) {
    NativeSetupView& view = makeSetup();
    // Owned by the window through its parent, so it is not deleted here.
    auto* inside = new KeyCatcher(window.get());
    inside->show();
    walkTo(SetupPage::practice);
    EXPECT_TRUE(reaches(*inside, Qt::Key_Space, Qt::AltModifier)) << "off the shortcut page it passes";
    walkTo(SetupPage::shortcut);
    // Without a parent this is a top-level window of its own, which is what sets it apart from
    // `inside`.
    KeyCatcher other;
    other.show();
    EXPECT_TRUE(reaches(other, Qt::Key_Space, Qt::AltModifier)) << "another window's keys pass";
    EXPECT_FALSE(view.shortcutKeyboard()->recognized());
    // The modifiers must match exactly: an additional Shift lets the press through, and so does
    // the right modifier with another key in the next check.
    EXPECT_TRUE(reaches(*inside, Qt::Key_Space, Qt::AltModifier | Qt::ShiftModifier));
    EXPECT_TRUE(reaches(*inside, Qt::Key_K, Qt::AltModifier));
    EXPECT_FALSE(view.shortcutKeyboard()->recognized());
    // Caps Lock (the X lock bit) and Num Lock (Mod2) are no modifiers of a shortcut.
    EXPECT_FALSE(reaches(*inside, Qt::Key_Space, Qt::AltModifier, 0x2 | 0x10 | 0x8));
    EXPECT_TRUE(view.shortcutKeyboard()->recognized());
    EXPECT_EQ(view.shortcutFeedback()->text(), QStringLiteral("Quick search opened"));
    // The keyboard follows held keys of this window only.
    view.shortcutKeyboard()->reset();
    // The press of Alt is sent without AltModifier, so the keyboard has to derive the held
    // modifier from the key itself.
    QKeyEvent alt(QEvent::KeyPress, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(&other, &alt);
    EXPECT_TRUE(view.shortcutKeyboard()->held().empty());
    // The main button belongs to setup's window, so the same event is followed although the
    // keyboard is not its target.
    QCoreApplication::sendEvent(&view.primary(), &alt);
    EXPECT_EQ(view.shortcutKeyboard()->held(),
              NativeShortcutKeyboard::Keys{NativeShortcutKeyboard::Key::of(NativeShortcutKeyboard::Key::Kind::option)});
}

} // namespace
} // namespace zav::testing
