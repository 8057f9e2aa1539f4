/*
 * Checks the two-way mapping between a file name's raw bytes and text that is valid UTF-8.
 * Well-formed names pass unchanged, with one exception among the cases, while a byte outside a
 * well-formed sequence becomes two code points that hold its value; escaped() builds these by hand
 * for comparison. The table and the exhaustive loop make the same three demands: the text is well
 * formed, it leads back to the same bytes, and no other name tried gives the same text.
 */
#include "storage/library/FileNameText.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace zav {
namespace {

// U+FFFD and the tag character that keeps byte `byte`.
std::string escaped(unsigned char byte) {
    // Bytes from 0x80 up land on U+E0000 to U+E007F, so this must be called with high bytes. 0xE9
    // gives 0xE0000 + 0x69 = U+E0069.
    const unsigned value = 0xE0000U + (byte - 0x80U);
    std::string text = "\xEF\xBF\xBD";
    // The four bytes take 3, 6, 6 and 6 bits from the top: U+E0069 becomes F3 A0 81 A9.
    text += static_cast<char>(0xF0 | (value >> 18));
    text += static_cast<char>(0x80 | ((value >> 12) & 0x3F));
    text += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (value & 0x3F));
    return text;
}

TEST(FileNameText, utf8NamesAreTheirOwnTextAndOtherBytesReadAsReplacementCharacters) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string text;
    };
    // Broken sequences are kept one byte at a time: E2 80 before "x" lacks its third byte, so both
    // are escaped apart and the "x" stays. Sequences of the right shape but with a forbidden
    // value, such as a surrogate, are treated alike.
    const std::vector<Case> cases = {
        {"empty", "", ""},
        {"ASCII path", "Pack/Hit 2.wav", "Pack/Hit 2.wav"},
        {"accented, two spellings", "caf\xC3\xA9/cafe\xCC\x81.wav", "caf\xC3\xA9/cafe\xCC\x81.wav"},
        {"four-byte letters", "\xF0\x9F\x94\x8A.wav", "\xF0\x9F\x94\x8A.wav"},
        {"a real replacement character alone", "a\xEF\xBF\xBD.wav", "a\xEF\xBF\xBD.wav"},
        {"Latin-1 byte", "Caf\xE9.wav", "Caf" + escaped(0xE9) + ".wav"},
        {"0xFF", "\xFF", escaped(0xFF)},
        {"cut-short sequence at the end", "a\xC3", "a" + escaped(0xC3)},
        {"cut-short sequence before ASCII", "\xE2\x80x", escaped(0xE2) + escaped(0x80) + "x"},
        {"overlong slash", "\xC0\xAF", escaped(0xC0) + escaped(0xAF)},
        {"surrogate", "\xED\xA0\x80", escaped(0xED) + escaped(0xA0) + escaped(0x80)},
        {"above U+10FFFF", "\xF4\x90\x80\x80", escaped(0xF4) + escaped(0x90) + escaped(0x80) + escaped(0x80)},
        // A real U+FFFD before a real tag character would read back as one byte: it is kept byte by byte.
        {"replacement character before a tag", "\xEF\xBF\xBD\xF3\xA0\x80\x81",
         escaped(0xEF) + escaped(0xBF) + escaped(0xBD) + "\xF3\xA0\x80\x81"},
        {"a bad byte before a tag", "\xFF\xF3\xA0\x80\x81", escaped(0xFF) + "\xF3\xA0\x80\x81"},
        {"replacement character before a bad byte", "\xEF\xBF\xBD\xFF", "\xEF\xBF\xBD" + escaped(0xFF)},
    };
    std::set<std::string> texts;
    for (const Case& c : cases) {
        const std::string text = fileNameText(c.bytes);
        EXPECT_EQ(text, c.text) << c.what;
        EXPECT_TRUE(isWellFormedUTF8(text)) << c.what;
        EXPECT_EQ(fileNameBytes(text), c.bytes) << c.what << ": the text leads back to the very bytes";
        EXPECT_TRUE(texts.insert(text).second) << c.what << ": two names, one text";
    }
}

TEST(FileNameText, everyPairOfBytesRoundTrips) {
    // Every two-byte name (and each byte alone) after a prefix that is a real replacement character.
    std::set<std::string> texts;
    for (int first = 0; first < 256; ++first) {
        // Zero is left out as the second byte, which leaves 256 * 255 pairs, or 130,560 names with
        // both prefixes.
        for (int second = 1; second < 256; ++second) {
            for (const std::string prefix : {"", "\xEF\xBF\xBD"}) {
                std::string bytes = prefix;
                bytes += static_cast<char>(first);
                bytes += static_cast<char>(second);
                const std::string text = fileNameText(bytes);
                // ASSERT stops at the first failing pair, so that one broken rule does not print
                // thousands of messages.
                ASSERT_TRUE(isWellFormedUTF8(text)) << first << " " << second;
                ASSERT_EQ(fileNameBytes(text), bytes) << first << " " << second;
                ASSERT_TRUE(texts.insert(text).second) << first << " " << second;
            }
        }
    }
}

TEST(FileNameText, wellFormedUTF8IsToldApart) {
    EXPECT_TRUE(isWellFormedUTF8(""));
    EXPECT_TRUE(isWellFormedUTF8("caf\xC3\xA9 \xF0\x9F\x94\x8A"));
    EXPECT_FALSE(isWellFormedUTF8("caf\xE9"));
    // C0 80 is an overlong zero, ED BF BF a surrogate, F4 90 80 80 the first value above U+10FFFF,
    // and E2 82 is cut short.
    EXPECT_FALSE(isWellFormedUTF8("\xC0\x80"));
    EXPECT_FALSE(isWellFormedUTF8("\xED\xBF\xBF"));
    EXPECT_FALSE(isWellFormedUTF8("\xF4\x90\x80\x80"));
    EXPECT_FALSE(isWellFormedUTF8("\xE2\x82"));
}

} // namespace
} // namespace zav
