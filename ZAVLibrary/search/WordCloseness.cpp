/*
 * Decides whether two spellings lie within a given number of edits, with cheap rejections ahead of
 * the costly comparison. isCloseSpelling checks the candidate's length, then the difference in
 * length, then byteCountsFit, and only then runs withinBand. ASCII texts are compared byte by
 * byte; other texts are first split into characters, and both paths end in the same banded
 * routine. No state outlives a call.
 */
#include "search/WordCloseness.h"

#include "search/SearchText.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace zav {
namespace {

constexpr std::size_t kMinimumCandidate = 4;
constexpr std::size_t kMaximumCandidate = 48;
// Far beyond any distance two candidates can have; keeps k + 1 and 4 * misses from overflowing.
constexpr int kEditCeiling = 1 << 20;

// The banded edit distance with adjacent swaps over two character sequences, given as a callable
// that compares word character i with candidate character j (both 0-based). Three rows are kept;
// cells outside the band hold k + 1. Returns whether the distance is at most k.
template <class Equal>
bool withinBand(std::size_t m, std::size_t n, int k, Equal&& equal) {
    // k + 1 stands for every distance over the limit, since the answer is only "at most k" or not.
    // The fixed rows need n to be at most 48, which both calls check beforehand.
    const int outside = k + 1;
    // n is at most 48, so a row fits in a small fixed array.
    std::array<int, kMaximumCandidate + 1> rows[3];
    std::array<int, kMaximumCandidate + 1>* twoBack = &rows[0];
    std::array<int, kMaximumCandidate + 1>* above = &rows[1];
    std::array<int, kMaximumCandidate + 1>* current = &rows[2];
    for (std::size_t j = 0; j <= n; ++j) {
        (*above)[j] = static_cast<int>(j);
    }
    const auto kk = static_cast<std::ptrdiff_t>(k);
    for (std::size_t i = 1; i <= m; ++i) {
        // A cell more than k places off the diagonal needs more than k insertions or deletions, so
        // only columns i - k to i + k are worked out.
        const std::ptrdiff_t lo = std::max<std::ptrdiff_t>(1, static_cast<std::ptrdiff_t>(i) - kk);
        const std::ptrdiff_t hi =
            std::min<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(n), static_cast<std::ptrdiff_t>(i) + kk);
        if (hi < lo) {
            return false;
        }
        // The row is reused and still holds older values; cells outside the band must read as over
        // the limit when the next rows look at them.
        std::fill(current->begin(), current->begin() + static_cast<std::ptrdiff_t>(n) + 1, outside);
        (*current)[0] = static_cast<int>(i);
        for (auto sj = lo; sj <= hi; ++sj) {
            const auto j = static_cast<std::size_t>(sj);
            const bool same = equal(i - 1, j - 1);
            int best = std::min((*above)[j] + 1, (*current)[j - 1] + 1);
            best = std::min(best, (*above)[j - 1] + (same ? 0 : 1));
            // A swap of neighbours costs one edit on top of the row two back. With k = 1, "kick"
            // against "kcik" gets 1 at i = 3, j = 3, and the last cell stays 1, so the two are
            // close.
            if (i > 1 && j > 1 && equal(i - 1, j - 2) && equal(i - 2, j - 1)) {
                best = std::min(best, (*twoBack)[j - 2] + 1);
            }
            (*current)[j] = best;
        }
        // After both swaps `above` is the row just filled, `twoBack` the one before it, and the
        // oldest row is free to be overwritten.
        std::swap(twoBack, above);
        std::swap(above, current);
    }
    return (*above)[n] <= k;
}

} // namespace

bool byteCountsFit(std::string_view word, std::string_view candidate, int allowedMisses) {
    // The clamp must come before the multiplication by 4, which could otherwise overflow.
    allowedMisses = std::min(allowedMisses, kEditCeiling);
    if (!isAsciiText(word) || !isAsciiText(candidate)) {
        allowedMisses *= 4;
    }
    std::array<int, 256> counts{};
    for (const char c : candidate) {
        ++counts[static_cast<unsigned char>(c)];
    }
    int misses = 0;
    for (const char c : word) {
        int& count = counts[static_cast<unsigned char>(c)];
        if (count > 0) {
            --count;
        } else if (++misses > allowedMisses) {
            return false;
        }
    }
    return true;
}

bool isCloseSpelling(std::string_view word, std::string_view candidate, int maximumEdits) {
    if (maximumEdits < 0) {
        return false;
    }
    maximumEdits = std::min(maximumEdits, kEditCeiling);
    const bool ascii = isAsciiText(word) && isAsciiText(candidate);
    if (ascii) {
        const std::size_t m = word.size();
        const std::size_t n = candidate.size();
        if (n < kMinimumCandidate || n > kMaximumCandidate) {
            return false;
        }
        // One edit changes the length by at most one, so a larger difference already rules the
        // candidate out.
        if (static_cast<std::size_t>(
                std::abs(static_cast<std::ptrdiff_t>(m) - static_cast<std::ptrdiff_t>(n))) >
            static_cast<std::size_t>(maximumEdits)) {
            return false;
        }
        if (!byteCountsFit(word, candidate, maximumEdits)) {
            return false;
        }
        return withinBand(m, n, maximumEdits,
                          [&](std::size_t i, std::size_t j) { return word[i] == candidate[j]; });
    }
    const std::vector<std::string_view> candidateCharacters = searchCharacters(candidate);
    const std::size_t n = candidateCharacters.size();
    if (n < kMinimumCandidate || n > kMaximumCandidate) {
        return false;
    }
    // The word is split only once the candidate's length has passed, which saves the work for
    // candidates that are rejected.
    const std::vector<std::string_view> wordCharacters = searchCharacters(word);
    const std::size_t m = wordCharacters.size();
    if (static_cast<std::size_t>(std::abs(static_cast<std::ptrdiff_t>(m) - static_cast<std::ptrdiff_t>(n))) >
        static_cast<std::size_t>(maximumEdits)) {
        return false;
    }
    if (!byteCountsFit(word, candidate, maximumEdits)) {
        return false;
    }
    return withinBand(m, n, maximumEdits, [&](std::size_t i, std::size_t j) {
        return wordCharacters[i] == candidateCharacters[j];
    });
}

} // namespace zav
