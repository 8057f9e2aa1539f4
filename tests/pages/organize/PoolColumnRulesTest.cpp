/*
 * Checks the rules behind the organise page's columns as plain functions, without a window or a
 * model. They decide when a column's rows are stale, which sounds it lists, which overlay covers
 * it, what its texts say and where the parts of a card lie. Most checks are tables of input and
 * expected result, with cases at the limits or with several conditions true at once. The row rules
 * share a fixture with a four-sound library, in which a sound has both a folder and a pool.
 */
#include "pages/organize/OrganizeBoardGeometry.h"
#include "pages/organize/PoolColumnRules.h"
#include "platform/NumberFormat.h"
#include "search/NativeSearchRanking.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>

namespace zav {
namespace {

// Builds an item from its path alone: "Rain/Deep/thunder.wav" gets the file "thunder.wav" and the
// name "thunder". Without an explicit id the path serves as the id, which lets the tests below
// compare readable paths.
LibrarySnapshot::Item sound(const std::string& rel, const std::string& id = {}) {
    LibrarySnapshot::Item item;
    item.id = id.empty() ? rel : id;
    item.rel = rel;
    const auto slash = rel.find_last_of('/');
    item.file = slash == std::string::npos ? rel : rel.substr(slash + 1);
    item.name = item.file.substr(0, item.file.find_last_of('.'));
    return item;
}

// Reduces rows to their ids in the given order, so a comparison also fails when the order is
// wrong.
std::vector<std::string> idsOf(const std::vector<LibrarySnapshot::Item>& rows) {
    std::vector<std::string> ids;
    for (const auto& item : rows) {
        ids.push_back(item.id);
    }
    return ids;
}

TEST(PoolColumnRules, theStampFollowsLibraryAndListsButNotWaveformsAlone) {
    // The first part is the library counter, the second the list counter less the peaks counter: 9
    // - 3 = 6. With 10 and 4 the difference is 6 again.
    EXPECT_EQ(poolContentStamp(5, 9, 3), "5:6");
    // New peaks raise the list and peaks counters together: same stamp.
    EXPECT_EQ(poolContentStamp(5, 10, 4), poolContentStamp(5, 9, 3));
    EXPECT_NE(poolContentStamp(6, 9, 3), poolContentStamp(5, 9, 3));

    const std::vector<LibrarySnapshot::Item> rows{sound("a.wav"), sound("b.wav")};
    // Makes new items with equal content, so the first check below shows that rows are compared by
    // value and not by address. The check after it passes one and the same vector twice.
    const auto list = [](std::initializer_list<const char*> ids) {
        std::vector<LibrarySnapshot::Item> items;
        for (const char* id : ids) {
            items.push_back(sound(id));
        }
        return items;
    };
    EXPECT_FALSE(poolRowsChanged("1:0", "1:0", list({"a.wav", "b.wav"}), rows));
    EXPECT_FALSE(poolRowsChanged("1:0", "1:0", rows, rows));
    EXPECT_TRUE(poolRowsChanged("2:0", "1:0", list({"a.wav", "b.wav"}), rows)); // the library changed
    EXPECT_TRUE(poolRowsChanged("1:0", "", list({"a.wav", "b.wav"}), rows));    // a cleared stamp forces it
    EXPECT_TRUE(poolRowsChanged("1:0", "1:0", list({"b.wav", "a.wav"}), rows)); // order
    EXPECT_TRUE(poolRowsChanged("1:0", "1:0", list({"a.wav"}), rows));          // count
    EXPECT_TRUE(poolRowsChanged("1:0", "1:0", list({"a.wav", "c.wav"}), rows)); // value
}

TEST(PoolColumnRules, aSoundsFolderDropsEmptyComponentsAndItsFileName) {
    // "A//B/c.wav" splits into A, an empty part, B and c.wav; the empty part and the file name go,
    // which leaves A/B. Paths with no folder left, even the empty one, share the column "folder:".
    const std::vector<std::pair<std::string, std::string>> cases{
        {"top.wav", "folder:"},       {"", "folder:"},
        {"/", "folder:"},             {"A/B/c.wav", "folder:A/B"},
        {"A//B/c.wav", "folder:A/B"}, {"/A/c.wav", "folder:A"},
    };
    for (const auto& [rel, folder] : cases) {
        EXPECT_EQ(folderColumnID(rel), folder) << rel;
    }
}

// A small library with its pools, wired into the source that the row rules read. Each test then
// sets the column and, where needed, the query and the results.
class PoolRows : public ::testing::Test {
protected:
    PoolRows() {
        // The order matters: without a query the expected rows follow it.
        library = {sound("Rain/drop.wav"), sound("Rain/Deep/thunder.wav"), sound("Wind/gust.wav"),
                   sound("top.wav")};
        pools = {{"Rain/drop.wav", "weather"}, {"Rain/Deep/thunder.wav", "weather"}, {"Wind/gust.wav", "air"},
                 {"top.wav", "misc"}};
        // The source keeps a pointer to the fixture's vector, and its callbacks capture the
        // fixture, so it must not outlive either.
        source.items = &library;
        // `at()` throws for an id that has no pool, so asking for the pool of a sound outside the
        // library fails the test instead of going unnoticed.
        source.poolOf = [this](const LibrarySnapshot::Item& item) { return pools.at(item.id); };
        source.find = [this](const std::string& id) -> const LibrarySnapshot::Item* {
            for (const auto& item : library) {
                if (item.id == id) {
                    return &item;
                }
            }
            // Null tells the rules that a shown sound has left the library; the pending search
            // test depends on it.
            return nullptr;
        };
    }

    std::vector<LibrarySnapshot::Item> library;
    std::map<std::string, std::string> pools;
    PoolRowSource source;
};

TEST_F(PoolRows, withoutAQueryAColumnListsItsFolderOrItsPoolInLibraryOrder) {
    source.pool = "folder:Rain";
    // The match is on the exact folder. "Rain/Deep/thunder.wav" is absent although its path begins
    // with Rain.
    EXPECT_EQ(idsOf(decidePoolRows(source, {})), std::vector<std::string>{"Rain/drop.wav"});
    source.pool = "folder:Rain/Deep";
    EXPECT_EQ(idsOf(decidePoolRows(source, {})), std::vector<std::string>{"Rain/Deep/thunder.wav"});
    source.pool = "folder:";
    EXPECT_EQ(idsOf(decidePoolRows(source, {})), std::vector<std::string>{"top.wav"});
    source.pool = "weather";
    EXPECT_EQ(idsOf(decidePoolRows(source, {})),
              (std::vector<std::string>{"Rain/drop.wav", "Rain/Deep/thunder.wav"}));
    // An id that no sound is assigned to gives an empty list, not an error.
    source.pool = "nobody";
    EXPECT_TRUE(decidePoolRows(source, {}).empty());
}

TEST_F(PoolRows, searchResultsKeepTheirOrderAndAPendingSearchKeepsTheRowsStillInTheLibrary) {
    NativeSearchRows results;
    // The two weather sounds stand here in the reverse of their library order, so the first check
    // can tell which order wins.
    results.rows = {sound("Rain/Deep/thunder.wav"), sound("Wind/gust.wav"), sound("Rain/drop.wav")};
    source.query = "storm";
    source.results = &results;
    source.pool = "weather";
    EXPECT_EQ(idsOf(decidePoolRows(source, {})),
              (std::vector<std::string>{"Rain/Deep/thunder.wav", "Rain/drop.wav"}));
    source.pool = "folder:Wind";
    EXPECT_EQ(idsOf(decidePoolRows(source, {})), std::vector<std::string>{"Wind/gust.wav"});
    // A folder without matches is empty even while a newer search runs.
    source.pool = "folder:";
    source.searchPending = true;
    // The shown row is passed in and is still in the library, so it would stay if this were a
    // pool. Folder columns do not keep old rows during a search.
    EXPECT_TRUE(decidePoolRows(source, {sound("top.wav")}).empty());

    // A pool the results do not hold: while the search runs, the shown rows that are still in the library
    // stay, as the library has them now; once it ended, nothing.
    source.pool = "misc";
    LibrarySnapshot::Item stale = sound("top.wav");
    stale.name = "old name";
    // Two shown rows with different fates: "top.wav" is in the library under a newer name, and
    // "gone.wav" is not in it at all. One row is expected back, with the name "top" and not "old
    // name".
    const std::vector<LibrarySnapshot::Item> current{stale, sound("gone.wav")};
    const auto kept = decidePoolRows(source, current);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept.front().name, "top");
    source.searchPending = false;
    EXPECT_TRUE(decidePoolRows(source, current).empty());
    // No results yet at all.
    source.results = nullptr;
    // Without results the shown rows are kept in the same way, so the column does not go blank
    // before the first answer arrives.
    source.searchPending = true;
    EXPECT_EQ(decidePoolRows(source, current).size(), 1u);
}

TEST(PoolColumnRules, theOverlayTakesTheFirstRuleThatApplies) {
    struct Case {
        bool preparing;
        std::string query;
        bool pending;
        std::string status;
        std::size_t rows;
        PoolOverlay expected;
    };
    // The first case meets several conditions at once, and preparing wins. In the third, a running
    // search hides the error of an earlier one. The fourth shows that pending counts only with a
    // query. The flag at the end is true just where there is a query and the search is pending.
    const std::vector<Case> cases{
        {true, "rain", true, "Could not search: x", 3, {PoolOverlayKind::loading, "Loading sounds", true}},
        {true, "", false, "", 0, {PoolOverlayKind::loading, "Loading sounds", false}},
        {false, "rain", true, "Could not search: x", 2, {PoolOverlayKind::loading, "Searching pools", true}},
        {false, "", true, "", 2, {PoolOverlayKind::ready, "Pool results ready", false}},
        {false, "rain", false, "Could not search: the index is damaged.", 2,
         {PoolOverlayKind::error, "Could not search: the index is damaged.", false}},
        {false, "rain", false, "", 0, {PoolOverlayKind::empty, "", false}},
        {false, "", false, "Searched 3 sounds", 4, {PoolOverlayKind::ready, "Pool results ready", false}},
    };
    for (std::size_t index = 0; index < cases.size(); ++index) {
        const Case& c = cases[index];
        EXPECT_EQ(poolOverlay(c.preparing, c.query, c.pending, c.status, c.rows), c.expected) << index;
    }
}

TEST(PoolColumnRules, emptyCountAndHeaderTexts) {
    // A query decides the text before the kind of column does, so a folder and a pool give the
    // same answer here.
    EXPECT_EQ(poolEmptyText("rain", true), "No matching sounds.");
    EXPECT_EQ(poolEmptyText("rain", false), "No matching sounds.");
    EXPECT_EQ(poolEmptyText("", true), "No sounds in this folder.");
    EXPECT_EQ(poolEmptyText("", false), "Drag sounds here.");

    // The grouping mark in "1,240" depends on the locale, so one is fixed before the counts are
    // checked. The setting is not local to this test, which is why it is set again below.
    setFormattingLocale("en_US");
    EXPECT_EQ(poolCountText(0), "0 sounds");
    EXPECT_EQ(poolCountText(1), "1 sound");
    EXPECT_EQ(poolCountText(1240), "1,240 sounds");
    // The two counts choose singular or plural separately: 1 and 2 give "sound" and "sounds" in
    // one text.
    EXPECT_EQ(poolCountToolTip(1, "Rain", 2), "1 sound in Rain · 2 sounds in the library");
    EXPECT_EQ(poolCountToolTip(1, "Rain", 1), "1 sound in Rain · 1 sound in the library");
    EXPECT_EQ(poolCountToolTip(100000, "A / B", 100000), "100,000 sounds in A / B · 100,000 sounds in the library");
    setFormattingLocale("");

    EXPECT_EQ(poolHeaderButtonToolTip(false, "Rain"), "Edit Rain pool");
    EXPECT_EQ(poolHeaderButtonToolTip(true, "Foley / Steps"), "Reveal this folder in the file manager");
    // The colon is part of the prefix. "folder:" with nothing after it is the column of the top
    // level, while "folders" is an ordinary id.
    EXPECT_TRUE(isFolderColumn("folder:"));
    EXPECT_FALSE(isFolderColumn("folders"));
}

TEST(PoolColumnRules, rowMetricAndCardGeometry) {
    // The values fit round(size - 1) / 2: 9.2 gives round(8.2) = 8 and so 4, and 10 gives 9 and so
    // 4.5. The heights fit 90 plus twice that value, 98 and 99.
    EXPECT_EQ(poolRowMetricX(9.2), 4);
    EXPECT_EQ(poolRowHeight(9.2), 98);
    EXPECT_EQ(poolRowMetricX(10), 4.5);
    EXPECT_EQ(poolRowHeight(10), 99);
    EXPECT_EQ(poolRowMetricX(9.5), 4.5); // 8.5 rounds half away from zero
    EXPECT_EQ(poolRowMetricX(11), 5);

    // A card 280 wide with the metric 4. The well starts at 42, which is the stack's top 10 plus
    // its height 24 plus 8, and it keeps 12 free on both sides: 280 - 12 = 268.
    const PoolCardGeometry card = poolCardGeometry(280, 4);
    EXPECT_EQ(card.stackTop, 10);
    EXPECT_EQ(card.stackHeight, 24);
    EXPECT_EQ(card.stackLeading, 11);
    EXPECT_EQ(card.stackTrailing, 273.5);
    EXPECT_EQ(card.wellTop, 42);
    EXPECT_EQ(card.wellLeading, 12);
    EXPECT_EQ(card.wellTrailing, 268);
    EXPECT_EQ(card.wellHeight, 38);
    // The well ends 16 + 12 above the row's bottom (the tile's inset and padding).
    EXPECT_EQ(poolRowHeight(9.2) - (card.wellTop + card.wellHeight), 18);
}

TEST(PoolColumnRules, cardTextsFollowTheWaveformAndTheFile) {
    // The first number is shown as the seconds and the third as the channels. 0.254 is there to
    // show the cut to two decimals, and 0 and 64 channels to show counts that have no word of
    // their own.
    const PeakSnapshot six{1.5, 48000, 6, {10, 20}, std::nullopt};
    const PeakSnapshot stereo{0.254, 44100, 2, {10}, std::nullopt};
    const PeakSnapshot mono{12, 44100, 1, {}, std::nullopt};
    const PeakSnapshot none{0, 44100, 0, {}, std::nullopt};
    const PeakSnapshot many{3, 48000, 64, {50}, std::nullopt};
    struct Case {
        const PeakSnapshot* peaks;
        std::string file;
        std::string detail;
    };
    // The format is what follows the last dot, in capitals, so "a.b.aiff" gives AIFF. A missing
    // part takes its separator with it: "noext" has no format and reads "0.25 s · Stereo", and
    // with no peaks either the text is empty.
    const std::vector<Case> cases{
        {nullptr, "door.wav", "WAV"},
        {nullptr, "README", ""},
        {&six, "surround.Flac", "1.50 s · FLAC · 6 channels"},
        {&stereo, "a.b.aiff", "0.25 s · AIFF · Stereo"},
        {&mono, "mono.wav", "12.00 s · WAV · Mono"},
        {&none, "odd.wav", "0.00 s · WAV · 0 channels"},
        {&many, "wide.caf", "3.00 s · CAF · 64 channels"},
        {&stereo, "noext", "0.25 s · Stereo"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(poolCardDetail(c.peaks, c.file), c.detail) << c.file;
    }
    EXPECT_EQ(poolCardDuration(nullptr), "");
    EXPECT_EQ(poolCardDuration(&six), "1.50 s");
    // A duration that is not a number is shown as zero, so "nan" never reaches a card.
    const PeakSnapshot broken{std::numeric_limits<double>::quiet_NaN(), 1, 1, {}, std::nullopt};
    EXPECT_EQ(poolCardDuration(&broken), "0.00 s");

    const LibrarySnapshot::Item item = sound("Foley/Steps/step 1.wav");
    EXPECT_EQ(poolCardToolTip("Step one", &stereo, item), "Step one\n0.25 s · WAV · Stereo\nFoley/Steps/step 1.wav");
    EXPECT_EQ(poolCardToolTip("Step one", nullptr, item), "Step one\nWAV\nFoley/Steps/step 1.wav");
}

TEST(PoolColumnRules, folderGroupingPausesAfterEvery128thSound) {
    // The number of pauses is the count divided by 128 and rounded down: 300 / 128 gives 2 and
    // 100000 / 128 gives 781. A pause falls on the 128th sound itself, hence 0 for 127 and 1 for
    // 128.
    for (const auto& [count, pauses] : std::vector<std::pair<std::size_t, std::size_t>>{
             {0, 0}, {127, 0}, {128, 1}, {129, 1}, {300, 2}, {100000, 781}}) {
        EXPECT_EQ(folderGroupingPauses(count), pauses) << count;
    }
    std::vector<LibrarySnapshot::Item> source;
    // Deals 300 sounds in turn to three folders, 100 to each. F1 receives the indexes 1, 4, 7 and
    // so on, so its second entry has to be s4.
    for (int index = 0; index < 300; ++index) {
        source.push_back(sound("F" + std::to_string(index % 3) + "/s" + std::to_string(index) + ".wav"));
    }
    LibraryPools::Grouping grouping;
    std::vector<std::size_t> stops;
    // The loop has no step of its own: each call returns the index to go on from, and `grouping`
    // collects the sounds over all calls. The last stop is the end of the list, 300, and not a
    // full block of 128.
    for (std::size_t next = 0; next < source.size();) {
        next = groupByFolderUntilPause(source, next, grouping);
        stops.push_back(next);
    }
    EXPECT_EQ(stops, (std::vector<std::size_t>{128, 256, 300}));
    ASSERT_EQ(grouping.size(), 3u);
    EXPECT_EQ(grouping.at("folder:F0").size(), 100u);
    // Source order within a folder.
    EXPECT_EQ(grouping.at("folder:F1")[1].id, "F1/s4.wav");
}

} // namespace
} // namespace zav
