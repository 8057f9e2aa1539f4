/*
 * Checks the guards of SoundCentralization against a real temporary folder: containment of paths,
 * the choice of scan roots, links on the way to a file, stamps, digests and the search for
 * projects near a sound. A test builds its own small tree, calls the engine and compares the
 * result or the exact failure text, which failureOf extracts. Steps within a test build on each
 * other, so a rename or a new link changes what the later expectations see.
 */
#include "MaintenanceTestSupport.h"

#include "maintenance/SoundCentralization.h"
#include "platform/Failure.h"
#include "platform/Sha256.h"
#include "platform/Task.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace zav {
namespace {

using SC = SoundCentralization;
using testing::TemporaryFolder;
using testing::writeBytes;

// Turns the outcome of a call into text, so a test can compare the whole message. Only Failure is
// caught; a filesystem_error, for example, escapes and fails the test. A call that returns
// normally gives a text that no expected message equals, so a missing refusal shows as a mismatch.
std::string failureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const Failure& failure) {
        return failure.message();
    }
    return "(no failure)";
}

// A plain string prefix is not enough: "/a/bc" starts with "/a/b" and is still outside it. A
// folder is inside itself, and case counts.
TEST(CentralizationChecks, isInsideComparesWholePathComponents) {
    struct Case {
        const char* path;
        const char* folder;
        bool inside;
    };
    const Case cases[] = {
        {"/a/b", "/a/b", true},   {"/a/b/c.wav", "/a/b", true},
        {"/a/bc", "/a/b", false}, {"/a/b-c/x", "/a/b", false},
        {"/a", "/a/b", false},    {"/x/y", "/", true},
        {"/", "/", true},         {"/A/b", "/a", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SC::isInside(c.path, c.folder), c.inside) << c.path << " in " << c.folder;
    }
}

TEST(CentralizationChecks, rootsAreResolvedDeduplicatedShortestFirstWithNestedAndCentralOnesDropped) {
    TemporaryFolder folder;
    const auto a = folder / "a";
    const auto nested = folder / "a/deep/er";
    const auto b = folder / "bb";
    const auto central = folder / "central";
    const auto insideCentral = folder / "central/in";
    // Creating a/deep/er also creates a, and central/in also creates central.
    for (const auto& path : {nested, b, insideCentral}) {
        std::filesystem::create_directories(path);
    }
    std::filesystem::create_directory_symlink(b, folder / "link-to-b");
    const SC centralization;

    // Six choices shrink to two: nested lies under a, the link resolves to bb and repeats b, the
    // path with dots is a again, and both central folders are dropped. The shorter path, a, comes
    // first.
    const auto roots = centralization.validateRoots(
        {nested, folder / "link-to-b", b, a / "..//a/", insideCentral, central}, central);
    EXPECT_EQ(roots, (std::vector<std::filesystem::path>{a, b}));

    // If nothing remains after the central folders are dropped, that is a failure and not an empty
    // list.
    EXPECT_EQ(failureOf([&] {
                  centralization.validateRoots({central, insideCentral}, central);
              }),
              "Choose at least one location to scan.");
    EXPECT_EQ(failureOf([&] { centralization.validateRoots({a}, folder / "missing"); }),
              "Choose an existing central library folder.");
    // A link to a folder counts as a folder for the central folder.
    std::filesystem::create_directory_symlink(central, folder / "central-link");
    EXPECT_EQ(centralization.validateRoots({a}, folder / "central-link"),
              std::vector<std::filesystem::path>{a});
}

TEST(CentralizationChecks, rootsThatAreFilesMissingOrLinkLoopsAreUnavailable) {
    TemporaryFolder folder;
    std::filesystem::create_directories(folder / "central");
    writeBytes(folder / "file.wav", "x");
    // The two links point at each other, so resolving either one never ends at a folder. The first
    // may be created before its target exists.
    std::filesystem::create_symlink(folder / "loop-b", folder / "loop-a");
    std::filesystem::create_symlink(folder / "loop-a", folder / "loop-b");
    const SC centralization;
    for (const auto& root : {folder / "file.wav", folder / "missing", folder / "loop-a"}) {
        EXPECT_EQ(failureOf([&] { centralization.validateRoots({root}, folder / "central"); }),
                  "The scan location is unavailable: " + root.string())
            << root;
    }
    // The whole disk is a root like any other, and the central folder inside it is left out.
    EXPECT_EQ(centralization.validateRoots({"/"}, folder / "central"),
              std::vector<std::filesystem::path>{"/"});
}

TEST(CentralizationChecks, containmentRefusesLinksOnTheWayAndRootsThatChanged) {
    TemporaryFolder folder;
    const auto root = folder / "root";
    std::filesystem::create_directories(root / "sub");
    std::filesystem::create_directories(folder / "elsewhere");
    writeBytes(root / "sub/a.wav", "a");
    const SC centralization;

    // The root and the folders on the way are real here, so the check passes. The next call shows
    // that folders which do not exist yet are accepted too.
    EXPECT_NO_THROW(centralization.checkContainment(root / "sub/a.wav", root));
    EXPECT_NO_THROW(centralization.checkContainment(root / "sub/not-yet/b.wav", root));
    // The dots lead to folder/elsewhere, which exists, so the refusal comes from leaving the root.
    EXPECT_EQ(failureOf([&] { centralization.checkContainment(root / "sub/../../elsewhere/x.wav", root); }),
              "A folder changed since review. Scan again: " + root.string());

    // With a link in place of the moved folder, sub/a.wav still opens the same bytes. The check
    // has to notice the link itself, and the message names the link, not the file.
    std::filesystem::rename(root / "sub", folder / "moved");
    std::filesystem::create_directory_symlink(folder / "moved", root / "sub");
    EXPECT_EQ(failureOf([&] { centralization.checkContainment(root / "sub/a.wav", root); }),
              "Symbolic links are not transferred: " + (root / "sub").string());

    // Now the root itself is a link and resolves to another path, which gives the message for a
    // changed folder instead of the one for links.
    std::filesystem::rename(root, folder / "root-moved");
    std::filesystem::create_directory_symlink(folder / "root-moved", root);
    EXPECT_EQ(failureOf([&] { centralization.checkContainment(root / "x.wav", root); }),
              "A folder changed since review. Scan again: " + root.string());
}

TEST(CentralizationChecks, aStampIsTakenOnlyFromARegularFileAndFollowsItsChanges) {
    TemporaryFolder folder;
    writeBytes(folder / "a.wav", "12345");
    std::filesystem::create_symlink(folder / "a.wav", folder / "link.wav");
    const SC centralization;

    const SC::Stamp stamp = centralization.fileStamp(folder / "a.wav");
    EXPECT_EQ(stamp.size, 5u);
    EXPECT_NE(stamp.inode, 0u);
    // The target of this link is a regular file, yet the link is refused: the path itself is
    // judged, not what it points to.
    EXPECT_EQ(failureOf([&] { centralization.fileStamp(folder / "link.wav"); }),
              "The sound is no longer a regular file: " + (folder / "link.wav").string());
    EXPECT_EQ(failureOf([&] { centralization.fileStamp(folder.path()); }),
              "The sound is no longer a regular file: " + folder.path().string());
    // A missing file gives a filesystem_error and not a Failure, so a caller has to expect both.
    EXPECT_THROW(centralization.fileStamp(folder / "missing.wav"), std::filesystem::filesystem_error);

    // b.wav is written while a.wav still exists, so their inodes differ although size and bytes
    // are equal.
    writeBytes(folder / "b.wav", "12345");
    std::filesystem::rename(folder / "b.wav", folder / "a.wav");
    EXPECT_NE(centralization.fileStamp(folder / "a.wav"), stamp) << "same size, other file";
}

TEST(CentralizationChecks, aDigestCoversEveryChunkAndStopsBetweenChunks) {
    TemporaryFolder folder;
    const SC centralization;
    writeBytes(folder / "empty.wav", "");
    EXPECT_EQ(centralization.fileDigest(folder / "empty.wav", nullptr), hexEncodeDigest(sha256("")));

    // 2,097,169 bytes. The length is odd, so the last read is a short one for any even chunk size,
    // and a digest that dropped the tail would differ.
    const std::string bytes = testing::noiseBytes((1 << 20) * 2 + 17, 3);
    writeBytes(folder / "big.wav", bytes);
    EXPECT_EQ(centralization.fileDigest(folder / "big.wav", nullptr), hexEncodeDigest(sha256(bytes)));

    SC::Cancellation stopped;
    stopped.stop();
    EXPECT_THROW(centralization.fileDigest(folder / "big.wav", &stopped), CancellationError);
    EXPECT_THROW(centralization.fileDigest(folder / "missing.wav", nullptr),
                 std::filesystem::filesystem_error);
}

TEST(CentralizationChecks, projectsAreFoundOnTheWayUpButNeverAboveTheRoot) {
    TemporaryFolder folder;
    const auto root = folder / "root";
    writeBytes(root / "Edit/cut.prproj", "p");
    writeBytes(root / "Edit/Audio/Sfx/boom.wav", "b");
    writeBytes(root / "Other/wind.wav", "w");
    // A project in the folder that holds root. Other/wind.wav would find it if the search climbed
    // past the root.
    writeBytes(folder / "above.aep", "above the root");
    writeBytes(folder / "capcut/draft_info.json", "{}");
    writeBytes(folder / "capcut/voice.wav", "v");
    writeBytes(root / "Show.logicx/Media/take.wav", "t");
    std::filesystem::create_directories(root / "Folder.prproj");
    writeBytes(root / "Folder.prproj/../Plain/x.wav", "x");
    const SC centralization;

    // The search has to climb from Sfx through Audio to Edit, where cut.prproj lies.
    EXPECT_TRUE(centralization.projectNearby(root / "Edit/Audio/Sfx/boom.wav", root));
    EXPECT_FALSE(centralization.projectNearby(root / "Other/wind.wav", root));
    // The root is the sound's own folder here, so the root has to be searched as well.
    EXPECT_TRUE(centralization.projectNearby(folder / "capcut/voice.wav", folder / "capcut"));
    // Here a folder on the way up is itself the project.
    EXPECT_TRUE(centralization.projectNearby(root / "Show.logicx/Media/take.wav", root));
    // A folder named like a project is no project file in the folder that holds it.
    EXPECT_FALSE(centralization.projectNearby(root / "Plain/x.wav", root));
}

} // namespace
} // namespace zav
