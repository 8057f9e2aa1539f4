/*
 * Checks how a scan becomes a plan: the name each copy gets, the folders a layout builds, and
 * which sounds are moved instead of copied. The fixture's helpers run discover and makePlan over
 * small files under root, and the tests look at the entries; no plan is carried out. Entries are
 * compared in order, because the numbering depends on which sound is planned first. The central
 * folder is made before each test, while root appears with the first file written into it.
 */
#include "MaintenanceTestSupport.h"

#include "maintenance/SoundCentralization.h"
#include "platform/Failure.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace zav {
namespace {

using SC = SoundCentralization;
using ::testing::ElementsAre;
using testing::TemporaryFolder;
using testing::writeBytes;

class CentralizationPlan : public ::testing::Test {
protected:
    TemporaryFolder folder;
    std::filesystem::path root = folder / "Drive";
    std::filesystem::path central = folder / "Central";
    SC centralization;
    SC::Cancellation cancellation;

    void SetUp() override { std::filesystem::create_directories(central); }

    SC::Discovery scan(const std::vector<SC::Category>& categories = {}) {
        return centralization.discover({root}, central, categories, {}, cancellation, {});
    }

    // A sound is selected by its source path as text, so this set selects the whole discovery.
    static std::set<std::string> all(const SC::Discovery& discovery) {
        std::set<std::string> ids;
        for (const SC::File& file : discovery.files) {
            ids.insert(file.source.string());
        }
        return ids;
    }

    static std::vector<std::string> relatives(const SC::Plan& plan) {
        std::vector<std::string> list;
        for (const SC::Entry& entry : plan.entries) {
            list.push_back(entry.relative);
        }
        return list;
    }

    // Scans anew on each call, so one test can plan the same tree under several layouts. Cleaning
    // of empty folders is off.
    SC::Plan plan(SC::Layout layout, SC::Policy policy = SC::Policy::keepOriginals,
                  const std::vector<SC::Category>& categories = {}) {
        const SC::Discovery discovery = scan(categories);
        return centralization.makePlan(discovery, all(discovery), layout, policy, false, &cancellation);
    }
};

TEST_F(CentralizationPlan, namesThatCollideByCaseCompositionOrSidecarGetTheNextFreeNumber) {
    writeBytes(root / "A/kick.wav", "1");
    writeBytes(root / "B/kick.wav", "2");
    writeBytes(root / "C/kick.mp3", "3");
    writeBytes(root / "D/Kick.WAV", "4");
    writeBytes(root / "E/Cafe\xCC\x81.wav", "5");
    writeBytes(root / "F/Caf\xC3\xA9.wav", "6");

    const SC::Plan made = plan(SC::Layout::category);
    // A name is taken once its stem is in use, whatever the case or extension: kick.mp3 becomes
    // (3) because its sidecar would share the stem of kick.wav. The two spellings of Café differ
    // in bytes but count as one name, so the second gets (2). Each name keeps its own spelling and
    // case.
    EXPECT_THAT(relatives(made),
                ElementsAre("Misc/kick.wav", "Misc/kick (2).wav", "Misc/kick (3).mp3", "Misc/Kick (4).WAV",
                            "Misc/Cafe\xCC\x81.wav", "Misc/Caf\xC3\xA9 (2).wav"));
    for (const SC::Entry& entry : made.entries) {
        EXPECT_EQ(entry.destination, central / entry.relative);
        EXPECT_EQ(entry.operation, SC::Operation::copy);
    }
}

TEST_F(CentralizationPlan, namesAndSidecarsAlreadyOnDiskAreNeverOverwritten) {
    writeBytes(root / "A/boom.wav", "1");
    writeBytes(root / "B/hiss.wav", "2");
    writeBytes(central / "Misc/boom.wav", "taken");
    writeBytes(central / "Misc/hiss.provenance.json", "{}");
    writeBytes(central / "Misc/hiss (2).wav", "taken too");
    // boom.wav is taken, so (2) is next. hiss.wav itself is free, but its sidecar name is taken
    // and so is hiss (2).wav, which leaves (3).
    EXPECT_THAT(relatives(plan(SC::Layout::category)), ElementsAre("Misc/boom (2).wav", "Misc/hiss (3).wav"));
}

TEST_F(CentralizationPlan, theThreeLayoutsBuildFoldersFromCategoryPackAndSubfolders) {
    writeBytes(root / "Foley/Doors/Old/door.wav", "1");
    writeBytes(root / "loose.wav", "2");
    // The category name holds characters that are replaced in a folder name, so it appears as
    // "a_b_ c". loose.wav matches no category and goes to Misc.
    const std::vector<SC::Category> categories = {{"a/b: c", {"door"}}};
    EXPECT_THAT(relatives(plan(SC::Layout::category, SC::Policy::keepOriginals, categories)),
                ElementsAre("a_b_ c/door.wav", "Misc/loose.wav"));
    // The pack layout keeps the folders below the root. A sound directly in the root takes the
    // root's own name, Drive.
    EXPECT_THAT(relatives(plan(SC::Layout::pack, SC::Policy::keepOriginals, categories)),
                ElementsAre("Foley/Doors/Old/door.wav", "Drive/loose.wav"));
    EXPECT_THAT(relatives(plan(SC::Layout::categoryAndPack, SC::Policy::keepOriginals, categories)),
                ElementsAre("a_b_ c/Foley/Doors/Old/door.wav", "Misc/Drive/loose.wav"));
}

TEST(CentralizationFolderName, unsafeNamesBecomeOneSafeFolderName) {
    struct Case {
        std::string name;
        std::string folder;
    };
    // Slashes, colons and control characters each become one underscore, so "x//y" keeps two. Only
    // blanks are trimmed: in "\n Drums \n" the newlines turn into underscores and the inner blanks
    // stay. The NUL case passes its length, since the literal alone would end after "nul".
    const Case cases[] = {
        {"a/b: c", "a_b_ c"},
        {"x//y", "x__y"},
        {"   ", "Unsorted"},
        {"..", "Unsorted"},
        {".", "Unsorted"},
        {"", "Unsorted"},
        {" Tab\tin ", "Tab_in"},
        {std::string("nul\0x", 5), "nul_x"},
        {"\n Drums \n", "_ Drums _"},
        {"  Drums  ", "Drums"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SC::folderName(c.name), c.folder) << c.name;
    }
    // Long names are cut to 180 characters, and to 240 bytes of UTF-8 between characters.
    EXPECT_EQ(SC::folderName(std::string(2000, 'x')), std::string(180, 'x'));
    std::string wide;
    for (int i = 0; i < 200; ++i) {
        wide += "\xE2\x82\xAC"; // three bytes each
    }
    // 180 of these characters would take 540 bytes, so the byte limit decides: 240 / 3 = 80
    // characters.
    EXPECT_EQ(SC::folderName(wide).size(), 240u);
    std::string accented;
    for (int i = 0; i < 200; ++i) {
        accented += "e\xCC\x81"; // one character of three bytes
    }
    // The cut falls after 80 whole pairs of letter and accent, so no letter loses its accent.
    EXPECT_EQ(SC::folderName(accented), accented.substr(0, 240));
}

TEST_F(CentralizationPlan, numberedStemsOfLongNamesStayWithinTheNameLimit) {
    // 251 bytes and ".wav" make 255, so " (2)" no longer fits. The numbered stem is cut to 180,
    // which gives 180 + 4 + 4 = 188 bytes.
    const std::string stem(251, 's');
    writeBytes(root / "A" / (stem + ".wav"), "1");
    writeBytes(root / "B" / (stem + ".wav"), "2");
    const SC::Plan made = plan(SC::Layout::category);
    ASSERT_EQ(made.entries.size(), 2u);
    EXPECT_EQ(made.entries[1].destination.filename().string(), std::string(180, 's') + " (2).wav");
    EXPECT_LE(made.entries[1].destination.filename().string().size(), 255u);
}

TEST_F(CentralizationPlan, onlyUnprotectedSoundsAreMovedAndOnlySelectedOnesPlanned) {
    writeBytes(root / "Edit/cut.aep", "p");
    writeBytes(root / "Edit/guarded.wav", "1");
    writeBytes(root / "Free/free.wav", "2");
    writeBytes(root / "Free/unselected.wav", "3");
    const SC::Discovery discovery = scan();
    const std::set<std::string> selected = {(root / "Edit/guarded.wav").string(),
                                            (root / "Free/free.wav").string()};

    const SC::Plan moving = centralization.makePlan(discovery, selected, SC::Layout::pack,
                                                    SC::Policy::moveUnprotected, true, nullptr);
    ASSERT_EQ(moving.entries.size(), 2u);
    // guarded.wav lies beside a project file and stays a copy even under moveUnprotected; free.wav
    // has none nearby and is moved.
    EXPECT_EQ(moving.entries[0].operation, SC::Operation::copy);
    EXPECT_EQ(moving.entries[1].operation, SC::Operation::move);
    EXPECT_TRUE(moving.cleanEmptyFolders);
    EXPECT_EQ(moving.roots, discovery.roots);
    EXPECT_EQ(moving.destination, central);

    const SC::Plan keeping = centralization.makePlan(discovery, selected, SC::Layout::pack,
                                                     SC::Policy::keepOriginals, false, nullptr);
    EXPECT_EQ(keeping.entries[1].operation, SC::Operation::copy);
    // Two plans made from one scan still get different ids.
    EXPECT_NE(keeping.id, moving.id);

    // An empty selection gives an empty plan and no failure.
    EXPECT_TRUE(
        centralization.makePlan(discovery, {}, SC::Layout::pack, SC::Policy::keepOriginals, false, nullptr)
            .entries.empty());
}

TEST_F(CentralizationPlan, aCentralFolderThatVanishedEndsPlanMaking) {
    writeBytes(root / "a.wav", "1");
    const SC::Discovery discovery = scan();
    // The folder goes only after the scan, which needs it. The discovery still lists the sound, so
    // makePlan has to notice the loss on the disk itself.
    std::filesystem::remove_all(central);
    EXPECT_THROW(centralization.makePlan(discovery, all(discovery), SC::Layout::pack,
                                         SC::Policy::keepOriginals, false, nullptr),
                 Failure);
}

} // namespace
} // namespace zav
