// The Explorer's row model: group rows among the search rows, the rule under a row, the signatures that
// decide how much a refresh does, and the page's own column sort.
#include "pages/explorer/ExplorerRows.h"
#include "model/SearchModelSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace zav::testing {
namespace {

// Only the id is filled in, since the group rows are placed by count alone and the tests using
// these rows look at nothing else.
std::vector<LibrarySnapshot::Item> soundRows(int count) {
    std::vector<LibrarySnapshot::Item> rows;
    for (int index = 0; index < count; ++index) {
        LibrarySnapshot::Item item;
        item.id = "s" + std::to_string(index);
        rows.push_back(item);
    }
    return rows;
}

std::vector<std::string> ids(const std::vector<LibrarySnapshot::Item>& rows) {
    std::vector<std::string> result;
    for (const auto& row : rows) {
        result.push_back(row.id);
    }
    return result;
}

const std::string also = kExplorerAlsoID;
const std::string named = kExplorerNamedID;

// The first group row goes in after the matches and the second after the similar rows, one further
// down because of the first. Each is left out when nothing would stand under it.
TEST(ExplorerGroupRows, insertedByMatchAndSimilarCounts) {
    struct Case {
        const char* what;
        int rows;
        std::optional<int> matches;
        std::optional<int> similar;
        std::vector<std::string> expected;
    };
    // Without a match count there are no groups, and a negative one has the same effect. Without a
    // similar count, all rows after the matches are similar. A similar count above what is left is
    // cut: 4 rows with 1 match and 9 similar leave 3 similar rows and no second group. A negative
    // similar count works as 0, which drops the first group row.
    const std::vector<Case> cases = {
        {"both groups", 10, 3, 2, {"s0", "s1", "s2", also, "s3", "s4", named, "s5", "s6", "s7", "s8", "s9"}},
        {"no match, the rest similar", 4, 0, std::nullopt, {also, "s0", "s1", "s2", "s3"}},
        {"no similar rows", 5, 2, 0, {"s0", "s1", named, "s2", "s3", "s4"}},
        {"no match count", 4, std::nullopt, 2, {"s0", "s1", "s2", "s3"}},
        {"everything matches", 4, 4, 0, {"s0", "s1", "s2", "s3"}},
        {"more matches than rows", 4, 9, 1, {"s0", "s1", "s2", "s3"}},
        {"more similar than rows left", 4, 1, 9, {"s0", also, "s1", "s2", "s3"}},
        {"a negative similar count", 3, 1, -5, {"s0", named, "s1", "s2"}},
        {"a negative match count", 3, -1, 1, {"s0", "s1", "s2"}},
        {"no rows", 0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<LibrarySnapshot::Item> rows = soundRows(c.rows);
        insertExplorerGroupRows(rows, c.matches, c.similar);
        EXPECT_EQ(ids(rows), c.expected);
        // Group rows are not counted, so the number of sounds must come out as it was before the
        // insertion.
        EXPECT_EQ(explorerSoundRowCount(rows), c.rows);
    }
}

TEST(ExplorerGroupRows, groupRowsAreEmptyMarkers) {
    const LibrarySnapshot::Item row = explorerGroupRow(kExplorerNamedID);
    EXPECT_TRUE(isExplorerGroupID(row.id));
    EXPECT_TRUE(row.name.empty() && row.file.empty() && row.pack.empty() && row.category.empty() &&
                row.rel.empty());
    EXPECT_EQ(row.sizeKb, 0);
    // Looking like a reserved id is not enough to be taken for a group row.
    EXPECT_FALSE(isExplorerGroupID("__explorer-other__"));
}

// The flag says that no close match stands above the group, which puts that note in front of the
// title. For the similar sounds it also drops the word "Very".
TEST(ExplorerGroupRows, headerTextsDependOnWhatStandsAbove) {
    EXPECT_EQ(explorerGroupTitle(also, true), "No close match \u00B7 Similar sounds");
    EXPECT_EQ(explorerGroupTitle(also, false), "Very similar sounds");
    EXPECT_EQ(explorerGroupTitle(named, true), "No close match \u00B7 By name");
    EXPECT_EQ(explorerGroupTitle(named, false), "By name");
}

TEST(ExplorerGroupRows, theRuleStopsBeforeAGroupAndEndsTheTable) {
    std::vector<LibrarySnapshot::Item> rows = soundRows(5);
    insertExplorerGroupRows(rows, 2, 2); // s0 s1 also s2 s3 named s4
    // s1 (row 1) has no rule because a group row follows it, and rows 2 and 5 are the group rows
    // themselves. s3 (row 4) stands before the second group row, and s4 is last and closes the
    // table with a rule.
    const std::vector<bool> expected = {true, false, false, true, false, false, true};
    for (std::size_t row = 0; row < rows.size(); ++row) {
        EXPECT_EQ(explorerRowDrawsRule(rows, static_cast<int>(row)), expected[row]) << row;
    }
    EXPECT_FALSE(explorerRowDrawsRule(rows, -1));
    // The list has 7 rows, so 7 is the first row past the end; like -1 it must be answered without
    // reading an item.
    EXPECT_FALSE(explorerRowDrawsRule(rows, 7));
}

TEST(ExplorerGroupRows, validIndexesLieBelowBothLengths) {
    // The shorter length decides: 7 lies below 8 but not below 6 and is dropped, as is the
    // negative index. The rest keep the order they were given in and are not sorted.
    EXPECT_EQ(validRowIndexes({3, 0, 7, 5, -1}, 6, 8), (std::vector<int>{3, 0, 5}));
    EXPECT_EQ(validRowIndexes({3, 0}, 6, 0), (std::vector<int>{}));
}

// Text comes out without quotes, and a whole number has no decimal point or exponent even when
// stored as a floating-point value: 42.0 gives 42 and 1e9 gives 1000000000. Only an absent value,
// passed as a null pointer, takes the fallback.
TEST(ExplorerStoredValues, writtenAsText) {
    const nlohmann::json text = "46";
    const nlohmann::json whole = 46;
    const nlohmann::json fraction = 38.5;
    const nlohmann::json wholeDouble = 42.0;
    const nlohmann::json huge = 1e9;
    const nlohmann::json flag = true;
    EXPECT_EQ(storedValueText(nullptr, "38"), "38");
    EXPECT_EQ(storedValueText(&text, "38"), "46");
    EXPECT_EQ(storedValueText(&whole, "38"), "46");
    EXPECT_EQ(storedValueText(&fraction, "38"), "38.5");
    EXPECT_EQ(storedValueText(&wholeDouble, "38"), "42");
    EXPECT_EQ(storedValueText(&huge, "38"), "1000000000");
    EXPECT_EQ(storedValueText(&flag, "38"), "true");
}

class ExplorerModelRows : public SearchModelFixture {
protected:
    // Runs before each test, so revisions, tags and stored values of one test do not reach the
    // next.
    void SetUp() override { openSearchModel(); }
};

TEST_F(ExplorerModelRows, theSignaturesFieldByField) {
    const auto items = setLibrary({"Pack/b.wav", "Pack/a.wav", "Pack/c.wav"});
    model->setQuery("door");
    model->setFilter("selected");
    // The selection names the third item before the first, but the signature lists ids in
    // ascending order. The same selection made in another order thus gives the same signature and
    // causes no needless refresh.
    model->setSelection({items[2].id, items[0].id}, {items[2].id, items[0].id});
    model->setStateValue("zavlib:licences", false);
    model->setStateValue("native:default-editor", "resolve");
    model->setStateValue("native:rowHeight", 46);

    const ExplorerSignatureFields fields =
        explorerSignatureFields(*model, ExplorerColumnSort{"duration", false});
    EXPECT_EQ(fields.searchRevision, model->searchRevision());
    EXPECT_EQ(fields.libraryRevision, model->libraryRevision());
    // New waveforms raise both revisions alike, so the difference moves only when the list changes
    // for another reason.
    EXPECT_EQ(fields.listWithoutPeaks, model->listRevision() - model->peaksRevision());
    // Stays 0 because the filter is not "recent"; a newly used sound does not alter what this view
    // shows.
    EXPECT_EQ(fields.recentRevision, 0);
    EXPECT_EQ(fields.query, "door");
    EXPECT_EQ(fields.filter, "selected");
    const std::string low = std::min(items[0].id, items[2].id);
    const std::string high = std::max(items[0].id, items[2].id);
    EXPECT_EQ(fields.selection, low + "," + high);
    // The column name with the direction written right after it: "false" stands for descending.
    EXPECT_EQ(fields.sort, "durationfalse");
    EXPECT_EQ(fields.licences, "false");
    EXPECT_EQ(fields.editor, "resolve");
    EXPECT_EQ(fields.rowHeight, "46");

    const std::string full = explorerFullSignature(fields);
    EXPECT_EQ(full, std::to_string(fields.searchRevision) + ":" + std::to_string(fields.libraryRevision) +
                        ":" + std::to_string(fields.listWithoutPeaks) + ":0:door:selected:" + low + "," +
                        high + ":durationfalse:false:resolve:46");
    // Leaves out the search revision, query, filter, selection and sort. Two signatures that
    // differ only in the full form therefore mean other rows or another order, with the content of
    // each row unchanged.
    EXPECT_EQ(explorerContentSignature(fields), std::to_string(fields.libraryRevision) + ":" +
                                                    std::to_string(fields.listWithoutPeaks) +
                                                    ":false:resolve:46");

    // Only the filter "recent" reads the recent revision, only "selected" the selection; no sort, an
    // absent row height and the defaults.
    model->setFilter("recent");
    model->setStateValue("native:rowHeight", nullptr);
    const ExplorerSignatureFields recent = explorerSignatureFields(*model, std::nullopt);
    EXPECT_EQ(recent.recentRevision, model->recentRevision());
    EXPECT_EQ(recent.selection, "");
    EXPECT_EQ(recent.sort, "");
    EXPECT_EQ(recent.rowHeight, "38");
}

TEST_F(ExplorerModelRows, peaksAloneLeaveTheSignaturesAlone) {
    const auto items = setLibrary({"Pack/a.wav", "Pack/b.wav"});
    const std::string before = explorerFullSignature(explorerSignatureFields(*model, std::nullopt));
    const auto peaksBefore = model->peaksRevision();
    PeaksByID peaks;
    peaks[items[0].id] = PeakSnapshot{1.5, 48000, 2, {10, 20}, std::nullopt};
    model->setPeaks(peaks);
    // Makes sure the waveforms really were taken as a change; without that, an unchanged signature
    // would prove nothing.
    ASSERT_GT(model->peaksRevision(), peaksBefore);
    EXPECT_EQ(explorerFullSignature(explorerSignatureFields(*model, std::nullopt)), before);
}

// The durations are 2, 2, 1 and, without a waveform, 0. Descending order turns round the values
// only: the two sounds of length 2 come first, but still with the lower id before the higher.
TEST_F(ExplorerModelRows, equalValuesSortByIdWhateverTheDirection) {
    const auto items = setLibrary({"Pack/one.wav", "Pack/two.wav", "Pack/three.wav", "Pack/four.wav"});
    PeaksByID peaks;
    peaks[items[0].id] = PeakSnapshot{2, 48000, 1, {}, std::nullopt};
    peaks[items[1].id] = PeakSnapshot{2, 48000, 1, {}, std::nullopt};
    peaks[items[2].id] = PeakSnapshot{1, 48000, 1, {}, std::nullopt};
    // "four" has no waveform: 0.
    model->setPeaks(peaks);
    const std::string lowTwo = std::min(items[0].id, items[1].id);
    const std::string highTwo = std::max(items[0].id, items[1].id);
    for (const bool ascending : {true, false}) {
        std::vector<LibrarySnapshot::Item> rows = items;
        sortExplorerRows(rows, {"duration", ascending}, *model);
        const std::vector<std::string> expected =
            ascending ? std::vector<std::string>{items[3].id, items[2].id, lowTwo, highTwo}
                      : std::vector<std::string>{lowTwo, highTwo, items[2].id, items[3].id};
        EXPECT_EQ(ids(rows), expected) << ascending;
    }
}

// A comparison with NaN is false both ways, which would make it seem equal to every duration and
// break the consistent order a sort needs. Counting it as 0 gives it a fixed place.
TEST_F(ExplorerModelRows, aDurationThatIsNotANumberCountsAsNothing) {
    const auto items = setLibrary({"Pack/a.wav", "Pack/b.wav", "Pack/c.wav"});
    PeaksByID peaks;
    peaks[items[0].id] = PeakSnapshot{std::numeric_limits<double>::quiet_NaN(), 48000, 1, {}, std::nullopt};
    peaks[items[1].id] = PeakSnapshot{3, 48000, 1, {}, std::nullopt};
    model->setPeaks(peaks);
    const ExplorerSortValues values(*model);
    // NaN is 0: equal to the sound without a waveform, so the two order by id.
    const bool firstBefore = items[0].id < items[2].id;
    // The two durations are equal, so exactly one of the two directions must hold, and the ids
    // decide which. The library gives the ids, so the test works out their order first.
    EXPECT_EQ(compareForColumnSort(items[0], items[2], {"duration", true}, values), firstBefore);
    EXPECT_EQ(compareForColumnSort(items[2], items[0], {"duration", true}, values), !firstBefore);
    EXPECT_TRUE(compareForColumnSort(items[0], items[1], {"duration", true}, values));
    EXPECT_FALSE(compareForColumnSort(items[1], items[0], {"duration", true}, values));
}

TEST_F(ExplorerModelRows, textColumnsUseTheFileBrowserOrder) {
    auto items = setLibrary({"Pack/Hit 10.wav", "Pack/hit 2.aiff", "Pack/Zap.MP3"});
    model->addTag("b-tag", {items[0].id});
    model->addTag("a-tag", {items[2].id});
    const ExplorerSortValues values(*model);
    std::vector<LibrarySnapshot::Item> rows = items;
    sortExplorerRows(rows, {"name", true}, *model);
    // Numbers inside a name are compared as numbers and case is ignored: 2 comes before 10,
    // although the character 1 sorts before 2.
    EXPECT_EQ(names(rows), (std::vector<std::string>{"hit 2", "Hit 10", "Zap"}));
    sortExplorerRows(rows, {"format", true}, *model);
    // The order is aiff, MP3, wav. With capitals sorted first, MP3 would lead.
    EXPECT_EQ(names(rows), (std::vector<std::string>{"hit 2", "Zap", "Hit 10"}));
    sortExplorerRows(rows, {"tags", false}, *model);
    // Descending, so b-tag comes before a-tag and the sound without a tag is last.
    EXPECT_EQ(names(rows), (std::vector<std::string>{"Hit 10", "Zap", "hit 2"}));
    // Sizes are numbers.
    items[0].sizeKb = 30;
    items[1].sizeKb = 4;
    items[2].sizeKb = 200;
    // Copied afresh, because the sizes were set after the earlier copy was made. The order must be
    // 4, 30, 200; compared as text, 200 would come first.
    rows = items;
    sortExplorerRows(rows, {"size", true}, *model);
    EXPECT_EQ(names(rows), (std::vector<std::string>{"hit 2", "Hit 10", "Zap"}));
}

} // namespace
} // namespace zav::testing
