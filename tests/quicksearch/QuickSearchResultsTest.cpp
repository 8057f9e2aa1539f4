// The rows of the quick search list: where the group dividers stand, how rows map to results, and which
// sounds a selection names.
#include "quicksearch/QuickSearchResults.h"

#include <gtest/gtest.h>

#include <string>

namespace zav {
namespace {

// The number runs through all the fields: 3 gives "id3", "Sound 3", "Sound 3.wav" and "Pack/Sound
// 3.wav". Later checks read the id to tell which result a row named.
LibrarySnapshot::Item numberedSound(int n) {
    LibrarySnapshot::Item item;
    item.id = "id" + std::to_string(n);
    item.name = "Sound " + std::to_string(n);
    item.file = item.name + ".wav";
    item.rel = "Pack/" + item.file;
    return item;
}

// The result at index i has the id "id" plus i. The counts stay optional because a missing count
// and a count of 0 lead to different dividers.
QuickSearchContent results(int n, std::optional<int> matches, std::optional<int> similar) {
    QuickSearchContent content;
    for (int i = 0; i < n; ++i) {
        content.results.push_back(numberedSound(i));
    }
    content.matchCount = matches;
    content.similarCount = similar;
    return content;
}

TEST(QuickSearchResults, dividersStandBetweenTheGroups) {
    struct Case {
        int results;
        // Missing means no grouping at all, while 0 means that nothing was close and puts a
        // divider at row 0.
        std::optional<int> matches;
        // Missing means that all results after the close ones are similar, so no second divider
        // follows. With 0 there is no similar group and the other divider takes its place.
        std::optional<int> similar;
        bool voice;
        // The first value is the row of the similar divider, the second the row of the by-name
        // divider.
        QuickDividerRows expected;
        // Results plus dividers, so 10 results with two dividers make 12 rows.
        int rowCount;
    };
    // For 10, 3, 5 the first divider stands at 3, the similar sounds take rows 4 to 8 and the
    // second divider comes at 3 + 1 + 5 = 9. For 6, 2, 9 only four results are left for the
    // similar group, so it ends the list and no by-name divider is needed.
    const std::vector<Case> cases = {
        {10, 3, 5, false, {3, 9}, 12},                       // 3 close, divider, 5 similar, divider, 2 more
        {10, 0, 0, false, {std::nullopt, 0}, 11},            // nothing close, nothing similar: by name first
        {10, 0, std::nullopt, false, {0, std::nullopt}, 11}, // every other result is similar
        {4, 4, 2, false, {}, 4},                             // all close matches
        {4, std::nullopt, 2, false, {}, 4},                  // no grouping
        {0, 0, 0, false, {}, 0},                             // no results
        {6, 2, 9, false, {2, std::nullopt}, 7},              // a similar block larger than the rest
        {6, 2, -3, false, {std::nullopt, 2}, 7},             // a negative count is none
        {6, -1, 2, false, {0, 3}, 8},                        // a negative match count is 0
        {10, 3, 5, true, {}, 10},                            // voice scopes have no groups
    };
    for (const Case& c : cases) {
        // The -99 only marks a missing count in the failure text; no row of the table uses it as a
        // real count.
        SCOPED_TRACE(::testing::Message() << c.results << " results, " << c.matches.value_or(-99)
                                          << " close, " << c.similar.value_or(-99) << " similar");
        EXPECT_EQ(dividerRows(c.results, c.matches, c.similar, c.voice), c.expected);
        auto content = results(c.results, c.matches, c.similar);
        if (c.voice) {
            // dividerRows takes the voice case as a flag, but QuickRows learns it from the scope
            // in the content, so the scope is set to match.
            content.scope = QuickSearchScope{QuickSearchScope::Kind::voices, ""};
        }
        EXPECT_EQ(QuickRows(content).count(), c.rowCount);
    }
}

TEST(QuickSearchResults, rowsMapToResultsAroundTheDividers) {
    const QuickRows rows(results(10, 3, 5));
    std::vector<std::optional<int>> mapped;
    // The loop runs one row past each end, from -1 to 12, so both outside rows must give no result
    // just as the dividers do.
    for (int row = -1; row <= rows.count(); ++row) {
        mapped.push_back(rows.resultIndex(row));
    }
    const std::vector<std::optional<int>> expected = {
        std::nullopt, 0, 1, 2, std::nullopt, 3, 4, 5, 6, 7, std::nullopt, 8, 9, std::nullopt};
    EXPECT_EQ(mapped, expected);
    for (int index = 0; index < 10; ++index) {
        // An ASSERT, because the next line dereferences the value: a missing row has to end the
        // test first.
        ASSERT_TRUE(rows.rowOfResult(index));
        EXPECT_EQ(rows.resultIndex(*rows.rowOfResult(index)), index);
    }
    // Ten results end at index 9, so 10 is the first index without a row.
    EXPECT_FALSE(rows.rowOfResult(10));
    EXPECT_EQ(rows.firstResultRow(), 0);
    EXPECT_EQ(rows.firstDividerRow(), 3);
    EXPECT_EQ(rows.height(3), 32);
    EXPECT_EQ(rows.height(4), 52);
    EXPECT_FALSE(rows.selectable(9));
    EXPECT_TRUE(rows.selectable(10));
    EXPECT_EQ(rows.row(9), (QuickRow{QuickRow::Kind::divider, 0, QuickDividerKind::byName}));

    const QuickRows noClose(results(10, 0, 0));
    EXPECT_EQ(noClose.firstResultRow(), 1);
    EXPECT_EQ(noClose.row(0)->divider, QuickDividerKind::byName);
    // The second argument is the divider's row. At row 0 nothing stands above it, so the text
    // begins with "No close match"; further down it names only its own group.
    EXPECT_EQ(dividerText(QuickDividerKind::byName, 0), "No close match · By name");
    EXPECT_EQ(dividerText(QuickDividerKind::similar, 0), "No close match · Similar sounds");
    EXPECT_EQ(dividerText(QuickDividerKind::similar, 3), "Very similar sounds");
    EXPECT_EQ(dividerText(QuickDividerKind::byName, 9), "By name");
}

TEST(QuickSearchResults, suggestionsHaveNoDividersAndNameNoSounds) {
    // The counts that would give dividers at 3 and 9 stay set, so their absence below comes from
    // isSuggesting alone.
    auto content = results(10, 3, 5);
    content.isSuggesting = true;
    content.suggestions = {{"a", "Alpha", 3}, {"b", "Beta", 1}};
    const QuickRows rows(content);
    EXPECT_EQ(rows.count(), 2);
    EXPECT_FALSE(rows.isDivider(3));
    EXPECT_EQ(rows.row(1), (QuickRow{QuickRow::Kind::suggestion, 1, QuickDividerKind::similar}));
    EXPECT_FALSE(rows.resultIndex(0));
    // Both rows exist, but they are suggestions, and the ten results still in the content must not
    // be returned for them.
    EXPECT_TRUE(itemsAtRows(content, {0, 1}).empty());
}

TEST(QuickSearchResults, selectedSoundsComeInRowOrderWithoutDividers) {
    const auto content = results(10, 3, 5);
    // Row 3 is a divider, 42 and -1 lie outside the list and 0 comes twice. That leaves rows 0, 4
    // and 11, which are results 0, 3 and 9 once the dividers above them are taken off.
    const auto items = itemsAtRows(content, {11, 3, 0, 4, 0, 42, -1});
    std::vector<std::string> ids;
    for (const auto& item : items) {
        ids.push_back(item.id);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"id0", "id3", "id9"}));
}

} // namespace
} // namespace zav
