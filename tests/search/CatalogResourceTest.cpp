/*
 * Checks the catalogue of search words that ships with the program, and how its reader treats
 * files it cannot use. The tests load the real file, pass it through the configuration,
 * translation, pool and vocabulary builders, and hold the results to rules that an edit of the
 * file could break: words already in the tokenizer's form, no shared triggers, unique pool ids.
 * The last test writes small files of its own and expects an empty object for each unusable one.
 */
#include "search/CatalogResource.h"
#include "search/NativeQueryInterpretation.h"
#include "search/NativeSearchCatalog.h"
#include "search/NativeSearchConfiguration.h"
#include "search/SearchText.h"
#include "search/SearchTokenizer.h"
#include "search/SoundClassVocabulary.h"

#include "platform/TestRun.h"

#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace zav {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Compared as a set, so the order here does not matter, but a trait added to or removed from the
// catalogue has to be changed here too.
const std::vector<std::string> kTraitNames{"dark",  "bright",  "heavy",    "light",    "short",
                                           "long",  "instant", "swelling", "reversed", "noisy",
                                           "tonal", "quiet",   "loud",     "sustained"};

// A word the tokenizer leaves exactly as it is: folded, one piece, no trailing digits.
bool isSearchWord(const std::string& word) {
    // Compares with a list of exactly one word, so a text that is split, changed or dropped by the
    // tokenizer fails.
    return tokenizeForSearch(word) == std::vector<std::string>{word};
}

TEST(CatalogResource, theShippedCatalogueLoadsFromTheResourcesFolder) {
    EXPECT_EQ(catalogPath().filename(), "catalog.json");
    const json catalog = loadCatalog();
    ASSERT_TRUE(catalog.is_object());
    for (const char* key : {"traits", "synonyms", "translations", "pools"}) {
        EXPECT_TRUE(catalog.contains(key)) << key;
    }
}

TEST(CatalogResource, everyTraitOfTheTestHasTriggerWordsAndNoneIsShared) {
    // The first argument is an empty object, so the catalogue is the only content handed in.
    const NativeSearchConfiguration configuration = readSearchConfiguration(json::object(), loadCatalog());
    std::set<std::string> names;
    std::set<std::string> triggers;
    for (const auto& [name, words] : configuration.traitWords) {
        names.insert(name);
        EXPECT_GE(words.size(), 3u) << name;
        for (const std::string& word : words) {
            EXPECT_TRUE(isSearchWord(word)) << name << ": " << word;
            // insert() reports false for a word that is already there, so a word listed twice
            // under one trait fails like one shared by two.
            EXPECT_TRUE(triggers.insert(word).second) << word << " asks for two traits";
        }
    }
    EXPECT_EQ(names, std::set<std::string>(kTraitNames.begin(), kTraitNames.end()));
}

TEST(CatalogResource, synonymsAndTranslationsAreFoldedSearchWords) {
    const NativeSearchConfiguration configuration = readSearchConfiguration(json::object(), loadCatalog());
    EXPECT_GE(configuration.synonyms.size(), 40u);
    for (const std::vector<std::string>& group : configuration.synonyms) {
        // A group of one word would link it to nothing.
        EXPECT_GE(group.size(), 2u);
        for (const std::string& word : group) {
            EXPECT_TRUE(isSearchWord(word)) << word;
        }
    }
    EXPECT_GE(configuration.translations.size(), 100u);
    for (const auto& [phrase, words] : configuration.translations) {
        // Folding a folded phrase changes nothing, so equality shows that it is stored in folded
        // form.
        EXPECT_EQ(foldSearchText(phrase), phrase);
        EXPECT_FALSE(words.empty()) << phrase;
        for (const std::string& word : words) {
            // Looser than isSearchWord: a translation may split into several pieces, but at least
            // one must remain.
            EXPECT_FALSE(tokenizeForSearch(word).empty()) << phrase;
        }
    }
    // Every phrase becomes a rule, together with the built-in Portuguese ones it does not replace.
    const std::vector<NativeSearchTranslationRule> rules = translationRules(configuration.translations);
    EXPECT_GE(rules.size(), configuration.translations.size());
}

TEST(CatalogResource, poolsEndWithTheCatchAllAndHoldTheFixedIds) {
    // Held as a copy, so it does not depend on the object loadCatalog() returned.
    const json pools = loadCatalog().at("pools");
    ASSERT_TRUE(pools.is_array());
    ASSERT_FALSE(pools.empty());
    EXPECT_EQ(pools.back().at(0), "misc");
    std::set<std::string> ids;
    for (const json& pool : pools) {
        ASSERT_TRUE(pool.is_array());
        // A pool is read by position: id, a second text, then the keywords. The fatal checks come
        // before the indexing that relies on them.
        ASSERT_GE(pool.size(), 3u);
        ASSERT_TRUE(pool[0].is_string());
        EXPECT_TRUE(pool[1].is_string());
        EXPECT_TRUE(ids.insert(pool[0].get<std::string>()).second) << "pool ids are unique";
        for (const json& keyword : pool[2]) {
            ASSERT_TRUE(keyword.is_string());
            EXPECT_TRUE(isSearchWord(keyword.get<std::string>())) << keyword;
        }
    }
    for (const char* id : {"ui", "voices", "mechanical", "misc"}) {
        EXPECT_TRUE(ids.contains(id)) << id;
    }
    const NativeSearchCatalog catalog = NativeSearchCatalog::fromPoolList(pools);
    // One pool of the list is left out of the inference: three pools in the file would give two
    // here.
    EXPECT_EQ(catalog.inferencePools.size(), pools.size() - 1);
    EXPECT_FALSE(SoundClassVocabulary::build(std::nullopt, loadCatalog()).groups().empty());
}

TEST(CatalogResource, anUnusableFileReadsAsAnEmptyObject) {
    const fs::path folder = testRunFolder() / "catalog-files";
    fs::create_directories(folder);
    struct Case {
        const char* name;
        std::string content;
    };
    const Case cases[] = {
        {"not JSON", "{\"pools\": ["},
        {"a list", "[1, 2, 3]"},
        {"text", "\"catalog\""},
        {"ill-formed UTF-8", "{\"pools\": \"\xff\"}"},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        const fs::path file = folder / "catalog.json";
        // The temporary stream is closed at the end of the statement, so the content is on file
        // before readCatalog opens it. Truncating keeps a longer earlier case from leaving its
        // tail behind.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.content;
        EXPECT_EQ(readCatalog(file), json::object()) << c.name;
    }
    EXPECT_EQ(readCatalog(folder / "missing.json"), json::object());
    EXPECT_EQ(readCatalog(folder), json::object()) << "a folder is no file";
    std::ofstream(folder / "good.json") << R"({"pools": [["misc", "Misc", []]]})";
    // The counterpart of the cases above: a reader that returned an empty object for everything
    // would make at() throw here.
    EXPECT_EQ(readCatalog(folder / "good.json").at("pools").size(), 1u);
}

} // namespace
} // namespace zav
