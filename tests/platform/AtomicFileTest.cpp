/*
 * Checks on real files that writeFileAtomically either replaces a file completely or leaves the
 * old one as it was, and that readFile gives back the exact bytes. The failure tests provoke an
 * error from the system, then look at the error's code and path, the old content, and the folder's
 * listing. Each test works in a folder named after itself, which SetUp empties and TearDown
 * removes.
 */
#include "platform/AtomicFile.h"
#include "platform/TestRun.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zav {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ =
            testRunFolder() / "atomic" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Leftovers of a run that ended early would otherwise show up in the listings the tests
        // compare.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override {
        std::error_code ignored;
        // A test that stopped while its folder was read-only would leave files that cannot be
        // deleted, so the permissions come back first. The error code overloads keep the cleanup
        // from throwing.
        fs::permissions(folder_, fs::perms::owner_all, ignored);
        fs::remove_all(folder_, ignored);
    }

    // Names in a folder, to see that no temporary file was left behind.
    static std::vector<std::string> entries(const fs::path& folder) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        // A directory iterator gives names in no set order, so they are sorted for comparison.
        std::sort(names.begin(), names.end());
        return names;
    }

    static mode_t modeOf(const fs::path& path) {
        struct stat info {};
        EXPECT_EQ(::stat(path.c_str(), &info), 0);
        // Drops the file type and keeps the permission, set-id and sticky bits: 0100640 becomes
        // 0640.
        return info.st_mode & 07777;
    }

    fs::path folder_;
};

// Lets the test make every write past `limit` bytes fail (EFBIG), which holds for root as well.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        // By default this signal ends the process. Ignored, it lets the write return EFBIG, which
        // the code under test can report.
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved_;
        // Just the soft limit is lowered. The hard limit stays, so the destructor can raise the
        // soft one again without privileges.
        lowered.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        // The handler comes back after the limit, so no write meets the low limit with the
        // signal's default action in force.
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};

TEST_F(AtomicFileTest, writesIntoMissingFoldersAndReplacesContent) {
    const fs::path file = folder_ / "a" / "b" / "state.json";
    writeFileAtomically(file, "first");
    EXPECT_EQ(readFile(file), "first");

    // The length is given because a plain literal would end at the first zero byte, after 5 of the
    // 17 bytes.
    const std::string binary("bytes\0with\0zeros\xff", 17);
    writeFileAtomically(file, binary);
    EXPECT_EQ(readFile(file), binary);

    // Empty content must leave an empty file, not remove it.
    writeFileAtomically(file, "");
    EXPECT_EQ(readFile(file), "");
    EXPECT_EQ(entries(file.parent_path()), std::vector<std::string>{"state.json"});
}

TEST_F(AtomicFileTest, largeContentRoundTrips) {
    std::string big(3 * 1024 * 1024 + 7, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) {
        // The shifted term changes every 512 bytes, so neighbouring blocks differ and a swapped
        // one shows.
        big[i] = static_cast<char>((i * 131) ^ (i >> 9));
    }
    const fs::path file = folder_ / "big.bin";
    writeFileAtomically(file, big);
    EXPECT_EQ(readFile(file), big);
}

TEST_F(AtomicFileTest, keepsTheOldPermissionsAndGivesNewFilesTheUmaskDefault) {
    // The mask belongs to the whole process, so it is put back straight after the write. New files
    // start from 0666, and 0666 without 027 is 0640.
    const mode_t savedMask = ::umask(027);
    const fs::path fresh = folder_ / "fresh.txt";
    writeFileAtomically(fresh, "new");
    ::umask(savedMask);
    EXPECT_EQ(modeOf(fresh), 0640u);

    const fs::path secret = folder_ / "secret.txt";
    writeFileAtomically(secret, "one");
    ::chmod(secret.c_str(), 0600);
    writeFileAtomically(secret, "two");
    EXPECT_EQ(modeOf(secret), 0600u);
    EXPECT_EQ(readFile(secret), "two");
}

TEST_F(AtomicFileTest, followsASymbolicLinkAndKeepsIt) {
    const fs::path real = folder_ / "real.txt";
    const fs::path link = folder_ / "link.txt";
    writeFileAtomically(real, "old");
    // The target is relative, so it has to be resolved against the link's folder, not the working
    // directory.
    fs::create_symlink("real.txt", link);
    writeFileAtomically(link, "new");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readFile(real), "new");
}

TEST_F(AtomicFileTest, aFailedWriteLeavesTheOldFileAndNoTemporary) {
    const fs::path file = folder_ / "settings.json";
    const std::string old = "{\"kept\": true}";
    writeFileAtomically(file, old);

    const std::string bigger(64 * 1024, 'x');
    try {
        // The first 4096 bytes fit and the rest of the 65536 do not. The limit ends with the try
        // block, before the handler runs, so the checks below work without it.
        const FileSizeLimit limit(4096);
        writeFileAtomically(file, bigger);
        ADD_FAILURE() << "the write past the size limit was reported as done";
    } catch (const fs::filesystem_error& error) {
        EXPECT_EQ(error.code(), std::errc::file_too_large);
        // The error must name the file the caller asked for, not a temporary one.
        EXPECT_EQ(error.path1(), file);
        const std::string what = error.what();
        EXPECT_NE(what.find(file.string()), std::string::npos) << what;
        EXPECT_NE(what.find(std::strerror(EFBIG)), std::string::npos) << what;
    }
    EXPECT_EQ(readFile(file), old);
    EXPECT_EQ(entries(folder_), std::vector<std::string>{"settings.json"});
}

TEST_F(AtomicFileTest, cannotReplaceAFolderOrWriteBelowAFile) {
    const fs::path occupied = folder_ / "occupied";
    fs::create_directories(occupied / "inside");
    EXPECT_THROW(writeFileAtomically(occupied, "x"), fs::filesystem_error);
    EXPECT_TRUE(fs::is_directory(occupied / "inside"));
    EXPECT_EQ(entries(folder_), std::vector<std::string>{"occupied"});

    const fs::path plain = folder_ / "plain";
    writeFileAtomically(plain, "file");
    EXPECT_THROW(writeFileAtomically(plain / "child.json", "x"), fs::filesystem_error);
    EXPECT_EQ(readFile(plain), "file");
}

TEST_F(AtomicFileTest, aReadOnlyFolderRefusesTheWriteAndKeepsTheOldFile) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "permission bits do not stop root; the size-limit test covers failure for root";
    }
    const fs::path file = folder_ / "kept.txt";
    writeFileAtomically(file, "before");
    // The folder can still be listed but takes no new entries. The bits of kept.txt itself are
    // untouched, so the refusal has to come from the folder.
    fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
    try {
        writeFileAtomically(file, "after");
        ADD_FAILURE() << "a write into a read-only folder was reported as done";
    } catch (const fs::filesystem_error& error) {
        EXPECT_EQ(error.code(), std::errc::permission_denied);
        EXPECT_EQ(error.path1(), file);
    }
    fs::permissions(folder_, fs::perms::owner_all);
    EXPECT_EQ(readFile(file), "before");
    EXPECT_EQ(entries(folder_), std::vector<std::string>{"kept.txt"});
}

TEST_F(AtomicFileTest, readingAMissingFileNamesIt) {
    const fs::path missing = folder_ / "missing.json";
    try {
        (void)readFile(missing);
        ADD_FAILURE() << "a missing file was read";
    } catch (const fs::filesystem_error& error) {
        EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
        EXPECT_EQ(error.path1(), missing);
    }
}

} // namespace
} // namespace zav
