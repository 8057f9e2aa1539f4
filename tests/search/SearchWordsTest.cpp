/*
 * Checks how a query word is matched against the text of a sound. searchStem shortens the word for
 * a quick substring test, wordPattern builds a regular expression that accepts the whole word with
 * its inflections, and fieldMatchesWord picks between them by the mode of the plan. In keyword
 * mode a plain substring is enough; in the other modes tested the pattern carried by the plan has
 * to match. The last test runs the path from raw names to folded fields and a folded query.
 */
#include "search/SearchWords.h"
#include "search/NativeSearchFields.h"
#include "search/SearchText.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zav {
namespace {

// A plan whose patterns are those of `words`, in `mode`.
NativeSearchPlan planFor(const std::vector<std::string>& words, const std::string& mode = "balanced") {
    NativeSearchPlan plan;
    plan.mode = mode;
    plan.words = words;
    for (const std::string& word : words) {
        // A word that yields no pattern stays in the plan's words without an entry among the
        // patterns, and then matches in keyword mode alone.
        if (auto pattern = wordPattern(word)) {
            plan.wordPatterns.emplace(pattern->first, pattern->second);
        }
    }
    return plan;
}

// A final s goes when the word has more than four characters and does not end in ss; after that a
// final e goes when more than three characters are left. So closes becomes close and then clos,
// cars keeps its s, bike becomes bik and axe stays.
TEST(SearchWords, stemDropsAFinalSThenAFinalE) {
    struct Case {
        const char* word;
        const char* stem;
    };
    const Case cases[] = {
        {"doors", "door"},
        {"glass", "glass"},
        {"bells", "bell"},
        {"closes", "clos"},
        {"bike", "bik"},
        {"tree", "tre"},
        {"axe", "axe"},
        {"bass", "bass"},
        {"basses", "bass"},
        {"cars", "cars"},
        {"s", "s"},
        {"", ""},
        {"es", "es"},
        {"slides", "slid"},
        {"cafes", "caf"},
        {"p\xc3\xa1ssaros", "p\xc3\xa1ssaro"}, // characters, not bytes: 8 characters
        {"\xc3\xa9\xc3\xa9"
         "es",
         "\xc3\xa9\xc3\xa9"
         "es"}, // 4 characters in 6 bytes: nothing goes
    };
    for (const Case& c : cases) {
        EXPECT_EQ(searchStem(c.word), c.stem) << c.word;
    }
}

// The pattern drops the final s but keeps the e, so closes gives the core close. A core longer
// than three characters that ends in e needs its own branch for the ing form, which loses the e:
// closing. The shorter axe takes the ordinary endings. The groups at both ends refuse a letter or
// digit next to the match, and [0-9]* lets a take number follow.
TEST(SearchWords, patternCoreTakesTheFinalSRuleOnly) {
    struct Case {
        const char* word;
        const char* pattern;
    };
    const Case cases[] = {
        {"basses", "(?<![\\p{L}\\p{N}])(?:basse(?:s|d)?|bassing)[0-9]*(?![\\p{L}\\p{N}])"},
        {"axe", "(?<![\\p{L}\\p{N}])axe(?:s|es|ing|ed)?[0-9]*(?![\\p{L}\\p{N}])"},
        {"door", "(?<![\\p{L}\\p{N}])door(?:s|es|ing|ed)?[0-9]*(?![\\p{L}\\p{N}])"},
        {"closes", "(?<![\\p{L}\\p{N}])(?:close(?:s|d)?|closing)[0-9]*(?![\\p{L}\\p{N}])"},
        {"bass", "(?<![\\p{L}\\p{N}])bass(?:s|es|ing|ed)?[0-9]*(?![\\p{L}\\p{N}])"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wordPatternSource(c.word), c.pattern) << c.word;
        const auto pattern = wordPattern(c.word);
        ASSERT_TRUE(pattern.has_value()) << c.word;
        // The key is the word as it was asked for, not its core: closes and not close. The plan is
        // looked up with the same spelling.
        EXPECT_EQ(pattern->first, c.word);
        EXPECT_EQ(pattern->second.pattern(), c.pattern);
    }
}

// In door2b the pattern may take the 2, but then b follows; if it gives the 2 back, a digit
// follows. Both are refused by the closing lookahead, so there is no match. The word glas finds
// glass merely because s is one of the allowed endings.
TEST(SearchWords, aPatternFindsTheWordWholeWithItsInflections) {
    struct Case {
        const char* word;
        const char* text;
        bool matches;
    };
    const Case cases[] = {
        {"door", "door", true},
        {"door", "old doors", true},
        {"door", "door2", true},
        {"door", "door-frame", true},
        {"door", "doorbell", false},
        {"door", "indoor", false},
        {"door", "door2b", false},
        {"door",
         "\xce\xb2"
         "door",
         false}, // a Greek letter before counts as a letter
        {"door",
         "\xd9\xa2"
         "door",
         false}, // so does an Arabic-Indic digit
        {"door", "doors\xf0\x9f\x9a\xaa", true},
        {"closes", "close", true},
        {"closes", "closes", true},
        {"closes", "closed", true},
        {"closes", "closing", true},
        {"closes", "closer", false},
        {"ring", "rings", true},
        {"ring", "ringing", true},
        {"ring", "ringed", true},
        {"ring", "string", false},
        {"glas", "glass", true},
        {"bass", "basses", true},
        {"axe", "axes", true},
    };
    for (const Case& c : cases) {
        const auto pattern = wordPattern(c.word);
        ASSERT_TRUE(pattern.has_value()) << c.word;
        EXPECT_EQ(pattern->second.matches(c.text), c.matches) << c.word << " in " << c.text;
    }
}

// For doors the stem is door. It occurs in door slam, so the pattern is tried and matches; it does
// not occur in gate, so the answer is no without running the pattern.
TEST(SearchWords, fieldMatchesWordByModeWithTheStemAsPrefilter) {
    struct Case {
        const char* name;
        const char* mode;
        const char* word;
        const char* text;
        bool matches;
    };
    const Case cases[] = {
        {"keyword mode is a plain substring", "keyword", "car", "scary", true},
        {"smart mode needs a whole word", "balanced", "car", "scary", false},
        {"name mode needs a whole word", "name", "car", "scary", false},
        {"describe mode needs a whole word", "describe", "car", "scary", false},
        {"smart mode finds an inflection", "balanced", "doors", "door slam", true},
        {"stem absent rejects early", "balanced", "doors", "gate", false},
        {"empty text in keyword mode", "keyword", "door", "", false},
        {"empty text in smart mode", "balanced", "door", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fieldMatchesWord(c.word, c.text, planFor({c.word}, c.mode)), c.matches) << c.name;
    }
}

TEST(SearchWords, aWordWithoutPatternMatchesOnlyInKeywordMode) {
    NativeSearchPlan plan; // no patterns at all, as for a word whose pattern did not compile
    plan.mode = "balanced";
    // The text contains the stem, so it is the missing pattern that makes this false.
    EXPECT_FALSE(fieldMatchesWord("door", "door", plan));
    plan.mode = "keyword";
    EXPECT_TRUE(fieldMatchesWord("door", "door", plan));
}

// The folded name keeps its separators and its number, as in ambience_01, while the word list made
// from it drops both. The query must be folded in the same way before matching, because the fields
// no longer hold capitals or accents.
TEST(SearchWords, foldedFieldsLetAnUpperCaseQueryFindAnAccentedName) {
    const NativeSearchFields fields =
        makeSearchFields("Caf\xc3\xa9 Ambience_01", "Crowd, Cups", "Rooms / Bar", "speech");
    EXPECT_EQ(fields.name, "cafe ambience_01");
    EXPECT_EQ(fields.nameWords, (std::vector<std::string>{"cafe", "ambience"}));
    EXPECT_EQ(fields.tags, "crowd, cups");
    EXPECT_EQ(fields.tagWords, (std::vector<std::string>{"crowd", "cups"}));
    EXPECT_EQ(fields.categoryWords, (std::vector<std::string>{"rooms", "bar"}));
    EXPECT_EQ(fields.heardWords, (std::vector<std::string>{"speech"}));
    for (const char* mode : {"keyword", "name", "balanced", "describe"}) {
        const std::string word = foldSearchText("CAFE");
        EXPECT_TRUE(fieldMatchesWord(word, fields.name, planFor({word}, mode))) << mode;
    }
}

} // namespace
} // namespace zav
