// Sounds whose file names are not UTF-8: the library lists them under a text that stands for their bytes,
// and every action on such a sound reaches its own file through those bytes.
#include "../TestSounds.h"
#include "ModelFixture.h"
#include "model/LibraryCentralCopies.h"
#include "platform/UserDefaults.h"
#include "storage/files/LibraryFileActionResult.h"
#include "storage/library/FileNameText.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace zav {
namespace {

namespace fs = std::filesystem;
using testing::itemAt;
using testing::makeTemporaryFolder;
using testing::ModelFixture;

// A model whose source folder is a real bookmark over `old`, holding the sounds at the file names given
// as the file system's bytes, listed as the scan lists them.
class LibraryNamesNotUTF8Test : public ModelFixture {
protected:
    void openLibrary(const std::vector<std::string>& names) {
        auto withDefaults = services();
        withDefaults.store.defaults = &defaults;
        model = NativeLibraryModel::make(queue, std::move(withDefaults), folder);
        const auto data = model->library().sourceBookmarkData(old);
        ASSERT_TRUE(data);
        model->library().storeSourceBookmark(*data, old);
        LibraryScanResult result;
        result.library.root = old.string();
        for (const auto& name : names) {
            // Real sounds, so that the rescans list them as they are.
            ASSERT_TRUE(test_sounds::writeSound(old / name, test_sounds::sine(1, 441, 44100, 441, 0.5f), 44100,
                                                SF_FORMAT_WAV | SF_FORMAT_PCM_16));
            result.library.items.push_back(itemAt(fileNameText(name)));
        }
        model->applyLibrarySnapshot(std::move(result));
        ASSERT_EQ(model->items().size(), names.size());
    }

    LibrarySnapshot::Item soundAt(const std::string& name) const {
        const auto* item = model->byRel().find(fileNameText(name));
        EXPECT_NE(item, nullptr) << fileNameText(name);
        return item != nullptr ? *item : LibrarySnapshot::Item{};
    }

    // Runs a file action and the rescan it asks for to their end.
    void settle(const std::optional<Job<void>>& action) {
        ASSERT_TRUE(action);
        ASSERT_TRUE(queue.runUntil([&] { return action->isDone(); }));
        ASSERT_TRUE(queue.runUntil([&] { return backgroundWorkEnded() && !model->busy(); }));
        queue.runPending();
    }

    fs::path old = fs::canonical(makeTemporaryFolder("old"));
    fs::path central = fs::canonical(makeTemporaryFolder("central"));
    fs::path downloads = makeTemporaryFolder("downloads");
    UserDefaults defaults{makeTemporaryFolder("defaults") / "user-defaults.json"};
};

TEST_F(LibraryNamesNotUTF8Test, everyActionOnASoundActsOnItsOwnFile) {
    // Latin-1 names, a byte that is never UTF-8, and a folder whose name is not UTF-8 either.
    const std::string sent = "Pluie \xE9t\xE9.wav";
    const std::string copied = "Gr\xFCn.wav";
    const std::string renamed = "Caf\xE9 renamed.wav";
    const std::string pooled = "Pool \xFF.wav";
    const std::string inProject = "Projet \xE0 moi.wav";
    const std::string duplicated = "Sous-bois \xE9/Vent.wav";
    const std::string trashed = "Corbeille \xE9.wav";
    const std::string centralized = "Central \xE9.wav";
    fs::create_directories(old / "Sous-bois \xE9");
    openLibrary({sent, copied, renamed, pooled, inProject, duplicated, trashed, centralized});
    const std::string projectID = soundAt(inProject).id;
    auto projects = std::make_unique<fakes::FakeProjectStore>();
    projects->documentValue = {{"projects", {{{"id", "p1"}, {"cues", {{{"id", projectID}}}}}}}};
    projects->itemsByID[projectID] = soundAt(inProject);
    fakes::FakeProjectStore& store = *projects;
    fakes.projects->nextStore = std::move(projects);
    const std::optional<std::string> pool = model->createCustomPool("Rain");
    ASSERT_TRUE(pool);

    struct Case {
        const char* action;
        std::function<void()> act;
        std::function<void()> check;
    };
    const std::vector<Case> cases = {
        {"sent by a drag",
         [] {},
         [&] {
             const auto files = model->dragFileURLs({soundAt(sent)});
             ASSERT_TRUE(files) << model->status();
             EXPECT_EQ(*files, (LibrarySending::Paths{{soundAt(sent).id, old / sent}}));
         }},
        {"copied out to Downloads",
         [&] { EXPECT_EQ(model->library().copySoundOutUnderFreeName(soundAt(copied).rel, downloads), downloads / "Gr\xFCn.wav"); },
         [&] { EXPECT_EQ(readFile(downloads / copied), readFile(old / copied)); }},
        {"marked as used by a project",
         [] {},
         [&] { EXPECT_TRUE(model->projectSoundPaths().contains((old / inProject).string())); }},
        {"renamed",
         [&] { model->setStateValue("zavlib:name:" + soundAt(renamed).id, "Coffee"); },
         [&] { EXPECT_EQ(model->displayName(soundAt(renamed)), "Coffee") << "after the rescan of the real files"; }},
        {"moved to a pool",
         [&] { model->moveSoundsToPool({soundAt(pooled).id}, *pool); },
         [&] { EXPECT_EQ(model->poolID(soundAt(pooled)), *pool) << "after the rescan of the real files"; }},
        {"duplicated",
         [&] { settle(model->duplicateOrTrashSounds(LibraryFileAction::duplicate, {soundAt(duplicated)})); },
         [&] {
             EXPECT_EQ(readFile(old / "Sous-bois \xE9" / "Vent copy.wav"), readFile(old / duplicated));
             EXPECT_TRUE(model->byRel().find(fileNameText("Sous-bois \xE9/Vent copy.wav")));
         }},
        {"trashed",
         [&] { settle(model->duplicateOrTrashSounds(LibraryFileAction::trash, {soundAt(trashed)})); },
         [&] {
             EXPECT_FALSE(fs::exists(old / trashed));
             EXPECT_FALSE(model->byRel().find(fileNameText(trashed)));
             EXPECT_TRUE(fs::exists(old / sent)) << "nothing else went";
         }},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.action);
        each.act();
    }
    // The file actions' rescans listed the folder again: what was set by id must still be found.
    for (const Case& each : cases) {
        SCOPED_TRACE(each.action);
        each.check();
    }

    // Centralized: the receipt names the original and its copy by their bytes; what the sound carried
    // (its name, the project's cue) moves to the copy's identity.
    const std::string centralID = soundAt(centralized).id;
    model->setStateValue("zavlib:name:" + centralID, "Kept name");
    const std::string copyName = "Imports/Central \xE9 copy.wav";
    const auto receiptOf = [&](const std::string& name, const std::string& relative) {
        fs::create_directories((central / relative).parent_path());
        fs::copy_file(old / name, central / relative);
        SoundCentralization::Receipt receipt;
        receipt.source = old / name;
        receipt.destination = central / relative;
        receipt.relative = relative;
        receipt.digest = std::string(64, 'a');
        return receipt;
    };
    const std::vector<SoundCentralization::Receipt> receipts = {receiptOf(centralized, copyName),
                                                                receiptOf(inProject, inProject)};
    store.documentValue["projects"][0]["cues"].push_back({{"id", centralID}});
    store.itemsByID[centralID] = soundAt(centralized);
    model->repointToCentralCopies(central, receipts);
    const auto copy = NativeLibraryModel::Link::fromRelativePath(fileNameText(copyName));
    const nlohmann::json* name = model->stateValue("zavlib:name:" + copy.id);
    ASSERT_NE(name, nullptr) << "the copy is found by the identity the scan gives its bytes";
    EXPECT_EQ(*name, "Kept name");
    EXPECT_EQ(store.documentValue["projects"][0]["cues"][1],
              (nlohmann::json{{"id", copy.id}, {"rel", fileNameText(copyName)}}));
    ASSERT_TRUE(queue.runUntil([&] { return backgroundWorkEnded() && !model->busy(); }));
    queue.runPending();
}

} // namespace
} // namespace zav
