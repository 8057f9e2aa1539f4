#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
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

// A UUID as this program writes it in names: 8-4-4-4-12 digits and upper-case A to F.
bool isUpperCaseUuidText(std::string_view text);

// True when `name` holds such a UUID somewhere: the name of a partial file its writer named itself
// (LockedPartialFile with a prefix and a suffix).
bool holdsUpperCaseUuid(std::string_view name);

// The permission bits of a file made for the user to keep or to hand on (exports, recordings, copies into
// their library, Downloads or another program): 0666 less the process's umask, as any program's new file.
// The umask is read without being changed (Linux reports it in /proc/self/status); 022 when it cannot be.
unsigned userFileMode();

// A partial copy's name reserved in `folder`: the file is made empty (0600) under a fresh partial-copy name
// and locked for as long as this holds it, so the sweeps below leave it alone while it is written (also by
// another writer opening the path) and remove it once a kill has let the lock go. The file at the name is
// removed when this ends, unless it was released after being renamed into place. While a journal is set
// (setPartialFileJournal), the file is noted there before it is made and the note goes when this ends, so
// that the next start finds it in whatever folder a kill left it. Throws std::filesystem::filesystem_error
// when no file can be made in `folder`.
class LockedPartialFile {
public:
    explicit LockedPartialFile(const std::filesystem::path& folder);
    // The same in the open folder `folderFd`, which `shownFolder` names (in errors and in the journal).
    LockedPartialFile(int folderFd, const std::filesystem::path& shownFolder);
    // The same under the name `prefix`, a new UUID (upper-case) and `suffix`, for a temporary whose name
    // its format or its readers fix ("<UUID>.wav", ".preparing-<UUID>.wav"). Locked and noted in the
    // journal alike; only the journal's sweep knows these names, the sweeps of whole folders do not. A
    // prefix or suffix holding "/" is refused (std::filesystem::filesystem_error, as when no file can be made).
    LockedPartialFile(const std::filesystem::path& folder, std::string_view prefix, std::string_view suffix);
    LockedPartialFile(const LockedPartialFile&) = delete;
    LockedPartialFile& operator=(const LockedPartialFile&) = delete;
    ~LockedPartialFile();

    const std::filesystem::path& path() const { return path_; }
    const std::string& name() const { return name_; }
    // The open, locked file (write-only).
    int fd() const { return fd_; }
    // Gives the file now at the name the user's permission bits (userFileMode) instead of 0600, for a
    // file finished for the user's own folders. Throws std::filesystem::filesystem_error when they cannot
    // be set.
    void giveUserFileMode() const;
    // The file now lies elsewhere under its own name: nothing to remove.
    void release() { released_ = true; }

private:
    void create(int folderFd, const std::filesystem::path& shownFolder,
                const std::function<std::string()>& newName);

    std::filesystem::path path_;
    std::string name_;
    int folderFd_ = -1;
    int fd_ = -1;
    int noteFd_ = -1;
    std::string noteName_;
    int journalFd_ = -1;
    bool released_ = false;
};

// Sets the private folder where partial files are noted while they are written (see LockedPartialFile);
// an empty path stops the noting. Files already being written keep their notes.
void setPartialFileJournal(const std::filesystem::path& folder);

// What the journal's sweep asks the system about the file systems its notes point into: the system's own
// answers in the program, a test's to stand for drives that come and go. Safe from any thread.
class FileSystemIdentity {
public:
    virtual ~FileSystemIdentity() = default;
    // The identity of the file system the open file `fd` lies on, the same when its drive is plugged in
    // again under another device number ("fsid:…" of a file system that derives it from its UUID, "uuid:…"
    // from /dev/disk/by-uuid, else "device:…"); empty when `fd` cannot be examined.
    virtual std::string volumeOf(int fd) const = 0;
    // Whether `folder` is named as a mount point in the system's table of file systems (/etc/fstab),
    // whether its drive is mounted now or not.
    virtual bool isListedMountPoint(const std::filesystem::path& folder) const = 0;
};
const FileSystemIdentity& systemFileSystemIdentity();

// The start's sweep of the journal `folder`: for every note whose writer is gone (its lock is free), removes
// the partial file it names when that is still there under a partial-copy name or a name holding an
// upper-case UUID (holdsUpperCaseUuid), a regular file locked by no writer, or the noted folder (see
// LockedFolder) when it is still there, locked by no one and the very folder noted (its inode on the same
// file system as noted, by `identity`, whatever device number the drive has now; one noted before that
// was known goes only when empty). A note goes only once its target is gone from a folder that could be
// opened and lies on the file system the target was written to (or was never ours); one whose folder
// cannot be opened now (a drive that is away, no access, an I/O error), whose folder is another file
// system now (the empty mount point of a drive that is away, logged), whose target is still held or could
// not be removed stays for the next start. Notes of writers still running, in this or another copy of the
// program, stay. How many partial files and folders were removed.
std::size_t removeJournaledPartialFiles(const std::filesystem::path& folder,
                                        const FileSystemIdentity& identity = systemFileSystemIdentity());

// Whether a LockedFolder is noted in the journal of partial files as well: for a folder made among the
// person's own files (a package staged beside its place), where only the note tells it from a folder of
// theirs that looks the same, and which no sweep of a folder of ours would find.
enum class FolderNote { none, journal };

// A folder "<prefix><UUID>" made exclusively (0700) in `parent` and locked (flock on the folder) for as
// long as this holds it, so that removeUnlockedFolders and the journal's sweep leave it alone while it is
// used, in this or another copy of the program; removed with all it holds when this ends. With
// FolderNote::journal and a journal set, it is noted there before it is made and the note goes after it.
// Throws std::filesystem::filesystem_error.
class LockedFolder {
public:
    LockedFolder(const std::filesystem::path& parent, std::string_view prefix, FolderNote note = FolderNote::none);
    LockedFolder(const LockedFolder&) = delete;
    LockedFolder& operator=(const LockedFolder&) = delete;
    ~LockedFolder();

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    int fd_ = -1;
    int noteFd_ = -1;
    std::string noteName_;
    int journalFd_ = -1;
};

// Removes, with all they hold, the folders of `parent` named "<prefix><UUID>" (upper-case, as LockedFolder
// makes them; links are not followed) whose lock is free: what a killed process left. How many went.
std::size_t removeUnlockedFolders(const std::filesystem::path& parent, std::string_view prefix);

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

// Removes the regular files of `folder` (one level; links are not followed) whose name `isOurs` accepts,
// unchanged for `minimumAge` and locked by no running writer (a writer of a folder of our own that makes
// its file exclusively under such a name and holds an flock on it while it writes). How many went.
std::size_t removeUnlockedFiles(const std::filesystem::path& folder,
                                const std::function<bool(std::string_view name)>& isOurs,
                                std::chrono::seconds minimumAge = std::chrono::minutes(1));

// Keeps a state file that could not be read out of the way of the next save, so that a setting saved
// later cannot replace what the user had: renames it to "<name>.unreadable-<UTC time>" (basic ISO 8601,
// "20240501T102030Z"; "-2", "-3" … added when that name is taken) in the same folder and logs it with
// `reason`. The new path, or none when the file could not be renamed (also logged).
std::optional<std::filesystem::path> setAsideUnreadableFile(const std::filesystem::path& file,
                                                            std::string_view reason);

} // namespace zav
