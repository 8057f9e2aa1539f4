/*
 * Drives a workspace controller with key presses, model changes and settings, and checks what
 * arrives in the model, the pages, the toasts and the palette. Workspace keys are handed straight
 * to handleWorkspaceKey(), whose result tells whether the key was consumed, while typing goes to
 * the search field as real key events. Refreshes after model changes and typing wait on the
 * fixture's queue, so a test has to run or advance it, or call refreshWorkspace(), before it looks
 * at the outcome. The appearance tests change settings shared by the whole process and put them
 * back at the end.
 */
#include "QtTestSupport.h"
#include "ShellFixture.h"
#include "controls/buttons/NativeButton.h"
#include "controls/text/NativeSearchField.h"
#include "design/NativePalette.h"
#include "design/SystemAccessibility.h"
#include "platform/Failure.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

namespace zav {
namespace {

using testing::ShellFixture;

class WorkspaceKeys : public ShellFixture {
protected:
    // Delivers a key press as the focus widget (or the window) would receive it; true when consumed.
    bool press(int key, const QString& text = QString(), Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* receiver = QApplication::focusWidget() ? QApplication::focusWidget() : &controller->window();
        // The event is not sent through Qt, so a key the controller refuses goes no further and
        // has no effect of its own.
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        return controller->handleWorkspaceKey(event, receiver);
    }

    // Qt reports a focus widget only for an active window, so the window is activated first. Focus
    // then goes to the window itself, because a focused text field would make the next keys count
    // as typing.
    void showWindow() {
        test::showActive(controller->window());
        controller->window().setFocus();
    }

    // The window is hidden while the controller still exists. The controller can be null here if a
    // test failed before opening the workspace.
    void TearDown() override {
        if (controller) {
            controller->window().hide();
        }
        ShellFixture::TearDown();
    }
};

TEST_F(WorkspaceKeys, singleKeysActOnTheLibrary) {
    open();
    giveSounds({"Door slam", "Rain", "Wind"});
    showWindow();
    const std::string door = model->items().at(0).id;
    model->setSelection({door}, {door});

    // F toggles the favourite state of the selected sound: the first press adds it and the second
    // takes it away.
    EXPECT_TRUE(press(Qt::Key_F, "f"));
    EXPECT_TRUE(model->favoriteIDs().contains(door));
    EXPECT_TRUE(press(Qt::Key_F, "F", Qt::ShiftModifier)); // Shift is not looked at
    EXPECT_FALSE(model->favoriteIDs().contains(door));

    // The starting value is read, not assumed, so the test holds for either default. The key has
    // to change both the live setting and the stored state.
    const bool loop = model->loop();
    EXPECT_TRUE(press(Qt::Key_L, "L", Qt::ShiftModifier));
    EXPECT_EQ(model->loop(), !loop);
    EXPECT_EQ(model->state()["native:loop"], !loop);

    EXPECT_TRUE(press(Qt::Key_Escape));
    EXPECT_TRUE(press(Qt::Key_Space, " "));
    EXPECT_FALSE(press(Qt::Key_Q, "q")); // not a workspace key

    // Kept for last, because with the search field focused the letter keys would be typed and no
    // longer act on the library.
    EXPECT_TRUE(press(Qt::Key_Slash, "/"));
    EXPECT_EQ(QApplication::focusWidget(), &controller->searchField());
}

TEST_F(WorkspaceKeys, digitsPlayRecentSoundsAndPassBeyondThem) {
    open();
    giveSounds({"Door slam", "Rain", "Wind"});
    const auto& items = model->items();
    // The recent list holds the third, first and second item in that order. Digits count from 1,
    // so key 2 plays items.at(0).
    model->setStateValue("zavlib:recent", {items.at(2).id, items.at(0).id, items.at(1).id});
    showWindow();
    EXPECT_TRUE(press(Qt::Key_2, "2"));
    EXPECT_EQ(model->transport().playingID(), items.at(0).id);
    // A digit past the end of the list is not consumed, and the sound already playing goes on.
    EXPECT_FALSE(press(Qt::Key_4, "4")); // three recent sounds
    EXPECT_EQ(model->transport().playingID(), items.at(0).id);
}

TEST_F(WorkspaceKeys, keysPassOnWhileTypingWithModifiersOrForAnotherWindow) {
    open();
    giveSounds({"Door slam"});
    showWindow();
    const std::string door = model->items().at(0).id;
    model->setSelection({door}, {door});

    EXPECT_FALSE(press(Qt::Key_F, "f", Qt::ControlModifier));
    EXPECT_FALSE(press(Qt::Key_F, "f", Qt::MetaModifier));

    // The receiver decides: a key meant for a widget in another window is passed on, even though
    // the workspace has a selection that F could act on.
    QWidget other;
    QKeyEvent event(QEvent::KeyPress, Qt::Key_F, Qt::NoModifier, "f");
    EXPECT_FALSE(controller->handleWorkspaceKey(event, &other));

    // Typing in the search field: a blank goes into the field.
    controller->searchField().setFocus();
    // Outside a text field the blank would be consumed as a workspace key, so the text "a b"
    // proves that it reached the field.
    QTest::keyClicks(&controller->searchField(), "a b");
    EXPECT_EQ(controller->searchField().text(), "a b");
    EXPECT_FALSE(model->favoriteIDs().contains(door));

    // Only the first delivery counts: the same key arriving at a parent is not handled again.
    QKeyEvent again(QEvent::KeyPress, Qt::Key_F, Qt::NoModifier, "f");
    // Focus is still in the search field, so the central widget is not the first receiver of this
    // key.
    EXPECT_FALSE(controller->handleWorkspaceKey(again, controller->window().centralWidget()));

    // Focus goes back to the window before the press, so the refusal comes from the tour and not
    // from the search field.
    controller->setWelcomeTourShowing(true);
    controller->window().setFocus();
    EXPECT_FALSE(press(Qt::Key_F, "f"));
}

TEST_F(WorkspaceKeys, spaceOnAFocusedButtonPressesTheButton) {
    open();
    showWindow();
    NativeButton* button = controller->navigationButton("organize");
    button->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), button);
    // Space and Return are left alone so that the focused button can handle them itself; consuming
    // them here would make the button unusable from the keyboard.
    EXPECT_FALSE(press(Qt::Key_Space, " "));
    EXPECT_FALSE(press(Qt::Key_Return, "\r"));
    EXPECT_TRUE(press(Qt::Key_F, "f")); // other keys still act
}

TEST_F(WorkspaceKeys, findGoesToTheRepositorysOwnFieldAndNowhereWhenTheFieldIsHidden) {
    open();
    showWindow();
    // On this screen the request is handed to the page, which counts it, and the header field must
    // not take the focus as well.
    controller->showScreen("repos");
    controller->focusSearch();
    EXPECT_EQ(callsOf("repos").focuses, 1);
    EXPECT_NE(QApplication::focusWidget(), &controller->searchField());
    controller->showScreen("settings");
    controller->focusSearch();
    EXPECT_NE(QApplication::focusWidget(), &controller->searchField());
}

// ---- Following the model --------------------------------------------------------------------------

TEST_F(WorkspaceKeys, manyChangesGiveOneRefresh) {
    open();
    // Counts are compared with a starting value, since opening the workspace may already have
    // refreshed it.
    const int before = controller->workspaceRefreshes();
    for (int change = 0; change < 5; ++change) {
        model->onChange();
    }
    // The first change queues a refresh and the other four find it pending, so five changes cost
    // one refresh. Running it clears the flag, which lets the next change queue a new one.
    EXPECT_TRUE(controller->refreshPending());
    queue.runPending();
    EXPECT_EQ(controller->workspaceRefreshes(), before + 1);
    EXPECT_FALSE(controller->refreshPending());
    model->onChange();
    queue.runPending();
    EXPECT_EQ(controller->workspaceRefreshes(), before + 2);
}

TEST_F(WorkspaceKeys, aStatusBecomesOneToastUnlessItIsWorkInProgress) {
    open();
    // Lets work left over from opening finish, so that toasts from it are part of the starting
    // count.
    queue.runPending();
    const auto toasts = [this] { return toastStack().messages(); };
    const std::size_t start = toasts().size();

    model->postStatus("Drag across the waveform to select a region first.");
    controller->refreshWorkspace();
    // The second refresh sees the same status again and must not repeat it.
    controller->refreshWorkspace();
    ASSERT_EQ(toasts().size(), start + 1);
    EXPECT_EQ(toasts().front(), "Drag across the waveform to select a region first.");

    // A message about work still going on gives no toast, so the count stays where it was.
    model->postStatus("Checking library…");
    controller->refreshWorkspace();
    EXPECT_EQ(toasts().size(), start + 1);

    // The same text again is a new notice, shown in the place of the card that said it: they never stack.
    model->postStatus("Drag across the waveform to select a region first.");
    controller->refreshWorkspace();
    EXPECT_EQ(toasts().size(), start + 1);
    EXPECT_EQ(toasts().front(), "Drag across the waveform to select a region first.");
}

TEST_F(WorkspaceKeys, eachNoticeIsShownOnceAndFailuresJoinTheirSentences) {
    open();
    // Starting from an empty stack allows the whole list to be compared below.
    toastStack().removeAll();
    model->activity().postNotice("Copied 3 sounds.", NativeActivityCenter::LogEntry::Outcome::done);
    // Both this call and the refresh after it come upon the same notice, and only the first may
    // show it.
    controller->showLatestNotice();
    controller->refreshWorkspace();
    EXPECT_EQ(toastStack().messages(), std::vector<std::string>{"Copied 3 sounds."});

    toastStack().removeAll();
    controller->postErrorNotice(Failure("The file could not be read.", "Check its source folder."));
    controller->postErrorNotice(Failure("Choose a source folder first."));
    // The newest toast comes first. A failure with advice is shown as its two sentences joined by
    // a blank; one without advice stays a single sentence.
    EXPECT_EQ(toastStack().messages(),
              (std::vector<std::string>{"Choose a source folder first.",
                                        "The file could not be read. Check its source folder."}));
    // A toast goes by itself after a while.
    queue.advance(PlaceholderToastStack::kToastSeconds + 0.1);
    EXPECT_TRUE(toastStack().messages().empty());
}

// ---- The search field ---------------------------------------------------------------------------------

TEST_F(WorkspaceKeys, typingSetsTheQueryAtOnceAndRefreshesAfterAPause) {
    open();
    auto& explorer = callsOf("explorer");
    const int before = explorer.refreshes;
    for (const char* letter : {"r", "a", "i", "n"}) {
        // Each letter starts the wait anew. The first is typed at 0.05 s and the last at 0.20 s,
        // and at 0.34 s there is still no refresh, which a wait counted from the first letter
        // would already have caused.
        queue.advance(0.05);
        QTest::keyClicks(&controller->searchField(), letter);
    }
    EXPECT_EQ(model->query(), "rain");
    queue.advance(0.14);
    EXPECT_EQ(explorer.refreshes, before);
    // Now 0.16 s have passed since the last letter, so the pause lies between 0.14 s and 0.16 s.
    queue.advance(0.02);
    EXPECT_EQ(explorer.refreshes, before + 1);
    queue.advance(1);
    EXPECT_EQ(explorer.refreshes, before + 1);
}

TEST_F(WorkspaceKeys, returnRefreshesAtOnceAndEscapeClears) {
    open();
    auto& explorer = callsOf("explorer");
    QTest::keyClicks(&controller->searchField(), "wind");
    const int before = explorer.refreshes;
    // Return does not wait for the pause: it refreshes now and drops the pending search. The
    // second that passes below would otherwise bring another refresh.
    QTest::keyClick(&controller->searchField(), Qt::Key_Return);
    EXPECT_EQ(explorer.refreshes, before + 1);
    EXPECT_FALSE(controller->searchPending());
    queue.advance(1);
    EXPECT_EQ(explorer.refreshes, before + 1);
    // Only the finished text is remembered, not the letters on the way to it.
    EXPECT_EQ(controller->recentSearches(), QStringList{"wind"});

    // Escape empties the field, the query and the text remembered for the screen, and refreshes at
    // once. Leaving out the remembered text could bring the old search back later.
    QTest::keyClick(&controller->searchField(), Qt::Key_Escape);
    EXPECT_EQ(controller->searchField().text(), "");
    EXPECT_EQ(model->query(), "");
    EXPECT_EQ(controller->rememberedQueries().at("explorer"), "");
    EXPECT_EQ(explorer.refreshes, before + 2);
}

TEST_F(WorkspaceKeys, onTheRepositoryReturnSearchesOnline) {
    open();
    controller->showScreen("repos");
    // The repository's field is its own; the header field is hidden there but still takes Return.
    controller->searchField().setText("thunder");
    // On this screen the typed text must not become the library's query, which stays empty.
    controller->searchTextDidChange();
    EXPECT_EQ(model->query(), "");
    EXPECT_TRUE(controller->searchFieldCommand(Qt::Key_Return));
    EXPECT_EQ(callsOf("repos").searches, std::vector<QString>{"thunder"});
}

TEST_F(WorkspaceKeys, completionsComeFromTheLibrarysWordsOnTheExplorerOnly) {
    open();
    // Door is a word of its own in three names, more often than the other words that begin with
    // "do", so it leads. Matching ignores case: "Do" finds words that are returned in lower case.
    giveSounds({"Door slam", "Door creak", "Door knock", "Doorbell", "Dog bark", "Drone low", "Drone high",
                "Drip", "Dome hit", "Donkey", "Dolphin"});
    const QStringList words = controller->completions("Do");
    ASSERT_FALSE(words.isEmpty());
    EXPECT_LE(words.size(), 8);
    EXPECT_EQ(words.front(), "door"); // the most frequent word first
    for (const QString& word : words) {
        EXPECT_TRUE(word.startsWith("do")) << word.toStdString();
    }
    controller->showScreen("organize");
    EXPECT_TRUE(controller->completions("do").isEmpty());
}

// ---- Appearance -----------------------------------------------------------------------------------

class WorkspaceAppearance : public ShellFixture {
protected:
    // Mode, colours and accessibility settings belong to the process and not to a workspace, so
    // values left behind would change the tests that run later.
    void TearDown() override {
        ShellFixture::TearDown();
        NativePalette::setMode(NativePalette::Mode::system);
        NativePalette::setColours(NativePalette::Colours::vivid);
        SystemAccessibility::shared().setSettings({});
    }
};

TEST_F(WorkspaceAppearance, theKeysAreReadExactly) {
    struct Case {
        nlohmann::json mode;
        nlohmann::json colours;
        NativePalette::Mode expectedMode;
        NativePalette::Colours expectedColours;
    };
    // Values must match exactly, including case: "Dark" is not "dark" and falls back to the system
    // mode, as do a number and a boolean. A null row means that neither key is stored at all.
    const std::vector<Case> cases = {
        {nullptr, nullptr, NativePalette::Mode::system, NativePalette::Colours::vivid},
        {"dark", "soft", NativePalette::Mode::dark, NativePalette::Colours::soft},
        {"light", "off", NativePalette::Mode::light, NativePalette::Colours::off},
        {"Dark", "Soft", NativePalette::Mode::system, NativePalette::Colours::vivid},
        {5, true, NativePalette::Mode::system, NativePalette::Colours::vivid},
    };
    for (const Case& c : cases) {
        nlohmann::json state = {{"native:setup-version", 2}};
        if (!c.mode.is_null()) {
            state["native:theme-mode"] = c.mode;
            state["native:colours"] = c.colours;
        }
        open(state);
        EXPECT_EQ(NativePalette::mode(), c.expectedMode) << state.dump();
        EXPECT_EQ(NativePalette::colours(), c.expectedColours) << state.dump();
        // Each row opens its own workspace, so the settings are read from a fresh state.
        closeWorkspace();
    }
}

TEST_F(WorkspaceAppearance, anIntensityChangeRebuildsTheSidebarOnceAndAModeChangeNever) {
    open();
    const int rebuilds = controller->sidebarRebuilds();
    const int refreshes = controller->workspaceRefreshes();
    model->setStateValue("native:colours", "off");
    // Changed colours rebuild the sidebar and refresh the workspace, each exactly once.
    controller->applyAppearance();
    EXPECT_EQ(NativePalette::colours(), NativePalette::Colours::off);
    EXPECT_EQ(controller->sidebarRebuilds(), rebuilds + 1);
    EXPECT_EQ(controller->workspaceRefreshes(), refreshes + 1);

    model->setStateValue("native:theme-mode", "dark");
    // A refresh also applies the appearance, so the new mode takes effect without a direct call
    // and leaves the sidebar as built.
    controller->refreshWorkspace();
    EXPECT_EQ(NativePalette::mode(), NativePalette::Mode::dark);
    EXPECT_EQ(controller->sidebarRebuilds(), rebuilds + 1);

    const int repaints = controller->appearanceRepaints();
    controller->applyAppearance(); // unchanged settings: nothing
    EXPECT_EQ(controller->appearanceRepaints(), repaints);
}

TEST_F(WorkspaceAppearance, aSystemSwitchRepaintsOnlyOnANewBestMatch) {
    open({{"native:theme-mode", "light"}});
    const int repaints = controller->appearanceRepaints();
    SystemAccessibility::shared().setPrefersDark(true);
    // The controller answers a system change through the queue, so the counts are looked at only
    // after it has run.
    queue.runPending();
    EXPECT_EQ(controller->appearanceRepaints(), repaints + 1);
    EXPECT_EQ(NativePalette::mode(), NativePalette::Mode::light); // the setting is not re-read
    SystemAccessibility::shared().setReduceMotion(true);          // no new best match
    queue.runPending();
    EXPECT_EQ(controller->appearanceRepaints(), repaints + 1);
    // Contrast counts towards the best match, as the dark preference does, while reduced motion
    // does not: three changes give two repaints.
    SystemAccessibility::shared().setIncreaseContrast(true);
    queue.runPending();
    EXPECT_EQ(controller->appearanceRepaints(), repaints + 2);
}

} // namespace
} // namespace zav
