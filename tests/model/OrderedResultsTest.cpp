// The Explorer's plain result list: filters, matching from score 1, and its three orders.

#include "SearchModelSupport.h"

#include "search/NativeMatchScoring.h"

#include <gtest/gtest.h>

namespace zav::testing {
namespace {

// googletest builds a new fixture for each test, so query, filter and sort start afresh. The items
// returned by setLibrary carry the ids that the state keys need.
class OrderedResultsTest : public SearchModelFixture {
protected:
    void SetUp() override { openSearchModel(); }

    std::vector<std::string> shown() { return names(model->orderedResults()); }
};

TEST_F(OrderedResultsTest, anEmptyQueryUnderAllIsTheLibraryInItsOrderWhateverTheSort) {
    // Neither az nor za: by name it would be Alpha, Mid 2, Mid 10, Zeta or the reverse, so a sort
    // applied here would show.
    const auto items = setLibrary({"B/Zeta.wav", "A/Alpha.wav", "C/Mid 10.wav", "C/Mid 2.wav"});
    for (const nlohmann::json& sort :
         {nlohmann::json("relevance"), nlohmann::json("za"), nlohmann::json("az")}) {
        model->setStateValue("native:search-sort", sort);
        EXPECT_EQ(model->orderedResults(), items);
    }
}

TEST_F(OrderedResultsTest, eachFilterAdmitsItsSounds) {
    const auto items = setLibrary({"Root One.wav", "Doors/Door A.wav", "Doors/Wood/Door B.wav",
                                   "Doors/Door C.wav", "Whooshes/Swoosh.wav"});
    model->toggleFavorites({items[1].id, items[4].id});
    model->setSelection({items[3].id}, {items[3].id});
    // Tags that differ in case stay apart, so heavy finds Door C alone.
    model->addTag("Heavy", {items[2].id});
    model->addTag("heavy", {items[3].id});
    // Root One is in the pool through this entry; Swoosh is expected there without one.
    model->setStateValue("zavlib:pool:" + items[0].id, "whooshes");
    // Filled before the move, which leaves the pointer empty.
    auto store = std::make_unique<fakes::FakeProjectStore>();
    store->itemsByID = {{items[2].id, items[2]}};
    // Lists of string-first pairs become objects and other lists arrays, giving
    // {"projects":[{"id":"p","cues":[{"id":...}]}]}.
    store->documentValue = {{"projects", {{{"id", "p"}, {"cues", {{{"id", items[2].id}}}}}}}};
    fakes.projects->nextStore = std::move(store);

    struct Case {
        std::string filter;
        std::vector<std::string> expected;
    };
    // A folder filter takes the sounds directly inside it: Doors leaves out Doors/Wood, and the
    // empty name is the top level. An empty project id matches nothing, while an unknown filter
    // admits everything.
    const std::vector<Case> cases = {
        {"all", {"Root One", "Door A", "Door B", "Door C", "Swoosh"}},
        {"favorites", {"Door A", "Swoosh"}},
        {"selected", {"Door C"}},
        {"tag:heavy", {"Door C"}},
        {"tag:HEAVY", {}},
        {"folder:", {"Root One"}},
        {"folder:Doors", {"Door A", "Door C"}},
        {"folder:Doors/Wood", {"Door B"}},
        {"folder:doors", {}},
        {"pool:whooshes", {"Root One", "Swoosh"}},
        {"project:p", {"Door B"}},
        {"project:", {}},
        {"similar:" + items[1].id, {}}, // no ranks until the similar-sounds search answers
        {"something else", {"Root One", "Door A", "Door B", "Door C", "Swoosh"}},
    };
    for (const auto& testCase : cases) {
        model->setFilter(testCase.filter);
        EXPECT_EQ(shown(), testCase.expected) << testCase.filter;
    }
    // A deleted pool shows nothing: its sounds read another pool now.
    model->deletePool("whooshes");
    // Set again, because the last case left a filter that shows everything.
    model->setFilter("pool:whooshes");
    EXPECT_EQ(shown(), std::vector<std::string>{});
}

TEST_F(OrderedResultsTest, matchesAreOrderedByRelevanceThenNamesThenIds) {
    const auto items = setLibrary({"A/Door Slam 10.wav", "A/Door Slam 2.wav", "A/Wooden Door Creak.wav",
                                   "A/Rain.wav", "B/Door Slam 2.wav"});
    model->setQuery("door slam");
    const auto result = model->orderedResults();
    EXPECT_EQ(
        std::find_if(result.begin(), result.end(), [](const auto& item) { return item.name == "Rain"; }),
        result.end());
    // Same score: names in file-browser order ("2" before "10"); equal names by id.
    std::vector<std::string> slams;
    // Wooden Door Creak is skipped, so whether and where it matches stays open.
    for (const auto& item : result) {
        if (item.name.starts_with("Door Slam")) {
            slams.push_back(item.rel);
        }
    }
    // Ids are not known here, so the expected order of the two equal names is worked out from
    // them.
    const std::string twoA = items[1].id < items[4].id ? "A/Door Slam 2.wav" : "B/Door Slam 2.wav";
    const std::string twoB = twoA == "A/Door Slam 2.wav" ? "B/Door Slam 2.wav" : "A/Door Slam 2.wav";
    EXPECT_EQ(slams, (std::vector<std::string>{twoA, twoB, "A/Door Slam 10.wav"}));

    // The comparator agrees with the list.
    std::unordered_map<std::string, int> scores;
    const NativeSearch& search = model->cachedSearchResults("door slam");
    for (const auto& item : result) {
        scores[item.id] = matchReason(search, item).score;
    }
    // No item may precede its predecessor. Writing index + 1 < size() avoids size() - 1, which
    // would wrap around on an empty list.
    for (std::size_t index = 0; index + 1 < result.size(); ++index) {
        EXPECT_FALSE(model->precedesInSearchOrder(result[index + 1], result[index], "relevance", scores));
    }

    // "za": names reversed, equal names still by id ascending; scores no longer decide.
    model->setStateValue("native:search-sort", "za");
    const auto reversed = model->orderedResults();
    ASSERT_EQ(reversed.size(), result.size());
    for (std::size_t index = 0; index + 1 < reversed.size(); ++index) {
        EXPECT_TRUE(model->precedesInSearchOrder(reversed[index], reversed[index + 1], "za", scores));
    }
    std::vector<std::string> reversedSlams;
    for (const auto& item : reversed) {
        if (item.name.starts_with("Door Slam")) {
            reversedSlams.push_back(item.rel);
        }
    }
    // Not the earlier list turned round, which would put twoB before twoA.
    EXPECT_EQ(reversedSlams, (std::vector<std::string>{"A/Door Slam 10.wav", twoA, twoB}));
    model->setStateValue("native:search-sort", "relevance");
    EXPECT_EQ(model->orderedResults(), result);

    // A sort key that is not text reads as relevance.
    model->setStateValue("native:search-sort", 5);
    EXPECT_EQ(model->orderedResults(), result);
}

TEST_F(OrderedResultsTest, displayNamesDecideTheNameOrder) {
    const auto items = setLibrary({"A/Hit One.wav", "A/Hit Two.wav"});
    model->setStateValue("native:search-sort", "az");
    // az alone gives Hit One, Hit Two. Now Hit Zulu is compared with Hit Two and goes last, though
    // shown() still reports the item's own name.
    model->setStateValue("zavlib:name:" + items[0].id, "Hit Zulu");
    model->setQuery("hit");
    EXPECT_EQ(shown(), (std::vector<std::string>{"Hit Two", "Hit One"}));
}

TEST_F(OrderedResultsTest, aSearchThatMatchesNothingLeavesNothing) {
    setLibrary({"A/Door.wav", "A/Rain.wav"});
    // An empty result must not fall back to the whole library.
    model->setQuery("xylophone");
    EXPECT_TRUE(model->orderedResults().empty());
}

TEST_F(OrderedResultsTest, theRecentListKeepsRecentOrderEvenWhenSearched) {
    const auto items = setLibrary({"A/Door One.wav", "A/Door Two.wav", "A/Rain.wav", "A/Door Three.wav"});
    // Differs from both library and name order. The search drops Rain and keeps Door Three before
    // Door One, though One comes first by name.
    model->setStateValue("zavlib:recent", nlohmann::json::array({items[3].id, items[2].id, items[0].id}));
    model->setFilter("recent");
    EXPECT_EQ(shown(), (std::vector<std::string>{"Door Three", "Rain", "Door One"}));
    model->setQuery("door");
    EXPECT_EQ(shown(), (std::vector<std::string>{"Door Three", "Door One"}));
}

TEST_F(OrderedResultsTest, orderIndexesPutMissingIdsLast) {
    const auto items = setLibrary({"A/One.wav", "A/Two.wav", "A/Three.wav"});
    // Two has no rank and so comes after the others. An item must not precede itself, as std::sort
    // demands of a comparator.
    const std::map<std::string, int, std::less<>> ranks = {{items[2].id, 0}, {items[0].id, 1}};
    EXPECT_TRUE(LibrarySearch::precedesByOrderIndex(items[2], items[0], ranks));
    EXPECT_FALSE(LibrarySearch::precedesByOrderIndex(items[0], items[2], ranks));
    EXPECT_TRUE(LibrarySearch::precedesByOrderIndex(items[0], items[1], ranks));
    EXPECT_FALSE(LibrarySearch::precedesByOrderIndex(items[1], items[1], ranks));
}

TEST_F(OrderedResultsTest, aGivenSearchIsUsedInsteadOfPreparingOne) {
    setLibrary({"A/Door.wav", "A/Rain.wav"});
    model->setQuery("door");
    // At odds with the model's query, so Rain can come only from the search passed in. The pointer
    // requires it to outlive the call.
    const NativeSearch rain = makeNativeSearch(*model, "rain");
    EXPECT_EQ(names(model->orderedResults(&rain)), std::vector<std::string>{"Rain"});
}

} // namespace
} // namespace zav::testing
