/*
 * Exercises ask_user, show_plan and step, the tools through which the AI talks to the person. The
 * tools reach the person through one conversation registered with setStudioAIConversation, so a
 * test registers its own before calling and unregisters it before that object is gone. One group
 * of tests uses a recorder that answers at once; the last test uses the real panel with a queue
 * moved by hand, so waiting and late answers can be checked without real time passing.
 */
#include "ai/NativeStudioAIPanel.h"
#include "ai/StudioAIConversation.h"
#include "ai/StudioAIExecutor.h"
#include "ai/StudioAIQuestionTools.h"
#include "helpers/AIToolCall.h"
#include "helpers/FakeStudioAIHost.h"
#include "platform/ManualMainQueue.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace zav {
namespace {

using nlohmann::json;
using testing::aiReplyFailed;
using testing::aiReplyText;
using testing::callAITool;
using testing::FakeStudioAIHost;

// The person's side, recorded: every question, plan and step mark, and the answer to give.
class RecordingConversation final : public StudioAIConversation {
public:
    // Registering in the constructor means that declaring the object is enough to put it in use.
    // The destructor clears the registration, so no pointer to a dead recorder stays behind for
    // the next test. Two recorders alive together would share one registration: the later one gets
    // the calls, and destroying either leaves none.
    RecordingConversation() { setStudioAIConversation(this); }
    ~RecordingConversation() override { setStudioAIConversation(nullptr); }

    // Nothing is awaited, so the call completes with whatever answer held when it ran; set it
    // before calling the tool. Questions pile up over the calls, while lastChoices holds those of
    // the latest call.
    Task<std::optional<std::string>> ask(std::string question, std::vector<std::string> choices) override {
        questions.push_back(question);
        lastChoices = choices;
        co_return answer;
    }
    void showPlan(std::vector<std::string> steps) override { plans.push_back(std::move(steps)); }
    // Stores the index exactly as the tool passes it on, which is counted from zero although the
    // AI counts from one.
    void markStep(long long index, const std::string& status, const std::optional<std::string>& note) override {
        marks.push_back({index, status, note});
    }

    struct Mark {
        long long index;
        std::string status;
        std::optional<std::string> note;
    };
    // No value means the person hasn't decided; an empty string is a real answer. The tool replies
    // differently to the two.
    std::optional<std::string> answer;
    std::vector<std::string> questions;
    std::vector<std::string> lastChoices;
    std::vector<std::vector<std::string>> plans;
    std::vector<Mark> marks;
};

// Appends whole pieces, so a character of several bytes is never split. Expected values built this
// way show whether a cut counts characters or bytes.
std::string repeated(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

TEST(StudioAIQuestionTools, askUserCutsTheQuestionPassesEveryChoiceAndRepliesWithTheAnswer) {
    FakeStudioAIHost host;
    RecordingConversation person;
    person.answer = "Dark";
    json choices = json::array();
    for (int i = 0; i < 6; ++i) {
        choices.push_back(repeated("c", 70));
    }
    // Two limits are checked at once: 400 characters of question become 300, and each choice of 70
    // becomes 60. The é takes more than one byte in UTF-8, so a cut at 300 bytes would give a
    // shorter text than expected. All six choices get through.
    const json result = callAITool(host, "ask_user", {{"question", repeated("é", 400)}, {"choices", choices}});
    EXPECT_EQ(aiReplyText(result), "The person answered: Dark");
    EXPECT_FALSE(aiReplyFailed(result));
    EXPECT_EQ(person.questions.at(0), repeated("é", 300));
    ASSERT_EQ(person.lastChoices.size(), 6u);
    EXPECT_EQ(person.lastChoices[0], repeated("c", 60));

    person.answer = "";
    EXPECT_EQ(aiReplyText(callAITool(host, "ask_user", {{"question", " "}})), "The person answered: ");
    EXPECT_EQ(person.questions.back(), " ") << "a blank is a question";
    EXPECT_TRUE(person.lastChoices.empty());

    // One element of the wrong type discards the whole array and not just that element; the
    // question is still asked.
    callAITool(host, "ask_user", {{"question", "Q"}, {"choices", json::array({"a", 1})}});
    EXPECT_TRUE(person.lastChoices.empty()) << "an array holding a non-string counts as no choices";

    person.answer.reset();
    // An undecided person isn't a failure: the reply has its own text and isn't marked as an
    // error.
    const json waiting = callAITool(host, "ask_user", {{"question", "Q"}});
    EXPECT_EQ(aiReplyText(waiting), kAIStillDeciding);
    EXPECT_FALSE(aiReplyFailed(waiting));

    // A missing question, an empty one and a number are all refused with the same text, unlike the
    // single blank above, which is accepted.
    for (const json& arguments : {json::object(), json{{"question", ""}}, json{{"question", 5}}}) {
        const json refused = callAITool(host, "ask_user", arguments);
        EXPECT_EQ(aiReplyText(refused), "Give the question.");
        EXPECT_TRUE(aiReplyFailed(refused));
    }
    EXPECT_EQ(host.checkpoint, std::nullopt) << "no checkpoint for questions";
}

TEST(StudioAIQuestionTools, hostileQuestionsAreCutAndThousandsOfChoicesPassed) {
    FakeStudioAIHost host;
    RecordingConversation person;
    // Plain ASCII, so size() in bytes equals the number of characters and the limit of 300 can be
    // read off directly.
    callAITool(host, "ask_user", {{"question", std::string(100000, 'x')}});
    EXPECT_EQ(person.questions.back().size(), 300u);
    // Only combining marks: each mark is its own character as the person sees it.
    callAITool(host, "ask_user", {{"question", repeated("\u0301", 1000)}});
    EXPECT_LE(person.questions.back().size(), 2000u);
    EXPECT_FALSE(person.questions.back().empty());
    json many = json::array();
    // The number of choices has no limit at this size; the recorder gets all 1000.
    for (int i = 0; i < 1000; ++i) {
        many.push_back("choice " + std::to_string(i));
    }
    callAITool(host, "ask_user", {{"question", "Pick"}, {"choices", many}});
    EXPECT_EQ(person.lastChoices.size(), 1000u);
}

TEST(StudioAIQuestionTools, showPlanKeepsTwelveStepsOfEightyCharacters) {
    FakeStudioAIHost host;
    RecordingConversation person;
    json steps = json::array();
    // Fifteen steps are three more than the plan keeps. The first has 90 characters to show the
    // cut to 80, and the second is emptied below to show that it keeps its place and isn't
    // dropped.
    for (int i = 0; i < 15; ++i) {
        steps.push_back(i == 0 ? repeated("s", 90) : "Step " + std::to_string(i));
    }
    steps[1] = "";
    const json result = callAITool(host, "show_plan", {{"steps", steps}});
    EXPECT_EQ(aiReplyText(result), "The plan is on the person's screen. Mark each step with step as you go.");
    ASSERT_EQ(person.plans.size(), 1u);
    ASSERT_EQ(person.plans[0].size(), 12u);
    EXPECT_EQ(person.plans[0][0], repeated("s", 80));
    EXPECT_EQ(person.plans[0][1], "") << "empty texts stay steps";
    for (const json& arguments : {json{{"steps", json::array()}}, json{{"steps", "one"}}, json::object(),
                                  json{{"steps", json::array({"a", 2})}}}) {
        const json refused = callAITool(host, "show_plan", arguments);
        EXPECT_EQ(aiReplyText(refused), "Give the steps, in order (up to 12).");
        EXPECT_TRUE(aiReplyFailed(refused));
    }
    // Still the one plan from the accepted call: the refused calls didn't reach showPlan, so a bad
    // request leaves the shown plan alone.
    EXPECT_EQ(person.plans.size(), 1u);
}

TEST(StudioAIQuestionTools, stepCountsFromOneAndPassesStatusAndNote) {
    FakeStudioAIHost host;
    RecordingConversation person;
    struct Case {
        json arguments;
        long long index;
        std::string status;
        std::optional<std::string> note;
    };
    // The index loses its fraction and then 1 is taken off: 2.7 becomes 2, then 1. Zero and
    // negative numbers pass through, so 0 arrives as -1. Huge values are held to the range of long
    // long: 1e300 gives the maximum less 1, while -1e300 stays at the minimum, where taking off 1
    // would overflow. A missing status becomes "working", an unfamiliar one is passed on
    // unchanged, a note is cut to 140 characters, and a note that isn't text counts as none.
    const std::vector<Case> cases = {
        {{{"index", 1}, {"status", "done"}}, 0, "done", std::nullopt},
        {{{"index", 2.7}}, 1, "working", std::nullopt},
        {{{"index", 0}, {"note", repeated("n", 200)}}, -1, "working", repeated("n", 140)},
        {{{"index", -3}, {"status", "paused"}, {"note", 4}}, -4, "paused", std::nullopt},
        {{{"index", 1e300}}, std::numeric_limits<long long>::max() - 1, "working", std::nullopt},
        {{{"index", -1e300}}, std::numeric_limits<long long>::min(), "working", std::nullopt},
    };
    for (const Case& c : cases) {
        const json result = callAITool(host, "step", c.arguments);
        EXPECT_EQ(aiReplyText(result), "Noted.") << c.arguments.dump();
        // Calling back() on an empty vector is undefined, so the test stops here if no mark came
        // through.
        ASSERT_FALSE(person.marks.empty());
        EXPECT_EQ(person.marks.back().index, c.index) << c.arguments.dump();
        EXPECT_EQ(person.marks.back().status, c.status);
        EXPECT_EQ(person.marks.back().note, c.note);
    }
    // The index has to be a JSON number: the string "1" isn't converted, and null counts as not
    // given.
    for (const json& arguments : {json::object(), json{{"index", "1"}}, json{{"index", nullptr}}}) {
        const json refused = callAITool(host, "step", arguments);
        EXPECT_EQ(aiReplyText(refused), "Give the step's index (from 1).");
        EXPECT_TRUE(aiReplyFailed(refused));
    }
}

TEST(StudioAIQuestionTools, withoutAPanelTheToolsStillAnswer) {
    FakeStudioAIHost host;
    // With nobody registered, ask_user answers as if the person were undecided, and the other two
    // report success although no one sees the result.
    setStudioAIConversation(nullptr);
    EXPECT_EQ(aiReplyText(callAITool(host, "ask_user", {{"question", "Q"}})), kAIStillDeciding);
    EXPECT_EQ(aiReplyText(callAITool(host, "step", {{"index", 1}})), "Noted.");
    EXPECT_FALSE(aiReplyFailed(callAITool(host, "show_plan", {{"steps", json::array({"a"})}})));
}

// The whole road on the real controller: the question waits on the panel until a choice is clicked,
// and asking again after the wait picks up an answer given in between.
TEST(StudioAIQuestionTools, askUserWaitsOnThePanelForTheAnswer) {
    FakeStudioAIHost host;
    // Declared before the panel, which is built on it, and therefore destroyed after it.
    ManualMainQueue queue;
    NativeStudioAIPanel panel(queue);
    setStudioAIConversation(&panel);
    Job<json> call = spawn(queue, runAITool(host, "ask_user", {{"question", "Dark or bright?"}}));
    // Runs the call up to the point where it waits for the person. It has to be unfinished here,
    // with its question already on the panel.
    queue.runPending();
    EXPECT_FALSE(call.isDone());
    EXPECT_EQ(panel.shownQuestion(), "Dark or bright?");
    panel.pickChoice("Bright");
    // Picking a choice isn't enough by itself in this test: the queue is run again so that the
    // waiting call can carry on and finish.
    queue.runPending();
    ASSERT_TRUE(call.isDone());
    EXPECT_EQ(aiReplyText(call.result()), "The person answered: Bright");

    Job<json> unanswered = spawn(queue, runAITool(host, "ask_user", {{"question", "Loud?"}}));
    // Moves the queue's clock instead of sleeping. By 45 the wait has run out, and the call ends
    // with the undecided reply.
    queue.advance(45);
    ASSERT_TRUE(unanswered.isDone());
    EXPECT_EQ(aiReplyText(unanswered.result()), kAIStillDeciding);
    // This answer arrives after the call has ended. The panel keeps it, and asking the same
    // question again returns it at once, with no time advanced.
    panel.submitAnswer(std::string("Yes"));
    Job<json> again = spawn(queue, runAITool(host, "ask_user", {{"question", "Loud?"}}));
    queue.runPending();
    ASSERT_TRUE(again.isDone());
    EXPECT_EQ(aiReplyText(again.result()), "The person answered: Yes");

    // Both jobs are started before the queue runs, and the plan has to come first, because the
    // mark refers to one of its steps. Index 2 is the second step, so "Two" is done and "One"
    // still waits.
    Job<json> plan = spawn(queue, runAITool(host, "show_plan", {{"steps", json::array({"One", "Two"})}}));
    Job<json> mark = spawn(queue, runAITool(host, "step", {{"index", 2}, {"status", "done"}}));
    queue.runPending();
    EXPECT_EQ(panel.plan(), (std::vector<AIPlanStep>{{"One", "waiting"}, {"Two", "done"}}));
    // Unregistered while the panel still exists, since it's destroyed when the test returns.
    setStudioAIConversation(nullptr);
}

} // namespace
} // namespace zav
