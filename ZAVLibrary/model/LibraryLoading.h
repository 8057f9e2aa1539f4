#pragma once

#include "platform/Task.h"
#include "storage/files/LibraryFileActionResult.h"
#include "storage/library/LibrarySnapshot.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zav {

class Executor;
class FolderWatcher;
class LibraryItems;
class LibraryModelContext;
class LibraryStore;

// Loading the library and the status line's news about it: the one scan at a time with its activity
// "library" and finish message, taking a scanned or stored library, changing the source folder, the folder
// watcher's rescans, and the end of a duplicate or Trash action with its activity "files".
//
// At most one scan runs (`busy`). A request while a scan or a file action runs collapses into one pending
// scan, which remembers whether any request asked for waveforms. Results are dropped, not applied, when
// they belong to an older folder (`sourceRevision`), the scan was cancelled or the model is shutting down;
// a scan that ends while a file action runs is dropped and repeated once the action ends.
//
// Main thread only. The store's scan and file work run in the background; their reports come back as
// small closures on the main queue that hold the model weakly. A finished scan, and the stored library at
// start, are made ready off the main thread (lookups, signature, finish report) and taken in one step.
class LibraryLoading {
public:
    using FileActionCompletion = std::function<void(const LibraryFileActionResult&)>;

    static constexpr const char* kActivityID = "library";
    static constexpr const char* kFilesActivityID = "files";
    static constexpr const char* kCheckingStatus = "Checking library…";
    static constexpr const char* kReadingTitle = "Reading library…";
    static constexpr const char* kRebuildingTitle = "Rebuilding waveforms…";
    static constexpr const char* kNoFolderStatus = "Choose a source folder to begin.";

    // `store` is kept alive by running scans and file actions, which do not keep the model.
    LibraryLoading(LibraryModelContext& model, std::shared_ptr<LibraryStore> store);
    ~LibraryLoading();
    LibraryLoading(const LibraryLoading&) = delete;
    LibraryLoading& operator=(const LibraryLoading&) = delete;

    bool busy() const { return busy_; }
    bool mutatingSounds() const { return mutatingSounds_; }
    bool scanPending() const { return scanPending_; }
    bool forcePeaksPending() const { return forcePeaksPending_; }
    // The latest scan, kept after it ended; invalid before the first.
    const Job<void>& scanTask() const { return scanTask_; }
    // The running duplicate or Trash action; invalid when none runs.
    const Job<void>& fileActionTask() const { return fileActionTask_; }
    std::int64_t sourceRevision() const { return sourceRevision_; }
    // The last library summary ("1,240 sounds · 12 packs").
    const std::string& libraryStatus() const { return libraryStatus_; }
    // The content signature the last analysis pass was asked for.
    const std::optional<std::uint64_t>& analyzedSignature() const { return analyzedSignature_; }
    // Forgets it, so that the next library taken asks for an analysis pass again.
    void forgetAnalyzedSignature() { analyzedSignature_.reset(); }
    const FolderWatcher* watcher() const { return watcher_.get(); }

    // Asks for a scan; `full` also rebuilds every waveform. Nothing after shut-down; while a scan or file
    // action runs, only marks a pending scan.
    void scanLibrary(bool full);

    // A scanned or stored library made ready to be taken: its list with both lookups built, its waveforms
    // and its analysis signature.
    struct PreparedLibrary {
        std::string root;
        std::shared_ptr<const LibraryItems> items;
        std::int64_t packs = 0;
        PeaksByID peaks;
        std::uint64_t signature = 0;
    };
    // Does the work of taking `result` that does not touch the model. Pure; any thread.
    static PreparedLibrary prepareLibrary(LibraryScanResult result);

    // Shows a scanned or stored library of the current folder (any other is ignored): items, lookups and
    // waveforms, the pruned selection and the summary in the status line; then asks for an analysis pass
    // when the content changed and warms the smart search up. `applyLibrarySnapshot` prepares on the
    // calling thread; `takePreparedLibrary` only moves what was prepared into place.
    void applyLibrarySnapshot(LibraryScanResult result);
    void takePreparedLibrary(PreparedLibrary prepared);
    // Prepares `result` on the background executor, then takes it on the main queue unless the model
    // shut down or the source folder changed meanwhile. The job ends once it was taken or dropped.
    Job<void> takeLibrary(LibraryScanResult result);

    // Where libraries are prepared (none: the shared pool's user-initiated executor).
    void setBackgroundExecutor(Executor* executor) { background_ = executor; }
    Executor& backgroundExecutor() const;

    // After the source folder was chosen or changed: drops everything of the old folder (results still on
    // their way included), watches the new one and scans it. Nothing after shut-down.
    void reloadSource();

    // Replaces the watcher by one on the current source folder whose changes ask for a plain scan, and
    // starts it; without a folder the old watcher stays (stopped by a folder change).
    void watchSourceFolder();
    // Stops the watcher's event stream; the watcher stays.
    void stopWatching();

    // Runs a duplicate or Trash action of the sounds at `paths` in the source folder `folder` (the folder
    // when the action was asked for, none when there was none) as a task on the main queue, and returns
    // it. Sets `mutatingSounds` until the action ends. The caller has begun the activity "files" and shown
    // its status; the end finishes or cancels that activity, shows the summary, rescans, and calls
    // `completion` with the result unless the task was cancelled.
    Job<void> startFileAction(LibraryFileAction action, std::vector<std::string> paths,
                              std::optional<std::filesystem::path> folder, FileActionCompletion completion);

    // Shut-down's cancellations.
    void cancelFileAction() const { fileActionTask_.cancel(); }
    void cancelScan() const { scanTask_.cancel(); }

    // The steps of the background work (called by its tasks and reports).
    void finishLibraryScan(std::optional<LibraryScanResult> result, std::int64_t revision, bool cancelled);
    void relayScanProgress(std::int64_t done, std::int64_t total);
    void relayPartialSnapshot(const LibraryScanResult& partial, std::int64_t revision);

    // "1 sound · 1 pack", "1,240 sounds · 12 packs" (the locale's grouping).
    static std::string librarySummary(std::int64_t sounds, std::int64_t packs);
    // The finish message and detail lines of a scan of `result` over `current` (empty: the first scan).
    // `folder` is the source folder, when there is one; `stats` the scan's counters, when known. Files
    // that could not be read are counted in the message and named one per line in the details, so that
    // the person can fix or remove them; `unreadable` is the list named.
    struct ScanReport {
        std::string message;
        std::vector<std::string> details;
        std::vector<std::string> unreadable;
    };
    static ScanReport scanReport(const LibraryScanResult& result,
                                 const std::vector<LibrarySnapshot::Item>& current,
                                 const std::optional<std::filesystem::path>& folder,
                                 const ScanStats* stats = nullptr);

private:
    // A finished scan made ready off the main thread, with its finish report against the list shown
    // when the scan ended.
    struct PreparedScan {
        PreparedLibrary library;
        ScanReport report;
    };

    void finishPreparedScan(std::optional<PreparedScan> prepared, std::int64_t revision, bool cancelled);
    static Task<void> runTake(std::weak_ptr<LibraryModelContext> weakModel, LibraryLoading* self,
                              LibraryScanResult result, std::int64_t revision);
    static Task<void> runScan(std::weak_ptr<LibraryModelContext> weakModel, LibraryLoading* self,
                              std::shared_ptr<LibraryStore> store, bool full, std::int64_t revision);
    static Task<void> runFileAction(std::weak_ptr<LibraryModelContext> weakModel, LibraryLoading* self,
                                    std::shared_ptr<LibraryStore> store, LibraryFileAction action,
                                    std::vector<std::string> paths,
                                    std::optional<std::filesystem::path> folder,
                                    FileActionCompletion completion);
    // The end of a file action that never touched a file.
    void abandonFileAction();

    LibraryModelContext& model_;
    std::shared_ptr<LibraryStore> store_;
    Executor* background_ = nullptr;
    bool busy_ = false;
    bool mutatingSounds_ = false;
    bool scanPending_ = false;
    bool forcePeaksPending_ = false;
    Job<void> scanTask_;
    Job<void> fileActionTask_;
    std::int64_t sourceRevision_ = 0;
    std::string libraryStatus_;
    std::optional<std::uint64_t> analyzedSignature_;
    std::unique_ptr<FolderWatcher> watcher_;
    // The unreadable files the last finished scan named: a scan that names others is announced.
    std::vector<std::string> unreadableTold_;
};

// Gives the memory freed by a library that was let go of back to the system, on the shared pool (walking
// a large heap would hold the main thread up).
void trimMemoryInBackground();

} // namespace zav
