#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>

// Care of the files the program keeps for itself (state, caches, logs): they list the user's sounds and
// searches, so their folders are the user's alone, and a crash must leave nothing behind that is lost or
// that piles up. Every function is safe from any thread and never throws.
namespace zav {

// Creates `folder` and its missing parents with mode 0700, and tightens the folder to 0700 when it exists
// and belongs to this user (parents that exist are left as they are). False when it cannot be made or is not
// a folder of this user.
bool preparePrivateFolder(const std::filesystem::path& folder);

// True when `name` is the name of an atomic write's temporary file: "." + the target's name (at least one
// byte) + ".tmp-" + six letters or digits (see writeFileAtomically).
bool isAtomicWriteTemporaryName(std::string_view name);

// Removes the temporary files of atomic writes that a killed process left in `folder` and, with
// `recursive`, in its subfolders (symbolic links are not followed): regular files whose name passes
// `isAtomicWriteTemporaryName` and whose last change is at least `minimumAge` old, so that a write in
// progress in another process is left alone. Returns how many were removed.
std::size_t removeStaleTemporaryFiles(const std::filesystem::path& folder, bool recursive,
                                      std::chrono::seconds minimumAge = std::chrono::minutes(1));

// The temporary file a copy into the library is written to before it gets its name: this prefix and eight
// letters or digits. The copy holds an exclusive lock on it (flock) while it writes.
inline constexpr std::string_view kPartialCopyPrefix = ".zav-partial-";
inline constexpr std::size_t kPartialCopyLetters = 8;
bool isPartialCopyName(std::string_view name);

// A partial copy's name reserved in `folder`: the file is made empty (0600) under a fresh partial-copy name
// and locked for as long as this holds it, so the sweeps below leave it alone while it is written (also by
// another writer opening the path) and remove it once a kill has let the lock go. The file at the name is
// removed when this ends, unless it was released after being renamed into place. Throws
// std::filesystem::filesystem_error when no file can be made in `folder`.
class LockedPartialFile {
public:
    explicit LockedPartialFile(const std::filesystem::path& folder);
    LockedPartialFile(const LockedPartialFile&) = delete;
    LockedPartialFile& operator=(const LockedPartialFile&) = delete;
    ~LockedPartialFile();

    const std::filesystem::path& path() const { return path_; }
    // The file now lies elsewhere under its own name: nothing to remove.
    void release() { released_ = true; }

private:
    std::filesystem::path path_;
    int fd_ = -1;
    bool released_ = false;
};

// Removes the partial copies a killed process left in `folder` and, with `recursive`, in its subfolders
// (links are not followed): regular files named as above, at least `minimumAge` old and locked by no
// running copy. Returns how many were removed.
std::size_t removeStalePartialCopies(const std::filesystem::path& folder, bool recursive,
                                     std::chrono::seconds minimumAge = std::chrono::minutes(1));

// The same for one entry `name` of the open folder `folderFd`, for a walk that lists the folder anyway
// (the library's scan): removed when it is a regular file named as above, unchanged for `minimumAge` and
// locked by no running copy. Whether it was removed.
bool removeStalePartialCopyAt(int folderFd, const char* name,
                              std::chrono::seconds minimumAge = std::chrono::minutes(1));

// Keeps a state file that could not be read out of the way of the next save, so that a setting saved
// later cannot replace what the user had: renames it to "<name>.unreadable-<UTC time>" (basic ISO 8601,
// "20240501T102030Z"; "-2", "-3" … added when that name is taken) in the same folder and logs it with
// `reason`. The new path, or none when the file could not be renamed (also logged).
std::optional<std::filesystem::path> setAsideUnreadableFile(const std::filesystem::path& file,
                                                            std::string_view reason);

} // namespace zav
