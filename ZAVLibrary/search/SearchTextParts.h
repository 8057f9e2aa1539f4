#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <unicode/uchar.h>
#include <vector>

// Small text and word-list helpers shared by the search sources.
namespace zav {

// The words with one blank between each two.
inline std::string joined(const auto& words) {
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) {
            text.append(" ");
        }
        text.append(words[i]);
    }
    return text;
}

// Letters, marks and numbers: the characters that make up words.
inline bool isWordCharacter(UChar32 c) {
    return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

// Whether `list` holds `word` itself.
inline bool containsWord(const auto& list, std::string_view word) {
    return std::find(list.begin(), list.end(), word) != list.end();
}

// Whether a word of `list` begins with `prefix` (any word does for an empty prefix). A hot path of
// matching: most words fail on their first byte.
inline bool someWordBeginsWith(const auto& list, std::string_view prefix) {
    if (prefix.empty()) {
        return !list.empty();
    }
    for (const std::string_view word : list) {
        if (word.size() >= prefix.size() && word[0] == prefix[0] &&
            std::memcmp(word.data(), prefix.data(), prefix.size()) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace zav
