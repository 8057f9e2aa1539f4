/*
 * Checks how a model takes over settings and projects from earlier storage at start-up, and how
 * starting over clears settings while keeping the library data. Most tests write a state file,
 * open a model on it, and compare both the model's state in memory and the file left on disk.
 * Background work runs through the fixture's queue, so a start has settled only once that queue is
 * drained. Fakes supply the legacy settings and the project store, and count imports and saves.
 * The last test calls the static filtering code directly, without a model.
 */
#include "model/LibraryMigration.h"
#include "ModelFixture.h"
#include "storage/app/ApplicationFolders.h"
#include "storage/app/NativeFeedback.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace zav {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using testing::ModelFixture;
using testing::readJSONFile;

// Adds the overrides file to the shared fixture. That file lives in the application folder rather
// than in the fixture's `folder`, so it is removed here after each test.
class LibraryMigrationTest : public ModelFixture {
protected:
    void TearDown() override {
        ModelFixture::TearDown();
        // Removing a file that does not exist is no error for `fs::remove`, so tests that write no
        // overrides need no special handling.
        fs::remove(overridesFile());
    }

    static fs::path overridesFile() { return applicationFolder() / "overrides.json"; }

    // Returns void because the ASSERT macros need it; `startedAndSaved`, which returns a value,
    // therefore calls this helper instead of asserting itself.
    void startAndSettle() {
        auto job = model->startUp();
        ASSERT_TRUE(job);
        ASSERT_TRUE(queue.runUntil([&] { return job->isDone(); }));
        // The finished job can leave work in the queue, and this runs it before a test looks at
        // the model.
        queue.runPending();
    }

    // Starts a model over the state file, then shuts it down and reads what it left on disk.
    json startedAndSaved() {
        open();
        startAndSettle();
        model->shutDown();
        model.reset();
        return savedState();
    }

    // Directory iteration has no defined order, so callers rely on the count, or on the first
    // entry when there is exactly one.
    std::vector<fs::path> backups() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path().filename().string().starts_with("settings-before-start-over-")) {
                found.push_back(entry.path());
            }
        }
        return found;
    }
};

TEST_F(LibraryMigrationTest, aFirstStartTakesOverLegacySettingsAndOverridesOnlyForAbsentKeys) {
    // The volume is in all three sources with different values, and the 0.5 already in the state
    // must win over 0.9 and 0.1. The theme comes only from the legacy settings and the row height
    // only from the overrides.
    writeState(json{{"native:volume", 0.5}});
    writeFileAtomically(overridesFile(), json{{"native:rowHeight", 46}, {"native:volume", 0.1}}.dump());
    fakes.settings->legacySettings = json{{"native:volume", 0.9}, {"native:theme-mode", "dark"}}.dump();
    const json saved = startedAndSaved();
    EXPECT_EQ(fakes.settings->imports, 1);
    EXPECT_EQ(saved, (json{{"native:volume", 0.5},
                           {"native:theme-mode", "dark"},
                           {"native:rowHeight", 46},
                           {"native:migrationVersion", 1}}));

    // Migrated: neither the earlier edition nor the overrides are read again.
    writeFileAtomically(overridesFile(), json{{"native:text-scale", 2}}.dump());
    EXPECT_EQ(startedAndSaved(), saved);
    EXPECT_EQ(fakes.settings->imports, 1);
}

TEST_F(LibraryMigrationTest, anEmptyOrUnusableImportLeavesTheMarkerAbsentAndWritesNothing) {
    writeFileAtomically(overridesFile(), json{{"native:rowHeight", 46}}.dump());
    // An empty object, JSON that is not an object and text that does not parse must all count as
    // no import. Each pass rewrites the state file, so no case inherits the result of the one
    // before.
    const std::vector<std::string> texts = {"", "{}", "[1, 2]", "\"text\"", "{not json", "null"};
    int imports = 0;
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        writeState(json{{"native:volume", 0.5}});
        fakes.settings->legacySettings = text;
        open();
        startAndSettle();
        EXPECT_EQ(fakes.settings->imports, ++imports);
        EXPECT_EQ(model->stateValue("native:migrationVersion"), nullptr);
        // The override is taken into the state, and reaches the file only with the next save.
        ASSERT_NE(model->stateValue("native:rowHeight"), nullptr);
        EXPECT_EQ(*model->stateValue("native:rowHeight"), 46);
        EXPECT_EQ(model->stateWriteRevision(), 0);
        model->shutDown();
        model.reset();
        EXPECT_EQ(savedState(), (json{{"native:volume", 0.5}}));
    }
    // The next start tries again, and a real import then marks the state.
    fakes.settings->legacySettings = json{{"zavlib:clickplay", true}}.dump();
    const json saved = startedAndSaved();
    EXPECT_EQ(saved["native:migrationVersion"], 1);
    EXPECT_EQ(saved["native:rowHeight"], 46);
    EXPECT_EQ(saved["zavlib:clickplay"], true);
}

TEST_F(LibraryMigrationTest, migrationStopsWhenTheModelShutsDownWhileTheImportIsRead) {
    writeState(json{{"native:volume", 0.5}});
    fakes.settings->legacySettings = json{{"native:theme-mode", "dark"}}.dump();
    open();
    auto job = model->startUp();
    ASSERT_TRUE(job);
    // The job has been started but the queue has not been run, so whatever the import delivers
    // arrives after the shutdown and must not touch the state. The model is kept alive so that its
    // state can still be read.
    model->shutDown();
    queue.runPending();
    EXPECT_EQ(model->stateValue("native:theme-mode"), nullptr);
    EXPECT_EQ(model->stateValue("native:migrationVersion"), nullptr);
}

TEST_F(LibraryMigrationTest, olderProjectsMoveIntoAStoreWithoutAStoredDocument) {
    const json older = json::array({{{"id", "p1"}, {"name", "Trailer"}}, {{"id", "p2"}, {"name", "Spot"}}});
    struct Case {
        json projects;
        json active;
        bool stored;
        bool moved;
    };
    const Case cases[] = {
        {older, "p2", false, true},
        {older, 7, false, true}, // an active project that is not text is none
        {older, "p2", true, false},
        {json::array(), "p2", false, false},
        {json::array({"p1"}), "p2", false, false},
        {"p1", "p2", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.projects.dump() + " " + c.active.dump());
        // With the migration marker already set, settings are not imported, which leaves the
        // project move as the only migration under test.
        writeState(json{{"zavlib:projects", c.projects},
                        {"zavlib:active-project", c.active},
                        {"native:migrationVersion", 1}});
        auto store = std::make_unique<fakes::FakeProjectStore>();
        store->stored = c.stored;
        // A non-owning pointer, taken because ownership moves away on the next line. It is read
        // only before the model is reset.
        auto* opened = store.get();
        fakes.projects->nextStore = std::move(store);
        open();
        startAndSettle();
        if (c.moved) {
            ASSERT_TRUE(model->projectStoreWasOpened());
            EXPECT_EQ(opened->documentValue["projects"], c.projects);
            // An active id of "p2" is carried over unchanged, while the number 7 becomes null and
            // the projects still move.
            EXPECT_EQ(opened->documentValue["active"], c.active.is_string() ? c.active : json(nullptr));
            EXPECT_EQ(opened->saves, 1);
            EXPECT_GE(opened->revision, 2);
        } else if (model->projectStoreWasOpened()) {
            EXPECT_FALSE(opened->documentValue.contains("projects"));
            EXPECT_EQ(opened->saves, 0);
        }
        // The older keys stay.
        EXPECT_EQ(*model->stateValue("zavlib:projects"), c.projects);
        model->shutDown();
        model.reset();
        // A store the model never took would otherwise still be waiting here; dropping it lets the
        // next case start clean.
        fakes.projects->nextStore.reset();
    }
}

TEST_F(LibraryMigrationTest, startOverKeepsABackupAndTheAnnotationsAndResetsTheSettings) {
    const json state = {{"zavlib:favs", {{"a", 1}}},
                        {"zavlib:tags", {{"a", {"calm"}}}},
                        {"zavlib:name:a", "Soft rain"},
                        {"zavlib:pool:a", "weather"},
                        {"zavlib:recent", {"a"}},
                        {"native:migrationVersion", 1},
                        {"native:search-sort", "name"},
                        {"native:search-mode", "smart"},
                        {"native:quick-search-shortcut", "cmd+k"},
                        {"native:welcome-tour-version", 3},
                        {"native:setup-version", 2},
                        {"native:volume", 0.2},
                        {"native:loop", true},
                        {"native:feedback-sounds", false},
                        {"zavlib:vol", 0.1}};
    writeState(state);
    open();
    startAndSettle();
    model->setQuery("rain");
    model->setFilter("favorites");
    // Taken after the query and filter are set, so the increases of exactly one checked below
    // belong to `startOver` alone.
    const auto listRevision = model->listRevision();
    const auto metadataRevision = model->searchMetadataRevision();
    const auto writeRevision = model->stateWriteRevision();
    ASSERT_FALSE(NativeFeedback::enabled);
    ASSERT_TRUE(model->loop());

    const fs::path backup = model->startOver();
    EXPECT_EQ(backup.parent_path(), folder);
    const std::string name = backup.filename().string();
    // The prefix has 27 characters, followed by a 36-character identifier of uppercase hex digits
    // and dashes, then the 5 of ".json". The `substr(27, 36)` below relies on these lengths.
    ASSERT_EQ(name.size(), std::string("settings-before-start-over-").size() + 36 + 5);
    EXPECT_TRUE(name.ends_with(".json"));
    for (const char c : name.substr(27, 36)) {
        EXPECT_TRUE(c == '-' || std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F'))
            << name;
    }
    // The backup holds everything as it was, compact with sorted keys.
    EXPECT_EQ(readFile(backup), state.dump());

    // Of the 15 keys, 6 remain. The migration marker is among them, so a later start does not
    // bring the legacy settings back in.
    const json remaining = {{"zavlib:favs", {{"a", 1}}},    {"zavlib:tags", {{"a", {"calm"}}}},
                            {"zavlib:name:a", "Soft rain"}, {"zavlib:pool:a", "weather"},
                            {"zavlib:recent", {"a"}},       {"native:migrationVersion", 1}};
    // Read without waiting for background writes: the reduced state must be on disk when
    // `startOver` returns. The second read, after the wait, shows that no later write restores the
    // old settings.
    EXPECT_EQ(savedState(), remaining);
    EXPECT_EQ(model->state(), remaining);
    EXPECT_FLOAT_EQ(model->volume(), 0.8f);
    EXPECT_FALSE(model->loop());
    EXPECT_TRUE(NativeFeedback::enabled);
    EXPECT_EQ(model->query(), "");
    EXPECT_EQ(model->filter(), "all");
    EXPECT_EQ(model->listRevision(), listRevision + 1);
    EXPECT_EQ(model->searchMetadataRevision(), metadataRevision + 1);
    EXPECT_EQ(model->stateWriteRevision(), writeRevision + 1);
    waitForWrites(writes->count());
    EXPECT_EQ(savedState(), remaining);

    // Twice in the same second: two backups.
    const fs::path second = model->startOver();
    EXPECT_NE(second, backup);
    EXPECT_EQ(backups().size(), 2u);
    EXPECT_EQ(readJSONFile(second), remaining);
}

TEST_F(LibraryMigrationTest, aStartOverThatCannotWriteTheStateKeepsTheBackupAndTheState) {
    const json state = {{"native:volume", 0.2}, {"zavlib:favs", {{"a", 1}}}};
    writeState(state);
    open();
    // Finishes pending saves first, so that none of them runs into the folder about to take the
    // file's place.
    model->flushStateSaves();
    // The state file's place is taken by a folder with something in it: the atomic replace fails.
    fs::remove(stateFile());
    fs::create_directories(stateFile() / "inside");
    // The backup found afterwards shows that it is written before the state is replaced, and the
    // unchanged state shows that memory is reset only once that replacement succeeds.
    EXPECT_THROW(model->startOver(), Failure);
    ASSERT_EQ(backups().size(), 1u);
    EXPECT_EQ(readJSONFile(backups()[0]), state);
    EXPECT_EQ(model->state(), state);
    EXPECT_FLOAT_EQ(model->volume(), 0.2f);
    fs::remove_all(stateFile());
}

TEST_F(LibraryMigrationTest, theRemainingStateDropsTheResetKeysAndEverySearchSetting) {
    EXPECT_EQ(LibraryMigration::startOverResetKeys().size(), 37u);
    // A set drops duplicates, so an equal size proves that every key is listed once. Adding or
    // removing a reset key means changing both numbers.
    EXPECT_EQ(std::set<std::string>(LibraryMigration::startOverResetKeys().begin(),
                                    LibraryMigration::startOverResetKeys().end())
                  .size(),
              37u);
    json state = json::object();
    for (const auto& key : LibraryMigration::startOverResetKeys()) {
        state[key] = 1;
    }
    // Near misses that must survive: "native:searchable" and "native:search" lack the hyphen of
    // the "native:search-" prefix, and "zavlib:volume" only begins like the reset key
    // "zavlib:vol".
    const json kept = {{"native:searchable", 1},
                       {"native:search", 2},
                       {"zavlib:volume", 3},
                       {"native:studio-drafts", json::array()},
                       {"native:central-library", "/x"}};
    state.update(kept);
    // The bare prefix counts as a search setting too, as does any key that continues it.
    state["native:search-"] = 1;
    state["native:search-language"] = "de";
    EXPECT_EQ(NativeLibraryModel::startOverRemainingState(state), kept);
    // A state that is not an object yields an empty object instead of an error.
    EXPECT_EQ(NativeLibraryModel::startOverRemainingState(json::array()), json::object());
}

} // namespace
} // namespace zav
