// The Explorer's rows read by position: the search rows with their group rows must read exactly as the
// list of items with the group rows inserted, compare by ids, find rows by id and stay as the library
// has them while a search runs.
#include "pages/explorer/ExplorerRowList.h"
#include "pages/explorer/ExplorerRows.h"
#include "platform/ThreadPool.h"
#include "search/NativeSearchIDIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace zav::testing {
namespace {

// Every field comes from the id or is fixed, so two calls with the same id give equal items. The
// tests rely on this when they compare whole items made by separate calls.
LibrarySnapshot::Item sound(const std::string& id) {
    LibrarySnapshot::Item item;
    item.id = id;
    item.name = "Sound " + id;
    item.pack = "Pack";
    return item;
}

// Ids are the prefix and the position counted from zero, so sounds(3) gives s0, s1, s2 and the
// number in an id tells its place before any group row is inserted. A count of 0 gives an empty
// list.
std::vector<LibrarySnapshot::Item> sounds(int count, const std::string& prefix = "s") {
    std::vector<LibrarySnapshot::Item> items;
    for (int index = 0; index < count; ++index) {
        items.push_back(sound(prefix + std::to_string(index)));
    }
    return items;
}

// Goes through the list's own iteration, so the ids of the group rows are included at the places
// where they are shown.
std::vector<std::string> idsOf(const ExplorerRowList& rows) {
    std::vector<std::string> ids;
    for (const LibrarySnapshot::Item& item : rows) {
        ids.push_back(item.id);
    }
    return ids;
}

// Rows that bring their own items, unlike those of SharedEntries, which point into shared entries
// by position. The counts are set by hand afterwards; an empty optional means the search gave no
// such count, which is not the same as 0.
NativeSearchRows searchRows(const std::vector<LibrarySnapshot::Item>& items, std::optional<int> matches,
                            std::optional<int> similar) {
    NativeSearchRows rows = makeSearchRows(items, nullptr, {});
    rows.matchCount = matches;
    rows.similarCount = similar;
    return rows;
}

// Rows at `positions` of shared entries with an id index, as the model's searches give them.
struct SharedEntries {
    std::shared_ptr<const std::vector<NativeSearchEntry>> entries;
    std::shared_ptr<const NativeSearchIDIndex> index;

    // Entry n holds a copy of items[n], so a position given to rows() is a position in this list.
    // The index is made last because it reads the finished, shared vector.
    explicit SharedEntries(const std::vector<LibrarySnapshot::Item>& items) {
        std::vector<NativeSearchEntry> made;
        for (const LibrarySnapshot::Item& item : items) {
            NativeSearchEntry entry;
            entry.item = item;
            made.push_back(std::move(entry));
        }
        entries = std::make_shared<const std::vector<NativeSearchEntry>>(std::move(made));
        index = NativeSearchIDIndex::make(*entries);
    }

    // A new search's rows (a store of its own over the same entries).
    NativeSearchRows rows(std::vector<std::uint32_t> positions, std::optional<int> matches,
                          std::optional<int> similar) const {
        NativeSearchRows rows;
        rows.rows =
            NativeSearchRowList(std::make_shared<const NativeSearchRowStore>(entries, index),
                                std::make_shared<const std::vector<std::uint32_t>>(std::move(positions)));
        // Made from the row list assigned just above, so the order of these two steps matters:
        // before it, the map would be built over an empty list.
        rows.positionsByID = NativeSearchPositionMap(rows.rows);
        rows.matchCount = matches;
        rows.similarCount = similar;
        return rows;
    }
};

// Each case builds the list in three ways: from a search with its own items, from positions into
// shared entries, and from a plain vector that already has its group rows. All three must answer
// like the vector made by insertExplorerGroupRows, whose own results are checked by value in the
// tests of the row model.
TEST(ExplorerRowList, readsAsTheItemsWithTheGroupRowsInserted) {
    struct Case {
        const char* what;
        int rows;
        std::optional<int> matches;
        std::optional<int> similar;
    };
    // With 10 rows, 3 matches and 2 similar, the first group row stands at row 3 and the second at
    // 3 + 2 + 1 = 6, giving 12 rows. The other cases cover counts that are absent, zero, negative
    // or larger than what is left, where one or both group rows drop out.
    const std::vector<Case> cases = {
        {"both groups", 10, 3, 2},
        {"no match, the rest similar", 4, 0, std::nullopt},
        {"no similar rows", 5, 2, 0},
        {"no match count", 4, std::nullopt, 2},
        {"everything matches", 4, 4, 0},
        {"more similar than rows left", 4, 1, 9},
        {"a negative similar count", 3, 1, -5},
        {"one row, no match", 1, 0, 0},
        {"no rows", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<LibrarySnapshot::Item> expected = sounds(c.rows);
        insertExplorerGroupRows(expected, c.matches, c.similar);
        // The positions run backwards (3, 2, 1, 0 for four rows), so that a row and its entry
        // position differ. In order, a mix-up of the two would go unnoticed.
        std::vector<std::uint32_t> positions(static_cast<std::size_t>(c.rows));
        for (std::size_t index = 0; index < positions.size(); ++index) {
            positions[index] = static_cast<std::uint32_t>(positions.size() - 1 - index);
        }
        std::vector<LibrarySnapshot::Item> reversed = sounds(c.rows);
        std::reverse(reversed.begin(), reversed.end());
        std::vector<LibrarySnapshot::Item> expectedReversed = reversed;
        // Inserted after the reversal because group rows are placed by count, not by the sounds
        // around them. Reversing a list that already had them would put them at the wrong rows.
        insertExplorerGroupRows(expectedReversed, c.matches, c.similar);

        const SharedEntries shared(sounds(c.rows));
        // The second member points at the vectors above, which outlive this list. The last entry
        // is made from items alone, so it must recognise the group rows by their ids.
        const std::vector<std::pair<ExplorerRowList, const std::vector<LibrarySnapshot::Item>*>> lists = {
            {ExplorerRowList(searchRows(sounds(c.rows), c.matches, c.similar)), &expected},
            {ExplorerRowList(shared.rows(positions, c.matches, c.similar)), &expectedReversed},
            {ExplorerRowList(expected), &expected},
        };
        for (const auto& [rows, items] : lists) {
            // Has to stop the test when it fails, since the loop below reads both lists up to the
            // length of one of them.
            ASSERT_EQ(rows.size(), items->size());
            EXPECT_EQ(rows.soundRowCount(), c.rows);
            std::vector<int> groups;
            for (std::size_t row = 0; row < items->size(); ++row) {
                const LibrarySnapshot::Item& item = (*items)[row];
                const int at = static_cast<int>(row);
                // Compares whole items, so a group row must also read as the same empty marker and
                // not merely carry the right id.
                EXPECT_EQ(rows[row], item) << row;
                EXPECT_EQ(rows.isGroupRow(at), isExplorerGroupID(item.id)) << row;
                EXPECT_EQ(rows.isSoundRow(at), !isExplorerGroupID(item.id)) << row;
                // Group rows are found by id just like sounds. The ids are unique here, so the row
                // found must be the row asked about.
                EXPECT_EQ(rows.rowOf(item.id), at) << row;
                if (isExplorerGroupID(item.id)) {
                    groups.push_back(at);
                }
            }
            EXPECT_EQ(rows.groupRows(), groups);
            // A row outside the list is neither a group row nor a sound row; both -1 and the first
            // row past the end are tried.
            EXPECT_FALSE(rows.isGroupRow(-1) || rows.isSoundRow(-1));
            EXPECT_FALSE(rows.isSoundRow(static_cast<int>(rows.size())));
            EXPECT_EQ(rows.rowOf("missing"), std::nullopt);
            EXPECT_EQ(rows.items(), *items);
        }
    }
}

// A selection may hold ids that are not shown and ids of group rows. Neither may give a row, and
// the rows found come back in ascending order, whatever the list was made from.
TEST(ExplorerRowList, findsTheShownRowsOfTheSelectedSounds) {
    const std::vector<LibrarySnapshot::Item> items = sounds(10);
    const SharedEntries shared(items);
    auto library = std::make_shared<const LibraryItems>(items);
    std::vector<LibrarySnapshot::Item> withGroups = items;
    insertExplorerGroupRows(withGroups, 3, 2); // s0 s1 s2 also s3 s4 named s5 … s9
    const std::set<std::string> selected = {"s0", "s4", "s9", "missing", kExplorerAlsoID, kExplorerNamedID};
    // s0 is row 0, s4 is row 5 because one group row stands above it, and s9 is row 11 with both
    // above it.
    const std::vector<int> expected = {0, 5, 11};
    EXPECT_EQ(ExplorerRowList(searchRows(items, 3, 2)).soundRowsOf(selected), expected);
    EXPECT_EQ(ExplorerRowList(shared.rows({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 3, 2)).soundRowsOf(selected),
              expected);
    EXPECT_EQ(ExplorerRowList(withGroups).soundRowsOf(selected), expected);
    // Here the items come from the library list, yet the rows must not shift, since every sound is
    // still in it.
    EXPECT_EQ(ExplorerRowList(searchRows(items, 3, 2)).keptIn(library).soundRowsOf(selected), expected);
    EXPECT_TRUE(ExplorerRowList(searchRows(items, 3, 2)).soundRowsOf({}).empty());
    // A sound shown twice counts at its first row.
    std::vector<LibrarySnapshot::Item> twice = sounds(3);
    twice.push_back(sound("s1"));
    // The list reads s0 s1 s2 s1, so s1 stands at rows 1 and 3 and only row 1 is given.
    EXPECT_EQ(ExplorerRowList(twice).soundRowsOf({"s1"}), std::vector<int>{1});
    EXPECT_EQ(
        ExplorerRowList(twice).keptIn(std::make_shared<const LibraryItems>(sounds(3))).soundRowsOf({"s1"}),
        std::vector<int>{1});
}

TEST(ExplorerRowList, theSelectedRowsFollowTheSelectionInLongLists) {
    // Long enough to be read side by side; a few ids are compared one by one, many through a set.
    std::vector<LibrarySnapshot::Item> items = sounds(30'000);
    // This takes s25000 out of the shown rows and puts a second s7 there. With both group rows
    // above it, that second one is row 25002, and it must not be reported next to row 7.
    items[25'000] = items[7]; // one sound shown twice: its first row counts
    // Made from unchanged sounds, so the library holds s7 once while the rows show it twice. Both
    // rows must be found at the same library item.
    const auto library = std::make_shared<const LibraryItems>(sounds(30'000));
    const ExplorerRowList search(searchRows(items, 5'000, 10'000));
    const ExplorerRowList kept = search.keptIn(library);
    std::vector<LibrarySnapshot::Item> withGroups = items;
    insertExplorerGroupRows(withGroups, 5'000, 10'000);
    const ExplorerRowList own(withGroups);
    // The plain way to get the answer, used as the measure for the others: walk the rows from the
    // top, skip group rows and take an id only when it is first seen. The result is therefore
    // ascending and free of repeats.
    const auto expectedRows = [&](const std::set<std::string>& ids) {
        std::vector<int> rows;
        std::set<std::string> seen;
        for (std::size_t row = 0; row < withGroups.size(); ++row) {
            const std::string& id = withGroups[row].id;
            if (!isExplorerGroupID(id) && ids.contains(id) && seen.insert(id).second) {
                rows.push_back(static_cast<int>(row));
            }
        }
        return rows;
    };
    // Chosen around the edges: s4999 is the last sound above the first group row (row 4999), s5000
    // the first below it (row 5001), and s29999 the very last row, 30001.
    std::set<std::string> few = {"s7", "s4999", "s5000", "s29999", "missing", kExplorerNamedID};
    std::set<std::string> many = few;
    // Adds 31 ids spread over the whole list, so that every stretch of it has something to find.
    for (int index = 0; index < 30'000; index += 997) {
        many.insert("s" + std::to_string(index));
    }
    // The small selection is asked for again after the large one on the same lists, so anything a
    // list might keep from an earlier question would show as a wrong answer.
    for (const std::set<std::string>* ids : {&few, &many, &few}) {
        const std::vector<int> expected = expectedRows(*ids);
        // Two empty results would agree without proving anything.
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(search.soundRowsOf(*ids), expected);
        EXPECT_EQ(kept.soundRowsOf(*ids), expected);
        EXPECT_EQ(own.soundRowsOf(*ids), expected);
    }
}

// Sameness here means equal ids in equal order, group rows included. It does not depend on how a
// list was made or on any other field of its items.
TEST(ExplorerRowList, theSameIdsAreToldApartFromAnyChange) {
    const std::vector<LibrarySnapshot::Item> items = sounds(40);
    const SharedEntries shared(items);
    std::vector<std::uint32_t> inOrder(40);
    for (std::uint32_t index = 0; index < 40; ++index) {
        inOrder[index] = index;
    }
    std::vector<std::uint32_t> oneMoved = inOrder;
    // Keeps the length, the set of ids and both ends, so only a comparison of the rows in between
    // can tell this list apart.
    std::swap(oneMoved[20], oneMoved[21]);
    std::vector<LibrarySnapshot::Item> renamedMiddle = items;
    renamedMiddle[20] = sound("other");
    std::vector<LibrarySnapshot::Item> sameIDsOtherNames = items;
    // The id stays s20, so this list must still count as the same even though its items are not
    // equal.
    sameIDsOtherNames[20].name = "Renamed";
    std::vector<LibrarySnapshot::Item> lastChanged = items;
    lastChanged.back() = sound("other");
    // The first 39 sounds with the group rows at the same places: everything agrees until the end,
    // and only the length differs.
    const std::vector<LibrarySnapshot::Item> oneFewer(items.begin(), items.end() - 1);

    const ExplorerRowList base(shared.rows(inOrder, 10, 5));
    struct Case {
        const char* what;
        ExplorerRowList rows;
        bool same;
    };
    // In the case with the moved group row, counts of 11 and 4 replace 10 and 5. The first group
    // row goes from row 10 to row 11, while the second stays at row 16 and the length at 42, so
    // neither the length nor the second group row gives the change away.
    const std::vector<Case> cases = {
        {"the same list", base, true},
        {"another search over the same entries", ExplorerRowList(shared.rows(inOrder, 10, 5)), true},
        {"rows of their own items", ExplorerRowList(searchRows(items, 10, 5)), true},
        {"the items with their group rows", ExplorerRowList([&] {
             std::vector<LibrarySnapshot::Item> list = items;
             insertExplorerGroupRows(list, 10, 5);
             return list;
         }()),
         true},
        {"other items under the same ids", ExplorerRowList(searchRows(sameIDsOtherNames, 10, 5)), true},
        {"two rows swapped", ExplorerRowList(shared.rows(oneMoved, 10, 5)), false},
        {"an id changed in the middle", ExplorerRowList(searchRows(renamedMiddle, 10, 5)), false},
        {"the last id changed", ExplorerRowList(searchRows(lastChanged, 10, 5)), false},
        {"a group row moved", ExplorerRowList(shared.rows(inOrder, 11, 4)), false},
        {"no group rows", ExplorerRowList(shared.rows(inOrder, std::nullopt, std::nullopt)), false},
        {"one row fewer", ExplorerRowList(searchRows(oneFewer, 10, 5)), false},
        {"no rows", ExplorerRowList(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Asked from both sides, because the answer must not depend on which list is the one
        // called.
        EXPECT_EQ(base.sameIDs(c.rows), c.same);
        EXPECT_EQ(c.rows.sameIDs(base), c.same);
        // Checks the table itself: the flag of each case must agree with a plain comparison of all
        // ids.
        EXPECT_EQ(idsOf(base) == idsOf(c.rows), c.same);
    }
    EXPECT_TRUE(ExplorerRowList().sameIDs(ExplorerRowList()));
}

TEST(ExplorerRowList, keptRowsAreTheLibrarysItemsOfTheSameIds) {
    // Large enough to be looked up side by side on the pool, with group rows among the sounds.
    for (const int count : {12, 40'000}) {
        SCOPED_TRACE(count);
        const std::vector<LibrarySnapshot::Item> shown = sounds(count);
        // For 12 sounds this means 3 matches and 3 similar, so the group rows stand at rows 3 and
        // 7.
        const ExplorerRowList rows(searchRows(shown, count / 4, count / 4));

        // Everything still there and unchanged: the same ids, answered without reading them.
        const auto unchanged = std::make_shared<const LibraryItems>(shown);
        const ExplorerRowList same = rows.keptIn(unchanged);
        EXPECT_TRUE(same.sameIDs(rows));
        EXPECT_EQ(same.items(), rows.items());
        // Compares addresses, not contents: the kept list must hand out the library's own item.
        // Row 1 is a sound for both counts, as the first group row comes later.
        EXPECT_EQ(&same[1], &unchanged->items()[1]);

        // One sound renamed, two gone (one right before a group row), one added that was not shown.
        std::vector<LibrarySnapshot::Item> now = shown;
        now[1].name = "Renamed";
        // For 12 sounds these are s0 and s2. Both stood above the first group row, so the group
        // rows must move up by two, from rows 3 and 7 to rows 1 and 5.
        const std::set<std::string> gone = {shown[0].id, shown[static_cast<std::size_t>(count / 4 - 1)].id};
        std::erase_if(now, [&](const LibrarySnapshot::Item& item) { return gone.contains(item.id); });
        now.push_back(sound("new"));
        std::reverse(now.begin(), now.end()); // the library's order is not the rows' order
        const auto library = std::make_shared<const LibraryItems>(now);

        // Follows the order of the shown rows and takes each item as the library has it now. The
        // added sound never gets in, because only shown ids are looked up.
        std::vector<LibrarySnapshot::Item> expected;
        for (const LibrarySnapshot::Item& item : rows) {
            if (isExplorerGroupID(item.id)) {
                expected.push_back(item);
            } else if (const LibrarySnapshot::Item* current = library->byID().find(item.id)) {
                expected.push_back(*current);
            }
        }
        const ExplorerRowList kept = rows.keptIn(library);
        EXPECT_EQ(kept.items(), expected);
        // With s0 gone, the renamed s1 has moved up to the first row.
        EXPECT_EQ(kept[0].name, "Renamed");
        EXPECT_EQ(kept.soundRowCount(), count - 2);
        EXPECT_FALSE(kept.sameIDs(rows));
        std::vector<int> groups;
        for (std::size_t row = 0; row < expected.size(); ++row) {
            if (isExplorerGroupID(expected[row].id)) {
                groups.push_back(static_cast<int>(row));
            }
        }
        EXPECT_EQ(kept.groupRows(), groups);
        EXPECT_EQ(kept.rowOf(kExplorerNamedID), groups.back());

        // Kept again in the same library: the same rows; in none, only the group rows stay.
        const ExplorerRowList again = kept.keptIn(library);
        EXPECT_TRUE(again.sameIDs(kept));
        // The row already is the library's item, so keeping it again must lead to the same object.
        EXPECT_EQ(&again[0], &kept[0]);
        EXPECT_EQ(idsOf(kept.keptIn(nullptr)), (std::vector<std::string>{kExplorerAlsoID, kExplorerNamedID}));
    }
}

// Rows whose entries were made from the very library list kept in are already its items: nothing is
// looked up. Any other list, even of equal items, or one holding an id twice, is looked up as before.
TEST(ExplorerRowList, rowsOverEntriesOfTheLibraryListAreKeptAsTheyAre) {
    for (const int count : {12, 40'000}) {
        SCOPED_TRACE(count);
        const std::vector<LibrarySnapshot::Item> items = sounds(count);
        const auto library = std::make_shared<const LibraryItems>(items);
        const SharedEntries shared(items);
        std::vector<std::uint32_t> backwards(items.size());
        for (std::size_t index = 0; index < backwards.size(); ++index) {
            // The rows run against the library's order, so the shortcut cannot rest on row and
            // library position being equal.
            backwards[index] = static_cast<std::uint32_t>(backwards.size() - 1 - index);
        }
        NativeSearchRows search = shared.rows(backwards, count / 4, count / 4);
        // Names the library list the entries stand for. Both were made from the same items, so
        // entry n equals library item n. It has to be set before the row list is made from the
        // search.
        search.itemSource = library;
        const ExplorerRowList rows(search);

        ASSERT_TRUE(rows.showsItemsOf(library));
        const ExplorerRowList kept = rows.keptIn(library);
        EXPECT_TRUE(kept.sameIDs(rows));
        EXPECT_TRUE(kept.sharesRowsWith(rows));
        // The entries hold copies of the items, so this address lies outside the library list. Its
        // staying the same shows that no row was swapped for a library item.
        EXPECT_EQ(&kept[0], &rows[0]);
        EXPECT_EQ(kept.items(), rows.items());
        const auto prepared = ExplorerPreparedRows::start(rows, library);
        // The rows are worked out on the pool, so the test waits for it before asking for the
        // result.
        ThreadPool::shared().waitUntilIdle();
        ASSERT_TRUE(prepared->take(library).has_value());
        // A second take for the same library gives the rows again, so the first one did not use
        // them up.
        EXPECT_EQ(&(*prepared->take(library))[0], &rows[0]);

        const auto equal = std::make_shared<const LibraryItems>(items);
        // What counts is the list object itself, not whether its items are equal.
        EXPECT_FALSE(rows.showsItemsOf(equal));
        const ExplorerRowList lookedUp = rows.keptIn(equal);
        // After a lookup the row is the item held by the new list, in contrast to the untouched
        // rows above.
        EXPECT_EQ(&lookedUp[0], equal->byID().find(rows[0].id));
        EXPECT_EQ(lookedUp.items(), rows.items());
        EXPECT_FALSE(rows.showsItemsOf(nullptr));

        // An id held twice: the lookup shows the later item for both rows, as it always has.
        std::vector<LibrarySnapshot::Item> twice = items;
        // Now s0 stands for the first two items and s1 for none, while their names still differ.
        twice[1].id = twice[0].id;
        twice[1].name = "Second of two";
        const auto doubled = std::make_shared<const LibraryItems>(twice);
        const SharedEntries doubledEntries(twice);
        NativeSearchRows doubledSearch = doubledEntries.rows(backwards, count / 4, count / 4);
        doubledSearch.itemSource = doubled;
        const ExplorerRowList doubledRows(doubledSearch);
        // Refused although this very list is named as the source. Kept as they are, the two rows
        // would each show their own item, whereas a lookup by id gives the later item for both.
        EXPECT_FALSE(doubledRows.showsItemsOf(doubled));
        const ExplorerRowList doubledKept = doubledRows.keptIn(doubled);
        const std::optional<int> row = doubledKept.rowOf(twice[0].id);
        ASSERT_TRUE(row.has_value());
        EXPECT_EQ(doubledKept[static_cast<std::size_t>(*row)].name, "Second of two");

        // Rows made from items of their own never claim a list.
        NativeSearchRows own = searchRows(items, count / 4, count / 4);
        own.itemSource = library;
        // Naming a source is not enough: these rows were not made from shared entries, so they
        // have to be looked up.
        EXPECT_FALSE(ExplorerRowList(own).showsItemsOf(library));
    }
}

TEST(ExplorerRowList, keptRowsWorkedOutAheadAreTakenOnlyForTheirLibrary) {
    const std::vector<LibrarySnapshot::Item> shown = sounds(20'000);
    const ExplorerRowList rows(searchRows(shown, 100, 100));
    // Leaves out s0 and renames s1, so the prepared list must both drop a row and show a changed
    // item at its first row.
    std::vector<LibrarySnapshot::Item> now(shown.begin() + 1, shown.end());
    now[0].name = "Renamed";
    const auto library = std::make_shared<const LibraryItems>(now);
    const auto prepared = ExplorerPreparedRows::start(rows, library);
    ThreadPool::shared().waitUntilIdle();
    const std::optional<ExplorerRowList> taken = prepared->take(library);
    ASSERT_TRUE(taken.has_value());
    // Working ahead may only change when the rows are found, so the result must equal the one
    // keptIn gives directly.
    EXPECT_EQ(taken->items(), rows.keptIn(library).items());
    EXPECT_EQ((*taken)[0].name, "Renamed");
    // Another library list, even of equal items: the rows must be found in it anew.
    EXPECT_FALSE(prepared->take(std::make_shared<const LibraryItems>(now)).has_value());
    EXPECT_FALSE(prepared->take(nullptr).has_value());
}

// A stricter question than sameIDs: equal ids are not enough, the lists must come from the same
// search rows and have their group rows at the same places.
TEST(ExplorerRowList, onlyTheSameSearchRowsAreShared) {
    const std::vector<LibrarySnapshot::Item> items = sounds(30);
    const NativeSearchRows search = searchRows(items, 10, 10);
    const ExplorerRowList rows(search);
    EXPECT_TRUE(rows.sharesRowsWith(ExplorerRowList(search)));
    EXPECT_FALSE(rows.sharesRowsWith(ExplorerRowList(searchRows(items, 10, 10)))); // another search
    NativeSearchRows regrouped = search;
    // The search rows stay the same, but one more match moves the first group row down, so the
    // lists no longer show the same thing.
    regrouped.matchCount = 11;
    EXPECT_FALSE(rows.sharesRowsWith(ExplorerRowList(regrouped)));
    EXPECT_FALSE(rows.sharesRowsWith(ExplorerRowList(items)));
    const SharedEntries shared(items);
    std::vector<std::uint32_t> order(30);
    for (std::uint32_t index = 0; index < 30; ++index) {
        order[index] = index;
    }
    const NativeSearchRows a = shared.rows(order, 10, 10);
    NativeSearchRows b = a;
    std::swap(order[4], order[5]);
    // Uses the store of the first search with a position list of its own in which two positions
    // are swapped. The first search got a copy of the order, so changing it here does not reach
    // it.
    b.rows = NativeSearchRowList(a.rows.store(), std::make_shared<const std::vector<std::uint32_t>>(order));
    EXPECT_FALSE(ExplorerRowList(a).sharesRowsWith(ExplorerRowList(b)));
    std::swap(order[4], order[5]);
    // A new vector with the first order again: positions are compared by their values, so a
    // separate but equal list counts as shared when the store is the same.
    b.rows = NativeSearchRowList(a.rows.store(), std::make_shared<const std::vector<std::uint32_t>>(order));
    EXPECT_TRUE(ExplorerRowList(a).sharesRowsWith(ExplorerRowList(b)));
}

} // namespace
} // namespace zav::testing
