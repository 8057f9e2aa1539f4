// Scope symbols and their stored form, the grammar that reads a scope off the field, pool suggestions,
// the placeholder and the texts of an empty list.
#include "quicksearch/QuickSearchScopes.h"

#include "platform/NumberFormat.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace zav {
namespace {

using Json = nlohmann::json;

// One unusable value discards both stored symbols: "a" with "%" gives "/" and "#", although "%"
// alone would do. An empty string is milder and counts as not set, so the "%" beside it is kept.
TEST(QuickSearchScopes, storedSymbolsFallBackToAllDefaultsTogether) {
    const NativePanelSymbols defaults;
    struct Case {
        const char* name;
        Json stored;
        std::string category;
        std::string project;
    };
    // Equality is checked after defaults are filled in: a stored category "#" alone clashes with
    // the default project symbol and is refused. A longer value is cut to its first character, not
    // its first byte, so the three-byte symbol in the last row survives whole.
    const std::vector<Case> cases = {
        {"missing", Json(), "/", "#"},
        {"not a dictionary", Json::array({"!"}), "/", "#"},
        {"a number among strings", Json{{"category", "!"}, {"project", 3}}, "/", "#"},
        {"one changed", Json{{"category", "!"}}, "!", "#"},
        {"two characters give the first", Json{{"category", "!?"}}, "!", "#"},
        {"an empty string gives the default", Json{{"category", ""}, {"project", "%"}}, "/", "%"},
        {"a letter", Json{{"category", "a"}, {"project", "%"}}, "/", "#"},
        {"a digit", Json{{"project", "7"}}, "/", "#"},
        {"whitespace", Json{{"project", " "}}, "/", "#"},
        {"two equal", Json{{"category", "%"}, {"project", "%"}}, "/", "#"},
        {"equal to a default", Json{{"category", "#"}}, "/", "#"},
        {"a letter with a combining accent", Json{{"category", "e\xCC\x81"}}, "/", "#"},
        {"a symbol with a combining accent", Json{{"category", "!\xCC\x81"}}, "/", "#"},
        {"two scalars give the first", Json{{"category", "\xE2\x82\xAC$"}}, "\xE2\x82\xAC", "#"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case with a null value passes a null pointer, as for a state with nothing stored,
        // rather than a pointer to JSON null.
        const auto symbols = NativePanelSymbols::fromState(c.stored.is_null() ? nullptr : &c.stored);
        EXPECT_EQ(symbols.category, c.category);
        EXPECT_EQ(symbols.project, c.project);
        // Checked for each row, as the fallback too must leave a usable set of symbols.
        EXPECT_TRUE(symbols.isValid());
    }
    // The dictionary holds all four symbols, including the two for voices, which the stored cases
    // above never set.
    EXPECT_EQ(defaults.dictionary(),
              (std::map<std::string, std::string>{
                  {"category", "/"}, {"project", "#"}, {"voice", ">"}, {"voices", "@"}}));
    // A byte that is not valid UTF-8 is read as the replacement character, which is accepted as a
    // symbol instead of causing the fallback.
    const Json invalidUtf8{{"category", std::string("\xFF")}};
    EXPECT_EQ(NativePanelSymbols::fromState(&invalidUtf8).category, "\xEF\xBF\xBD");
}

TEST(QuickSearchScopes, theGrammarScopesOnlyOnceAWordAndABlankFollowTheSymbol) {
    const NativePanelSymbols symbols;
    // Stands in for the project lookup: a prefix of "trailer" finds "p1", so "tra" matches and
    // "zz" does not. The empty word matches as well, so the grammar can be tested with a blank
    // right after the symbol.
    const auto projects = [](const std::string& word) -> std::optional<std::string> {
        if (word.empty() || std::string("trailer").starts_with(word)) {
            return "p1";
        }
        return std::nullopt;
    };
    const auto pools = [](const std::string& word) -> std::optional<std::string> {
        if (word.empty() || std::string("doors").starts_with(word)) {
            return "doors";
        }
        return std::nullopt;
    };
    using K = ScopeGrammarResult::Kind;
    struct Case {
        std::string text;
        K kind;
        std::optional<QuickSearchScope> scope;
        // For a scope this is the text after the blank; for suggestions it is everything after the
        // symbol.
        std::string rest;
    };
    // "/do slam hard" looks up "do", finds the pool and keeps "slam hard" as the search. "/xyz
    // slam" finds nothing, so it stays a suggestion with the whole "xyz slam". A tab does not end
    // the word, only a blank does. The two voice symbols scope at once, with no word or lookup.
    const std::vector<Case> cases = {
        {"wood", K::none, std::nullopt, ""},
        {"", K::none, std::nullopt, ""},
        {"/", K::suggestPools, std::nullopt, ""},
        {"/do", K::suggestPools, std::nullopt, "do"},
        {"/do slam hard", K::scope, QuickSearchScope::pool("doors"), "slam hard"},
        {"/ slam", K::scope, QuickSearchScope::pool("doors"), "slam"},
        {"/xyz slam", K::suggestPools, std::nullopt, "xyz slam"},
        {"/do\tslam", K::suggestPools, std::nullopt, "do\tslam"},
        {"#tra boom", K::scope, QuickSearchScope::project("p1"), "boom"},
        {"#", K::suggestProjects, std::nullopt, ""},
        {"#zz boom", K::suggestProjects, std::nullopt, "zz boom"},
        {">Hello there", K::scope, QuickSearchScope::voice(), "Hello there"},
        {">", K::scope, QuickSearchScope::voice(), ""},
        {"@rain", K::scope, QuickSearchScope::voices(), "rain"},
        {"/\xCC\x81 x", K::none, std::nullopt, ""}, // an accent on the symbol makes another character
        {"\xFF/do x", K::none, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto result = parseScopeText(c.text, symbols, projects, pools);
        EXPECT_EQ(result.kind, c.kind);
        EXPECT_EQ(result.scope, c.scope);
        // The rest is compared only when the symbol was recognised; for plain text the empty
        // string in the table is not checked.
        if (c.kind != K::none) {
            EXPECT_EQ(result.rest, c.rest);
        }
    }
    // With a symbol of three bytes, all three must come off before the word is read, or the lookup
    // would not see "do". The old "/" then stops being a symbol and is ordinary text.
    NativePanelSymbols mine;
    mine.category = "\xE2\x82\xAC"; // €
    // The literal is split because a hex escape takes in every hex digit that follows, and the "d"
    // of "do" is one.
    const auto euro = parseScopeText("\xE2\x82\xAC"
                                     "do x",
                                     mine, projects, pools);
    EXPECT_EQ(euro.scope, QuickSearchScope::pool("doors"));
    EXPECT_EQ(parseScopeText("/do x", mine, projects, pools).kind, K::none);

    // Long and odd texts: only the first character decides, line breaks stay in the text.
    const std::string longWord(10'000, 'x');
    const auto longPool = parseScopeText("/" + longWord, symbols, projects, pools);
    // Without a blank the word never ends, so even 10,000 characters stay a suggestion, and the
    // rest comes back uncut.
    EXPECT_EQ(longPool.kind, K::suggestPools);
    EXPECT_EQ(longPool.rest.size(), 10'000u);
    // The line break is the first character, so the symbol after it does not count; nothing is
    // trimmed before the check.
    EXPECT_EQ(parseScopeText("\n/do x", symbols, projects, pools).kind, K::none);
    EXPECT_EQ(parseScopeText(".*[/do x", symbols, projects, pools).kind, K::none);
    // Each of these bytes starts a sequence that the next one does not continue. The result is one
    // replacement character, not 300.
    EXPECT_EQ(firstCharacter(std::string(300, '\xCC')), "\xEF\xBF\xBD");

    EXPECT_EQ(trimBlanksAndTabs(" \t wood \t"), "wood");
    // Line breaks are kept and also stop the trimming: the blank after the last one goes, the
    // break itself stays.
    EXPECT_EQ(trimBlanksAndTabs("\nwood\n "), "\nwood\n");
    EXPECT_EQ(trimBlanksAndTabs(" \t "), "");
}

TEST(QuickSearchScopes, poolSuggestionsComeByRankThenMostSounds) {
    // An unordered map has no order of its own, so the expected order can come only from sorting.
    const std::unordered_map<std::string, int> counts = {{"a", 3}, {"b", 10}, {"c", 7}, {"d", 1}, {"e", 50}};
    // A lower rank comes first, and a pool without a rank is left out. For "x" that puts "d"
    // ahead, the other three level and "e" out, although "e" has the most sounds.
    const auto rank = [](const std::string& pool, const std::string& query) -> std::optional<int> {
        if (query.empty()) {
            return 3;
        }
        if (pool == "e") {
            return std::nullopt;
        }
        return pool == "d" ? 0 : 1;
    };
    const auto name = [](const std::string& pool) { return "Pool " + pool; };
    std::vector<std::string> order;
    for (const auto& s : poolSuggestions("x", counts, rank, name)) {
        order.push_back(s.id);
    }
    // "d" leads with a single sound because rank goes before count; "b", "c" and "a" share rank 1
    // and follow with 10, 7 and 3.
    EXPECT_EQ(order, (std::vector<std::string>{"d", "b", "c", "a"}));
    // An empty query ranks all five pools alike, so the count alone decides, from "e" with 50 down
    // to "d" with 1.
    const auto all = poolSuggestions("", counts, rank, name);
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all.front(), (QuickSuggestion{"e", "Pool e", 50}));
    EXPECT_EQ(all.back().id, "d");
}

TEST(QuickSearchScopes, placeholderChipAndToolTip) {
    // The locale is not passed to placeholderText; it stays in force until the next call, so it is
    // set before each group of texts that shows a number.
    setFormattingLocale("en_US");
    EXPECT_EQ(placeholderText(std::nullopt, "", 1234), "Search 1,234 sounds");
    setFormattingLocale("de_DE");
    EXPECT_EQ(placeholderText(std::nullopt, "", 1234), "Search 1.234 sounds");
    setFormattingLocale("en_US");
    EXPECT_EQ(placeholderText(std::nullopt, "", 1), "Search 1 sound");
    // With no sounds the number is dropped instead of shown as 0, and with a scope the count is
    // not shown at all.
    EXPECT_EQ(placeholderText(std::nullopt, "", 0), "Search sounds");
    EXPECT_EQ(placeholderText(QuickSearchScope::pool("d"), "Doors", 5), "Search in Doors");
    EXPECT_EQ(placeholderText(QuickSearchScope::project("p"), "Trailer", 5), "Search in Trailer");
    EXPECT_EQ(chipText(QuickSearchScope::pool("d"), "Doors"), "/Doors");
    // An empty name gives the word "Project" after the symbol, so the chip never shows a bare "#".
    EXPECT_EQ(chipText(QuickSearchScope::project("p"), ""), "#Project");
    EXPECT_EQ(chipText(std::nullopt, "x"), "");
    NativePanelSymbols mine;
    mine.category = "!";
    EXPECT_EQ(fieldToolTip(mine), "! Pools \u00B7 # Projects");
    // Without this call the locale set above would stay in force for tests that run later in the
    // same process.
    setFormattingLocale("");
}

TEST(QuickSearchScopes, emptyTextsFollowTheirRuleOrder) {
    // A library with sounds and a query is the starting point. Each case changes only what its
    // rule looks at, so the members it leaves alone keep these values or their defaults.
    QuickEmptyStateInput base;
    base.soundCount = 10;
    base.query = "glass";
    struct Case {
        const char* name;
        // The generic lambdas in the table take their parameter as a reference through this type,
        // so what they set reaches the input of the loop.
        std::function<void(QuickEmptyStateInput&)> set;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"empty library",
         [](auto& i) {
             // Suggesting is on as well, to show that an empty library is reported before a
             // missing pool or project.
             i.soundCount = 0;
             i.isSuggesting = true;
         },
         "Choose a sound folder in ZAV Vorlek to search it here."},
        {"empty library, comparison build",
         [](auto& i) {
             i.soundCount = 0;
             i.comparisonBuildTag = "A-251";
         },
         "Choose a sound folder in ZAV Vorlek A-251 to search it here."},
        {"no projects",
         [](auto& i) {
             // hasProjects keeps its default, so the text says there are none yet and ignores the
             // query "glass". Setting it, as the next case does, gives the text that quotes the
             // query.
             i.isSuggesting = true;
             i.suggestionKind = QuickSuggestionKind::project;
         },
         "No projects yet. Create one in Projects."},
        {"no project matches",
         [](auto& i) {
             i.isSuggesting = true;
             i.suggestionKind = QuickSuggestionKind::project;
             i.hasProjects = true;
         },
         "No project matches \u201Cglass\u201D."},
        {"no pool matches", [](auto& i) { i.isSuggesting = true; }, "No pool matches \u201Cglass\u201D."},
        {"empty project",
         [](auto& i) {
             i.query.clear();
             // An empty project has its own text. The next case clears the query in a pool instead
             // and gets the general one, so the project has to be checked first.
             i.scope = QuickSearchScope::project("p");
         },
         "This project has no sounds yet."},
        {"empty query",
         [](auto& i) {
             i.query.clear();
             i.scope = QuickSearchScope::pool("d");
         },
         "Type to search your sounds. Recent sounds appear here."},
        {"by name",
         [](auto& i) {
             i.byName = true;
             // Indexing is on, yet the text does not mention listening: that sentence belongs to
             // searches by meaning.
             i.audioIndexing = true;
         },
         "No file names match \u201Cglass\u201D."},
        {"by meaning while listening",
         [](auto& i) {
             i.audioIndexing = true;
             // The package sentence needs both names and comes last, after the one about
             // listening, so both can stand in one text.
             i.missingTranslationLanguage = "Basque";
             i.missingTranslationPackage = "apertium-eu-en";
         },
         "Nothing is named or sounds like \u201Cglass\u201D. Still listening to your sounds; more may be "
         "found soon. Install the package apertium-eu-en to search in Basque."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so a cleared query or a changed scope does not carry over to
        // the next.
        QuickEmptyStateInput input = base;
        c.set(input);
        EXPECT_EQ(emptyStateText(input), c.expected);
    }
    EXPECT_EQ(searchingText("a b"), "Searching for \u201Ca b\u201D\u2026");
    EXPECT_EQ(searchFailedText("a b"), "Could not search for \u201Ca b\u201D. Try again.");
}

} // namespace
} // namespace zav
