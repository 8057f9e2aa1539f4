#include "search/NativeSearchFields.h"

#include "search/SearchPairBits.h"
#include "search/SearchText.h"
#include "search/SearchTokenizer.h"

namespace zav {

namespace {

// Pairs of ASCII bytes spread over bits 0 to 62 by a multiplicative hash (a plain fold of the two bytes
// left most letter pairs on a few bits and most sets near full); every pair holding a byte of a
// multi-byte character sets the one bit kSearchNonAsciiPairBit, so a text whose set lacks it is ASCII.
std::uint64_t pairBit(unsigned char first, unsigned char second) {
    if (first >= 0x80 || second >= 0x80) {
        return kSearchNonAsciiPairBit;
    }
    const std::uint32_t pair = (static_cast<std::uint32_t>(first) << 8) | second;
    return std::uint64_t{1} << (((pair * 0x9E3779B1u) >> 26) % 63);
}

} // namespace

std::uint64_t searchBytePairs(std::string_view text) {
    std::uint64_t bits = 0;
    for (std::size_t i = 1; i < text.size(); ++i) {
        bits |= pairBit(static_cast<unsigned char>(text[i - 1]), static_cast<unsigned char>(text[i]));
    }
    return bits;
}

NativeSearchPairs searchPairsOf(const NativeSearchFields& fields) {
    NativeSearchPairs pairs;
    pairs.texts = {searchBytePairs(fields.name), searchBytePairs(fields.tags),
                   searchBytePairs(fields.category), searchBytePairs(fields.heard)};
    const std::array<const SearchWordList*, 3> lists = {&fields.nameWords, &fields.tagWords,
                                                        &fields.categoryWords};
    for (std::size_t column = 0; column < lists.size(); ++column) {
        for (const std::string_view word : *lists[column]) {
            pairs.firstPairs[column] |= searchBytePairs(std::string_view(word).substr(0, 2));
        }
    }
    pairs.computed = true;
    return pairs;
}

NativeSearchFields makeSearchFields(std::string_view name, std::string_view tags, std::string_view category,
                                    std::string_view heard) {
    NativeSearchFields fields;
    fields.name = foldSearchText(name);
    fields.tags = foldSearchText(tags);
    fields.category = foldSearchText(category);
    fields.heard = foldSearchText(heard);
    fields.nameWords = tokenizeForSearch(fields.name);
    fields.tagWords = tokenizeForSearch(fields.tags);
    fields.categoryWords = tokenizeForSearch(fields.category);
    fields.heardWords = tokenizeForSearch(fields.heard);
    fields.pairs = searchPairsOf(fields);
    return fields;
}

} // namespace zav
