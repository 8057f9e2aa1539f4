/*
 * Runs Auto-organize on proposals chosen by the test and checks what it asks, creates and logs.
 * run() starts findNewPools with services that give a fixed answer, record the alert and press the
 * button held in `response`, then hands back the newest log entry. Tests set up the library and
 * `response` before calling run(), and afterwards read `shown`, the entry and the model's pools.
 * The summary line is also tested alone, with plain functions in place of the model.
 */
#include "OrganizePageFixture.h"

#include "PoolTextsInEnglish.h"
#include "controls/dialogs/NativeAlert.h"
#include "pages/organize/OrganizePoolSuggestions.h"
#include "storage/app/NativeActivityCenter.h"

#include <gtest/gtest.h>

namespace zav::testing {
namespace {

// Takes the answer by value so that it lives in the coroutine's own frame; a reference could
// dangle if the task resumed after the caller's copy was gone.
Task<std::optional<std::vector<PoolProposal>>> answerPoolProposals(std::optional<std::vector<PoolProposal>> answer) {
    co_return answer;
}

PoolProposal proposalOf(std::string name, std::vector<std::string> ids) {
    PoolProposal proposal;
    proposal.name = std::move(name);
    // Reads proposal.name because the parameter has already been moved from.
    proposal.description = "sounds like " + proposal.name;
    proposal.soundIDs = std::move(ids);
    return proposal;
}

TEST(PoolProposalSummaryLine, namesTheTwoLargestGroupsInPlainDigits) {
    const PoolTextsInEnglish english;
    const auto poolName = [](const std::string& pool) { return "P-" + pool; };
    // All in one pool.
    EXPECT_EQ(poolProposalSummary(proposalOf("Hums", {"a", "b"}), [](const std::string&) { return std::string("x"); },
                                  poolName),
              "Hums: 2 sounds \u00b7 now in P-x 2");
    // Five pools: only the two largest.
    const std::map<std::string, std::string> pools = {{"1", "a"}, {"2", "b"}, {"3", "b"}, {"4", "c"}, {"5", "c"},
                                                      {"6", "c"}, {"7", "d"}, {"8", "e"}};
    const auto poolOf = [&pools](const std::string& id) { return pools.at(id); };
    // The eight ids fall into a 1, b 2, c 3, d 1 and e 1. The line names c before b, by size and
    // not by the order in which the pools appear.
    EXPECT_EQ(poolProposalSummary(proposalOf("Mix", {"1", "2", "3", "4", "5", "6", "7", "8"}), poolOf, poolName),
              "Mix: 8 sounds \u00b7 now in P-c 3, P-b 2");
    // 1,500 sounds: grouped in the count, plain in the group; one sound: singular.
    std::vector<std::string> many(1500, "1");
    // All 1,500 entries are the same id, so a repeated id counts each time it occurs.
    EXPECT_EQ(poolProposalSummary(proposalOf("Big", many), poolOf, poolName), "Big: 1,500 sounds \u00b7 now in P-a 1500");
    EXPECT_EQ(poolProposalSummary(proposalOf("One", {"7"}), poolOf, poolName), "One: 1 sound \u00b7 now in P-d 1");
}

// Runs of Auto-organize over a real model whose proposals the test gives.
class PoolSuggestionRuns : public OrganizePageFixture {
protected:
    PoolSuggestionServices services(std::optional<std::vector<PoolProposal>> answer) {
        PoolSuggestionServices result;
        result.propose = [answer] { return answerPoolProposals(answer); };
        // `response` is read when the alert is presented, not when the services are built.
        result.present = [this](const NativeAlert& alert) {
            shown.push_back(alert);
            return alertResponse(response);
        };
        return result;
    }

    // Returns a reference into the model's log. The tests copy the entry, since a second run adds
    // to that log and could move its entries.
    const NativeActivityCenter::LogEntry& run(std::optional<std::vector<PoolProposal>> answer) {
        const std::size_t logged = model->activity().log().size();
        const Job<void> job = findNewPools(*model, queue, services(std::move(answer)));
        EXPECT_TRUE(finish(job));
        // Without a new entry, back() would return one from an earlier run and the test would
        // check the wrong thing.
        EXPECT_GT(model->activity().log().size(), logged);
        return model->activity().log().back();
    }

    // The first element of a list entry is the pool's id, so the name has to be looked up through
    // poolName().
    bool hasPool(const std::string& name) const {
        for (const nlohmann::json& entry : model->poolList()) {
            if (model->poolName(entry[0].get<std::string>()) == name) {
                return true;
            }
        }
        return false;
    }

    std::vector<NativeAlert> shown;
    // The index of the pressed button: 0 is Create and 1 is Cancel, so a test that sets nothing
    // declines.
    int response = 1;
};

// A missing answer and an empty list are different results: nullopt means that no proposals could
// be made, an empty vector that there were none to suggest.
TEST_F(PoolSuggestionRuns, noAnswerFailsAnEmptyAnswerSucceedsAndNeitherAsks) {
    const auto failed = run(std::nullopt);
    EXPECT_EQ(failed.title, "Finding new pools"); // the log keeps titles without their ellipsis
    EXPECT_EQ(failed.message, "Finish analyzing your sounds, then try again");
    EXPECT_EQ(failed.outcome, NativeActivityCenter::LogEntry::Outcome::failed);
    const auto empty = run(std::vector<PoolProposal>{});
    EXPECT_EQ(empty.message, "No new pools suggested");
    EXPECT_EQ(empty.outcome, NativeActivityCenter::LogEntry::Outcome::done);
    EXPECT_TRUE(shown.empty());
    // Both early endings must also close their activity, or it would still be listed as running.
    EXPECT_TRUE(model->activity().activities().empty());
}

TEST_F(PoolSuggestionRuns, oneProposalOfOneSoundUsesSingularsAndCancelCreatesNothing) {
    const auto items = setLibrary({"Hum/one.wav", "Hum/two.wav"});
    const auto entry = run(std::vector{proposalOf("Hums", {items[0].id})});
    EXPECT_EQ(entry.message, "Suggested 1 pool");
    ASSERT_EQ(entry.details.size(), 1U);
    EXPECT_TRUE(entry.details.front().starts_with("Hums: 1 sound \u00b7 now in ")) << entry.details.front();
    ASSERT_EQ(shown.size(), 1U);
    EXPECT_EQ(shown[0].messageText, QStringLiteral("Create 1 pool?"));
    // The alert opens with the same summary line that the log keeps as its detail, followed by a
    // blank line and the total.
    EXPECT_EQ(shown[0].informativeText.toStdString(),
              entry.details.front() +
                  "\n\n1 sound move by how they sound. Sounds you placed yourself stay where they are.");
    EXPECT_EQ(shown[0].buttonTitles(), (std::vector<QString>{QStringLiteral("Create 1 Pool"), QStringLiteral("Cancel")}));
    EXPECT_FALSE(hasPool("Hums"));
}

TEST_F(PoolSuggestionRuns, acceptingCreatesEveryProposalAtOnceAndRecordsTheTask) {
    const auto items = setLibrary({"Hum/one.wav", "Hum/two.wav", "Hiss/three.wav"});
    response = 0;
    // An unknown id counts toward the sounds and as a sound of "misc" in the line.
    const auto entry = run(std::vector{proposalOf("Hums", {items[0].id, items[1].id}),
                                       proposalOf("Hisses", {items[2].id, "gone"})});
    ASSERT_EQ(shown.size(), 1U);
    EXPECT_EQ(shown[0].messageText, QStringLiteral("Create 2 pools?"));
    EXPECT_TRUE(shown[0].informativeText.contains(QStringLiteral("\n\n4 sounds move by how they sound.")));
    EXPECT_EQ(poolProposalSummary(proposalOf("Gone", {"gone"}), *model),
              "Gone: 1 sound \u00b7 now in " + model->poolName("misc") + " 1");
    EXPECT_EQ(shown[0].buttonTitles().front(), QStringLiteral("Create 2 Pools"));
    EXPECT_TRUE(hasPool("Hums"));
    EXPECT_TRUE(hasPool("Hisses"));
    EXPECT_EQ(entry.title, "Auto-organize");
    // The total adds the ids of both proposals, 2 + 2, with the unknown one included.
    EXPECT_EQ(entry.message, "Created 2 pools \u00b7 4 sounds moved");
    EXPECT_EQ(entry.details.size(), 2U);
    // The creation can be undone under the same name that titles the log entry.
    EXPECT_EQ(model->editUndoManager().undoActionName(), "Auto-organize");
}

TEST_F(PoolSuggestionRuns, aRunWhoseModelIsGoneEndsWithoutAWord) {
    // The queue is not run after this call, so the job is still waiting when the model goes away.
    const Job<void> job = findNewPools(*model, queue, services(std::vector<PoolProposal>{}));
    const std::size_t running = model->activity().activities().size();
    EXPECT_EQ(running, 1U);
    // The page was built on the model and has to go first. Only then is the model shut down and
    // destroyed.
    page.reset();
    model->shutDown();
    model.reset();
    // Resumes whatever the job left on the queue. It must finish without the model and without
    // presenting an alert.
    queue.runPending();
    EXPECT_TRUE(job.isDone());
    EXPECT_TRUE(shown.empty());
}

} // namespace
} // namespace zav::testing
