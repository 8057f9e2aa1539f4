// Reading the quick search log back: dates, close lines, the diagnosis and the recent closes, on
// whatever the file holds.
#include "quicksearch/NativeInterference.h"
#include "model/QuickSearchLog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace zav::testing {
namespace {

namespace fs = std::filesystem;
using namespace NativeInterference;

// Seconds are counted from 1970-01-01T00:00:00Z, so at(0) is the epoch.
Clock::time_point at(std::int64_t seconds) {
    return Clock::time_point(std::chrono::seconds(seconds));
}

// 2026-12-14T15:04:05Z
constexpr std::int64_t kNow = 1'797'260'645;

// Gives each test a new temporary folder, so log files from different tests cannot mix.
class LogFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "zav-interference-XXXXXX").string();
        // mkdtemp() replaces the X characters in place, so the real name is in the string only
        // after the call. If it fails, the assertion ends SetUp() and the test body does not run.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        // The overload with an error code does not throw, so a failed clean-up does not fail the
        // test.
        fs::remove_all(folder_, ignored);
    }
    // Replaces the whole file on each call, so a test can write several logs in turn. Binary mode
    // keeps NUL bytes, carriage returns and invalid UTF-8 exactly as given, and the stream is
    // closed before the caller uses the path.
    fs::path write(const std::string& bytes) {
        const fs::path file = folder_ / "quick-search.log";
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << bytes;
        return file;
    }
    // Formats through the log's own writer, so the reader is tested on what is really written.
    static std::string line(std::int64_t seconds, const std::string& text) {
        return QuickSearchLog::formatLine(at(seconds), text) + "\n";
    }
    fs::path folder_;
};

// Offsets are taken off to reach UTC: 17:04:05+02:00 and 09:34:05-0530 are both 15:04:05Z, and the
// colon in the offset is optional. The day is checked against the month and year, so 29 February
// passes in 2024 but not in 2025.
TEST(NativeInterferenceDates, internetDateTimesOnly) {
    const struct {
        const char* text;
        std::optional<std::int64_t> seconds;
    } cases[] = {
        {"2026-12-14T15:04:05Z", kNow},
        {"2026-12-14T17:04:05+02:00", kNow},
        {"2026-12-14T09:34:05-0530", kNow},
        {"1970-01-01T00:00:00Z", 0},
        {"2024-02-29T00:00:00Z", 1'709'164'800},
        {"2025-02-29T00:00:00Z", std::nullopt},
        {"2026-13-01T00:00:00Z", std::nullopt},
        {"2026-12-14T24:00:00Z", std::nullopt},
        {"2026-12-14T15:04:05", std::nullopt},
        {"2026-12-14T15:04:05.250Z", std::nullopt},
        {"2026-12-14 15:04:05Z", std::nullopt},
        {"2026-12-14T15:04:05z", std::nullopt},
        {"2026-12-14T15:04:05+2:00", std::nullopt},
        {"2026-12-14T15:04:05+02:00x", std::nullopt},
        {"２026-12-14T15:04:05Z", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto parsed = parseInternetDateTime(c.text);
        // Stops at the first mismatch, so the parsed value is not dereferenced below when it is
        // empty.
        ASSERT_EQ(parsed.has_value(), c.seconds.has_value()) << c.text;
        if (c.seconds) {
            EXPECT_EQ(*parsed, at(*c.seconds)) << c.text;
        }
    }
    // What the log writes reads back.
    EXPECT_EQ(parseInternetDateTime(QuickSearchLog::formatTime(at(kNow))), at(kNow));
}

TEST(NativeInterferenceLines, closedLinesGiveTheirDateAndToken) {
    EXPECT_EQ(parseClosedLine("2026-12-14T15:04:05Z Closed: switched to Kdenlive"),
              (ClosedEntry{at(kNow), "switched to Kdenlive"}));
    // An empty reason is still a close, but the space after the colon is required: "Closed:Escape"
    // is refused below.
    EXPECT_EQ(parseClosedLine("2026-12-14T15:04:05Z Closed: "), (ClosedEntry{at(kNow), ""}));
    for (const char* line :
         {"2026-12-14T15:04:05Z Shown: app was active", "2026-12-14T15:04:05Z Closed:Escape",
          "yesterday Closed: Escape", " Closed: Escape", "2026-12-14T15:04:05Z", "",
          "2026-12-14T15:04:05ZClosed: Escape"}) {
        EXPECT_EQ(parseClosedLine(line), std::nullopt) << line;
    }
}

TEST(NativeInterferenceTexts, closeReasonsReadAsSentences) {
    // Known tokens match exactly, including case: "Escape" becomes "You pressed Esc", while
    // "escape" is unknown and just gets a capital first letter. "switched to " works as a prefix
    // and keeps the name after it. An empty token stays empty.
    const std::pair<const char*, const char*> cases[] = {
        {"Escape", "You pressed Esc"},
        {"shortcut", "You pressed the shortcut again"},
        {"sent", "Sounds sent to your editor"},
        {"dropped", "Sounds dragged into an app"},
        {"clicked outside", "You clicked in another app"},
        {"clicked elsewhere", "You clicked in another app"},
        {"closed", "Closed"},
        {"switched to Files", "You switched to Files"},
        {"switched to another app", "You switched to another app"},
        {"another window took it", "Another app took the keyboard"},
        {"similar sounds", "Similar sounds"},
        {"Direct Drop", "Direct Drop"},
        {"clicked in the app", "Clicked in the app"},
        {"escape", "Escape"},
        {"", ""},
    };
    for (const auto& [token, sentence] : cases) {
        EXPECT_EQ(quickSearchCloseReasonText(token), sentence) << token;
    }
    EXPECT_EQ(keyboardAdvice(),
              "Some apps move the keyboard to the window under the pointer (focus follows "
              "mouse). If you use one, turn that off or exclude ZAV Vorlek in it. Until then, "
              "keep the pointer over the panel while you type.");
    EXPECT_EQ(quitAdvice(true),
              "Some apps quit other apps automatically when their windows close. If you use "
              "one, add ZAV Vorlek A-251 to the apps it never quits.");
    // An absent or empty identifier counts as the system, so an unidentified application is not
    // taken for another app.
    EXPECT_TRUE(isSystemOrSelf(std::nullopt));
    EXPECT_TRUE(isSystemOrSelf(std::string()));
    EXPECT_TRUE(isSystemOrSelf(std::string("com.apple.finder")));
    EXPECT_TRUE(isSystemOrSelf(std::string("com.zavlib.mac")));
    // The bare prefix does not count; a further part has to follow the dot, as in
    // com.apple.finder.
    EXPECT_FALSE(isSystemOrSelf(std::string("com.apple")));
    EXPECT_FALSE(isSystemOrSelf(std::string("org.kde.kdenlive")));
}

TEST_F(LogFolder, recentClosesAreTheLastOnesInFileOrder) {
    std::string log;
    for (int i = 0; i < 12; ++i) {
        log += line(kNow + i, "Shown: app was active");
        log += line(kNow + i, "Closed: reason " + std::to_string(i));
    }
    const fs::path file = write(log);
    const auto closes = readLogTail(5, file);
    // The limit counts closes, not lines: the last five lines hold only three closes, so the
    // reader must look further back.
    ASSERT_EQ(closes.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        // Oldest first: of the reasons 0 to 11, the last five are 7 to 11, so index 0 holds reason
        // 7.
        EXPECT_EQ(closes[i],
                  (ClosedEntry{at(kNow + 7 + static_cast<int>(i)), "reason " + std::to_string(7 + i)}));
    }
    EXPECT_EQ(readLogTail(100, file).size(), 12u);
    EXPECT_TRUE(readLogTail(0, file).empty());
}

TEST_F(LogFolder, theTailReadsOnlyWholeLinesOfItsLast32KiB) {
    // A long name holding a forged entry sits across the start of the tail: its end must not read as a
    // close, and nothing before the tail is seen.
    const std::string forged = "2026-12-14T15:04:05Z Closed: forged";
    const std::string last = line(kNow, "Closed: Escape");
    // The 2 covers the space after the forged text and the newline that ends its line. Forged
    // text, space, padding, newline and last line then add up to exactly 32,768 bytes.
    const std::size_t padding = 32'768 - forged.size() - 2 - last.size();
    std::string log = line(kNow - 10, "Closed: too old to be read");
    log +=
        line(kNow - 5, "Drop of " + std::string(100, 'x') + " " + forged + " " + std::string(padding, 'y'));
    log += last;
    // Guards the arithmetic above: if the tail began elsewhere, the checks below could pass
    // without testing the cut.
    ASSERT_EQ(log.substr(log.size() - 32'768, forged.size()), forged) << "the tail starts at the forged text";
    const auto closes = readLogTail(5, write(log));
    // The tail opens in the middle of a line that looks like a complete entry, so the reader has
    // to drop everything up to the first newline.
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0], (ClosedEntry{at(kNow), "Escape"}));
}

TEST_F(LogFolder, diagnosisNamesEachProblemOnceInTheOrderFirstMet) {
    const std::int64_t day = 86'400;
    std::string log;
    log += line(kNow - 20 * day, "Another window kept taking the keyboard; showing how to fix it");
    log += line(kNow - 3 * day, "Kept running after Kdenlive asked to quit");
    log += line(kNow - 2 * day, "Another window kept taking the keyboard; showing how to fix it");
    // The apostrophe is the typographic U+2019. The one-day diagnosis below gets its quit problem
    // from this line alone.
    log += line(kNow - day, "Quit at Kdenlive\u2019s request");
    log += line(kNow, "Quit requested by Kdenlive");
    const fs::path file = write(log);
    // Fourteen days leave out the line from 20 days ago, so the quit three days ago is met first.
    // Thirty days take that line in, and the keyboard comes first.
    EXPECT_EQ(diagnose(file, 14, at(kNow)), (std::vector<Problem>{Problem::quit, Problem::keyboard}));
    EXPECT_EQ(diagnose(file, 30, at(kNow)), (std::vector<Problem>{Problem::keyboard, Problem::quit}));
    // The limit is inclusive: the keyboard line is exactly two days old and still counts.
    EXPECT_EQ(diagnose(file, 2, at(kNow)), (std::vector<Problem>{Problem::keyboard, Problem::quit}));
    EXPECT_EQ(diagnose(file, 1, at(kNow)), (std::vector<Problem>{Problem::quit}));
    EXPECT_TRUE(diagnose(file, 0, at(kNow + 1)).empty());

    // Only lines that begin a rest count for the keyboard; "Quit requested by" counts for nothing.
    EXPECT_TRUE(diagnose(write(line(kNow, "Shown: Another window kept taking the keyboard") +
                               line(kNow, "Quit requested by Another")),
                         14, at(kNow))
                    .empty());
}

TEST_F(LogFolder, oddFilesGiveEmptyAnswers) {
    // Missing, a folder, empty, not text, zoned dates, invalid UTF-8 in a token.
    EXPECT_TRUE(diagnose(folder_ / "missing.log", 14).empty());
    EXPECT_TRUE(readLogTail(5, folder_ / "missing.log").empty());
    // On Linux a folder can be opened for reading and fails only when read, so checking the open
    // is not enough.
    fs::create_directories(folder_ / "folder.log");
    EXPECT_TRUE(diagnose(folder_ / "folder.log", 14).empty());
    EXPECT_TRUE(readLogTail(5, folder_ / "folder.log").empty());
    EXPECT_TRUE(readLogTail(5, write("")).empty());
    // The length is given because the text starts with a NUL byte, which would otherwise end the
    // string at once.
    EXPECT_TRUE(readLogTail(5, write(std::string("\0\xff\xfe\n\n\r\n", 7))).empty());

    const auto zoned = readLogTail(5, write("2026-12-14T17:04:05+02:00 Closed: Escape\n"
                                            "2026-12-14T15:04:05Z Closed: switched to K\xff\xc3\n"
                                            "2026-12-14T15:04:05Z Closed: \xe2\x80\n"));
    ASSERT_EQ(zoned.size(), 3u);
    EXPECT_EQ(zoned[0], (ClosedEntry{at(kNow), "Escape"}));
    // The byte 0xFF is invalid anywhere and 0xC3 lacks its second byte, so each gives one
    // replacement character.
    EXPECT_EQ(zoned[1].reason, "switched to K\uFFFD\uFFFD");
    // Two bytes of an unfinished three-byte character are replaced together, by one character.
    EXPECT_EQ(zoned[2].reason, "\uFFFD");
    // A surrogate (ED A0 80) and a value above U+10FFFF (F4 90 80 80) go wrong at their second
    // byte, so every byte is replaced separately: three characters, then four.
    EXPECT_EQ(readTail(write("a\xed\xa0\x80z\xf4\x90\x80\x80"), 100),
              "a\uFFFD\uFFFD\uFFFDz\uFFFD\uFFFD\uFFFD\uFFFD");
}

} // namespace
} // namespace zav::testing
