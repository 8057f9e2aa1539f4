/*
 * Runs the repair of missing sounds and the adding of sounds to a project against a real store,
 * with scripts in place of the dialogs. A repair test writes a projects file, opens the model over
 * it, sets the library and fills the script before it starts the repair. The repair takes its
 * answers from the script as it asks, and the test then compares the recorded questions, the
 * counts, the notice and the stored cues. The adding test works the same way, but its script gives
 * the same answer until the test changes it.
 */
#include "projects/views/ProjectRepair.h"
#include "../ProjectStoreFixture.h"
#include "projects/views/ProjectAddPrompt.h"
#include "storage/app/NativeActivityCenter.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace zav {
namespace {

using json = nlohmann::json;
using Answer = ProjectRepairPrompts::MatchAnswer;
using testing::ProjectStoreFixture;

// Answers as the test scripted them, and records what was asked.
class ScriptedRepairPrompts final : public ProjectRepairPrompts {
public:
    // Used up from the front, one for each question, so they must stand in the order in which the
    // cues are asked about.
    std::vector<Answer> answers;
    // An empty optional is a picker that was cancelled. An empty list is something else: the next
    // picker fails the test.
    std::vector<std::optional<LibrarySnapshot::Item>> picks;
    std::vector<std::pair<std::string, std::string>> confirmations; // cue name, proposed path
    std::vector<std::pair<std::string, std::string>> pickers;       // title, query

    Answer confirmMatch(const std::string& cueName, const LibrarySnapshot::Item& proposed) override {
        confirmations.emplace_back(cueName, proposed.rel);
        // ADD_FAILURE marks the test as failed but does not stop it, so an answer is still needed.
        // Keeping the cue unresolved lets the run go on to its end.
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected confirmation for " << cueName;
            return Answer::keepUnresolved;
        }
        // Copied first, because the erase would leave a reference to the front element invalid.
        const Answer answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    std::optional<LibrarySnapshot::Item> pickSound(const std::string& title,
                                                   const std::string& query) override {
        pickers.emplace_back(title, query);
        if (picks.empty()) {
            ADD_FAILURE() << "unexpected picker " << title;
            return std::nullopt;
        }
        auto pick = picks.front();
        picks.erase(picks.begin());
        return pick;
    }
};

class ProjectRepairTest : public ProjectStoreFixture {
protected:
    // Opens a model before each test, so project() has one to shut down on its first call as well
    // as on later ones.
    void SetUp() override { openModel(); }

    // Opens the store over `cues` in project "P" with the library `items`.
    void project(const json& cues, const std::vector<LibrarySnapshot::Item>& items) {
        model->shutDown(); // its last save lands first, then the new file
        writeProjects(json{{"projects", {projectRecord("P", "P", cues)}}});
        openModel();
        setItems(items);
    }
    LibrarySnapshot::Item sized(const std::string& rel, std::int64_t sizeKb) {
        auto item = sound(rel);
        item.sizeKb = sizeKb;
        return item;
    }
    // Needs at least one entry in the log, since back() on an empty one is undefined.
    std::string lastNotice() const { return model->activity().log().back().message; }
    // Looks the project up at each call, so cues read after a repair are the stored ones. "P" must
    // exist, as the result is used without a check.
    const json& cues() { return store().project("P")->at("cues"); }

    ScriptedRepairPrompts prompts;
};

TEST_F(ProjectRepairTest, aCueFoundByPathIsRepairedSilently) {
    const auto door = sized("Pack/Door.wav", 10);
    // The id "old" matches nothing in the library while the path does, so only the path can find
    // the sound.
    project({{{"id", "old"},
              {"rel", door.rel},
              {"used", "2024-01-01T00:00:00Z"},
              {"usedIn", "CapCut"},
              {"mine", 1}}},
            {door});
    const int changesBefore = changes;
    const auto result = findMissingSounds(*model, "P", prompts);
    EXPECT_TRUE(prompts.confirmations.empty());
    EXPECT_TRUE(prompts.pickers.empty());
    // A cue found by its path does not count as reconnected, although its id is rewritten and the
    // change is announced.
    EXPECT_EQ(result.reconnected, 0);
    EXPECT_EQ(result.notice, "All project sounds are available");
    EXPECT_EQ(lastNotice(), "All project sounds are available");
    EXPECT_EQ(model->activity().log().back().outcome, NativeActivityCenter::LogEntry::Outcome::notice);
    const json& cue = cues()[0];
    EXPECT_EQ(cue["id"], door.id);
    EXPECT_EQ(cue["sizeKb"], 10);
    EXPECT_EQ(cue["used"], "2024-01-01T00:00:00Z"); // only the keys a new cue has are re-pointed
    EXPECT_EQ(cue["usedIn"], "CapCut");
    EXPECT_EQ(cue["mine"], 1);
    // Three of the 12 keys are those kept from the old cue: used, usedIn and mine. The other nine
    // are the keys of a new cue, so adding one there changes this count.
    EXPECT_EQ(cue.size(), 12u);
    EXPECT_GT(changes, changesBefore);
    settle();
}

TEST_F(ProjectRepairTest, aGuessWithin2kBIsProposedAnd3kBOpensThePicker) {
    const auto door = sized("Pack/Door.wav", 10);
    const auto wind = sized("Pack/Wind.wav", 10);
    // Neither cue has a path and their ids are unknown, which leaves name and size. Door is 12
    // against 10, a difference of 2, and is proposed; Wind is 13 against 10, a difference of 3,
    // and goes to the picker.
    project(
        {{{"id", "a"}, {"name", "Door"}, {"sizeKb", 12}}, {{"id", "b"}, {"name", "Wind"}, {"sizeKb", 13}}},
        {door, wind});
    prompts.answers = {Answer::useThisSound};
    // Cancels the picker for Wind, so that cue keeps its id "b" and is counted as unresolved.
    prompts.picks = {std::nullopt};
    const auto result = findMissingSounds(*model, "P", prompts);
    ASSERT_EQ(prompts.confirmations.size(), 1u);
    EXPECT_EQ(prompts.confirmations[0], (std::pair<std::string, std::string>{"Door", door.rel}));
    ASSERT_EQ(prompts.pickers.size(), 1u);
    EXPECT_EQ(prompts.pickers[0], (std::pair<std::string, std::string>{"Resolve Wind", "Wind"}));
    EXPECT_EQ(result.reconnected, 1);
    EXPECT_EQ(result.unresolved, 1);
    // One cue is still unresolved, but the notice tells only of the one reconnected.
    EXPECT_EQ(lastNotice(), "1 sound file reconnected");
    EXPECT_EQ(cues()[0]["id"], door.id);
    EXPECT_EQ(cues()[1]["id"], "b");
    settle();
}

TEST_F(ProjectRepairTest, anAmbiguousCueOpensThePickerWithoutAConfirmation) {
    const auto one = sized("A/Door.wav", 10);
    const auto two = sized("B/Door.wav", 11);
    // Both sounds are within 2 kB of the first cue, with differences of 0 and 1, and the exact
    // size does not break the tie. The second cue has no name to guess from, so its picker gets a
    // general title and an empty query, even though its size equals that of a sound.
    project({{{"name", "Door"}, {"sizeKb", 10}}, {{"id", "gone"}, {"sizeKb", 10}}}, {one, two});
    // Picks the sound whose size is further off, so the cue can only get this path from the
    // picker's answer.
    prompts.picks = {two, std::nullopt};
    const auto result = findMissingSounds(*model, "P", prompts);
    EXPECT_TRUE(prompts.confirmations.empty());
    ASSERT_EQ(prompts.pickers.size(), 2u);
    EXPECT_EQ(prompts.pickers[1], (std::pair<std::string, std::string>{"Resolve missing sound", ""}));
    EXPECT_EQ(result.reconnected, 1);
    EXPECT_EQ(cues()[0]["rel"], two.rel);
    EXPECT_EQ(cues()[0]["name"], "Door");
    settle();
}

TEST_F(ProjectRepairTest, countsFollowWhatWasReconnectedAndWhatIsLeft) {
    const auto door = sized("Pack/Door.wav", 10);
    const auto wind = sized("Pack/Wind.wav", 4);
    struct Case {
        const char* what;
        // A cue with a name and no size is still proposed when a sound has that name, as the cases
        // with kept guesses show.
        json cues;
        std::vector<Answer> answers;
        std::vector<std::optional<LibrarySnapshot::Item>> picks;
        std::string notice;
    };
    // The notice counts reconnected cues if there are any: three missing and one picked gives "1
    // sound file reconnected". Otherwise it counts those left to review, 2 when both guesses are
    // kept. Only when nothing is missing does it say that all are available.
    const std::vector<Case> cases{
        {"all found by id",
         {{{"id", door.id}}, {{"id", wind.id}}},
         {},
         {},
         "All project sounds are available"},
        {"three missing, one picked",
         {{{"name", "x"}}, {{"name", "y"}}, {{"name", "z"}}},
         {},
         {wind, std::nullopt, std::nullopt},
         "1 sound file reconnected"},
        {"two guesses kept",
         {{{"name", "Door"}}, {{"name", "Wind"}}},
         {Answer::keepUnresolved, Answer::keepUnresolved},
         {},
         "2 sound files to review"},
        {"choose another, then cancel",
         {{{"name", "Door"}}},
         {Answer::chooseAnother},
         {std::nullopt},
         "1 sound file to review"},
    };
    for (const auto& c : cases) {
        project(c.cues, {door, wind});
        // Starts each case without the questions and answers of the one before.
        prompts = ScriptedRepairPrompts();
        prompts.answers = c.answers;
        prompts.picks = c.picks;
        // Read after project() has reopened the store, so loading the file can't be taken for a
        // save by the repair.
        const auto revision = store().presentationRevision();
        const auto result = findMissingSounds(*model, "P", prompts);
        EXPECT_EQ(result.notice, c.notice) << c.what;
        EXPECT_EQ(lastNotice(), c.notice) << c.what;
        // An answer left over means that a question was not asked; a question too many already
        // fails in the prompts.
        EXPECT_TRUE(prompts.answers.empty() && prompts.picks.empty()) << c.what;
        if (result.reconnected == 0) {
            EXPECT_EQ(store().presentationRevision(), revision)
                << c.what << ": nothing chosen, nothing saved";
        }
    }
    settle();
}

TEST_F(ProjectRepairTest, anUnknownProjectIsLeftAlone) {
    project(json::array(), {});
    // Comparing the length of the log also catches an entry with an empty message.
    const auto logged = model->activity().log().size();
    EXPECT_EQ(findMissingSounds(*model, "nothing", prompts).notice, "");
    EXPECT_EQ(model->activity().log().size(), logged);
}

// Answers the add-to-project questions as scripted.
class ScriptedAddPrompts final : public AddToProjectPrompts {
public:
    // An index into the offered choices, or empty for a cancelled question. It is not used up, so
    // it holds for later calls until the test sets another.
    std::optional<int> choice;
    std::optional<std::string> name;
    std::vector<std::pair<std::string, std::vector<std::string>>> questions;
    int nameQuestions = 0;

    std::optional<int> chooseProject(const std::string& message,
                                     const std::vector<std::string>& choices) override {
        questions.emplace_back(message, choices);
        return choice;
    }
    std::optional<std::string> askProjectName() override {
        ++nameQuestions;
        return name;
    }
};

TEST_F(ProjectRepairTest, addingToAChosenProject) {
    const auto door = sound("Pack/Door.wav");
    const auto wind = sound("Pack/Wind.wav");
    // Three shapes of stored project: one with id and name, one without an id and one without a
    // name. The last is offered as "Project".
    writeProjects(json{{"projects", {projectRecord("A", "Alpha"), {{"name", "Nameless"}}, {{"id", "C"}}}}});
    model->shutDown();
    openModel();
    setItems({door, wind});

    ScriptedAddPrompts prompts;
    // With no sounds there is nothing to add, so the question is not even asked.
    EXPECT_EQ(promptAddToProject(*model, {}, prompts), 0);
    EXPECT_TRUE(prompts.questions.empty());

    prompts.choice = 3; // "New project…", then no name
    EXPECT_EQ(promptAddToProject(*model, {door}, prompts), 0);
    ASSERT_EQ(prompts.questions.size(), 1u);
    EXPECT_EQ(prompts.questions[0].first, "Add 1 sound to a project");
    EXPECT_EQ(prompts.questions[0].second,
              (std::vector<std::string>{"Alpha", "Nameless", "Project", "New project…"}));
    EXPECT_EQ(prompts.nameQuestions, 1);
    EXPECT_EQ(store().projects().size(), 3u);
    // An empty name counts like no name: nothing is added and no project is made.
    prompts.name = "";
    EXPECT_EQ(promptAddToProject(*model, {door}, prompts), 0);
    EXPECT_EQ(store().projects().size(), 3u);

    prompts.name = "Fresh";
    // The result is the number of cues added, here both sounds in the new project, which goes to
    // the end of the list.
    EXPECT_EQ(promptAddToProject(*model, {door, wind}, prompts), 2);
    EXPECT_EQ(prompts.questions.back().first, "Add 2 sounds to a project");
    ASSERT_EQ(store().projects().size(), 4u);
    EXPECT_EQ(store().projects()[3]["name"], "Fresh");
    EXPECT_EQ(store().projects()[3]["cues"].size(), 2u);

    prompts.choice = 0;
    // The same sound twice in one call is added once, so the result is 1.
    EXPECT_EQ(promptAddToProject(*model, {door, door}, prompts), 1);
    EXPECT_EQ(promptAddToProject(*model, {door}, prompts), 0); // held already
    prompts.choice = 1;                                        // a project without an id
    // A project without an id is offered in the list, but nothing can be added to it.
    EXPECT_EQ(promptAddToProject(*model, {wind}, prompts), 0);
    prompts.choice = std::nullopt; // "Cancel"
    EXPECT_EQ(promptAddToProject(*model, {wind}, prompts), 0);
    // Of all the calls above, only the one with the doubled door added to Alpha.
    EXPECT_EQ(store().cueCount("A"), 1);
    settle();
}

} // namespace
} // namespace zav
