/*
 * Exercises UserDefaults, settings kept in memory and in a JSON object file, through its calls and
 * the bytes it leaves on disk. Apart from the check of the standard location, a test takes a path
 * of its own from freshDefaultsFile, acts on one instance, then parses the file or opens a second
 * instance on it. After a set the file is read directly; after a run of stores the test first
 * calls flush or lets the instance go out of scope. Files that could not be read are looked for
 * with setAside.
 */
#include "platform/UserDefaults.h"

#include "platform/AtomicFile.h"
#include "platform/TestRun.h"

#include <atomic>
#include <filesystem>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace zav {
namespace {

namespace fs = std::filesystem;

fs::path freshDefaultsFile() {
    // The counter gives each call its own folder, defaults-0, then defaults-1, so one test never
    // sees another's settings. The folder is only named here, not created; the first write has to
    // create it.
    static std::atomic<int> counter{0};
    return testRunFolder() / ("defaults-" + std::to_string(counter++)) / "user-defaults.json";
}

TEST(UserDefaultsTest, theStandardFileLiesInTheTestRunFolder) {
    const fs::path file = UserDefaults::standardFile();
    EXPECT_EQ(file.filename(), "user-defaults.json");
    EXPECT_EQ(file.parent_path().filename(), "ZAV Library");
    EXPECT_TRUE(file.string().starts_with(testRunFolder().string())) << file;
}

TEST(UserDefaultsTest, valuesSurviveIntoANewInstanceThroughTheFile) {
    const fs::path file = freshDefaultsFile();
    {
        // The inner scope destroys this instance before the next one opens the file, so what
        // `reread` finds can only have come through the file.
        UserDefaults defaults(file);
        EXPECT_FALSE(defaults.value("zav.library.securityScopedBookmark"));
        EXPECT_TRUE(defaults.set("zav.library.securityScopedBookmark", "data"));
        EXPECT_TRUE(defaults.set("window", nlohmann::json{{"x", 10}}));
        EXPECT_TRUE(defaults.set("gone", 1));
        EXPECT_TRUE(defaults.remove("gone"));
    }
    UserDefaults reread(file);
    EXPECT_EQ(reread.string("zav.library.securityScopedBookmark"), "data");
    // The extra parentheses keep the preprocessor from splitting the macro's arguments at the
    // comma inside the braces.
    EXPECT_EQ(reread.value("window"), (nlohmann::json{{"x", 10}}));
    EXPECT_FALSE(reread.value("gone"));
    EXPECT_FALSE(reread.string("window")) << "a value of another type is no text";
    EXPECT_TRUE(nlohmann::json::parse(readFile(file)).is_object());
}

// A value JSON cannot hold never stops a later save: numbers that are not finite are refused, text that
// is not UTF-8 is written with U+FFFD.
TEST(UserDefaultsTest, aValueJsonCannotHoldNeverStopsALaterSave) {
    const fs::path file = freshDefaultsFile();
    {
        UserDefaults defaults(file);
        const double infinity = std::numeric_limits<double>::infinity();
        // The last two values hide the bad number inside an object and an array, so a check of the
        // top-level value alone would let them through.
        for (const nlohmann::json& bad :
             {nlohmann::json(std::nan("")), nlohmann::json(infinity), nlohmann::json{{"volume", -infinity}},
              nlohmann::json::array({1, std::nan("")})}) {
            EXPECT_FALSE(defaults.set("bad", bad)) << bad.dump();
            EXPECT_FALSE(defaults.value("bad"));
        }
        // 0xE9 opens a three-byte UTF-8 sequence and nothing follows it, so that one byte becomes
        // one U+FFFD in the file. Unlike the numbers above, the value is accepted.
        EXPECT_TRUE(defaults.set("name", std::string("caf\xE9")));
        EXPECT_TRUE(defaults.set("later", 1.5));
    }
    UserDefaults reread(file);
    EXPECT_EQ(reread.value("later"), nlohmann::json(1.5));
    EXPECT_EQ(reread.string("name"), "caf\uFFFD");
}

// The files beside `file` that hold an unreadable earlier version of it.
std::vector<fs::path> setAside(const fs::path& file) {
    std::vector<fs::path> found;
    // The iterator throws if the folder does not exist, so call this only once something has been
    // written beside `file`.
    for (const auto& entry : fs::directory_iterator(file.parent_path())) {
        if (entry.path().filename().string().starts_with(file.filename().string() + ".unreadable-")) {
            found.push_back(entry.path());
        }
    }
    return found;
}

TEST(UserDefaultsTest, aFileThatDoesNotReadIsKeptAsideAndTheDefaultsStartEmpty) {
    // Saving a setting must never replace settings we merely failed to read.
    for (const std::string text : {"[1,2]", "{broken", "\"text\"", "\xFF\xFE{}", "{\"a\": 1} trailing"}) {
        const fs::path file = freshDefaultsFile();
        writeFileAtomically(file, text);
        UserDefaults defaults(file);
        EXPECT_FALSE(defaults.value("anything")) << text;
        EXPECT_TRUE(defaults.set("key", true));
        // The new file holds the one new key and nothing salvaged from the old text, not even the
        // "a" of the last case.
        EXPECT_EQ(nlohmann::json::parse(readFile(file)), (nlohmann::json{{"key", true}})) << text;
        const auto kept = setAside(file);
        // Exactly one copy is expected, although the file is first read and then written. The
        // check must be an ASSERT because kept[0] is used next.
        ASSERT_EQ(kept.size(), 1u) << text;
        EXPECT_EQ(readFile(kept[0]), text);
        // "<name>.unreadable-YYYYMMDDTHHMMSSZ"
        const std::string stamp = kept[0].filename().string().substr(file.filename().string().size() + 12);
        EXPECT_EQ(stamp.size(), 16u) << stamp;
        // The date takes indexes 0 to 7, so the T stands at 8; with six digits of time and the Z
        // that makes 16 characters.
        EXPECT_EQ(stamp[8], 'T');
        EXPECT_EQ(stamp.back(), 'Z');
    }
    for (const std::string text : {"", " \n"}) {
        const fs::path file = freshDefaultsFile();
        writeFileAtomically(file, text);
        UserDefaults defaults(file);
        EXPECT_TRUE(defaults.set("key", true));
        EXPECT_TRUE(setAside(file).empty()) << "an empty file holds nothing to keep";
    }
}

TEST(UserDefaultsTest, aFileThatCanNeitherBeReadNorSetAsideIsNeverWrittenOver) {
    // A name so long that the set-aside name exceeds the 255 bytes a file name may have.
    const fs::path file = freshDefaultsFile().parent_path() / (std::string(240, 'd') + ".json");
    writeFileAtomically(file, "{broken");
    UserDefaults defaults(file);
    EXPECT_FALSE(defaults.set("key", true));
    // A false from set therefore has two meanings: a value JSON cannot hold is not kept at all,
    // while one that could not be written still answers for this instance.
    EXPECT_EQ(defaults.value("key"), nlohmann::json(true)) << "kept for this run";
    EXPECT_EQ(readFile(file), "{broken");
}

TEST(UserDefaultsTest, theFileIsTheUsersAlone) {
    const fs::path file = freshDefaultsFile();
    writeFileAtomically(file, "{}");
    // The file starts out readable by group and others, so the test fails if a save carries the
    // old permissions over to the new file.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
    UserDefaults defaults(file);
    EXPECT_TRUE(defaults.set("key", 1));
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::mask,
              fs::perms::owner_read | fs::perms::owner_write);
}

// Four threads set 20 distinct keys each, k0-0 to k3-19, hence 80. If a save made from an older
// state landed after a newer one, the file would end up short of keys. There is no flush before
// reading, so each set must have reached the file by the time it returns.
TEST(UserDefaultsTest, concurrentWritersLoseNoKey) {
    const fs::path file = freshDefaultsFile();
    UserDefaults defaults(file);
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([&defaults, t] {
            for (int i = 0; i < 20; ++i) {
                defaults.set("k" + std::to_string(t) + "-" + std::to_string(i), i);
            }
        });
    }
    for (auto& writer : writers) {
        writer.join();
    }
    EXPECT_EQ(nlohmann::json::parse(readFile(file)).size(), 80u);
}

// A store is kept in memory at once and written by the writer thread; mixed with immediate sets, the file
// ends with the newest values, and a store's refused value is refused as a set's is.
TEST(UserDefaultsTest, storesAreReadAtOnceAndWrittenInOrderWithSets) {
    const fs::path file = freshDefaultsFile();
    {
        UserDefaults defaults(file);
        EXPECT_FALSE(defaults.store("bad", std::nan("")));
        EXPECT_FALSE(defaults.value("bad"));
        for (int i = 0; i < 50; ++i) {
            EXPECT_TRUE(defaults.store("frame", nlohmann::json{{"x", i}}));
            EXPECT_EQ(defaults.value("frame"), (nlohmann::json{{"x", i}}));
            // A set falls on i = 0, 7, 14 and so on up to 49, so immediate writes overlap with
            // stores that may still be waiting. The last round does both, which is why "frame" and
            // "split" both end at 49.
            if (i % 7 == 0) {
                EXPECT_TRUE(defaults.set("split", i));
            }
        }
        // Stores are written on another thread; without this wait the file could still hold an
        // earlier frame.
        defaults.flush();
        const nlohmann::json written = nlohmann::json::parse(readFile(file));
        EXPECT_EQ(written.value("frame", nlohmann::json()), (nlohmann::json{{"x", 49}}));
        // The fallback -1 is never set by the loop, so a missing key shows up as a plain mismatch.
        EXPECT_EQ(written.value("split", -1), 49);
        EXPECT_FALSE(written.contains("bad"));
        // A store just before the defaults go is written all the same.
        EXPECT_TRUE(defaults.store("last", true));
    }
    // No flush came before this point: destroying the first instance has to leave the pending
    // store where a new instance finds it.
    UserDefaults reread(file);
    EXPECT_EQ(reread.value("last"), nlohmann::json(true));
    EXPECT_EQ(reread.value("frame"), (nlohmann::json{{"x", 49}}));
}

} // namespace
} // namespace zav
