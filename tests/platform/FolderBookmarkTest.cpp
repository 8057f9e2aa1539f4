/*
 * Makes bookmarks of folders and files, sends them through their stored data and resolves them
 * after the disk has changed. A folder bookmark stops resolving once another folder has its path,
 * while a file bookmark still resolves and calls itself stale. The access tests check that
 * FolderAccess counts what was granted, refused and stopped, and that a FolderAccessScope ends an
 * access once. Every test works in a folder of its own from freshFolder.
 */
#include "platform/FolderBookmark.h"

#include "platform/AtomicFile.h"
#include "platform/TestRun.h"

#include <atomic>
#include <filesystem>
#include <gtest/gtest.h>

namespace zav {
namespace {

namespace fs = std::filesystem;

// The counter gives each call a new folder, which already holds an empty "Sounds".
fs::path freshFolder() {
    static std::atomic<int> counter{0};
    const fs::path folder = testRunFolder() / ("bookmark-" + std::to_string(counter++));
    fs::create_directories(folder / "Sounds");
    return folder;
}

TEST(FolderBookmarkTest, aBookmarkResolvesToTheSameFolderThroughItsData) {
    const fs::path folder = freshFolder();
    const auto bookmark = FolderBookmark::make(folder / "Sounds");
    ASSERT_TRUE(bookmark);
    const auto reread = FolderBookmark::fromData(bookmark->data());
    ASSERT_TRUE(reread);
    EXPECT_EQ(*reread, *bookmark);
    EXPECT_EQ(reread->resolve(), fs::canonical(folder / "Sounds"));
}

TEST(FolderBookmarkTest, aBookmarkNamesTheRealFolderBehindALink) {
    const fs::path folder = freshFolder();
    fs::create_directory_symlink(folder / "Sounds", folder / "Link");
    const auto bookmark = FolderBookmark::make(folder / "Link");
    ASSERT_TRUE(bookmark);
    // The link is resolved when the bookmark is made, so the stored path no longer depends on it.
    EXPECT_EQ(bookmark->path, fs::canonical(folder / "Sounds").string());
}

TEST(FolderBookmarkTest, aFolderThatWasRemovedReplacedOrMovedNoLongerResolves) {
    const fs::path folder = freshFolder();
    const auto removed = FolderBookmark::make(folder / "Sounds");
    ASSERT_TRUE(removed);
    fs::remove(folder / "Sounds");
    EXPECT_FALSE(removed->resolve());

    fs::create_directory(folder / "Sounds");
    const auto original = FolderBookmark::make(folder / "Sounds");
    // Made while the first folder still exists, so the two cannot share an inode number. A folder
    // made after the removal might be given the freed number and pass for the old one.
    fs::create_directory(folder / "Replacement");
    fs::remove(folder / "Sounds");
    fs::rename(folder / "Replacement", folder / "Sounds");
    EXPECT_FALSE(original->resolve()) << "another folder at the same path is not the bookmarked one";

    const auto moved = FolderBookmark::make(folder / "Sounds");
    // Renaming keeps the inode, but the bookmark looks only at its stored path and does not follow
    // the folder.
    fs::rename(folder / "Sounds", folder / "Elsewhere");
    EXPECT_FALSE(moved->resolve());
}

TEST(FolderBookmarkTest, onlyFoldersAndOnlyItsOwnDataMakeBookmarks) {
    const fs::path folder = freshFolder();
    EXPECT_FALSE(FolderBookmark::make(folder / "missing"));
    std::FILE* file = std::fopen((folder / "file.wav").c_str(), "w");
    std::fclose(file);
    EXPECT_FALSE(FolderBookmark::make(folder / "file.wav"));
    // The last three are valid JSON with one flaw each: a relative path, a negative device number
    // and a missing inode.
    for (const char* data : {"", "{}", "[]", "not json", R"({"path":"relative","device":1,"inode":2})",
                             R"({"path":"/x","device":-1,"inode":2})", R"({"path":"/x","device":1})"}) {
        EXPECT_FALSE(FolderBookmark::fromData(data)) << data;
    }
}

// Turns down every folder through the grants hook, so even an existing folder counts as refused.
class RefusingAccess : public FolderAccess {
protected:
    bool grants(const fs::path&) override { return false; }
};

TEST(FolderBookmarkTest, accessIsCountedAndAScopeEndsItOnce) {
    const fs::path folder = freshFolder();
    FolderAccess access;
    EXPECT_FALSE(access.startAccessing(folder / "missing"));
    EXPECT_EQ(access.refusedCount(), 1);
    {
        ASSERT_TRUE(access.startAccessing(folder));
        // The scope takes over the access that startAccessing opened and starts none itself: the
        // count stays at one.
        FolderAccessScope scope(access, folder);
        EXPECT_EQ(access.openCount(), 1);
        // Moving passes on the duty to stop the access, so the emptied scope must do nothing when
        // it is destroyed.
        FolderAccessScope moved = std::move(scope);
        EXPECT_FALSE(scope.isActive());
        moved.end();
        moved.end();
        EXPECT_EQ(access.openCount(), 0);
    }
    EXPECT_EQ(access.grantedCount(), 1);
    // Two calls of end and two destructors still make a single stop.
    EXPECT_EQ(access.stoppedCount(), 1);

    RefusingAccess refusing;
    EXPECT_FALSE(refusing.startAccessing(folder));
    EXPECT_EQ(refusing.grantedCount(), 0);
    EXPECT_EQ(refusing.refusedCount(), 1);
}


TEST(FileBookmarkTest, aFileResolvesWhileItIsThereAndIsStaleOnceAnotherFileTakesItsPath) {
    const fs::path folder = freshFolder();
    const fs::path movie = folder / "Beach.mov";
    writeFileAtomically(movie, "first");
    const auto bookmark = FileBookmark::make(movie);
    ASSERT_TRUE(bookmark);
    const auto reread = FileBookmark::fromData(bookmark->data());
    ASSERT_TRUE(reread);
    EXPECT_EQ(*reread, *bookmark);
    auto found = reread->resolve();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->file, fs::canonical(movie));
    EXPECT_FALSE(found->stale);

    // An atomic write puts a new file (a new inode) at the path.
    writeFileAtomically(movie, "second");
    // Here the path alone decides whether the file is found; the changed inode only sets the stale
    // mark.
    found = bookmark->resolve();
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->stale);

    fs::remove(movie);
    EXPECT_FALSE(bookmark->resolve());
    // Something exists at the path again, so a mere check for existence would wrongly find the
    // movie.
    fs::create_directory(movie);
    EXPECT_FALSE(bookmark->resolve()) << "a folder at the path is no file";
}

TEST(FileBookmarkTest, onlyRegularFilesAndOnlyAFilesDataMakeFileBookmarks) {
    const fs::path folder = freshFolder();
    EXPECT_FALSE(FileBookmark::make(folder / "Sounds"));
    EXPECT_FALSE(FileBookmark::make(folder / "missing.mov"));
    const auto folderBookmark = FolderBookmark::make(folder / "Sounds");
    ASSERT_TRUE(folderBookmark);
    // Data of a folder bookmark is refused even though its path, device and inode are in order.
    EXPECT_FALSE(FileBookmark::fromData(folderBookmark->data()));
    // The kind is right here, which leaves the relative path as the reason for the refusal.
    EXPECT_FALSE(FileBookmark::fromData(R"({"kind":"file","path":"relative.mov","device":1,"inode":2})"));
    EXPECT_FALSE(FileBookmark::fromData("not json"));
}

TEST(FileBookmarkTest, fileAccessIsGrantedToReadableFilesAndCountedWithFolderAccess) {
    const fs::path folder = freshFolder();
    writeFileAtomically(folder / "clip.mov", "x");
    FolderAccess access;
    EXPECT_FALSE(access.startAccessingFile(folder / "Sounds")) << "a folder";
    EXPECT_FALSE(access.startAccessingFile(folder / "missing.mov"));
    ASSERT_TRUE(access.startAccessingFile(folder / "clip.mov"));
    {
        // No call of end this time: leaving the block has to stop the access.
        FolderAccessScope scope(access, folder / "clip.mov");
        EXPECT_EQ(access.openCount(), 1);
    }
    EXPECT_EQ(access.openCount(), 0);
    EXPECT_EQ(access.refusedCount(), 2);
}

} // namespace
} // namespace zav
