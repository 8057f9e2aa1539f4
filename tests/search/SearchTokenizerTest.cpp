/*
 * Runs tokenizeForSearch over a table of raw texts and compares the whole word list, so order,
 * duplicates and empty results count too. The cases pin down how the rules combine: capitals are
 * looked at in the raw text, before folding, and ASCII digits are cut from the end of a piece
 * after it has been split off. A second test feeds one long text to show that the number of words
 * is not cut short.
 */
#include "search/SearchTokenizer.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zav {
namespace {

using Words = std::vector<std::string>;

// iPhone12Pro shows the rules together: an ASCII lower-case letter or a digit followed by an ASCII
// capital ends a piece, giving i, Phone12 and Pro, and then Phone12 loses its trailing 12. In
// hello2world the digit stays, because a lower-case letter follows it.
TEST(SearchTokenizer, splitsFoldedWordsInTextOrder) {
    struct Case {
        const char* name;
        std::string text;
        Words words;
    };
    const Case cases[] = {
        {"empty", "", {}},
        {"only punctuation", "!?.,;:-_()[]{}'\"", {}},
        {"underscores and a take number", "door_slam_03", {"door", "slam"}},
        {"camel case with a number", "DoorSlam01", {"door", "slam"}},
        {"digit before a capital", "3D Hit", {"d", "hit"}},
        {"capitals in a row stay together", "ABCDef", {"abcdef"}},
        {"lower then capital", "iPhone", {"i", "phone"}},
        {"only trailing digits are cut", "hello2world mp3", {"hello2world", "mp"}},
        {"a number alone is dropped", "Take 2024", {"take"}},
        {"duplicates kept", "Door Door Slam", {"door", "door", "slam"}},
        {"accents folded, camel case on the raw text", "\xc3\x81guaFria", {"agua", "fria"}},
        {"a non-ASCII letter before a capital does not split",
         "caf\xc3\xa9"
         "Bar",
         {"cafebar"}},
        {"a lower-case letter before a non-ASCII capital does not split", "a\xc3\x89t\xc3\xa9", {"aete"}},
        {"a combining mark between letter and capital hides the boundary",
         "e\xcc\x81"
         "Bar",
         {"ebar"}},
        {"quotes and minus signs are separators", "\"door slam\" -creak", {"door", "slam", "creak"}},
        {"emoji separates", "door\xf0\x9f\x9a\xaaslam", {"door", "slam"}},
        {"ill-formed bytes separate", "door\xff\xfeslam", {"door", "slam"}},
        {"right-to-left words", "\xd7\x93\xd7\x9c\xd7\xaa door", {"\xd7\x93\xd7\x9c\xd7\xaa", "door"}},
        {"Devanagari word with vowel sign stays whole",
         "\xe0\xa4\x95\xe0\xa4\xbf",
         {"\xe0\xa4\x95\xe0\xa4\xbf"}},
        {"a trailing Arabic-Indic digit stays", "door\xd9\xa2", {"door\xd9\xa2"}},
        {"a trailing fullwidth digit stays", "take\xef\xbc\x92", {"take\xef\xbc\x92"}},
        {"KickDrum", "KickDrum", {"kick", "drum"}},
        {"whooshLow02", "whooshLow02", {"whoosh", "low"}},
        {"file name with separators", "Glass_Break-03.wav", {"glass", "break", "wav"}},
        {"a word of digits disappears", "808 Bass", {"bass"}},
        {"iPhone12Pro", "iPhone12Pro", {"i", "phone", "pro"}},
        {"aBC", "aBC", {"a", "bc"}},
        {"ABc", "ABc", {"abc"}},
        {"LOUDBoom stays one piece", "LOUDBoom", {"loudboom"}},
        {"Caf\u00e9 Cr\u00e8me", "Caf\xc3\xa9 Cr\xc3\xa8me", {"cafe", "creme"}},
        {"Boom boom", "Boom boom", {"boom", "boom"}},
        {"a digit inside a word stays", "v2x", {"v2x"}},
        {"x9Y", "x9Y", {"x", "y"}},
        {"only separators", "---  ", {}},
    };
    for (const Case& c : cases) {
        // The case name is the only hint to which row failed, and EXPECT lets the remaining rows
        // run.
        EXPECT_EQ(tokenizeForSearch(c.text), c.words) << c.name;
    }
}

TEST(SearchTokenizer, aLongTextOfManyWordsKeepsEveryWord) {
    std::string text;
    for (int i = 0; i < 2000; ++i) {
        text += "Door_";
    }
    const Words words = tokenizeForSearch(text);
    // Each Door_ ends in a separator, so the last one must not add an empty word. This has to be
    // an ASSERT because front and back need a non-empty list.
    ASSERT_EQ(words.size(), 2000u);
    EXPECT_EQ(words.front(), "door");
    EXPECT_EQ(words.back(), "door");
}

} // namespace
} // namespace zav
