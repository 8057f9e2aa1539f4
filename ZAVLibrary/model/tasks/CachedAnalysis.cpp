/*
 * Sorts a folder's sound files into those whose cached entry still holds and those needing
 * analysis, and later decides whether the cache file is rewritten. The run calls `plan` before any
 * worker starts, adds each new result to `plan.entries`, then hands the same plan to
 * `writeIfNeeded`.
 */
#include "model/tasks/CachedAnalysis.h"

#include "platform/Failure.h"

#include <dirent.h>

namespace zav::cached_analysis {

namespace {

// Whether the folder can be listed now (it exists, is a folder and opens).
bool canList(const std::filesystem::path& folder) {
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) {
        return false;
    }
    ::closedir(listing);
    return true;
}

} // namespace

CachedAnalysisPlan plan(const std::filesystem::path& folder,
                        const std::optional<std::filesystem::path>& cacheFile, const std::stop_token& stop,
                        const std::string& model) {
    if (stop.stop_requested()) {
        throw CancellationError();
    }
    if (!canList(folder)) {
        throw Failure("The library folder could not be read. Check its source folder.");
    }
    std::vector<ListedAudioFile> files = AnalysisCaches::listAudioFiles(folder, stop);
    AnalysisEntries stored;
    if (cacheFile) {
        stored = AnalysisCaches::readAnalysisCache(*cacheFile, folder);
    }
    CachedAnalysisPlan plan;
    plan.entriesRead = stored.size();
    for (ListedAudioFile& file : files) {
        const auto found = stored.find(file.id);
        // An entry that fails one of these tests stays out of `plan.entries`, so if the worker
        // then gives no result for the file, the old entry is gone from the next write.
        if (found != stored.end() && found->second.signature == file.signature &&
            found->second.payload.is_object() && found->second.model == model) {
            // The payload is copied before the next line moves the entry away; swapping the two
            // would store an emptied result.
            plan.results.emplace(file.id, found->second.payload);
            plan.entries.emplace(file.id, std::move(found->second));
            stored.erase(found);
        } else {
            plan.toAnalyse.push_back(std::move(file));
        }
    }
    return plan;
}

bool writeIfNeeded(const CachedAnalysisRun& run, const CachedAnalysisPlan& plan, bool changed) {
    // Without changes `entries` holds only reused ones, so equal sizes mean nothing was dropped:
    // 10 read and 8 reused still writes.
    if (!run.cacheFile || (!changed && plan.entries.size() == plan.entriesRead)) {
        return false;
    }
    AnalysisCaches::writeAnalysisCache(plan.entries, run.folder, *run.cacheFile);
    return true;
}

} // namespace zav::cached_analysis
