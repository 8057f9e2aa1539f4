/*
 * These tests pin down how a search configuration is read from two JSON values, the stored state
 * and the catalogue. A state value of the wrong type falls back to its own default and leaves the
 * others alone. Catalogue tables are stricter: one malformed entry can empty the whole table. Each
 * test passes its JSON straight to the reader and compares the resulting fields, with no state
 * shared between tests.
 */
#include "search/NativeSearchConfiguration.h"

#include <gtest/gtest.h>
#include <string>

namespace zav {
namespace {

using nlohmann::json;

TEST(NativeSearchConfiguration, anUntouchedInstallationSearchesSmartlyOverEverything) {
    const NativeSearchConfiguration configuration = readSearchConfiguration(json::object(), json::object());
    EXPECT_EQ(configuration.mode, "balanced");
    EXPECT_EQ(configuration.columns, "all");
    EXPECT_EQ(configuration.exact, "");
    EXPECT_EQ(configuration.exclude, "");
    EXPECT_TRUE(configuration.translate);
    EXPECT_TRUE(configuration.thesaurus);
    EXPECT_TRUE(configuration.traitWords.empty());
    EXPECT_TRUE(configuration.synonyms.empty());
    EXPECT_TRUE(configuration.translations.empty());
    // Null and a plain number stand in for both inputs. Comparing whole configurations covers
    // every field that the equality operator looks at, without listing them again.
    EXPECT_EQ(readSearchConfiguration(json(), json(42)), configuration) << "non-objects read as empty";
}

// Each case after the first stores a single key, so the other five expected values are the
// defaults and would reveal a bad value spilling into its neighbours.
TEST(NativeSearchConfiguration, stateValuesCountOnlyWithTheirOwnType) {
    struct Case {
        const char* name;
        json state;
        std::string mode;
        std::string columns;
        std::string exact;
        std::string exclude;
        bool translate;
        bool thesaurus;
    };
    // A braced list of pairs that begin with a string becomes a JSON object. Values are not
    // converted between types: the text "false" and the number 0 both leave their switch at true,
    // and only a real Boolean turns it off. The mode is checked for type but not against known
    // names, so "fuzzy" passes through.
    const Case cases[] = {
        {"stored values",
         {{"native:search-mode", "keyword"},
          {"native:search-columns", "tags"},
          {"native:search-exact", "door slam"},
          {"native:search-exclude", "loop"},
          {"native:search-translate", false},
          {"native:search-thesaurus", false}},
         "keyword",
         "tags",
         "door slam",
         "loop",
         false,
         false},
        {"an unknown mode is carried unchanged",
         {{"native:search-mode", "fuzzy"}},
         "fuzzy",
         "all",
         "",
         "",
         true,
         true},
        {"mode stored as a number", {{"native:search-mode", 3}}, "balanced", "all", "", "", true, true},
        {"translate stored as text",
         {{"native:search-translate", "false"}},
         "balanced",
         "all",
         "",
         "",
         true,
         true},
        {"thesaurus stored as a number",
         {{"native:search-thesaurus", 0}},
         "balanced",
         "all",
         "",
         "",
         true,
         true},
        {"exact stored as a list",
         {{"native:search-exact", json::array({"a"})}},
         "balanced",
         "all",
         "",
         "",
         true,
         true},
        {"columns stored as null",
         {{"native:search-columns", nullptr}},
         "balanced",
         "all",
         "",
         "",
         true,
         true},
        {"exclude stored as a Boolean",
         {{"native:search-exclude", true}},
         "balanced",
         "all",
         "",
         "",
         true,
         true},
    };
    for (const Case& c : cases) {
        const NativeSearchConfiguration configuration = readSearchConfiguration(c.state, json::object());
        EXPECT_EQ(configuration.mode, c.mode) << c.name;
        EXPECT_EQ(configuration.columns, c.columns) << c.name;
        EXPECT_EQ(configuration.exact, c.exact) << c.name;
        EXPECT_EQ(configuration.exclude, c.exclude) << c.name;
        EXPECT_EQ(configuration.translate, c.translate) << c.name;
        EXPECT_EQ(configuration.thesaurus, c.thesaurus) << c.name;
    }
}

// Traits are lenient about their word lists. A missing list, a list that is plain text and a list
// holding a number each give an empty list, but the trait keeps its key. In "tonal" the valid word
// is dropped along with the 3. The unrelated "pools" table does not disturb the reading.
TEST(NativeSearchConfiguration, catalogueTablesAreReadWhenWhollyOfTheirShape) {
    const json catalog = json::parse(R"({
        "traits": {"dark": {"words": ["dark", "deep"], "label": "Dark"}, "loud": {}, "short": {"words": "short"},
                   "tonal": {"words": ["tonal", 3]}},
        "synonyms": [["door", "doors"], ["slam", "bang"]],
        "translations": {"porta": ["door"], "chuva": []},
        "pools": [["misc", "Misc", []]]
    })");
    const NativeSearchConfiguration configuration = readSearchConfiguration(json::object(), catalog);
    const std::map<std::string, std::vector<std::string>> traits{
        {"dark", {"dark", "deep"}}, {"loud", {}}, {"short", {}}, {"tonal", {}}};
    EXPECT_EQ(configuration.traitWords, traits);
    // The extra parentheses keep the commas inside the braces from being taken as separators
    // between macro arguments.
    EXPECT_EQ(configuration.synonyms,
              (std::vector<std::vector<std::string>>{{"door", "doors"}, {"slam", "bang"}}));
    // A translation with an empty list is valid and keeps its key. The map sorts its keys, so
    // their order in the JSON does not matter.
    const std::map<std::string, std::vector<std::string>> translations{{"chuva", {}}, {"porta", {"door"}}};
    EXPECT_EQ(configuration.translations, translations);
}

// A bad element rejects its whole table, including the sound entries beside it: in the second
// trait case "dark" is well formed, yet it is lost because "loud" is a list. This differs from a
// trait whose word list alone is wrong, which costs that trait its words and nothing more.
TEST(NativeSearchConfiguration, aCatalogueTableOfAnotherShapeReadsAsEmpty) {
    struct Case {
        const char* name;
        const char* catalog;
    };
    const Case cases[] = {
        {"traits as a list", R"({"traits": [{"words": ["dark"]}]})"},
        {"a trait that is not a map", R"({"traits": {"dark": {"words": ["dark"]}, "loud": ["loud"]}})"},
        {"synonyms as a map", R"({"synonyms": {"door": ["doors"]}})"},
        {"a synonym group that is not a list", R"({"synonyms": [["door"], "slam"]})"},
        {"a synonym that is not text", R"({"synonyms": [["door", 2]]})"},
        {"translations as a list", R"({"translations": [["porta", "door"]]})"},
        {"a translation that is not a list", R"({"translations": {"porta": "door", "chuva": ["rain"]}})"},
        {"a translation word that is not text", R"({"translations": {"porta": ["door", null]}})"},
    };
    for (const Case& c : cases) {
        const NativeSearchConfiguration configuration =
            readSearchConfiguration(json::object(), json::parse(c.catalog));
        // All three tables are checked each time; the two that a case leaves out must read as
        // empty as well.
        EXPECT_TRUE(configuration.traitWords.empty()) << c.name;
        EXPECT_TRUE(configuration.synonyms.empty()) << c.name;
        EXPECT_TRUE(configuration.translations.empty()) << c.name;
    }
}

} // namespace
} // namespace zav
