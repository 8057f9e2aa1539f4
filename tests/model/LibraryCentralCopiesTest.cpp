#include "model/LibraryCentralCopies.h"
#include "ModelFixture.h"
#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zav {
namespace {

namespace fs = std::filesystem;
using testing::itemAt;
using testing::makeTemporaryFolder;
using testing::ModelFixture;
using Receipt = SoundCentralization::Receipt;

std::string idOf(const std::string& rel) {
    return NativeLibraryModel::Link::fromRelativePath(rel).id;
}

// A model whose source folder is a real bookmark (kept in the test's own user defaults) over `old`, with
// central copies written into `central` as the receipts say.
class LibraryCentralCopiesTest : public ModelFixture {
protected:
    void openLibrary(const std::vector<std::string>& rels, bool withSource = true) {
        auto withDefaults = services();
        withDefaults.store.defaults = &defaults;
        model = NativeLibraryModel::make(queue, std::move(withDefaults), folder);
        model->onChange = [this] { ++changes; };
        if (!withSource) {
            return;
        }
        const auto data = model->library().sourceBookmarkData(old);
        ASSERT_TRUE(data);
        model->library().storeSourceBookmark(*data, old);
        ASSERT_EQ(model->library().sourceRootURL(), old);
        LibraryScanResult result;
        result.library.root = old.string();
        for (const auto& rel : rels) {
            writeFileAtomically(old / rel, "sound");
            result.library.items.push_back(itemAt(rel));
        }
        model->applyLibrarySnapshot(std::move(result));
        ASSERT_EQ(model->items().size(), rels.size());
    }

    // The receipt of `rel` in the old folder copied to `relative` in the central folder (written).
    Receipt copied(const std::string& rel, const std::string& relative) const {
        Receipt receipt;
        receipt.source = old / rel;
        receipt.destination = central / relative;
        receipt.relative = relative;
        receipt.digest = std::string(64, 'a');
        writeFileAtomically(central / relative, "sound");
        return receipt;
    }

    fakes::FakeProjectStore& projectsWith(nlohmann::json projects) {
        auto store = std::make_unique<fakes::FakeProjectStore>();
        store->documentValue = {{"projects", std::move(projects)}, {"savedAt", "2020-01-01T00:00:00Z"}};
        for (const auto& item : model ? model->items() : std::vector<LibrarySnapshot::Item>()) {
            store->itemsByID[item.id] = item;
        }
        auto& result = *store;
        fakes.projects->nextStore = std::move(store);
        return result;
    }

    // Runs the rescan the switch asked for.
    void settle() {
        ASSERT_TRUE(queue.runUntil([&] { return backgroundWorkEnded() && !model->busy(); }));
        queue.runPending();
    }

    fs::path old = fs::canonical(makeTemporaryFolder("old"));
    fs::path central = fs::canonical(makeTemporaryFolder("central"));
    UserDefaults defaults{makeTemporaryFolder("defaults") / "user-defaults.json"};
};

TEST_F(LibraryCentralCopiesTest, withoutASourceFolderTheCentralFolderIsSimplyTaken) {
    openLibrary({}, false);
    ASSERT_FALSE(model->library().sourceRootURL());
    model->repointToCentralCopies(central / ".", {});
    EXPECT_EQ(model->library().sourceRootURL(), central);
    EXPECT_EQ(model->stateValue("native:central-library"), nullptr);
    EXPECT_FALSE(model->projectStoreWasOpened());
    settle();
}

TEST_F(LibraryCentralCopiesTest, everyReferenceIsCopiedToTheNewIdsAndTheSourceSwitchesLast) {
    openLibrary({"Rain/Drops.wav", "Imports/Voice Designer/Hello.wav", "Voices/Marked.wav",
                 "Voices/Pooled.wav", "Kept.wav"});
    const std::string drops = idOf("Rain/Drops.wav");
    const std::string hello = idOf("Imports/Voice Designer/Hello.wav");
    const std::string marked = idOf("Voices/Marked.wav");
    const std::string pooled = idOf("Voices/Pooled.wav");
    const std::string kept = idOf("Kept.wav");
    model->setStateValue("zavlib:name:" + drops, "Soft rain");
    model->setStateValue("zavlib:pool:" + drops, "weather");
    model->setStateValue("zavlib:pool:" + pooled, "dialogue");
    model->setStateValue("zavlib:tags", {{drops, {"calm"}}, {kept, {"keep"}}});
    model->setStateValue("zavlib:favs", {{drops, {{"at", 1}}}});
    model->setStateValue("zavlib:recent", {kept, drops, "unknown"});
    model->setStateValue("native:generated-voices", {{marked, true}, {pooled, true}});
    auto& store = projectsWith({{{"id", "p1"},
                                 {"cues",
                                  {{{"id", drops}, {"rel", "Rain/Drops.wav"}},
                                   {{"id", "missing"}, {"rel", "Gone.wav"}},
                                   "not a cue",
                                   {{"name", "no id or rel"}}}}},
                                "not a project"});
    const auto revision = store.revision;

    const std::vector<Receipt> receipts = {copied("Rain/Drops.wav", "Weather/Drops.wav"),
                                           copied("Imports/Voice Designer/Hello.wav", "Voices/Hello.wav"),
                                           copied("Voices/Marked.wav", "Voices/Marked.wav"),
                                           copied("Voices/Pooled.wav", "Voices/Pooled.wav")};
    model->repointToCentralCopies(central, receipts);

    const std::string newDrops = idOf("Weather/Drops.wav");
    const std::string newHello = idOf("Voices/Hello.wav");
    const std::string newMarked = idOf("Voices/Marked.wav");
    const std::string newPooled = idOf("Voices/Pooled.wav");
    // Project cues: rewritten, saved synchronously, then made the store's document.
    ASSERT_EQ(store.flushedDocuments.size(), 1u);
    const auto& cues = store.documentValue["projects"][0]["cues"];
    EXPECT_EQ(cues[0], (nlohmann::json{{"id", newDrops}, {"rel", "Weather/Drops.wav"}}));
    EXPECT_EQ(cues[1], (nlohmann::json{{"id", "missing"}, {"rel", "Gone.wav"}})); // resolves to nothing
    EXPECT_EQ(cues[2], "not a cue");
    EXPECT_EQ(store.documentValue["projects"][1], "not a project");
    EXPECT_NE(store.documentValue["savedAt"], "2020-01-01T00:00:00Z");
    EXPECT_EQ(store.flushedDocuments[0], store.documentValue);
    EXPECT_EQ(store.revision, revision + 1);

    // The state: new keys beside the old ones.
    EXPECT_EQ(*model->stateValue("zavlib:name:" + newDrops), "Soft rain");
    EXPECT_EQ(*model->stateValue("zavlib:name:" + drops), "Soft rain");
    EXPECT_EQ(*model->stateValue("zavlib:pool:" + newDrops), "weather");
    EXPECT_EQ((*model->stateValue("zavlib:tags"))[newDrops], nlohmann::json({"calm"}));
    EXPECT_EQ((*model->stateValue("zavlib:tags"))[drops], nlohmann::json({"calm"}));
    EXPECT_EQ(model->stateValue("zavlib:tags")->size(),
              3u); // a sound without a copy keeps only its old entry
    EXPECT_EQ((*model->stateValue("zavlib:favs"))[newDrops], (nlohmann::json{{"at", 1}}));
    EXPECT_EQ(*model->stateValue("zavlib:recent"), (nlohmann::json{kept, newDrops, "unknown"}));
    const auto& voices = *model->stateValue("native:generated-voices");
    EXPECT_EQ(voices[newHello], true);  // by its folder
    EXPECT_EQ(voices[newMarked], true); // by its mark
    EXPECT_EQ(voices[newPooled], true);
    EXPECT_FALSE(voices.contains(newDrops));
    EXPECT_EQ(*model->stateValue("zavlib:pool:" + newHello), "voices");
    EXPECT_EQ(*model->stateValue("zavlib:pool:" + newMarked), "voices");
    EXPECT_EQ(*model->stateValue("zavlib:pool:" + newPooled), "dialogue"); // its own pool stays
    EXPECT_EQ(model->stateValue("zavlib:pool:" + newDrops + "x"), nullptr);

    // The switch.
    EXPECT_EQ(model->library().sourceRootURL(), central);
    EXPECT_EQ(*model->stateValue("native:central-library"), central.string());
    EXPECT_TRUE(model->items().empty()); // cleared for the rescan
    settle();
}

TEST_F(LibraryCentralCopiesTest, aSoundAlreadyInsideTheCentralFolderKeepsItsTagsUnderItsNewId) {
    // The central folder lies inside the old library.
    central = old / "Central";
    fs::create_directories(central);
    openLibrary({"Central/Hit.wav", "Loose.wav"});
    model->setStateValue("zavlib:tags", {{idOf("Central/Hit.wav"), {"punch"}}});
    model->repointToCentralCopies(central, {copied("Loose.wav", "Loose.wav")});
    EXPECT_EQ((*model->stateValue("zavlib:tags"))[idOf("Hit.wav")], nlohmann::json({"punch"}));
    EXPECT_EQ(model->library().sourceRootURL(), central);
    settle();
}

TEST_F(LibraryCentralCopiesTest, aProjectSoundWithoutACentralCopyStopsTheSwitchBeforeAnyChange) {
    openLibrary({"Rain/Drops.wav", "Wind.wav"});
    model->setStateValue("zavlib:tags", {{idOf("Rain/Drops.wav"), {"calm"}}});
    model->flushStateSaves();
    auto& store = projectsWith({{{"id", "p1"}, {"cues", {{{"id", idOf("Wind.wav")}, {"rel", "Wind.wav"}}}}}});
    const nlohmann::json stateBefore = model->state();
    const nlohmann::json documentBefore = store.documentValue;

    try {
        model->repointToCentralCopies(central, {copied("Rain/Drops.wav", "Drops.wav")});
        FAIL() << "the switch went ahead";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.message(),
                  "A project sound has no verified central copy. Library source kept: Wind.wav");
    }
    EXPECT_EQ(model->state(), stateBefore);
    EXPECT_EQ(store.documentValue, documentBefore);
    EXPECT_TRUE(store.flushedDocuments.empty());
    EXPECT_EQ(model->library().sourceRootURL(), old);
    EXPECT_EQ(model->items().size(), 2u);
}

TEST_F(LibraryCentralCopiesTest, aProjectsFileThatCannotBeSavedLeavesTheStateAndSourceAsTheyWere) {
    openLibrary({"Rain/Drops.wav"});
    model->setStateValue("zavlib:name:" + idOf("Rain/Drops.wav"), "Soft rain");
    auto& store = projectsWith(
        {{{"id", "p1"}, {"cues", {{{"id", idOf("Rain/Drops.wav")}, {"rel", "Rain/Drops.wav"}}}}}});
    store.flushFailure = "The project collection is invalid. Existing saved projects were kept.";
    const nlohmann::json stateBefore = model->state();
    const nlohmann::json documentBefore = store.documentValue;
    const auto revision = store.revision;
    EXPECT_THROW(model->repointToCentralCopies(central, {copied("Rain/Drops.wav", "Drops.wav")}), Failure);
    EXPECT_EQ(model->state(), stateBefore);
    EXPECT_EQ(store.documentValue, documentBefore);
    EXPECT_EQ(store.revision, revision);
    EXPECT_EQ(model->library().sourceRootURL(), old);
}

TEST_F(LibraryCentralCopiesTest, receiptsWhoseCopiesAreNotInPlaceAreRefusedBeforeAnyChange) {
    openLibrary({"A.wav", "B.wav"});
    model->setStateValue("zavlib:name:" + idOf("A.wav"), "First");
    const fs::path outside = makeTemporaryFolder("outside");
    writeFileAtomically(outside / "A.wav", "sound");
    fs::create_directories(central / "Linked");
    fs::create_symlink(outside, central / "Linked" / "Out");
    fs::create_symlink(outside / "A.wav", central / "Link.wav");

    struct Case {
        std::string name;
        std::function<Receipt()> receipt;
        std::string message; // empty: any failure
    };
    const std::string outsideMessage =
        "A central copy is outside the chosen destination. Library source kept.";
    const Case cases[] = {
        {"climbs out with ..",
         [&] {
             Receipt r = copied("A.wav", "A.wav");
             r.relative = "Sub/../A.wav";
             return r;
         },
         outsideMessage},
        {"names another file than its destination",
         [&] {
             Receipt r = copied("A.wav", "A.wav");
             r.relative = "B.wav";
             writeFileAtomically(central / "B.wav", "sound");
             return r;
         },
         outsideMessage},
        {"lies outside the central folder",
         [&] {
             Receipt r = copied("A.wav", "A.wav");
             r.destination = outside / "A.wav";
             return r;
         },
         ""},
        {"reaches out through a linked folder",
         [&] {
             Receipt r;
             r.source = old / "A.wav";
             r.destination = central / "Linked/Out/A.wav";
             r.relative = "Linked/Out/A.wav";
             return r;
         },
         outsideMessage},
        {"is a link to a file elsewhere",
         [&] {
             Receipt r;
             r.source = old / "A.wav";
             r.destination = central / "Link.wav";
             r.relative = "Link.wav";
             return r;
         },
         ""},
        {"is gone",
         [&] {
             Receipt r = copied("A.wav", "Gone.wav");
             fs::remove(central / "Gone.wav");
             return r;
         },
         "The sound is no longer a regular file: " + (central / "Gone.wav").string()},
        {"is a folder",
         [&] {
             Receipt r = copied("A.wav", "A.wav");
             fs::create_directories(central / "Folder.wav");
             r.destination = central / "Folder.wav";
             r.relative = "Folder.wav";
             return r;
         },
         "The sound is no longer a regular file: " + (central / "Folder.wav").string()},
    };
    for (const Case& c : cases) {
        const Receipt good = copied("B.wav", "B.wav");
        const nlohmann::json stateBefore = model->state();
        try {
            model->repointToCentralCopies(central, {good, c.receipt()});
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const Failure& failure) {
            if (!c.message.empty()) {
                EXPECT_EQ(failure.message(), c.message) << c.name;
            }
        }
        EXPECT_EQ(model->state(), stateBefore) << c.name;
        EXPECT_EQ(model->library().sourceRootURL(), old) << c.name;
        EXPECT_FALSE(model->projectStoreWasOpened()) << c.name;
    }
}

TEST_F(LibraryCentralCopiesTest, stateValuesOfAnotherKindAreSkippedAndNeverWiped) {
    openLibrary({"A.wav"});
    model->setStateValue("zavlib:tags", "not a dictionary");
    model->setStateValue("zavlib:favs", nlohmann::json::array({idOf("A.wav")}));
    model->setStateValue("zavlib:recent", {idOf("A.wav"), 7});
    model->setStateValue("native:generated-voices", "not a dictionary");
    projectsWith(nlohmann::json::array());
    model->repointToCentralCopies(central, {copied("A.wav", "Moved/A.wav")});
    EXPECT_EQ(*model->stateValue("zavlib:tags"), "not a dictionary");
    EXPECT_EQ(*model->stateValue("zavlib:favs"), nlohmann::json::array({idOf("A.wav")}));
    EXPECT_EQ(*model->stateValue("zavlib:recent"), (nlohmann::json{idOf("A.wav"), 7}));
    EXPECT_EQ(*model->stateValue("native:generated-voices"), "not a dictionary");
    EXPECT_EQ(model->library().sourceRootURL(), central);
    settle();
}

} // namespace
} // namespace zav
