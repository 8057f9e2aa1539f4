/*
 * Finds which duplicate candidates are worth reading in full and hashes just those. A first pass
 * gives each candidate a cheap key and counts equal keys; a second pass digests the files whose
 * key occurs at least twice, so a file with a unique key costs no disk access.
 */
#include "model/tasks/ContentDigests.h"

#include "platform/Sha256.h"
#include "storage/library/LibraryStore.h"

#include <cmath>
#include <functional>
#include <limits>

namespace zav {
namespace {

// Whole numbers let keys compare exactly: 0.125 s becomes 12.5 and then 13. NaN maps to 0, because
// a NaN kept as a double would not even equal itself.
std::int64_t hundredths(double seconds) {
    if (!std::isfinite(seconds)) {
        return std::isnan(seconds) ? 0
                                   : (seconds > 0 ? std::numeric_limits<std::int64_t>::max()
                                                  : std::numeric_limits<std::int64_t>::min());
    }
    const double rounded = std::round(seconds * 100); // halves away from zero
    // Casting a double outside the 64-bit range is undefined, so values are clamped just short of
    // the limit, about 9.22e18.
    if (rounded >= 9.2e18) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (rounded <= -9.2e18) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(rounded);
}

} // namespace

DuplicateDigestKey duplicateDigestKey(const DuplicateCandidate& candidate) {
    const std::string& format = candidate.format;
    // The comparison is case-sensitive: "WAV" forms its own family and never shares a key with
    // "wav".
    const bool pcm = format == "wav" || format == "aif" || format == "aiff" || format == "caf";
    return {pcm ? std::string("pcm") : format, candidate.sizeKb, hundredths(candidate.duration)};
}

std::optional<std::string> contentDigest(const std::filesystem::path& file) {
    try {
        const Sha256Digest digest = sha256OfFile(file);
        return hexEncodeDigest(digest);
    } catch (const std::filesystem::filesystem_error&) {
        // Only filesystem errors become an empty result; another exception type leaves this
        // function.
        return std::nullopt;
    }
}

std::vector<DuplicateCandidate>
digestDuplicateCandidates(std::vector<DuplicateCandidate> candidates,
                          const std::optional<std::filesystem::path>& libraryFolder,
                          const std::unordered_map<std::string, std::string>& relativePathsByID) {
    if (!libraryFolder) {
        return candidates;
    }
    // Mixes the same three fields that key equality compares; equal keys must hash alike or their
    // counts would split.
    auto hashKey = [](const DuplicateDigestKey& key) {
        std::size_t hash = std::hash<std::string>{}(key.family);
        hash ^= std::hash<std::int64_t>{}(key.size) + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
        hash ^= std::hash<std::int64_t>{}(key.length) + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
        return hash;
    };
    std::unordered_map<DuplicateDigestKey, std::size_t, decltype(hashKey)> counts(candidates.size(), hashKey);
    std::vector<DuplicateDigestKey> keys;
    keys.reserve(candidates.size());
    for (const DuplicateCandidate& candidate : candidates) {
        keys.push_back(duplicateDigestKey(candidate));
        ++counts[keys.back()];
    }
    // `keys[i]` belongs to `candidates[i]`, so the order must not change between the passes.
    // Counting has to finish first: with keys A, B, A the first A is read only because the later
    // one is already counted.
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (counts[keys[i]] < 2) {
            continue;
        }
        const auto rel = relativePathsByID.find(candidates[i].id);
        if (rel == relativePathsByID.end()) {
            continue;
        }
        const auto file = LibraryStore::fileInside(*libraryFolder, rel->second);
        candidates[i].contentHash = file ? contentDigest(*file) : std::nullopt;
    }
    return candidates;
}

} // namespace zav
