#include "platform/StateFiles.h"

#include "platform/Places.h"
#include "platform/SystemLog.h"

#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace zav {
namespace {

// Our own folders are only a few levels deep; this bounds the walk whatever lies in them.
constexpr int kMaxSweepDepth = 8;

bool isAlphanumeric(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

enum class Leftover { atomicWrite, partialCopy };

// A partial copy still being written is locked by its writer; one whose writer died is not.
bool isUnlockedFile(int folderFd, const char* name) {
    const int fd = ::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    const bool unlocked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return unlocked;
}

bool isLeftover(Leftover kind, int folderFd, const char* name) {
    switch (kind) {
    case Leftover::atomicWrite:
        return isAtomicWriteTemporaryName(name);
    case Leftover::partialCopy:
        return isPartialCopyName(name) && isUnlockedFile(folderFd, name);
    }
    return false;
}

std::size_t sweep(int folderFd, Leftover kind, bool recursive, int depth, std::time_t latestChange) {
    DIR* listing = ::fdopendir(folderFd);
    if (listing == nullptr) {
        ::close(folderFd);
        return 0;
    }
    std::size_t removed = 0;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..") {
            continue;
        }
        struct stat info {};
        if (::fstatat(::dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;
        }
        if (S_ISREG(info.st_mode) && info.st_mtime <= latestChange &&
            isLeftover(kind, ::dirfd(listing), entry->d_name)) {
            if (::unlinkat(::dirfd(listing), entry->d_name, 0) == 0) {
                ++removed;
            }
        } else if (S_ISDIR(info.st_mode) && recursive && depth < kMaxSweepDepth) {
            const int child =
                ::openat(::dirfd(listing), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0) {
                removed += sweep(child, kind, recursive, depth + 1, latestChange);
            }
        }
    }
    ::closedir(listing);
    return removed;
}

std::string utcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    ::gmtime_r(&now, &parts);
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
    return std::string(text, length);
}

} // namespace

bool preparePrivateFolder(const std::filesystem::path& folder) {
    // Missing parents are the base folders of the XDG rule (data, cache, state, config), which asks 0700
    // of the ones a program creates; existing ones are left as they are.
    std::vector<std::filesystem::path> missing;
    std::error_code error;
    for (std::filesystem::path parent = folder.parent_path();
         !parent.empty() && parent != parent.root_path() &&
         !std::filesystem::exists(std::filesystem::symlink_status(parent, error));
         parent = parent.parent_path()) {
        missing.push_back(parent);
    }
    for (auto parent = missing.rbegin(); parent != missing.rend(); ++parent) {
        if (::mkdir(parent->c_str(), 0700) != 0 && errno != EEXIST) {
            break; // reported below, when the folder itself cannot be made
        }
    }
    try {
        makePrivateFolder(folder);
        return true;
    } catch (const std::filesystem::filesystem_error& failure) {
        systemLog(LogCategory::diagnostics, LogLevel::error,
                  "cannot keep a private folder: " + std::string(failure.what()));
        return false;
    }
}

bool isAtomicWriteTemporaryName(std::string_view name) {
    constexpr std::string_view marker = ".tmp-";
    constexpr std::size_t suffix = 6;
    if (name.size() < 1 + 1 + marker.size() + suffix || name.front() != '.') {
        return false;
    }
    const std::size_t markerAt = name.size() - suffix - marker.size();
    if (name.substr(markerAt, marker.size()) != marker) {
        return false;
    }
    for (const char c : name.substr(name.size() - suffix)) {
        if (!isAlphanumeric(c)) {
            return false;
        }
    }
    return true;
}

namespace {

// Sweeps `folder` (and below, when `recursive`) for leftovers of `kind` unchanged for `minimumAge`, and
// logs how many went, naming them `what`.
std::size_t removeStaleLeftovers(const std::filesystem::path& folder, Leftover kind, bool recursive,
                                 std::chrono::seconds minimumAge, const std::string& what) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    const std::time_t latestChange = std::time(nullptr) - static_cast<std::time_t>(minimumAge.count());
    const std::size_t removed = sweep(fd, kind, recursive, 0, latestChange);
    if (removed > 0) {
        systemLog(LogCategory::diagnostics, LogLevel::notice,
                  "removed " + std::to_string(removed) + " " + what + " in " + folder.string());
    }
    return removed;
}

} // namespace

std::size_t removeStaleTemporaryFiles(const std::filesystem::path& folder, bool recursive,
                                      std::chrono::seconds minimumAge) {
    return removeStaleLeftovers(folder, Leftover::atomicWrite, recursive, minimumAge,
                                "unfinished temporary file(s)");
}

bool isPartialCopyName(std::string_view name) {
    if (name.size() != kPartialCopyPrefix.size() + kPartialCopyLetters ||
        !name.starts_with(kPartialCopyPrefix)) {
        return false;
    }
    for (const char c : name.substr(kPartialCopyPrefix.size())) {
        if (!isAlphanumeric(c)) {
            return false;
        }
    }
    return true;
}

LockedPartialFile::LockedPartialFile(const std::filesystem::path& folder) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 random{std::random_device{}()};
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        std::string name(kPartialCopyPrefix);
        for (std::size_t i = 0; i < kPartialCopyLetters; ++i) {
            name += kLetters[random() % (sizeof kLetters - 1)];
        }
        const std::filesystem::path path = folder / name;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) {
            // On the file itself, not the name: a writer that opens the path again writes under this lock.
            ::flock(fd, LOCK_EX | LOCK_NB);
            fd_ = fd;
            path_ = path;
            return;
        }
        error = errno;
    }
    throw std::filesystem::filesystem_error("cannot create a temporary file", folder,
                                            std::error_code(error, std::generic_category()));
}

LockedPartialFile::~LockedPartialFile() {
    if (!released_) {
        ::unlink(path_.c_str());
    }
    ::close(fd_);
}

std::size_t removeStalePartialCopies(const std::filesystem::path& folder, bool recursive,
                                     std::chrono::seconds minimumAge) {
    return removeStaleLeftovers(folder, Leftover::partialCopy, recursive, minimumAge, "unfinished copies");
}

bool removeStalePartialCopyAt(int folderFd, const char* name, std::chrono::seconds minimumAge) {
    if (!isPartialCopyName(name)) {
        return false;
    }
    struct stat info {};
    const std::time_t latestChange = std::time(nullptr) - static_cast<std::time_t>(minimumAge.count());
    if (::fstatat(folderFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode) ||
        info.st_mtime > latestChange || !isUnlockedFile(folderFd, name)) {
        return false;
    }
    return ::unlinkat(folderFd, name, 0) == 0;
}

std::optional<std::filesystem::path> setAsideUnreadableFile(const std::filesystem::path& file,
                                                            std::string_view reason) {
    const std::string base = file.string() + ".unreadable-" + utcStamp();
    int code = 0;
    for (int attempt = 1; attempt <= 100; ++attempt) {
        const std::filesystem::path aside = attempt == 1 ? base : base + "-" + std::to_string(attempt);
        int moved = ::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE);
        if (moved != 0 && errno == EINVAL) {
            // No such flag on this file system: a hard link is just as exclusive.
            moved = ::link(file.c_str(), aside.c_str());
            if (moved == 0) {
                ::unlink(file.c_str());
            }
        }
        if (moved == 0) {
            systemLog(LogCategory::diagnostics, LogLevel::error,
                      file.filename().string() + " could not be read (" + std::string(reason) +
                          "); kept as " + aside.filename().string());
            return aside;
        }
        code = errno;
        if (code != EEXIST) {
            break;
        }
    }
    systemLog(
        LogCategory::diagnostics, LogLevel::error,
        file.filename().string() + " could not be read (" + std::string(reason) +
            ") and could not be set aside: " + std::error_code(code, std::generic_category()).message());
    return std::nullopt;
}

} // namespace zav
