/*
 * Checks the UTF-8 helpers with tables of input and expected output, written as raw bytes so that
 * the encoding under test is visible. The functions treat ill-formed input differently:
 * wellFormedUtf8, firstCharacters and appendJSONString replace it with U+FFFD, trimming leaves it
 * as it stands, and utf8SequenceAt reports length 0.
 */
#include "platform/Utf8.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace zav {
namespace {

TEST(Utf8Test, wellFormedTextStaysAndEachIllFormedPartBecomesOneReplacement) {
    const std::string replacement = "\xEF\xBF\xBD";
    // The number of replacements depends on how far a sequence was still valid. E2 82 is a proper
    // start of a three-byte sequence, so both bytes give one replacement. ED may not be followed
    // by A0, so ED, A0 and 80 each count alone and give three. C0 can never start a sequence, so
    // C0 AF gives two.
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {"", ""},
        {"door slam", "door slam"},
        {"b\xC3\xA9ta \xE2\x82\xAC \xF0\x9F\x94\x8A", "b\xC3\xA9ta \xE2\x82\xAC \xF0\x9F\x94\x8A"},
        {"bad\xFF", "bad" + replacement},
        {"\x80", replacement},
        {"end\xC3", "end" + replacement},                          // cut off at the end
        {"a\xE2\x82z", "a" + replacement + "z"},                   // one maximal part, one replacement
        {"\xED\xA0\x80", replacement + replacement + replacement}, // a surrogate is no character
        {"\xC0\xAF", replacement + replacement},                   // overlong
    };
    for (const auto& each : cases) {
        EXPECT_EQ(wellFormedUtf8(each.text), each.expected);
    }
}

TEST(Utf8Test, trimmingRemovesUnicodeWhiteSpaceAndLineBreaksAtBothEndsOnly) {
    struct Case {
        std::string text;
        std::string expected;
    };
    // Some literals are split because a \x escape swallows every hex digit after it: "\xA0"
    // directly followed by "Door" would take the D as part of the number.
    const std::vector<Case> cases = {
        {"  Boom \n", "Boom"},
        {"\t\r\n", ""},
        {"", ""},
        {"\xC2\xA0"
         "Door"
         "\xE2\x80\xA8\xC2\x85",
         "Door"}, // no-break space, line separator, next line
        {" Big  Door ", "Big  Door"},
        {" \xFF"
         "bad\xFE ",
         "\xFF"
         "bad\xFE"},            // ill-formed bytes are not white space
        {"\xE3\x80\x80x", "x"}, // ideographic space
    };
    for (const auto& each : cases) {
        EXPECT_EQ(trimmedWhitespaceAndNewlines(each.text), each.expected);
    }
}

TEST(Utf8Test, firstCharactersCountsUserPerceivedCharacters) {
    struct Case {
        std::string text;
        std::size_t count;
        std::string expected;
    };
    // The count is in grapheme clusters, not bytes or code points: two accented letters are six
    // bytes and four code points, and CR LF is a single character. A count beyond the end returns
    // the whole text. The result can have more bytes than the part it came from, since one bad
    // byte turns into the three of U+FFFD.
    const std::vector<Case> cases = {
        {"Claude Desktop", 6, "Claude"},
        {"short", 60, "short"},
        {"", 3, ""},
        {"abc", 0, ""},
        {"e\xCC\x81"
         "e\xCC\x81"
         "x",
         2,
         "e\xCC\x81"
         "e\xCC\x81"}, // e with a combining accent is one
        {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"
         "ok",
         1, "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"}, // thumbs up with skin tone
        {"\r\nab", 1, "\r\n"},
        {"a\xFF"
         "b",
         2, "a\xEF\xBF\xBD"}, // ill-formed bytes become U+FFFD first
    };
    for (const auto& each : cases) {
        EXPECT_EQ(firstCharacters(each.text, each.count), each.expected) << each.text;
    }
}

TEST(Utf8Test, dropLastCharacterRemovesOneUserPerceivedCharacter) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"01:02:03f", "01:02:03"},
        {"a", ""},
        {"", ""},
        {"cafe\xCC\x81", "caf"},                        // e with its combining accent goes together
        {"ok\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", "ok"}, // thumbs up with skin tone
        {"ab\r\n", "ab"},
        {"a\xFF", "a"},
    };
    // The pair is copied on purpose: dropLastCharacter edits its argument in place and the table
    // is const.
    for (auto [text, expected] : cases) {
        dropLastCharacter(text);
        EXPECT_EQ(text, expected) << expected;
    }
}

TEST(Utf8, appendJSONStringEscapesAsTheSystemWrites) {
    struct Case {
        std::string text;
        std::string expected;
    };
    // The explicit length in the "nul" case keeps the trailing zero byte, at which the constructor
    // would otherwise stop.
    const std::vector<Case> cases = {
        {"plain", "\"plain\""},
        {"a/b \"q\" \\", "\"a\\/b \\\"q\\\" \\\\\""},
        {"\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
        {std::string("\x01\x1f", 2), "\"\\u0001\\u001f\""},
        {std::string("nul\0", 4), "\"nul\\u0000\""},
        {"caf\xC3\xA9", "\"caf\xC3\xA9\""},
        {"a\xFF"
         "b",
         "\"a\xEF\xBF\xBD"
         "b\""},
    };
    for (const auto& each : cases) {
        // Starting from "x" shows that the function appends and leaves what is already in `out`
        // alone.
        std::string out = "x";
        appendJSONString(out, each.text);
        EXPECT_EQ(out, "x" + each.expected) << each.text;
    }
    std::string plain;
    // With false as the third argument the slash stays bare, while the line break is still
    // escaped.
    appendJSONString(plain, "a/b\n", false);
    EXPECT_EQ(plain, "\"a/b\\n\"");
}

TEST(Utf8, utf8SequenceAtReadsOneWellFormedSequence) {
    struct Case {
        std::string text;
        std::size_t length;
        char32_t value;
    };
    // The value joins the payload bits: E2 82 AC gives 2, 02 and 2C, so 0x2000 + 0x80 + 0x2C =
    // 0x20AC. By the same sum F4 90 80 80 would be 0x110000, one past the last code point, and C0
    // AF would be 0x2F, which fits in one byte.
    const std::vector<Case> cases = {
        {"A", 1, U'A'},
        {"\xC3\xA9", 2, U'\u00E9'},
        {"\xE2\x82\xAC", 3, U'\u20AC'},
        {"\xF0\x9F\x8E\xB5", 4, U'\U0001F3B5'},
        {"\xC0\xAF", 0, 0},         // overlong
        {"\xED\xA0\x80", 0, 0},     // a surrogate
        {"\xF4\x90\x80\x80", 0, 0}, // past U+10FFFF
        {"\xE2\x82", 0, 0},         // cut short
        {"\x80", 0, 0},             // a lone continuation byte
    };
    for (const auto& each : cases) {
        char32_t value = 0;
        const std::size_t length = utf8SequenceAt(each.text, 0, value);
        EXPECT_EQ(length, each.length) << each.text;
        // Length 0 means no well-formed sequence starts there; the test then makes no demand on
        // `value`.
        if (length > 0) {
            EXPECT_EQ(value, each.value) << each.text;
        }
    }
}

} // namespace
} // namespace zav
