/*
 * Moves real files, folders and links into trash folders made for the tests and checks both halves
 * of each result: the item under files/ and its record under info/. Each fixture test works in a
 * fresh folder, with the items in library and the trash in data/Trash, which moveToTrash has to
 * create unless the test does. Most calls name that trash; one leaves it out to check the default,
 * and one works on a second file system, whose own trash must be used. Paths in the records are
 * compared in their percent-encoded form.
 */
#include "platform/Trash.h"

#include "platform/AtomicFile.h"
#include "platform/TestRun.h"

#include <algorithm>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <set>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zav {
namespace {

namespace fs = std::filesystem;

// Uses the same layout as DeletionDate. All fields have a fixed width and run from year to second,
// so comparing the strings compares the times.
std::string localNow() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

// With an error code the iterator of an unreadable or missing folder is simply at its end, so an
// empty set means either no entries or no folder.
std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// The Path and DeletionDate lines of a .trashinfo, after checking its shape.
struct TrashInfo {
    // Still percent-encoded, as it stands in the file.
    std::string path;
    std::string date;
};

TrashInfo readTrashInfo(const fs::path& file) {
    const std::string text = readFile(file);
    const std::string head = "[Trash Info]\nPath=";
    EXPECT_EQ(text.rfind(head, 0), 0u) << text;
    // A line break inside a path is encoded as %0A, so the first match is the real line and not
    // part of a name.
    const auto dateAt = text.find("\nDeletionDate=");
    EXPECT_NE(dateAt, std::string::npos) << text;
    EXPECT_EQ(text.back(), '\n');
    TrashInfo info;
    info.path = text.substr(head.size(), dateAt - head.size());
    // The marker "\nDeletionDate=" has 14 characters, and the final line break is one more, hence
    // 15: a date of 19 characters leaves 34 after dateAt, and 34 - 15 = 19.
    info.date = text.substr(dateAt + 14, text.size() - dateAt - 15);
    return info;
}

class TrashTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The static counter gives each test of the process its own folder; anything left there is
        // removed before use.
        root_ = testRunFolder() / ("trash-test-" + std::to_string(counter_++));
        fs::remove_all(root_);
        fs::create_directories(root_ / "library");
        trash_ = root_ / "data" / "Trash";
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    // Can be called again with the same path after the item was trashed, as missing parent folders
    // are created anew.
    fs::path write(const fs::path& relative, std::string_view content) {
        const fs::path path = root_ / "library" / relative;
        fs::create_directories(path.parent_path());
        writeFileAtomically(path, content);
        return path;
    }

    static inline int counter_ = 0;
    fs::path root_;
    fs::path trash_;
};

// Encoding works byte by byte: "ä" is C3 A4 in UTF-8 and becomes %C3%A4, and bytes that are not
// valid UTF-8 pass through the same way. The percent sign itself becomes %25, so decoding stays
// unambiguous.
TEST(TrashInfoText, pathsArePercentEncodedExceptUnreservedCharactersAndSlashes) {
    const std::pair<std::string, std::string> cases[] = {
        {"/home/ann/Sounds/door.wav", "/home/ann/Sounds/door.wav"},
        {"/a b/c d.wav", "/a%20b/c%20d.wav"},
        {"/Klänge/naïve.ogg", "/Kl%C3%A4nge/na%C3%AFve.ogg"},
        {"/100%/x?y#z&a=b;c", "/100%25/x%3Fy%23z%26a%3Db%3Bc"},
        {"/-._~AZaz09", "/-._~AZaz09"},
        {"/line\nbreak\tand\x7f", "/line%0Abreak%09and%7F"},
        {std::string("/bad\xff\xfe"), "/bad%FF%FE"},
        {"relative/path [1](2)+!*'", "relative/path%20%5B1%5D%282%29%2B%21%2A%27"},
    };
    for (const auto& [raw, encoded] : cases) {
        EXPECT_EQ(encodeTrashInfoPath(raw), encoded) << raw;
    }
}

TEST(TrashInfoText, holdsTheGroupPathAndLocalDeletionDate) {
    std::tm time{};
    time.tm_year = 2024 - 1900;
    // Months count from zero, so 1 must print as 02; the single digits below must be padded as
    // well.
    time.tm_mon = 1;
    time.tm_mday = 9;
    time.tm_hour = 7;
    time.tm_min = 5;
    time.tm_sec = 3;
    // The path arrives already encoded and is written as it is; encoding it again would turn %20
    // into %2520.
    EXPECT_EQ(trashInfoText("/a%20b.wav", time),
              "[Trash Info]\nPath=/a%20b.wav\nDeletionDate=2024-02-09T07:05:03\n");
}

TEST_F(TrashTest, aTestRunTrashesIntoItsOwnFolder) {
    // With no trash named, items go to this folder inside the test run's own, never to the user's
    // real trash.
    EXPECT_EQ(homeTrashFolder(), testRunFolder() / "Trash");
    const fs::path file = write("run.wav", "x");
    const auto trashed = moveToTrash(file);
    EXPECT_EQ(trashed.trashedPath.parent_path(), fs::canonical(testRunFolder() / "Trash" / "files"));
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(TrashTest, movesTheItemAndWritesItsOriginAndDateFirst) {
    const fs::path file = write("Field Recordings/rain on tin #2.wav", "RIFF rain");
    const std::string before = localNow();
    const auto trashed = moveToTrash(file, trash_);
    const std::string after = localNow();

    EXPECT_FALSE(fs::exists(file));
    // The returned paths are resolved, so the expected ones go through canonical in case the test
    // folder is reached through a link.
    EXPECT_EQ(trashed.trashedPath, fs::canonical(trash_) / "files" / "rain on tin #2.wav");
    EXPECT_EQ(trashed.infoPath, fs::canonical(trash_) / "info" / "rain on tin #2.wav.trashinfo");
    EXPECT_EQ(readFile(trashed.trashedPath), "RIFF rain");

    const TrashInfo info = readTrashInfo(trashed.infoPath);
    EXPECT_EQ(info.path, encodeTrashInfoPath(fs::canonical(root_).string()) +
                             "/library/Field%20Recordings/rain%20on%20tin%20%232.wav");
    EXPECT_EQ(info.path.front(), '/') << "the home trash records absolute paths";
    // The date has whole seconds, so it may equal either bound; one fixed expected time would fail
    // whenever the second changes.
    EXPECT_GE(info.date, before);
    EXPECT_LE(info.date, after);
    EXPECT_EQ(readFile(trashed.infoPath),
              "[Trash Info]\nPath=" + info.path + "\nDeletionDate=" + info.date + "\n");

    // The empty name stands for the trash folder itself. All three must be open to their owner
    // only.
    for (const char* folder : {"", "files", "info"}) {
        EXPECT_EQ(fs::status(trash_ / folder).permissions(), fs::perms::owner_all) << folder;
    }
}

TEST_F(TrashTest, clashingNamesGetNumbersAndEachInfoPointsToItsOwnOrigin) {
    const fs::path first = write("a/door.wav", "first");
    const fs::path second = write("b/door.wav", "second");
    const fs::path third = write("c/door.wav", "third");
    const fs::path folder = root_ / "library" / "a";
    // A stray item in files/ without its info file keeps its name.
    fs::create_directories(trash_ / "files");
    writeFileAtomically(trash_ / "files" / "door 2.wav", "stray");

    const auto one = moveToTrash(first, trash_);
    const auto two = moveToTrash(second, trash_);
    const auto three = moveToTrash(third, trash_);
    const auto four = moveToTrash(folder, trash_);
    write("a/x", "");
    const auto five = moveToTrash(folder, trash_);

    EXPECT_EQ(one.trashedPath.filename(), "door.wav");
    // "door.wav" is taken and the stray holds "door 2.wav", so the number goes on to 3. A name has
    // to be free in files/ as well as in info/.
    EXPECT_EQ(two.trashedPath.filename(), "door 3.wav");
    EXPECT_EQ(three.trashedPath.filename(), "door 4.wav");
    EXPECT_EQ(four.trashedPath.filename(), "a");
    // The number goes before an extension, and at the end of a name that has none.
    EXPECT_EQ(five.trashedPath.filename(), "a 2");
    EXPECT_EQ(readFile(trash_ / "files" / "door 2.wav"), "stray");
    EXPECT_EQ(readFile(two.trashedPath), "second");
    EXPECT_EQ(readFile(three.trashedPath), "third");
    EXPECT_TRUE(fs::exists(five.trashedPath / "x"));

    const std::string library = encodeTrashInfoPath((fs::canonical(root_) / "library").string());
    EXPECT_EQ(readTrashInfo(one.infoPath).path, library + "/a/door.wav");
    EXPECT_EQ(readTrashInfo(two.infoPath).path, library + "/b/door.wav");
    EXPECT_EQ(readTrashInfo(three.infoPath).path, library + "/c/door.wav");
    EXPECT_EQ(readTrashInfo(five.infoPath).path, library + "/a");
    EXPECT_EQ(namesIn(trash_ / "info"),
              (std::set<std::string>{"door.wav.trashinfo", "door 3.wav.trashinfo", "door 4.wav.trashinfo",
                                     "a.trashinfo", "a 2.trashinfo"}));
}

TEST_F(TrashTest, aLinkIsTrashedItselfAndItsTargetStays) {
    const fs::path target = write("target.wav", "keep me");
    const fs::path link = root_ / "library" / "link.wav";
    fs::create_symlink(target, link);
    const auto trashed = moveToTrash(link, trash_);
    EXPECT_TRUE(fs::is_symlink(trashed.trashedPath));
    EXPECT_EQ(readFile(target), "keep me");
    // Only the parent folder is resolved. Calling canonical on the link would give target.wav, and
    // the record has to name the link.
    EXPECT_EQ(readTrashInfo(trashed.infoPath).path,
              encodeTrashInfoPath((fs::canonical(root_) / "library" / "link.wav").string()));
}

TEST_F(TrashTest, aLongNameIsShortenedInTheTrashButRecordedWhole) {
    std::string name;
    while (name.size() < 240) {
        name += "ä"; // two bytes each: the cut must not split one
    }
    // The loop stops at 240 bytes, so the name has 244. With the 10 bytes of ".trashinfo" that
    // makes 254, just under the usual limit of 255, but a number such as " 2" would make 256, so
    // the second name has to be cut.
    name += ".wav";
    const fs::path file = write(name, "long");
    const auto first = moveToTrash(file, trash_);
    write(name, "long again");
    const auto second = moveToTrash(file, trash_);
    for (const auto& trashed : {first, second}) {
        EXPECT_LE(trashed.infoPath.filename().string().size(), 255u);
        EXPECT_EQ(trashed.trashedPath.extension(), ".wav");
        EXPECT_EQ(readTrashInfo(trashed.infoPath).path,
                  encodeTrashInfoPath((fs::canonical(root_) / "library" / name).string()));
    }
    EXPECT_NE(first.trashedPath, second.trashedPath);
    EXPECT_EQ(readFile(second.trashedPath), "long again");
}

TEST_F(TrashTest, refusalsLeaveEverythingAsItWas) {
    const fs::path kept = write("kept.wav", "k");
    EXPECT_THROW(moveToTrash(root_ / "library" / "missing.wav", trash_), fs::filesystem_error);
    EXPECT_THROW(moveToTrash(root_ / "library" / "no folder" / "x.wav", trash_), fs::filesystem_error);
    EXPECT_THROW(moveToTrash("/", trash_), fs::filesystem_error);
    const auto trashed = moveToTrash(kept, trash_);
    // Nothing already in the trash, and not the trash itself or a folder holding it.
    EXPECT_THROW(moveToTrash(trashed.trashedPath, trash_), fs::filesystem_error);
    EXPECT_THROW(moveToTrash(trash_, trash_), fs::filesystem_error);
    // Moving this folder would put the trash inside itself.
    EXPECT_THROW(moveToTrash(root_ / "data", trash_), fs::filesystem_error);
    // Only the one successful move has a record, so the refused ones left none behind.
    EXPECT_EQ(namesIn(trash_ / "info"), std::set<std::string>{"kept.wav.trashinfo"});
    EXPECT_TRUE(fs::exists(trashed.trashedPath));
}

TEST_F(TrashTest, aMoveThatFailsRemovesItsInfoFileAndKeepsTheItem) {
    const fs::path file = write("locked/held.wav", "held");
    const fs::path folder = file.parent_path();
    // An immutable folder refuses the rename even to the superuser; it needs a file system and rights
    // that allow setting the flag.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
        ::close(fd);
        GTEST_SKIP() << "the file system keeps no inode flags";
    }
    // Adds the one flag and keeps the others; the saved value is written back after the attempt.
    const int locked = flags | FS_IMMUTABLE_FL;
    if (::ioctl(fd, FS_IOC_SETFLAGS, &locked) != 0) {
        ::close(fd);
        GTEST_SKIP() << "no right to make a folder immutable here";
    }
    // Nothing between setting and clearing the flag may leave the test, so this is an EXPECT and
    // not an ASSERT. A folder left immutable could not be removed by TearDown.
    EXPECT_THROW(moveToTrash(file, trash_), fs::filesystem_error);
    ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    ::close(fd);
    EXPECT_EQ(readFile(file), "held");
    // The record is written before the move, so a failed move has to take it back.
    EXPECT_TRUE(namesIn(trash_ / "info").empty());
    EXPECT_TRUE(namesIn(trash_ / "files").empty());
}

TEST_F(TrashTest, itemsTrashedAtTheSameTimeNeverShareAName) {
    constexpr int count = 12;
    std::vector<fs::path> files;
    for (int index = 0; index < count; ++index) {
        files.push_back(write(fs::path(std::to_string(index)) / "same.wav", std::to_string(index)));
    }
    // Sized before the threads start, so each one writes only its own slot and the vector never
    // reallocates.
    std::vector<TrashedItem> results(count);
    std::vector<std::thread> threads;
    for (int index = 0; index < count; ++index) {
        threads.emplace_back([&, index] { results[index] = moveToTrash(files[index], trash_); });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    std::set<fs::path> names;
    for (int index = 0; index < count; ++index) {
        names.insert(results[index].trashedPath);
        // Each file holds its own index, so a mix-up between two threads shows as wrong content or
        // a wrong origin even if the names differ.
        EXPECT_EQ(readFile(results[index].trashedPath), std::to_string(index));
        EXPECT_EQ(readTrashInfo(results[index].infoPath).path,
                  encodeTrashInfoPath(fs::canonical(files[index].parent_path()).string()) + "/same.wav");
    }
    EXPECT_EQ(names.size(), static_cast<std::size_t>(count));
    EXPECT_EQ(namesIn(trash_ / "info").size(), static_cast<std::size_t>(count));
}

// Items on another file system go to that volume's own trash, with paths relative to its top folder.
TEST_F(TrashTest, anotherFileSystemUsesItsOwnTrashWithRelativePaths) {
    const fs::path volume = "/dev/shm";
    struct stat volumeInfo {};
    struct stat homeInfo {};
    if (::stat(volume.c_str(), &volumeInfo) != 0 || ::stat(root_.c_str(), &homeInfo) != 0 ||
        volumeInfo.st_dev == homeInfo.st_dev || ::access(volume.c_str(), W_OK) != 0) {
        GTEST_SKIP() << "no second writable file system at " << volume;
    }
    struct stat parentInfo {};
    // A parent on another device shows that the volume is a mount point. The trash lies in the top
    // folder and the recorded paths start from there, so the test needs to know that folder.
    if (::stat(volume.parent_path().c_str(), &parentInfo) != 0 || parentInfo.st_dev == volumeInfo.st_dev) {
        GTEST_SKIP() << volume << " is not the top folder of its file system";
    }
    const std::string uid = std::to_string(::getuid());
    const fs::path ownTrash = volume / (".Trash-" + uid);
    const fs::path sharedTrash = volume / ".Trash";
    // Must come before the cleanup object exists: its destructor deletes both trash folders, and
    // one that was there before belongs to the user.
    if (fs::exists(ownTrash) || fs::exists(sharedTrash)) {
        GTEST_SKIP() << "the volume already has a trash; not touching it";
    }
    // The spaces make the folder name need encoding, and the process id keeps runs at the same
    // time apart.
    const fs::path folder = volume / ("zav trash test " + std::to_string(::getpid()));
    fs::create_directories(folder);
    struct Cleanup {
        std::vector<fs::path> paths;
        // Runs on every way out of the test, including a failed ASSERT or an exception. The error
        // code keeps remove_all from throwing in a destructor, and paths that were never created
        // are no error.
        ~Cleanup() {
            std::error_code ignored;
            for (const auto& path : paths) {
                fs::remove_all(path, ignored);
            }
        }
    } cleanup{{folder, ownTrash, sharedTrash}};

    writeFileAtomically(folder / "a sound.wav", "one");
    const auto first = moveToTrash(folder / "a sound.wav", trash_);
    EXPECT_EQ(first.trashedPath, ownTrash / "files" / "a sound.wav");
    // The expected path has no leading slash, because it starts at the volume's top folder.
    EXPECT_EQ(readTrashInfo(first.infoPath).path,
              encodeTrashInfoPath(folder.filename().string()) + "/a%20sound.wav");
    EXPECT_EQ(fs::status(ownTrash).permissions(), fs::perms::owner_all);
    EXPECT_FALSE(fs::exists(trash_)) << "nothing went to the home trash";

    // A shared .Trash without the sticky bit is not used; with it, the user's folder inside it is.
    fs::create_directory(sharedTrash);
    // Set explicitly because the umask may have taken rights away at creation. The sticky bit is
    // then the only difference between the two moves.
    fs::permissions(sharedTrash, fs::perms::all);
    writeFileAtomically(folder / "b.wav", "two");
    EXPECT_EQ(moveToTrash(folder / "b.wav", trash_).trashedPath, ownTrash / "files" / "b.wav");
    fs::permissions(sharedTrash, fs::perms::all | fs::perms::sticky_bit);
    writeFileAtomically(folder / "c.wav", "three");
    const auto third = moveToTrash(folder / "c.wav", trash_);
    EXPECT_EQ(third.trashedPath, sharedTrash / uid / "files" / "c.wav");
    EXPECT_EQ(readTrashInfo(third.infoPath).path, encodeTrashInfoPath(folder.filename().string()) + "/c.wav");
}

} // namespace
} // namespace zav
