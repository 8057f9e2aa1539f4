#pragma once

#include "search/SearchWordSet.h"

#include <string>
#include <vector>

// Helpers shared by the search tests.
namespace zav::search_test {

// The words as a word set.
inline SearchWordSet setOf(const std::vector<std::string>& words) {
    return SearchWordSet(words.begin(), words.end());
}

} // namespace zav::search_test
