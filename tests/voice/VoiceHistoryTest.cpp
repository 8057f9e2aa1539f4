/*
 * Checks how generated voices are picked from a library snapshot, dated and sorted into history
 * rows, and which clicks and texts those rows have. The list tests pass items, marks, two revision
 * numbers and a date reader to reload(), then compare the ids from generated(). The first number
 * stands for the list and the second for the library. A separate test reads real file times from a
 * temporary folder, and the click and text rules are plain functions checked with small tables.
 */
#include "TemporaryFolder.h"
#include "voice/VoiceHistory.h"

#include <gtest/gtest.h>

#include <fstream>

namespace zav {
namespace {

// File and name are derived from the path: "Foley/Door.wav" gives "Door.wav" and "Door".
LibrarySnapshot::Item voiceItem(const std::string& id, const std::string& rel) {
    LibrarySnapshot::Item item;
    item.id = id;
    item.rel = rel;
    item.file = std::filesystem::path(rel).filename().string();
    item.name = std::filesystem::path(rel).stem().string();
    return item;
}

std::vector<std::string> idsOf(const std::vector<LibrarySnapshot::Item>& items) {
    std::vector<std::string> ids;
    for (const auto& item : items) {
        ids.push_back(item.id);
    }
    return ids;
}

using Date = std::filesystem::file_time_type;

// A date reader over fixed dates that counts its reads.
struct FixedDates {
    VoiceHistoryDates dates;
    int reads = 0;
    bool folderOpens = true;
    VoiceHistoryList::DateReader reader() {
        // The reader keeps a pointer to this object, which must outlive it. Changes to dates or
        // folderOpens therefore take effect at the next read, and the requested items are ignored.
        return [this](const std::vector<const LibrarySnapshot::Item*>&) -> std::optional<VoiceHistoryDates> {
            ++reads;
            return folderOpens ? std::optional(dates) : std::nullopt;
        };
    }
};

TEST(VoiceHistoryList, listsTheVoiceDesignerFolderAndTheSoundsMarkedTrue) {
    // Item a qualifies by its folder. Item e does not: its folder name only begins with the same
    // text. The others depend on their marks.
    const std::vector<LibrarySnapshot::Item> items = {
        voiceItem("a", "Imports/Voice Designer/Gate.wav"), voiceItem("b", "Foley/Door.wav"),
        voiceItem("c", "Foley/Marked.wav"),                voiceItem("d", "Foley/MarkedFalse.wav"),
        voiceItem("e", "Imports/Voice Designer Old/x.wav"), voiceItem("f", "Foley/Number.wav")};
    struct Case {
        const char* name;
        nlohmann::json marks;
        std::vector<std::string> listed;
    };
    // Only a map entry holding the boolean true counts, so the number 1 does not list f. Marks of
    // another JSON type are treated as no marks, which leaves the folder's own item.
    for (const Case& c : {Case{"a map", {{"c", true}, {"d", false}, {"f", 1}}, {"a", "c"}},
                          Case{"a list", nlohmann::json::array({"c", "d"}), {"a"}},
                          Case{"text", "c", {"a"}},
                          Case{"null", nullptr, {"a"}}}) {
        VoiceHistoryList list;
        FixedDates dates;
        ASSERT_TRUE(list.reload(items, &c.marks, 1, 1, dates.reader()));
        auto listed = idsOf(list.generated());
        // Order is not the subject here, so the ids are sorted before the comparison.
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, c.listed) << c.name;
    }
    VoiceHistoryList absent;
    // Null marks and an empty date reader are both accepted.
    absent.reload(items, nullptr, 1, 1, {});
    EXPECT_EQ(idsOf(absent.generated()), std::vector<std::string>{"a"});
}

TEST(VoiceHistoryList, newestFirstThenBySoundIdWithUndatedSoundsLast) {
    const Date base = Date::clock::now();
    FixedDates dates;
    // Items a and b share a date, so their ids decide. Item z has the smallest possible date and y
    // has none; both count as undated and are ordered by id behind the dated ones.
    dates.dates = {{"b", base}, {"a", base}, {"c", base + std::chrono::hours(1)}, {"z", Date::min()}};
    const std::vector<LibrarySnapshot::Item> items = {
        voiceItem("z", "Imports/Voice Designer/z.wav"), voiceItem("b", "Imports/Voice Designer/b.wav"),
        voiceItem("y", "Imports/Voice Designer/y.wav"), voiceItem("a", "Imports/Voice Designer/a.wav"),
        voiceItem("c", "Imports/Voice Designer/c.wav")};
    VoiceHistoryList list;
    list.reload(items, nullptr, 1, 1, dates.reader());
    EXPECT_EQ(idsOf(list.generated()), (std::vector<std::string>{"c", "a", "b", "y", "z"}));
    // Rows count from zero in the sorted order c, a, b, y, z. An unknown id gives no row.
    EXPECT_EQ(list.rowOf("y"), 3);
    EXPECT_FALSE(list.rowOf("q"));

    // A folder that cannot be opened leaves every row undated: ordered by id.
    dates.folderOpens = false;
    // Both revisions move, so the dates are asked for again. The failed read must also discard the
    // dates known from the first load, or c would stay on top.
    list.reload(items, nullptr, 2, 2, dates.reader());
    EXPECT_EQ(idsOf(list.generated()), (std::vector<std::string>{"a", "b", "c", "y", "z"}));
}

TEST(VoiceHistoryList, datesAreReadOnlyWhenTheLibraryRevisionMoves) {
    const Date base = Date::clock::now();
    FixedDates dates;
    dates.dates = {{"a", base}};
    std::vector<LibrarySnapshot::Item> items = {voiceItem("a", "Imports/Voice Designer/a.wav")};
    VoiceHistoryList list;
    EXPECT_TRUE(list.reload(items, nullptr, 1, 5, dates.reader()));
    // The list revision is still 1, so the call returns early without reading dates, even though
    // the library revision moved.
    EXPECT_FALSE(list.reload(items, nullptr, 1, 6, dates.reader())) << "the list did not change";
    EXPECT_EQ(dates.reads, 1);

    // A sound joins while the library revision stays: it has no date and sits among the undated rows.
    items.push_back(voiceItem("0", "Imports/Voice Designer/new.wav"));
    dates.dates["0"] = base + std::chrono::hours(2);
    // The list revision moved, but library revision 5 is the one the dates were last read for, so
    // the known dates are reused and the new date for item 0 is not seen yet.
    EXPECT_TRUE(list.reload(items, nullptr, 2, 5, dates.reader()));
    EXPECT_EQ(dates.reads, 1);
    EXPECT_EQ(idsOf(list.generated()), (std::vector<std::string>{"a", "0"}));
    // Library revision 7 brings a fresh read. Item 0 is now two hours newer than a and moves to
    // the front.
    EXPECT_TRUE(list.reload(items, nullptr, 3, 7, dates.reader()));
    EXPECT_EQ(dates.reads, 2);
    EXPECT_EQ(idsOf(list.generated()), (std::vector<std::string>{"0", "a"}));
}

TEST(VoiceHistoryDates, readsModificationTimesAndGivesMissingFilesTheDistantPast) {
    testing::TemporaryFolder root{"voice-history"};
    std::filesystem::create_directories(root.path() / "Imports" / "Voice Designer");
    const auto file = root.path() / "Imports" / "Voice Designer" / "a.wav";
    std::ofstream(file) << "x";
    const Date when = Date::clock::now() - std::chrono::hours(3);
    // The time is set three hours back, so a reader that returned the current time would fail.
    std::filesystem::last_write_time(file, when);
    const auto a = voiceItem("a", "Imports/Voice Designer/a.wav");
    const auto b = voiceItem("b", "Imports/Voice Designer/gone.wav");
    const VoiceHistoryDates dates = readVoiceHistoryDates(root.path(), {&a, &b});
    EXPECT_EQ(dates.at("a"), when);
    // The second file was never created. It gets the smallest date, which the list sorts among the
    // undated rows.
    EXPECT_EQ(dates.at("b"), Date::min());
}

TEST(VoiceHistoryRules, aPlainSingleClickOnOneSelectedRowPlays) {
    struct Case {
        int row, rows, selected;
        bool extends;
        int clicks;
        bool plays;
    };
    // A click plays only if its row lies in 0 to rows - 1, exactly one row is selected, no
    // modifier extends the selection and it is the first click. Rows 3 and -1 of 3 are misses, and
    // a click count of 2 is a double click, which does not play.
    for (const Case& c : {Case{0, 3, 1, false, 1, true}, Case{2, 3, 1, false, 1, true},
                          Case{0, 3, 1, true, 1, false},  // Ctrl- or Shift-click leaving one row selected
                          Case{0, 3, 2, false, 1, false}, Case{0, 3, 1, false, 2, false},
                          Case{3, 3, 1, false, 1, false}, Case{-1, 3, 1, false, 1, false}}) {
        EXPECT_EQ(voiceHistoryClickPlays(c.row, c.rows, c.selected, c.extends, c.clicks), c.plays)
            << c.row << " " << c.selected << " " << c.extends << " " << c.clicks;
    }
}

TEST(VoiceHistoryRules, textsOfCopiesDurationAndDetail) {
    EXPECT_EQ(voiceHistoryCopiesMessage(1), "Saved 1 copy to Downloads.");
    EXPECT_EQ(voiceHistoryCopiesMessage(2), "Saved 2 copies to Downloads.");
    // Only a count of exactly 1 takes the singular; zero takes the plural.
    EXPECT_EQ(voiceHistoryCopiesMessage(0), "Saved 0 copies to Downloads.");
    PeakSnapshot peaks;
    peaks.d = 3.4;
    EXPECT_EQ(voiceHistoryDuration(&peaks), "3.40 s");
    // Missing peaks give an empty duration, and the detail text below then drops that part
    // together with its separator.
    EXPECT_EQ(voiceHistoryDuration(nullptr), "");
    // The last part is the file's extension in capitals. A name without an extension leaves it
    // out.
    EXPECT_EQ(voiceHistoryDetail("3.40 s", "Gate call.wav"), "Generated voice · 3.40 s · WAV");
    EXPECT_EQ(voiceHistoryDetail("", "Gate call.wav"), "Generated voice · WAV");
    EXPECT_EQ(voiceHistoryDetail("", "noextension"), "Generated voice");
}

} // namespace
} // namespace zav
