/*
 * Checks a compiled search pattern end to end on UTF-8 bytes: text is escaped, compiled, then
 * matched, searched for a byte range or replaced. Compiling gives an optional, so a result is
 * tested for a value before it is used. The threaded tests report through an atomic counter, which
 * the main thread compares once the threads are joined.
 */
#include "search/SearchRegex.h"

#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace zav {
namespace {

TEST(SearchRegex, escapedTextMatchesOnlyItselfLiterally) {
    struct Case {
        const char* name;
        std::string text;
        std::string near; // would match if the text were read as a pattern
    };
    // The NUL case passes its length of 3, since a string built from the bare literal would stop
    // at the NUL and hold just "a". The blank and hash case would match "a" if blanks were skipped
    // and # began a comment.
    const Case cases[] = {
        {"dot", ".", "x"},
        {"star", "a*", "aaa"},
        {"plus", "a+", "aa"},
        {"question mark", "ab?", "a"},
        {"parentheses", "(a)", "a"},
        {"brackets", "[ab]", "a"},
        {"braces", "a{2}", "aa"},
        {"bar", "a|b", "b"},
        {"lone backslash", "\\", "x"},
        {"backslash escape", "\\d", "5"},
        {"caret and dollar", "^a$", "a"},
        {"every metacharacter", ".*+?()[]{}|\\^$", "x"},
        {"blank and hash", "a #b", "a"},
        {"control character", "a\tb", "a b"},
        {"NUL byte", std::string("a\0b", 3), "a"},
        {"non-ASCII", "\xd7\x93\xd7\x9c\xd7\xaa?", "\xd7\x93\xd7\x9c"},
        {"emoji", "\xf0\x9f\x92\xa5+", "\xf0\x9f\x92\xa5\xf0\x9f\x92\xa5"},
    };
    for (const Case& c : cases) {
        const std::optional<SearchRegex> regex = SearchRegex::compile(SearchRegex::escape(c.text));
        ASSERT_TRUE(regex.has_value()) << c.name;
        EXPECT_TRUE(regex->matches("before " + c.text + " after")) << c.name;
        EXPECT_FALSE(regex->matches(c.near)) << c.name;
    }
}

TEST(SearchRegex, illFormedTextIsEscapedAsReplacementCharacterAndIllFormedSubjectsNeverFail) {
    // The byte FF never occurs in UTF-8, so escaping puts U+FFFD in its place, the bytes EF BF BD
    // matched below.
    const std::optional<SearchRegex> regex = SearchRegex::compile(SearchRegex::escape("do\xffor"));
    ASSERT_TRUE(regex.has_value());
    EXPECT_TRUE(regex->matches("do\xef\xbf\xbdor"));
    EXPECT_FALSE(regex->matches("do\xffor")) << "an ill-formed byte in a subject is no character";

    const std::optional<SearchRegex> door = SearchRegex::compile("door");
    ASSERT_TRUE(door.has_value());
    EXPECT_TRUE(door->matches("\xff\xfe door \xc3"));
    EXPECT_FALSE(door->matches("\xff\xfe\xc3"));
}

TEST(SearchRegex, patternsThatDoNotCompileGiveNone) {
    // In turn: an unclosed group, an unclosed class, a range whose minimum exceeds its maximum, a
    // lookbehind without a length limit, and a backslash with nothing after it.
    for (const char* pattern : {"(", "[a", "a{2,1}", "(?<=a+)b", "\\"}) {
        EXPECT_FALSE(SearchRegex::compile(pattern).has_value()) << pattern;
    }
}

TEST(SearchRegex, findReportsByteRangesFromAnOffsetAndLooksBehindIt) {
    const std::optional<SearchRegex> regex = SearchRegex::compile("(?<![\\p{L}\\p{N}])door");
    ASSERT_TRUE(regex.has_value());
    // The accented letters take two bytes each, so the last word starts at byte 14 of 18 but at
    // character 12; an answer in characters would fail. The "door" in "indoor" is skipped because
    // a letter stands before it.
    const std::string text = "indoor d\xc3\xa9j\xc3\xa0 door";
    const auto found = regex->find(text);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(text.substr(found->first, found->second - found->first), "door");
    EXPECT_EQ(found->first, text.size() - 4);
    // Offset 16 leaves just "or" to search. Offset 19, tried last, lies past the end and gives no
    // match.
    EXPECT_FALSE(regex->find(text, text.size() - 2).has_value());
    EXPECT_FALSE(regex->find("indoor", 2).has_value()) << "the letter before the offset still counts";
    EXPECT_FALSE(regex->find(text, text.size() + 1).has_value());
}

TEST(SearchRegex, replaceAllInsertsTheReplacementLiterally) {
    const std::optional<SearchRegex> regex = SearchRegex::compile("a+");
    ASSERT_TRUE(regex.has_value());
    EXPECT_EQ(regex->replaceAll("baaad aa", "$1\\0"), "b$1\\0d $1\\0");
    EXPECT_EQ(regex->replaceAll("none here", "x"), "none here");

    // The pattern matches nothing but positions: before each "b" (bytes 1 and 3) and at the end
    // (byte 6). Stepping by single bytes could stop at byte 5, inside the two-byte last letter.
    const std::optional<SearchRegex> empty = SearchRegex::compile("(?=b)|$");
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(empty->replaceAll("abab\xc3\xa9", "-"), "a-ba-b\xc3\xa9-")
        << "empty matches advance by characters";
}

TEST(SearchRegex, oneCompiledPatternServesManyThreadsAtOnce) {
    const std::optional<SearchRegex> regex = SearchRegex::compile("(?<![\\p{L}\\p{N}])slam(?:s|ed)?");
    ASSERT_TRUE(regex.has_value());
    const SearchRegex copy = *regex; // copies share the program
    std::atomic<int> hits{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // The thread number is captured by value because the loop goes on changing it while the
        // threads run.
        threads.emplace_back([&, t] {
            const SearchRegex& mine = t % 2 == 0 ? *regex : copy;
            for (int i = 0; i < 2000; ++i) {
                // "door slammed" matches on "slam" after the blank, while "doorslam" has a letter
                // before it. Half of the 2000 rounds hit, so each thread adds 1000.
                if (mine.matches(i % 2 == 0 ? "door slammed" : "doorslam")) {
                    hits.fetch_add(1);
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(hits.load(), 8 * 1000);
}

// Patterns made into machine code are kept for the next query; more patterns than are kept, compiled
// again and again from several threads, each still match exactly their own word.
TEST(SearchRegex, patternsKeptForTheNextQueryStillMatchTheirOwnWord) {
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round) {
                for (int word = 0; word < 50; ++word) {
                    // 7 and 50 share no factor, so a round visits all 50 words once, in an order
                    // shifted by the thread: 0, 7, 14 for the first and 1, 8, 15 for the second.
                    const std::string text = "word" + std::to_string((word * 7 + t) % 50);
                    for (const auto matching : {SearchRegex::Matching::machineCode, SearchRegex::Matching::interpreted}) {
                        const std::optional<SearchRegex> regex =
                            SearchRegex::compile("^" + SearchRegex::escape(text) + "$", matching);
                        // The anchors make "word5" reject "word50", so a pattern mixed up with
                        // another word's shows here. Letters and digits come through escaping
                        // unchanged, which lets the pattern be compared with the plain text.
                        if (!regex || !regex->matches(text) || regex->matches(text + "0") ||
                            regex->pattern() != "^" + text + "$") {
                            wrong.fetch_add(1);
                        }
                    }
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_FALSE(SearchRegex::compile("(unclosed").has_value()) << "a failed pattern is never kept";
    EXPECT_FALSE(SearchRegex::compile("(unclosed").has_value());
}

} // namespace
} // namespace zav
