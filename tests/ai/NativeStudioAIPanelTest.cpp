/*
 * Checks the AI panel at two levels: plain tests put tables of input through the rules for text,
 * counts and placement, and fixture tests drive a real panel on a queue that the test moves by
 * hand. A fixture test calls the panel, then reads what reached the fake views, which keep the
 * calls as plain values. Waits such as the idle time and the time for an answer pass when the test
 * advances the queue, not by sleeping. A question is a spawned job: a test picks a choice, runs
 * the queue, and only then reads the job's result. The style setting is an optional string that
 * the panel reaches through two closures.
 */
#include "ai/NativeStudioAIPanel.h"
#include "QueueLastTurn.h"
#include "ai/StudioAIPanelRules.h"
#include "platform/ManualMainQueue.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <tuple>
#include <string>
#include <vector>

namespace zav {
namespace {

// The panel's views as the controller sees them: everything it asked for, kept as values.
class FakePanelViews final : public AIPanelViews {
public:
    // One item of the panel's stream. The bubble number counts only where the kind is "bubble":
    // groups and cards hold 0 there, which is also the number of the first real bubble, so check
    // the kind before using it as a key into details.
    struct Entry {
        std::string kind; // "group", "card", "bubble"
        std::string title;
        std::vector<std::pair<std::string, bool>> lines;
        bool collapsed = false;
        std::function<void()> play;
        std::size_t bubble = 0;
    };

    void setName(const std::string& shown, const std::string& shownInitials) override {
        name = shown;
        initials = shownInitials;
    }
    void setStatus(const std::string& text, AIPanelTone shownTone) override {
        status = text;
        tone = shownTone;
    }
    void setPulsing(bool on) override { pulsing = on; }
    void renderPlan(const std::vector<AIPlanStep>& steps) override {
        plan = steps;
        ++planRenders;
    }
    bool hasGroup() const override { return current != nullptr; }
    // Collapses the group that was open and starts a new one. The pointer to the open group is set
    // after trimming, since trimming clears it when the old group is the entry that falls off the
    // front.
    void beginGroup(const std::string& title) override {
        if (current != nullptr) {
            current->collapsed = true;
        }
        stream.push_back({"group", title, {}, false, {}, 0});
        trim();
        current = &stream.back();
    }
    // Needs an open group, as the pointer is used without a check. Trimming can close a group that
    // was opened earlier, so hasGroup has to be asked again before a line is added.
    void addLine(const std::string& text, bool ok) override { current->lines.emplace_back(text, ok); }
    void appendSoundCard(const std::string& title, std::function<void()> play) override {
        stream.push_back({"card", title, {}, false, std::move(play), 0});
        trim();
    }
    // Gives out the numbers 0, 1, 2 in the order of the calls. They do not depend on the place in
    // the stream, so a detail can still be set for a bubble that trimming has dropped.
    std::size_t appendBubble(const std::string& text) override {
        stream.push_back({"bubble", text, {}, false, {}, nextBubble});
        trim();
        return nextBubble++;
    }
    void setBubbleDetail(std::size_t bubble, const std::string& detail) override { details[bubble] = detail; }
    void showQuestion(const std::string& question, const std::vector<std::string>& choices,
                      std::function<void(const std::string&)> pick) override {
        shownQuestion = question;
        shownChoices = choices;
        picker = std::move(pick);
        open = true;
        ++questionCards;
    }
    // Only clears the flag. The picker stays callable after the card has closed, which lets a test
    // click a choice a second time.
    void closeQuestion() override { open = false; }
    bool questionOpen() const override { return open; }
    void scrollToEnd() override { ++scrolls; }
    void setStyleCurrent(AIPanelStyle style) override { styleCurrent = style; }
    void setDecisionVisible(bool visible) override { decision = visible; }
    void alert() override { ++alerts; }
    void setLauncherInitials(const std::string& shown) override { launcherInitials = shown; }
    void setLauncherWorking(bool on) override { launcherWorking = on; }
    void setLauncherAttention(bool on) override { launcherAttention = on; }
    void setLauncherOpen(bool on) override { launcherOpen = on; }
    void focusLauncher() override { ++launcherFocus; }
    bool hasDockHost() const override { return dock; }
    bool hasOverlayHost() const override { return overlay; }
    void showDock(bool shown) override { dockShown = shown; }
    void showFloating() override {
        where = "floating";
        launcherInstalled = false;
        floatingShown = true;
    }
    void hideFloating() override { floatingShown = false; }
    void removeLauncherAndCard() override {
        launcherInstalled = false;
        cardOpen = false;
    }
    void installLauncher() override { launcherInstalled = true; }
    void installInDock() override { where = "docked"; }
    // The flag passed in is ignored, so a test sees that the card opened but not how it was asked
    // to open.
    void openCard(bool) override {
        where = "corner";
        cardOpen = true;
    }
    void foldCard(bool) override { cardOpen = false; }

    // Null before the first group and again once trimming has dropped the open one, so a caller
    // tests it before reading lines.
    const Entry* group() const { return current; }

    std::string name;
    std::string initials;
    std::string status;
    AIPanelTone tone = AIPanelTone::off;
    bool pulsing = false;
    std::vector<AIPlanStep> plan;
    int planRenders = 0;
    std::deque<Entry> stream;
    std::map<std::size_t, std::string> details;
    std::size_t nextBubble = 0;
    std::string shownQuestion;
    std::vector<std::string> shownChoices;
    std::function<void(const std::string&)> picker;
    bool open = false;
    int questionCards = 0;
    int scrolls = 0;
    AIPanelStyle styleCurrent = AIPanelStyle::docked;
    // Starts out true, so the false that the connecting test reads at its start can only come from
    // a call the panel made.
    bool decision = true;
    int alerts = 0;
    std::string launcherInitials;
    bool launcherWorking = false;
    bool launcherAttention = false;
    bool launcherOpen = false;
    int launcherFocus = 0;
    // What hasDockHost and hasOverlayHost answer. A test sets these to false to take the hosts
    // away before the panel looks for a place.
    bool dock = true;
    bool overlay = true;
    bool dockShown = false;
    bool floatingShown = false;
    bool launcherInstalled = false;
    bool cardOpen = false;
    std::string where;

private:
    // Drops the oldest entries beyond the limit: with a limit of 80, the 81st entry pushes out the
    // first. Adding at the back and removing at the front of a deque leave references to its other
    // elements valid, so the pointer to the open group holds until that very entry is dropped.
    // With a vector, growth would leave it dangling.
    void trim() {
        while (stream.size() > kAIStreamEntries) {
            if (current == &stream.front()) {
                current = nullptr;
            }
            stream.pop_front();
        }
    }
    Entry* current = nullptr;
};

class AIPanelFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Attaching the views already fills in name and status: the connecting test reads "Your
        // AI" and "Not connected" before it makes a call of its own.
        panel.setViews(&views);
        // The first closure reads the style and the second writes it. Both refer to the fixture's
        // member, so a test can assign a new style after SetUp and the panel finds it the next
        // time it reads.
        panel.store = NativeStudioAIPanel::Store{[this] { return stored; },
                                                 [this](const std::string& style) { stored = style; }};
    }

    // Starts `ask` on the main queue; the answer lands in the returned job.
    Job<std::optional<std::string>> ask(const std::string& question, std::vector<std::string> choices = {}) {
        // One run of the queue carries the question to the views, so the card can be read as soon
        // as this helper returns. The job is already done at that point when a held answer fitted
        // the question.
        Job<std::optional<std::string>> job = spawn(queue, panel.ask(question, std::move(choices)));
        queue.runPending();
        return job;
    }

    // The order of these members matters: they are destroyed in reverse, so the panel goes before
    // the views and the queue it points to, and lastTurn goes between panel and queue. Moving the
    // panel above them would leave it with dead references while it shuts down.
    ManualMainQueue queue;
    testing::QueueLastTurn lastTurn{queue}; // a question left open ends when the panel goes
    FakePanelViews views;
    NativeStudioAIPanel panel{queue};
    std::optional<std::string> stored;
};

TEST(AIPanelRules, namesAreTidiedAndGiveInitials) {
    struct Case {
        std::optional<std::string> reported;
        std::optional<std::string> shown;
        std::string initials;
    };
    // Edge cases of the name rules: a blank name counts as none, 50 letters are cut to 40, and a
    // tab does not separate words as a space, hyphen or underscore does. Initials come from words
    // that start with a letter, so the robot sign is passed over, and "4o 3mini", where both words
    // start with a digit, falls back to "AI".
    const std::vector<Case> cases = {
        {"  my-ai_app  ", "My Ai App", "MA"},
        {"   ", std::nullopt, "AI"},
        {std::nullopt, std::nullopt, "AI"},
        {"claude", "Claude", "C"},
        {"4o 3mini", "4o 3mini", "AI"},
        {"élan vital", "Élan Vital", "ÉV"},
        {"مساعد ذكي", "مساعد ذكي", "مذ"},
        {"🤖 robot helper", "🤖 Robot Helper", "RH"},
        {std::string(50, 'a'), "A" + std::string(39, 'a'), "A"},
        {"a\tb", "A\tb", "A"},
    };
    for (const Case& c : cases) {
        const auto shown = cleanAIClientName(c.reported);
        EXPECT_EQ(shown, c.shown) << c.reported.value_or("(none)");
        EXPECT_EQ(aiInitials(shown), c.initials) << c.reported.value_or("(none)");
    }
}

TEST(AIPanelRules, planCountsProgressAndHeaders) {
    const std::vector<AIPlanStep> plan = {
        {"a", "done"}, {"b", "skipped"}, {"c", "working"}, {"d", "waiting"}, {"e", "paused"}};
    // Done and skipped steps count as finished; working, waiting and paused ones do not. Here that
    // is a and b, 2 of 5, so the fraction is 2 / 5 = 0.4.
    const AIPlanCount count = aiPlanCount(plan);
    EXPECT_EQ(aiPlanCountText(count), "2 of 5");
    EXPECT_DOUBLE_EQ(count.fraction, 0.4);
    // An empty plan has to give a plain zero: 0.0 / 0.0 would be NaN, which equals nothing and
    // would fail this check.
    EXPECT_EQ(aiPlanCount({}).fraction, 0.0);
    // Each row holds the raw value, the value after clamping to 0 through 1, and the text. The
    // text function is given the raw value too, so it has to cope with the range by itself: 1.7
    // reads "100%", not "170%".
    for (const auto& [fraction, stored, text] : std::vector<std::tuple<double, double, std::string>>{
             {-0.5, 0.0, "0%"}, {1.7, 1.0, "100%"}, {0.333, 0.333, "33%"}, {0.4, 0.4, "40%"}}) {
        EXPECT_DOUBLE_EQ(aiProgressFraction(fraction), stored);
        EXPECT_EQ(aiProgressText(fraction), text);
    }
    EXPECT_EQ(aiStepLabel(3, "waiting", "Trim the tail"), "Step 3, to do: Trim the tail");
    EXPECT_EQ(aiStepLabel(2, "paused", "Mix"), "Step 2, paused: Mix");
    EXPECT_EQ(aiGroupHeader("Getting started", 0), "Getting started");
    EXPECT_EQ(aiGroupHeader("Getting started", 1), "Getting started · 1 step");
    // The title passed in already ends in a count. The new count replaces it, so repeated updates
    // of one header do not pile up suffixes.
    EXPECT_EQ(aiGroupHeader("Getting started · 1 step", 2), "Getting started · 2 steps");
    EXPECT_EQ(aiActivityText("Added a whoosh. Layer id: 1234"), "Added a whoosh.");
    EXPECT_EQ(aiMessageText(" \n\t "), std::nullopt);
    EXPECT_EQ(aiMessageText("  hello  "), "hello");
    std::string long600;
    for (int i = 0; i < 600; ++i) {
        long600 += "é";
    }
    // The input is 600 characters in 1200 bytes. The limit counts characters, not bytes, so a cut
    // by byte length would give a different size here.
    EXPECT_EQ(aiMessageText(long600)->size(), 1000u) << "500 characters of two bytes";
}

TEST(AIPanelRules, placementFollowsTheStoredStyleAndTheDock) {
    using P = AIPanelPlacement;
    struct Case {
        std::optional<std::string> stored;
        bool dock;
        P placement;
        AIPanelStyle current;
    };
    // The last two columns can differ: without a dock host the panel floats, yet the current style
    // stays docked, because the fallback changes the place and not the user's choice. An unknown
    // stored word is treated like no word.
    for (const Case& c : std::vector<Case>{
             {std::nullopt, true, P::docked, AIPanelStyle::docked},
             {std::nullopt, false, P::floating, AIPanelStyle::docked},
             {"docked", false, P::floating, AIPanelStyle::docked},
             {"nonsense", true, P::docked, AIPanelStyle::docked},
             {"standard", true, P::corner, AIPanelStyle::standard},
             {"floating", true, P::floating, AIPanelStyle::floating},
         }) {
        EXPECT_EQ(aiPanelPlacement(c.stored, c.dock), c.placement) << c.stored.value_or("-") << c.dock;
        EXPECT_EQ(aiPanelCurrentStyle(c.stored), c.current);
    }
}

TEST_F(AIPanelFixture, connectingNamesTheAIWelcomesItAndShowsThePanel) {
    EXPECT_EQ(views.name, "Your AI");
    EXPECT_EQ(views.status, "Not connected");
    EXPECT_FALSE(views.decision);
    panel.clientConnected("  my-ai_app  ");
    EXPECT_EQ(views.name, "My Ai App");
    EXPECT_EQ(views.initials, "MA");
    EXPECT_EQ(views.launcherInitials, "MA");
    EXPECT_EQ(views.status, "Connected · ready");
    EXPECT_EQ(views.tone, AIPanelTone::ready);
    ASSERT_EQ(views.stream.size(), 1u);
    EXPECT_EQ(views.stream[0].title, "Getting started");
    EXPECT_EQ(views.stream[0].lines.at(0).first, "My Ai App connected and can work in Studio.");
    EXPECT_EQ(views.where, "docked");
    EXPECT_TRUE(views.dockShown);
}

TEST_F(AIPanelFixture, workingLastsUntilSixSecondsOfIdleAndAQuestionBeatsIt) {
    panel.clientConnected("Claude");
    panel.beginWorking();
    EXPECT_EQ(views.status, "Working…");
    EXPECT_TRUE(views.pulsing);
    EXPECT_TRUE(views.launcherWorking);
    panel.restartIdleTimer();
    // Stops 0.1 seconds short of the six. The second restart below comes at 5.9 seconds, so its
    // check at 11.8 is well past the first deadline of 6.0, and work ends only at 11.9; the last
    // step of 0.2 crosses that.
    queue.advance(5.9);
    EXPECT_TRUE(panel.working());
    panel.beginWorking();
    panel.restartIdleTimer();
    queue.advance(5.9);
    EXPECT_EQ(views.status, "Working…") << "the timer starts again after each call";
    queue.advance(0.2);
    EXPECT_EQ(views.status, "Connected · ready");
    EXPECT_FALSE(views.pulsing);
    EXPECT_FALSE(views.launcherWorking);

    // No idle timer is started this time, so the work state is still on beneath the question and
    // shows again once the question is answered.
    panel.beginWorking();
    auto job = ask("Dark or bright?", {"Dark", "Bright"});
    EXPECT_EQ(views.status, "Waiting for your answer");
    EXPECT_EQ(views.tone, AIPanelTone::attention);
    EXPECT_TRUE(views.launcherAttention);
    views.picker("Dark");
    queue.runPending();
    EXPECT_EQ(views.status, "Working…");
    EXPECT_FALSE(views.launcherAttention);
}

TEST_F(AIPanelFixture, aDisconnectKeepsTheNamePlanAndStreamButEndsWorkAtOnce) {
    panel.clientConnected("Claude");
    panel.showPlan({"One", "Two"});
    panel.beginWorking();
    panel.restartIdleTimer();
    panel.clientDisconnected();
    EXPECT_EQ(views.status, "Not connected");
    EXPECT_FALSE(views.pulsing);
    EXPECT_FALSE(views.launcherWorking);
    EXPECT_EQ(views.name, "Claude");
    EXPECT_EQ(panel.plan().size(), 2u);
    EXPECT_EQ(views.stream.size(), 1u);
    // Goes past the six seconds of the timer started before the disconnect. A timer that still
    // acted on the panel could put the status back to ready here.
    queue.advance(7);
    EXPECT_EQ(views.status, "Not connected");
}

TEST_F(AIPanelFixture, activitiesBecomeLinesOrSoundCardsThatPlayTheirLayer) {
    std::vector<std::string> played;
    panel.onPlayLayer = [&](const std::string& layer) { played.push_back(layer); };
    const std::string layer = "0F8FAD5B-D9CB-469F-A165-70867728950E";
    panel.addActivity("Added a whoosh. Layer id: " + layer, layer, true);
    ASSERT_EQ(views.stream.size(), 1u);
    EXPECT_EQ(views.stream[0].kind, "card");
    EXPECT_EQ(views.stream[0].title, "Added a whoosh.");
    views.stream[0].play();
    EXPECT_EQ(played, std::vector<std::string>{layer});

    // The same text and layer as above, but not successful: a failed activity becomes a line even
    // though it names a layer.
    panel.addActivity("Added a whoosh. Layer id: " + layer, layer, false);
    ASSERT_EQ(views.stream.size(), 2u);
    EXPECT_EQ(views.stream[1].kind, "group") << "no group yet: Getting started opens";
    EXPECT_EQ(views.stream[1].title, "Getting started");
    EXPECT_EQ(views.stream[1].lines.at(0), (std::pair<std::string, bool>{"Added a whoosh.", false}));
    // Successful but without a layer, so there is nothing to play and it joins the open group as
    // its second line.
    panel.addActivity("Set the tempo.", std::nullopt, true);
    EXPECT_EQ(views.stream[1].lines.size(), 2u);
}

TEST_F(AIPanelFixture, tenThousandActivitiesInOneTurnKeepTheNewestEighty) {
    const std::string layer = "0F8FAD5B-D9CB-469F-A165-70867728950E";
    for (int i = 0; i < 10000; ++i) {
        panel.addActivity("Card " + std::to_string(i), layer, true);
    }
    // The fake does the trimming, so this also pins kAIStreamEntries to 80. Cards 0 to 9919 are
    // dropped, as 10000 - 80 = 9920 is the first one kept.
    EXPECT_EQ(views.stream.size(), 80u);
    EXPECT_EQ(views.stream.back().title, "Card 9999");
    EXPECT_EQ(views.stream.front().title, "Card 9920");
}

TEST_F(AIPanelFixture, stepsMarkThePlanOpenGroupsAndOutOfRangeNotesBecomeActivities) {
    panel.showPlan({"Listen", "Add a whoosh", "Mix"});
    EXPECT_EQ(views.plan.size(), 3u);
    EXPECT_EQ(views.plan[0].status, "waiting");
    // Steps are counted from 0, so 1 is "Add a whoosh". Starting work on it opens a group under
    // the step's title, and the note becomes that group's first line.
    panel.markStep(1, "working", std::string("Trying a soft one"));
    EXPECT_EQ(views.plan[1].status, "working");
    ASSERT_EQ(views.stream.size(), 1u);
    EXPECT_EQ(views.stream[0].title, "Add a whoosh");
    EXPECT_EQ(views.stream[0].lines.at(0).first, "Trying a soft one");
    EXPECT_EQ(aiPlanCountText(aiPlanCount(panel.plan())), "0 of 3");

    panel.markStep(0, "done", std::nullopt);
    panel.markStep(2, "skipped", std::nullopt);
    EXPECT_EQ(aiPlanCountText(aiPlanCount(panel.plan())), "2 of 3");

    // Kept so that the three calls below can be shown to leave the plan undrawn. With three steps
    // the last valid index is 2, so -1 and 3 lie just outside and the smallest long long far
    // outside. Only the call with a note leaves a trace in the stream.
    const int renders = views.planRenders;
    panel.markStep(-1, "done", std::string("Aside"));
    panel.markStep(3, "done", std::nullopt);
    panel.markStep(std::numeric_limits<long long>::min(), "done", std::nullopt);
    EXPECT_EQ(views.planRenders, renders) << "no step changed";
    EXPECT_EQ(views.stream.back().lines.back().first, "Aside");

    // A new plan replaces the old one whole, with no status carried over from its steps.
    panel.showPlan({"New"});
    EXPECT_EQ(views.plan, (std::vector<AIPlanStep>{{"New", "waiting"}}));
}

TEST_F(AIPanelFixture, messagesWaitInTheOutboxForTheNextCallOnlyWhileConnected) {
    // Bubbles are numbered from 0 in the order of sending, so this refused message is bubble 0 and
    // the two sent after connecting are 1 and 2.
    panel.sendMessage("Not now");
    EXPECT_EQ(views.details[0], "Your AI isn't connected");
    EXPECT_EQ(panel.outboxSize(), 0u);
    panel.clientConnected("Claude");
    panel.sendMessage("Softer");
    panel.sendMessage("And shorter");
    EXPECT_EQ(views.details[1], "Your AI reads this at its next step");
    // Losing the connection does not empty the outbox: both messages are still there to be taken,
    // in the order they were sent.
    panel.clientDisconnected();
    EXPECT_EQ(panel.takeOutbox(), (std::vector<std::string>{"Softer", "And shorter"}));
    EXPECT_EQ(views.details[1], "Seen by your AI");
    EXPECT_EQ(views.details[2], "Seen by your AI");
    EXPECT_TRUE(panel.takeOutbox().empty());
}

TEST_F(AIPanelFixture, undoAndKeepRunTheirHooksAndUndoSaysSoOnlyWhenTheSoundWasPutBack) {
    const std::string putBack = "You put the sound back as it was before your AI started.";
    // Counts no group as 0 lines, so the checks hold before any group has been opened.
    const auto lines = [&] { return views.group() ? views.group()->lines.size() : 0u; };
    int undone = 0;
    int kept = 0;
    panel.undoAIChanges();
    EXPECT_EQ(lines(), 0u) << "no hook: nothing was put back";
    bool putsBack = false;
    panel.onUndoAll = [&] {
        ++undone;
        return putsBack;
    };
    panel.onKeep = [&] { ++kept; };
    panel.undoAIChanges();
    EXPECT_EQ(undone, 1);
    EXPECT_EQ(lines(), 0u) << "the hook put nothing back";
    // The hook refers to this variable, so changing it changes what the next undo reports without
    // setting a new hook.
    putsBack = true;
    panel.undoAIChanges();
    ASSERT_EQ(lines(), 1u);
    EXPECT_EQ(views.group()->lines.back().first, putBack);
    panel.keepAIChanges();
    // Two runs, not three: the first undo came before the hook was set.
    EXPECT_EQ(undone, 2);
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(views.group()->lines.back().first, "Kept. Undo AI Changes now starts from here.");
}

TEST_F(AIPanelFixture, aClickedChoiceAnswersTheQuestionOnce) {
    auto job = ask("Which mood?", {"Dark", "Bright", "Calm", "Wild", "Odd", "Loud"});
    // Six choices were offered and the first four reach the card.
    EXPECT_EQ(views.shownChoices, (std::vector<std::string>{"Dark", "Bright", "Calm", "Wild"}));
    EXPECT_EQ(views.alerts, 1);
    EXPECT_TRUE(panel.waiting());
    // Both clicks land before the queue runs, so the second arrives while the first answer is
    // still on its way to the caller. The job must keep the first.
    views.picker("Calm");
    views.picker("Calm");
    queue.runPending();
    ASSERT_TRUE(job.isDone());
    EXPECT_EQ(job.result(), "Calm");
    EXPECT_FALSE(views.open);
    EXPECT_EQ(views.stream.back().kind, "bubble");
    EXPECT_EQ(views.details[views.stream.back().bubble], "Answer sent");
    EXPECT_EQ(panel.shownQuestion(), std::nullopt);
    EXPECT_EQ(panel.heldAnswer(), "Calm") << "the second click found nobody waiting";
}

TEST_F(AIPanelFixture, theSameQuestionAgainResumesTheOlderCallerAndKeepsTheCard) {
    auto first = ask("Which mood?", {"Dark"});
    auto second = ask("Which mood?", {"Dark"});
    ASSERT_TRUE(first.isDone());
    // The older caller gets none rather than waiting on, so a question has one waiting caller at a
    // time and the later one receives the answer.
    EXPECT_EQ(first.result(), std::nullopt);
    EXPECT_EQ(views.questionCards, 1);
    EXPECT_EQ(views.alerts, 1);
    views.picker("Dark");
    queue.runPending();
    EXPECT_EQ(second.result(), "Dark");
}

TEST_F(AIPanelFixture, aLateAnswerIsHeldForTheSameQuestionAndLostToAnotherOne) {
    auto first = ask("Which mood?", {"Dark"});
    // A caller waits 45 seconds for an answer and then gets none, while the question itself stays
    // on the card.
    queue.advance(45);
    ASSERT_TRUE(first.isDone());
    EXPECT_EQ(first.result(), std::nullopt);
    EXPECT_TRUE(views.open) << "the card stays for a late answer";
    EXPECT_EQ(views.status, "Waiting for your answer");
    panel.sendMessage("Dark, please");
    EXPECT_EQ(panel.outboxSize(), 0u) << "typing during a question answers it";
    // Finds the held answer and finishes within the helper's single run of the queue, with no
    // click and no wait. The card closes because the question is now settled.
    auto again = ask("Which mood?", {"Dark"});
    ASSERT_TRUE(again.isDone());
    EXPECT_EQ(again.result(), "Dark, please");
    EXPECT_FALSE(views.open);

    auto third = ask("Which tempo?", {"Slow"});
    // One second beyond the wait, so the click on the next line comes with nobody waiting and its
    // answer is held.
    queue.advance(46);
    views.picker("Slow");
    auto other = ask("Which key?", {"C"});
    EXPECT_FALSE(other.isDone()) << "a new question drops the held answer";
    EXPECT_EQ(panel.heldAnswer(), std::nullopt);
    EXPECT_EQ(views.shownQuestion, "Which key?");
}

TEST_F(AIPanelFixture, closingTheFloatingWindowAnswersNone) {
    stored = "floating";
    auto job = ask("Which mood?");
    EXPECT_TRUE(views.floatingShown);
    // Closing the window counts as declining: the caller gets none at once instead of after 45
    // seconds, and unlike a timeout it takes the question off the card.
    panel.windowWillClose();
    queue.runPending();
    ASSERT_TRUE(job.isDone());
    EXPECT_EQ(job.result(), std::nullopt);
    EXPECT_TRUE(panel.dismissed());
    EXPECT_FALSE(views.open);
}

TEST_F(AIPanelFixture, aPanelThatGoesResumesItsCallerWithNone) {
    // A panel of its own, so that the test can destroy it midway. It is given no views and no
    // store, so asking has to work without them.
    auto gone = std::make_unique<NativeStudioAIPanel>(queue);
    Job<std::optional<std::string>> job = spawn(queue, gone->ask("Still there?", {}));
    queue.runPending();
    EXPECT_FALSE(job.isDone());
    gone.reset();
    // The caller resumes after the panel is gone, so whatever runs from here on must not touch the
    // panel.
    queue.runPending();
    ASSERT_TRUE(job.isDone());
    EXPECT_EQ(job.result(), std::nullopt);
    // Passes the 45-second mark, when a timer left over from the destroyed panel would fire.
    queue.advance(50);
}

TEST_F(AIPanelFixture, aQuestionWithNoHostsStillEndsAfterItsWait) {
    // With the hosts gone and the corner style chosen, there is nowhere to show the question. The
    // wait must not depend on a card being visible, or the caller would hang.
    views.dock = false;
    views.overlay = false;
    stored = "standard";
    auto job = ask("Anyone?");
    EXPECT_FALSE(views.launcherInstalled);
    queue.advance(45);
    ASSERT_TRUE(job.isDone());
    EXPECT_EQ(job.result(), std::nullopt);
}

TEST_F(AIPanelFixture, theCornerFoldsAndOpensByLauncherEscapeAndQuestions) {
    stored = "standard";
    panel.clientConnected("Claude");
    EXPECT_TRUE(views.launcherInstalled);
    EXPECT_TRUE(views.cardOpen);
    EXPECT_TRUE(views.launcherOpen);
    // With the card open, a click on the launcher folds it and marks the panel as dismissed. That
    // mark is why the activity below does not bring it back, while a question does.
    panel.launcherClicked();
    EXPECT_FALSE(views.cardOpen);
    EXPECT_TRUE(panel.dismissed());
    panel.addActivity("Set the tempo.", std::nullopt, true);
    EXPECT_FALSE(views.cardOpen) << "a hidden panel stays hidden for activities";
    auto job = ask("Which mood?");
    EXPECT_TRUE(views.cardOpen) << "a question opens it";
    // True means the key was used. Focus goes to the launcher, the part of the corner that remains
    // after folding.
    EXPECT_TRUE(panel.handleEscape());
    EXPECT_FALSE(views.cardOpen);
    EXPECT_EQ(views.launcherFocus, 1);
    EXPECT_FALSE(panel.handleEscape()) << "already folded";
    // Escape is not taken under the floating or the docked style either.
    stored = "floating";
    EXPECT_FALSE(panel.handleEscape());
    stored = std::nullopt;
    EXPECT_FALSE(panel.handleEscape());
}

TEST_F(AIPanelFixture, hideAndStylesFollowTheStoredStyle) {
    panel.clientConnected("Claude");
    EXPECT_EQ(views.where, "docked");
    panel.hidePanel();
    EXPECT_FALSE(views.dockShown);
    // Choosing a style saves it and shows the panel again even though it was hidden just before.
    // Each switch also has to put away the place used until then, as the checks on dock and
    // floating window show.
    panel.chooseStyle(AIPanelStyle::floating);
    EXPECT_EQ(stored, "floating");
    EXPECT_EQ(views.styleCurrent, AIPanelStyle::floating);
    EXPECT_TRUE(views.floatingShown);
    EXPECT_FALSE(views.dockShown);
    panel.hidePanel();
    EXPECT_FALSE(views.floatingShown);
    panel.chooseStyle(AIPanelStyle::standard);
    EXPECT_FALSE(views.floatingShown);
    EXPECT_TRUE(views.cardOpen);
    panel.hidePanel();
    EXPECT_FALSE(views.cardOpen);
    // The stored style is changed behind the panel's back, as a settings page would do, so the
    // call below has to read it afresh. The window was hidden at this point, so its being shown
    // comes from that call.
    views.dock = false;
    stored = std::nullopt;
    panel.styleChosenInSettings();
    EXPECT_TRUE(views.floatingShown) << "no dock host: the panel floats";
}

} // namespace
} // namespace zav
