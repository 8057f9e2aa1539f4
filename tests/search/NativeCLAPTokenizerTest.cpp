/*
 * Checks the tokenizer that turns a query text into 77 token ids and a mask of the same length. A
 * text is split into pieces, their bytes are replaced by printable symbols, the symbols are merged
 * by ranked rules, and the results are looked up in the vocabulary. The tests take these steps one
 * at a time through pretokenize, byteEncode and bpe, and together through encode. The fixture
 * writes a small vocab.json and merges.txt into a folder of its own, which must exist before a
 * tokenizer is created from it.
 */
#include "search/NativeCLAPTokenizer.h"

#include "platform/Failure.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace zav {
namespace {

namespace fs = std::filesystem;

// The symbol of one byte, as the byte table gives it.
std::string symbol(unsigned char byte) {
    return NativeCLAPTokenizer::byteTable()[byte];
}

// A small model folder: ids 0 to 3 for the special tokens, every byte symbol, and the merges given
// (each adds its joined token to the vocabulary unless `withMergedTokens` is false).
class NativeCLAPTokenizerTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder =
            fs::temp_directory_path() / ("clap-tokenizer-test-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    void write(const std::string& name, const std::string& text) {
        std::ofstream(folder / name, std::ios::binary) << text;
    }

    // Builds both files and loads them. A merge's place in the list is its rank, so the order of
    // the argument decides which rule wins.
    NativeCLAPTokenizer make(const std::vector<std::pair<std::string, std::string>>& merges,
                             const std::set<unsigned char>& missingBytes = {}) {
        nlohmann::json vocabulary = {{"<s>", 0}, {"<pad>", 1}, {"</s>", 2}, {"<unk>", 3}};
        int next = 4;
        for (int byte = 0; byte < 256; ++byte) {
            if (!missingBytes.contains(static_cast<unsigned char>(byte))) {
                vocabulary[symbol(static_cast<unsigned char>(byte))] = next;
            }
            // Counts on even when a byte is left out, so the other ids do not shift: byte b has id
            // 4 + b, 'a' (97) is 101, and joined tokens begin at 260.
            ++next;
        }
        std::string lines = "#version: 0.2\n";
        for (const auto& [left, right] : merges) {
            lines += left + " " + right + "\n";
            // Two rules can join to the same string, or to a symbol already present; the first id
            // is kept.
            if (!vocabulary.contains(left + right)) {
                vocabulary[left + right] = next++;
            }
        }
        write("vocab.json", vocabulary.dump());
        write("merges.txt", lines);
        return NativeCLAPTokenizer(folder);
    }

    fs::path folder;
};

TEST_F(NativeCLAPTokenizerTest, ByteTableKeepsPrintableBytesAndShiftsTheOthersPast255) {
    const auto& table = NativeCLAPTokenizer::byteTable();
    // All 256 symbols must differ, or two different bytes would become the same token.
    EXPECT_EQ(std::set<std::string>(table.begin(), table.end()).size(), 256u);
    EXPECT_EQ(table['A'], "A");
    EXPECT_EQ(table['~'], "~");
    EXPECT_EQ(table[161], "\u00A1");
    EXPECT_EQ(table[255], "\u00FF");
    EXPECT_EQ(table[0], "\u0100");
    EXPECT_EQ(table[32], "\u0120"); // the blank: 256 + 32
    // Bytes 0 to 32 take the first 33 shifted codes, 256 to 288, so 127 is the next shifted byte
    // and gets 289. Bytes 128 to 160 follow up to 322, and 173 takes 323.
    EXPECT_EQ(table[127], "\u0121");
    EXPECT_EQ(table[160], "\u0142");
    EXPECT_EQ(table[173], "\u0143"); // the last of the 68 shifted bytes
}

TEST_F(NativeCLAPTokenizerTest, EmptyTextIsStartEndAndPadding) {
    auto tokenizer = make({});
    const auto [ids, mask] = tokenizer.encode("");
    // Id 1 is the padding, 0 the start and 2 the end. The mask counts start and end as content and
    // only the padding as 0.
    std::vector<std::int32_t> expectedIDs(77, 1);
    expectedIDs[0] = 0;
    expectedIDs[1] = 2;
    std::vector<std::int32_t> expectedMask(77, 0);
    expectedMask[0] = expectedMask[1] = 1;
    EXPECT_EQ(ids, expectedIDs);
    EXPECT_EQ(mask, expectedMask);
}

TEST_F(NativeCLAPTokenizerTest, PatternSplitsWordsContractionsNumbersAndBlanks) {
    auto tokenizer = make({});
    // A word takes one blank in front of it. Of the two blanks in "a  b" the first is a piece of
    // its own and the second goes with "b"; blanks at the end stay together. A tab is not drawn
    // into the next word.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"dog barking", {"dog", " barking"}}, {"It's", {"It", "'s"}},
        {"we'll go", {"we", "'ll", " go"}},   {"take 42!!", {"take", " 42", "!!"}},
        {"a  b", {"a", " ", " b"}},           {"end   ", {"end", "   "}},
        {"café naïve", {"café", " naïve"}},   {"Ab\tcd", {"Ab", "\t", "cd"}},
    };
    for (const auto& [text, pieces] : cases) {
        EXPECT_EQ(tokenizer.pretokenize(text), pieces) << text;
    }
    // The blank of the second word becomes the byte-table character of byte 32 (code 288).
    EXPECT_EQ(tokenizer.byteEncode(" barking"), "\u0120barking");
    // The encoding works on UTF-8 bytes and not on characters: é is C3 A9 and becomes two symbols.
    EXPECT_EQ(tokenizer.byteEncode("é"), "\u00C3\u00A9");
}

TEST_F(NativeCLAPTokenizerTest, MergesApplyLowestRankFirstAndEveryOccurrenceFromTheLeft) {
    auto tokenizer = make({{"b", "c"}, {"a", "b"}, {"x", "x"}, {"d", "o"}, {"do", "g"}});
    using Tokens = std::vector<std::string>;
    // "b c" outranks "a b", so "abc" keeps "a" apart.
    EXPECT_EQ(tokenizer.bpe("abc"), (Tokens{"a", "bc"}));
    // "b c" does not occur here, so "a b" applies, and in both places.
    EXPECT_EQ(tokenizer.bpe("abab"), (Tokens{"ab", "ab"}));
    // Three equal symbols: the pair merges once from the left, the third stays.
    EXPECT_EQ(tokenizer.bpe("xxx"), (Tokens{"xx", "x"}));
    EXPECT_EQ(tokenizer.bpe("xxxx"), (Tokens{"xx", "xx"}));
    // Takes two rounds: "d o" gives "do", and only then can the rule "do g" match.
    EXPECT_EQ(tokenizer.bpe("dog"), (Tokens{"dog"}));
    // No rule applies: single characters, each looked up on its own.
    EXPECT_EQ(tokenizer.bpe("zq"), (Tokens{"z", "q"}));
    const auto [ids, mask] = tokenizer.encode("zq");
    EXPECT_EQ(ids[1], *tokenizer.id("z"));
    EXPECT_EQ(ids[2], *tokenizer.id("q"));
    // The end token follows directly after the last text token.
    EXPECT_EQ(ids[3], 2);
}

TEST_F(NativeCLAPTokenizerTest, MissingTokensBecomeTheUnknownIDAndBadUtf8IsReadAsReplacement) {
    // Without a vocabulary entry for 'q' its token becomes id 3 and keeps its place between the
    // neighbours.
    auto tokenizer = make({}, {static_cast<unsigned char>('q')});
    const auto [ids, mask] = tokenizer.encode("aqa");
    EXPECT_EQ((std::vector<std::int32_t>(ids.begin(), ids.begin() + 5)),
              (std::vector<std::int32_t>{0, *tokenizer.id("a"), 3, *tokenizer.id("a"), 2}));

    // A lone continuation byte is U+FFFD (EF BF BD): three byte tokens, never an error.
    const auto [bad, badMask] = tokenizer.encode("\x80");
    EXPECT_EQ((std::vector<std::int32_t>(bad.begin(), bad.begin() + 5)),
              (std::vector<std::int32_t>{0, *tokenizer.id(symbol(0xEF)), *tokenizer.id(symbol(0xBF)),
                                         *tokenizer.id(symbol(0xBD)), 2}));
    EXPECT_EQ(std::count(badMask.begin(), badMask.end(), 1), 5);
}

TEST_F(NativeCLAPTokenizerTest, LongTextsKeepSeventyFiveTextTokens) {
    auto tokenizer = make({});
    struct Case {
        std::string text;
        std::string description;
    };
    std::string words;
    for (int i = 0; i < 200; ++i) {
        // With no merges " a" is two tokens, the blank's symbol and "a", so the text makes 1 + 199
        // × 2 = 399 tokens, far above 75.
        words += i == 0 ? "a" : " a";
    }
    // One word of 100 characters: its tokens pass the limit within one match and are cut to 75.
    const std::vector<Case> cases = {{words, "200 short words"}, {std::string(100, 'z'), "one long word"}};
    for (const auto& [text, description] : cases) {
        const auto [ids, mask] = tokenizer.encode(text);
        ASSERT_EQ(ids.size(), 77u) << description;
        EXPECT_EQ(ids.front(), 0) << description;
        // The text is cut before the end token is added; cutting the finished sequence to 77 would
        // lose it.
        EXPECT_EQ(ids.back(), 2) << description;
        EXPECT_EQ(std::count(ids.begin(), ids.end(), 2), 1) << description;
        EXPECT_EQ(std::count(ids.begin(), ids.end(), 1), 0) << description;
        EXPECT_EQ(mask, std::vector<std::int32_t>(77, 1)) << description;
    }
    // 75 text tokens exactly fill the sequence; 74 leave one padding slot.
    const auto [full, fullMask] = tokenizer.encode(std::string(75, 'z'));
    // The start is at 0 and the text at 1 to 75, which leaves 76 for the end token.
    EXPECT_EQ(full[75], *tokenizer.id("z"));
    EXPECT_EQ(full[76], 2);
    const auto [shorter, shorterMask] = tokenizer.encode(std::string(74, 'z'));
    EXPECT_EQ(shorter[75], 2);
    EXPECT_EQ(shorter[76], 1);
    EXPECT_EQ(shorterMask[76], 0);
}

TEST_F(NativeCLAPTokenizerTest, WordCacheStopsGrowingAt4096Words) {
    auto tokenizer = make({{"a", "b"}});
    for (int i = 0; i < 5000; ++i) {
        tokenizer.bpe("w" + std::to_string(i));
    }
    EXPECT_EQ(tokenizer.cachedWordCount(), 4096u);
    // The cache is full, so this word is worked out anew both times. A full cache must affect
    // neither the result nor the count.
    EXPECT_EQ(tokenizer.bpe("abab"), (std::vector<std::string>{"ab", "ab"}));
    EXPECT_EQ(tokenizer.bpe("abab"), (std::vector<std::string>{"ab", "ab"}));
    EXPECT_EQ(tokenizer.cachedWordCount(), 4096u);
}

TEST_F(NativeCLAPTokenizerTest, MergeListSkipsCommentsAndEmptyLinesAndKeepsTheFirstOfARepeat) {
    write("vocab.json", R"({"a": 4, "b": 5, "c": 6, "ab": 7, "bc": 8})");
    // Ranks: "a b" 0, "b c" 1, the repeat of "a b" (2) does not lower its priority.
    write("merges.txt", "#version: 0.2\n\na b\n# b c\nb c\na b\n");
    NativeCLAPTokenizer tokenizer(folder);
    // If the repeated line replaced the earlier rank, "b c" would come first and the result would
    // be "a", "bc".
    EXPECT_EQ(tokenizer.bpe("abc"), (std::vector<std::string>{"ab", "c"}));
}

TEST_F(NativeCLAPTokenizerTest, UnreadableOrMalformedFilesFailCreation) {
    struct Case {
        const char* description;
        std::optional<std::string> vocabulary;
        std::optional<std::string> merges;
    };
    // A nullopt leaves that file out altogether. The last id is 2^32, which would turn into 0 if
    // it were cut to 32 bits without a range check.
    const std::vector<Case> cases = {
        {"no vocab.json", std::nullopt, ""},
        {"no merges.txt", R"({"a": 4})", std::nullopt},
        {"vocab.json is not JSON", "{\"a\": ", ""},
        {"vocab.json is a list", "[1, 2]", ""},
        {"an id is text", R"({"a": "4"})", ""},
        {"an id is fractional", R"({"a": 4.5})", ""},
        {"an id is beyond 32 bits", R"({"a": 4294967296})", ""},
    };
    for (const auto& [description, vocabulary, merges] : cases) {
        // Clears the folder for each case, or a file from the one before would stand in for the
        // file that should be absent.
        fs::remove_all(folder);
        fs::create_directories(folder);
        if (vocabulary) {
            write("vocab.json", *vocabulary);
        }
        if (merges) {
            write("merges.txt", *merges);
        }
        EXPECT_THROW(NativeCLAPTokenizer{folder}, Failure) << description;
    }
}

} // namespace
} // namespace zav
