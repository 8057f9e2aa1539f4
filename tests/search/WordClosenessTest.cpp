/*
 * Checks two tests of spelling: isCloseSpelling, which allows a number of character edits, and
 * byteCountsFit, a coarser comparison that ignores the order of letters. Tables of cases fix the
 * limits on length, the handling of accents and the odd allowances. Random short words then
 * compare isCloseSpelling with a plain full-table distance, which works on bytes and so serves as
 * a reference for ASCII words.
 */
#include "search/WordCloseness.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace zav {
namespace {

// Plain optimal-string-alignment distance over bytes: the reference the banded version must agree with.
int referenceDistance(const std::string& a, const std::string& b) {
    const std::size_t m = a.size();
    const std::size_t n = b.size();
    // d[i][j] is the distance between the first i bytes of a and the first j bytes of b. The first
    // row and column are pure insertions or deletions, and the other cells build on them.
    std::vector<std::vector<int>> d(m + 1, std::vector<int>(n + 1));
    for (std::size_t i = 0; i <= m; ++i) {
        d[i][0] = static_cast<int>(i);
    }
    for (std::size_t j = 0; j <= n; ++j) {
        d[0][j] = static_cast<int>(j);
    }
    for (std::size_t i = 1; i <= m; ++i) {
        for (std::size_t j = 1; j <= n; ++j) {
            d[i][j] = std::min(
                {d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            // Two neighbours exchanged cost one edit on top of the distance before both, so
            // "metal" and "meatl" are 1 apart instead of 2. The index checks come first because
            // the comparison reaches two bytes back.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[m][n];
}

TEST(WordCloseness, closeSpellingsWithinTheAllowedEdits) {
    const std::string fortyEight(48, 'a');
    const std::string fortyNine(49, 'a');
    struct Case {
        const char* name;
        std::string word;
        std::string candidate;
        int edits;
        bool close;
    };
    // The candidate must have 4 to 48 characters, whatever the edits: "dog" fails even against
    // itself. The word has no such lower limit, as "ab" shows. Lengths and edits count characters,
    // so "a\xc3\xa7\xc3\xa3o" has four characters in six bytes and is two edits from "acao".
    const Case cases[] = {
        {"one swap", "explosion", "explsoion", 1, true},
        {"swap in a short word", "metal", "meatl", 1, true},
        {"two moves are too many", "metal", "mtael", 1, false},
        {"two edits allowed", "metal", "mtael", 2, true},
        {"candidate of 3 characters", "dog", "dog", 2, false},
        {"candidate of 3 characters, longer word", "dogs", "dog", 1, false},
        {"candidate of 48 characters", fortyEight, fortyEight, 1, true},
        {"candidate of 49 characters", fortyNine, fortyNine, 2, false},
        {"one insertion", "door", "doors", 1, true},
        {"length difference of 4", "door", "doorbell", 1, false},
        {"zero edits, identical", "door", "door", 0, true},
        {"zero edits, one change", "door", "doot", 0, false},
        {"swap at the start", "door", "odor", 1, true},
        {"typo of four letters", "dors", "doors", 1, true},
        {"substitution", "glass", "grass", 1, true},
        {"word longer than the candidate", "thunders", "thunder", 1, true},
        {"negative edits", "door", "door", -1, false},
        {"accents count as characters", "a\xc3\xa7\xc3\xa3o", "acao", 1, false},
        {"two accent edits within two", "a\xc3\xa7\xc3\xa3o", "acao", 2, true},
        {"decomposed letter is one character", "cafe\xcc\x81s", "cafes", 1, true},
        {"huge allowance", "ab", "wxyz", 1000000000, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isCloseSpelling(c.word, c.candidate, c.edits), c.close) << c.name;
    }
}

TEST(WordCloseness, byteCountsAllowFourTimesTheMissesBeyondAscii) {
    struct Case {
        const char* name;
        std::string word;
        std::string candidate;
        int misses;
        bool fits;
    };
    // A miss is a byte of the word with no unused equal byte in the candidate; bytes left over in
    // the candidate cost nothing, so the empty word fits. A UTF-8 character has up to four bytes,
    // hence the factor of four once either side leaves ASCII. The accented word has four misses
    // against "acao" and fits an allowance of 1; a further "x" makes five.
    const Case cases[] = {
        {"same letters in another order", "meatl", "metal", 0, true},
        {"one foreign letter", "metax", "metal", 1, true},
        {"two foreign letters", "mexax", "metal", 1, false},
        {"a repeated letter uses up its occurrences", "mettal", "metal", 0, false},
        {"ASCII only: one miss each way", "acao", "axao", 1, true},
        {"accented word: four misses allowed for one", "a\xc3\xa7\xc3\xa3o", "acao", 1, true},
        {"accented word: not five", "a\xc3\xa7\xc3\xa3ox", "acao", 1, false},
        {"accented candidate counts too", "acaox", "a\xc3\xa7\xc3\xa3o", 1, true},
        {"nothing allowed", "ab", "ba", 0, true},
        {"empty word", "", "door", 0, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(byteCountsFit(c.word, c.candidate, c.misses), c.fits) << c.name;
    }
}

TEST(WordCloseness, theBandAgreesWithTheFullDistanceOnRandomWords) {
    // The fixed seed makes a failing pair come up again on the next run with the same library.
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> letter(0, 3); // a small alphabet makes near misses common
    std::uniform_int_distribution<int> length(2, 9);
    const auto randomWord = [&] {
        std::string word(static_cast<std::size_t>(length(random)), 'a');
        for (char& c : word) {
            c = static_cast<char>('a' + letter(random));
        }
        return word;
    };
    int close = 0;
    for (int trial = 0; trial < 20000; ++trial) {
        const std::string word = randomWord();
        const std::string candidate = randomWord();
        for (int k = 0; k <= 2; ++k) {
            // Adds the lower length limit, which the plain distance knows nothing of. The upper
            // limit of 48 needs no term, as these words have at most 9 letters, and in ASCII bytes
            // and characters agree.
            const bool expected = candidate.size() >= 4 && referenceDistance(word, candidate) <= k;
            ASSERT_EQ(isCloseSpelling(word, candidate, k), expected)
                << word << " / " << candidate << " k=" << k;
            // Counts pairs per allowance: two words one edit apart count for k = 1 and again for k
            // = 2.
            close += expected ? 1 : 0;
        }
    }
    // Without enough close pairs, a function that returned false each time could nearly pass the
    // loop.
    EXPECT_GT(close, 300) << "the trial exercised close pairs";
}

} // namespace
} // namespace zav
