/*
 * Runs library scans, stored-library takes, folder changes and file actions as coroutines started
 * on the main queue, with the heavy work done elsewhere. A scan goes from `scanLibrary` through
 * `runScan` to `finishPreparedScan`, which hands a usable result to `takePreparedLibrary`, the one
 * place where a complete library replaces the shown one. `busy_` and `mutatingSounds_` hold new
 * scans back, `scanPending_` remembers that one was asked for, and `sourceRevision_` tells results
 * of an older folder from current ones. A coroutine holds the model weakly and may touch `self`
 * only while it has the model locked. Rejected libraries are freed on the shared pool.
 */
#include "model/LibraryLoading.h"

#include "model/AnalysisSignature.h"
#include "model/LibraryContent.h"
#include "model/LibraryModelContext.h"
#include "platform/HeapTrim.h"
#include "platform/NumberFormat.h"
#include "platform/ThreadPool.h"
#include "storage/app/NativeActivityCenter.h"
#include "storage/files/FolderWatcher.h"
#include "storage/library/LibraryStore.h"

#include <algorithm>
#include <exception>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace zav {

namespace {

// The last component of a folder's path, also when the path ends with a separator.
std::string folderName(const std::filesystem::path& folder) {
    // "/a/Sounds/" has an empty last component, so its parent "/a/Sounds" is taken and gives
    // "Sounds". The bare root "/" is its own parent and gives an empty string.
    std::filesystem::path path = folder;
    if (!path.has_filename() && path.has_parent_path()) {
        path = path.parent_path();
    }
    return path.filename().string();
}

// A prepared library that will not be shown is let go of on the shared pool: freeing a quarter of a million
// sounds one string at a time would hold the main thread up.
void dropInBackground(LibraryLoading::PreparedLibrary&& prepared) {
    // A value with neither a list nor waveforms holds nothing large, so no task is queued for it.
    if (!prepared.items && prepared.peaks.empty()) {
        return;
    }
    // The move leaves the caller with an empty shell, and the reset inside the task gives up the
    // last hold on the struct there. The list itself is freed at that point only if nobody else
    // shares it.
    auto held = std::make_shared<LibraryLoading::PreparedLibrary>(std::move(prepared));
    ThreadPool::shared().post(TaskPriority::utility, [held = std::move(held)]() mutable { held.reset(); });
}

} // namespace

void trimMemoryInBackground() {
    // Asked after the old library's release, which went to the same queue first.
    ThreadPool::shared().post(TaskPriority::utility, [] { requestHeapTrim(); });
}

LibraryLoading::LibraryLoading(LibraryModelContext& model, std::shared_ptr<LibraryStore> store)
    : model_(model)
    , store_(std::move(store)) {}

LibraryLoading::~LibraryLoading() = default;

Executor& LibraryLoading::backgroundExecutor() const {
    // The executor set from outside is borrowed, not owned: it must outlive every scan or take
    // that has fetched it, since they use the pointer after the model was unlocked.
    return background_ != nullptr ? *background_ : ThreadPool::shared().executor(TaskPriority::userInitiated);
}

// ---- Asking for a scan -----------------------------------------------------------------------------

void LibraryLoading::scanLibrary(bool full) {
    if (model_.isShuttingDown()) {
        return;
    }
    if (busy_ || mutatingSounds_) {
        scanPending_ = true;
        // Or-ed, so that a later plain request does not erase an earlier full one: full, then
        // plain, while busy leaves one pending scan that rebuilds the waveforms.
        forcePeaksPending_ = forcePeaksPending_ || full;
        return;
    }
    // A pending request for waveforms is carried by whichever scan runs next, also one asked for plainly
    // (the end of a file action asks for a plain scan).
    full = full || forcePeaksPending_;
    scanPending_ = false;
    forcePeaksPending_ = false;
    // Set before the task is spawned, so a second request made before the task gets to run already
    // lands in the pending branch above.
    busy_ = true;
    model_.setStatus(kCheckingStatus);
    model_.activityCenter().begin(kActivityID, full ? kRebuildingTitle : kReadingTitle, 0);
    model_.notifyChange();
    // The revision is copied now. If the folder changes while the scan runs, the copy no longer
    // equals `sourceRevision_`, and the result is recognised as old.
    scanTask_ = spawn(model_.mainQueue(), runScan(model_.weakContext(), this, store_, full, sourceRevision_));
}

// Static, with its arguments taken by value, so they live in the coroutine's frame and stay valid
// across each suspension. `self` is a plain pointer and must not be followed before `weakModel`
// was locked again after a suspension.
Task<void> LibraryLoading::runScan(std::weak_ptr<LibraryModelContext> weakModel, LibraryLoading* self,
                                   std::shared_ptr<LibraryStore> store, bool full, std::int64_t revision) {
    // The reports arrive on the scan's thread; each goes to the main queue on its own. `self` lives as long
    // as the model does.
    MainQueue* queue = nullptr;
    {
        // Locked in a block of its own: the strong reference ends before the scan is awaited, so a
        // long scan does not keep the model alive. The queue pointer is used beyond the block and
        // has to stay valid for the reports.
        auto model = weakModel.lock();
        if (!model) {
            co_return;
        }
        queue = &model->mainQueue();
    }
    LibraryStore::ProgressHandler progress = [queue, weakModel, self](std::int64_t done, std::int64_t total) {
        queue->post([weakModel, self, done, total] {
            if (weakModel.lock()) {
                self->relayScanProgress(done, total);
            }
        });
    };
    LibraryStore::PartialResultHandler partial = [queue, weakModel, self,
                                                  revision](const LibraryScanResult& result) {
        // `result` is captured by value because the reference handed in need not outlive this
        // call, while the closure runs later on the main queue.
        queue->post([weakModel, self, revision, result] {
            if (weakModel.lock()) {
                self->relayPartialSnapshot(result, revision);
            }
        });
    };

    std::optional<LibraryScanResult> result;
    std::optional<ScanStats> stats;
    try {
        result = co_await store->scanLibrary(full, std::move(progress), std::move(partial));
        if (result) {
            // Copied into the frame, so the preparation off the main thread reads its own counters
            // and not the store's.
            stats = store->lastScanStats();
        }
    } catch (const std::exception&) {
        // Cancelled or failed: the scan gave no library.
    }
    // Gives up the task's own share of the store. What follows reaches the store through `self`,
    // and only with the model locked.
    store.reset();

    // The lookups, the signature and the comparison with the list shown now are made off the main thread;
    // the list shown can only be replaced on it, and the copy read here stays as it is.
    std::optional<PreparedScan> prepared;
    // A cancelled scan skips the preparation, but still goes on to the finish step below, which
    // clears `busy_`.
    if (result && !(co_await currentStopToken()).stop_requested()) {
        Executor* background = nullptr;
        std::shared_ptr<const LibraryItems> current;
        std::optional<std::filesystem::path> folder;
        {
            auto model = weakModel.lock();
            if (!model) {
                co_return;
            }
            background = &self->backgroundExecutor();
            current = model->content().sharedItems();
            folder = self->store_->sourceRootURL();
        }
        // The closure owns everything it reads and captures neither `self` nor the model, so it
        // can finish even when the model goes away meanwhile.
        auto work = [scanned = std::move(*result), current = std::move(current), folder,
                     stats = std::move(stats)]() mutable {
            PreparedScan scan;
            // The report comes before `prepareLibrary`, which moves the items out of `scanned`;
            // made afterwards, it would count an emptied list.
            scan.report = scanReport(scanned, current->items(), folder, stats ? &*stats : nullptr);
            // If the main thread has replaced the list meanwhile, this may be the last reference,
            // and the old list is then freed here and not on the main thread.
            current.reset();
            scan.library = prepareLibrary(std::move(scanned));
            return scan;
        };
        result.reset();
        try {
            prepared = co_await runOn(*background, std::move(work));
        } catch (const std::exception&) {
            // Out of memory: the scan gave no library.
        }
    }

    // Read again, since the stop may have been requested while the library was being prepared.
    const bool cancelled = (co_await currentStopToken()).stop_requested();
    auto model = weakModel.lock();
    if (!model) {
        co_return;
    }
    self->finishPreparedScan(std::move(prepared), revision, cancelled);
}

void LibraryLoading::relayScanProgress(std::int64_t done, std::int64_t total) {
    // A report queued before the scan ended can arrive after it; without the `busy_` test it would
    // move an activity that has already finished.
    if (model_.isShuttingDown() || !busy_) {
        return;
    }
    model_.activityCenter().progress(kActivityID, done, total);
}

void LibraryLoading::relayPartialSnapshot(const LibraryScanResult& partial, std::int64_t revision) {
    // Stricter than the progress report: a partial list puts sounds on show, so one from an older
    // folder must not reach the content that `reloadSource` has emptied.
    if (sourceRevision_ != revision || !busy_) {
        return;
    }
    model_.content().applyPartialScan(partial);
}

// ---- The end of a scan -----------------------------------------------------------------------------

std::string LibraryLoading::librarySummary(std::int64_t sounds, std::int64_t packs) {
    return formatCounted(sounds, "sound", "sounds") + " · " + formatCounted(packs, "pack", "packs");
}

LibraryLoading::ScanReport LibraryLoading::scanReport(const LibraryScanResult& result,
                                                      const std::vector<LibrarySnapshot::Item>& current,
                                                      const std::optional<std::filesystem::path>& folder,
                                                      const ScanStats* stats) {
    const auto& items = result.library.items;
    const auto count = static_cast<std::int64_t>(items.size());
    ScanReport report;
    report.message = "Library ready · " + formatCounted(count, "sound", "sounds");
    // Without counters nothing is reported as unreadable. A value above zero therefore also proves
    // that `stats` is not null, which the block reading the names further down relies on.
    const std::int64_t unreadable = stats != nullptr ? stats->noWaveform : 0;
    if (unreadable > 0) {
        report.message += " · " + formatCounted(unreadable, "file", "files") + " could not be read";
    }
    report.details.push_back(
        formatCounted(count, "sound", "sounds") + " in " +
        formatCounted(static_cast<std::int64_t>(result.library.packs.size()), "pack", "packs"));
    if (!current.empty()) {
        // Both sets hold views into the ids of `current` and `items`, so neither list may change
        // while they are in use. With a, b, c before and b, c, d now, d is added and a is removed:
        // "1 added · 1 removed". When `current` is empty the whole comparison is left out, so a
        // first scan does not list every sound as added.
        std::unordered_set<std::string_view> before;
        before.reserve(current.size());
        for (const auto& item : current) {
            before.insert(item.id);
        }
        std::unordered_set<std::string_view> after;
        after.reserve(items.size());
        std::int64_t added = 0;
        for (const auto& item : items) {
            after.insert(item.id);
            added += before.contains(item.id) ? 0 : 1;
        }
        std::int64_t removed = 0;
        for (const std::string_view id : before) {
            removed += after.contains(id) ? 0 : 1;
        }
        if (added + removed != 0) {
            report.details.push_back(formatDecimal(added) + " added · " + formatDecimal(removed) +
                                     " removed");
        } else {
            report.details.emplace_back("No changes since last time");
        }
    }
    if (folder) {
        report.details.push_back("Folder: " + folderName(*folder));
    }
    if (unreadable > 0) {
        report.details.push_back(formatCounted(unreadable, "file", "files") +
                                 " could not be read as sound (fix or remove them):");
        for (const std::string& rel : stats->unreadable) {
            report.details.push_back(rel);
        }
        const auto named = static_cast<std::int64_t>(stats->unreadable.size());
        // The list of names can be shorter than the count. With 120 unreadable files and 50 names,
        // the last line reads "… and 70 more".
        if (named < unreadable) {
            report.details.push_back("… and " + formatDecimal(unreadable - named) + " more");
        }
        report.unreadable = stats->unreadable;
    }
    return report;
}

// Does the same as the end of `runScan`, but prepares on the calling thread and compares with the
// list shown at the time of the call. A missing or cancelled result is passed on empty, so that
// the common ending still clears `busy_` and closes the activity.
void LibraryLoading::finishLibraryScan(std::optional<LibraryScanResult> result, std::int64_t revision,
                                       bool cancelled) {
    std::optional<PreparedScan> prepared;
    if (result && !cancelled && !model_.isShuttingDown()) {
        PreparedScan scan;
        const std::optional<ScanStats>& stats = store_->lastScanStats();
        scan.report = scanReport(*result, model_.content().items(), store_->sourceRootURL(),
                                 stats ? &*stats : nullptr);
        scan.library = prepareLibrary(std::move(*result));
        prepared = std::move(scan);
    }
    finishPreparedScan(std::move(prepared), revision, cancelled);
}

void LibraryLoading::finishPreparedScan(std::optional<PreparedScan> prepared, std::int64_t revision,
                                        bool cancelled) {
    // Cleared first: the `scanLibrary` call at the end would otherwise see a running scan and only
    // mark itself pending again.
    busy_ = false;
    NativeActivityCenter& center = model_.activityCenter();
    // A result nobody will see any more ends without a message or a sound.
    if (cancelled || model_.isShuttingDown()) {
        center.cancel(kActivityID);
        if (prepared) {
            dropInBackground(std::move(prepared->library));
        }
        return;
    }
    if (prepared) {
        // Files that could not be read are told once, however quick the scan, and again when others join
        // them; the log keeps their names.
        const std::unordered_set<std::string_view> told(unreadableTold_.begin(), unreadableTold_.end());
        // Decided before `unreadableTold_` is replaced, because `told` holds views into its
        // strings. With a told earlier, a report of a and b is announced and one of a alone is
        // not. A finished scan without unreadable files empties the list, so a file that fails
        // again later is announced again.
        const bool tellUnreadable =
            std::any_of(prepared->report.unreadable.begin(), prepared->report.unreadable.end(),
                        [&told](const std::string& rel) { return !told.contains(rel); });
        unreadableTold_ = std::move(prepared->report.unreadable);
        center.finish(kActivityID, prepared->report.message, true, std::move(prepared->report.details),
                      tellUnreadable);
    } else {
        center.cancel(kActivityID);
    }
    if (mutatingSounds_) {
        // A file action started meanwhile; its end scans again.
        scanPending_ = true;
        if (prepared) {
            dropInBackground(std::move(prepared->library));
        }
        return;
    }
    // `reloadSource` raised the revision while this scan ran, so its own request is waiting in
    // `scanPending_` and is started by the last step below.
    if (prepared && sourceRevision_ != revision) {
        dropInBackground(std::move(prepared->library));
    }
    if (sourceRevision_ == revision) {
        if (prepared) {
            takePreparedLibrary(std::move(prepared->library));
            prepared.reset();
            // Asked after the take, because the take may itself have started an analysis pass; the
            // trim is left out while one runs.
            if (!model_.analysisIsRunning()) {
                trimMemoryInBackground();
            }
        } else {
            model_.setStatus(kNoFolderStatus);
            model_.notifyChange();
        }
    }
    // Last, so that the library just taken is already in place when the next scan begins.
    if (scanPending_) {
        scanLibrary(forcePeaksPending_);
    }
}

// ---- Taking a library ------------------------------------------------------------------------------

LibraryLoading::PreparedLibrary LibraryLoading::prepareLibrary(LibraryScanResult result) {
    PreparedLibrary prepared;
    prepared.root = std::move(result.library.root);
    prepared.packs = static_cast<std::int64_t>(result.library.packs.size());
    prepared.items = std::make_shared<const LibraryItems>(std::move(result.library.items));
    prepared.peaks = std::move(result.peaks);
    // Computed from the members, not from `result`, whose items and peaks have been moved away by
    // now.
    prepared.signature = analysisSignature(prepared.items->items(), prepared.peaks);
    return prepared;
}

void LibraryLoading::applyLibrarySnapshot(LibraryScanResult result) {
    if (model_.isShuttingDown()) {
        return;
    }
    const auto folder = store_->sourceRootURL();
    // Checked before the costly preparation; `takePreparedLibrary` checks again for every caller.
    // The paths are compared as text, so the same folder spelled differently counts as another
    // one.
    if (!folder || result.library.root != folder->string()) {
        return;
    }
    takePreparedLibrary(prepareLibrary(std::move(result)));
}

void LibraryLoading::takePreparedLibrary(PreparedLibrary prepared) {
    // During shut-down the folder counts as missing, so one test covers shut-down, no folder and a
    // library of another folder, and all three let go of the library in the background.
    const auto folder = model_.isShuttingDown() ? std::nullopt : store_->sourceRootURL();
    if (!folder || prepared.root != folder->string()) {
        dropInBackground(std::move(prepared));
        return;
    }
    model_.clearPreparedAudio();
    LibraryContent& content = model_.content();
    // The list goes in before the state derived from it is reset and before the selection is
    // pruned, so both steps meet the new sounds. The pages are notified only after the status is
    // set as well, and so never see half of the change.
    content.setItems(std::move(prepared.items));
    content.resetDerivedState();
    content.setPeaks(std::move(prepared.peaks));
    model_.pruneSelection();

    libraryStatus_ = librarySummary(static_cast<std::int64_t>(content.items().size()), prepared.packs);
    model_.setStatus(libraryStatus_);
    model_.notifyChange();

    // An empty optional differs from every number, so the first library, and the next one after
    // `forgetAnalyzedSignature`, starts a pass. A rescan that yields the same signature starts
    // none.
    if (analyzedSignature_ != prepared.signature) {
        analyzedSignature_ = prepared.signature;
        model_.startAnalysisPass();
    }
    model_.warmUpAfterLibraryTaken();
}

Job<void> LibraryLoading::takeLibrary(LibraryScanResult result) {
    // Does not set `busy_`, so a scan can run beside it; the revision copied here guards only
    // against a change of folder.
    return spawn(model_.mainQueue(), runTake(model_.weakContext(), this, std::move(result), sourceRevision_));
}

Task<void> LibraryLoading::runTake(std::weak_ptr<LibraryModelContext> weakModel, LibraryLoading* self,
                                   LibraryScanResult result, std::int64_t revision) {
    Executor* background = nullptr;
    {
        auto model = weakModel.lock();
        if (!model || model->isShuttingDown()) {
            co_return;
        }
        background = &self->backgroundExecutor();
    }
    auto work = [taken = std::move(result)]() mutable { return prepareLibrary(std::move(taken)); };
    PreparedLibrary prepared = co_await runOn(*background, std::move(work));
    const bool cancelled = (co_await currentStopToken()).stop_requested();
    auto model = weakModel.lock();
    // The model is tested first, since `self` may be read only while the model exists. Shut-down
    // is left to `takePreparedLibrary`, which tests for it.
    if (!model || cancelled || self->sourceRevision_ != revision) {
        dropInBackground(std::move(prepared));
        co_return;
    }
    self->takePreparedLibrary(std::move(prepared));
}

// ---- Changing the source folder --------------------------------------------------------------------

void LibraryLoading::reloadSource() {
    if (model_.isShuttingDown()) {
        return;
    }
    // Raised before anything is cleared. A scan or take started at revision 3 finds 4 when it
    // ends, and its library is dropped. A running scan is not cancelled here; it runs to its end,
    // and then the pending one starts.
    ++sourceRevision_;
    // Only asks the action to stop: `mutatingSounds_` stays set until its task ends, so the new
    // folder's scan waits for that.
    fileActionTask_.cancel();
    model_.stopPlayback();
    model_.clearSelection();
    LibraryContent& content = model_.content();
    content.clearItems();
    content.resetDerivedState();
    content.setPeaks({});
    model_.clearPreparedAudio();
    model_.clearSoundSettings();
    content.raiseLibraryRevision();
    model_.raiseSearchMetadataRevision();
    model_.cancelAnalysisPass();
    // Needed although `watchSourceFolder` stops the old watcher too: with no folder chosen that
    // method returns early, and the old folder would go on being watched.
    stopWatching();
    watchSourceFolder();
    // Worked out before the call, because `scanLibrary` sets `busy_` itself. A scan that does
    // start notifies the pages on its own.
    const bool scanStarts = !busy_ && !mutatingSounds_;
    scanLibrary(false);
    if (!scanStarts) {
        // The list emptied although no scan could start yet: the pages must not show the old folder.
        model_.notifyChange();
    }
}

void LibraryLoading::watchSourceFolder() {
    const auto root = store_->sourceRootURL();
    if (!root) {
        return;
    }
    if (watcher_) {
        watcher_->stop();
    }
    // The watcher belongs to this component, and a stopped or destroyed watcher calls nothing.
    watcher_ =
        std::make_unique<FolderWatcher>(model_.mainQueue(), *root, [weak = model_.weakContext(), this] {
            if (weak.lock()) {
                // Changes that arrive while a scan or file action runs collapse into the one
                // pending scan.
                scanLibrary(false);
            }
        });
    watcher_->start();
}

void LibraryLoading::stopWatching() {
    if (watcher_) {
        watcher_->stop();
    }
}

// ---- The end of a file action ----------------------------------------------------------------------

Job<void> LibraryLoading::startFileAction(LibraryFileAction action, std::vector<std::string> paths,
                                          std::optional<std::filesystem::path> folder,
                                          FileActionCompletion completion) {
    // Set before the task is spawned, so a scan asked for or ending before the action begins is
    // already held back.
    mutatingSounds_ = true;
    fileActionTask_ =
        spawn(model_.mainQueue(), runFileAction(model_.weakContext(), this, store_, action, std::move(paths),
                                                std::move(folder), std::move(completion)));
    return fileActionTask_;
}

void LibraryLoading::abandonFileAction() {
    model_.activityCenter().cancel(kFilesActivityID);
    // Cleared before the scan request below, which would otherwise only be marked pending again.
    // No file was touched, so a scan runs only if one was held back meanwhile; a remembered wish
    // for waveforms is added by `scanLibrary`.
    mutatingSounds_ = false;
    fileActionTask_ = Job<void>();
    if (!model_.isShuttingDown() && scanPending_) {
        scanLibrary(false);
    }
}

Task<void> LibraryLoading::runFileAction(std::weak_ptr<LibraryModelContext> weakModel, LibraryLoading* self,
                                         std::shared_ptr<LibraryStore> store, LibraryFileAction action,
                                         std::vector<std::string> paths,
                                         std::optional<std::filesystem::path> folder,
                                         FileActionCompletion completion) {
    {
        auto model = weakModel.lock();
        if (!model) {
            co_return;
        }
        const bool cancelled = (co_await currentStopToken()).stop_requested();
        // The last point at which the action can be given up untouched. The paths belong to the
        // folder it was asked for, so a changed folder ends it here; two empty folders compare
        // equal.
        if (cancelled || model->isShuttingDown() || store->sourceRootURL() != folder) {
            self->abandonFileAction();
            co_return;
        }
    }

    const LibraryFileActionResult result = co_await store->applyFileAction(action, std::move(paths));

    // A stop requested during the action does not skip the steps below, because files may already
    // have changed: the summary and the rescan still follow, and only `completion` is withheld.
    const bool cancelled = (co_await currentStopToken()).stop_requested();
    auto model = weakModel.lock();
    if (!model) {
        co_return;
    }
    const std::string summary = result.summary();
    const bool failed = result.failureError().has_value();
    model->activityCenter().finish(kFilesActivityID, summary, !failed, {}, true);
    // Must come before either `scanLibrary` call below, or the rescan would wait for an action
    // that is already over.
    self->mutatingSounds_ = false;
    self->fileActionTask_ = Job<void>();
    if (model->isShuttingDown()) {
        co_return;
    }
    if (store->sourceRootURL() == folder) {
        model->setStatus(summary);
        model->notifyChange();
        self->scanLibrary(false);
        // Called after the rescan was requested, so `completion` finds `busy_` set or a scan
        // pending. An empty function is skipped, since calling one throws.
        if (!cancelled && completion) {
            completion(result);
        }
    } else {
        // The folder changed during the action: its summary does not become the status, and
        // `completion` is not called. The request starts the scan that `reloadSource` had to leave
        // pending.
        self->scanLibrary(false);
    }
}

} // namespace zav
