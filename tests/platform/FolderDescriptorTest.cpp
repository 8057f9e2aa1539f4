/*
 * Opens folders beneath a root descriptor and checks that neither a link nor ".." leads anywhere
 * else. The tests of opening and creating run once with the kernel resolution and once with the
 * walk, which must agree down to the error code. Further tests swap a folder for a link while its
 * descriptor is open, and split relative paths into folder and name. Folders are compared through
 * currentPath, which tells where a descriptor's folder is now.
 */
#include "platform/FolderDescriptor.h"

#include "platform/TestRun.h"

#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace zav {
namespace {

namespace fs = std::filesystem;

fs::path freshFolder(const std::string& name) {
    static std::atomic<int> counter{0};
    const fs::path folder = testRunFolder() / ("beneath-" + name + "-" + std::to_string(counter++));
    fs::create_directories(folder);
    // Canonical, because currentPath is compared with paths built from this one, and a link
    // further up would make equal folders look different.
    return fs::canonical(folder);
}

std::string resolutionName(BeneathResolution resolution) {
    return resolution == BeneathResolution::kernel ? "kernel" : "walk";
}

// Even links and ".." that would stay inside the root are refused, so whether a path opens never
// depends on where they lead.
TEST(FolderDescriptor, foldersBeneathARootOpenOnlyWithoutLinksAndWithoutLeaving) {
    const fs::path base = freshFolder("open");
    const fs::path root = base / "root";
    fs::create_directories(root / "Pack" / "Sub");
    fs::create_directories(base / "Outside" / "Deep");
    std::ofstream(root / "Pack" / "file.wav") << "x";
    fs::create_directory_symlink(base / "Outside", root / "Out");
    // A relative target is read from the link's own folder, so this one leads to root/Pack.
    fs::create_directory_symlink("Pack", root / "Inner");
    fs::create_symlink("loop-b", root / "loop-a");
    fs::create_symlink("loop-a", root / "loop-b");

    // For each path, the error expected or 0, and the folder it should land on relative to the
    // root, where empty means the root itself.
    const struct {
        const char* relative;
        int error; // 0: opens
        const char* lands;
    } cases[] = {
        {"", 0, ""},
        {".", 0, ""},
        {"Pack", 0, "Pack"},
        {"Pack/Sub", 0, "Pack/Sub"},
        {"Pack//./Sub/", 0, "Pack/Sub"},
        {"Out", ELOOP, nullptr},             // a link to a folder outside
        {"Out/Deep", ELOOP, nullptr},        // through it
        {"Inner", ELOOP, nullptr},           // even a link that stays inside
        {"Inner/Sub", ELOOP, nullptr},
        {"loop-a", ELOOP, nullptr},          // a loop of links
        {"..", EXDEV, nullptr},              // up and out
        {"Pack/../..", EXDEV, nullptr},
        {"Pack/../Pack", EXDEV, nullptr},    // ".." is refused even when it would stay inside
        {"/", EXDEV, nullptr},               // absolute
        {"/tmp", EXDEV, nullptr},
        {"Pack/file.wav", ENOTDIR, nullptr}, // a file in the way
        {"Missing", ENOENT, nullptr},
    };
    // Shared by all cases, so a successful open must also clear what an earlier one left: the
    // walk's first case follows the ENOENT of the kernel's last.
    std::error_code error;
    const FolderDescriptor rootFolder = openFolder(root, error);
    ASSERT_TRUE(rootFolder) << error.message();
    for (const BeneathResolution resolution : {BeneathResolution::kernel, BeneathResolution::walk}) {
        for (const auto& entry : cases) {
            SCOPED_TRACE(resolutionName(resolution) + " \"" + entry.relative + "\"");
            const FolderDescriptor folder =
                openFolderBeneath(rootFolder.get(), entry.relative, error, false, resolution);
            if (entry.error == 0) {
                ASSERT_TRUE(folder) << error.message();
                EXPECT_FALSE(error);
                // Appending an empty path would add a trailing slash and no longer equal the root,
                // hence the separate case.
                EXPECT_EQ(folder.currentPath(), std::string(entry.lands).empty() ? root : root / entry.lands);
            } else {
                EXPECT_FALSE(folder);
                EXPECT_EQ(error.value(), entry.error) << error.message();
            }
        }
    }
}

TEST(FolderDescriptor, creatingFoldersBeneathARootNeverWritesThroughALink) {
    for (const BeneathResolution resolution : {BeneathResolution::kernel, BeneathResolution::walk}) {
        SCOPED_TRACE(resolutionName(resolution));
        // Each resolution gets its own tree. Otherwise the second would find the folders the first
        // had made and prove nothing about creating them.
        const fs::path base = freshFolder("create");
        const fs::path root = base / "root";
        fs::create_directories(root);
        fs::create_directories(base / "Outside");
        fs::create_directory_symlink(base / "Outside", root / "Imports");
        std::error_code error;
        const FolderDescriptor rootFolder = openFolder(root, error);
        ASSERT_TRUE(rootFolder);

        // With the create flag set, all three missing levels are made in one call, and the
        // descriptor returned is that of the deepest.
        const FolderDescriptor made = openFolderBeneath(rootFolder.get(), "New/Deeper/Deepest", error, true, resolution);
        ASSERT_TRUE(made) << error.message();
        EXPECT_EQ(made.currentPath(), root / "New" / "Deeper" / "Deepest");
        EXPECT_TRUE(fs::is_directory(root / "New" / "Deeper" / "Deepest"));

        // Following the link would make "Voice" in the outside folder. The create flag must not
        // weaken the refusal of links.
        const FolderDescriptor refused = openFolderBeneath(rootFolder.get(), "Imports/Voice", error, true, resolution);
        EXPECT_FALSE(refused);
        EXPECT_EQ(error.value(), ELOOP);
        EXPECT_TRUE(fs::is_empty(base / "Outside")) << "nothing was made outside";
    }
}

// Work done relative to a descriptor reaches the folder that was opened, whatever its old path
// names by now.
TEST(FolderDescriptor, aDescriptorStaysOnItsFolderWhenThePathIsSwappedForALink) {
    const fs::path base = freshFolder("swap");
    fs::create_directories(base / "root" / "Pack");
    fs::create_directories(base / "Outside");
    std::error_code error;
    const FolderDescriptor rootFolder = openFolder(base / "root", error);
    const FolderDescriptor pack = openFolderBeneath(rootFolder.get(), "Pack", error);
    ASSERT_TRUE(pack);
    fs::rename(base / "root" / "Pack", base / "root" / "Moved");
    fs::create_directory_symlink(base / "Outside", base / "root" / "Pack");
    // Opened relative to the descriptor, so "Pack", now a link to the outside folder, is not
    // looked up again. O_EXCL makes sure that the file is created by this very call.
    const int fd = ::openat(pack.get(), "made.wav", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_TRUE(fs::exists(base / "root" / "Moved" / "made.wav"));
    EXPECT_TRUE(fs::is_empty(base / "Outside"));
    // The path is asked for anew and shows the new name, not the one used to open the folder.
    EXPECT_EQ(pack.currentPath(), base / "root" / "Moved");
}

// Doubled slashes and "." fall away: "./Pack//Sub/a.wav" gives "Pack/Sub" and "a.wav". A path
// without a name, with ".." or starting at "/" does not split.
TEST(FolderDescriptor, pathsSplitIntoFolderAndName) {
    const struct {
        const char* relative;
        bool splits;
        const char* folder;
        const char* name;
    } cases[] = {
        {"a.wav", true, "", "a.wav"},          {"Pack/a.wav", true, "Pack", "a.wav"},
        {"./Pack//Sub/a.wav", true, "Pack/Sub", "a.wav"},
        {"", false, "", ""},                   {".", false, "", ""},
        {"../a.wav", false, "", ""},           {"Pack/../a.wav", false, "", ""},
        {"/etc/passwd", false, "", ""},
    };
    for (const auto& entry : cases) {
        std::string folder;
        std::string name;
        EXPECT_EQ(splitBeneathPath(entry.relative, folder, name), entry.splits) << entry.relative;
        // What the two strings hold after a refusal is left open.
        if (entry.splits) {
            EXPECT_EQ(folder, entry.folder) << entry.relative;
            EXPECT_EQ(name, entry.name) << entry.relative;
        }
    }
}

} // namespace
} // namespace zav
