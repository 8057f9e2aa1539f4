#pragma once

#include "maintenance/DuplicateCandidate.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace zav {

// The cheap identity of a duplicate candidate: two files can only hold the same bytes when these agree.
struct DuplicateDigestKey {
    std::string family;      // "pcm" for exactly "wav", "aif", "aiff" and "caf"; else the format itself
    std::int64_t size = 0;   // the candidate's size in KB
    std::int64_t length = 0; // the duration in hundredths of a second, halves away from zero

    friend bool operator==(const DuplicateDigestKey&, const DuplicateDigestKey&) = default;
};

DuplicateDigestKey duplicateDigestKey(const DuplicateCandidate& candidate);

// The lower-case hexadecimal SHA-256 of a file's bytes, read in pieces of 1 MiB (memory stays flat for
// long files). None when the file cannot be opened, is not a regular file (a pipe or device named like a
// sound would block or never end), or a read fails before the end: a digest stands only for a file
// read whole, since equal digests are taken as proof of equal bytes. Any thread.
std::optional<std::string> contentDigest(const std::filesystem::path& file);

// The candidates in their order, with `contentHash` set to the file's digest for every candidate whose
// key is shared with another candidate and whose id has a relative path (none when the file cannot be
// read, replacing an earlier value; a path that leads out of the library folder counts as unreadable).
// Every other candidate keeps its `contentHash`. Without a library folder the candidates come back
// unchanged. A library without candidates of equal keys opens no file. Runs on the caller's thread,
// inside the folder access the caller holds.
std::vector<DuplicateCandidate>
digestDuplicateCandidates(std::vector<DuplicateCandidate> candidates,
                          const std::optional<std::filesystem::path>& libraryFolder,
                          const std::unordered_map<std::string, std::string>& relativePathsByID);

} // namespace zav
