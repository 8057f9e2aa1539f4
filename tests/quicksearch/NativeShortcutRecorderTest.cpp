/*
 * Drives a real shortcut recorder in a shown window with simulated clicks and keys, and checks
 * what it displays, stores and reports. The fixture turns the recorder's callbacks into strings in
 * one list, so a test can compare content and order of the messages in a single expectation. Beeps
 * are counted apart from that list. Most tests enter recording through a helper that clicks and
 * then empties the list, so what remains afterwards comes from the keys or focus change under
 * test.
 */
#include "quicksearch/NativeShortcutRecorder.h"
#include "QtTestSupport.h"
#include "QuickSearchTestSupport.h"
#include "design/NativePalette.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QAction>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>

namespace zav {
namespace {

using quicksearch_test::kControl;
using quicksearch_test::kOption;

// A window with the recorder and a text field beside it, recording what the recorder tells.
class RecorderFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The layout belongs to the window, and adding the widgets to it makes them the window's
        // children. The raw pointers below are therefore never deleted by the fixture.
        auto* layout = new QVBoxLayout(&window);
        recorder = new NativeShortcutRecorder(NativeHotKey::optionSpace());
        other = new QLineEdit;
        layout->addWidget(recorder);
        layout->addWidget(other);
        // The key is written in its state form, code then modifiers, so a change reads like
        // "change 40:6144".
        recorder->onChange = [this](const NativeHotKey& key) {
            told.push_back("change " + key.stateValue());
        };
        recorder->onRecording = [this](bool on) { told.push_back(on ? "recording" : "idle"); };
        // An empty optional means that an earlier problem is cleared. It is logged as a message of
        // its own, which lets tests check when the clearing happens.
        recorder->onProblem = [this](std::optional<NativeHotKey::Problem> problem) {
            told.push_back(problem ? "problem " + std::to_string(static_cast<int>(*problem)) : "no problem");
        };
        recorder->beep = [this] { ++beeps; };
        test::showActive(window);
    }

    // The key goes to the window and not to the recorder, so Qt picks the focused widget and
    // window shortcuts get their chance. Running posted events afterwards lets queued work finish
    // before the expectations.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(window.windowHandle(), key, modifiers);
        test::runPostedEvents();
    }

    // A click toggles recording, so the recorder must be idle when this is called. The messages of
    // the start itself are dropped here.
    void startRecording() {
        test::clickAt(*recorder, recorder->rect().center());
        told.clear();
    }

    // What the recorder told, kept beyond the window (closing it takes the focus away).
    std::vector<std::string> told;
    int beeps = 0;
    QWidget window;
    NativeShortcutRecorder* recorder = nullptr;
    QLineEdit* other = nullptr;
};

// Must spell a problem exactly as the onProblem callback of the fixture does, since the two
// strings are compared.
std::string problemText(NativeHotKey::Problem problem) {
    return "problem " + std::to_string(static_cast<int>(problem));
}

TEST_F(RecorderFixture, idleItShowsTheShortcutAndRecordingItAsksForOne) {
    EXPECT_EQ(recorder->size(), QSize(150, 32));
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(recorder->labelText(), QStringLiteral("Alt+Space"));
    EXPECT_EQ(recorder->labelColour(), NativePalette::textPrimary().resolve());
    // The spoken value joins the keys with a hyphen while the label uses a plus sign.
    EXPECT_EQ(recorder->accessibleValue(), QStringLiteral("Alt-Space"));
    test::clickAt(*recorder, recorder->rect().center());
    EXPECT_TRUE(recorder->isRecording());
    EXPECT_TRUE(recorder->hasFocus());
    // A start clears the problem before it announces recording. The inner parentheses keep the
    // commas of the list from splitting the macro's arguments.
    EXPECT_EQ(told, (std::vector<std::string>{"no problem", "recording"}));
    EXPECT_EQ(recorder->labelText(), QStringLiteral("Type a shortcut…"));
    EXPECT_EQ(recorder->labelColour(), NativePalette::textSecondary().resolve());
    EXPECT_EQ(recorder->accessibleValue(), QStringLiteral("Recording"));
    // A second click cancels without a change.
    test::clickAt(*recorder, recorder->rect().center());
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(told.back(), "idle");
    EXPECT_EQ(recorder->shortcut(), NativeHotKey::optionSpace());
}

TEST_F(RecorderFixture, spaceAndReturnStartRecordingOtherKeysDoNot) {
    // Focus is given without a click, because a click would already start recording.
    recorder->setFocus();
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
        press(key);
        EXPECT_TRUE(recorder->isRecording()) << key;
        // Escape brings the recorder back to idle, so the next key of the loop is again tested as
        // a starting key.
        press(Qt::Key_Escape);
        EXPECT_FALSE(recorder->isRecording()) << key;
    }
    press(Qt::Key_K);
    EXPECT_FALSE(recorder->isRecording());
}

TEST_F(RecorderFixture, anAcceptedCombinationTellsIdleThenNoProblemThenTheChange) {
    startRecording();
    press(Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(recorder->isRecording());
    // K has key code 40, and kControl | kOption is 6144. Idle comes first, so a listener to the
    // change already finds recording ended.
    EXPECT_EQ(told, (std::vector<std::string>{"idle", "no problem", "change 40:6144"}));
    EXPECT_EQ(recorder->shortcut(), (NativeHotKey{40, kControl | kOption}));
    EXPECT_EQ(recorder->labelText(), QString::fromStdString((NativeHotKey{40, kControl | kOption}).desktopText()));
    EXPECT_EQ(beeps, 0);
}

TEST_F(RecorderFixture, aRefusalBeepsAndKeepsRecording) {
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        NativeHotKey::Problem problem;
    };
    // One recording session serves all cases, which also shows that a refusal does not end it.
    startRecording();
    // Meta or Shift alone does not satisfy the modifier rule. Escape with Meta is judged as a
    // combination instead of cancelling, and Alt is refused with Return although Alt+Space is the
    // recorder's initial shortcut.
    const std::vector<Case> cases = {
        {Qt::Key_K, Qt::MetaModifier, NativeHotKey::Problem::needsModifier},
        {Qt::Key_Space, Qt::ShiftModifier, NativeHotKey::Problem::needsModifier},
        {Qt::Key_Escape, Qt::MetaModifier, NativeHotKey::Problem::needsModifier},
        {Qt::Key_Return, Qt::AltModifier, NativeHotKey::Problem::typesCharacters},
    };
    int expectedBeeps = 0;
    for (const Case& c : cases) {
        told.clear();
        press(c.key, c.modifiers);
        EXPECT_EQ(told, std::vector<std::string>{problemText(c.problem)}) << c.key;
        // The beep count is never reset between cases, so the expected total rises by one each
        // time.
        EXPECT_EQ(beeps, ++expectedBeeps);
        EXPECT_TRUE(recorder->isRecording());
    }
    EXPECT_EQ(recorder->shortcut(), NativeHotKey::optionSpace());
}

TEST_F(RecorderFixture, escapeAndShiftEscapeCancelWithoutAChange) {
    for (const Qt::KeyboardModifiers modifiers :
         {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
        // Each pass needs a new session, because the Escape of the previous pass ended it.
        startRecording();
        press(Qt::Key_Escape, modifiers);
        EXPECT_FALSE(recorder->isRecording());
        EXPECT_EQ(told, std::vector<std::string>{"idle"});
        EXPECT_EQ(beeps, 0);
    }
}

TEST_F(RecorderFixture, losingFocusCancels) {
    startRecording();
    // Moving the focus inside the same window is enough to cancel; the window itself stays active.
    other->setFocus(Qt::MouseFocusReason);
    test::runPostedEvents();
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(told, std::vector<std::string>{"idle"});
}

TEST_F(RecorderFixture, whileRecordingTheWindowsShortcutsGiveWayToTheRecorder) {
    int triggered = 0;
    QAction action(&window);
    action.setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_K));
    action.setShortcutContext(Qt::WindowShortcut);
    window.addAction(&action);
    QObject::connect(&action, &QAction::triggered, [&] { ++triggered; });
    // Focus alone leaves the recorder idle, so the first press must still reach the action.
    recorder->setFocus();
    press(Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(triggered, 1);
    startRecording();
    press(Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    // The count stays at 1: the same keys now become the recorded shortcut instead of triggering
    // the action.
    EXPECT_EQ(triggered, 1);
    EXPECT_EQ(recorder->shortcut(), (NativeHotKey{40, kControl | kOption}));
}

TEST_F(RecorderFixture, assistiveTechnologySeesOneButtonThatStartsRecording) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(recorder);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Button);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Quick search shortcut"));
    EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("Alt-Space"));
    ASSERT_NE(accessible->actionInterface(), nullptr);
    // The press is made through the accessibility interface, without mouse or keyboard. The same
    // interface object is read again below, so its value has to follow the recorder's state.
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(recorder->isRecording());
    EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("Recording"));
}

} // namespace
} // namespace zav
