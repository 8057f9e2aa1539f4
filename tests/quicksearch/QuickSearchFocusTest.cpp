// The panel's keyboard rules: losses taken back until it gives up, switches and clicks that close,
// hand-backs on activation, the notice's priority and the Direct Drop chooser's keys.
#include "quicksearch/QuickSearchFocus.h"
#include "quicksearch/NativeInterference.h"

#include <gtest/gtest.h>

namespace zav::quick_search_focus_test {
namespace {

using namespace QuickSearchFocus;
using Action = LossOutcome::Action;
using namespace std::chrono_literals;

// Times are offsets from this fixed point instead of readings of the real clock, so no test sleeps
// and whether a loss has expired depends only on the numbers written in the test.
const Clock::time_point kStart = Clock::time_point(1000s);

// The defaults give a loss with no switch and no held button, which is the kind that gets taken
// back. A test names only what differs from that.
KeyboardLoss loss(Clock::time_point now, bool isSwitch = false, std::string name = {}, bool held = false) {
    KeyboardLoss value;
    value.now = now;
    value.isSwitch = isSwitch;
    value.switchedTo = std::move(name);
    value.buttonHeld = held;
    return value;
}

TEST(QuickSearchFocus, theSeventhLossWithinTwoSecondsStopsTheFight) {
    Recovery recovery;
    // Losses at 0, 100, up to 500 ms all lie within two seconds of each other, so after the loop
    // six retakes count and the next loss is over the limit.
    for (int i = 0; i < 6; ++i) {
        const LossOutcome outcome = recovery.keyboardLost(loss(kStart + i * 100ms));
        EXPECT_EQ(outcome.action, Action::retake) << i;
        EXPECT_EQ(outcome.logLine, "Another window took the keyboard without a click; taking it back");
    }
    const LossOutcome seventh = recovery.keyboardLost(loss(kStart + 600ms));
    EXPECT_EQ(seventh.action, Action::stopFighting);
    EXPECT_TRUE(seventh.firstFight);
    EXPECT_EQ(seventh.logLine, "Another window kept taking the keyboard; showing how to fix it");
    EXPECT_TRUE(recovery.keyboardFought());

    // The action stays the same for each further loss, but firstFight is false and the log line is
    // empty. A caller that logs on the line and posts on the flag therefore does both once.
    const LossOutcome eighth = recovery.keyboardLost(loss(kStart + 700ms));
    EXPECT_EQ(eighth.action, Action::stopFighting);
    EXPECT_FALSE(eighth.firstFight) << "logged and posted once";
    EXPECT_TRUE(eighth.logLine.empty());

    // A switch still closes after the fight began.
    const LossOutcome away = recovery.keyboardLost(loss(kStart + 800ms, true, "Kdenlive"));
    EXPECT_EQ(away.action, Action::close);
    EXPECT_EQ(away.reason, "switched to Kdenlive");

    // The advice stays until dismissed; then counting starts over.
    recovery.dismissAdvice();
    EXPECT_FALSE(recovery.keyboardFought());
    EXPECT_EQ(recovery.retakeCount(), 0u);
    // At 900 ms the very first loss is still less than two seconds old, so this retake can't come
    // from expiry. It shows that dismissAdvice emptied the count.
    EXPECT_EQ(recovery.keyboardLost(loss(kStart + 900ms)).action, Action::retake);
}

TEST(QuickSearchFocus, lossesTwoSecondsApartAreEachTakenBack) {
    Recovery recovery;
    // At i = 5 the time is 2000 ms and the loss at 0 ms is exactly two seconds old. It must no
    // longer count, which leaves the five from 400 to 2000 ms. If that age still counted there
    // would be six, and the bound of 5 below would fail.
    for (int i = 0; i < 20; ++i) {
        // Every loss exactly 2 s after the one six before it: the older one has expired.
        EXPECT_EQ(recovery.keyboardLost(loss(kStart + i * 400ms)).action, Action::retake) << i;
        EXPECT_LE(recovery.retakeCount(), 5u);
    }
    EXPECT_FALSE(recovery.keyboardFought());
}

TEST(QuickSearchFocus, switchesAndHeldButtonsClose) {
    // The row with both a switch and a held button shows the order of the checks: it gives
    // "switched to Files", not "clicked elsewhere". An empty name becomes "another app" in the
    // reason.
    const struct {
        KeyboardLoss lost;
        Action action;
        const char* reason;
    } cases[] = {
        {loss(kStart, true, "Files"), Action::close, "switched to Files"},
        {loss(kStart, true, ""), Action::close, "switched to another app"},
        {loss(kStart, false, "", true), Action::close, "clicked elsewhere"},
        {loss(kStart, true, "Files", true), Action::close, "switched to Files"},
        {loss(kStart), Action::retake, ""},
    };
    for (const auto& c : cases) {
        // A new Recovery for each row keeps earlier rows out of the count, so the outcome comes
        // from this one loss.
        Recovery recovery;
        const LossOutcome outcome = recovery.keyboardLost(c.lost);
        EXPECT_EQ(outcome.action, c.action) << c.reason;
        EXPECT_EQ(outcome.reason, c.reason);
    }
    // The arguments are the application that came forward, this application and the one the panel
    // opened over. When the last is unknown, an application other than this one still counts as a
    // switch.
    EXPECT_TRUE(isSwitch(42, 7, std::nullopt));
    EXPECT_TRUE(isSwitch(42, 7, 41));
    EXPECT_FALSE(isSwitch(42, 7, 42)) << "the application the panel opened over";
    EXPECT_FALSE(isSwitch(7, 7, 42)) << "this application";
    // With no application to compare there is no switch, even though the empty value differs from
    // both others.
    EXPECT_FALSE(isSwitch(std::nullopt, 7, 42));
}

TEST(QuickSearchFocus, activationHandsBackOnlyForTheUsersClickInThePanel) {
    // These values are given by position, so reordering the members of ActivationInput changes
    // this baseline. The later inputs copy it and alter members by name, which keeps each case to
    // one difference from its source.
    const ActivationInput inPanel{false, true, 1, true, true, false};
    EXPECT_EQ(decideActivation(inPanel), Activation::handBack);
    // Either sign is enough: the activating event lay in the panel, or the pointer is over its
    // content. This input has only the second.
    ActivationInput overContent = inPanel;
    overContent.eventInPanel = false;
    overContent.pointerOverContent = true;
    EXPECT_EQ(decideActivation(overContent), Activation::handBack);

    // Copied from overContent, so neither sign is left and the activation is not answered with a
    // hand-back.
    ActivationInput fromTaskbar = overContent;
    fromTaskbar.pointerOverContent = false;
    EXPECT_EQ(decideActivation(fromTaskbar), Activation::ignore);
    ActivationInput dragging = inPanel;
    // The other conditions for handing back still hold here, so the drag has to be looked at
    // before them.
    dragging.isDragging = true;
    EXPECT_EQ(decideActivation(dragging), Activation::waitForDrop);
    ActivationInput quit = inPanel;
    quit.previousAppAlive = false;
    EXPECT_EQ(decideActivation(quit), Activation::ignore) << "the previous application quit";
    ActivationInput closing = inPanel;
    // A panel that is no longer fully opaque does not hand back, even for an event inside it.
    closing.alpha = 0.5;
    EXPECT_EQ(decideActivation(closing), Activation::ignore);

    // A missing event number is written as "none" and an empty application name as "the editor",
    // so the line reads as a sentence in both cases.
    EXPECT_EQ(handBackLogLine(4, "Kdenlive"),
              "App activated while the panel was in use (event: 4); returning to Kdenlive");
    EXPECT_EQ(handBackLogLine(std::nullopt, ""),
              "App activated while the panel was in use (event: none); returning to the editor");
}

TEST(QuickSearchFocus, oneNoticeAtATimeInItsPriority) {
    // The second half comes from keyboardAdvice(), so rewording that advice needs no change here,
    // while the sentence in front of it is fixed by this test.
    const std::string advice = "Another app keeps moving the keyboard away from quick search. " +
                               NativeInterference::keyboardAdvice();
    const std::optional<std::string> send = "Direct Drop failed.";
    const std::optional<std::string> voice = "No voice.";
    // The order is send problem, voice problem, keyboard advice. The third argument lets the voice
    // text through and the fourth the advice; with both on, the earlier text still hides the later
    // ones.
    EXPECT_EQ(noticeText(send, voice, true, true), send);
    EXPECT_EQ(noticeText(std::nullopt, voice, true, true), voice);
    EXPECT_EQ(noticeText(std::nullopt, voice, false, true), advice) << "the voice problem only in its scope";
    EXPECT_EQ(noticeText(std::nullopt, std::nullopt, false, false), std::nullopt);
}

TEST(QuickSearchFocus, logLines) {
    // The five flags follow the order of the words: active before, active now, accessory,
    // keyboard, focus.
    EXPECT_EQ(shownLine(false, false, false, true, true),
              "Shown: app was inactive, now inactive, regular, panel has the keyboard, field focused");
    EXPECT_EQ(shownLine(true, true, true, false, false),
              "Shown: app was active, now active, accessory, panel lacks the keyboard, field not focused");
    // The flag is the panel's state before the press, so true reads "closing" and false "opening".
    EXPECT_EQ(shortcutLine("Kdenlive", true), "Shortcut pressed over Kdenlive; panel open, closing");
    EXPECT_EQ(shortcutLine("", false), "Shortcut pressed over ?; panel closed, opening");
}

TEST(QuickSearchFocus, chooserKeys) {
    using Effect = ChooserStep::Effect;
    using K = ChooserKey;
    const std::optional<std::size_t> none;
    // Each row runs with three options, so valid choices are 0 to 2. Moves stop at the ends: down
    // from 2 stays at 2 and up from 0 stays at 0, both still reported as a used choice. With
    // nothing chosen, down starts at 0 and up at 2.
    const struct {
        K key;
        bool shift;
        std::optional<std::size_t> chosen;
        Effect effect;
        // Sending and dismissing leave the choice as it was. Even the invalid 5 comes back
        // unchanged; it is only kept from being sent.
        std::optional<std::size_t> after;
        // Return without a valid choice does nothing but still counts as used. An unrelated key
        // dismisses the chooser and is reported as not used, so the caller can tell the two apart.
        bool used;
    } cases[] = {
        {K::down, false, none, Effect::choose, 0, true},
        {K::down, false, 1, Effect::choose, 2, true},
        {K::down, false, 2, Effect::choose, 2, true},
        {K::tab, false, 0, Effect::choose, 1, true},
        {K::up, false, none, Effect::choose, 2, true},
        {K::up, false, 1, Effect::choose, 0, true},
        {K::up, false, 0, Effect::choose, 0, true},
        {K::tab, true, 2, Effect::choose, 1, true},
        {K::returnKey, false, 1, Effect::send, 1, true},
        {K::space, false, 0, Effect::send, 0, true},
        {K::enter, false, 2, Effect::send, 2, true},
        {K::returnKey, false, none, Effect::none, none, true},
        {K::returnKey, false, 5, Effect::none, 5, true},
        {K::escape, false, 1, Effect::dismiss, 1, true},
        {K::other, false, 1, Effect::dismiss, 1, false},
    };
    for (const auto& c : cases) {
        const ChooserStep step = chooserKey(c.key, c.shift, false, c.chosen, 3);
        EXPECT_EQ(step.effect, c.effect) << static_cast<int>(c.key);
        EXPECT_EQ(step.chosen, c.after) << static_cast<int>(c.key);
        EXPECT_EQ(step.used, c.used) << static_cast<int>(c.key);
    }
    // The same key and choice send in the table above. The third argument alone turns that into no
    // effect and an unused key.
    const ChooserStep withControl = chooserKey(K::returnKey, false, true, 1, 3);
    EXPECT_EQ(withControl.effect, Effect::none);
    EXPECT_FALSE(withControl.used);
}

} // namespace
} // namespace zav::quick_search_focus_test
