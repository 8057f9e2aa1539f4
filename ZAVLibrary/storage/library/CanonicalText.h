#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>

// Text compared under Unicode canonical equivalence: a precomposed and a decomposed accented letter
// are the same string. Case and everything else stay significant; no path normalization happens.
// The library store compares, hashes and prefix-tests its paths and names this way. Pure, any thread.
namespace zav {

// The NFC form of UTF-8 text (ill-formed bytes are kept as they are). ASCII text comes back unchanged
// without any work.
std::string canonicalForm(std::string_view text);

// True when the two texts are canonically equivalent.
bool canonicallyEqual(std::string_view a, std::string_view b);

// True when `text` begins with `prefix` under canonical equivalence (compared on the NFC forms).
bool hasCanonicalPrefix(std::string_view text, std::string_view prefix);

// Hash and equality for unordered containers keyed by text under canonical equivalence.
struct CanonicalHash {
    std::size_t operator()(std::string_view text) const;
};
struct CanonicalEqual {
    bool operator()(std::string_view a, std::string_view b) const { return canonicallyEqual(a, b); }
};

using CanonicalStringSet = std::unordered_set<std::string, CanonicalHash, CanonicalEqual>;

} // namespace zav
