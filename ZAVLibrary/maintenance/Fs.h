#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zav {

// Every file-system call the centralization engine makes, so that tests can fail, count or replay any
// one of them. Paths are absolute. Every call throws std::filesystem::filesystem_error (with the
// system's error code and the path) when the system call fails; none retries. Any thread; an
// implementation keeps no state the engine relies on between calls.
class Fs {
public:
    enum class Kind { regular, folder, symlink, other };

    struct Attributes {
        Kind kind = Kind::other;
        std::uint64_t size = 0;
        std::chrono::system_clock::time_point modified;
        bool hasModified = true;
        std::uint64_t inode = 0;
        std::uint64_t device = 0;
    };

    // One file opened for reading; closed when destroyed (a failed close is ignored).
    class Reader {
    public:
        virtual ~Reader() = default;
        // Up to `buffer.size()` bytes; 0 at the end of the file.
        virtual std::size_t read(std::span<char> buffer) = 0;
    };

    virtual ~Fs() = default;

    // The item's attributes; `lstat` does not follow a final symbolic link, `stat` does.
    virtual Attributes lstat(const std::filesystem::path& path) const = 0;
    virtual Attributes stat(const std::filesystem::path& path) const = 0;
    virtual std::unique_ptr<Reader> openRead(const std::filesystem::path& path) const = 0;
    // Copies the bytes of a regular file to `to`, which must not exist; nothing is left at `to` on failure.
    virtual void copyFile(const std::filesystem::path& from, const std::filesystem::path& to) const = 0;
    // Writes a file's (or folder's) data to the disk.
    virtual void sync(const std::filesystem::path& path) const = 0;
    // Renames `from` to `to` in one step, failing with EEXIST when `to` exists.
    virtual void renameNoReplace(const std::filesystem::path& from,
                                 const std::filesystem::path& to) const = 0;
    virtual void unlink(const std::filesystem::path& path) const = 0;
    // Creates the folder and any missing folders above it; an existing folder is fine.
    virtual void createFolders(const std::filesystem::path& path) const = 0;
    // Removes an empty folder (fails with ENOTEMPTY otherwise).
    virtual void removeFolder(const std::filesystem::path& path) const = 0;
    // The names in a folder, hidden ones included, "." and ".." left out, in no particular order.
    virtual std::vector<std::string> list(const std::filesystem::path& folder) const = 0;
    // The fully resolved real path; none when it cannot be resolved (never throws).
    virtual std::optional<std::filesystem::path> realPath(const std::filesystem::path& path) const = 0;
    // Replaces the file with `bytes` so that a reader sees the old or the new content whole, and syncs it.
    virtual void writeAtomically(const std::filesystem::path& path, std::string_view bytes) const = 0;
    // Whether the user may remove the item: write and search permission on its folder, and when that
    // folder is sticky, the user owns the item or the folder.
    virtual bool canDelete(const std::filesystem::path& path) const = 0;

    // The real file system.
    static const Fs& system();
};

} // namespace zav
