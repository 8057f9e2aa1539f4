#include "platform/StateFiles.h"

#include "platform/Places.h"
#include "platform/SystemLog.h"
#include "platform/Uuid.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <linux/magic.h>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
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

// A path as the table of file systems and the mount table write it: blanks, tabs, line breaks and
// backslashes as three octal digits after a backslash.
std::string unescapeMountPath(std::string_view text) {
    std::string path;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size()) {
            const std::string_view digits = text.substr(i + 1, 3);
            if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '7'; })) {
                path += static_cast<char>(((digits[0] - '0') << 6) | ((digits[1] - '0') << 3) |
                                          (digits[2] - '0'));
                i += 3;
                continue;
            }
        }
        path += text[i];
    }
    return path;
}

std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

class SystemFileSystemIdentity final : public FileSystemIdentity {
public:
    std::string volumeOf(int fd) const override {
        struct stat info {};
        if (::fstat(fd, &info) != 0) {
            return {};
        }
        // ext2/3/4 and Btrfs derive the file system id from their UUID: no lookup, and the same with or
        // without udev.
        struct statfs system {};
        if (::fstatfs(fd, &system) == 0 &&
            (system.f_type == EXT4_SUPER_MAGIC || system.f_type == BTRFS_SUPER_MAGIC)) {
            unsigned int words[2] = {0, 0};
            static_assert(sizeof words == sizeof system.f_fsid);
            std::memcpy(words, &system.f_fsid, sizeof words);
            char text[32];
            std::snprintf(text, sizeof text, "fsid:%08x%08x", words[0], words[1]);
            return text;
        }
        // Others (FAT, exFAT, NTFS, XFS …) by the UUID udev names their block device with.
        if (DIR* byUuid = ::opendir("/dev/disk/by-uuid")) {
            std::string uuid;
            while (const dirent* entry = ::readdir(byUuid)) {
                struct stat device {};
                if (entry->d_name[0] != '.' && ::fstatat(::dirfd(byUuid), entry->d_name, &device, 0) == 0 &&
                    S_ISBLK(device.st_mode) && device.st_rdev == info.st_dev) {
                    uuid = entry->d_name;
                    break;
                }
            }
            ::closedir(byUuid);
            if (!uuid.empty()) {
                return "uuid:" + uuid;
            }
        }
        return "device:" + std::to_string(major(info.st_dev)) + ":" + std::to_string(minor(info.st_dev));
    }

    bool isListedMountPoint(const std::filesystem::path& folder) const override {
        const std::string wanted = withoutTrailingSlashes(folder.lexically_normal().string());
        std::ifstream table("/etc/fstab");
        std::string line;
        while (std::getline(table, line)) {
            std::istringstream fields(line);
            std::string source;
            std::string mountPoint;
            if (!(fields >> source >> mountPoint) || source.starts_with('#')) {
                continue;
            }
            if (withoutTrailingSlashes(
                    std::filesystem::path(unescapeMountPath(mountPoint)).lexically_normal().string()) ==
                wanted) {
                return true;
            }
        }
        return false;
    }
};

} // namespace

const FileSystemIdentity& systemFileSystemIdentity() {
    static const SystemFileSystemIdentity identity;
    return identity;
}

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

namespace {

constexpr char kNameLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

std::string randomLetters(std::size_t count) {
    thread_local std::mt19937_64 random{std::random_device{}()};
    // A forked child would draw the very names its parent draws (and a killed one's are still taken).
    thread_local pid_t seededIn = ::getpid();
    if (const pid_t now = ::getpid(); now != seededIn) {
        random.seed(std::random_device{}());
        seededIn = now;
    }
    std::string letters;
    for (std::size_t i = 0; i < count; ++i) {
        letters += kNameLetters[random() % (sizeof kNameLetters - 1)];
    }
    return letters;
}

std::string newPartialCopyName() {
    return std::string(kPartialCopyPrefix) + randomLetters(kPartialCopyLetters);
}

// A journal note: a kind ("partial-" or "folder-"), sixteen letters or digits, ".note". A partial file's
// note holds its full path and a line "volume <identity>" of the file system its folder lies on; a
// folder's holds its full path, the volume line and, once it is made, a line with its device and inode
// before the volume line. Notes of earlier versions hold the path alone, or the path and the device and
// inode; they are read as well.
constexpr std::string_view kVolumeLine = "volume ";
constexpr std::string_view kNotePrefix = "partial-";
constexpr std::string_view kFolderNotePrefix = "folder-";
constexpr std::string_view kNoteSuffix = ".note";
constexpr std::size_t kNoteLetters = 16;

bool isNoteName(std::string_view name, std::string_view prefix) {
    if (name.size() != prefix.size() + kNoteLetters + kNoteSuffix.size() || !name.starts_with(prefix) ||
        !name.ends_with(kNoteSuffix)) {
        return false;
    }
    for (const char c : name.substr(prefix.size(), kNoteLetters)) {
        if (!isAlphanumeric(c)) {
            return false;
        }
    }
    return true;
}

std::mutex journalLock;
int journalFolderFd = -1; // guarded by journalLock

// The note's line that names the file system `folderFd` lies on; empty when it cannot be told.
std::string volumeLine(int folderFd) {
    const std::string volume = systemFileSystemIdentity().volumeOf(folderFd);
    return volume.empty() ? std::string() : "\n" + std::string(kVolumeLine) + volume;
}

// A descriptor of the journal's folder of the caller's own, or -1 when none is set.
int duplicatedJournalFd() {
    const std::lock_guard guard(journalLock);
    return journalFolderFd < 0 ? -1 : ::fcntl(journalFolderFd, F_DUPFD_CLOEXEC, 0);
}

// Makes a fresh note in `journalFd`, locked before any sweep can take it for a dead writer's: a sweep that
// locked it first has removed it (or is about to), which the link count shows once the lock is ours.
bool makeNote(int journalFd, int& noteFd, std::string& noteName, std::string_view prefix = kNotePrefix) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        std::string name = std::string(prefix) + randomLetters(kNoteLetters) + std::string(kNoteSuffix);
        const int fd =
            ::openat(journalFd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            return false;
        }
        struct stat info {};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &info) == 0 && info.st_nlink > 0) {
            noteFd = fd;
            noteName = std::move(name);
            return true;
        }
        ::close(fd);
    }
    return false;
}

bool writeNote(int noteFd, const std::string& text, std::size_t at = 0) {
    if (::ftruncate(noteFd, static_cast<off_t>(at)) != 0) {
        return false;
    }
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written =
            ::pwrite(noteFd, text.data() + done, text.size() - done, static_cast<off_t>(at + done));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace

unsigned userFileMode() {
    std::ifstream status("/proc/self/status");
    std::string line;
    mode_t mask = 022;
    while (std::getline(status, line)) {
        if (line.starts_with("Umask:")) {
            mask = static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
            break;
        }
    }
    return 0666U & ~static_cast<unsigned>(mask);
}

LockedPartialFile::LockedPartialFile(const std::filesystem::path& folder) {
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) {
        throw std::filesystem::filesystem_error("cannot create a temporary file", folder,
                                                std::error_code(errno, std::generic_category()));
    }
    folderFd_ = folderFd;
    create(folderFd, folder, newPartialCopyName);
}

LockedPartialFile::LockedPartialFile(const std::filesystem::path& folder, std::string_view prefix,
                                     std::string_view suffix) {
    folderFd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd_ < 0) {
        throw std::filesystem::filesystem_error("cannot create a temporary file", folder,
                                                std::error_code(errno, std::generic_category()));
    }
    if (prefix.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos ||
        suffix.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos) {
        ::close(folderFd_);
        throw std::filesystem::filesystem_error("cannot create a temporary file", folder,
                                                std::make_error_code(std::errc::invalid_argument));
    }
    create(folderFd_, folder, [prefix, suffix] {
        return std::string(prefix) + newUuidText() + std::string(suffix);
    });
}

LockedPartialFile::LockedPartialFile(int folderFd, const std::filesystem::path& shownFolder) {
    folderFd_ = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    if (folderFd_ < 0) {
        throw std::filesystem::filesystem_error("cannot create a temporary file", shownFolder,
                                                std::error_code(errno, std::generic_category()));
    }
    create(folderFd_, shownFolder, newPartialCopyName);
}

void LockedPartialFile::create(int folderFd, const std::filesystem::path& shownFolder,
                               const std::function<std::string()>& newName) {
    // Noted before it exists: a kill at any moment leaves either no file or a note naming it.
    std::error_code ignored;
    const std::filesystem::path absoluteFolder = std::filesystem::absolute(shownFolder, ignored);
    journalFd_ = duplicatedJournalFd();
    if (journalFd_ >= 0 && !makeNote(journalFd_, noteFd_, noteName_)) {
        systemLog(LogCategory::diagnostics, LogLevel::error,
                  "cannot note a partial file in the journal: " +
                      std::error_code(errno, std::generic_category()).message());
        ::close(journalFd_);
        journalFd_ = -1;
    }
    // Where a drive that is away leaves its empty mount point, this tells the folder from the drive's.
    const std::string volume = noteFd_ >= 0 ? volumeLine(folderFd) : std::string();
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        std::string name;
        try {
            name = newName();
        } catch (const std::system_error& failure) {
            error = failure.code().value(); // no random bytes for a UUID
            break;
        }
        if (noteFd_ >= 0) {
            writeNote(noteFd_, (absoluteFolder / name).string() + volume);
        }
        const int fd =
            ::openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) {
            // On the file itself, not the name: a writer that opens the path again writes under this lock.
            ::flock(fd, LOCK_EX | LOCK_NB);
            fd_ = fd;
            path_ = shownFolder / name;
            name_ = std::move(name);
            return;
        }
        error = errno;
    }
    if (noteFd_ >= 0) {
        ::unlinkat(journalFd_, noteName_.c_str(), 0);
        ::close(noteFd_);
        ::close(journalFd_);
    }
    ::close(folderFd_);
    throw std::filesystem::filesystem_error("cannot create a temporary file", shownFolder,
                                            std::error_code(error, std::generic_category()));
}

LockedPartialFile::~LockedPartialFile() {
    if (!released_) {
        ::unlinkat(folderFd_, name_.c_str(), 0);
    }
    // The note goes after the file: a kill in between leaves a note of a file that is gone.
    if (noteFd_ >= 0) {
        ::unlinkat(journalFd_, noteName_.c_str(), 0);
        ::close(noteFd_);
        ::close(journalFd_);
    }
    ::close(fd_);
    ::close(folderFd_);
}

void LockedPartialFile::giveUserFileMode() const {
    // By the name: a writer may have put another file there (a render renamed over it).
    const int fd = ::openat(folderFd_, name_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    const bool changed = fd >= 0 && ::fchmod(fd, static_cast<mode_t>(userFileMode())) == 0;
    const int code = errno;
    if (fd >= 0) {
        ::close(fd);
    }
    if (!changed) {
        throw std::filesystem::filesystem_error("cannot set the permissions of", path_,
                                                std::error_code(code, std::generic_category()));
    }
}

void setPartialFileJournal(const std::filesystem::path& folder) {
    const int fd =
        folder.empty() ? -1 : ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (!folder.empty() && fd < 0) {
        systemLog(LogCategory::diagnostics, LogLevel::error,
                  "cannot keep the journal of partial files in " + folder.string());
    }
    const std::lock_guard guard(journalLock);
    if (journalFolderFd >= 0) {
        ::close(journalFolderFd);
    }
    journalFolderFd = fd;
}

namespace {

// What the sweep made of a dead writer's note: its target removed, its target gone (or never ours: the
// note can go), or kept for a later start because the target's folder cannot be opened now (a drive that
// is away, a folder without access, an I/O error), is not on the drive it was written to, or the target
// could not be removed.
enum class NotedTarget { removed, gone, kept };

// A note as read: the target's path and what it tells of where the target lies.
struct Note {
    std::filesystem::path target;
    std::string volume;      // empty in a note of an earlier version
    bool identified = false; // a folder's device and inode were noted
    unsigned long long device = 0;
    unsigned long long inode = 0;
};

Note readNote(const std::string& text) {
    Note note;
    std::size_t at = text.find('\n');
    note.target = text.substr(0, at);
    while (at != std::string::npos) {
        const std::size_t next = text.find('\n', at + 1);
        const std::string line =
            text.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
        if (line.starts_with(kVolumeLine)) {
            note.volume = line.substr(kVolumeLine.size());
        } else if (!note.identified) {
            note.identified = std::sscanf(line.c_str(), "%llu %llu", &note.device, &note.inode) == 2;
        }
        at = next;
    }
    return note;
}

// Opens the folder a note's target lies in; -1 (errno set) when it cannot be opened now.
int openNotedParent(const std::filesystem::path& target) {
    return ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

bool isEmptyFolder(int folderFd) {
    const int fd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* listing = fd < 0 ? nullptr : ::fdopendir(fd);
    if (listing == nullptr) {
        if (fd >= 0) {
            ::close(fd);
        }
        return false;
    }
    bool empty = true;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name(entry->d_name);
        if (name != "." && name != "..") {
            empty = false;
            break;
        }
    }
    ::closedir(listing);
    return empty;
}

// The target is not in the folder `parentFd` it was noted in: gone, unless that folder is not on the file
// system it was written to. A drive that is away leaves its mount point there, empty, on the drive above
// it; a note of an earlier version, which names no file system, is kept while its folder is an empty
// mount point (named in the table of file systems, or another file system than its parent's).
NotedTarget missingTarget(int parentFd, const Note& note, const FileSystemIdentity& identity) {
    const std::filesystem::path folder = note.target.parent_path();
    if (!note.volume.empty()) {
        if (identity.volumeOf(parentFd) == note.volume) {
            return NotedTarget::gone;
        }
        systemLog(LogCategory::diagnostics, LogLevel::notice,
                  "kept the note of " + note.target.string() + ": " + folder.string() +
                      " is not on the drive it was written to now; it goes once that drive is back");
        return NotedTarget::kept;
    }
    if (!isEmptyFolder(parentFd)) {
        return NotedTarget::gone;
    }
    bool mountPoint = identity.isListedMountPoint(folder);
    if (!mountPoint) {
        const int above = ::openat(parentFd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        mountPoint = above >= 0 && identity.volumeOf(above) != identity.volumeOf(parentFd);
        if (above >= 0) {
            ::close(above);
        }
    }
    if (!mountPoint) {
        return NotedTarget::gone;
    }
    systemLog(LogCategory::diagnostics, LogLevel::notice,
              "kept the note of " + note.target.string() + ": " + folder.string() +
                  " is an empty mount point, its drive may be away");
    return NotedTarget::kept;
}

// The partial file a dead writer's note names: removed when it is still one under a partial file's name and
// no writer locks it.
NotedTarget removeNotedPartialFile(const Note& note, const FileSystemIdentity& identity) {
    const std::filesystem::path& partial = note.target;
    const std::string name = partial.filename().string();
    if (!partial.is_absolute() || !(isPartialCopyName(name) || holdsUpperCaseUuid(name))) {
        return NotedTarget::gone; // cut short before the file was made: nothing was
    }
    const int parentFd = openNotedParent(partial);
    if (parentFd < 0) {
        return NotedTarget::kept;
    }
    NotedTarget outcome = NotedTarget::kept;
    struct stat found {};
    if (::fstatat(parentFd, name.c_str(), &found, AT_SYMLINK_NOFOLLOW) != 0) {
        outcome = errno == ENOENT ? missingTarget(parentFd, note, identity) : NotedTarget::kept;
    } else if (!S_ISREG(found.st_mode)) {
        outcome = NotedTarget::gone; // something else took the name
    } else if (isUnlockedFile(parentFd, name.c_str())) {
        if (::unlinkat(parentFd, name.c_str(), 0) == 0) {
            outcome = NotedTarget::removed;
        } else if (errno == ENOENT) {
            outcome = NotedTarget::gone;
        }
    }
    ::close(parentFd);
    return outcome;
}

// The folder a dead writer's note names: removed only when it is that very folder (its inode on the file
// system noted; in a note of an earlier version, its device and inode), named with a UUID at its end and
// held by no one; one noted before its identity was known only when empty (a kill came between making it
// and noting it).
NotedTarget removeNotedFolder(const Note& note, const FileSystemIdentity& identity) {
    const std::filesystem::path& folder = note.target;
    const std::string name = folder.filename().string();
    if (!folder.is_absolute() || name.size() < 36 ||
        !isUpperCaseUuidText(std::string_view(name).substr(name.size() - 36))) {
        return NotedTarget::gone;
    }
    const int parentFd = openNotedParent(folder);
    if (parentFd < 0) {
        return NotedTarget::kept;
    }
    const int fd = ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    NotedTarget outcome = NotedTarget::kept;
    struct stat info {};
    if (fd < 0) {
        // Gone (unless its drive is away), or something that is not a folder at its name now.
        outcome = errno == ENOENT                      ? missingTarget(parentFd, note, identity)
                  : errno == ENOTDIR || errno == ELOOP ? NotedTarget::gone
                                                       : NotedTarget::kept;
    } else if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &info) == 0) {
        const bool same = note.identified && note.inode == static_cast<unsigned long long>(info.st_ino) &&
                          (note.volume.empty() ? note.device == static_cast<unsigned long long>(info.st_dev)
                                               : identity.volumeOf(fd) == note.volume);
        if (same) {
            // Removed while locked, so that a maker locking it after us sees it gone.
            std::error_code error;
            std::filesystem::remove_all(folder, error);
            outcome = error ? NotedTarget::kept : NotedTarget::removed;
        } else if (note.identified) {
            outcome = NotedTarget::gone; // another folder at its name
        } else if (::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) == 0) {
            outcome = NotedTarget::removed;
        } else if (errno == ENOTEMPTY || errno == EEXIST || errno == ENOENT) {
            outcome = NotedTarget::gone; // not the empty folder a kill could have left
        }
    }
    if (fd >= 0) {
        ::close(fd);
    }
    ::close(parentFd);
    return outcome;
}

} // namespace

std::size_t removeJournaledPartialFiles(const std::filesystem::path& folder,
                                        const FileSystemIdentity& identity) {
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderFd < 0) {
        return 0;
    }
    DIR* listing = ::fdopendir(folderFd);
    if (listing == nullptr) {
        ::close(folderFd);
        return 0;
    }
    // The notes of dead writers, each locked by us until it is dealt with.
    struct DeadNote {
        std::string name;
        bool ofFile = false;
        int fd = -1;
        std::string text;
    };
    std::vector<DeadNote> notes;
    while (const dirent* entry = ::readdir(listing)) {
        const bool ofFile = isNoteName(entry->d_name, kNotePrefix);
        if (!ofFile && !isNoteName(entry->d_name, kFolderNotePrefix)) {
            continue;
        }
        const int noteFd =
            ::openat(::dirfd(listing), entry->d_name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (noteFd < 0) {
            continue;
        }
        struct stat info {};
        if (::fstat(noteFd, &info) != 0 || !S_ISREG(info.st_mode) ||
            ::flock(noteFd, LOCK_EX | LOCK_NB) != 0) {
            ::close(noteFd); // its writer is still at work
            continue;
        }
        std::string text(4096, '\0');
        const ssize_t got = ::pread(noteFd, text.data(), text.size(), 0);
        text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        notes.push_back({entry->d_name, ofFile, got < 0 ? -1 : noteFd, std::move(text)});
        if (got < 0) {
            ::close(noteFd); // unreadable now: left for a later start
        }
    }
    // Folders first: a partial file noted inside a folder that is gone with it (a package's staging
    // folder) is gone too, though its own folder can no longer be opened.
    std::stable_partition(notes.begin(), notes.end(), [](const DeadNote& note) { return !note.ofFile; });
    std::vector<std::string> sweptFolders;
    std::size_t removed = 0;
    std::size_t kept = 0;
    for (const DeadNote& note : notes) {
        if (note.fd < 0) {
            ++kept;
            continue;
        }
        NotedTarget outcome = NotedTarget::gone;
        const Note read = readNote(note.text);
        const std::string target = read.target.string();
        if (!note.text.empty() && note.ofFile) {
            const bool inSweptFolder =
                std::any_of(sweptFolders.begin(), sweptFolders.end(), [&target](const std::string& swept) {
                    return target.size() > swept.size() && target.starts_with(swept) &&
                           target[swept.size()] == '/';
                });
            outcome = inSweptFolder ? NotedTarget::gone : removeNotedPartialFile(read, identity);
        } else if (!note.text.empty()) {
            outcome = removeNotedFolder(read, identity);
            if (outcome != NotedTarget::kept) {
                sweptFolders.push_back(target);
            }
        }
        if (outcome == NotedTarget::removed) {
            ++removed;
        }
        if (outcome == NotedTarget::kept) {
            ++kept; // a later start tries again; the lock goes with the descriptor
        } else {
            // Removed while locked: a writer that made this name and locks it after us sees it gone.
            ::unlinkat(::dirfd(listing), note.name.c_str(), 0);
        }
        ::close(note.fd);
    }
    ::closedir(listing);
    if (removed > 0) {
        systemLog(LogCategory::diagnostics, LogLevel::notice,
                  "removed " + std::to_string(removed) + " unfinished file(s) or folder(s) noted in " +
                      folder.string());
    }
    if (kept > 0) {
        systemLog(LogCategory::diagnostics, LogLevel::notice,
                  "kept " + std::to_string(kept) + " note(s) in " + folder.string() +
                      " whose unfinished file or folder cannot be reached now");
    }
    return removed;
}

bool isUpperCaseUuidText(std::string_view text) {
    if (text.size() != 36) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') {
                return false;
            }
        } else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

bool holdsUpperCaseUuid(std::string_view name) {
    for (std::size_t at = 0; at + 36 <= name.size(); ++at) {
        if (isUpperCaseUuidText(name.substr(at, 36))) {
            return true;
        }
    }
    return false;
}

LockedFolder::LockedFolder(const std::filesystem::path& parent, std::string_view prefix, FolderNote note) {
    // Noted before it exists, as a partial file is: a kill at any moment leaves no folder or a note of it.
    if (note == FolderNote::journal) {
        journalFd_ = duplicatedJournalFd();
        if (journalFd_ >= 0 && !makeNote(journalFd_, noteFd_, noteName_, kFolderNotePrefix)) {
            systemLog(LogCategory::diagnostics, LogLevel::error,
                      "cannot note a folder in the journal: " +
                          std::error_code(errno, std::generic_category()).message());
            ::close(journalFd_);
            journalFd_ = -1;
        }
    }
    std::error_code ignored;
    const std::filesystem::path absoluteParent = std::filesystem::absolute(parent, ignored);
    std::string volume;
    if (noteFd_ >= 0) {
        const int parentFd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (parentFd >= 0) {
            volume = volumeLine(parentFd);
            ::close(parentFd);
        }
    }
    int error = EEXIST;
    for (int attempt = 0; attempt < 10; ++attempt) {
        const std::string name = std::string(prefix) + newUuidText();
        const std::filesystem::path folder = parent / name;
        const std::string noted = (absoluteParent / name).string();
        if (noteFd_ >= 0) {
            writeNote(noteFd_, noted + volume);
        }
        if (::mkdir(folder.c_str(), 0700) != 0) {
            error = errno;
            if (error == EEXIST) {
                continue;
            }
            break;
        }
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat info {};
        // A sweep that locked the new folder first has removed it (or is about to): then another name.
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &info) == 0 && info.st_nlink > 0) {
            path_ = folder;
            fd_ = fd;
            if (noteFd_ >= 0) {
                // Its identity, so that the sweep takes this very folder and no other put at its name: the
                // inode on its file system, which a drive keeps when it comes back under another device
                // number (the device line stays for earlier versions).
                writeNote(noteFd_,
                          "\n" + std::to_string(static_cast<unsigned long long>(info.st_dev)) + " " +
                              std::to_string(static_cast<unsigned long long>(info.st_ino)) + volume,
                          noted.size());
            }
            return;
        }
        error = fd < 0 ? errno : EEXIST;
        if (fd >= 0) {
            ::close(fd);
        } else {
            ::rmdir(folder.c_str());
        }
    }
    if (noteFd_ >= 0) {
        ::unlinkat(journalFd_, noteName_.c_str(), 0);
        ::close(noteFd_);
        ::close(journalFd_);
    }
    throw std::filesystem::filesystem_error("The temporary folder could not be made", parent,
                                            std::error_code(error, std::generic_category()));
}

LockedFolder::~LockedFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
    // The note goes after the folder: a kill in between leaves a note of a folder that is gone.
    if (noteFd_ >= 0) {
        ::unlinkat(journalFd_, noteName_.c_str(), 0);
        ::close(noteFd_);
        ::close(journalFd_);
    }
    ::close(fd_);
}

std::size_t removeUnlockedFolders(const std::filesystem::path& parent, std::string_view prefix) {
    const int parentFd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (parentFd < 0) {
        return 0;
    }
    DIR* listing = ::fdopendir(parentFd);
    if (listing == nullptr) {
        ::close(parentFd);
        return 0;
    }
    std::size_t removed = 0;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name(entry->d_name);
        if (!name.starts_with(prefix) || !isUpperCaseUuidText(name.substr(prefix.size()))) {
            continue;
        }
        const int fd =
            ::openat(::dirfd(listing), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // Removed while locked, so that its maker, locking it after us, sees it gone.
            std::error_code error;
            std::filesystem::remove_all(parent / name, error);
            if (!error) {
                ++removed;
            }
        }
        ::close(fd);
    }
    ::closedir(listing);
    if (removed > 0) {
        systemLog(LogCategory::diagnostics, LogLevel::notice,
                  "removed " + std::to_string(removed) + " folder(s) a stopped run left in " +
                      parent.string());
    }
    return removed;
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

std::size_t removeUnlockedFiles(const std::filesystem::path& folder,
                                const std::function<bool(std::string_view name)>& isOurs,
                                std::chrono::seconds minimumAge) {
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderFd < 0) {
        return 0;
    }
    DIR* listing = ::fdopendir(folderFd);
    if (listing == nullptr) {
        ::close(folderFd);
        return 0;
    }
    const std::time_t latestChange = std::time(nullptr) - static_cast<std::time_t>(minimumAge.count());
    std::size_t removed = 0;
    while (const dirent* entry = ::readdir(listing)) {
        struct stat info {};
        if (!isOurs(entry->d_name) ||
            ::fstatat(::dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode) || info.st_mtime > latestChange) {
            continue;
        }
        if (isUnlockedFile(::dirfd(listing), entry->d_name) && ::unlinkat(::dirfd(listing), entry->d_name, 0) == 0) {
            ++removed;
        }
    }
    ::closedir(listing);
    if (removed > 0) {
        systemLog(LogCategory::diagnostics, LogLevel::notice,
                  "removed " + std::to_string(removed) + " unfinished file(s) in " + folder.string());
    }
    return removed;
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
