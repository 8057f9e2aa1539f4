/*
 * Checks that a ranking's rows, row positions and reasons answer the same whether the rows copy
 * their items or point into a shared entry list, and whether ids are found by a map or by the
 * table's id index. planOf turns query text into a plan, computeSearchRows ranks it under an
 * environment that says what is shared, and expectSameAnswers compares two results. The copied
 * form serves as the reference, so no expected rows are written down. Further tests cover how long
 * the entries live, cut row sets, repeated ids, equality of reason maps, and when a table update
 * may reuse the id index.
 */
#include "search/NativeSearchRowViews.h"

#include "platform/ThreadPool.h"
#include "search/CatalogResource.h"
#include "search/NativeQueryInterpretation.h"
#include "search/NativeSearchConfiguration.h"
#include "search/NativeSearchIDIndex.h"
#include "search/NativeSearchRanking.h"
#include "search/NativeSearchTable.h"
#include "search/ResultOrdering.h"

#include "SearchLibraryFixture.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace zav {
namespace {

using Labels = std::vector<std::string>;

// The configuration is a function static, so the catalog is loaded at the first call and shared by
// later ones. An empty mode keeps the one interpretation chose; a null mode is not allowed, since
// its first character is read.
NativeSearchPlan planOf(const std::string& query, const char* mode = "") {
    static const NativeSearchConfiguration configuration =
        readSearchConfiguration(nlohmann::json::object(), loadCatalog());
    NativeSearchPlan plan = interpretSearchQuery(query, configuration).plan;
    if (*mode != '\0') {
        plan.mode = mode;
    }
    return plan;
}

// Everything a page can ask of two row sets agrees: the rows in order, the row and the reasons of every
// sound of the library (matched or not), the sizes and the counts.
void expectSameAnswers(const NativeSearchRows& a, const NativeSearchRows& b,
                       const std::vector<NativeSearchEntry>& entries, const std::string& label) {
    // The loop below indexes both lists up to a's size, so unequal sizes must stop here. An ASSERT
    // leaves only this helper; the calling test goes on with its next statement.
    ASSERT_EQ(a.rows.size(), b.rows.size()) << label;
    for (std::size_t row = 0; row < a.rows.size(); ++row) {
        ASSERT_EQ(a.rows[row], b.rows[row]) << label << " row " << row;
    }
    // The lookups below ask only for ids of `entries`, so it is the sizes that show an id held by
    // one side alone and belonging to no entry.
    EXPECT_EQ(a.reasons.size(), b.reasons.size()) << label;
    EXPECT_EQ(a.positionsByID.size(), b.positionsByID.size()) << label;
    for (const NativeSearchEntry& entry : entries) {
        const auto reasonsA = a.reasons.find(entry.id());
        const auto reasonsB = b.reasons.find(entry.id());
        // Both sides must find the id or both must miss it. Stopping here also keeps reasonsB from
        // being read at its end when only a has the id.
        ASSERT_EQ(reasonsA == a.reasons.end(), reasonsB == b.reasons.end())
            << label << " " << entry.item.name;
        if (reasonsA != a.reasons.end()) {
            EXPECT_EQ(reasonsA->first, entry.id());
            EXPECT_EQ(reasonsA->second, reasonsB->second) << label << " " << entry.item.name;
        }
        const auto rowA = a.positionsByID.find(entry.id());
        const auto rowB = b.positionsByID.find(entry.id());
        ASSERT_EQ(rowA == a.positionsByID.end(), rowB == b.positionsByID.end())
            << label << " " << entry.item.name;
        if (rowA != a.positionsByID.end()) {
            EXPECT_EQ(rowA->second, rowB->second) << label;
            // The position must lead back to a row with this id; otherwise two sides agreeing on
            // the same wrong row would pass.
            EXPECT_EQ(a.rows[static_cast<std::size_t>(rowA->second)].id, entry.id()) << label;
        }
    }
    EXPECT_EQ(a.packCount, b.packCount) << label;
    EXPECT_EQ(a.closeMatch, b.closeMatch) << label;
    EXPECT_EQ(a.matchCount, b.matchCount) << label;
    EXPECT_EQ(a.similarCount, b.similarCount) << label;
    EXPECT_TRUE(a == b) << label;
}

TEST(NativeSearchRowViews, reasonSetsGiveBackExactlyTheListsTheyWereMadeFrom) {
    // The labels stand in ascending byte order, which is the order labels() gives them back in.
    const Labels all = {"Audio", "Exact phrase", "Meaning", "Name",      "Partial word",
                        "Pool",  "Sounds like",  "Tag",     "Typo match"};
    const std::optional<NativeSearchReasonSet> every = NativeSearchReasonSet::of(all);
    ASSERT_TRUE(every);
    EXPECT_EQ(every->labels(), all);
    // `kept` tells whether a set can give the list back unchanged; where it cannot, of() returns
    // nothing instead of a set with other contents. The empty list is kept, so a set without
    // labels is not the same as no set.
    struct Case {
        Labels labels;
        bool kept;
    };
    const Case cases[] = {
        {{}, true},
        {{"Name"}, true},
        {{"Meaning", "Name", "Sounds like"}, true},
        {{"Name", "Meaning"}, false},   // not ascending: a set would reorder it
        {{"Name", "Name"}, false},      // repeated
        {{"name"}, false},              // another spelling
        {{"Name", "tag: door"}, false}, // a label matching never gives
    };
    for (const Case& c : cases) {
        const std::optional<NativeSearchReasonSet> set = NativeSearchReasonSet::of(c.labels);
        EXPECT_EQ(set.has_value(), c.kept) << ::testing::PrintToString(c.labels);
        if (set) {
            EXPECT_EQ(set->labels(), c.labels);
        }
    }
}

TEST(NativeSearchRowViews, rowsOverSharedEntriesAnswerAsRowsOfCopiedItems) {
    // The same queries ranked three ways: the items copied (no shared list), rows into the shared list
    // found by a map of their own, and rows into the shared list found through the table's id index.
    ThreadPool pool(8);
    const auto entries =
        std::make_shared<const std::vector<NativeSearchEntry>>(search_fixture::makeEntries(6'000, 17, &pool));
    const auto table = NativeSearchTable::make(*entries, &pool);
    ASSERT_TRUE(table->ids());
    NativeSearchRankingEnvironment copied{.pool = &pool, .processors = 8};
    // Each environment starts as a copy of the one before: `shared` adds only the entries and
    // `indexed` only the table. A difference in the answers therefore points at a single field.
    NativeSearchRankingEnvironment shared = copied;
    shared.entries = entries;
    NativeSearchRankingEnvironment indexed = shared;
    // get() passes no ownership, so `table` has to outlive the rankings made with this
    // environment.
    indexed.table = table.get();
    NativeSearchScores meaning;
    // Every 29th sound gets a score from 0.2 to 0.8, as i % 7 runs from 0 to 6. For i = 29 the
    // remainder is 1 and the score 0.3.
    for (std::size_t i = 0; i < entries->size(); i += 29) {
        meaning[(*entries)[i].id()] = 0.2 + static_cast<double>(i % 7) / 10;
    }
    const NativeSearchSelection neutral = NativeSearchSelection::neutral();
    static const NativeSearchScores none;
    NativeSearchSelection scoped;
    scoped.filter = "folder:" + (*entries)[0].item.pack;
    const NativeSearchSelection* const selections[] = {&neutral, &scoped};
    std::size_t outsideScope = 0;
    for (const char* query : {"metal hit", "door", "wood crack", "wind", "metl", "glass -break", "zzzz"}) {
        for (const char* mode : {"", "name", "keyword"}) {
            for (const bool withMeaning : {false, true}) {
                for (const NativeSearchSelection* selection : selections) {
                    const std::string label = std::string(query) + " " + mode +
                                              (withMeaning ? " meaning" : "") +
                                              (selection == &scoped ? " scoped" : "");
                    const NativeSearchPlan plan = planOf(query, mode);
                    const NativeSearchScores& scores = withMeaning ? meaning : none;
                    const NativeSearchRows a =
                        computeSearchRows(*entries, plan, scores, *selection, nullptr, {}, true, {}, copied);
                    const NativeSearchRows b =
                        computeSearchRows(*entries, plan, scores, *selection, nullptr, {}, true, {}, shared);
                    const NativeSearchRows c =
                        computeSearchRows(*entries, plan, scores, *selection, nullptr, {}, true, {}, indexed);
                    // This compares the pointers, so an equal copy of the list would fail; only
                    // the very same list passes.
                    EXPECT_EQ(b.rows.store()->entries(), entries) << "the rows point into the shared entries";
                    expectSameAnswers(a, b, *entries, label + " (own map)");
                    expectSameAnswers(a, c, *entries, label + " (id index)");
                    // The matches also keep sounds that the scope left without a row, so the
                    // difference counts those. It is unsigned and relies on there being at least
                    // as many matches as rows.
                    if (a.matches) {
                        outsideScope += a.matches->entries.size() - a.rows.size();
                    }
                }
            }
        }
    }
    EXPECT_GT(outsideScope, 1'000u) << "many matched sounds were outside the scope";
}

TEST(NativeSearchRowViews, rowsKeepTheirEntriesAliveAndCutsShareWhatTheyFound) {
    ThreadPool pool(4);
    auto entries =
        std::make_shared<const std::vector<NativeSearchEntry>>(search_fixture::makeEntries(2'000, 5));
    const auto table = NativeSearchTable::make(*entries);
    NativeSearchRankingEnvironment environment{.pool = &pool, .processors = 4, .table = table.get()};
    environment.entries = entries;
    const NativeSearchRows whole =
        computeSearchRows(*entries, planOf("door"), {}, {}, nullptr, {}, true, {}, environment);
    // The checks below read items[10] and need a cut to 10 that really drops rows.
    ASSERT_GT(whole.rows.size(), 20u);
    // The items are copied out while the test still holds the entries, so the expected values do
    // not depend on the rows keeping them alive.
    const std::vector<LibrarySnapshot::Item> items = whole.rows.items();
    // The environment holds a reference of its own; while it stayed, the rows would not be the
    // last owner and the test would prove nothing.
    environment.entries.reset();
    entries.reset(); // the rows hold the only reference now

    // Asked first through a cut, then through the whole set: both answer for their own rows only.
    const NativeSearchRows cut = truncateSearchRows(whole, 10);
    EXPECT_EQ(cut.rows.size(), 10u);
    EXPECT_EQ(cut.positionsByID.size(), 10u);
    // Positions count from 0: items[9] is the last row of a cut to 10 and items[10] the first one
    // outside it, while the whole set still answers 10 for that id.
    EXPECT_EQ(cut.positionsByID.at(items[9].id), 9);
    EXPECT_FALSE(cut.positionsByID.contains(items[10].id));
    EXPECT_EQ(whole.positionsByID.at(items[10].id), 10);
    EXPECT_EQ(whole.positionsByID.size(), items.size());
    EXPECT_EQ(cut.reasons, whole.reasons) << "a cut keeps every matched sound's reasons";
    for (std::size_t row = 0; row < items.size(); ++row) {
        EXPECT_EQ(whole.rows[row], items[row]);
    }
    std::size_t walked = 0;
    // Walking the positions is another way in than at() or contains(), so each pair is checked
    // against the copied items, and the count shows that the walk covers as many ids as there are
    // rows.
    for (const auto& [id, row] : whole.positionsByID) {
        EXPECT_EQ(items[static_cast<std::size_t>(row)].id, id);
        ++walked;
    }
    EXPECT_EQ(walked, items.size());
}

TEST(NativeSearchRowViews, soundsSharingAnIdAreAnsweredByTheirFirstRowAndFirstMatch) {
    // Two entries with one id (which a library never gives, but nothing here may break on it).
    std::vector<NativeSearchEntry> list = search_fixture::makeEntries(600, 3);
    std::vector<std::size_t> doors;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].item.name.find("Door") != std::string::npos) {
            doors.push_back(i);
        }
    }
    // Three are needed because the third door takes the id of the first. The second keeps its own
    // id and lies between them, so the two sharing sounds are not neighbours among the doors.
    ASSERT_GE(doors.size(), 3u);
    // The id has to change before the table is made, since the table's id index is built from this
    // list.
    list[doors[2]].item.id = list[doors[0]].item.id;
    const auto entries = std::make_shared<const std::vector<NativeSearchEntry>>(std::move(list));
    const auto table = NativeSearchTable::make(*entries);
    EXPECT_FALSE(table->ids()->unique());
    NativeSearchRankingEnvironment copied{.processors = 1};
    NativeSearchRankingEnvironment indexed{.processors = 1, .table = table.get()};
    indexed.entries = entries;
    const NativeSearchRows a =
        computeSearchRows(*entries, planOf("door"), {}, {}, nullptr, {}, true, {}, copied);
    const NativeSearchRows b =
        computeSearchRows(*entries, planOf("door"), {}, {}, nullptr, {}, true, {}, indexed);
    expectSameAnswers(a, b, *entries, "shared id");
    const std::string& id = (*entries)[doors[0]].id();
    // Starting one past the last row lets std::min settle on the first row with the id. If no row
    // had it, the check on `showing` would stop the test before this value is used.
    std::size_t firstRow = a.rows.size();
    std::size_t showing = 0;
    for (std::size_t row = 0; row < a.rows.size(); ++row) {
        if (a.rows[row].id == id) {
            firstRow = std::min(firstRow, row);
            ++showing;
        }
    }
    ASSERT_EQ(showing, 2u);
    EXPECT_EQ(b.positionsByID.at(id), static_cast<int>(firstRow));
    // Two rows share one id, so the positions hold one id fewer than there are rows. The reasons
    // below lose one against the matches in the same way.
    EXPECT_EQ(b.positionsByID.size(), b.rows.size() - 1);
    // Addresses are compared: the id must lead to the reasons object kept for the earlier entry,
    // not merely to an equal list from the later one.
    EXPECT_EQ(&b.reasons.at(id), b.matches->reasonsOf(static_cast<std::uint32_t>(doors[0])));
    EXPECT_EQ(b.reasons.size(), b.matches->entries.size() - 1);
}

TEST(NativeSearchRowViews, reasonsOfEveryKindCompareByValue) {
    // The same reasons from a plain map, from matches with label sets and from a list no set gives back.
    const auto entries =
        std::make_shared<const std::vector<NativeSearchEntry>>(search_fixture::makeEntries(4, 1));
    auto matches = std::make_shared<NativeSearchMatches>();
    // These are positions in the entry list, and `reasons` runs parallel to them. `otherReasons`
    // is keyed by the place in this list, not by the entry: key 1 means the second match, entry 3,
    // whose list is answered in place of its empty set.
    matches->entries = {1, 3};
    matches->reasons = {*NativeSearchReasonSet::of({"Name", "Tag"}), NativeSearchReasonSet()};
    matches->otherReasons[1] = {"tag: door", "Name"};
    const auto store =
        std::make_shared<const NativeSearchRowStore>(entries, NativeSearchIDIndex::make(*entries));
    const NativeSearchReasonMap fromMatches(store, matches, false);
    const NativeSearchReasonMap fromMap(NativeSearchReasonMap::Map{
        {(*entries)[1].id(), {"Name", "Tag"}}, {(*entries)[3].id(), {"tag: door", "Name"}}});
    EXPECT_EQ(fromMatches.size(), 2u);
    EXPECT_EQ(fromMatches.at((*entries)[3].id()), (Labels{"tag: door", "Name"}));
    // A sound that exists but did not match counts as an unknown id: contains() is false and at()
    // throws.
    EXPECT_FALSE(fromMatches.contains((*entries)[0].id()));
    EXPECT_THROW(fromMatches.at((*entries)[2].id()), std::out_of_range);
    // The two maps store their reasons differently, so equality is asked from either side.
    EXPECT_TRUE(fromMatches == fromMap);
    EXPECT_TRUE(fromMap == fromMatches);
    // The ids and their number are the same and only one label list differs, so equality has to
    // read the reasons and not just the keys.
    const NativeSearchReasonMap other(NativeSearchReasonMap::Map{
        {(*entries)[1].id(), {"Name"}}, {(*entries)[3].id(), {"tag: door", "Name"}}});
    EXPECT_FALSE(fromMatches == other);
    EXPECT_TRUE(NativeSearchReasonMap() == NativeSearchReasonMap(NativeSearchReasonMap::Map{}));
}

TEST(NativeSearchRowViews, aTableUpdateKeepsTheIdIndexOnlyWhileTheIdsStay) {
    std::vector<NativeSearchEntry> list = search_fixture::makeEntries(5'000, 9);
    const auto first = NativeSearchTable::make(list);
    // An update learns from these positions which entries differ. Both updates below change entry
    // 4'500, so the one list serves them both.
    const std::uint32_t changed[] = {4'500};
    list[4'500].tags.push_back("retagged");
    const auto retagged = NativeSearchTable::update(first, list, changed);
    // ids() is compared by identity: the index object itself is carried over, not rebuilt with
    // equal contents.
    EXPECT_EQ(retagged->ids(), first->ids()) << "a tag change keeps every id where it was";
    // A copy is needed, as the next line overwrites the id.
    const std::string oldID = list[4'500].id();
    list[4'500].item.id = "renamed";
    const auto renamed = NativeSearchTable::update(retagged, list, changed);
    EXPECT_NE(renamed->ids(), first->ids());
    // The new id leads to its sound, an untouched id still to its old position, and the id that is
    // gone to nothing.
    EXPECT_EQ(renamed->ids()->find("renamed", list), 4'500u);
    EXPECT_EQ(renamed->ids()->find(list[17].id(), list), 17u);
    EXPECT_FALSE(renamed->ids()->find(oldID, list));
}

} // namespace
} // namespace zav
