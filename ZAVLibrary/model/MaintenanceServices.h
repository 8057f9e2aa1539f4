#pragma once

#include "maintenance/DuplicateCandidate.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zav {

// Decides which library sounds hold the same audio. Pure: it reads only the candidates it is given, keeps
// no state between calls and is safe from any thread (the model calls it from background work).
class DuplicateFinder {
public:
    virtual ~DuplicateFinder() = default;

    // The ids of the candidates worth an audio print: those with a neighbour close in length that pass the
    // finder's cheap tests. Only these get prints computed.
    virtual std::vector<std::string>
    printCandidates(const std::vector<DuplicateCandidate>& candidates) const = 0;

    // The groups of candidates that hold the same audio, each of at least two, in the finder's order (the
    // sound to keep first). Uses `contentHash` and `audioPrint` where they are filled.
    virtual std::vector<std::vector<DuplicateCandidate>>
    groups(const std::vector<DuplicateCandidate>& candidates) const = 0;
};

// Gathering sounds into one central library folder: the records of a transfer, and the checks that prove
// a path still lies where the user approved it. Stateless; safe from any thread.
class SoundCentralization {
public:
    // What a transfer did with one sound: copied it, or copied it and then removed the original.
    enum class Operation { copy, move };
    static constexpr std::string_view toString(Operation operation) {
        return operation == Operation::copy ? "copy" : "move";
    }

    // The identity of a file when it was looked at; equal stamps mean the same, unchanged file.
    struct Stamp {
        std::uint64_t size = 0;
        std::chrono::system_clock::time_point modified;
        std::uint64_t inode = 0;
        std::uint64_t device = 0;
        friend bool operator==(const Stamp&, const Stamp&) = default;
    };

    // The outcome of one sound that reached the central folder.
    struct Receipt {
        std::filesystem::path source;      // the original
        std::filesystem::path destination; // the central copy
        std::string relative;              // the copy's path relative to the central folder
        Operation operation = Operation::copy;
        std::string digest;               // SHA-256 of the original as copied, 64 lower-case hex digits
        bool originalRemoved = false;     // true once the original was removed (a completed move)
        std::optional<std::string> error; // a later step for this sound that failed
        friend bool operator==(const Receipt&, const Receipt&) = default;
    };

    virtual ~SoundCentralization() = default;

    // Throws `Failure` unless `file` still lies safely inside `root`: inside it as written, the root
    // unchanged since it was resolved, and no symbolic link on the way down from the root. An item that does
    // not exist yet passes.
    virtual void checkContainment(const std::filesystem::path& file,
                                  const std::filesystem::path& root) const = 0;

    // The stamp of a regular file, read without following a final symbolic link. Throws `Failure` when the
    // item is no longer a regular file, and the file system's error when it cannot be read.
    virtual Stamp fileStamp(const std::filesystem::path& file) const = 0;
};

// What the library model needs from the discovery, centralization and duplicates subsystem.
class MaintenanceServices {
public:
    virtual ~MaintenanceServices() = default;

    // The folder's real path (every symbolic link, "." and ".." resolved), lexically normal and without a
    // trailing separator (the root "/" aside); the lexically normal path when it cannot be resolved (for
    // example because it does not exist). Never throws; any thread.
    virtual std::filesystem::path resolvedFolderURL(const std::filesystem::path& folder) const = 0;

    // The transfer checks. Lives as long as the services.
    virtual const SoundCentralization& centralization() const = 0;

    // The duplicate finder; shared, so that background work can keep it while it runs.
    virtual std::shared_ptr<const DuplicateFinder> duplicateFinder() const = 0;
};

} // namespace zav
