/*
 * Checks how the quick search shortcut is stored, shown and claimed, and what a Quit does when the
 * app may stay on in the background. The first three tests call the shortcut and policy helpers
 * directly on JSON state. The others open a workspace through the fixture, act through
 * life.background, and read the outcome from the model's stored state and from the fixture's
 * login, tray, shortcut and quick panel objects. Where a quit will ask, the answer has to be
 * queued before that quit.
 */
#include "QtTestSupport.h"
#include "ShellLifeFixture.h"
#include "ShellTestSupport.h"

#include <QDialog>

namespace zav {
namespace {

using testing::ShellLifeFixture;

using shell_test::kBackground;

// The stored form is a key code and a modifier mask, both decimal, with a colon between: "0:4352"
// gives key 0 and mask 0x1100, because 4352 is 0x1100. One part, three parts, a minus sign, empty
// parts, letters or a value that is not a string give {49, 0x800} as a whole. Nothing is salvaged
// from a bad value: "49:256:1" does not keep the 256.
TEST(NativeHotKeyTest, theStoredShortcutReadsTwoUnsignedNumbersElseAltSpace) {
    struct Case {
        nlohmann::json stored;
        NativeHotKey expected;
    };
    for (const Case& c :
         {Case{"0:4352", {0, 0x1100}}, Case{"49:6144", {49, 0x1800}}, Case{"abc:xyz", {49, 0x800}},
          Case{"49", {49, 0x800}}, Case{"-1:256", {49, 0x800}}, Case{"49:256:1", {49, 0x800}},
          Case{":", {49, 0x800}}, Case{nlohmann::json(42), {49, 0x800}}, Case{nullptr, {49, 0x800}}}) {
        nlohmann::json state = nlohmann::json::object();
        // A null entry means the key is absent, so it is left out of the state instead of being
        // stored as null.
        if (!c.stored.is_null()) {
            state["native:quick-search-shortcut"] = c.stored;
        }
        EXPECT_EQ(NativeHotKey::fromState(state), c.expected) << c.stored.dump();
    }
    // A state that is not even a JSON object must give the default too, not throw.
    EXPECT_EQ(NativeHotKey::fromState(nlohmann::json::array()), NativeHotKey::optionSpace());
}

TEST(NativeHotKeyTest, shortcutsShowInThisDesktopsWords) {
    EXPECT_EQ(shortcutText(NativeHotKey::optionSpace()), "Alt+Space");
    EXPECT_EQ(shortcutText(NativeHotKey::controlOptionSpace()), "Ctrl+Alt+Space");
    // The mask is a sum of bits: 0x1000 reads as Ctrl, 0x800 as Alt, 0x200 as Shift and 0x100 as
    // Super. The words come out in that fixed order, with the key last.
    EXPECT_EQ(shortcutText(NativeHotKey{3, 0x1000 | 0x800 | 0x200 | 0x100}), "Ctrl+Alt+Shift+Super+F");
    EXPECT_EQ(shortcutText(NativeHotKey{96, 0}), "F5");
    // A key code without a known name is still shown, by its number, so the text is not left
    // empty.
    EXPECT_EQ(shortcutText(NativeHotKey{200, 0x100}), "Super+Key 200");
    // Key 49 is the space bar, which is code 57 in Linux input events. A key without a counterpart
    // gives an empty result, not code 0.
    EXPECT_EQ((NativeHotKey{49, 0x800}).evdevCode(), 57u);
    EXPECT_FALSE((NativeHotKey{200, 0}).evdevCode());
    EXPECT_EQ((NativeHotKey{0, 0x1100}).stateValue(), "0:4352");
}

// Consent counts when it is the number 1; 0 and the string "1" both leave the question open.
// Keep-running must be a real true, so the string "true" does not keep the app running, yet the
// quit stays silent because consent was given. A prompt already seen also stops the question, even
// with no consent stored.
TEST(NativeBackgroundPolicyTest, backgroundModeNeedsPositiveConsentAndKeepRunning) {
    struct Case {
        nlohmann::json state;
        bool keeps;
        bool asks;
    };
    for (const Case& c : {
             Case{nlohmann::json::object(), false, true},
             Case{{{"native:background-consent", 1}, {"native:keep-running", true}}, true, false},
             Case{{{"native:background-consent", 1}, {"native:keep-running", false}}, false, false},
             Case{{{"native:background-consent", 0}, {"native:keep-running", true}}, false, true},
             Case{{{"native:background-consent", "1"}, {"native:keep-running", true}}, false, true},
             Case{{{"native:background-consent", 1}, {"native:keep-running", "true"}}, false, false},
             Case{{{"native:background-prompt-seen", true}}, false, false},
         }) {
        EXPECT_EQ(NativeBackgroundPolicy::keepsRunning(c.state), c.keeps) << c.state.dump();
        EXPECT_EQ(NativeBackgroundPolicy::shouldAskOnQuit(c.state), c.asks) << c.state.dump();
    }
}

class BackgroundModeTest : public ShellLifeFixture {
protected:
    int terminations = 0;
    int activations = 0;
    // Passes two counting callbacks, one for ending the app and one for bringing it forward, so a
    // test can tell which way the quit went without the process ending.
    void quit(WorkspaceLife& life) {
        life.background.quitOrContinueInBackground([this] { ++terminations; }, [this] { ++activations; });
    }
};

TEST_F(BackgroundModeTest, theFirstQuitAsksOnceAndCancelChangesNothingElse) {
    WorkspaceLife& life = openLife();
    // The response number is the button's position in the alert: 0 continues in the background, 1
    // quits completely, 2 cancels.
    prompts.answer(alertResponse(2));
    quit(life);
    ASSERT_EQ(prompts.alerts.size(), 1u);
    EXPECT_EQ(prompts.alerts[0].messageText, "Keep quick search ready in the background?");
    EXPECT_EQ(prompts.alerts[0].buttonTitles(),
              (std::vector<QString>{"Continue in Background", "Quit Completely", "Cancel"}));
    EXPECT_EQ(terminations, 0);
    EXPECT_EQ(model->state().value("native:background-prompt-seen", false), true);
    // Cancel stores that the question was shown but no choice, so the key must be absent, not
    // false.
    EXPECT_FALSE(model->state().contains("native:keep-running"));
    EXPECT_TRUE(login->changes.empty());
    // Asked only once: the next Quit quits.
    quit(life);
    EXPECT_EQ(prompts.alerts.size(), 1u);
    EXPECT_EQ(terminations, 1);
}

TEST_F(BackgroundModeTest, quitCompletelyRecordsTheChoiceAndQuits) {
    WorkspaceLife& life = openLife();
    // Makes the change to opening at login fail, to show that the failure is reported while the
    // quit still goes through and the choice is still stored.
    login->failure = Failure("Could not turn off opening at login.");
    prompts.answer(alertResponse(1));
    quit(life);
    EXPECT_EQ(terminations, 1);
    // The fallback is the opposite of the expected value, so a key that was not written fails the
    // check.
    EXPECT_EQ(model->state().value("native:keep-running", true), false);
    EXPECT_EQ(model->state().value("native:background-consent", 0), 1);
    EXPECT_EQ(prompts.failures, std::vector<std::string>{"Could not turn off opening at login."});
    EXPECT_FALSE(tray->isVisible());
}

TEST_F(BackgroundModeTest, continueInBackgroundHidesEverythingAndShowsTheTray) {
    WorkspaceLife& life = openLife();
    test::showActive(controller->window());
    prompts.answer(alertResponse(0));
    int hidden = 0;
    // Replaces the hiding of the whole app with a counter that hides this one window, so the later
    // check that the window is visible again means something.
    life.background.hideApplication = [&] {
        ++hidden;
        controller->window().hide();
    };
    quit(life);
    EXPECT_EQ(terminations, 0);
    EXPECT_TRUE(NativeBackgroundPolicy::keepsRunning(model->state()));
    // One entry, true: choosing the background also turns on opening at login, once.
    EXPECT_EQ(login->changes, std::vector<bool>{true});
    EXPECT_EQ(hidden, 1);
    EXPECT_TRUE(tray->isVisible());
    EXPECT_TRUE(model->transportSuspended());
    ASSERT_NE(quick, nullptr);
    EXPECT_EQ(quick->closes, std::vector<std::string>{"closed"});
    // The tray's open command brings the workspace back with the transport running.
    trayActions.second();
    EXPECT_TRUE(controller->window().isVisible());
    EXPECT_FALSE(model->transportSuspended());
    trayActions.first();
    EXPECT_EQ(quick->shows, 1);
    EXPECT_EQ(trayShortcut(), NativeHotKey::optionSpace());
}

TEST_F(BackgroundModeTest, aModalWindowRefusesTheBackgroundAndBringsTheAppForward) {
    WorkspaceLife& life = openLife(kBackground);
    test::showActive(controller->window());
    QDialog dialog(&controller->window());
    // A modal dialog left open in a hidden app would block it unseen. While it shows, the quit
    // therefore neither hides nor ends the app but calls the activation callback.
    dialog.setModal(true);
    dialog.show();
    test::runPostedEvents();
    int hidden = 0;
    life.background.hideApplication = [&] { ++hidden; };
    quit(life);
    EXPECT_EQ(hidden, 0);
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(terminations, 0);
    dialog.hide();
    // Lets the hiding of the dialog take effect before the second quit, which must now be
    // accepted.
    test::runPostedEvents();
    quit(life);
    EXPECT_EQ(hidden, 1);
}

// The order is the stored shortcut, then Alt+Space, then Ctrl+Alt+Space. With "49:2048" the stored
// one is Alt+Space itself (2048 is 0x800), so its refusal leads straight to Ctrl+Alt+Space. When
// the three are refused nothing is held, and the text asks for another choice instead of naming a
// replacement.
TEST_F(BackgroundModeTest, aTakenShortcutFallsBackInOrderWithItsProblemText) {
    struct Case {
        const char* stored;
        // Pairs of key code and modifier mask that the shortcut object will turn down.
        std::set<std::pair<std::uint32_t, std::uint32_t>> refused;
        std::optional<NativeHotKey> held;
        const char* problem;
    };
    const std::vector<Case> cases = {
        {"0:4352", {}, NativeHotKey{0, 0x1100}, nullptr},
        {"0:4352",
         {{0, 0x1100}},
         NativeHotKey::optionSpace(),
         "Ctrl+Super+A is used by another app, so quick search uses Alt+Space for now. You can change it in "
         "Settings > Shortcuts."},
        {"49:2048",
         {{49, 0x800}},
         NativeHotKey::controlOptionSpace(),
         "Alt+Space is used by another app, so quick search uses Ctrl+Alt+Space for now. You can change it "
         "in "
         "Settings > Shortcuts."},
        {"0:4352",
         {{0, 0x1100}, {49, 0x800}, {49, 0x1800}},
         std::nullopt,
         "Ctrl+Super+A is used by another app. Choose another shortcut in Settings > Shortcuts."},
    };
    for (const Case& c : cases) {
        WorkspaceLife& life =
            openLife({{"native:setup-version", 2}, {"native:quick-search-shortcut", c.stored}});
        shortcut.refused = c.refused;
        // Lets go of anything held since opening, so that the registration below meets the
        // refusals from a clean start.
        shortcut.unregisterHotKey();
        life.background.registerQuickSearchHotKey();
        EXPECT_EQ(shortcut.active(), c.held) << c.stored;
        if (c.problem) {
            ASSERT_TRUE(life.background.quickSearchProblem());
            EXPECT_EQ(*life.background.quickSearchProblem(), c.problem);
            EXPECT_EQ(model->status(), c.problem);
        } else {
            EXPECT_FALSE(life.background.quickSearchProblem());
        }
        // The tray follows background mode only.
        EXPECT_FALSE(tray->isVisible());
        // The next round opens a workspace with another stored state, so this one has to be closed
        // first.
        closeLife();
    }
}

// When shortcuts are unavailable altogether, a fallback could not succeed either, so one attempt
// is made and the desktop's own reason becomes the problem text.
TEST_F(BackgroundModeTest, withoutGlobalShortcutsTheProblemSaysSoInsteadOfBlamingAnotherApp) {
    WorkspaceLife& life = openLife();
    shortcut.unavailable = "This desktop does not let an app use a shortcut in every other app.";
    life.background.registerQuickSearchHotKey();
    EXPECT_EQ(life.background.quickSearchProblem(),
              QStringLiteral("This desktop does not let an app use a shortcut in every other app."));
    EXPECT_EQ(shortcut.attempts.size(), 1u); // no fallbacks tried
}

TEST_F(BackgroundModeTest, turningQuickSearchOffClosesThePanelAndUnregisters) {
    WorkspaceLife& life = openLife(kBackground);
    life.background.registerQuickSearchHotKey();
    EXPECT_TRUE(shortcut.active());
    EXPECT_TRUE(tray->isVisible());
    model->setStateValue("native:quick-search", false);
    life.background.registerQuickSearchHotKey();
    EXPECT_FALSE(shortcut.active());
    EXPECT_EQ(quick->closes, std::vector<std::string>{"closed"});
    // The tray belongs to background mode, which is still on, so it outlasts quick search.
    EXPECT_TRUE(tray->isVisible());
    // Not a Boolean counts as on.
    model->setStateValue("native:quick-search", "off");
    EXPECT_TRUE(life.background.isQuickSearchEnabled());
    // Pausing while Settings records a shortcut only unregisters.
    life.background.registerQuickSearchHotKey();
    life.background.setShortcutPaused(true);
    EXPECT_FALSE(shortcut.active());
    life.background.setShortcutPaused(false);
    EXPECT_TRUE(shortcut.active());
    // A shut-down window never registers again.
    controller->shutdown();
    // Clears anything still held, so the check below shows that the call after shutdown registers
    // nothing.
    shortcut.unregisterHotKey();
    life.background.registerQuickSearchHotKey();
    EXPECT_FALSE(shortcut.active());
}

TEST_F(BackgroundModeTest, closingTheWindowParksTheTransportUnlessAnotherWindowShows) {
    WorkspaceLife& life = openLife();
    bool otherVisible = true;
    // The lambda reads the local variable at call time, so one hook serves both closings.
    life.background.otherWindowVisible = [&] { return otherVisible; };
    life.background.windowWillClose();
    EXPECT_FALSE(model->transportSuspended());
    otherVisible = false;
    life.background.windowWillClose();
    EXPECT_TRUE(model->transportSuspended());
}

} // namespace
} // namespace zav
