#pragma once

#include "search/SearchWordList.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zav {

// The byte pairs of a text hashed into the bits of a 64-bit set (each pair of neighbouring bytes sets
// one bit). A text lacking one bit of a word's set cannot hold the word, so scoring rules most words out
// without a substring search.
std::uint64_t searchBytePairs(std::string_view text);

// The pair sets of one sound's texts, derived from its NativeSearchFields by searchPairsOf. Scoring
// trusts them only when `computed` is set; otherwise it derives them from the texts itself.
struct NativeSearchPairs {
    std::array<std::uint64_t, 4> texts{};      // searchBytePairs of name, tags, category, heard
    std::array<std::uint64_t, 3> firstPairs{}; // the first two bytes of every name, tag, category word
    bool computed = false;
};

// The searchable form of one sound's texts: each text folded (foldSearchText) and its words
// (tokenizeForSearch of the folded text, in order, duplicates kept). Built once per sound, compared
// against every query.
struct NativeSearchFields {
    std::string name;
    std::string tags;
    std::string category; // category, pack and pool name as the caller assembles them
    std::string heard;    // the sound classes heard in the audio
    SearchWordList nameWords;
    SearchWordList tagWords;
    SearchWordList categoryWords;
    SearchWordList heardWords;
    // Filled by makeSearchFields; left empty (not computed) by fields assembled member by member. Who
    // changes a text or word list of fields that carry pairs must reset them (`pairs = {}`) or store
    // searchPairsOf of the changed fields.
    NativeSearchPairs pairs;

    // The texts and words only: the pairs are derived from them.
    bool operator==(const NativeSearchFields& other) const {
        return name == other.name && tags == other.tags && category == other.category &&
               heard == other.heard && nameWords == other.nameWords && tagWords == other.tagWords &&
               categoryWords == other.categoryWords && heardWords == other.heardWords;
    }
};

// The text and the word list of one column of `fields`: 0 name, 1 tags, 2 category, any other heard.
inline const std::string& searchColumnText(const NativeSearchFields& fields, std::size_t column) {
    switch (column) {
    case 0:
        return fields.name;
    case 1:
        return fields.tags;
    case 2:
        return fields.category;
    default:
        return fields.heard;
    }
}
inline const SearchWordList& searchColumnWords(const NativeSearchFields& fields, std::size_t column) {
    switch (column) {
    case 0:
        return fields.nameWords;
    case 1:
        return fields.tagWords;
    case 2:
        return fields.categoryWords;
    default:
        return fields.heardWords;
    }
}

// The pair sets of the texts and words of `fields` (ignoring what `fields.pairs` holds), computed.
NativeSearchPairs searchPairsOf(const NativeSearchFields& fields);

// Folds the four raw texts and splits each into its words; the pairs are computed.
NativeSearchFields makeSearchFields(std::string_view name, std::string_view tags, std::string_view category,
                                    std::string_view heard);

} // namespace zav
