/*
 * Drives a real project store inside a private model over a fresh folder, and checks what reaches
 * projects.json, memory, the status text and the undo stack. A test usually seeds the file or
 * leaves it out, opens the model, changes a project through the store and then calls settle, which
 * turns the main queue until the latest write has reported. The saved file can be relied on only
 * after that, since a change returns while its write is still pending. Tests of slow or failing
 * disks put a ProjectWrites function in writeOverride before the first change.
 */
#include "ProjectStoreFixture.h"
#include "model/UndoStack.h"

#include <gtest/gtest.h>
#include <regex>
#include <string>

namespace zav {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using testing::ProjectStoreFixture;
using testing::ProjectWrites;

class ProjectStoreTest : public ProjectStoreFixture {};

// Tells whether a value is text such as 2025-03-14T12:00:00Z, in whole seconds and with nothing
// before or after, as regex_match takes the entire string. Only the places of the digits are
// checked, so month 99 would pass. The type test comes first because get<std::string> throws on
// null or a number.
bool isTimestamp(const json& value) {
    static const std::regex form(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)");
    return value.is_string() && std::regex_match(value.get<std::string>(), form);
}

TEST_F(ProjectStoreTest, aNewStoreOnAnEmptyFolderWritesNothingUntilTheFirstChange) {
    openModel();
    ProjectStore& projects = store();
    EXPECT_EQ(projects.document()["format"], "zavlib-projects");
    EXPECT_EQ(projects.document()["projects"], json::array());
    EXPECT_FALSE(projects.hasStoredDocument());
    EXPECT_FALSE(projects.loadNotice());
    EXPECT_EQ(model->statusRevision(), 0);
    EXPECT_TRUE(model->projectStoreWasOpened());
    // Gives whatever the opening may have queued its turn before the folder is looked at.
    queue.runPending();
    EXPECT_FALSE(fs::exists(projectsFile()));

    const std::string id = projects.createProject("Trailer");
    // The store counts as saving before createProject returns; the flag falls when the completion
    // runs on the main queue.
    EXPECT_TRUE(projects.saving());
    settle();
    const json saved = savedDocument();
    ASSERT_EQ(saved["projects"].size(), 1u);
    const json& record = saved["projects"][0];
    // The loop below finds eleven distinct keys, so together with this size they are the whole
    // record. A field added to new projects fails here until it is listed.
    EXPECT_EQ(record.size(), 11u);
    for (const char* key : {"id", "name", "description", "author", "notes", "color", "tags", "urls",
                            "created", "updated", "cues"}) {
        EXPECT_TRUE(record.contains(key)) << key;
    }
    EXPECT_FALSE(record.contains("status"));
    EXPECT_EQ(record["id"], id);
    // A random UUID in capitals: the third group starts with 4 for the version, the fourth with 8,
    // 9, A or B for the variant.
    EXPECT_TRUE(std::regex_match(
        id, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")));
    EXPECT_TRUE(isTimestamp(record["created"]));
    EXPECT_EQ(saved["active"], id);
    EXPECT_TRUE(isTimestamp(saved["savedAt"]));
    EXPECT_TRUE(projects.hasStoredDocument());
    EXPECT_FALSE(projects.saving());
}

TEST_F(ProjectStoreTest, unknownKeysSurviveALoadAndASave) {
    // In nlohmann's braces a list made of pairs that start with text becomes an object, and other
    // lists become arrays, so the extra braces around the project and the cue make each an array
    // of one. The unknown keys sit at three depths: future in the document, mood in the project,
    // take in the cue.
    writeProjects(
        json{{"projects",
              {{{"id", "A"}, {"name", "One"}, {"mood", "calm"}, {"cues", {{{"id", "c"}, {"take", 2}}}}}}},
             {"future", {{"x", 1}}}});
    openModel();
    EXPECT_TRUE(store().hasStoredDocument());
    store().updateProject("A", std::nullopt, [](json& record) { record["notes"] = "n"; });
    settle();
    const json saved = savedDocument();
    EXPECT_EQ(saved["future"]["x"], 1);
    EXPECT_EQ(saved["projects"][0]["mood"], "calm");
    EXPECT_EQ(saved["projects"][0]["cues"][0]["take"], 2);
    EXPECT_EQ(saved["projects"][0]["notes"], "n");
    // The seeded project had no updated key, so this stamp was added by updateProject.
    EXPECT_TRUE(isTimestamp(saved["projects"][0]["updated"]));
}

TEST_F(ProjectStoreTest, aRecoveredLoadIsAnnouncedUntilTheNextSuccessfulSave) {
    writeFileAtomically(projectsFile(), "{ broken");
    writeFileAtomically(folder / "projects.previous.json", json{{"projects", {{{"name", "Old"}}}}}.dump());
    openModel();
    // The newest file does not parse and the previous one does, so the older copy is loaded. The
    // recovery shows as a notice, a status text and one step of the status revision, while changes
    // stays at 0.
    EXPECT_EQ(store().loadNotice(), std::optional<std::string>(ProjectStore::kRecoveredNotice));
    EXPECT_EQ(model->status(), "Projects recovered from the previous saved copy.");
    EXPECT_EQ(model->statusRevision(), 1);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(store().projects()[0]["name"], "Old");

    store().createProject("New");
    settle();
    EXPECT_FALSE(store().loadNotice());
    EXPECT_GE(changes, 1);
    // The broken file was kept aside, and the valid previous generation stayed.
    bool keptAside = false;
    // The name goes on after the hyphen with a part the test does not know, so the folder is
    // searched by prefix.
    for (const auto& entry : fs::directory_iterator(folder)) {
        keptAside |= entry.path().filename().string().starts_with("projects.json.unreadable-");
    }
    EXPECT_TRUE(keptAside);
    EXPECT_EQ(testing::readJSONFile(folder / "projects.previous.json")["projects"][0]["name"], "Old");
}

TEST_F(ProjectStoreTest, unreadableFilesGiveTheEmptyDocumentAndTheirNotice) {
    // No previous copy exists here to fall back on. The inputs are an array at the top level, a
    // file of zero bytes, and valid JSON whose project id is a number. The last shows one bad
    // record rejecting the whole document, whereas a record with no id at all is accepted in a
    // later test.
    for (const std::string& bytes :
         {std::string("[]"), std::string(), std::string(R"({"projects":[{"id":7}]})")}) {
        writeFileAtomically(projectsFile(), bytes);
        openModel();
        EXPECT_EQ(
            store().loadNotice(),
            std::optional<std::string>("Could not read saved projects or the previous copy. Existing files "
                                       "were kept."));
        EXPECT_EQ(store().projects(), json::array());
        // False although a file exists: the flag speaks of a document that was read or written,
        // not of bytes on disk.
        EXPECT_FALSE(store().hasStoredDocument());
        EXPECT_EQ(readFile(projectsFile()), bytes); // loading changes nothing
        // The next pass opens another model over the same folder, so this one is ended first and
        // can no longer save into it.
        model->shutDown();
        model.reset();
    }
}

TEST_F(ProjectStoreTest, onlyTheNewestWriteClearsSavingOrReportsAFailure) {
    openModel();
    auto writes = std::make_shared<ProjectWrites>();
    store().writeOverride = writes->function(writes);
    // Set before the first change, because holdFirst takes no lock and the writer reads the flag
    // once a write has begun.
    writes->holdFirst();
    writes->failWith("Disk full.");
    store().createProject("A");
    // Waits until the first write is inside the writer and held, so that B is certain to be
    // scheduled behind a running write.
    ASSERT_TRUE(queue.runUntil([&] { return writes->firstStarted(); }));
    store().createProject("B"); // scheduled while the first is being written
    queue.runPending();
    writes->failWith(std::nullopt);
    writes->release();
    settle();
    EXPECT_FALSE(store().saving());
    EXPECT_FALSE(store().loadNotice()); // the first write's failure was superseded
    // Each write carries the whole document, so the last one to land holds both A and B.
    EXPECT_EQ(savedDocument()["projects"].size(), 2u);

    // A completion of an older revision changes nothing at all.
    store().createProject("C");
    const auto revision = store().saveRevision();
    const auto statusRevision = model->statusRevision();
    // Carries an error text, so accepting it would show in three ways: saving would fall, a notice
    // would appear and the status revision would move. The queue has not turned since C was
    // created, so C's own completion cannot be what is seen.
    store().finishWrite(revision - 1, std::string("late"));
    EXPECT_TRUE(store().saving());
    EXPECT_FALSE(store().loadNotice());
    EXPECT_EQ(model->statusRevision(), statusRevision);
    settle();
}

TEST_F(ProjectStoreTest, aFailedSaveKeepsTheChangeInMemoryAndSaysSo) {
    openModel();
    auto writes = std::make_shared<ProjectWrites>();
    store().writeOverride = writes->function(writes);
    writes->failWith("The disk is full.");
    const std::string id = store().createProject("A");
    // Settling ends after a failed write too, because a failure of the newest revision also counts
    // as its report.
    settle();
    EXPECT_EQ(store().loadNotice(), std::optional<std::string>("Could not save projects: The disk is full."));
    EXPECT_EQ(model->status(), "Could not save projects: The disk is full.");
    EXPECT_TRUE(store().project(id));

    writes->failWith(std::nullopt);
    // No special retry is needed: this change writes the whole document, so project A, which never
    // reached the disk, arrives together with its notes.
    store().updateProject(id, std::nullopt, [](json& record) { record["notes"] = "x"; });
    settle();
    EXPECT_FALSE(store().loadNotice());
    EXPECT_EQ(savedDocument()["projects"][0]["notes"], "x");
}

TEST_F(ProjectStoreTest, aProjectFolderThatIsAFileReportsTheFailure) {
    // A regular file stands where the parent of the projects folder would be, so that folder
    // cannot be created whoever runs the test. Permission bits would not stop root.
    const fs::path blocker = folder / "blocked";
    writeFileAtomically(blocker, "x");
    const auto catalogFile = folder / "catalog.json";
    writeFileAtomically(catalogFile, smallCatalog().dump());
    auto services = testing::ModelFixture::services();
    services.catalogFile = catalogFile;
    services.projects = makeProjectServices(queue);
    // Built by hand because openModel has no way to give a projects folder apart from the model's
    // own.
    model = NativeLibraryModel::make(queue, services, folder, blocker / "projects");
    // A place that cannot be reached reads as nothing saved yet; the trouble shows only with the
    // first write.
    EXPECT_FALSE(store().loadNotice());
    store().createProject("A");
    settle();
    ASSERT_TRUE(store().loadNotice());
    EXPECT_TRUE(store().loadNotice()->starts_with("Could not save projects: ")) << *store().loadNotice();
    // The same failure takes two routes: a scheduled save ends in the notice, while flush throws
    // to its caller.
    EXPECT_THROW(store().flush(store().document()), ProjectPersistenceError);
}

TEST_F(ProjectStoreTest, nothingIsSavedOnceShutdownBegins) {
    openModel();
    const std::string id = store().createProject("A");
    settle();
    const std::string before = readFile(projectsFile());
    // This stamp counts whole seconds, so a save within the same second could leave it equal. That
    // is why the presentation revision and the bytes of the file are compared as well.
    const json savedAt = store().document()["savedAt"];
    const auto revision = store().presentationRevision();
    model->shutDown();
    store().save();
    EXPECT_EQ(store().document()["savedAt"], savedAt);
    EXPECT_EQ(store().presentationRevision(), revision);
    // This setter normally saves by itself, so it is tried in addition to the direct call of save.
    store().setWorkingProject(id);
    queue.runPending();
    EXPECT_EQ(readFile(projectsFile()), before);
}

TEST_F(ProjectStoreTest, flushWritesAGivenDocumentNowOrThrows) {
    openModel();
    const std::string id = store().createProject("A");
    json copy = store().document();
    copy["projects"][0]["name"] = "Moved";
    // The file is read straight after this call with no turn of the queue, so flush must have
    // finished writing when it returns.
    store().flush(copy);
    EXPECT_EQ(savedDocument()["projects"][0]["name"], "Moved");
    EXPECT_EQ(store().projectName(id), "A"); // the store's own document is the caller's to replace
    EXPECT_TRUE(store().hasStoredDocument());

    json broken = copy;
    broken["projects"][0]["id"] = 5;
    try {
        store().flush(broken);
        // FAIL leaves the test by a return, not by an exception, so the handler below does not
        // catch it.
        FAIL() << "an invalid document was flushed";
    } catch (const ProjectPersistenceError& error) {
        EXPECT_STREQ(error.domain(), "ZAVProjectPersistence");
        EXPECT_EQ(error.code(), 1);
        EXPECT_EQ(error.message(), "The project collection is invalid. Existing saved projects were kept.");
    }
    // The check of the document comes before the write, so the last good file still stands.
    EXPECT_EQ(savedDocument()["projects"][0]["name"], "Moved");
}

TEST_F(ProjectStoreTest, aPendingWriteOfAnEarlierStoreLandsBeforeANewStoreReads) {
    openModel();
    store().createProject("Pending");
    // No turn of the queue: the write is still waiting in the shared writer.
    ProjectStore second(*model, queue);
    // Opening the second store waits for the shared writer. Without that wait it could find no
    // file yet and start empty.
    ASSERT_EQ(second.projects().size(), 1u);
    EXPECT_EQ(second.projects()[0]["name"], "Pending");
    // Lets the first store's completion run before the test ends.
    settle();
}

TEST_F(ProjectStoreTest, readsTakeWhatTheyKnowWithDefaults) {
    writeProjects(json{{"working", "gone"},
                       {"projects",
                        {{{"id", "A"}, {"name", "One"}, {"cues", {{{"id", "x"}}, {{"id", "y"}}}}},
                         {{"id", "B"}, {"cues", json::array()}},
                         {{"name", "No id"}}}}});
    openModel();
    ProjectStore& projects = store();
    // The record without an id is kept and counted, yet project cannot reach it, since it looks up
    // by id and not by name.
    EXPECT_EQ(projects.projects().size(), 3u);
    EXPECT_EQ(projects.projectName("A"), "One");
    EXPECT_EQ(projects.projectName("B"), "Project");
    // A nameless project and an unknown id give the same word, so this result does not tell
    // whether a project exists.
    EXPECT_EQ(projects.projectName("nothing"), "Project");
    EXPECT_EQ(projects.cueCount("A"), 2);
    EXPECT_EQ(projects.cueCount("B"), 0);
    EXPECT_FALSE(projects.project("No id"));
    EXPECT_FALSE(projects.workingProjectID()); // "working" names nothing
    projects.setWorkingProject(std::string("B"));
    EXPECT_EQ(projects.workingProjectID(), std::optional<std::string>("B"));
    projects.setWorkingProject(std::nullopt);
    EXPECT_TRUE(projects.document()["working"].is_null());
    settle();
}

TEST_F(ProjectStoreTest, activeAndWorkingProjectsAsTabled) {
    openModel();
    const std::string id = store().createProject("A");
    settle();
    const auto revision = store().presentationRevision();
    const int changesBefore = changes;
    // Of the two setters this one only moves the presentation revision, without a save or a call
    // of onChange. The other, below, does both.
    store().setActiveProject(std::nullopt);
    EXPECT_TRUE(store().document()["active"].is_null());
    EXPECT_EQ(store().presentationRevision(), revision + 1);
    EXPECT_FALSE(store().saving()); // the caller saves
    EXPECT_EQ(changes, changesBefore);

    store().setWorkingProject(id);
    EXPECT_TRUE(store().saving());
    EXPECT_EQ(changes, changesBefore + 1);
    settle();
    EXPECT_EQ(savedDocument()["working"], id);
}

TEST_F(ProjectStoreTest, changesToAnUnknownProjectDoNothing) {
    openModel();
    const auto revision = store().presentationRevision();
    // An action name is given, yet no undo step may appear for a project that was not found.
    store().updateProject("missing", std::string("Empty Project"), [](json& record) { record["x"] = 1; });
    EXPECT_EQ(store().addCues({sound("Pack/Door.wav")}, "missing"), 0);
    store().removeCues("missing", std::nullopt, {"a"}, {});
    EXPECT_EQ(store().presentationRevision(), revision);
    EXPECT_FALSE(store().saving());
    EXPECT_FALSE(model->editUndoManager().canUndo());
}

TEST_F(ProjectStoreTest, addingCuesSkipsSoundsAlreadyHeldAndCountsTheRest) {
    openModel();
    auto door = sound("Pack/Door.wav");
    auto wind = sound("Pack/Wind.wav");
    setItems({door, wind});
    // Only Door has peaks, so its cue takes the length 2.5, while the cue for Wind falls back to
    // 0.
    model->setPeaks({{door.id, PeakSnapshot{2.5, 48000, 1, {1, 2}, std::nullopt}}});
    // A name stored under this key goes into the cue in place of one taken from the file.
    model->setStateValue("zavlib:name:" + door.id, "Front door");
    const std::string id = store().createProject("A");
    // Door comes twice in one call, and the second is matched against the cue just added, so three
    // sounds give 2.
    EXPECT_EQ(store().addCues({door, door, wind}, id), 2);
    const json cues = store().project(id)->at("cues");
    ASSERT_EQ(cues.size(), 2u);
    EXPECT_EQ(cues[0]["name"], "Front door");
    EXPECT_EQ(cues[0]["dur"], 2.5);
    EXPECT_EQ(cues[0]["sizeKb"], door.sizeKb);
    EXPECT_EQ(cues[0]["rel"], "Pack/Door.wav");
    EXPECT_EQ(cues[0]["file"], "Door.wav");
    EXPECT_EQ(cues[0]["category"], "Pack");
    EXPECT_EQ(cues[0]["pool"], model->poolID(door));
    EXPECT_EQ(cues[0].size(), 9u);
    // The type is checked apart because nlohmann holds 0 and 0.0 equal, so the next line alone
    // would accept either.
    EXPECT_TRUE(cues[1]["dur"].is_number_integer());
    EXPECT_EQ(cues[1]["dur"], 0);

    // A sound held under another id but the same path is not added again.
    auto moved = wind;
    moved.id = "other";
    EXPECT_EQ(store().addCues({moved}, id), 0);
    EXPECT_EQ(store().cueCount(id), 2);
    settle();
}

TEST_F(ProjectStoreTest, addingCuesIsRefusedWhileSoundsAreCentralized) {
    openModel();
    const std::string id = store().createProject("A");
    // The save of the new project must be over, or the check at the end would see that one as
    // still pending.
    settle();
    model->centralizingSounds = true;
    const auto revision = store().presentationRevision();
    const int changesBefore = changes;
    EXPECT_EQ(store().addCues({sound("Pack/Door.wav")}, id), 0);
    EXPECT_EQ(model->status(), "Finish centralizing sounds before adding project cues.");
    EXPECT_EQ(changes, changesBefore + 1);
    EXPECT_EQ(store().cueCount(id), 0);
    EXPECT_EQ(store().presentationRevision(), revision);
    EXPECT_FALSE(store().saving());
}

TEST_F(ProjectStoreTest, removingCuesByIdOrPathAndWithEmptySetsStillStamps) {
    writeProjects(
        json{{"projects",
              {{{"id", "A"},
                {"updated", "2000-01-01T00:00:00Z"},
                {"cues", {{{"id", "1"}, {"rel", "a"}}, {{"id", "2"}, {"rel", "b"}}, {{"name", "c"}}}}}}}});
    openModel();
    store().removeCues("A", std::nullopt, {}, {});
    EXPECT_EQ(store().cueCount("A"), 3);
    // The seeded stamp lies far back, so a new one differs even though stamps count whole seconds.
    EXPECT_NE(store().project("A")->at("updated"), "2000-01-01T00:00:00Z");
    EXPECT_TRUE(store().saving());
    // Ids and paths are alternatives: id 1 takes the first cue and path b the second. The third
    // has neither key, matches nothing and stays.
    store().removeCues("A", std::string("Remove Project Sounds"), {"1"}, {"b"});
    ASSERT_EQ(store().cueCount("A"), 1);
    EXPECT_EQ(store().project("A")->at("cues")[0]["name"], "c");
    EXPECT_EQ(model->editUndoManager().undoActionName(), "Remove Project Sounds");
    settle();
}

TEST_F(ProjectStoreTest, undoBringsBackOnlyTheCuesAndRedoEmptiesThemAgain) {
    writeProjects(json{{"projects", {projectRecord("A", "One", {{{"id", "1"}}, {{"id", "2"}}})}}});
    openModel();
    UndoStack& undo = model->editUndoManager();
    store().updateProject("A", std::string("Empty Project"),
                          [](json& record) { record["cues"] = json::array(); });
    EXPECT_EQ(store().cueCount("A"), 0);
    EXPECT_EQ(undo.undoActionName(), "Empty Project");
    // Without an action name a change leaves no undo step, so the next undo still belongs to Empty
    // Project.
    store().updateProject("A", std::nullopt, [](json& record) { record["name"] = "Renamed"; });

    undo.undo();
    // Only the cue list is put back. Restoring the whole record as it was before the step would
    // have lost the new name.
    EXPECT_EQ(store().cueCount("A"), 2);
    EXPECT_EQ(store().projectName("A"), "Renamed");
    EXPECT_EQ(undo.redoActionName(), "Empty Project");
    undo.redo();
    EXPECT_EQ(store().cueCount("A"), 0);
    undo.undo();
    EXPECT_EQ(store().cueCount("A"), 2);

    // Undo after the project was deleted does nothing and leaves no redo.
    store().updateProject("A", std::string("Empty Project"),
                          [](json& record) { record["cues"] = json::array(); });
    ProjectStore& projects = store();
    // Changing the id takes A out of the collection while the undo step still refers to A.
    projects.updateProject("A", std::nullopt, [](json& record) { record["id"] = "gone"; }); // "A" is gone
    const auto redoBefore = undo.redoCount();
    undo.undo();
    EXPECT_EQ(undo.redoCount(), redoBefore);
    // The cues were not put into the record under its new id either; they would have made this 2.
    EXPECT_EQ(projects.cueCount("gone"), 0);
    settle();
}

} // namespace
} // namespace zav
