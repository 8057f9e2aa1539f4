#pragma once

#include <string_view>

// Typo tolerance of name and tag search: is a sound's word spelled closely enough to a query word?
namespace zav {

// True when `candidate` becomes `word` with at most `maximumEdits` single-character insertions,
// deletions, substitutions or swaps of two adjacent characters (characters are grapheme clusters).
// A candidate of fewer than 4 or more than 48 characters is never close. Cheap filters run first
// (length window, byte counts), and the edit distance is computed only in a band of width
// 2 * maximumEdits + 1. Pure, safe from any thread, allocation-free for ASCII words.
bool isCloseSpelling(std::string_view word, std::string_view candidate, int maximumEdits);

// The byte-count filter: walking the UTF-8 bytes of `word`, each byte uses up one occurrence of the
// same byte in `candidate`; a byte with none left is a miss. True when the misses do not exceed
// `allowedMisses`, which is multiplied by 4 when either text has a character beyond ASCII.
bool byteCountsFit(std::string_view word, std::string_view candidate, int allowedMisses);

} // namespace zav
