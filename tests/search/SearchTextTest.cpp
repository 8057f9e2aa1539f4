/*
 * Checks two views of UTF-8 text against tables of byte literals: folding, which rewrites text
 * into a form for comparing, and splitting into the characters a reader sees. They treat
 * ill-formed input differently: folding replaces it with U+FFFD, while splitting keeps the byte as
 * it is.
 */
#include "search/SearchText.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zav {
namespace {

TEST(SearchText, foldingLowersLettersAndRemovesDiacriticsButKeepsEverythingElse) {
    struct Case {
        const char* name;
        std::string text;
        std::string folded;
    };
    // Composed and decomposed accents must both end as the bare letter, yet the Devanagari virama,
    // also a combining mark, has to survive. Folding can change the length, as one sharp s becomes
    // "ss". The two bytes of the truncated sequence give one U+FFFD, not two. The literal is split
    // before "e" because a hex escape would take that letter as another digit.
    const Case cases[] = {
        {"empty", "", ""},
        {"plain ASCII", "Door Slam 02, take-3!", "door slam 02, take-3!"},
        {"Portuguese", "P\xc3\xa1ssaro", "passaro"},
        {"upper-case accent", "CAF\xc3\x89", "cafe"},
        {"decomposed accent", "cafe\xcc\x81", "cafe"},
        {"full case folding",
         "Stra\xc3\x9f"
         "e",
         "strasse"},
        {"dotted capital I", "\xc4\xb0stanbul", "istanbul"},
        {"Greek final sigma", "\xce\xa3\xce\x9f\xce\xa6\xce\x8a\xce\x91",
         "\xcf\x83\xce\xbf\xcf\x86\xce\xb9\xce\xb1"},
        {"cedilla and tilde", "A\xc3\xa7\xc3\xa3o", "acao"},
        {"Hebrew stays", "\xd7\x93\xd7\x9c\xd7\xaa", "\xd7\x93\xd7\x9c\xd7\xaa"},
        {"Devanagari keeps its virama",
         "\xe0\xa4\xa8\xe0\xa4\xae\xe0\xa4\xb8\xe0\xa5\x8d\xe0\xa4\xa4\xe0\xa5\x87",
         "\xe0\xa4\xa8\xe0\xa4\xae\xe0\xa4\xb8\xe0\xa5\x8d\xe0\xa4\xa4\xe0\xa5\x87"},
        {"emoji stays", "Boom \xf0\x9f\x92\xa5", "boom \xf0\x9f\x92\xa5"},
        {"ill-formed bytes become U+FFFD", "Do\xffor", "do\xef\xbf\xbdor"},
        {"truncated sequence at the end", "door\xe2\x82", "door\xef\xbf\xbd"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(foldSearchText(c.text), c.folded) << c.name;
    }
}

TEST(SearchText, charactersAreUserPerceivedCharacters) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> characters;
    };
    // A character may span several code points: the flag is two of four bytes each, and the joined
    // emoji is 4 + 3 + 4 = 11 bytes with its joiner. An ill-formed byte never attaches to what
    // precedes it, even after a combining mark.
    const Case cases[] = {
        {"empty", "", {}},
        {"ASCII", "abc", {"a", "b", "c"}},
        {"CR LF is one character", "a\r\nb", {"a", "\r\n", "b"}},
        {"decomposed accent stays with its letter", "e\xcc\x81x", {"e\xcc\x81", "x"}},
        {"flag is one character",
         "\xf0\x9f\x87\xb5\xf0\x9f\x87\xb9!",
         {"\xf0\x9f\x87\xb5\xf0\x9f\x87\xb9", "!"}},
        {"ill-formed byte is a character of its own", "a\xffz", {"a", "\xff", "z"}},
        {"Hebrew letters", "\xd7\x93\xd7\x9c\xd7\xaa", {"\xd7\x93", "\xd7\x9c", "\xd7\xaa"}},
        {"Devanagari letter with vowel sign",
         "\xe0\xa4\x95\xe0\xa4\xbf\xe0\xa4\x95",
         {"\xe0\xa4\x95\xe0\xa4\xbf", "\xe0\xa4\x95"}},
        {"Hangul jamo make one syllable", "\xe1\x84\x80\xe1\x85\xa1", {"\xe1\x84\x80\xe1\x85\xa1"}},
        {"emoji with skin tone", "\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd", {"\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd"}},
        {"joined emoji",
         "\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x94\xa5"
         "a",
         {"\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x94\xa5", "a"}},
        {"ill-formed byte among marks", "e\xcc\x81\xff", {"e\xcc\x81", "\xff"}},
    };
    for (const Case& c : cases) {
        // The pieces are copied into strings to compare with the expected vector. The count is
        // checked separately and must agree with the split: "e", its accent and "x" are four bytes
        // but two characters.
        const std::vector<std::string_view> got = searchCharacters(c.text);
        EXPECT_EQ(std::vector<std::string>(got.begin(), got.end()), c.characters) << c.name;
        EXPECT_EQ(searchCharacterCount(c.text), c.characters.size()) << c.name;
    }
}

} // namespace
} // namespace zav
