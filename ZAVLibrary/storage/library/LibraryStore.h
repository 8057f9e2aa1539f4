#pragma once

#include "platform/Failure.h"
#include "platform/FolderBookmark.h"
#include "platform/Task.h"
#include "storage/library/LibraryIndex.h"
#include "storage/library/LibrarySnapshot.h"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace zav {

class SourceFolderPicker;
class ThreadPool;
class UserDefaults;
enum class LibraryFileAction;
struct LibraryFileActionResult;
struct DownloadRecord;
struct Provenance;

// A failure of the library store: the user's one-sentence message with the store's numeric code in the
// domain "com.zavlib.mac". Failures of the file system itself are passed on as they are.
class LibraryStoreError : public Failure {
public:
    static constexpr const char* kDomain = "com.zavlib.mac";

    enum class Code {
        noSourceFolder = 1,     // "Choose a Source folder first"
        downloadMissing = 2,    // "That download is no longer on disk"
        unusableName = 3,       // "That name is not usable"
        unreadableFolder = 4,   // "Could not read that folder"
        unreadableLibrary = 5,  // "Could not read the library folder"
        soundNotInLibrary = 6,  // "That sound is no longer in the library"
        fileActionFailures = 7, // the batch summary with its failure lines
    };

    // The store's fixed message for codes 1 to 6.
    explicit LibraryStoreError(Code code);
    LibraryStoreError(Code code, std::string message)
        : Failure(std::move(message))
        , code_(code) {}

    Code code() const { return code_; }
    int numericCode() const { return static_cast<int>(code_); }
    const char* domain() const { return kDomain; }

private:
    Code code_;
};

// The one object through which the application reaches the user's source folder of sounds: it keeps
// the folder's bookmark in the user defaults, opens the folder for each operation (and for playback),
// locates the library index and the analysis files beside it, hands out file paths of sounds by their
// relative path, and loads, scans and saves the library.
//
// Threading: every operation is called on the main thread; `sourceRootURL` is also safe from background
// work. The asynchronous operations are tasks that start on the main queue, run their file work on the
// thread pool and come back to the main queue; the store must outlive them.
//
// Relative paths: an operation accepts a relative path only when the file it names lies strictly inside
// the source folder, both as written ("..", the folder itself and absolute escapes are refused) and
// with every symbolic link resolved on both sides, so that a link inside the library can never lead an
// operation out of it.
class LibraryStore {
public:
    using IndexReader = std::function<LibraryIndex::LoadResult(const std::string& root,
                                                               const std::filesystem::path& indexFile)>;
    using IndexSaver = std::function<bool(const LibraryIndex& index, const std::filesystem::path& indexFile)>;
    using ProgressHandler = std::function<void(std::int64_t done, std::int64_t total)>;
    using PartialResultHandler = std::function<void(const LibraryScanResult& partial)>;
    using Revealer = std::function<bool(const std::filesystem::path& file)>;

    static constexpr const char* kBookmarkKey = "zav.library.securityScopedBookmark";
    static constexpr const char* kIndexFileName = "library-index.json";
    static constexpr const char* kFolderPanelTitle = "Choose ZAV Vorlek source folder";
    static constexpr const char* kFolderPanelMessage = "Choose the folder containing your sound effects.";
    static constexpr const char* kIndexNotUsedPrefix = "index: not used — ";
    static constexpr const char* kIndexNotSavedLine =
        "index: could not be saved — the next launch will scan again";

    // The services the store stands on; any left empty is the process-wide one.
    struct Services {
        UserDefaults* defaults = nullptr;
        FolderAccess* folderAccess = nullptr;
        ThreadPool* pool = nullptr;
        Revealer reveal; // shows a file in the file manager
    };

    LibraryStore();
    explicit LibraryStore(Services services);
    LibraryStore(const LibraryStore&) = delete;
    LibraryStore& operator=(const LibraryStore&) = delete;
    ~LibraryStore();

    // Substitutes, each replacing one piece and nothing else. With `rootURLOverride` set ("an override
    // is active") the bookmark is not used, and the analysis files have no location.
    std::optional<std::filesystem::path> indexFileURLOverride;
    std::optional<std::filesystem::path> rootURLOverride;
    IndexReader cacheReadOverride;
    IndexSaver indexSaveOverride;

    // The folder panel; without one `chooseSourceFolder` answers none.
    void setSourceFolderPicker(SourceFolderPicker* picker) { picker_ = picker; }

    // ---- The source folder -------------------------------------------------------------------------

    // The source folder, or none when none was chosen or its bookmark no longer resolves. Resolves the
    // stored bookmark once and reuses the answer while the stored data stays the same. Never opens the
    // folder. Any thread.
    std::optional<std::filesystem::path> sourceRootURL();

    // The source folder with access started; the caller's scope ends it. Throws LibraryStoreError
    // `noSourceFolder` when there is no folder or access is refused.
    FolderAccessScope accessSourceRoot();

    // Runs the folder panel and stores the chosen folder's bookmark; its path, or none when the user
    // cancelled or no bookmark could be made (the previous folder then stays).
    std::optional<std::string> chooseSourceFolder();

    // Bookmark data for a folder, or none when it cannot be made or an override is active.
    std::optional<std::string> sourceBookmarkData(const std::filesystem::path& folder) const;

    // Makes `data` (made from `folder`) the source folder; with an override active, moves the override
    // to `folder` instead.
    void storeSourceBookmark(const std::string& data, const std::filesystem::path& folder);

    // How many times a bookmark was actually resolved (not answered from the cache).
    std::int64_t bookmarkResolutionCount() const;

    // ---- Files beside the index --------------------------------------------------------------------

    std::filesystem::path indexFileURL() const;
    std::optional<std::filesystem::path> printsCacheURL() const;
    std::optional<std::filesystem::path> measurementsCacheURL() const;
    std::optional<std::filesystem::path> classesCacheURL() const;

    // The load failure of the stored index for the current folder (`wrongRoot` without a folder).
    LibraryIndex::LoadFailure storedIndexStatus();

    // ---- Sounds by relative path -------------------------------------------------------------------

    // The file inside `root` named by `rel`, or none when it is not strictly inside (see above). Does not
    // require the file to exist. Any thread.
    static std::optional<std::filesystem::path> fileInside(const std::filesystem::path& root,
                                                           std::string_view rel);

    // A file path for playback, keeping the folder open until `releaseAudioRoot`; none when there is no
    // folder, access is refused (unless an override is active), the path is not inside or the file is
    // missing. An earlier playback access still open is ended first, so at most one stays open.
    std::optional<std::filesystem::path> audioURL(std::string_view rel);

    // Ends the playback access, if one is open.
    void releaseAudioRoot();

    // The folder currently kept open for playback.
    const std::optional<std::filesystem::path>& audioRoot() const { return audioRoot_; }

    // Shows the sound in the file manager; false when there is no folder, access is refused, the path is
    // not inside or the file is missing. Access ends before it returns.
    bool revealInFinder(std::string_view rel);

    // ---- Loading and scanning ----------------------------------------------------------------------

    // The library as last saved, without touching the sound files; none when there is no folder, no
    // usable index, it has no items, the task was cancelled, or a later load started, the folder changed
    // or the index location changed meanwhile.
    Task<std::optional<LibraryScanResult>> loadStoredLibrary();

    // Scans the folder against its stored index and saves the new index when anything changed. The two
    // handlers are called on the scan's thread and must hop to the main queue themselves. None when
    // there is no folder, the task was cancelled, or the folder or the index location changed
    // meanwhile. The stored index is never replaced by the empty result of a folder that could not be
    // opened or listed.
    Task<std::optional<LibraryScanResult>> scanLibrary(bool forcePeaks, ProgressHandler progress,
                                                       PartialResultHandler partial = {});

    // Saves on a utility-priority task of `pool`. None when the calling task was cancelled (before the
    // save started, or by the time it ended; a completed write stays on disk).
    static Task<std::optional<bool>> saveIndexInBackground(IndexSaver saver,
                                                           std::shared_ptr<const LibraryIndex> index,
                                                           std::filesystem::path indexFile, ThreadPool& pool);

    // The counters of the last scan that delivered its result.
    const std::optional<ScanStats>& lastScanStats() const { return lastScanStats_; }

    // Loads started so far.
    std::int64_t cacheLoadRevision() const { return cacheLoadRevision_; }

    // ---- Folder operations (synchronous; run in background tasks by the operations below) ---------

    // The folder's sounds with their provenance sidecars, sorted by name; empty when it cannot be listed.
    static std::vector<DownloadRecord> listDownloads(const std::filesystem::path& folder);

    // Copies `source` into `destination` under the first free name made from `name` ("Hit.wav",
    // "Hit 2.wav", …), choosing and creating the name in one exclusive step and adding it to `usedNames`.
    // The copy's path relative to `root`, or none when the copy failed or the destination cannot be
    // opened beneath the root without following a link (the copy is written through that folder).
    static std::optional<std::string> copyUnique(const std::filesystem::path& source, std::string_view name,
                                                 const std::filesystem::path& destination,
                                                 const std::filesystem::path& root,
                                                 std::unordered_set<std::string>& usedNames);

    // What one run of copies into one folder knows of its names, kept from file to file so that the n-th
    // file under a common name costs neither n copies nor n looks at the disk: the names it gave out, and
    // per name pattern (stem and extension) the first number not known to be given out or taken and the
    // files found taken there.
    struct ImportNaming {
        std::unordered_set<std::string> used;
        // A file already there under a candidate name with the source's very bytes, not given out yet by
        // this run, is answered instead of a new copy: a run again after an interruption copies nothing anew.
        bool reuseIdentical = false;
        std::unordered_set<std::string> reused; // the names of `used` answered that way, not copied
        struct Pattern {
            int firstOpen = 1;
            std::unordered_set<std::string> taken;
            // Taken regular files that may still be answered: by size until read, then by size and digest.
            std::unordered_map<std::uintmax_t, std::vector<std::string>> unreadBySize;
            // "<size>:<digest>" → the names with those bytes, in candidate order: files of identical bytes
            // placed under one name by an earlier run are each answered once, in the order they were given.
            std::map<std::string, std::deque<std::string>> bySizeAndDigest;
        };
        std::unordered_map<std::string, Pattern> patterns;
    };
    // `copyUnique` within a run: names are probed first (the ones known taken without the disk), then
    // the file is copied once and published under the first free one.
    static std::optional<std::string> copyUnique(const std::filesystem::path& source, std::string_view name,
                                                 const std::filesystem::path& destination,
                                                 const std::filesystem::path& root, ImportNaming& naming);

    struct ImportCounts {
        std::int64_t imported = 0;
        std::int64_t failed = 0;  // sounds whose copy failed or whose folder could not be made
        std::int64_t skipped = 0; // sounds left out on purpose: symbolic links and other non-regular files
        friend bool operator==(const ImportCounts&, const ImportCounts&) = default;
    };
    struct GatherCounts {
        std::int64_t linked = 0;
        std::int64_t copied = 0;
        std::int64_t failed = 0;  // neither linked nor copied
        std::int64_t skipped = 0; // symbolic links, which could lead out of the library
        friend bool operator==(const GatherCounts&, const GatherCounts&) = default;
    };

    // Copies every sound of `folder`'s tree (hidden files aside) into root/"Imports"/<folder's name>,
    // keeping its subfolders. Throws code 4 when the folder cannot be read, and a permission error when
    // the target would lie outside the root.
    static ImportCounts importFolder(const std::filesystem::path& folder, const std::filesystem::path& root,
                                     std::stop_token stop = {});

    // Hard-links (or copies) every sound of the library into the flat folder root/"All Sounds". Throws
    // the folder's creation error, or code 5 when the library cannot be read.
    static GatherCounts gatherAllSounds(const std::filesystem::path& root, std::stop_token stop = {});

    // The sound one per-sound operation works on: its folder, opened beneath the library folder without
    // following any link, and its name in that folder. The file work goes through `folder`, so a folder
    // of the path swapped for a link after the sound was found cannot lead the work out of the library.
    struct FileTarget {
        int folder = -1;            // open while the operation runs (not owned)
        std::string name;           // the file's name in `folder`
        std::filesystem::path path; // the library folder joined with the relative path: for messages only
    };
    using FileOperation = std::function<void(const FileTarget& target, LibraryFileAction action)>;
    using FileCheckedHook = std::function<void(const std::string& rel)>;

    // Runs `operation` over the sounds named by `paths`, one by one, and accounts for every path. A path
    // that begins with "/", leads out of `root` as written, passes through a symbolic link or names
    // nothing fails with code 6. `checked`, when set, is called for each sound once it was found and
    // before the operation touches it.
    static LibraryFileActionResult performFileAction(LibraryFileAction action,
                                                     const std::filesystem::path& root,
                                                     const std::vector<std::string>& paths,
                                                     const FileOperation& operation,
                                                     std::stop_token stop = {},
                                                     const FileCheckedHook& checked = {});

    // ---- File actions ------------------------------------------------------------------------------

    // Replaces the per-sound operation of `applyFileAction` (tests).
    FileOperation fileActionOperationOverride;
    // Called by `applyFileAction` between finding each sound and acting on it (tests).
    FileCheckedHook fileActionCheckedHook;

    // Duplicates or trashes the sounds in a background task; never throws.
    Task<LibraryFileActionResult> applyFileAction(LibraryFileAction action, std::vector<std::string> paths);

    // Trash: moves the file to the Trash; duplicate: `duplicateFile`. Throws the file system's error.
    static void defaultFileOperation(const FileTarget& target, LibraryFileAction action,
                                     std::stop_token stop = {});

    // Copies the file beside itself as "<stem> copy.<ext>", "<stem> copy 2.<ext>", …; the copy's path.
    static std::filesystem::path duplicateFile(const std::filesystem::path& file, std::stop_token stop = {});
    // The same for a file in an open folder; the copy goes into that folder.
    static std::filesystem::path duplicateFile(const FileTarget& target, std::stop_token stop = {});

    struct ImportedFiles {
        std::vector<std::string> relativePaths;    // the copies made, in order
        std::vector<std::filesystem::path> failed; // files that could not be copied, in order
    };

    // Copies outside files into root/"Imports"/<folderName>. Throws an invalid-name error for a folder name
    // that is empty, ".", "..", hidden, too long, not UTF-8 or holds "/" or "\", and code 1 without a folder.
    // With `naming`, the names and copies of earlier calls into the same folder are known to this one (one
    // naming per import of many files, called a file at a time); the pool uses it while the call runs.
    Task<ImportedFiles> importFiles(std::vector<std::filesystem::path> files, std::string folderName,
                                    std::shared_ptr<ImportNaming> naming = nullptr);

    Task<ImportCounts> importFolderInBackground(std::filesystem::path folder);
    Task<GatherCounts> gatherAllSoundsInBackground();

    // Copies a library sound into `destination`, replacing a file of the same name there only once the
    // copy is complete. None when there is no folder or the sound is not available.
    std::optional<std::filesystem::path> copySoundOut(std::string_view rel,
                                                      const std::filesystem::path& destination);
    // The same, but a file of that name in `destination` stays: the copy takes the first free name of
    // "<stem>.<ext>", "<stem> 2.<ext>", "<stem> 3.<ext>"…
    std::optional<std::filesystem::path> copySoundOutUnderFreeName(std::string_view rel,
                                                                   const std::filesystem::path& destination);

    // Saves a finished WAV file as root/"Variations"/<variationFileName(title)> (" 2", " 3"… on a clash);
    // its relative path. Throws code 1 without a folder, else the file system's error.
    std::string saveVariation(std::string_view wavBytes, std::string_view title);

    // ---- Downloads ---------------------------------------------------------------------------------

    static constexpr const char* kDownloadsFolderName = "Downloads";

    // Makes root/"Downloads" (an existing one is fine); its path.
    static std::filesystem::path makeDownloadsFolder(const std::filesystem::path& root);

    // The download named by the last path component of `name`; code 2 when it is not a regular file
    // inside the Downloads folder (a link is not one) or a link leads to that folder.
    static std::filesystem::path downloadFileURL(const std::filesystem::path& root, std::string_view name);

    Task<std::vector<DownloadRecord>> loadDownloads();

    // Renames a download (its sidecar follows it); the new file name. Codes 1, 2, 3, or the move's error.
    std::string setDownloadName(std::string_view fileName, std::string_view newName);

    // The cleaned name `setDownloadName` would use (without extension and clash number), or none when
    // nothing usable is left.
    static std::optional<std::string> cleanDownloadName(std::string_view newName);

    // Moves a download to the Trash, then its sidecar. Codes 1, 2, or the Trash's error. A sidecar that
    // cannot follow the sound into the Trash is set aside under another name (and logged), so that a
    // later download of the same name does not show its licence.
    void trashDownload(std::string_view fileName);

    // Replaces the move of a download's sidecar to the Trash (tests).
    std::function<void(const std::filesystem::path& sidecar)> sidecarTrashOverride;

    // Writes the sidecar of the download named by `record.file`. Codes 1, 2, or the write's error.
    void writeProvenance(const Provenance& record);

    // Runs after a download was found and before it is renamed, trashed or its sidecar written (tests
    // swap a folder for a link in between). The download's path as found.
    std::function<void(const std::filesystem::path& download)> downloadCheckedHook;

    // The plain-text credits report of the downloads. Code 1 without a folder.
    std::string creditsReport();
    // The same from rows and a generation time already formatted ("2025-03-01T14:05:09Z").
    static std::string creditsReport(const std::vector<DownloadRecord>& rows, std::string_view generated);

    // The number of concurrent workers of the analysis passes, for `processors` active processors:
    // 4 from 8 on, half (rounded down) from 2 to 7, else 1.
    static int analysisWorkerCount(long processors);
    // The same for this machine, computed once.
    static int analysisWorkers();

private:
    std::optional<std::filesystem::path> copySoundOutTo(std::string_view rel, const std::filesystem::path& destination,
                                                        bool keepExisting);
    IndexReader indexReader() const;
    IndexSaver indexSaver() const;
    bool isStillCurrent(const std::string& rootPath, const std::filesystem::path& indexFile);
    std::optional<std::filesystem::path> analysisFileURL(const char* name) const;

    Services services_;
    SourceFolderPicker* picker_ = nullptr;
    std::int64_t cacheLoadRevision_ = 0;

    struct ResolvedRoot {
        std::string data;
        std::filesystem::path folder;
    };
    mutable std::mutex resolvedRootLock_;
    std::optional<ResolvedRoot> resolvedRoot_;
    std::int64_t resolutions_ = 0;

    std::optional<ScanStats> lastScanStats_;
    std::optional<std::filesystem::path> audioRoot_;
    bool audioRootIsScoped_ = false;
};

} // namespace zav
