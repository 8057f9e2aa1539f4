// The search settings the model keeps for the search engine, and the translation of queries.

#include "SearchModelSupport.h"

#include "search/CatalogResource.h"
#include "search/NativeMatchScoring.h"

#include <gtest/gtest.h>

namespace zav::testing {
namespace {

// The model is open before each test body runs, so the tests set up the fake languages and the
// library on a live model.
class SearchSettingsTest : public SearchModelFixture {
protected:
    void SetUp() override { openSearchModel(); }

    // Runs the translation of `query` to its end on the main queue.
    void translate(const std::string& query) {
        const auto job = spawn(queue, model->translateQueryIfNeeded(query));
        // An ASSERT in a helper leaves the helper and not the test. A translation that does not
        // finish is recorded as a failure here, and the checks after the call still run.
        ASSERT_TRUE(finish(job));
        job.result();
    }

    // Sets the three things a successful translation needs from the fake: a recognized language,
    // that language being installed, and the translated text. A test that leaves out the second
    // gets the missing-language note instead.
    void germanInstalled() {
        languages->recognized["Tür knallt"] = {"de", 0.9};
        languages->installed.insert("de");
        languages->translations["Tür knallt"] = "door slams";
    }
};

TEST_F(SearchSettingsTest, theExpandedQueryAddsOnlyAStoredTranslation) {
    germanInstalled();
    translate("Tür knallt");
    // The translation is appended after a space and the typed words stay in front, so a sound
    // named in either language can match.
    EXPECT_EQ(model->expandedQuery("Tür knallt"), "Tür knallt door slams");
    // The stored translation is found by the whole query exactly as typed. A part of it or another
    // letter case finds nothing, and the query comes back alone.
    EXPECT_EQ(model->expandedQuery("Tür"), "Tür");
    EXPECT_EQ(model->expandedQuery("tür knallt"), "tür knallt");
    EXPECT_EQ(model->expandedQuery(""), "");
}

TEST_F(SearchSettingsTest, aTranslatedQueryIsNotTranslatedAgain) {
    germanInstalled();
    translate("Tür knallt");
    // The fake would now answer differently, so a second request would show both in the call count
    // and in the stored text.
    languages->translations["Tür knallt"] = "door bangs";
    translate("Tür knallt");
    EXPECT_EQ(*languages->translateCalls, 1);
    EXPECT_EQ(model->librarySearch().translatedQueries().at("Tür knallt"), "door slams");
}

TEST_F(SearchSettingsTest, aMissingLanguageIsRememberedUntilAQueryIsTranslatedOrPlainlyEnglish) {
    // German is recognized but not installed, so nothing can be translated: the language and its
    // package are noted, and no entry is stored for the query.
    languages->recognized["Tür knallt"] = {"de", 0.9};
    translate("Tür knallt");
    EXPECT_EQ(model->missingTranslationLanguage(), "German");
    EXPECT_EQ(model->missingTranslationPackage(), "apertium-deu-eng") << "the package that brings the pair";
    EXPECT_TRUE(model->librarySearch().translatedQueries().empty());

    // Unchanged, but still guessed as another language: the note stays.
    languages->recognized["casa puerta"] = {"es", 0.9};
    // Spanish is installed, so this query does not replace the note with a missing language of its
    // own.
    languages->installed.insert("es");
    translate("casa puerta"); // the fake gives the text back, which counts as unchanged
    EXPECT_EQ(model->missingTranslationLanguage(), "German");

    // Unchanged and not guessed as another language: the note goes.
    translate("door slam");
    EXPECT_EQ(model->missingTranslationLanguage(), std::nullopt);

    // Raises the note again, because the query before cleared it and the last part has to show
    // that a real translation clears it too.
    languages->recognized["Tür zu"] = {"de", 0.9};
    translate("Tür zu");
    EXPECT_EQ(model->missingTranslationLanguage(), "German");
    languages->installed.insert("de");
    languages->recognized["Tür auf"] = {"de", 0.9};
    languages->translations["Tür auf"] = "door open";
    translate("Tür auf");
    EXPECT_EQ(model->expandedQuery("Tür auf"), "Tür auf door open");
    EXPECT_EQ(model->missingTranslationLanguage(), std::nullopt);
}

// A translator that fails is not a missing language: German is installed here, so no package is
// suggested. The failure stores no translation and does not escape from translate().
TEST_F(SearchSettingsTest, aFailingTranslatorLeavesTheQueryAsTyped) {
    germanInstalled();
    languages->translatorFails = true;
    translate("Tür knallt");
    EXPECT_EQ(model->expandedQuery("Tür knallt"), "Tür knallt");
    EXPECT_EQ(model->missingTranslationLanguage(), std::nullopt);
}

TEST_F(SearchSettingsTest, foldedFieldsAreRecomputedOnlyWhenTheirSourceChanges) {
    NativeSearchFields raw;
    raw.name = "Wooden DOOR";
    raw.tags = "creaky";
    // The cache entry is filed under the sound's id, here "a", and holds the folded fields made
    // from raw.
    const NativeSearchFields first = model->normalizedSearchFields("a", raw);
    EXPECT_EQ(first.nameWords, (std::vector<std::string>{"wooden", "door"}));

    // A marked cache entry shows whether the next call computed again.
    model->content().normalizedFields.at("a").normalized.name = "kept";
    // The source fields are the same, so the marked entry comes back. Computing again would have
    // given the folded name instead of "kept".
    EXPECT_EQ(model->normalizedSearchFields("a", raw).name, "kept");
    NativeSearchFields renamed = raw;
    renamed.name = "Metal DOOR";
    // The expected name comes from makeSearchFields with the same name and tags, so the cached
    // path has to agree with a direct computation.
    EXPECT_EQ(model->normalizedSearchFields("a", renamed).name,
              makeSearchFields("Metal DOOR", "creaky", "", "").name);
    // Starts from the renamed fields, so the tags are the one difference from the entry now in the
    // cache.
    NativeSearchFields retagged = renamed;
    retagged.tags = "heavy";
    EXPECT_EQ(model->normalizedSearchFields("a", retagged).tags, "heavy");
    // Each new computation replaced the entry for "a"; none was added beside it.
    EXPECT_EQ(model->content().normalizedFields.size(), 1u);
}

TEST_F(SearchSettingsTest, automaticTagsAreKeptWhilePoolAndDurationStayTheSame) {
    const auto items = setLibrary({"Impacts/Loop Slam Heavy.wav"});
    const auto& item = items.front();
    const auto tags = model->soundAutomaticTags(item);
    EXPECT_NE(std::find(tags.begin(), tags.end(), "loop"), tags.end());

    // Overwrites the cached tags with a value the tagger would not give. Getting it back proves
    // the entry was reused, and losing it proves the tags were computed again.
    model->content().automaticTags.at(item.id).tags = {"marked"};
    EXPECT_EQ(model->soundAutomaticTags(item), (std::vector<std::string>{"marked"}));

    // A new waveform duration: computed again ("short" under 0.4 s).
    PeakSnapshot peaks;
    // 0.2 s is below the 0.4 s limit, so the new computation has to add "short".
    peaks.d = 0.2;
    model->content().storePeaks(item.id, peaks);
    auto shortTags = model->soundAutomaticTags(item);
    EXPECT_NE(std::find(shortTags.begin(), shortTags.end(), "short"), shortTags.end());

    // A new pool: computed again.
    model->content().automaticTags.at(item.id).tags = {"marked"};
    model->setStateValue("zavlib:pool:" + item.id, "whooshes");
    EXPECT_NE(model->soundAutomaticTags(item), (std::vector<std::string>{"marked"}));
    EXPECT_EQ(model->content().automaticTags.at(item.id).pool, "whooshes");
}

TEST_F(SearchSettingsTest, aMeaningScoreCountsOnlyForTheQueryRevisionAndSettingsItWasMadeFor) {
    model->setQuery("rain");
    auto& search = model->librarySearch();
    // Stands in for a finished search by meaning: the scores, together with the query, metadata
    // revision, columns and translation setting they were made for. semanticScore compares these
    // with the model's present values before it gives a score out.
    const auto store = [&] {
        search.semanticQuery = "rain";
        // Read at the time of the call, so scores stored after an earlier case raised the revision
        // still start out valid.
        search.semanticMetadata = model->searchMetadataRevision();
        search.semanticColumns = "all";
        search.semanticTranslation = true;
        search.semanticScores = std::make_shared<NativeSearchScores>(NativeSearchScores{{"a", 0.75}});
    };
    store();
    EXPECT_EQ(model->semanticScore("a"), 0.75);
    // A sound without a score gives no value, which is different from a score of zero.
    EXPECT_EQ(model->semanticScore("b"), std::nullopt);

    struct Case {
        const char* what;
        std::function<void()> change;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"another query", [&] { model->setQuery("rains"); }, false},
        {"a new metadata revision", [&] { model->setStateValue("zavlib:name:x", "X"); }, false},
        {"other columns", [&] { model->setStateValue("native:search-columns", "tags"); }, false},
        {"columns that are not text read as all", [&] { model->setStateValue("native:search-columns", 3); },
         true},
        {"translation off", [&] { model->setStateValue("native:search-translate", false); }, false},
        {"translation as text counts as on", [&] { model->setStateValue("native:search-translate", "no"); },
         true},
        {"the sort order does not matter", [&] { model->setStateValue("native:search-sort", "za"); }, true},
    };
    // The changes are made on one shared model, so each pass first puts back the query, the
    // columns and the translation setting. store() has to come after that and before the change;
    // otherwise a score could be refused because of the previous case.
    for (const auto& testCase : cases) {
        model->setQuery("rain");
        model->setStateValue("native:search-columns", "all");
        model->setStateValue("native:search-translate", true);
        store();
        testCase.change();
        EXPECT_EQ(model->semanticScore("a").has_value(), testCase.valid) << testCase.what;
    }
}

TEST_F(SearchSettingsTest, thePreparedSearchFollowsTheRevisionAndEachOfSixSettings) {
    const std::string query = "agua car"; // a Portuguese word and one with synonyms
    const auto hasWord = [](const NativeSearch& search, const std::string& word) {
        return std::find(search.words.begin(), search.words.end(), word) != search.words.end();
    };
    // This is a reference to the search the model keeps, so it is checked before the settings
    // change and the search is asked for again.
    const NativeSearch& first = model->cachedSearchResults(query);
    // "water" comes from translating "agua" and "automobile" from the synonyms of "car". The last
    // two cases switch these sources off one at a time and look for the missing word.
    EXPECT_TRUE(hasWord(first, "water"));
    EXPECT_TRUE(hasWord(first, "automobile"));

    struct Case {
        const char* key;
        nlohmann::json value;
        nlohmann::json original;
        std::function<bool(const NativeSearch&)> shows;
    };
    // Each case has a value that shows in the prepared search, the value to put back, and a test
    // that is true for the first and false for the second.
    const std::vector<Case> cases = {
        {"native:search-mode", "keyword", "balanced",
         [](const NativeSearch& s) { return s.mode == "keyword"; }},
        {"native:search-columns", "name", "all", [](const NativeSearch& s) { return s.columns == "name"; }},
        {"native:search-exact", "slam", "",
         [](const NativeSearch& s) { return s.exact == std::vector<std::string>{"slam"}; }},
        {"native:search-exclude", "wood", "",
         [](const NativeSearch& s) { return s.exclude == std::vector<std::string>{"wood"}; }},
        {"native:search-translate", false, true, [&](const NativeSearch& s) { return !hasWord(s, "water"); }},
        {"native:search-thesaurus", false, true,
         [&](const NativeSearch& s) { return !hasWord(s, "automobile"); }},
    };
    for (const auto& testCase : cases) {
        model->setStateValue(testCase.key, testCase.value);
        EXPECT_TRUE(testCase.shows(model->cachedSearchResults(query))) << testCase.key;
        model->setStateValue(testCase.key, testCase.original);
        // Putting the value back must show as well: a search kept from the changed setting would
        // still pass the test and fail here.
        EXPECT_FALSE(testCase.shows(model->cachedSearchResults(query))) << testCase.key;
    }

    // Tags enter the search with the metadata revision they raise.
    setLibrary({"Cars/Car Pass.wav"});
    model->setStateValue("zavlib:tags", {{"x", {"fast"}}});
    EXPECT_EQ(model->cachedSearchResults(query).savedTags.at("x"), std::vector<std::string>{"fast"});
    // The query is part of what the kept search depends on: another text gives a search for that
    // text although no setting changed.
    EXPECT_EQ(model->cachedSearchResults("doors").queryText, "doors");
}

TEST_F(SearchSettingsTest, searchOptionsAreTheirPlainTexts) {
    model->setStateValue("native:search-mode", "keyword");
    model->setStateValue("native:search-columns", 7);
    model->setStateValue("native:search-exact", nlohmann::json::array({"a"}));
    model->setStateValue("native:search-translate", false);
    model->setStateValue("native:search-thesaurus", 0.5);
    // The values come in a fixed order, so a position stands for a setting. Values that are not
    // text appear as their JSON text: 7 as "7", the array as ["a"], false as "false" and 0.5 as
    // "0.5".
    EXPECT_EQ(model->searchOptionValues(),
              (std::vector<std::string>{"keyword", "7", "[\"a\"]", "", "false", "0.5", ""}));
}

TEST_F(SearchSettingsTest, translationsOfTheWrongShapeGiveOnlyTheBuiltInRules) {
    // The number of rules without any from a catalog, which the model with the malformed catalog
    // has to match at the end.
    const auto builtIn = translationRules({}).size();
    EXPECT_EQ(model->searchTranslationRules().size(),
              translationRules(catalogTranslations(model->catalog())).size());
    // The rules are made once for the model's life.
    EXPECT_EQ(&model->searchTranslationRules(), &model->searchTranslationRules());

    // The rules are kept for as long as the model lives, so another catalog needs a new model. The
    // old one is shut down and released first, because the new one opens the same folder.
    model->shutDown();
    model.reset();
    auto catalog = readJSONFile(catalogPath());
    // Numbers stand where translations are expected. They must be ignored without an error,
    // leaving the built-in rules.
    catalog["translations"] = nlohmann::json::array({1, 2});
    writeFileAtomically(folder / "catalog.json", catalog.dump());
    auto services = ModelFixture::services();
    services.catalogFile = folder / "catalog.json";
    model = NativeLibraryModel::make(queue, std::move(services), folder);
    EXPECT_EQ(model->searchTranslationRules().size(), builtIn);
}

TEST_F(SearchSettingsTest, aPreparedSearchReadsTheModelsCachesForMatchReasons) {
    const auto items = setLibrary({"Doors/Door Slam.wav", "Rain/Light Rain.wav"});
    // The second sound has no "door" in its path, so its display name is what can make it match.
    model->setStateValue("zavlib:name:" + items[1].id, "Gentle Door Knock");
    const NativeSearch& search = model->cachedSearchResults("door");
    EXPECT_GT(matchReason(search, items[0]).score, 0);
    EXPECT_GT(matchReason(search, items[1]).score, 0); // by its display name
    // matchReason filled the model's own cache through the prepared search, with one entry for
    // each of the two sounds.
    EXPECT_EQ(model->content().normalizedFields.size(), 2u);
}

} // namespace
} // namespace zav::testing
