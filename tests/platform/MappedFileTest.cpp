/*
 * Checks the two ways to get a file's bytes as a shared view: mapping it, or reading it into
 * memory. A mapping must outlive the replacement of its file, and the second test shows where the
 * two ways differ and where both give null.
 */
#include "platform/MappedFile.h"
#include "platform/AtomicFile.h"
#include "platform/TestRun.h"

#include <gtest/gtest.h>
#include <string>

namespace zav {
namespace {

namespace fs = std::filesystem;

// Copies the bytes, so the string stays valid after the view is gone.
std::string text(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

TEST(MappedFileTest, mapsAWholeFileThatStaysReadableAfterItIsReplaced) {
    const fs::path folder = testRunFolder() / "mapped";
    fs::create_directories(folder);
    const fs::path file = folder / "cache.bin";
    writeFileAtomically(file, "first version");

    const std::shared_ptr<const MappedFile> mapped = MappedFile::map(file);
    ASSERT_NE(mapped, nullptr);
    EXPECT_TRUE(mapped->isMapped());
    // A save writes a new file and renames it over the old one: the mapping keeps the bytes it had.
    writeFileAtomically(file, "second, longer version");
    EXPECT_EQ(text(mapped->bytes()), "first version");
    // Reading opens the path anew and so meets the new file. The unnamed view lives until the end
    // of this statement, long enough for its bytes to be copied.
    EXPECT_EQ(text(MappedFile::read(file)->bytes()), "second, longer version");
}

TEST(MappedFileTest, whatCannotBeMappedIsReadOrRefused) {
    const fs::path folder = testRunFolder() / "mapped-edges";
    fs::create_directories(folder);
    const fs::path empty = folder / "empty.bin";
    writeFileAtomically(empty, "");

    // (what, map gives a view, read gives a view)
    const struct {
        fs::path path;
        bool mapped;
        bool read;
    } cases[] = {
        {empty, false, true},
        {folder / "missing.bin", false, false},
        {folder, false, false},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.path.string());
        // A mapping of length zero is not possible, so the empty file gives no mapping but can
        // still be read as an empty view. A missing file and a folder give null both ways.
        EXPECT_EQ(MappedFile::map(each.path) != nullptr, each.mapped);
        const std::shared_ptr<const MappedFile> read = MappedFile::read(each.path);
        ASSERT_EQ(read != nullptr, each.read);
        // Only the empty file gets here with a view.
        if (read) {
            EXPECT_FALSE(read->isMapped());
            EXPECT_TRUE(read->bytes().empty());
        }
    }
}

} // namespace
} // namespace zav
