#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// Our stand-in for a security-scoped folder bookmark and its access calls.
//
// A bookmark names a folder by its canonical absolute path (symbolic links resolved) together with
// the device, inode and (where the file system keeps one) creation time it had when the bookmark was
// made; the creation time tells a recreated folder from the old one when the inode number is reused.
// It resolves only while that same folder is still found at that path: a folder that was removed,
// replaced or moved makes the bookmark stale, and the user chooses the folder again. The data is a short JSON
// text, stored as it is and compared byte for byte. Pure values; any thread.
namespace zav {

struct FolderBookmark {
    std::string path;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t birth = 0; // creation time in nanoseconds since 1970; 0 when not known

    // The bookmark of an existing folder; none when it is not a folder or cannot be looked at.
    static std::optional<FolderBookmark> make(const std::filesystem::path& folder);

    // The stored form, and back; `fromData` gives none for anything it did not write.
    std::string data() const;
    static std::optional<FolderBookmark> fromData(std::string_view data);

    // The folder's path when the same folder (device and inode) is still a folder at `path`.
    std::optional<std::filesystem::path> resolve() const;

    friend bool operator==(const FolderBookmark&, const FolderBookmark&) = default;
};

// The same stand-in for one regular file (a reference video): its canonical path with the device, inode
// and creation time it had. Unlike a folder's, a file's bookmark still resolves when another file now
// lies at its path, but stale: the caller uses that file and keeps a fresh bookmark of it. Pure values;
// any thread.
struct FileBookmark {
    std::string path;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t birth = 0; // creation time in nanoseconds since 1970; 0 when not known

    // The bookmark of an existing regular file; none when it is not one or cannot be looked at.
    static std::optional<FileBookmark> make(const std::filesystem::path& file);

    // The stored form (a short JSON text, marked as a file's), and back; `fromData` gives none for
    // anything else, a folder's bookmark included.
    std::string data() const;
    static std::optional<FileBookmark> fromData(std::string_view data);

    struct Resolution {
        std::filesystem::path file;
        bool stale = false; // the path now holds another file than the one bookmarked
    };
    // The file at `path` when a regular file lies there; none when nothing (or no file) does.
    std::optional<Resolution> resolve() const;

    friend bool operator==(const FileBookmark&, const FileBookmark&) = default;
};

// Starting and ending access to a folder. Every granted start must be matched by one stop; the
// counters let tests check that they stay balanced. Access is granted when the folder exists, is a
// folder and can be listed by this process. Subclasses (tests) may refuse it. Any thread.
class FolderAccess {
public:
    virtual ~FolderAccess() = default;

    // The process-wide access service.
    static FolderAccess& system();

    // True when access was granted (and counted); a refused start needs no stop.
    bool startAccessing(const std::filesystem::path& folder);
    // The same for one file, granted when it is a regular file this process can read; ended by
    // `stopAccessing` with the file's path.
    bool startAccessingFile(const std::filesystem::path& file);
    void stopAccessing(const std::filesystem::path& folder);

    std::int64_t grantedCount() const { return granted_.load(); }
    std::int64_t refusedCount() const { return refused_.load(); }
    std::int64_t stoppedCount() const { return stopped_.load(); }
    // Granted starts not yet stopped.
    std::int64_t openCount() const { return granted_.load() - stopped_.load(); }

protected:
    virtual bool grants(const std::filesystem::path& folder);
    virtual bool grantsFile(const std::filesystem::path& file);

private:
    std::atomic<std::int64_t> granted_{0};
    std::atomic<std::int64_t> refused_{0};
    std::atomic<std::int64_t> stopped_{0};
};

// One granted access, ended when the scope ends (or earlier with `end`). Movable, not copyable.
class FolderAccessScope {
public:
    FolderAccessScope() = default;
    FolderAccessScope(FolderAccess& access, std::filesystem::path folder)
        : access_(&access)
        , folder_(std::move(folder)) {}
    FolderAccessScope(FolderAccessScope&& other) noexcept
        : access_(std::exchange(other.access_, nullptr))
        , folder_(std::move(other.folder_)) {}
    FolderAccessScope& operator=(FolderAccessScope&& other) noexcept {
        if (this != &other) {
            end();
            access_ = std::exchange(other.access_, nullptr);
            folder_ = std::move(other.folder_);
        }
        return *this;
    }
    FolderAccessScope(const FolderAccessScope&) = delete;
    FolderAccessScope& operator=(const FolderAccessScope&) = delete;
    ~FolderAccessScope() { end(); }

    const std::filesystem::path& folder() const { return folder_; }
    bool isActive() const { return access_ != nullptr; }

    void end() {
        if (access_ != nullptr) {
            std::exchange(access_, nullptr)->stopAccessing(folder_);
        }
    }

private:
    FolderAccess* access_ = nullptr;
    std::filesystem::path folder_;
};

} // namespace zav
