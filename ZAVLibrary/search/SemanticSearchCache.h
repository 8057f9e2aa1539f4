#pragma once

#include "search/HalfFloat.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

// The file in which the meaning index keeps its document vectors between runs, and the older
// property-list file it replaced (read once for conversion).
//
// "semantic-search-v2.bin", little-endian, no padding:
//   0  u32 magic 0x5A415653 (so the file starts with the bytes 53 56 41 5A)
//   4  u32 version 5
//   8  i64 sentence model revision
//  16  i64 word model revision, -1 without a word model
//  24  u32 dimension (sentence plus word dimension)
//  28  u32 count
//  32  count entries: u32 key length L, L bytes of UTF-8 key, dimension half floats
// Bytes after the last entry are ignored. There is no checksum.
//
// Reading never trusts a count or a length from the file: every field is checked against the bytes
// that are really there before it is used, and any mismatch makes the whole file count as absent.
// All functions are pure (apart from reading the named file) and safe from any thread.
namespace zav {

// One stored vector: half-precision components as their bits.
using SemanticVector = std::vector<HalfBits>;
// Document text to its vector.
using SemanticVectors = std::unordered_map<std::string, SemanticVector>;

inline constexpr std::uint32_t semanticCacheMagic = 0x5A415653;
inline constexpr std::uint32_t semanticCacheVersion = 5;
inline constexpr std::size_t semanticCacheHeaderSize = 32;
inline constexpr std::int64_t legacySemanticCacheVersion = 4;
// Legacy files of this size or more are not read.
inline constexpr std::uintmax_t legacySemanticCacheByteLimit = 64'000'000;

// The bytes of the cache file. Entries whose vector does not have exactly `dimension` components are
// left out, and the count field counts only the entries written. Entry order is the map's.
std::vector<std::uint8_t> encodeSemanticCache(const SemanticVectors& vectors, std::int64_t revision,
                                              std::int64_t wordRevision, std::uint32_t dimension);

// The vectors of a cache file whose header matches the running models, or none when the bytes are not
// such a file: too short, another magic or version, another revision, word revision or dimension, cut
// off anywhere inside the header or the entries, or holding an infinite or NaN component. Keys that are
// not valid UTF-8 get replacement characters; a later entry with the same key replaces an earlier one.
std::optional<SemanticVectors> decodeSemanticCache(std::span<const std::uint8_t> bytes, std::int64_t revision,
                                                   std::int64_t wordRevision, std::uint32_t dimension);

// The cache file at `path` decoded as above, read through a memory map where the system allows it and
// with an ordinary read otherwise. None when the file is missing, unreadable or does not decode.
std::optional<SemanticVectors> readSemanticCache(const std::filesystem::path& path, std::int64_t revision,
                                                 std::int64_t wordRevision, std::uint32_t dimension);

// The older property-list cache: version 4, the two revisions and single-precision vectors.
struct LegacySemanticCache {
    std::int64_t version = 0;
    std::int64_t revision = 0;
    std::int64_t wordRevision = -1;
    std::map<std::string, std::vector<float>> vectors;
};

// The legacy cache held in a property list (binary or XML): a root dictionary with "version",
// "revision", "wordRevision" (integers) and "vectors" (text to an array of numbers). None when the
// bytes are no property list or a key is missing or of another type.
std::optional<LegacySemanticCache> decodeLegacySemanticCache(std::span<const std::uint8_t> bytes);

// The vectors of a legacy file with exactly `dimension` components, all finite (in single and in half
// precision, so nothing turns infinite on the way), in half precision.
SemanticVectors convertLegacySemanticVectors(const std::map<std::string, std::vector<float>>& vectors,
                                             std::uint32_t dimension);

// The converted vectors of the legacy file at `path` when it is smaller than the byte limit, decodes,
// has version 4 and the given revisions; none otherwise.
std::optional<SemanticVectors> readLegacySemanticCache(const std::filesystem::path& path,
                                                       std::int64_t revision, std::int64_t wordRevision,
                                                       std::uint32_t dimension);

} // namespace zav
