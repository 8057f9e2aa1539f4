/*
 * Hands the model's background work to the functions and helper objects that do it, and carries
 * out file imports itself. The analysis, import and drag bodies get a weak context instead of the
 * model reference, so one that starts or resumes late can find the model gone and end quietly. An
 * import holds the model only in two short stretches: before the copy, to reach the store, and
 * after it, to report the outcome and ask for a rescan.
 */
#include "model/tasks/NativeModelTasks.h"

#include "model/LibraryContent.h"
#include "model/LibraryModelContext.h"
#include "model/LibrarySending.h"
#include "model/NativeEditorDestination.h"
#include "model/tasks/ContentDigests.h"
#include "model/tasks/FolderPoolIndex.h"
#include "platform/Diagnostics.h"
#include "platform/NumberFormat.h"
#include "storage/app/NativeActivityCenter.h"
#include "storage/library/LibraryStore.h"

#include <algorithm>
#include <exception>

#include <utility>

namespace zav {

// `model` is kept as a plain reference and also handed to both helpers, so it must outlive this
// object.
NativeModelTasks::NativeModelTasks(LibraryModelContext& model, AnalysisWorkers workers,
                                   PreviewFolders previewFolders, SendingServices sending)
    : model_(model)
    , workers_(std::move(workers))
    , previews_(std::make_unique<PreviewTasks>(model, std::move(previewFolders)))
    , sending_(std::make_unique<SendingTasks>(model, std::move(sending))) {}

std::unique_ptr<LibraryModelTasks> NativeModelTasks::make(LibraryModelContext& model) {
    return std::make_unique<NativeModelTasks>(model);
}

std::unique_ptr<LibraryModelTasks> NativeModelTasks::make(LibraryModelContext& model, AnalysisWorkers workers) {
    return std::make_unique<NativeModelTasks>(model, std::move(workers));
}

std::unique_ptr<LibraryModelTasks> NativeModelTasks::make(LibraryModelContext& model,
                                                          PreviewFolders previewFolders) {
    return std::make_unique<NativeModelTasks>(model, AnalysisWorkers{}, std::move(previewFolders));
}

std::unique_ptr<LibraryModelTasks> NativeModelTasks::make(LibraryModelContext& model, SendingServices sending) {
    return std::make_unique<NativeModelTasks>(model, AnalysisWorkers{}, PreviewFolders{}, std::move(sending));
}

Task<void> NativeModelTasks::preparePreview(PreviewRequest request) {
    return previews_->preparePreview(std::move(request));
}

Task<std::optional<PeakSnapshot>> NativeModelTasks::playbackWaveform(std::filesystem::path file) {
    return previews_->playbackWaveform(std::move(file));
}

NativeFolderPoolIndex NativeModelTasks::buildFolderPoolIndex(std::string rootName,
                                                             std::span<const LibrarySnapshot::Item> items) {
    // The `zav::` is needed: inside the class the bare name finds this member first, and the call
    // would recurse without end.
    return zav::buildFolderPoolIndex(std::move(rootName), items);
}

std::vector<DuplicateCandidate> NativeModelTasks::digestDuplicateCandidates(
    std::vector<DuplicateCandidate> candidates, const std::optional<std::filesystem::path>& libraryFolder,
    const std::unordered_map<std::string, std::string>& relativePathsByID) {
    // Qualified for the same reason as in `buildFolderPoolIndex`: the bare name would call this
    // member again.
    return zav::digestDuplicateCandidates(std::move(candidates), libraryFolder, relativePathsByID);
}

Task<void> NativeModelTasks::runDirectDrop(DirectDropRequest request) {
    return sending_->runDirectDrop(std::move(request));
}

Task<void> NativeModelTasks::prepareDragVariations(std::vector<LibrarySnapshot::Item> sounds,
                                                   std::vector<NativeDragRequest> requests) {
    return prepareSelectedVariations(model_.weakContext(), std::move(sounds), std::move(requests));
}

std::filesystem::path NativeModelTasks::exportPreparedEdit(const LibrarySnapshot::Item& sound,
                                                           const std::filesystem::path& render,
                                                           const NativeFXSettings& settings,
                                                           const std::optional<SoundRegion>& region) {
    return sending_->exportPreparedEdit(sound, render, settings, region);
}

std::string importedSoundsSentence(std::int64_t count) {
    // Only exactly 1 takes the singular, so an import that copied nothing reads "Imported 0
    // sounds".
    return "Imported " + formatDecimal(count) + (count == 1 ? " sound" : " sounds");
}

namespace {

// Lets a task finish an activity only while the center still lists it; the ids are compared one by
// one.
bool activityIsRunning(const NativeActivityCenter& center, const std::string& id) {
    return std::ranges::any_of(center.activities(),
                               [&id](const auto& activity) { return activity.id == id; });
}

// Holds the model weakly from the call on: the task may start after the model went away.
Task<void> importIntoLibrary(std::weak_ptr<LibraryModelContext> weakModel,
                             std::vector<std::filesystem::path> files) {
    static constexpr const char* kActivityID = "import";
    std::optional<std::string> failure;
    std::int64_t imported = 0;
    std::vector<std::filesystem::path> failed;
    {
        // The store is held for the copy: the model may go while it runs.
        std::shared_ptr<LibraryStore> store;
        // An optional, so that the task can be made while the model is held below and awaited
        // after it is released. Declared after `store`, it is destroyed before it, and the store
        // outlasts its own copy task.
        std::optional<Task<LibraryStore::ImportedFiles>> copy;
        {
            // The strong pointer ends with this block. Kept across the `co_await`, it would hold
            // the model alive for the whole copy.
            auto model = weakModel.lock();
            if (!model || model->isShuttingDown()) {
                co_return;
            }
            store = model->sharedLibraryStore();
            copy.emplace(store->importFiles(std::move(files), "Added"));
        }
        try {
            LibraryStore::ImportedFiles result = co_await std::move(*copy);
            imported = static_cast<std::int64_t>(result.relativePaths.size());
            failed = std::move(result.failed);
        } catch (const CancellationError&) {
            // A cancelled import is not a failure: it ends without a status, a finished activity
            // or a rescan.
            co_return;
        } catch (const std::exception& error) {
            // Only the text is kept here; it is reported further down, once the store has been let
            // go and the model found again.
            failure = error.what();
        }
    }
    // Locked afresh, since the model may have gone or begun to shut down during the copy. The
    // outcome is then dropped.
    auto model = weakModel.lock();
    if (!model || model->isShuttingDown()) {
        co_return;
    }
    NativeActivityCenter& center = model->activityCenter();
    // The copy as a whole threw, so there are no counts to report and no rescan is asked for on
    // this path.
    if (failure) {
        if (activityIsRunning(center, kActivityID)) {
            center.finish(kActivityID, *failure, false, {}, true);
        }
        model->setStatus(*failure);
        model->notifyChange();
        co_return;
    }
    const std::string sentence = importedSoundsSentence(imported);
    // The store goes on past a file it cannot copy; each one is a line of the self-check report.
    for (const auto& file : failed) {
        // The log gets the full path, while the activity's details below name only the file.
        logDiagnostic("Could not import " + file.string(), false);
    }
    model->setStatus(sentence);
    if (activityIsRunning(center, kActivityID)) {
        // Files that could not be copied are named; when none could, the import did not succeed.
        std::vector<std::string> details;
        for (const auto& file : failed) {
            details.push_back("Could not import " + file.filename().string());
        }
        // With 3 copied and 1 failed this is a success with one detail line; with 0 copied and 2
        // failed it is a failure. An import of no files at all, 0 and 0, still counts as a
        // success.
        center.finish(kActivityID, sentence, imported > 0 || failed.empty(), std::move(details), true);
    }
    model->scanLibrary(false);
}

} // namespace

Task<void> NativeModelTasks::runImport(std::vector<std::filesystem::path> files) {
    // The arguments are moved into the other coroutine's own frame, so the running import refers
    // to nothing in this object.
    return importIntoLibrary(model_.weakContext(), std::move(files));
}

Task<void> NativeModelTasks::runAnalysisPass(std::filesystem::path folder) {
    return AnalysisTasks::runSoundAnalysis(model_.weakContext(), std::move(folder), workers_);
}

Task<void> NativeModelTasks::runAudioAnalysis(std::filesystem::path folder, std::int64_t generation,
                                              std::shared_ptr<const std::vector<LibrarySnapshot::Item>> items) {
    // The item list is shared, not copied, and the pointer keeps it alive for as long as the
    // analysis runs. This pass and the restore take only the background worker, while
    // `runAnalysisPass` takes the whole set.
    return AnalysisTasks::runAudioAnalysis(model_.weakContext(), std::move(folder), generation, std::move(items),
                                           workers_.background);
}

Task<std::set<std::string>> NativeModelTasks::runAudioRestore(std::filesystem::path folder) {
    return AnalysisTasks::runAudioRestore(model_.weakContext(), std::move(folder), workers_.background);
}

Task<std::optional<std::vector<std::string>>>
NativeModelTasks::runSimilarSearch(LibrarySnapshot::Item item, SharedSoundIDs indexed,
                                   std::shared_ptr<NativeAudioSearch> audioSearch,
                                   std::optional<std::filesystem::path> folder) {
    return AnalysisTasks::runSimilarSearch(model_.weakContext(), std::move(item), std::move(indexed),
                                           std::move(audioSearch), std::move(folder));
}

} // namespace zav
