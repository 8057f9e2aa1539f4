/*
 * Finds the source folder, turns relative sound paths into files inside it, and runs loads and
 * scans of the library on a thread pool. The folder comes from an override or from a stored
 * bookmark whose last resolution is cached. A load or scan first copies what it needs, hands that
 * to background coroutines, and after each wait checks that it was not cancelled and that folder
 * and index file are still the same; otherwise it gives no result. A scan reads the stored index,
 * walks the folder against it, and saves the new index if something changed. The folder of the
 * last sound handed out stays open until another replaces it or the store ends.
 */
#include "storage/library/LibraryStore.h"

#include "platform/Diagnostics.h"
#include "platform/FileManager.h"
#include "platform/StateFiles.h"
#include "platform/ThreadPool.h"
#include "platform/UserDefaults.h"
#include "storage/app/ApplicationFolders.h"
#include "storage/library/FileNameText.h"
#include "storage/library/LibraryScan.h"
#include "storage/library/SourceFolderPicker.h"

#include <chrono>
#include <dirent.h>
#include <unistd.h>

namespace zav {
namespace {

// The switch has no default, so a compiler can warn when a new code gets no text.
// `fileActionFailures` leaves the switch for the general sentence at the end, which also answers a
// value outside the enumeration.
std::string messageFor(LibraryStoreError::Code code) {
    switch (code) {
    case LibraryStoreError::Code::noSourceFolder:
        return "Choose a Source folder first";
    case LibraryStoreError::Code::downloadMissing:
        return "That download is no longer on disk";
    case LibraryStoreError::Code::unusableName:
        return "That name is not usable";
    case LibraryStoreError::Code::unreadableFolder:
        return "Could not read that folder";
    case LibraryStoreError::Code::unreadableLibrary:
        return "Could not read the library folder";
    case LibraryStoreError::Code::soundNotInLibrary:
        return "That sound is no longer in the library";
    case LibraryStoreError::Code::fileActionFailures:
        break;
    }
    return "Some files could not be changed";
}

// A path as text without trailing slashes ("/" stays "/").
std::string withoutTrailingSlash(std::string text) {
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

// True when `path` lies strictly below `root`: its text begins with the root's text and a "/", byte for
// byte, as the file system tells names apart (two spellings of "Café" are two folders on Linux).
bool isStrictlyInside(const std::filesystem::path& path, const std::filesystem::path& root) {
    std::string prefix = withoutTrailingSlash(root.string());
    // The file system root already ends in its slash; a second one would match no normal path.
    if (prefix != "/") {
        prefix += '/';
    }
    const std::string text = withoutTrailingSlash(path.string());
    return text.size() > prefix.size() && text.starts_with(prefix);
}

// The overload with an error code does not throw for a file system error, which then reads as a
// missing file.
bool fileExists(const std::filesystem::path& file) {
    std::error_code error;
    return std::filesystem::exists(file, error);
}

// True when the folder can be opened for listing.
bool canListFolder(const std::filesystem::path& folder) {
    // A scan gives the same empty library for an empty folder and for an unreadable one; opening
    // the folder tells them apart.
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) {
        return false;
    }
    ::closedir(listing);
    return true;
}

// ---- Background work (copies only; nothing here touches the store) -----------------------------------

Task<std::optional<LibraryScanResult>> readStoredLibrary(LibraryStore::IndexReader reader, std::string root,
                                                         std::filesystem::path indexFile) {
    // Runs on the pool, and the clean-up comes before the index is read. Cancellation is checked
    // before any file is touched and again after the read, and the token is also polled while the
    // library is built from the index.
    co_await checkCancellation();
    // Copies into the library that a kill cut short, hidden where imports and downloads land (sidecars'
    // atomic writes too): only an exact partial-copy name whose lock is free, never a look-alike of the
    // user's.
    removeStalePartialCopies(std::filesystem::path(root) / "Imports", true);
    removeStalePartialCopies(std::filesystem::path(root) / LibraryStore::kDownloadsFolderName, false);
    removeStalePartialCopies(std::filesystem::path(root), false);
    LibraryIndex::LoadResult loaded = reader(root, indexFile);
    co_await checkCancellation();
    const std::stop_token token = co_await currentStopToken();
    co_return storedLibrary(std::move(loaded.index), root, [token] { return token.stop_requested(); });
}

// The reader's result passes through unchanged, failure reason included, because the scan needs
// the index itself and not a finished library.
Task<LibraryIndex::LoadResult> readIndex(LibraryStore::IndexReader reader, std::string root,
                                         std::filesystem::path indexFile) {
    co_await checkCancellation();
    LibraryIndex::LoadResult loaded = reader(root, indexFile);
    co_await checkCancellation();
    co_return loaded;
}

// The coroutine keeps its own share of the stored index, so the plain pointer given to the scan
// stays valid until the scan returns. Both handlers are called on the scan's thread, not on the
// caller's.
Task<ScanOutput> runScan(std::filesystem::path folder, std::shared_ptr<const LibraryIndex> stored,
                         bool forcePeaks, LibraryStore::ProgressHandler progress,
                         LibraryStore::PartialResultHandler partial, ThreadPool* pool) {
    ScanOptions options;
    options.forcePeaks = forcePeaks;
    options.progress = std::move(progress);
    options.interim = std::move(partial);
    options.interimInterval = 2.0;
    options.firstInterimDelay = 1.5;
    // A stopped scan returns normally with the files done so far, so the caller must look at the
    // token before it uses or saves the output.
    options.stopToken = co_await currentStopToken();
    options.pool = pool;
    co_return performScan(folder, stored.get(), options);
}

Task<bool> runSave(LibraryStore::IndexSaver saver, std::shared_ptr<const LibraryIndex> index,
                   std::filesystem::path indexFile) {
    // The parameter holds a share of the index, which keeps it alive for the whole save.
    co_return saver(*index, indexFile);
}

} // namespace

LibraryStoreError::LibraryStoreError(Code code)
    : Failure(messageFor(code))
    , code_(code) {}

LibraryStore::LibraryStore()
    : LibraryStore(Services{}) {}

// Fills the gaps in the given services with the system ones. The other methods rely on this and
// use the pointers without a null check.
LibraryStore::LibraryStore(Services services)
    : services_(std::move(services)) {
    if (services_.defaults == nullptr) {
        services_.defaults = &UserDefaults::standard();
    }
    if (services_.folderAccess == nullptr) {
        services_.folderAccess = &FolderAccess::system();
    }
    if (services_.pool == nullptr) {
        services_.pool = &ThreadPool::shared();
    }
    if (!services_.reveal) {
        services_.reveal = revealInFileManager;
    }
}

LibraryStore::~LibraryStore() {
    releaseAudioRoot();
}

// ---- The source folder ---------------------------------------------------------------------------------

std::optional<std::filesystem::path> LibraryStore::sourceRootURL() {
    // An override wins over the stored bookmark and is neither cached nor counted as a resolution.
    if (rootURLOverride) {
        return rootURLOverride;
    }
    const std::optional<std::string> data = services_.defaults->string(kBookmarkKey);
    if (!data) {
        return std::nullopt;
    }
    // The lock is held through the resolution, so two threads asking at once for the same bookmark
    // resolve it once.
    std::lock_guard lock(resolvedRootLock_);
    // The cache is keyed by the bookmark text, so storing another bookmark is enough to make the
    // next call resolve again.
    if (resolvedRoot_ && resolvedRoot_->data == *data) {
        return resolvedRoot_->folder;
    }
    ++resolutions_;
    const auto bookmark = FolderBookmark::fromData(*data);
    const auto folder = bookmark ? bookmark->resolve() : std::nullopt;
    if (!folder) {
        // A failure is not remembered: the next call tries again, so a folder that comes back
        // later can still be found.
        resolvedRoot_.reset();
        return std::nullopt;
    }
    resolvedRoot_ = ResolvedRoot{*data, *folder};
    return folder;
}

std::int64_t LibraryStore::bookmarkResolutionCount() const {
    std::lock_guard lock(resolvedRootLock_);
    return resolutions_;
}

// Throws `noSourceFolder` both when no folder is set and when access to it is refused. The scope
// is built only after access has been granted.
FolderAccessScope LibraryStore::accessSourceRoot() {
    const auto root = sourceRootURL();
    if (!root || !services_.folderAccess->startAccessing(*root)) {
        throw LibraryStoreError(LibraryStoreError::Code::noSourceFolder);
    }
    return FolderAccessScope(*services_.folderAccess, *root);
}

// Gives no value when there is no picker, when the user cancels or when no bookmark can be made;
// in all three cases the stored folder stays as it was.
std::optional<std::string> LibraryStore::chooseSourceFolder() {
    if (picker_ == nullptr) {
        return std::nullopt;
    }
    FolderPanelRequest request;
    request.title = kFolderPanelTitle;
    request.message = kFolderPanelMessage;
    const std::optional<std::filesystem::path> chosen = picker_->runModal(request);
    if (!chosen) {
        return std::nullopt;
    }
    const auto bookmark = FolderBookmark::make(*chosen);
    if (!bookmark) {
        return std::nullopt;
    }
    // Kept at once; the file is written off this (the interface) thread.
    services_.defaults->store(kBookmarkKey, bookmark->data());
    return chosen->string();
}

// Makes the bookmark without storing it; `storeSourceBookmark` is the step that switches the
// folder. Under an override there is nothing to store, so there is no data either.
std::optional<std::string> LibraryStore::sourceBookmarkData(const std::filesystem::path& folder) const {
    if (rootURLOverride) {
        return std::nullopt;
    }
    const auto bookmark = FolderBookmark::make(folder);
    if (!bookmark) {
        return std::nullopt;
    }
    return bookmark->data();
}

void LibraryStore::storeSourceBookmark(const std::string& data, const std::filesystem::path& folder) {
    // Under an override the new folder replaces the override and the user's stored setting is left
    // alone.
    if (rootURLOverride) {
        rootURLOverride = folder;
        return;
    }
    services_.defaults->set(kBookmarkKey, data);
}

// ---- Files beside the index ----------------------------------------------------------------------------

std::filesystem::path LibraryStore::indexFileURL() const {
    if (indexFileURLOverride) {
        return *indexFileURLOverride;
    }
    return applicationFolder() / kIndexFileName;
}

// The analysis caches live in the folder of the index file, so an index override moves them too.
// With an overridden source folder there is no path.
std::optional<std::filesystem::path> LibraryStore::analysisFileURL(const char* name) const {
    if (rootURLOverride) {
        return std::nullopt;
    }
    return indexFileURL().parent_path() / name;
}

std::optional<std::filesystem::path> LibraryStore::printsCacheURL() const {
    return analysisFileURL("sound-prints.plist");
}

std::optional<std::filesystem::path> LibraryStore::measurementsCacheURL() const {
    return analysisFileURL("sound-measurements.plist");
}

std::optional<std::filesystem::path> LibraryStore::classesCacheURL() const {
    return analysisFileURL("sound-classes.plist");
}

// Reads the index on the calling thread just for its failure. Without a source folder there is no
// root for an index to match, hence the wrong-root answer.
LibraryIndex::LoadFailure LibraryStore::storedIndexStatus() {
    const auto root = sourceRootURL();
    if (!root) {
        return LibraryIndex::LoadFailure::wrongRoot();
    }
    return LibraryIndex::load(indexFileURL(), root->string()).failure;
}

// ---- Sounds by relative path ---------------------------------------------------------------------------

std::optional<std::filesystem::path> LibraryStore::fileInside(const std::filesystem::path& root,
                                                              std::string_view rel) {
    // As written: the path joined under the folder and standardized must stay below it. The relative
    // path is the library's text of the name, which turns back into the file system's bytes.
    const std::filesystem::path candidate(withoutTrailingSlash(
        std::filesystem::path(root.string() + "/" + fileNameBytes(rel)).lexically_normal().string()));
    if (!isStrictlyInside(candidate, root.lexically_normal())) {
        return std::nullopt;
    }
    // And as the file system sees it: with links resolved on both sides, so that a link inside the
    // folder that points out of it does not count as inside.
    std::error_code error;
    const std::filesystem::path realRoot = std::filesystem::canonical(root, error);
    if (error) {
        return std::nullopt;
    }
    // The weak form accepts a path whose last parts do not exist, so a missing file still gets a
    // path here and callers test for existence themselves. The root must exist.
    const std::filesystem::path realCandidate = std::filesystem::weakly_canonical(candidate, error);
    if (error || !isStrictlyInside(realCandidate, realRoot)) {
        return std::nullopt;
    }
    // The path as written is returned, not the one with its links resolved.
    return candidate;
}

std::optional<std::filesystem::path> LibraryStore::audioURL(std::string_view rel) {
    const auto root = sourceRootURL();
    if (!root) {
        return std::nullopt;
    }
    FolderAccess& access = *services_.folderAccess;
    const bool granted = access.startAccessing(*root);
    // Refused access ends the call for a bookmarked folder, but an overridden one is used without
    // it.
    if (!granted && !rootURLOverride) {
        return std::nullopt;
    }
    const auto file = fileInside(*root, rel);
    if (!file || !fileExists(*file)) {
        // Access opened by this call is given back on failure, and the previous sound's folder
        // stays open.
        if (granted) {
            access.stopAccessing(*root);
        }
        return std::nullopt;
    }
    // The earlier folder is released only now, once the new file is known to exist and its own
    // access has been opened.
    releaseAudioRoot();
    audioRoot_ = *root;
    audioRootIsScoped_ = granted;
    return file;
}

void LibraryStore::releaseAudioRoot() {
    // Access is stopped only if it was granted, which keeps starts and stops in balance. Both
    // fields are then cleared, so a second call does nothing.
    if (audioRootIsScoped_ && audioRoot_) {
        services_.folderAccess->stopAccessing(*audioRoot_);
    }
    audioRoot_.reset();
    audioRootIsScoped_ = false;
}

bool LibraryStore::revealInFinder(std::string_view rel) {
    const auto root = sourceRootURL();
    // Unlike `audioURL`, this needs granted access even when the folder is overridden, and holds
    // it only for the length of the call.
    if (!root || !services_.folderAccess->startAccessing(*root)) {
        return false;
    }
    const FolderAccessScope scope(*services_.folderAccess, *root);
    const auto file = fileInside(*root, rel);
    if (!file || !fileExists(*file)) {
        return false;
    }
    services_.reveal(*file);
    return true;
}

// ---- Loading and scanning ------------------------------------------------------------------------------

LibraryStore::IndexReader LibraryStore::indexReader() const {
    if (cacheReadOverride) {
        return cacheReadOverride;
    }
    return [](const std::string& root, const std::filesystem::path& file) {
        return LibraryIndex::load(file, root);
    };
}

LibraryStore::IndexSaver LibraryStore::indexSaver() const {
    if (indexSaveOverride) {
        return indexSaveOverride;
    }
    return [](const LibraryIndex& index, const std::filesystem::path& file) {
        return LibraryIndex::save(index, file);
    };
}

// Compares the values copied before a wait with those of now. A result for a folder or index file
// that has since been changed must not be shown or saved.
bool LibraryStore::isStillCurrent(const std::string& rootPath, const std::filesystem::path& indexFile) {
    const auto root = sourceRootURL();
    return root && root->string() == rootPath && indexFileURL() == indexFile;
}

Task<std::optional<LibraryScanResult>> LibraryStore::loadStoredLibrary() {
    const auto root = sourceRootURL();
    if (!root) {
        co_return std::nullopt;
    }
    const std::string rootPath = root->string();
    const std::stop_token token = co_await currentStopToken();
    if (token.stop_requested()) {
        co_return std::nullopt;
    }
    const std::filesystem::path indexFile = indexFileURL();
    IndexReader reader = indexReader();
    // Takes the number before raising it. If the counter was 4, this load keeps 4 and expects 5 at
    // the end; a second load started meanwhile makes it 6, and this one gives up.
    const std::int64_t revision = cacheLoadRevision_++;

    std::optional<LibraryScanResult> result;
    try {
        result = co_await spawn(services_.pool->executor(TaskPriority::userInitiated),
                                readStoredLibrary(std::move(reader), rootPath, indexFile), token);
    } catch (...) {
        // Cancelled, or the reader failed in a way it should not: no library from this load.
        co_return std::nullopt;
    }
    // The pool may finish after a cancellation or a newer load, so a finished result is dropped
    // here as well.
    if (token.stop_requested() || cacheLoadRevision_ != revision + 1 ||
        !isStillCurrent(rootPath, indexFile)) {
        co_return std::nullopt;
    }
    co_return result;
}

// The answer has three values: true for saved, false for a save that failed or threw, and none for
// a cancelled one. Cancellation during the write gives none even if the file was written, so none
// does not prove that the old index is still there.
Task<std::optional<bool>> LibraryStore::saveIndexInBackground(IndexSaver saver,
                                                              std::shared_ptr<const LibraryIndex> index,
                                                              std::filesystem::path indexFile,
                                                              ThreadPool& pool) {
    const std::stop_token token = co_await currentStopToken();
    if (token.stop_requested()) {
        co_return std::nullopt;
    }
    bool saved = false;
    try {
        saved = co_await spawn(pool.executor(TaskPriority::utility),
                               runSave(std::move(saver), std::move(index), std::move(indexFile)), token);
    } catch (...) {
        // A saver that throws wrote nothing usable; a cancelled one is answered below.
        saved = false;
    }
    if (token.stop_requested()) {
        co_return std::nullopt;
    }
    co_return saved;
}

// Runs in the order read, scan, compare, save, publish. All that the background steps need is
// copied or shared first, and each wait is followed by a check, because folder, index file or
// cancellation may have changed meanwhile.
Task<std::optional<LibraryScanResult>> LibraryStore::scanLibrary(bool forcePeaks, ProgressHandler progress,
                                                                 PartialResultHandler partial) {
    const auto root = sourceRootURL();
    if (!root) {
        co_return std::nullopt;
    }
    const std::stop_token token = co_await currentStopToken();
    if (token.stop_requested()) {
        co_return std::nullopt;
    }
    const std::filesystem::path folder = *root;
    const std::string rootPath = folder.string();
    const std::filesystem::path indexFile = indexFileURL();
    IndexReader reader = indexReader();
    IndexSaver saver = indexSaver();
    ThreadPool& pool = *services_.pool;

    // The stored index, read in the background.
    LibraryIndex::LoadResult stored;
    try {
        stored = co_await spawn(pool.executor(TaskPriority::userInitiated),
                                readIndex(std::move(reader), rootPath, indexFile), token);
    } catch (const CancellationError&) {
        co_return std::nullopt;
    } catch (...) {
        // A reader that throws does not stop the scan: the index counts as unreadable, and the
        // scan treats every file as new.
        stored = {std::nullopt, LibraryIndex::LoadFailure::unreadable()};
    }
    if (token.stop_requested() || !isStillCurrent(rootPath, indexFile)) {
        co_return std::nullopt;
    }
    // Logged only when there is a reason to report; a missing index without a failure stays
    // silent.
    if (!stored.index && !stored.failure.isNone()) {
        logDiagnostic(std::string(kIndexNotUsedPrefix) + stored.failure.reason(), false);
    }
    std::shared_ptr<const LibraryIndex> storedIndex =
        stored.index ? std::make_shared<const LibraryIndex>(std::move(*stored.index)) : nullptr;

    // The scan, while the folder is open.
    const auto start = std::chrono::steady_clock::now();
    ScanOutput output;
    auto index = std::make_shared<LibraryIndex>();
    // Whether the new index may replace the stored one: not when the folder could not be opened or
    // listed, as its empty result says nothing about the sounds in it.
    bool folderWasRead = false;
    if (services_.folderAccess->startAccessing(folder)) {
        FolderAccessScope scope(*services_.folderAccess, folder);
        try {
            output =
                co_await spawn(pool.executor(TaskPriority::userInitiated),
                               runScan(folder, storedIndex, forcePeaks, progress, partial, &pool), token);
        } catch (...) {
            co_return std::nullopt;
        }
        // Any item found proves that the folder was listed. Only an empty result needs the extra
        // test, made here while access to the folder is still open.
        folderWasRead = !output.indexedItems.empty() || canListFolder(folder);
        index->schema = LibraryIndex::kSchema;
        index->root = rootPath;
        index->items = std::move(output.indexedItems);
        // The peaks are moved, not copied, so the result has none until they are moved back after
        // the save.
        index->peaks = std::move(output.result.peaks);
    } else {
        output.stats.elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        index->root.clear();
    }

    // A cancelled scan returns normally with a partial list; saving that would drop the files it
    // had not reached from the index.
    if (token.stop_requested() || !isStillCurrent(rootPath, indexFile)) {
        co_return std::nullopt;
    }

    // Peaks are not compared: with none computed and none refreshed, equal items mean that the
    // stored ones still hold. A removed or renamed file shows up in the item list. The comparison
    // of the lists comes last, as it is the longest.
    const bool unchanged = storedIndex && storedIndex->schema == index->schema &&
                           storedIndex->root == index->root && output.stats.computedPeaks == 0 &&
                           output.stats.refreshedPeaks == 0 && storedIndex->items == index->items;
    // The old index is no longer needed, so this share of it is let go before the save.
    storedIndex.reset();
    std::optional<bool> saved;
    // An unreadable folder leaves the stored index as it is, so its waveforms can be reused once
    // the folder is back.
    if (folderWasRead && !unchanged) {
        saved = co_await saveIndexInBackground(saver, index, indexFile, pool);
    }

    if (token.stop_requested() || !isStillCurrent(rootPath, indexFile)) {
        co_return std::nullopt;
    }
    // No value means that no save was needed, so only a real failure is logged. The scan result is
    // returned either way.
    if (saved.has_value() && !*saved) {
        logDiagnostic(kIndexNotSavedLine, false);
    }
    // The save has finished with the index, so its peaks go back into the result.
    output.result.peaks = std::move(index->peaks);
    // Set only here, so a scan that was cancelled or overtaken leaves the counters of the last
    // finished one.
    lastScanStats_ = output.stats;
    co_return std::move(output.result);
}

// ---- Workers -------------------------------------------------------------------------------------------

int LibraryStore::analysisWorkerCount(long processors) {
    if (processors >= 8) {
        return 4;
    }
    if (processors >= 2) {
        return static_cast<int>(processors / 2);
    }
    return 1;
}

int LibraryStore::analysisWorkers() {
    // Worked out on the first call and kept for the life of the process; the initialization of a
    // local static is thread-safe.
    static const int workers = analysisWorkerCount(::sysconf(_SC_NPROCESSORS_ONLN));
    return workers;
}

} // namespace zav
