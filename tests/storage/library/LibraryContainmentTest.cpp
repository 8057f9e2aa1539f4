/*
 * Checks that a path counts as inside the library by where it leads, using two folders whose names
 * look alike but differ in bytes. SetUp rebuilds both folders and puts links in the library that
 * point at its sibling, so a comparison that ignored links or took the two spellings for one would
 * let the sibling's files in.
 */
#include "storage/library/LibraryPaths.h"
#include "storage/library/LibraryStore.h"

#include "platform/AtomicFile.h"
#include "platform/TestRun.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace zav {
namespace {

namespace fs = std::filesystem;

// "Café" written precomposed and decomposed: one name to a reader, two folders to Linux.
const std::string kComposed = "Caf\xc3\xa9";
const std::string kDecomposed = "Cafe\xcc\x81";

class LibraryContainmentTest : public ::testing::Test {
protected:
    void SetUp() override {
        base_ = testRunFolder() / "containment";
        // Leftovers must go first, because creating a link where one already stands throws.
        fs::remove_all(base_);
        root_ = base_ / kComposed;
        sibling_ = base_ / kDecomposed;
        fs::create_directories(root_);
        fs::create_directories(sibling_);
        writeFileAtomically(root_ / "inside.wav", "RIFF");
        writeFileAtomically(sibling_ / "secret.wav", "RIFF");
        fs::create_symlink(sibling_ / "secret.wav", root_ / "link.wav");
        fs::create_directory_symlink(sibling_, root_ / "Linked");
    }

    fs::path base_;
    fs::path root_;
    fs::path sibling_;
};

TEST_F(LibraryContainmentTest, aLinkToTheSiblingSpelledTheOtherWayLeadsOutside) {
    ASSERT_NE(fs::canonical(root_), fs::canonical(sibling_)) << "the file system keeps two folders";
    EXPECT_TRUE(LibraryStore::fileInside(root_, "inside.wav"));
    EXPECT_FALSE(LibraryStore::fileInside(root_, "link.wav"));
    EXPECT_FALSE(LibraryStore::fileInside(root_, "Linked/secret.wav"));
    EXPECT_FALSE(LibraryStore::fileInside(root_, "../" + kDecomposed + "/secret.wav"));

    EXPECT_TRUE(libraryPaths::resolvesWithin(root_ / "inside.wav", root_, false));
    EXPECT_FALSE(libraryPaths::resolvesWithin(root_ / "link.wav", root_, false));
    EXPECT_FALSE(libraryPaths::resolvesWithin(root_ / "Linked", root_, false));
    EXPECT_FALSE(libraryPaths::isWithin(sibling_ / "secret.wav", root_, false));
    // With the last argument true the root itself is accepted, but its look-alike still is not.
    EXPECT_FALSE(libraryPaths::isWithin(sibling_, root_, true));
    EXPECT_TRUE(libraryPaths::isWithin(root_, root_, true));
}

} // namespace
} // namespace zav
