// Copies into the library as the person's folders see them: an import killed at any moment leaves nothing
// the next start does not take away, however soon that start comes, and a finished copy has the person's
// file mode, not its source's.
#include "KilledCopy.h"
#include "LibraryFilesFixture.h"
#include "ScopedUmask.h"
#include "platform/StateFiles.h"
#include "storage/app/ApplicationFolders.h"
#include "storage/files/LibraryFileCopy.h"

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <random>
#include <string>
#include <utility>

namespace zav::testing_files {
namespace {

class LibraryCopiesKilled : public LibraryFilesTest {
protected:
    void SetUp() override { ASSERT_TRUE(prepareApplicationFolders()); }

    // Partial copies below `folder`, and the other files there.
    struct Found {
        test::Contents partials;
        std::vector<fs::path> others;
    };
    static Found lookIn(const fs::path& folder) {
        Found found;
        for (const fs::path& file : test::contentsOf(folder).paths) {
            if (isPartialCopyName(file.filename().string())) {
                ++found.partials.files;
                found.partials.bytes += fs::file_size(file);
                found.partials.paths.push_back(file);
            } else {
                found.others.push_back(file);
            }
        }
        return found;
    }
};

// Twenty imports killed at random moments, then a start at once (the leftovers are dated now, well within
// the minute the library's own sweep waits for): no partial copy is left in Imports, and every copy that
// has its name is whole.
TEST_F(LibraryCopiesKilled, aStartRightAfterTwentyKilledImportsLeavesNoPartialCopy) {
    const fs::path pack = outside / "Harbour";
    constexpr std::size_t kSoundBytes = 3000000;
    std::mt19937 random(11);
    for (const char* name : {"Gull.wav", "Rope.wav", "Horn.wav", "Waves/Surf.wav"}) {
        std::string bytes(kSoundBytes, '\0');
        for (char& byte : bytes) {
            byte = static_cast<char>(random());
        }
        write(pack / name, bytes);
    }
    const fs::path imports = library / "Imports";
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(LibraryStore::importFolder(pack, library).imported, 4);
    const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    fs::remove_all(imports);

    std::uniform_int_distribution<long long> moment(0, whole.count() * 5 / 4);
    for (int round = 0; round < 20; ++round) {
        ASSERT_TRUE(test::killWriter([&] { LibraryStore::importFolder(pack, library); }, {},
                                     std::chrono::microseconds(moment(random))));
    }
    const Found before = lookIn(imports);
    for (const fs::path& partial : before.partials.paths) {
        fs::last_write_time(partial, fs::file_time_type::clock::now());
    }
    std::cout << "imports, before the start: " << before.partials.files << " partial copies ("
              << before.partials.bytes << " bytes) and " << before.others.size() << " whole copies in Imports\n";
    EXPECT_GT(before.partials.files, 0u) << "the kills left nothing to clean up: they all missed the copies";

    ASSERT_TRUE(prepareApplicationFolders());
    const Found after = lookIn(imports);
    std::cout << "imports, after the start: " << after.partials.files << " partial copies ("
              << after.partials.bytes << " bytes) and " << after.others.size() << " whole copies\n";
    EXPECT_EQ(after.partials.files, 0u);
    EXPECT_EQ(after.others, before.others) << "every named copy is kept";
    for (const fs::path& copy : after.others) {
        EXPECT_EQ(fs::file_size(copy), kSoundBytes) << "a copy has its name only once whole: " << copy;
    }
    EXPECT_TRUE(fs::is_empty(partialFileJournalFolder())) << "no note outlives its writer";
}

// A copy into the library is the person's new file: 0666 less their umask, whatever the source's mode
// (executable bits included), by every way a copy is made.
TEST_F(LibraryCopiesKilled, copiesFollowTheUmaskNotTheSource) {
    const struct {
        mode_t source;
        mode_t mask;
        mode_t expected;
    } cases[] = {{0644, 077, 0600}, {0600, 022, 0644}, {0755, 022, 0644}, {0600, 002, 0664}, {0666, 027, 0640}};
    int round = 0;
    for (const auto& item : cases) {
        const test::ScopedUmask umask(item.mask);
        const std::string folder = "Modes " + std::to_string(round++);
        const fs::path source = outside / folder / "Sound.wav";
        write(source, "RIFF");
        fs::permissions(source, static_cast<fs::perms>(item.source));

        ASSERT_TRUE(copyFileExclusive(source, library / (folder + ".wav")));
        EXPECT_EQ(test::permissionBits(library / (folder + ".wav")), item.expected) << "copied, umask " << item.mask;
        bool offered = false;
        const std::string free = copyFileUnderFreeName(source, library, [&]() -> std::optional<std::string> {
            return std::exchange(offered, true) ? std::nullopt : std::optional(folder + " free.wav");
        });
        EXPECT_EQ(test::permissionBits(library / free), item.expected) << "under a free name, umask " << item.mask;
        ASSERT_EQ(LibraryStore::importFolder(outside / folder, library).imported, 1);
        EXPECT_EQ(test::permissionBits(library / "Imports" / folder / "Sound.wav"), item.expected)
            << "imported, umask " << item.mask;
        EXPECT_EQ(test::permissionBits(source), item.source) << "the source is left as it was";
    }
}

} // namespace
} // namespace zav::testing_files
