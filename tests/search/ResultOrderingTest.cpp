/*
 * Checks how search results are put in order and cut to a limit. Small hand-made lists pin the
 * expected ids for relevance, title, similar, recent and table-column ordering. Larger generated
 * lists then use searchRowOrder under std::stable_sort as the reference that searchRowPermutation
 * must match, with and without a pool, a title order or a row limit. Rows hold pointers to
 * entries, so an entry list is complete before rows are built from it and outlives them. The last
 * tests build a finished row set through rowsOf and check what truncateSearchRows keeps, clamps
 * and recounts.
 */
#include "search/ResultOrdering.h"

#include "platform/LocalizedCompare.h"
#include "platform/ThreadPool.h"
#include "search/NativeSearchTitleOrder.h"

#include "RankingTestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zav {
namespace {

using ranking_test::entry;

// An entry titled `title`, with the given id, duration, size and saved tags.
NativeSearchEntry titled(const std::string& title, const std::string& id, double duration = 1,
                         std::int64_t sizeKb = 1, std::vector<std::string> savedTags = {}) {
    // The path is built from the same title, so whatever entry takes from the file name agrees
    // with the title set below: "Hit 2" becomes "Pack/Hit 2.wav".
    NativeSearchEntry result = entry("Pack/" + title + ".wav");
    result.title = title;
    result.item.id = id;
    result.duration = duration;
    result.item.sizeKb = sizeKb;
    result.savedTags = std::move(savedTags);
    return result;
}

// The ids of the rows after a stable sort with the row order.
std::vector<std::string> sortedIDs(const std::vector<NativeSearchEntry>& entries,
                                   const std::vector<int>& scores, const NativeSearchSelection& selection) {
    std::vector<SearchRankedRow> rows;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Scores may be shorter than entries. A row without a score gets 0, so tests of orders
        // that ignore scores can pass {}.
        rows.push_back({&entries[i], i < scores.size() ? scores[i] : 0});
    }
    const NativeSearchRecentPositions recent = searchRecentPositions(selection);
    // Stable, so rows the comparison calls equal keep their incoming order. The similar-scope test
    // relies on it: without ranks all four rows tie and must come out as a, b, c, d.
    std::stable_sort(rows.begin(), rows.end(), [&](const SearchRankedRow& a, const SearchRankedRow& b) {
        return searchRowOrder(a, b, selection, recent);
    });
    std::vector<std::string> ids;
    for (const SearchRankedRow& row : rows) {
        ids.push_back(row.entry->id());
    }
    return ids;
}

using IDs = std::vector<std::string>;

TEST(ResultOrdering, relevanceOrdersByScoreThenTitleThenID) {
    const std::vector<NativeSearchEntry> entries = {titled("Hit 10", "a"), titled("Hit 2", "b"),
                                                    titled("hit 2", "c"), titled("Boom", "d")};
    NativeSearchSelection selection;
    // "Boom" leads with 9. The other three tie at 5, so titles decide: 2 sorts before 10, which
    // puts "a" last, and "Hit 2" equals "hit 2", leaving id "b" before "c".
    EXPECT_EQ(sortedIDs(entries, {5, 5, 5, 9}, selection), (IDs{"d", "b", "c", "a"}))
        << "numbers by value, case ignored, then ids";
    EXPECT_EQ(sortedIDs(entries, {1, 2, 3, 4}, selection), (IDs{"d", "c", "b", "a"}));

    selection.ordering = "az";
    EXPECT_EQ(sortedIDs(entries, {1, 2, 3, 4}, selection), (IDs{"d", "b", "c", "a"})) << "scores ignored";
    selection.ordering = "za";
    // Only the title comparison is turned round. Reversing the whole "az" result would give a, c,
    // b, d, whereas equal titles must keep "b" before "c".
    EXPECT_EQ(sortedIDs(entries, {1, 2, 3, 4}, selection), (IDs{"a", "b", "c", "d"}))
        << "titles descending, equal titles by id ascending";
}

TEST(ResultOrdering, similarScopesFollowTheirRanks) {
    const std::vector<NativeSearchEntry> entries = {titled("A", "a"), titled("B", "b"), titled("C", "c"),
                                                    titled("D", "d")};
    NativeSearchSelection selection;
    selection.filter = "similar:x";
    EXPECT_EQ(sortedIDs(entries, {1, 9, 3, 4}, selection), (IDs{"a", "b", "c", "d"}))
        << "no ranks: everything ties and the incoming order stays";
    // Rank 0 is the best match, so "c" precedes "a" although it comes later in the list. "b" and
    // "d" have no rank and tie behind them.
    selection.similarRanks = {{"c", 0}, {"a", 1}};
    EXPECT_EQ(sortedIDs(entries, {1, 9, 3, 4}, selection), (IDs{"c", "a", "b", "d"}))
        << "unranked sounds after the ranked ones, in their incoming order";
}

TEST(ResultOrdering, recentScopesFollowTheRecentListUnlessATableSortIsChosen) {
    const std::vector<NativeSearchEntry> entries = {titled("A", "a", 3), titled("B", "b", 1),
                                                    titled("C", "c", 2)};
    NativeSearchSelection selection;
    selection.filter = "recent";
    selection.recent = {"b", "c", "a"};
    EXPECT_EQ(sortedIDs(entries, {}, selection), (IDs{"b", "c", "a"}));
    // The filter is still "recent", but a chosen column wins: durations 3, 2 and 1 descending give
    // a, c, b instead of the recent list's b, c, a.
    selection.tableSort = NativeSearchSort{"duration", false};
    EXPECT_EQ(sortedIDs(entries, {}, selection), (IDs{"a", "c", "b"}));
}

TEST(ResultOrdering, tableColumns) {
    // The values are chosen to tie: "a" and "c" share a duration, "a" and "b" share a size. Ids
    // must then ascend whichever way the column runs.
    const std::vector<NativeSearchEntry> entries = {
        titled("Crash 10", "a", 2.0, 300, {"metal"}),
        titled("Crash 9", "b", 0.5, 300, {"door", "metal"}),
        titled("Boom", "c", 2.0, 100, {"alarm"}),
    };
    struct Case {
        NativeSearchSort sort;
        IDs expected;
    };
    // Descending size gives a, b, c: both 300s with "a" before "b", then 100. Reversing the
    // ascending result c, a, b would give b, a, c, so the tie by id does not turn round with the
    // column.
    const Case cases[] = {
        {{"duration", true}, {"b", "a", "c"}}, // equal durations by id
        {{"duration", false}, {"a", "c", "b"}},
        {{"size", true}, {"c", "a", "b"}},
        {{"size", false}, {"a", "b", "c"}},
        {{"tags", true}, {"c", "b", "a"}}, // "alarm", "doormetal", "metal"
        {{"name", true}, {"c", "b", "a"}}, // any other key sorts by title: "Crash 9" before "Crash 10"
        {{"name", false}, {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        NativeSearchSelection selection;
        selection.tableSort = c.sort;
        selection.ordering = "za"; // a table sort overrides the ordering
        // Under relevance the score 9 would put "c" first, and "za" would put "a" first. Ascending
        // duration starts with "b", so that case passes only when the table sort decides.
        EXPECT_EQ(sortedIDs(entries, {7, 8, 9}, selection), c.expected)
            << c.sort.key << " " << c.sort.ascending;
    }
}

TEST(ResultOrdering, collationKeysOrderLikeTheComparison) {
    const std::vector<std::string> texts = {
        "Hit 2", "Hit 10", "hit 2", "H\xc3\xadt 3", "",   "a", "A", "\xc3\xa9t\xc3\xa9",
        "ete",   "Zap 09", "Zap 9", "zz",           "10", "9"};
    // Each text meets the others in both orders and also itself, 14 by 14 or 196 pairs, so a
    // comparison that is not symmetric shows up as well.
    for (const std::string& a : texts) {
        for (const std::string& b : texts) {
            const int compared = localizedStandardCompare(a, b);
            const int keyed = localizedStandardSortKey(a).compare(localizedStandardSortKey(b));
            // Only the sign is compared, as the size of either result carries no meaning. A pair
            // that is neither below nor equal to zero in both ways is above zero in both.
            EXPECT_EQ(compared < 0, keyed < 0) << a << " / " << b;
            EXPECT_EQ(compared == 0, keyed == 0) << a << " / " << b;
        }
    }
}

TEST(ResultOrdering, thePermutationIsWhatASortWithTheRowOrderGives) {
    // Titles with shared numbers, cases and accents, many equal scores and durations, to exercise ties.
    const std::vector<std::string> titles = {"Hit 2",   "Hit 10", "hit 2", "H\xc3\xadt 3", "Boom",
                                             "boom 01", "Crash",  "Zap 9", "zap 10"};
    std::vector<NativeSearchEntry> entries;
    std::vector<int> scores;
    // The multipliers spread values over the list without a random source. 37 shares no factor
    // with 600, so each id occurs once, while scores take four values, durations five and sizes
    // seven, leaving many ties for the later criteria to settle.
    for (int i = 0; i < 600; ++i) {
        const std::string title = titles[(i * 7) % titles.size()];
        entries.push_back(titled(title, "id" + std::to_string((i * 37) % 600), (i % 5) * 0.5, (i * 13) % 7,
                                 {i % 3 == 0 ? "door" : "metal"}));
        scores.push_back((i * 11) % 4);
    }
    std::vector<NativeSearchSelection> selections(9);
    selections[1].ordering = "za";
    selections[2].ordering = "az";
    selections[3].tableSort = NativeSearchSort{"duration", false};
    selections[4].tableSort = NativeSearchSort{"size", true};
    selections[5].tableSort = NativeSearchSort{"tags", false};
    // A key other than duration, size or tags, so this one exercises the fallback to titles.
    selections[6].tableSort = NativeSearchSort{"format", true};
    selections[7].filter = "similar:x";
    selections[7].similarRanks = {{"id5", 2}, {"id9", 0}, {"id77", 1}};
    selections[8].filter = "recent";
    selections[8].recent = {"id3", "id1", "id400"};

    ThreadPool pool(4);
    for (const NativeSearchSelection& selection : selections) {
        std::vector<SearchRankedRow> rows;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            rows.push_back({&entries[i], scores[i]});
        }
        const NativeSearchRecentPositions recent = searchRecentPositions(selection);
        std::vector<SearchRankedRow> sorted = rows;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [&](const SearchRankedRow& a, const SearchRankedRow& b) {
                             return searchRowOrder(a, b, selection, recent);
                         });
        // A null pool asks for the sort without worker threads. The cast gives both elements the
        // same type, which a braced list in a range-for needs.
        for (ThreadPool* chunkPool : {static_cast<ThreadPool*>(nullptr), &pool}) {
            const std::vector<std::size_t> order = searchRowPermutation(rows, selection, recent, chunkPool);
            ASSERT_EQ(order.size(), rows.size());
            for (std::size_t i = 0; i < order.size(); ++i) {
                // order[i] is the index in rows of the row that belongs at place i. Entry pointers
                // are compared rather than ids, and the assertion stops at the first wrong place.
                ASSERT_EQ(rows[order[i]].entry, sorted[i].entry)
                    << selection.filter << " " << selection.ordering << " " << i;
            }
        }
    }
}

TEST(ResultOrdering, thePermutationEqualsTheStableSortForEveryRowSet) {
    // The whole order, or its first rows alone, of row sets of 0, 1, 2, 257 and 5,000 rows (one sorting
    // run, just over one, many) with all scores
    // equal, all different, few, or each shared by exactly two rows; all titles equal (equal keys) or a few
    // shared ones; ids all different or repeated (where only the incoming order can decide).
    const std::vector<std::string> titles = {"Hit 2",   "Hit 10", "hit 2", "H\xc3\xadt 3", "Boom",
                                             "boom 01", "Crash",  "Zap 9", "zap 10"};
    enum class Scores { equal, distinct, few, paired };
    enum class Titles { equal, shared };
    enum class IDs { distinct, repeated };

    std::vector<NativeSearchSelection> selections(8);
    selections[1].ordering = "za";
    selections[2].ordering = "az";
    selections[3].tableSort = NativeSearchSort{"duration", true};
    selections[4].tableSort = NativeSearchSort{"size", false};
    selections[5].tableSort = NativeSearchSort{"name", false};
    selections[6].filter = "similar:x";
    selections[6].similarRanks = {{"id5", 2}, {"id9", 0}, {"id77", 1}, {"id1", 1}};
    selections[7].filter = "recent";
    selections[7].recent = {"id3", "id1", "id400", "id9"};

    ThreadPool pool(3);
    // The nested loops make 80 row sets. Each runs through eight selections, two pool settings and
    // six calls, 7,680 permutations in all.
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{257}, std::size_t{5000}}) {
        for (const Scores scoring : {Scores::equal, Scores::distinct, Scores::few, Scores::paired}) {
            for (const Titles titling : {Titles::equal, Titles::shared}) {
                for (const IDs naming : {IDs::distinct, IDs::repeated}) {
                    std::vector<NativeSearchEntry> entries;
                    std::vector<int> scores;
                    for (std::size_t i = 0; i < size; ++i) {
                        const std::string title =
                            titling == Titles::equal ? "Door" : titles[(i * 7) % titles.size()];
                        // 5003 is above the largest size and shares no factor with 37, so all
                        // 5,000 ids stay distinct. The other formula gives just 11 ids, so rows
                        // that also tie in title and score can be told apart by position alone.
                        const std::size_t id = naming == IDs::distinct ? (i * 37) % 5003 : (i * 5) % 11;
                        entries.push_back(titled(title, "id" + std::to_string(id), static_cast<double>(i % 3),
                                                 static_cast<std::int64_t>((i * 13) % 5)));
                        // i * 7919 modulo 100,003 does not repeat within 5,000 rows, and it jumps
                        // about rather than rising steadily: 0, 7919, 15838 and so on, wrapping to
                        // 2944 at i = 13. The distinct scores thus arrive unsorted.
                        const int distinct = static_cast<int>((i * 7919) % 100'003);
                        const int few = static_cast<int>((i * 11) % 4);
                        // Integer division gives neighbours one score: rows 0 and 1 get 0, rows 2
                        // and 3 get 7919.
                        const int paired = static_cast<int>(((i / 2) * 7919) % 100'003);
                        scores.push_back(scoring == Scores::equal      ? 7
                                         : scoring == Scores::distinct ? distinct
                                         : scoring == Scores::few      ? few
                                                                       : paired);
                    }
                    // Built only after entries is full, because push_back may move the entries and
                    // leave earlier pointers dangling.
                    std::vector<SearchRankedRow> rows;
                    for (std::size_t i = 0; i < entries.size(); ++i) {
                        rows.push_back({&entries[i], scores[i]});
                    }
                    // The entries' title order gives the same permutation (repeated ids leave it unused).
                    const auto titleOrder = NativeSearchTitleOrder::make(entries, &pool);
                    const SearchRowTitles titles{titleOrder.get(), entries.data()};
                    for (const NativeSearchSelection& selection : selections) {
                        const NativeSearchRecentPositions recent = searchRecentPositions(selection);
                        // The reference sorts indexes that start as 0, 1, 2 and so on, so the
                        // result is directly the permutation to expect, and rows equal in every
                        // criterion keep ascending indexes.
                        std::vector<std::size_t> expected(rows.size());
                        for (std::size_t i = 0; i < expected.size(); ++i) {
                            expected[i] = i;
                        }
                        std::stable_sort(expected.begin(), expected.end(), [&](std::size_t a, std::size_t b) {
                            return searchRowOrder(rows[a], rows[b], selection, recent);
                        });
                        for (ThreadPool* sortPool : {static_cast<ThreadPool*>(nullptr), &pool}) {
                            for (const bool withTitles : {false, true}) {
                                EXPECT_EQ(searchRowPermutation(rows, selection, recent, sortPool,
                                                               withTitles ? titles : SearchRowTitles{}),
                                          expected)
                                    << size << " rows, scores " << static_cast<int>(scoring) << ", titles "
                                    << static_cast<int>(titling) << ", ids " << static_cast<int>(naming)
                                    << ", " << selection.filter << " " << selection.ordering << " "
                                    << (selection.tableSort ? selection.tableSort->key : std::string())
                                    << (sortPool != nullptr ? " on the pool" : "")
                                    << (withTitles ? " with the title order" : "");
                            }
                            // Only the first rows asked for: a few (each run keeps its own first ones) or
                            // a third (the whole order, cut).
                            for (const std::size_t limit :
                                 {std::size_t{0}, std::size_t{1}, std::size_t{30}, size / 3}) {
                                // The limit is cut to the row count: 2 rows with a limit of 30
                                // give 2. A limit of 0 means no rows, not all of them, and size /
                                // 3 is 1666 for 5,000 rows and 85 for 257.
                                const std::vector<std::size_t> first(
                                    expected.begin(),
                                    expected.begin() + static_cast<std::ptrdiff_t>(std::min(limit, size)));
                                EXPECT_EQ(
                                    searchRowPermutation(rows, selection, recent, sortPool, titles, limit),
                                    first)
                                    << size << " rows, the first " << limit << ", scores "
                                    << static_cast<int>(scoring) << ", " << selection.filter << " "
                                    << selection.ordering << (sortPool != nullptr ? " on the pool" : "");
                            }
                        }
                    }
                }
            }
        }
    }
}

// Built entries carry their title's collation key, and ordering by title reads it: the order is the one
// keys made per row give, over a generated library of titles with numbers, accents and user edits (some
// titles shared), for every title ordering, on one thread and on a pool. A stored key that does not fit
// the title is what decides, so the stored keys are what is compared.
TEST(ResultOrdering, storedTitleKeysOrderAsKeysMadePerRow) {
    ThreadPool pool(3);
    const std::vector<NativeSearchEntry> built = search_fixture::makeEntries(1500, 77, &pool);
    // A full copy, so clearing keys below leaves built untouched. Both lists hold the same sounds
    // in the same places, which makes their permutations comparable index by index.
    std::vector<NativeSearchEntry> unkeyed = built;
    for (std::size_t i = 0; i < built.size(); ++i) {
        ASSERT_TRUE(built[i].titleKey.computed) << built[i].title;
        ASSERT_EQ(built[i].titleKey.bytes, localizedStandardSortKey(built[i].title)) << built[i].title;
        ASSERT_EQ(searchTitleKey(built[i]), built[i].titleKey.bytes);
        unkeyed[i].titleKey = {};
        ASSERT_EQ(searchTitleKey(unkeyed[i]), built[i].titleKey.bytes);
    }
    std::vector<NativeSearchSelection> selections(3);
    selections[1].ordering = "za";
    selections[2].ordering = "az";
    for (const NativeSearchSelection& selection : selections) {
        const NativeSearchRecentPositions recent = searchRecentPositions(selection);
        std::vector<SearchRankedRow> keyedRows;
        std::vector<SearchRankedRow> unkeyedRows;
        for (std::size_t i = 0; i < built.size(); ++i) {
            const int score = static_cast<int>((i * 11) % 3); // many equal scores: titles decide
            keyedRows.push_back({&built[i], score});
            unkeyedRows.push_back({&unkeyed[i], score});
        }
        // The title order of either list, read for rows in entry order or in reverse.
        const auto keyedOrder = NativeSearchTitleOrder::make(built, &pool);
        const auto unkeyedOrder = NativeSearchTitleOrder::make(unkeyed);
        // Row 0 now points to entry 1499 while the title order still belongs to the array built,
        // so taking row indexes for entry indexes would fail here.
        std::vector<SearchRankedRow> reversed(keyedRows.rbegin(), keyedRows.rend());
        for (ThreadPool* sortPool : {static_cast<ThreadPool*>(nullptr), &pool}) {
            const std::vector<std::size_t> expected =
                searchRowPermutation(unkeyedRows, selection, recent, sortPool);
            EXPECT_EQ(searchRowPermutation(keyedRows, selection, recent, sortPool), expected)
                << selection.ordering;
            EXPECT_EQ(searchRowPermutation(keyedRows, selection, recent, sortPool,
                                           {keyedOrder.get(), built.data()}),
                      expected)
                << selection.ordering;
            EXPECT_EQ(searchRowPermutation(unkeyedRows, selection, recent, sortPool,
                                           {unkeyedOrder.get(), unkeyed.data()}),
                      expected)
                << selection.ordering;
            // Reversing moves the entry at row i to row 1499 - i, so these rows need an expected
            // permutation of their own.
            const std::vector<std::size_t> reversedExpected =
                searchRowPermutation(reversed, selection, recent, sortPool);
            EXPECT_EQ(
                searchRowPermutation(reversed, selection, recent, sortPool, {keyedOrder.get(), built.data()}),
                reversedExpected)
                << selection.ordering;
        }
    }

    // Shows that the stored key is read and not the title. "Beta" carries the key of "Aaa", which
    // sorts before "Alpha", so with equal scores row 1 comes first; comparing titles would give 0,
    // 1.
    std::vector<NativeSearchEntry> two = {titled("Alpha", "a"), titled("Beta", "b")};
    two[1].titleKey = {localizedStandardSortKey("Aaa"), true};
    const std::vector<SearchRankedRow> rows = {{&two[0], 1}, {&two[1], 1}};
    EXPECT_EQ(searchRowPermutation(rows, {}, {}), (std::vector<std::size_t>{1, 0}));
}

// Builds a result of count rows that all matched by name, spread over three packs in turn. The two
// counts are set afterwards exactly as given, so a test can leave either one absent.
NativeSearchRows rowsOf(int count, std::optional<int> matchCount, std::optional<int> similarCount) {
    std::vector<LibrarySnapshot::Item> items;
    for (int i = 0; i < count; ++i) {
        LibrarySnapshot::Item item =
            search_fixture::makeItem("Pack" + std::to_string(i % 3) + "/Sound " + std::to_string(i) + ".wav");
        items.push_back(item);
    }
    auto matches = std::make_shared<NativeSearchMatches>();
    std::unordered_map<std::string, std::vector<std::string>> reasons;
    for (std::size_t i = 0; i < items.size(); ++i) {
        matches->entries.push_back(static_cast<std::uint32_t>(i));
        matches->reasons.push_back(*NativeSearchReasonSet::of({"Name"}));
        matches->pools["misc"].push_back(static_cast<std::uint32_t>(i));
        reasons[items[i].id] = {"Name"};
    }
    NativeSearchRows rows = makeSearchRows(items, matches, reasons);
    rows.closeMatch = false;
    rows.matchCount = matchCount;
    rows.similarCount = similarCount;
    return rows;
}

TEST(ResultOrdering, truncationClampsTheCounts) {
    const NativeSearchRows rows = rowsOf(42, 12, 30);
    struct Case {
        int limit;
        std::size_t rows;
        int matchCount;
        int similarCount;
    };
    // Matches come first and similar sounds get what is left: a limit of 20 keeps 12 matches and
    // 20 - 12 = 8 similar ones, while 5 keeps 5 matches and none. Limits above 42 change nothing,
    // and a negative one acts like 0.
    const Case cases[] = {{20, 20, 12, 8},   {5, 5, 5, 0}, {42, 42, 12, 30},
                          {100, 42, 12, 30}, {0, 0, 0, 0}, {-3, 0, 0, 0}};
    for (const Case& c : cases) {
        const NativeSearchRows cut = truncateSearchRows(rows, c.limit);
        EXPECT_EQ(cut.rows.size(), c.rows) << c.limit;
        // An empty optional never equals a number, so a limit of 0 must give a present 0 and not
        // an absent count.
        EXPECT_EQ(cut.matchCount, c.matchCount) << c.limit;
        EXPECT_EQ(cut.similarCount, c.similarCount) << c.limit;
        EXPECT_FALSE(cut.closeMatch) << "kept as it was";
        EXPECT_EQ(cut.matches, rows.matches) << "the matches are shared, not copied";
        EXPECT_EQ(cut.reasons, rows.reasons);
    }

    const NativeSearchRows unblended = truncateSearchRows(rowsOf(10, std::nullopt, std::nullopt), 4);
    EXPECT_FALSE(unblended.matchCount.has_value());
    EXPECT_FALSE(unblended.similarCount.has_value());
    // Without a match count nothing is subtracted first, so 9 similar sounds are clamped to the
    // limit of 4 itself.
    const NativeSearchRows similarOnly = truncateSearchRows(rowsOf(10, std::nullopt, 9), 4);
    EXPECT_EQ(similarOnly.similarCount, 4);
}

TEST(ResultOrdering, truncationRecomputesPositionsAndPacks) {
    const NativeSearchRows rows = rowsOf(6, std::nullopt, std::nullopt);
    // Six rows go to packs 0, 1, 2, 0, 1, 2. The first two touch just Pack0 and Pack1, hence 3
    // before the cut and 2 after it.
    EXPECT_EQ(rows.packCount, 3);
    const NativeSearchRows cut = truncateSearchRows(rows, 2);
    EXPECT_EQ(cut.packCount, 2);
    EXPECT_EQ(cut.positionsByID.size(), 2u);
    // Positions count from zero, and the id of a row that was cut must vanish from the lookup too.
    EXPECT_EQ(cut.positionsByID.at(rows.rows[1].id), 1);
    EXPECT_FALSE(cut.positionsByID.contains(rows.rows[2].id));
}

} // namespace
} // namespace zav
