/*
 * Checks the two preparations made before a search runs: turning entries into short texts for the
 * meaning index, and gathering a model's state into one search object. The documents are made from
 * hand-filled entries and pass through the tokenizer, so expected texts are lower-case words with
 * single blanks. The prepared search is compared with what interpretSearchQuery gives for the same
 * configuration, which shows that the plan is copied over unchanged.
 */
#include "search/NativeSearchPrepared.h"

#include "SearchLibraryFixture.h"
#include "platform/Task.h"
#include "search/SearchTokenizer.h"

#include <gtest/gtest.h>
#include <stop_token>
#include <string>
#include <vector>

namespace zav {
namespace {

using Words = std::vector<std::string>;

NativeSearchEntry documentEntry() {
    // Only these members are set; the prepared search fields stay at their defaults. The documents
    // therefore have to come from the title, tags, heard tags, category, pack, pool name and
    // folders.
    NativeSearchEntry entry;
    entry.item = search_fixture::makeItem("Boom Library/Impacts/metal/Pipe Hit 03.wav");
    entry.item.category = "Impacts Category";
    entry.title = "Metal Pipe Hit";
    entry.tags = {"favorite", "pipe"};
    entry.heard = {"Bang"};
    entry.poolName = "Impacts";
    entry.folders = {"Impacts", "metal"};
    return entry;
}

Words wordsOf(const std::string& text) {
    return tokenizeForSearch(text);
}

TEST(SemanticDocuments, columnsChooseTheParts) {
    NativeSearchEntry entry = documentEntry();
    // These values are chosen so that the traits dark, short and loud hold, which only the "all"
    // row shows.
    entry.measurement =
        decodeSearchMeasurement({{"c", 500}, {"s", 0.3}, {"l", 0.5}, {"f", 0.3}, {"a", 20}, {"sh", 1}});
    const std::vector<NativeSearchEntry> entries{entry};
    const std::vector<std::string>& traits = searchTraitNames();
    struct Case {
        const char* columns;
        const char* text;
    };
    // The column name must match exactly, including case. "All", an empty name and "heard" still
    // give a document with the right id, but its text is empty. Heard tags belong to "tags", and
    // traits appear only under "all".
    const Case cases[] = {
        {"name", "metal pipe hit"},
        {"tags", "favorite pipe bang"},
        {"category", "impacts category boom library impacts impacts metal"},
        {"all",
         "metal pipe hit favorite pipe bang impacts category boom library impacts impacts metal dark short "
         "loud"},
        {"All", ""},
        {"", ""},
        {"heard", ""},
    };
    for (const Case& c : cases) {
        const std::vector<NativeSemanticDocument> documents =
            makeSemanticDocuments(entries, c.columns, traits);
        ASSERT_EQ(documents.size(), 1u) << c.columns;
        EXPECT_EQ(documents[0].id, entry.item.id) << c.columns;
        EXPECT_EQ(documents[0].text, c.text) << c.columns;
    }
}

TEST(SemanticDocuments, traitsComeOnlyFromTheGivenNamesInTheirOrderAndOnlyWithAMeasurement) {
    NativeSearchEntry entry = documentEntry();
    entry.tags.clear();
    entry.heard.clear();
    entry.folders.clear();
    entry.measurement = decodeSearchMeasurement({{"c", 500}, {"s", 0.3}, {"l", 0.5}});
    // The order of this list decides the order in the text, so "loud" comes before "dark". "warm"
    // does not hold for these values, and "Dark" matches no trait because case counts.
    const std::vector<std::string> names{"loud", "warm", "dark", "Dark"};
    EXPECT_EQ(makeSemanticDocuments({entry}, "all", names)[0].text,
              "metal pipe hit impacts category boom library impacts loud dark");
    // Without a measurement no trait can be judged, so the text ends after the pool name.
    entry.measurement.reset();
    EXPECT_EQ(makeSemanticDocuments({entry}, "all", names)[0].text,
              "metal pipe hit impacts category boom library impacts");
}

TEST(SemanticDocuments, atMostSeventyWordsInEntryOrder) {
    NativeSearchEntry longEntry = documentEntry();
    longEntry.tags.clear();
    for (int i = 0; i < 100; ++i) {
        // The tags differ by a letter because the tokenizer drops trailing digits, which would
        // turn numbered tags into one word. The letters repeat after 26 tags, so the limit counts
        // repeated words too.
        longEntry.tags.push_back("tag" + std::string(1, static_cast<char>('a' + i % 26)) + "x");
    }
    NativeSearchEntry second = documentEntry();
    second.item = search_fixture::makeItem("Other/Second.wav");
    const std::vector<NativeSemanticDocument> documents =
        makeSemanticDocuments({longEntry, second}, "all", searchTraitNames());
    ASSERT_EQ(documents.size(), 2u);
    const Words words = wordsOf(documents[0].text);
    // The title uses 3 of the 70 words, which leaves room for 67 of the 100 tags; category, pack
    // and folders no longer fit.
    EXPECT_EQ(words.size(), 70u);
    EXPECT_EQ(Words(words.begin(), words.begin() + 4), (Words{"metal", "pipe", "hit", "tagax"}));
    // The cut applies to each document alone, so the long first entry does not push out the
    // second.
    EXPECT_EQ(documents[1].id, second.item.id);
    // The tokenizer's rules apply: trailing digits go, words are folded, blanks single.
    NativeSearchEntry digits = documentEntry();
    digits.title = "Ça  Marche2 -- Pipe";
    EXPECT_EQ(makeSemanticDocuments({digits}, "name", {})[0].text, "ca marche pipe");
}

TEST(SemanticDocuments, cancellationThrowsAndNothingIsReturned) {
    std::stop_source source;
    source.request_stop();
    EXPECT_THROW(makeSemanticDocuments({documentEntry()}, "all", {}, source.get_token()), CancellationError);
    // A requested stop throws even when there is nothing to do, while the same empty list without
    // a stop gives an empty result.
    EXPECT_THROW(makeSemanticDocuments({}, "all", {}, source.get_token()), CancellationError);
    EXPECT_TRUE(makeSemanticDocuments({}, "all", {}).empty());
}

TEST(PreparedSearch, copiesThePlanTagsAndPoolNamesOfTheModel) {
    search_fixture::FakeSearchModel model;
    model.tags = {{"id1", {"door", "metal"}}};
    model.poolNames = {{"impacts", "Big Hits"}, {"folder:Foley/Doors", "Foley / Doors"}};
    // The numeric id and the loose string are not usable pool rows and are passed over. "misc" has
    // no entry in poolNames, so its id becomes the name, not the label "Misc" in its row.
    model.pools = nlohmann::json::parse(R"([["impacts", "Impacts", []], [7, "Numbered", []],
                                            ["folder:Foley/Doors", "Doors", []], "loose", ["misc", "Misc", []]])");
    model.stateValue = {{"native:search-mode", "keyword"}, {"native:search-exclude", "Creak, squeak"}};

    const NativeSearch search = makeNativeSearch(model, "Door  Slam");
    // The search refers to this very model and not to a copy, while the query text keeps both
    // blanks as typed.
    EXPECT_EQ(search.model, &model);
    EXPECT_EQ(search.queryText, "Door  Slam");
    EXPECT_EQ(search.savedTags, model.tags);
    EXPECT_EQ(search.poolNames,
              (std::map<std::string, std::string>{
                  {"impacts", "Big Hits"}, {"folder:Foley/Doors", "Foley / Doors"}, {"misc", "misc"}}));

    // The expectation comes from the same interpretation, so this test follows the passing on of
    // the plan, not the rules of interpretation. Mode and excluded words are spelled out to show
    // that the state was read.
    const NativeQueryInterpretation expected = interpretSearchQuery(
        "Door  Slam", readSearchConfiguration(model.stateValue, model.catalogValue), model.rules);
    EXPECT_EQ(search.mode, "keyword");
    EXPECT_EQ(search.exclude, (Words{"creak", "squeak"}));
    EXPECT_EQ(search.words, expected.plan.words);
    // Guards the line above, which would also hold if both lists were empty.
    EXPECT_FALSE(search.words.empty());
    EXPECT_EQ(search.semanticText, expected.semanticText);
    EXPECT_EQ(search.semanticSource, expected.semanticSource);
    EXPECT_EQ(search.sourceWords, expected.plan.sourceWords);
    EXPECT_EQ(search.primaryWords, expected.plan.primaryWords);
    EXPECT_EQ(search.traits, expected.plan.traits);
    EXPECT_EQ(search.columns, expected.plan.columns);
    EXPECT_EQ(search.exact, expected.plan.exact);
    EXPECT_EQ(search.matchingPlan.words, expected.plan.words);
    EXPECT_EQ(search.matchingPlan.typedWords, expected.plan.typedWords);
    // Patterns are compared by number only.
    EXPECT_EQ(search.wordPatterns.size(), expected.plan.wordPatterns.size());
}

TEST(PreparedSearch, traitWordsOfTheCatalogueBecomeTraits) {
    search_fixture::FakeSearchModel model;
    model.catalogValue = nlohmann::json::parse(R"({"traits": {"dark": {"words": ["dark", "gloomy"]}}})");
    const NativeSearch search = makeNativeSearch(model, "gloomy drone");
    // "gloomy" is listed under "dark", so the plan carries the trait's name and not the typed
    // word. With no mode in the state, "balanced" applies.
    EXPECT_EQ(search.traits, (Words{"dark"}));
    EXPECT_EQ(search.mode, "balanced");
}

TEST(PreparedSearch, aModelWithoutPoolsGivesNoPoolNames) {
    search_fixture::FakeSearchModel model;
    // An object where a list of pools is expected gives no names instead of an error.
    model.pools = nlohmann::json::object();
    EXPECT_TRUE(makeNativeSearch(model, "x").poolNames.empty());
}

} // namespace
} // namespace zav
