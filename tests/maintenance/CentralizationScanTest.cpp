/*
 * Scans a temporary drive with discover and checks what it lists: which files count as sounds, how
 * pack, subfolders, category and protection are derived from the path, and in which order the
 * files come. The central folder lies inside the scanned drive, so each scan has to step around
 * it. FaultyFs pretends that some paths cannot be deleted or listed, so no real permissions need
 * changing. No test here makes a plan or moves a sound.
 */
#include "MaintenanceTestSupport.h"

#include "maintenance/SoundCentralization.h"
#include "platform/Failure.h"
#include "platform/Task.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

namespace zav {
namespace {

using SC = SoundCentralization;
using ::testing::ElementsAre;
using testing::TemporaryFolder;
using testing::writeBytes;

// Matches the exact source path and returns null if it is absent. The pointer leads into
// discovery.files, so the discovery has to outlive it.
const SC::File* find(const SC::Discovery& discovery, const std::filesystem::path& source) {
    for (const SC::File& file : discovery.files) {
        if (file.source == source) {
            return &file;
        }
    }
    return nullptr;
}

// Keeps the order of the discovery, so tests that compare the list check the sorting as well.
std::vector<std::string> relatives(const SC::Discovery& discovery) {
    std::vector<std::string> list;
    for (const SC::File& file : discovery.files) {
        list.push_back(file.relative);
    }
    return list;
}

class CentralizationScan : public ::testing::Test {
protected:
    TemporaryFolder folder;
    std::filesystem::path root = folder / "Drive";
    std::filesystem::path central = folder / "Drive/Central";
    testing::FaultyFs fs;
    SC centralization{fs};
    SC::Cancellation cancellation;

    void SetUp() override { std::filesystem::create_directories(central); }

    // Without arguments there are no categories and no sounds known to be in use. Sounds then fall
    // under "Misc", and protection can come only from the folders or the file itself.
    SC::Discovery scan(const std::vector<SC::Category>& categories = {},
                       const std::set<std::string>& used = {}) {
        return centralization.discover({root}, central, categories, used, cancellation, {});
    }
};

TEST_F(CentralizationScan,
       listsSoundsWithPackSubfoldersAndWordsButSkipsHiddenLinksOtherFilesAndTheCentralFolder) {
    writeBytes(root / "Foley/Doors/Door Slam 01.wav", "door");
    // The upper-case extension must count as a sound too.
    writeBytes(root / "Loose.MP3", "loose");
    writeBytes(root / "Foley/notes.txt", "text");
    writeBytes(root / "Foley/.hidden.wav", "hidden");
    writeBytes(root / ".Hidden Folder/inside.wav", "hidden folder");
    // An application bundle is a folder on disk, yet the sounds inside it are not to be listed.
    writeBytes(root / "Tool.app/Contents/Resources/click.wav", "app sound");
    writeBytes(central / "already.wav", "central");
    writeBytes(central / ".zav-centralization/x-plan.json", "{}");
    std::filesystem::create_symlink(root / "Loose.MP3", root / "Foley/link.wav");
    // This link leads back to the folder that contains it; a walk that followed it would go round
    // in circles.
    std::filesystem::create_directory_symlink(folder / "Drive/Foley", root / "Foley/Looped");
    ::mkfifo((root / "pipe.wav").c_str(), 0600);

    const SC::Discovery discovery = scan({{"Doors", {"door", "doors"}}});

    EXPECT_THAT(relatives(discovery), ElementsAre("Foley/Doors/Door Slam 01.wav", "Loose.MP3"));
    EXPECT_TRUE(discovery.warnings.empty());
    EXPECT_EQ(discovery.roots, std::vector<std::filesystem::path>{root});
    EXPECT_EQ(discovery.destination, central);

    const SC::File& door = *find(discovery, root / "Foley/Doors/Door Slam 01.wav");
    EXPECT_EQ(door.pack, "Foley");
    EXPECT_THAT(door.subfolders, ElementsAre("Doors"));
    EXPECT_EQ(door.category, "Doors");
    EXPECT_EQ(door.root, root);
    // The stamp in the discovery equals one taken now because the file has not changed. This is
    // the value a later run compares to notice changes.
    EXPECT_EQ(door.stamp, centralization.fileStamp(door.source));
    EXPECT_FALSE(door.protection);
    // Words come from the name and the relative path together, in lower case and each once. "Door"
    // occurs in both and is listed once, "doors" stays a word of its own, and "wav" comes from the
    // path's extension.
    EXPECT_EQ(SC::words("Door Slam 01", door.relative),
              (std::set<std::string>{"door", "slam", "01", "foley", "doors", "wav"}));

    // A file directly in the root has no pack folder, so the root's own name takes that place.
    const SC::File& loose = *find(discovery, root / "Loose.MP3");
    EXPECT_EQ(loose.pack, "Drive");
    EXPECT_TRUE(loose.subfolders.empty());
    EXPECT_EQ(loose.category, "Misc");
}

TEST_F(CentralizationScan, theBestCategoryWinsTheEarlierOneOnATieAndNoMatchIsMisc) {
    writeBytes(root / "Impacts/Metal Hit Crash.wav", "a");
    writeBytes(root / "Ambience/Wind Howl.wav", "b");
    writeBytes(root / "Ünïcödé/Çafé Crowd.flac", "c");
    // "Crashes" wins with two words, "crash" from the name and "impacts" from the folder, against
    // one each for "Hits" and "Metal". "Cafe" is found only if case and accents are ignored,
    // turning "Çafé" into "cafe".
    const std::vector<SC::Category> categories = {{"Hits", {"hit"}},
                                                  {"Metal", {"metal"}},
                                                  {"Crashes", {"crash", "impacts"}},
                                                  {"Cafe", {"cafe", "unicode"}}};

    const SC::Discovery discovery = scan(categories);
    EXPECT_EQ(find(discovery, root / "Impacts/Metal Hit Crash.wav")->category, "Crashes");
    EXPECT_EQ(find(discovery, root / "Ambience/Wind Howl.wav")->category, "Misc");
    EXPECT_EQ(find(discovery, root / "Ünïcödé/Çafé Crowd.flac")->category, "Cafe");

    const SC::Discovery tie = scan({{"First", {"wind"}}, {"Second", {"howl"}}});
    EXPECT_EQ(find(tie, root / "Ambience/Wind Howl.wav")->category, "First");
}

TEST_F(CentralizationScan, protectionsApplyInOrderAndProjectFoldersProtectEverythingBelow) {
    writeBytes(root / "Edit/cut.prproj", "p");
    writeBytes(root / "Edit/boom.wav", "b");
    writeBytes(root / "Edit/Audio/deep.wav", "d");
    writeBytes(root / "Edit/Audio/used.wav", "u");
    // Here the folder itself is the project, by its extension; no project file lies beside the
    // sound.
    writeBytes(root / "Show.logicx/Media/take.wav", "t");
    writeBytes(root / "Free/free.wav", "f");
    writeBytes(root / "Locked/locked.wav", "l");
    fs.undeletable.insert(root / "Locked/locked.wav");
    // boom.wav has two reasons for protection, and the project is the one reported. With used.wav
    // below, which is also inside the project, the order is: used in a project, in a project
    // folder, read-only.
    fs.undeletable.insert(root / "Edit/boom.wav");

    const SC::Discovery discovery = scan({}, {(root / "Edit/Audio/used.wav").string()});
    const std::string project(SC::inProjectFolder);
    EXPECT_EQ(find(discovery, root / "Edit/boom.wav")->protection, project);
    EXPECT_EQ(find(discovery, root / "Edit/Audio/deep.wav")->protection, project);
    EXPECT_EQ(find(discovery, root / "Edit/Audio/used.wav")->protection, std::string(SC::usedInProject));
    EXPECT_EQ(find(discovery, root / "Show.logicx/Media/take.wav")->protection, project);
    EXPECT_FALSE(find(discovery, root / "Free/free.wav")->protection);
    EXPECT_EQ(find(discovery, root / "Locked/locked.wav")->protection, std::string(SC::readOnlyOriginal));
}

TEST_F(CentralizationScan, filesAreSortedByComposedPathWhateverTheWalkOrder) {
    const std::string decomposed = "Cafe\xCC\x81"; // "Café" with a combining accent
    const std::string precomposed = "Caf\xC3\xA9"; // "Café" in one character
    writeBytes(root / "b/2.wav", "1");
    writeBytes(root / "a/9.wav", "2");
    writeBytes(root / (decomposed + " 1.wav"), "3");
    writeBytes(root / (precomposed + " 2.wav"), "4");
    writeBytes(root / "z.wav", "5");
    // Composed, both names begin with the same "Café", so the digits 1 and 2 decide between them.
    // Capitals sort before small letters, which puts them ahead of "a". The listed paths keep the
    // spelling found on disk.
    EXPECT_THAT(relatives(scan()),
                ElementsAre(decomposed + " 1.wav", precomposed + " 2.wav", "a/9.wav", "b/2.wav", "z.wav"));
}

TEST_F(CentralizationScan, unreadableFoldersAndOddNamesBecomeWarningsOrEntriesNotFailures) {
    writeBytes(root / "Closed/x.wav", "x");
    // The closed folder costs its own sounds and one warning, and the scan goes on. The two odd
    // names below must be listed without a warning.
    fs.unlistable.insert(root / "Closed");
    const std::string invalid = "bad\xFF\xFEname.wav";
    writeBytes(root / invalid, "i");
    const std::string longName = std::string(250, 'n') + ".wav";
    writeBytes(root / longName, "l");

    const SC::Discovery discovery = scan();
    ASSERT_EQ(discovery.warnings.size(), 1u);
    EXPECT_THAT(discovery.warnings[0],
                ::testing::StartsWith("Could not read " + (root / "Closed").string() + ": "));
    EXPECT_NE(find(discovery, root / invalid), nullptr);
    EXPECT_NE(find(discovery, root / longName), nullptr);
}

TEST_F(CentralizationScan, progressIsReportedForTheFirstFolderAtMostEvery120msAndAtTheEnd) {
    // One sound in each of 300 folders. With the root that makes the 301 folders expected in the
    // last report; the central folder is not counted.
    for (int i = 0; i < 300; ++i) {
        writeBytes(root / ("f" + std::to_string(i)) / "s.wav", "s");
    }
    std::vector<std::pair<std::size_t, std::size_t>> reports;
    centralization.discover(
        {root}, central, {}, {}, cancellation,
        [&](std::size_t folders, std::size_t sounds) { reports.emplace_back(folders, sounds); });
    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ(reports.front().first, 1u);
    EXPECT_EQ(reports.back(), std::make_pair(std::size_t{301}, std::size_t{300}));
    // A fast scan of 301 folders reports far fewer times than it has folders.
    EXPECT_LT(reports.size(), 50u);
}

TEST_F(CentralizationScan, aStopEndsTheScanWithTheCancellationError) {
    writeBytes(root / "a/s.wav", "s");
    writeBytes(root / "b/s.wav", "s");
    SC::Cancellation stopping;
    // The first folder is reported at once, so the stop comes while "a" and "b" are still to be
    // read. A separate token leaves the fixture's own one running.
    EXPECT_THROW(centralization.discover({root}, central, {}, {}, stopping,
                                         [&](std::size_t, std::size_t) { stopping.stop(); }),
                 CancellationError);
}

TEST_F(CentralizationScan, invalidRootsEndTheScanWithTheirFailure) {
    std::filesystem::create_directories(central);
    // The only root is the central folder itself, which may not be scanned, so nothing is left to
    // search.
    EXPECT_THROW(centralization.discover({central}, central, {}, {}, cancellation, {}), Failure);
}

} // namespace
} // namespace zav
