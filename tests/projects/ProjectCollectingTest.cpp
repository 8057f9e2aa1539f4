/*
 * Checks what sending sounds to an editor does to the working project, and how projects are ranked
 * for a search. A send adds cues the project lacks, marks all the sent ones with a time and
 * destination, and appends one history entry, of which the newest 200 stay. It does nothing
 * without an existing working project, without sounds, or with collecting turned off. Tests that
 * need exact records write them first and reopen the model, so that the store loads them.
 */
#include "ProjectStoreFixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zav {
namespace {

using json = nlohmann::json;
using testing::ProjectStoreFixture;

class ProjectCollectingTest : public ProjectStoreFixture {
protected:
    void SetUp() override {
        openModel();
        setItems({door, wind, rain});
        // Wind gets a display name that differs from its own, so a test can tell which of the two
        // was written.
        model->setStateValue("zavlib:name:" + wind.id, "Cold wind");
    }
    std::vector<std::string> names(const std::vector<ProjectMatch>& rows) const {
        std::vector<std::string> result;
        for (const auto& row : rows) {
            result.push_back(row.name);
        }
        return result;
    }

    LibrarySnapshot::Item door = sound("Pack/Door.wav");
    LibrarySnapshot::Item wind = sound("Pack/Wind.wav");
    LibrarySnapshot::Item rain = sound("Pack/Rain.wav");
};

TEST_F(ProjectCollectingTest, aSendJoinsTheWorkingProjectWithOneHistoryLine) {
    const std::string id = store().createProject("Trailer");
    // Door is in the project before the send, so one call meets both a cue to mark and two sounds
    // to add.
    store().addCues({door}, id);
    store().setWorkingProject(id);
    const int changesBefore = changes;
    store().collectSentSounds({door, wind, rain}, "Premiere Pro");
    // Three sounds raise a single change, not one for each cue touched.
    EXPECT_EQ(changes, changesBefore + 1);
    const json& record = *store().project(id);
    ASSERT_EQ(record["cues"].size(), 3u);
    // The first cue's time is the reference: the other cues and the history entry must carry
    // exactly the same one, so the time is taken once per send.
    const json used = record["cues"][0]["used"];
    for (const auto& cue : record["cues"]) {
        EXPECT_EQ(cue["used"], used);
        EXPECT_EQ(cue["usedIn"], "Premiere Pro");
    }
    // Counts the fields of the cue that was there before and has now been marked, so a field that
    // appears or vanishes is noticed.
    EXPECT_EQ(record["cues"][0].size(), 11u);
    ASSERT_EQ(record["history"].size(), 1u);
    const json& entry = record["history"][0];
    EXPECT_EQ(entry["date"], used);
    EXPECT_EQ(entry["destination"], "Premiere Pro");
    // The history holds display names, hence "Cold wind", and keeps the order in which the sounds
    // were sent.
    EXPECT_EQ(entry["sounds"], json({"Door", "Cold wind", "Rain"}));
    EXPECT_EQ(entry["ids"], json({door.id, wind.id, rain.id}));
    EXPECT_FALSE(model->editUndoManager().canUndo());
    settle();
    EXPECT_EQ(savedDocument()["projects"][0]["history"].size(), 1u);
}

TEST_F(ProjectCollectingTest, aSoundHeldUnderAnotherIdButTheSamePathIsMarkedNotAdded) {
    writeProjects(
        json{{"working", "P"},
             {"projects", {projectRecord("P", "P", {{{"id", "old"}, {"rel", wind.rel}, {"keep", 1}}})}}});
    model->shutDown();
    openModel();
    setItems({door, wind, rain});
    // The same sound is sent twice and matches the stored cue by path alone. That cue keeps its id
    // "old" and its extra field and is not doubled, while the history lists both sent ids.
    store().collectSentSounds({wind, wind}, "CapCut");
    const json& cues = store().project("P")->at("cues");
    ASSERT_EQ(cues.size(), 1u);
    EXPECT_EQ(cues[0]["id"], "old");
    EXPECT_EQ(cues[0]["keep"], 1);
    EXPECT_EQ(cues[0]["usedIn"], "CapCut");
    EXPECT_EQ(store().project("P")->at("history")[0]["ids"].size(), 2u);
    settle();
}

TEST_F(ProjectCollectingTest, theNewest200HistoryEntriesAreKept) {
    const std::string id = store().createProject("Series");
    store().setWorkingProject(id);
    // Sends 0 to 200 make 201 entries, one above the limit. The oldest, "Send 0", drops off the
    // front, and new entries go to the back.
    for (int send = 0; send < 201; ++send) {
        store().collectSentSounds({send == 0 ? door : wind}, "Send " + std::to_string(send));
    }
    const json& history = store().project(id)->at("history");
    ASSERT_EQ(history.size(), 200u);
    EXPECT_EQ(history.front()["destination"], "Send 1");
    EXPECT_EQ(history.back()["destination"], "Send 200");
    settle();
}

TEST_F(ProjectCollectingTest, collectingStopsWhenThereIsNothingToCollectInto) {
    const std::string id = store().createProject("A");
    settle();
    const auto revision = store().presentationRevision();
    store().collectSentSounds({door}, "After Effects"); // no working project
    store().setWorkingProject(id);
    settle();
    // Taken after the working project is set and settled, so neither the empty send nor the one
    // with collecting off may move it. The later comparison with the first revision shows that the
    // number does move on a real change.
    const auto afterWorking = store().presentationRevision();
    store().collectSentSounds({}, "After Effects");
    model->setStateValue("native:project-autocollect", false);
    store().collectSentSounds({door}, "After Effects");
    EXPECT_EQ(store().cueCount(id), 0);
    EXPECT_EQ(store().presentationRevision(), afterWorking);
    EXPECT_GT(afterWorking, revision);

    // Only the boolean false turns collecting off.
    for (const json& setting : {json("false"), json(0), json(nullptr)}) {
        // The text "false", 0 and null all leave collecting on. Three sends of the same Door give
        // one cue but three history entries.
        model->setStateValue("native:project-autocollect", setting);
        store().collectSentSounds({door}, "After Effects");
    }
    EXPECT_EQ(store().cueCount(id), 1);
    EXPECT_EQ(store().project(id)->at("history").size(), 3u);

    // A working project that was deleted collects nothing.
    store().updateProject(id, std::nullopt, [](json& record) { record["id"] = "renamed"; });
    // The record's id was changed, so the working id no longer names a project. The send must then
    // leave the revision alone.
    const auto before = store().presentationRevision();
    store().collectSentSounds({wind}, "After Effects");
    EXPECT_EQ(store().presentationRevision(), before);
    settle();
}

TEST_F(ProjectCollectingTest, matchingRanksByNameClientAndTagStart) {
    writeProjects(json{
        {"projects",
         {{{"id", "1"}, {"name", "door hits"}, {"updated", "2024-01-01T00:00:00Z"}},
          {{"id", "2"}, {"name", "Spot"}, {"author", "Indoor Films"}, {"updated", "2025-01-01T00:00:00Z"}},
          {{"id", "3"}, {"name", "Forest"}, {"tags", {"ambience"}}, {"cues", {{{"id", "a"}}}}},
          {{"name", "No id door"}}}}});
    model->shutDown();
    openModel();
    // The query is trimmed and compared without regard to case. A name that starts with it ranks
    // before a client that merely contains it, "Indoor Films", although that project is newer. The
    // record without an id is left out even though its name contains "door".
    EXPECT_EQ(names(store().matchingProjects("  Door\t")), (std::vector<std::string>{"door hits", "Spot"}));
    EXPECT_EQ(names(store().matchingProjects("amb")), std::vector<std::string>{"Forest"});
    EXPECT_EQ(store().matchingProjects("amb")[0], (ProjectMatch{"3", "Forest", 1}));
    // A tag counts only from its start: "amb" finds "ambience", but "bience" does not.
    EXPECT_TRUE(store().matchingProjects("bience").empty());

    store().setWorkingProject(std::string("2"));
    // Being the working project outweighs the better name match, so Spot moves to the front.
    EXPECT_EQ(names(store().matchingProjects("door")), (std::vector<std::string>{"Spot", "door hits"}));
    store().setWorkingProject(std::nullopt);
    store().updateProject("1", std::nullopt, [](json& record) { record["status"] = "archived"; });
    // Spot is no longer the working project, but it stays first because "door hits" is now
    // archived and ranks below it.
    EXPECT_EQ(names(store().matchingProjects("door")), (std::vector<std::string>{"Spot", "door hits"}));
    settle();
}

TEST_F(ProjectCollectingTest, anEmptyQueryListsEveryProjectWorkingFirstThenNewestUnarchived) {
    writeProjects(json{
        {"working", "old"},
        {"projects",
         {{{"id", "old"}, {"name", "Old"}, {"updated", "2020-01-01T00:00:00Z"}},
          {{"id", "arch"}, {"name", "Arch"}, {"status", "archived"}, {"updated", "2026-01-01T00:00:00Z"}},
          {{"id", "new"}, {"name", "New"}, {"updated", "2025-01-01T00:00:00Z"}},
          {{"id", "none"}, {"name", "Undated"}},
          {{"id", "mid"}, {"name", "Mid"}, {"updated", "2023-01-01T00:00:00Z"}}}}});
    model->shutDown();
    openModel();
    // Old leads as the working project despite the oldest date. New and Mid follow by date,
    // Undated comes after the dated ones, and Arch is last although its date is the newest.
    EXPECT_EQ(names(store().matchingProjects(" ")),
              (std::vector<std::string>{"Old", "New", "Mid", "Undated", "Arch"}));
}

} // namespace
} // namespace zav
