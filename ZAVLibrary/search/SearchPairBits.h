#pragma once

#include <cstdint>

namespace zav {

// The bit searchBytePairs sets for every pair of neighbouring bytes that holds a byte of a multi-byte
// UTF-8 character, and for no pair of two ASCII bytes: a text whose pair set lacks it is ASCII (every
// multi-byte character makes such a pair by itself).
inline constexpr std::uint64_t kSearchNonAsciiPairBit = std::uint64_t{1} << 63;

} // namespace zav
