#pragma once

#include "search/NativeSearchFields.h"
#include "search/NativeSearchPlan.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

// Small pieces shared by the ranking's word tests and their prepared form.
namespace zav::ranking_words {

// The words the coverage and any-word tests count: the subject words, else the primary words.
inline const SearchWordSet& countedWords(const NativeSearchPlan& plan) {
    return plan.subjectWords.empty() ? plan.primaryWords : plan.subjectWords;
}

// The name, tag and category texts, and their word lists, in that order.
inline std::array<const std::string*, 3> searchedTexts(const NativeSearchFields& fields) {
    return {&fields.name, &fields.tags, &fields.category};
}

inline std::array<const SearchWordList*, 3> searchedLists(const NativeSearchFields& fields) {
    return {&fields.nameWords, &fields.tagWords, &fields.categoryWords};
}

// A kind folder's name without its plural "s" (for names of more than 4 characters, `characters` long).
inline std::string_view kindStem(std::string_view kind, std::size_t characters) {
    if (kind.ends_with('s') && characters > 4) {
        kind.remove_suffix(1);
    }
    return kind;
}

} // namespace zav::ranking_words
