#include "model/tasks/AnalysisTasks.h"

#include "model/LibraryContent.h"
#include "model/LibraryModelContext.h"
#include "model/LibraryPools.h"
#include "model/LibrarySmartSearch.h"
#include "model/tasks/CachedAnalysis.h"
#include "platform/Diagnostics.h"
#include "platform/FolderBookmark.h"
#include "platform/HeapTrim.h"
#include "platform/MainQueue.h"
#include "platform/NumberFormat.h"
#include "platform/ThreadPool.h"
#include "search/NativeSearchTraits.h"
#include "storage/analysis/SoundClassifier.h"
#include "storage/app/NativeActivityCenter.h"
#include "storage/library/FileNameText.h"
#include "storage/library/LibraryScan.h"
#include "storage/library/LibraryStore.h"

#include <algorithm>
#include <atomic>
#include <coroutine>
#include <exception>
#include <functional>
#include <optional>
#include <stop_token>
#include <unordered_set>
#include <utility>

namespace zav {

namespace {

using Item = LibrarySnapshot::Item;
using Document = NativeAudioSearch::Document;
using Measurements = std::unordered_map<std::string, NativeSearchMeasurement>;
using ClassesByID = std::unordered_map<std::string, SoundClasses>;

Executor& utilityPool() {
    return ThreadPool::shared().executor(TaskPriority::utility);
}

// Hands the value `held` shares to the utility pool to drop when the coroutine body it lives in ends:
// a body that ends on the main thread would otherwise free a whole library's copy there.
template <class T>
class DroppedOnPool {
public:
    explicit DroppedOnPool(std::shared_ptr<T>& held)
        : held_(held) {}
    ~DroppedOnPool() {
        if (held_) {
            utilityPool().execute([dropped = std::move(held_)] {});
        }
    }
    DroppedOnPool(const DroppedOnPool&) = delete;
    DroppedOnPool& operator=(const DroppedOnPool&) = delete;

private:
    std::shared_ptr<T>& held_;
};

// A task that has nothing left to do.
Task<void> finished() {
    co_return;
}

// The library folder with access started, when it can be had (the work goes on without it otherwise).
std::optional<FolderAccessScope> accessFolder(LibraryModelContext& model) {
    try {
        return model.libraryStore().accessSourceRoot();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Whether the library's source folder is still the folder a task was started for.
bool folderUnchanged(LibraryModelContext& model, const std::filesystem::path& folder) {
    const auto current = model.libraryStore().sourceRootURL();
    return current && *current == folder;
}

// `co_await Unlinked<T>{job}`: waits for a job started on its own without handing it the waiting task's
// cancellation (a paused run still recomputes its analysed set).
template <class T>
struct Unlinked {
    Job<T> job;
    bool await_ready() const { return job.isDone(); }
    template <class Promise>
    void await_suspend(std::coroutine_handle<Promise> handle) const {
        Executor* home = handle.promise().executor;
        job.onCompletion(*home, [handle] { handle.resume(); });
    }
    T await_resume() const { return job.result(); }
};

// `co_await EndedOrStopped{job, stop}`: waits, without handing it the waiting task's cancellation, until
// a job started on its own has ended or `stop` is requested, whichever comes first.
class EndedOrStopped {
public:
    EndedOrStopped(Job<void> job, std::stop_token stop)
        : job_(std::move(job))
        , stop_(std::move(stop)) {}

    bool await_ready() const { return !job_.isValid() || job_.isDone() || stop_.stop_requested(); }
    template <class Promise>
    void await_suspend(std::coroutine_handle<Promise> handle) {
        Executor* home = handle.promise().executor;
        std::function<void()> wake = [woken = woken_, home, handle] {
            if (!woken->exchange(true)) {
                home->execute([handle] { handle.resume(); });
            }
        };
        job_.onCompletion(*home, wake);
        onStop_.emplace(stop_, std::move(wake));
    }
    void await_resume() { onStop_.reset(); }

private:
    Job<void> job_;
    std::stop_token stop_;
    // Whichever of the two wakes the task first resumes it; the other finds it woken.
    std::shared_ptr<std::atomic<bool>> woken_ = std::make_shared<std::atomic<bool>>(false);
    std::optional<std::stop_callback<std::function<void()>>> onStop_;
};

// The cached runs' progress: each call starts work on the main queue that, while the model lives,
// begins the activity at 0 and reports the counts.
std::function<void(std::size_t, std::size_t)> activityProgress(std::weak_ptr<LibraryModelContext> weakModel,
                                                               MainQueue& queue, std::string id,
                                                               std::string title) {
    return [weakModel = std::move(weakModel), queue = &queue, id = std::move(id),
            title = std::move(title)](std::size_t done, std::size_t total) {
        queue->post([weakModel, id, title, done, total] {
            const auto model = weakModel.lock();
            if (!model || model->isShuttingDown()) {
                return;
            }
            NativeActivityCenter& center = model->activityCenter();
            if (done == 0) {
                center.begin(id, title, static_cast<std::int64_t>(total));
            }
            center.progress(id, static_cast<std::int64_t>(done), static_cast<std::int64_t>(total));
        });
    };
}

// The file of a sound: its relative path turned back into the file system's bytes, so that a name that
// is not UTF-8 is heard through the same file that plays it.
std::filesystem::path soundFile(const std::filesystem::path& folder, const std::string& rel) {
    return folder / fileNameBytes(rel);
}

// The documents of `items` (the folder joined with each relative path), on any thread; cancellation
// checked before every item.
std::vector<Document> documentsFor(const std::vector<Item>& items, const std::filesystem::path& folder,
                                   const std::stop_token& stop) {
    std::vector<Document> documents;
    documents.reserve(items.size());
    for (const Item& item : items) {
        if (stop.stop_requested()) {
            throw CancellationError();
        }
        documents.push_back(Document{item.id, soundFile(folder, item.rel)});
    }
    return documents;
}

// The items behind a document list being built, as they are now: none when they are gone.
struct ItemsNow {
    const std::vector<Item>* items = nullptr;
    std::int64_t revision = 0;
};

// The documents of the items `source` gives, on the calling task's executor, starting over when the
// items' revision changes between two slices.
Task<std::vector<Document>> documentsOf(std::function<std::optional<ItemsNow>()> source,
                                        std::filesystem::path folder) {
    std::vector<Document> documents;
    std::size_t next = 0;
    std::optional<std::int64_t> revision;
    for (;;) {
        const std::stop_token stop = co_await currentStopToken();
        const std::optional<ItemsNow> now = source();
        if (!now) {
            throw CancellationError();
        }
        if (revision != now->revision) {
            documents.clear();
            next = 0;
            revision = now->revision;
        }
        const std::vector<Item>& items = *now->items;
        documents.reserve(items.size());
        const std::size_t end = next == 0 ? std::min<std::size_t>(1, items.size())
                                          : std::min(items.size(), next + AnalysisTasks::kDocumentsPerSlice);
        for (; next < end; ++next) {
            if (stop.stop_requested()) {
                throw CancellationError();
            }
            documents.push_back(Document{items[next].id, soundFile(folder, items[next].rel)});
        }
        if (next >= items.size()) {
            co_return documents;
        }
        co_await yieldNow();
    }
}

} // namespace

// ---- Texts ----------------------------------------------------------------------------------------------

std::string AnalysisTasks::progressStatus(std::int64_t done, std::int64_t total, std::int64_t unreadable) {
    std::string text = "Analyzed " + formatDecimal(done) + " of " + formatDecimal(total) + " sounds";
    if (unreadable > 0) {
        text += " · " + std::to_string(unreadable) + " unreadable";
    }
    return text;
}

std::string AnalysisTasks::completedStatus(std::int64_t unreadable) {
    std::string text = kAllAnalyzed;
    if (unreadable > 0) {
        text += " · " + std::to_string(unreadable) + " could not be read";
    }
    return text;
}

std::vector<std::string> AnalysisTasks::completedDetails(std::int64_t documents, std::int64_t unreadable,
                                                         const std::vector<std::string>& unreadableNames) {
    std::vector<std::string> details{"Analyzed " + formatCounted(documents, "sound", "sounds")};
    if (unreadable > 0) {
        details.push_back(formatCounted(unreadable, "sound", "sounds") + " could not be read");
        const std::size_t named = std::min(unreadableNames.size(), kUnreadableNameLimit);
        details.insert(details.end(), unreadableNames.begin(),
                       unreadableNames.begin() + static_cast<std::ptrdiff_t>(named));
        if (static_cast<std::int64_t>(named) < unreadable && named > 0) {
            details.push_back("… and " + formatDecimal(unreadable - static_cast<std::int64_t>(named)) + " more");
        }
    }
    details.emplace_back(kSearchReady);
    return details;
}

std::string AnalysisTasks::taggedDetail(std::int64_t tagged) {
    return "Tagged " + formatCounted(tagged, "sound", "sounds") + " by how they sound";
}

// ---- Measuring and tagging ----------------------------------------------------------------------------

Task<void> AnalysisTasks::runSoundAnalysis(std::weak_ptr<LibraryModelContext> weakModel,
                                           std::filesystem::path folder, AnalysisWorkers workers) {
    const std::stop_token stop = co_await currentStopToken();
    MainQueue* queue = nullptr;
    std::optional<std::filesystem::path> measurementsCache;
    std::optional<std::filesystem::path> classesCache;
    TaggingModel::Options tagging;
    {
        const auto model = weakModel.lock();
        if (!model || model->isShuttingDown()) {
            co_return;
        }
        queue = &model->mainQueue();
        measurementsCache = model->libraryStore().measurementsCacheURL();
        classesCache = model->libraryStore().classesCacheURL();
        // The pair that searches by sound tags the sounds too.
        const std::shared_ptr<NativeAudioSearch>& index = model->audioSearch();
        tagging.pair = index->directory();
        tagging.pairIdentity = index->modelIdentity();
    }
    if (!workers.measure) {
        workers.measure = [](const std::filesystem::path& file) { return AcousticProfile::read(file); };
    }
    if (!workers.classify) {
        // The measured classifier is cheap: a sound it gives no classes keeps no entry and is heard again
        // by the next pass.
        workers.classify = [](const std::filesystem::path& file) { return SoundClassifier::classify(file); };
    }
    Executor& background = workers.background != nullptr ? *workers.background : utilityPool();
    tagging.labels = workers.pairLabels;
    tagging.measured = workers.classify;
    tagging.load = workers.loadPair;
    auto cachedRun = [&](std::optional<std::filesystem::path> cache, const char* id, const char* title,
                         std::string madeBy = {}) {
        return CachedAnalysisRun{folder,
                                 std::move(cache),
                                 activityProgress(weakModel, *queue, id, title),
                                 workers.width > 0 ? workers.width : LibraryStore::analysisWorkers(),
                                 workers.workers,
                                 workers.background,
                                 std::move(madeBy)};
    };

    bool failed = false;
    bool cancelled = false;
    std::string failure;
    try {
        // Measuring.
        // Each run is made first and then awaited (no temporaries inside an awaited expression).
        Task<CachedAnalysisResults> measuring = runCachedAnalysis<AcousticProfile>(
            cachedRun(measurementsCache, kMeasureActivity, kMeasureTitle), workers.measure,
            [](const AcousticProfile& profile) { return AnalysisCaches::measurementEntry(profile); });
        CachedAnalysisResults measured = co_await std::move(measuring);
        // The run's progress reaches the main queue as posted work: let it land before the activity ends
        // (a run that finished without waiting would otherwise end it before it was begun).
        co_await yieldNow();
        {
            const auto model = weakModel.lock();
            if (!model || model->isShuttingDown()) {
                co_return;
            }
            model->activityCenter().finish(kMeasureActivity, kMeasured, true);
            if (stop.stop_requested() || !folderUnchanged(*model, folder)) {
                co_return;
            }
        }
        auto decodeMeasurements = [measured = std::move(measured)] {
            Measurements decoded;
            decoded.reserve(measured.size());
            for (const auto& [id, payload] : measured) {
                decoded.emplace(id, decodeSearchMeasurement(payload));
            }
            return decoded;
        };
        Measurements measurements = co_await runOn(background, std::move(decodeMeasurements));
        {
            const auto model = weakModel.lock();
            if (!model || model->isShuttingDown() || stop.stop_requested() ||
                !folderUnchanged(*model, folder)) {
                co_return;
            }
            model->content().measurements = std::move(measurements);
            model->raiseListRevision();
            model->raiseSearchMetadataRevision();
            if (!model->query().empty()) {
                model->notifyChange();
            }
        }

        // Tagging with the pair that searches by sound: a sound the index has embedded is tagged from its
        // first window without running the audio tower again, so a running indexing run is let finish
        // first (paused or stopped, it ends too); whatever it has not embedded the pair hears itself.
        bool pairFolder = false;
        if (tagging.pair) {
            // It looks at the folder: in the background.
            auto look = [folder = *tagging.pair] { return NativeAudioSearch::isHubFolder(folder); };
            pairFolder = co_await runOn(background, std::move(look));
        }
        if (pairFolder) {
            Job<void> indexing;
            std::shared_ptr<NativeAudioSearch> index;
            {
                const auto model = weakModel.lock();
                if (!model || model->isShuttingDown()) {
                    co_return;
                }
                if (model->content().audioIndexing) {
                    indexing = model->content().audioIndexTask;
                }
                index = model->audioSearch();
            }
            co_await EndedOrStopped(std::move(indexing), stop);
            if (stop.stop_requested()) {
                throw CancellationError();
            }
            Task<std::shared_ptr<const NativeAudioSearch::FirstWindows>> reading = index->firstWindows();
            std::shared_ptr<const NativeAudioSearch::FirstWindows> windows = co_await std::move(reading);
            if (windows->size() > 0 && windows->modelIdentity() == tagging.pairIdentity) {
                tagging.firstWindow = [windows](const std::filesystem::path& file) { return windows->of(file); };
            }
        }

        // Tagging. The model is made in the background (it looks at the pair's folder) and let go there
        // once the run is over: a loaded pair is hundreds of megabytes.
        auto makeTagger = [options = std::move(tagging)]() mutable {
            return std::make_shared<TaggingModel>(std::move(options));
        };
        std::shared_ptr<TaggingModel> tagger = co_await runOn(background, std::move(makeTagger));
        CachedAnalysisResults classified;
        {
            const DroppedOnPool<TaggingModel> dropTagger(tagger);
            Task<CachedAnalysisResults> tagRun = runCachedAnalysis<TaggingModel::Made>(
                cachedRun(classesCache, kListenActivity, kListenTitle, tagger->model()),
                [tagger](const std::filesystem::path& file) { return tagger->classify(file); },
                [](const TaggingModel::Made& made) { return made.classes.propertyList(); },
                [](const TaggingModel::Made& made) { return made.model; });
            classified = co_await std::move(tagRun);
        }
        co_await yieldNow();
        {
            const auto model = weakModel.lock();
            if (!model || model->isShuttingDown()) {
                co_return;
            }
            // A sound heard without classes has an entry (so that it is not heard again) but no tags.
            const auto tagged = std::count_if(classified.begin(), classified.end(),
                                              [](const auto& entry) { return !entry.second.empty(); });
            model->activityCenter().finish(kListenActivity, kTagged, true,
                                           {taggedDetail(static_cast<std::int64_t>(tagged))});
            if (stop.stop_requested() || !folderUnchanged(*model, folder)) {
                co_return;
            }
        }
        // An entry without classes (the sound was heard and no label reached the cut) is a sound with no
        // classes, like one the cache does not name.
        auto decodeClasses = [classified = std::move(classified)] {
            ClassesByID decoded;
            decoded.reserve(classified.size());
            for (const auto& [id, payload] : classified) {
                if (auto classes = SoundClasses::fromPropertyList(payload)) {
                    decoded.emplace(id, std::move(*classes));
                }
            }
            return decoded;
        };
        ClassesByID classes = co_await runOn(background, std::move(decodeClasses));
        const auto model = weakModel.lock();
        if (!model || model->isShuttingDown() || stop.stop_requested() || !folderUnchanged(*model, folder)) {
            co_return;
        }
        LibraryContent& content = model->content();
        model->libraryPools().soundClasses = classes;
        content.soundClasses = std::move(classes);
        content.resetAutomaticPools();
        model->notifyChange();
        // The previous classes are gone: their memory goes back once the window is quiet.
        requestHeapTrim();
        co_return;
    } catch (const CancellationError&) {
        cancelled = true;
    } catch (const std::exception& error) {
        failed = true;
        failure = error.what();
    }
    if (!cancelled && !failed) {
        co_return;
    }
    const auto model = weakModel.lock();
    if (!model || model->isShuttingDown()) {
        co_return;
    }
    NativeActivityCenter& center = model->activityCenter();
    center.cancel(kMeasureActivity);
    center.cancel(kListenActivity);
    model->forgetAnalyzedSignature();
    if (failed) {
        logDiagnostic(kDiagnosticPrefix + failure, false);
    }
}

// ---- The audio index -------------------------------------------------------------------------------------

Task<std::vector<Document>> AnalysisTasks::audioDocuments(std::shared_ptr<const std::vector<Item>> items,
                                                          std::filesystem::path folder) {
    auto source = [items]() -> std::optional<ItemsNow> { return ItemsNow{items.get(), 0}; };
    return documentsOf(std::move(source), std::move(folder));
}

Task<std::set<std::string>> AnalysisTasks::analyzedSoundIDs(std::shared_ptr<const std::vector<Item>> items,
                                                            std::filesystem::path folder,
                                                            std::shared_ptr<NativeAudioSearch> index) {
    std::vector<Document> documents;
    documents.reserve(items->size());
    for (const Item& item : *items) {
        documents.push_back(Document{item.id, soundFile(folder, item.rel)});
    }
    Task<void> restoring = index->restoreCache();
    co_await std::move(restoring);
    Task<std::set<std::string>> checking = index->currentDocumentIDs(std::move(documents));
    co_return co_await std::move(checking);
}

NativeAudioSearch::ProgressHandler
AnalysisTasks::reportAnalysisProgress(std::weak_ptr<LibraryModelContext> weakModel, std::int64_t generation,
                                      MainQueue& queue) {
    return [weakModel = std::move(weakModel), generation,
            queue = &queue](NativeAudioSearch::IndexProgress report) {
        if (report.done % kProgressEvery == 0 || report.done == report.total) {
            queue->post([weakModel, generation, report] {
                const auto model = weakModel.lock();
                if (!model || model->isShuttingDown() ||
                    model->content().audioIndexGeneration() != generation) {
                    return;
                }
                LibrarySmartSearch& smart = model->smartSearch();
                smart.setAudioIndexSkipped(report.failed);
                smart.setAudioIndexStatus(progressStatus(report.done, report.total, report.failed));
                model->activityCenter().progress(LibrarySmartSearch::kAudioActivity, report.done,
                                                 report.total);
                model->notifyChange();
            });
        }
        return finished();
    };
}

Task<std::set<std::string>> AnalysisTasks::runAudioRestore(std::weak_ptr<LibraryModelContext> weakModel,
                                                           std::filesystem::path folder,
                                                           Executor* background) {
    std::shared_ptr<NativeAudioSearch> index;
    std::optional<FolderAccessScope> access;
    {
        const auto model = weakModel.lock();
        if (!model || model->isShuttingDown()) {
            throw CancellationError();
        }
        access = accessFolder(*model);
        index = model->audioSearch();
    }
    // The documents of the library's item list, built in the background from the list itself (which
    // never changes once made) rather than on the main thread: a quarter of a million paths made and
    // freed there held up the window. Built again when the library changed meanwhile.
    std::vector<Document> documents;
    for (;;) {
        SharedLibraryItems items;
        std::int64_t revision = 0;
        {
            const auto model = weakModel.lock();
            if (!model || model->isShuttingDown()) {
                throw CancellationError();
            }
            items = model->content().sharedItems();
            revision = model->content().libraryRevision();
        }
        const std::stop_token stop = co_await currentStopToken();
        auto build = [items = std::move(items), folder, stop] {
            return items != nullptr ? documentsFor(items->items(), folder, stop) : std::vector<Document>();
        };
        documents = co_await runOn(background != nullptr ? *background : utilityPool(), std::move(build));
        const auto model = weakModel.lock();
        if (!model || model->isShuttingDown()) {
            throw CancellationError();
        }
        if (model->content().libraryRevision() == revision) {
            break;
        }
    }
    Task<void> restoring = index->restoreCache();
    co_await std::move(restoring);
    Task<std::set<std::string>> checking = index->currentDocumentIDs(std::move(documents));
    co_return co_await std::move(checking);
}

Task<void> AnalysisTasks::runAudioAnalysis(std::weak_ptr<LibraryModelContext> weakModel,
                                           std::filesystem::path folder, std::int64_t generation,
                                           std::shared_ptr<const std::vector<Item>> items,
                                           Executor* background) {
    const DroppedOnPool<const std::vector<Item>> dropItems(items);
    std::shared_ptr<NativeAudioSearch> index;
    std::optional<FolderAccessScope> access;
    MainQueue* queue = nullptr;
    {
        const auto model = weakModel.lock();
        if (!model) {
            co_return;
        }
        access = accessFolder(*model);
        index = model->audioSearch();
        queue = &model->mainQueue();
    }

    enum class Ending { completed, cancelled, failed };
    Ending ending = Ending::completed;
    std::string failure;
    std::int64_t documentCount = 0;
    try {
        // Built in the background, as the restore builds them: not a quarter of a million paths made on
        // the main thread.
        const std::stop_token stop = co_await currentStopToken();
        auto build = [items, folder, stop] { return documentsFor(*items, folder, stop); };
        std::vector<Document> documents =
            co_await runOn(background != nullptr ? *background : utilityPool(), std::move(build));
        documentCount = static_cast<std::int64_t>(documents.size());
        Task<void> indexing = index->indexDocuments(std::move(documents),
                                                    reportAnalysisProgress(weakModel, generation, *queue));
        co_await std::move(indexing);
        co_await checkCancellation();
    } catch (const CancellationError&) {
        ending = Ending::cancelled;
    } catch (const std::exception& error) {
        ending = Ending::failed;
        failure = error.what();
    }
    // Progress reports still posted to the main queue land before the ending.
    co_await yieldNow();

    Job<std::set<std::string>> analysed;
    {
        const auto model = weakModel.lock();
        if (!model) {
            co_return;
        }
        LibraryContent& content = model->content();
        LibrarySmartSearch& smart = model->smartSearch();
        NativeActivityCenter& center = model->activityCenter();
        const bool current = content.audioIndexGeneration() == generation && !model->isShuttingDown();
        switch (ending) {
        case Ending::cancelled:
            if (current) {
                smart.setAudioIndexStatus(LibrarySmartSearch::kAnalysisPaused);
                center.cancel(LibrarySmartSearch::kAudioActivity);
            }
            break;
        case Ending::failed:
            if (current) {
                smart.setAudioIndexStatus(failure);
                center.finish(LibrarySmartSearch::kAudioActivity, failure, false);
            }
            break;
        case Ending::completed:
            // Not compared with the generation (a completed run's records are there), but nothing
            // changes once the model is shutting down. The current run ends once the sounds it could
            // not read are known by name, below.
            if (!model->isShuttingDown() && !current) {
                const std::string status = completedStatus(smart.audioIndexSkipped());
                smart.setAudioIndexStatus(status);
                center.finish(LibrarySmartSearch::kAudioActivity, status, true,
                              completedDetails(documentCount, smart.audioIndexSkipped()));
            }
            break;
        }
        if (!current) {
            co_return;
        }
        content.audioIndexing = false;
        content.audioIndexTask = Job<void>();
        // The sounds analysed are those of the index that answers now: a run on a pair that was found
        // not to load leaves the set to the model that took its place.
        analysed = spawn(background != nullptr ? *background : utilityPool(),
                         analyzedSoundIDs(items, folder, model->audioSearch()));
    }
    std::set<std::string> ids;
    // A named awaiter: GCC 12 destroys a temporary one twice.
    Unlinked<std::set<std::string>> computation{analysed};
    bool analysedKnown = false;
    try {
        ids = co_await computation;
        analysedKnown = true;
    } catch (const std::exception&) {
        ids.clear(); // nothing counts as analysed when the set cannot be computed
    }
    // The sounds the run could not read are the ones it left without a current record; named, so that
    // the person can fix or remove them (found in the background: a whole library's list).
    std::optional<std::vector<std::string>> names;
    std::set<std::string> unreadIDs;
    if (ending == Ending::completed && analysedKnown) {
        auto unread = [items, &ids, &unreadIDs] {
            std::vector<std::string> rels;
            for (const Item& item : *items) {
                if (!ids.contains(item.id)) {
                    rels.push_back(item.rel);
                    unreadIDs.insert(item.id);
                }
            }
            return rels;
        };
        names = co_await runOn(background != nullptr ? *background : utilityPool(), std::move(unread));
    }
    const auto model = weakModel.lock();
    if (!model || model->isShuttingDown()) {
        co_return;
    }
    if (ending == Ending::completed) {
        // Without the set, only their count is known.
        LibrarySmartSearch& smart = model->smartSearch();
        const std::int64_t unreadable =
            names ? static_cast<std::int64_t>(names->size()) : static_cast<std::int64_t>(smart.audioIndexSkipped());
        // Sounds that could not be read are told however quick the run, once, and again when others
        // join them (as the scan tells them); the log keeps their names.
        bool tell = false;
        if (names) {
            const std::set<std::string> told(smart.unreadableTold().begin(), smart.unreadableTold().end());
            tell = std::any_of(names->begin(), names->end(),
                               [&told](const std::string& rel) { return !told.contains(rel); });
            smart.setUnreadableTold(*names);
        }
        const std::string status = completedStatus(unreadable);
        smart.setAudioIndexStatus(status);
        model->activityCenter().finish(LibrarySmartSearch::kAudioActivity, status, true,
                                       completedDetails(documentCount, unreadable,
                                                        names ? *names : std::vector<std::string>()),
                                       tell);
    }
    if (model->content().audioIndexGeneration() != generation) {
        co_return;
    }
    // What this run could not read is done with as much as what it analysed (a run that did not
    // complete leaves the last complete run's account).
    if (ending == Ending::completed && analysedKnown) {
        model->content().audioUnreadableIDs = std::move(unreadIDs);
    }
    model->smartSearch().replaceAnalysedSet(std::move(ids));
}

// ---- Similar sounds ---------------------------------------------------------------------------------------

Task<std::optional<std::vector<std::string>>>
AnalysisTasks::runSimilarSearch(std::weak_ptr<LibraryModelContext> weakModel, Item item,
                                SharedSoundIDs indexed, std::shared_ptr<NativeAudioSearch> index,
                                std::optional<std::filesystem::path> folder) {
    if (!index) {
        co_return std::nullopt;
    }
    if (!indexed->contains(item.id) && !indexed->empty() && folder) {
        std::optional<FolderAccessScope> access;
        std::optional<std::filesystem::path> file;
        {
            const auto model = weakModel.lock();
            if (!model || model->isShuttingDown()) {
                throw CancellationError();
            }
            access = accessFolder(*model);
            file = LibraryStore::fileInside(*folder, item.rel);
        }
        bool analysedNow = false;
        if (file) {
            try {
                Task<void> analysing = index->indexDocument(Document{item.id, *file});
                co_await std::move(analysing);
                analysedNow = true;
            } catch (const CancellationError&) {
                throw;
            } catch (const std::exception&) {
                // Not analysable now: the list falls back to what the classifier heard.
            }
        }
        access.reset();
        if (analysedNow) {
            indexed = indexed->adding(item.id);
            const auto model = weakModel.lock();
            if (!model || model->isShuttingDown()) {
                throw CancellationError();
            }
            model->content().audioValidIDs.insert(item.id);
        }
    }
    if (!indexed->contains(item.id)) {
        co_return std::nullopt;
    }
    std::vector<NativeAudioSearch::ScoredKey> scored;
    try {
        Task<std::vector<NativeAudioSearch::ScoredKey>> closest =
            index->similarSounds(item.id, NativeAudioSearch::SharedScope(indexed));
        scored = co_await std::move(closest);
    } catch (const CancellationError&) {
        throw;
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
    std::vector<std::string> ranking;
    ranking.reserve(scored.size());
    for (auto& [id, score] : scored) {
        ranking.push_back(std::move(id));
    }
    co_return ranking;
}

} // namespace zav
