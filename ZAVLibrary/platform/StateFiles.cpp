#include "platform/StateFiles.h"

#include "platform/Places.h"
#include "platform/SystemLog.h"
#include "platform/Uuid.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <mutex>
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
// note holds its full path; a folder's holds its full path and, once it is made, a line with its device
// and inode.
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
            writeNote(noteFd_, (absoluteFolder / name).string());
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
// is away, a folder without access, an I/O error) or the target could not be removed.
enum class NotedTarget { removed, gone, kept };

// Opens the folder a note's target lies in; -1 (errno set) when it cannot be opened now.
int openNotedParent(const std::filesystem::path& target) {
    return ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// The partial file a dead writer's note names: removed when it is still one under a partial file's name and
// no writer locks it.
NotedTarget removeNotedPartialFile(const std::string& text) {
    const std::filesystem::path partial(text);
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
        outcome = errno == ENOENT ? NotedTarget::gone : NotedTarget::kept;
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

// The folder a dead writer's note names: removed only when it is that very folder (its device and inode
// as noted), named with a UUID at its end and held by no one; one noted before its identity was known only
// when empty (a kill came between making it and noting it).
NotedTarget removeNotedFolder(const std::string& text) {
    const std::size_t lineEnd = text.find('\n');
    const std::filesystem::path folder(text.substr(0, lineEnd));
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
        // Gone, or something that is not a folder at its name now.
        outcome = errno == ENOENT || errno == ENOTDIR || errno == ELOOP ? NotedTarget::gone : NotedTarget::kept;
    } else if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &info) == 0) {
        unsigned long long device = 0;
        unsigned long long inode = 0;
        const bool identified = lineEnd != std::string::npos &&
                                std::sscanf(text.c_str() + lineEnd + 1, "%llu %llu", &device, &inode) == 2;
        if (identified && device == static_cast<unsigned long long>(info.st_dev) &&
            inode == static_cast<unsigned long long>(info.st_ino)) {
            // Removed while locked, so that a maker locking it after us sees it gone.
            std::error_code error;
            std::filesystem::remove_all(folder, error);
            outcome = error ? NotedTarget::kept : NotedTarget::removed;
        } else if (identified) {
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

std::size_t removeJournaledPartialFiles(const std::filesystem::path& folder) {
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
        if (!note.text.empty() && note.ofFile) {
            const bool inSweptFolder =
                std::any_of(sweptFolders.begin(), sweptFolders.end(), [&note](const std::string& swept) {
                    return note.text.size() > swept.size() && note.text.starts_with(swept) &&
                           note.text[swept.size()] == '/';
                });
            outcome = inSweptFolder ? NotedTarget::gone : removeNotedPartialFile(note.text);
        } else if (!note.text.empty()) {
            outcome = removeNotedFolder(note.text);
            if (outcome != NotedTarget::kept) {
                sweptFolders.push_back(note.text.substr(0, note.text.find('\n')));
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
    int error = EEXIST;
    for (int attempt = 0; attempt < 10; ++attempt) {
        const std::string name = std::string(prefix) + newUuidText();
        const std::filesystem::path folder = parent / name;
        const std::string noted = (absoluteParent / name).string();
        if (noteFd_ >= 0) {
            writeNote(noteFd_, noted);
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
                // Its identity, so that the sweep takes this very folder and no other put at its name.
                writeNote(noteFd_,
                          "\n" + std::to_string(static_cast<unsigned long long>(info.st_dev)) + " " +
                              std::to_string(static_cast<unsigned long long>(info.st_ino)),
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
