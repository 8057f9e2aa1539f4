#pragma once

// The bodies of the library model's listening work: measuring and tagging the library's files through
// the cached runs, restoring the saved audio index, the audio analysis run with its progress and its
// three endings, and the search by sound behind a similar-sounds list.
//
// Every body holds the model weakly and runs on the model's main queue between its waits; the heavy work
// runs on the workers' executor and on the audio search index's own executor. After every wait a body
// first checks that the model still exists, then the counter or folder its result belongs to.

#include "model/SoundIDSet.h"
#include "model/tasks/TaggingModel.h"
#include "platform/Executor.h"
#include "platform/Task.h"
#include "search/NativeAudioSearch.h"
#include "storage/analysis/AcousticProfile.h"
#include "storage/analysis/SoundClasses.h"
#include "storage/library/LibrarySnapshot.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace zav {

class LibraryModelContext;
class MainQueue;

// What measuring and tagging run with. Empty members are the application's own.
struct AnalysisWorkers {
    // Measures one file; none when it cannot be measured. Default: `AcousticProfile::read`.
    std::function<std::optional<AcousticProfile>(const std::filesystem::path&)> measure;
    // The measured classifier: classifies one file; none when it could not be heard, empty classes when
    // it was heard and no label reached the cut. Default: `SoundClassifier::listen`. It tags unless the audio search index's model folder is a CLAP pair
    // that loads, whose zero-shot classes tag then (`TaggingModel`).
    std::function<std::optional<SoundClasses>(const std::filesystem::path&)> classify;
    // The labels a CLAP pair is asked about; empty: the shipped label list.
    std::vector<std::string> pairLabels;
    // Loads a CLAP pair; empty: `ClapSoundClassifier::load`.
    TaggingModel::Load loadPair;
    // Workers at once; 0: `LibraryStore::analysisWorkers()`.
    int width = 0;
    // Where the workers run; none: the shared pool at utility priority.
    Executor* workers = nullptr;
    // Where the cached runs list, merge and write, and where results are decoded and the analysed set
    // computed; none: the shared pool at utility priority.
    Executor* background = nullptr;
};

class AnalysisTasks {
public:
    static constexpr const char* kMeasureActivity = "measure";
    static constexpr const char* kMeasureTitle = "Measuring sounds…";
    static constexpr const char* kMeasured = "Sounds measured";
    static constexpr const char* kListenActivity = "listen";
    static constexpr const char* kListenTitle = "Analyzing sounds for tags…";
    static constexpr const char* kTagged = "Sounds tagged";
    static constexpr const char* kDiagnosticPrefix = "Native analysis: ";
    static constexpr const char* kAllAnalyzed = "All sounds analyzed";
    static constexpr const char* kSearchReady = "Search by description and similar sounds are ready";
    // The index's progress reaches the main queue every this many documents, and at the last.
    static constexpr int kProgressEvery = 8;
    // Building the documents gives the main queue back after the first and after every further 64.
    static constexpr std::size_t kDocumentsPerSlice = 64;

    // Measuring, then tagging, of the library in `folder` (whose access the caller holds): each a cached
    // run with its activity only when it has files to analyse (tagging with the `TaggingModel` of the
    // audio search index's model folder, made and let go off the main thread), the results published while the task
    // was not cancelled and the library's folder is still `folder`. A failure or cancellation cancels
    // both activities, forgets the analysed signature and, unless cancelled, writes the diagnostic line
    // "Native analysis: " and the error's sentence. Never throws.
    static Task<void> runSoundAnalysis(std::weak_ptr<LibraryModelContext> model, std::filesystem::path folder,
                                       AnalysisWorkers workers);

    // The ids of the library's sounds whose saved audio record is current (the index restored first),
    // the documents built on `background` (none: the shared pool at utility priority). Throws
    // `CancellationError`.
    static Task<std::set<std::string>> runAudioRestore(std::weak_ptr<LibraryModelContext> model,
                                                       std::filesystem::path folder,
                                                       Executor* background = nullptr);

    // One audio analysis run of generation `generation` over `items`: indexes what has no current
    // record, shows progress, ends completed, paused (cancelled) or failed, and leaves the analysed set
    // recomputed. Never throws.
    static Task<void> runAudioAnalysis(std::weak_ptr<LibraryModelContext> model, std::filesystem::path folder,
                                       std::int64_t generation,
                                       std::shared_ptr<const std::vector<LibrarySnapshot::Item>> items,
                                       Executor* background);

    // The sounds closest to `item` by sound among `indexed` (analysing `item` on the spot when some sound
    // is analysed and it is not), best first; none when there is no ranking by sound. Throws
    // `CancellationError`.
    static Task<std::optional<std::vector<std::string>>>
    runSimilarSearch(std::weak_ptr<LibraryModelContext> model, LibrarySnapshot::Item item,
                     SharedSoundIDs indexed, std::shared_ptr<NativeAudioSearch> audioSearch,
                     std::optional<std::filesystem::path> folder);

    // ---- Pieces ------------------------------------------------------------------------------------

    // The documents of `items` (the folder joined with each relative path), built on the calling task's
    // executor: cancellation checked before every item, the executor given back after the first and
    // after every further 64.
    static Task<std::vector<NativeAudioSearch::Document>>
    audioDocuments(std::shared_ptr<const std::vector<LibrarySnapshot::Item>> items,
                   std::filesystem::path folder);

    // The ids of `items` whose record in `index` is current (the index restored first). Throws only
    // `CancellationError`.
    static Task<std::set<std::string>>
    analyzedSoundIDs(std::shared_ptr<const std::vector<LibrarySnapshot::Item>> items,
                     std::filesystem::path folder, std::shared_ptr<NativeAudioSearch> index);

    // The index's progress function of run `generation`: it passes a report on only at a multiple of 8
    // (0 included) and at the end, and then posts to `queue`, holding the model weakly.
    static NativeAudioSearch::ProgressHandler reportAnalysisProgress(std::weak_ptr<LibraryModelContext> model,
                                                                     std::int64_t generation,
                                                                     MainQueue& queue);

    // The texts. Counts marked grouped use the locale's grouping.
    // "Analyzed 1,200 of 1,200 sounds" (grouped), with " · 3 unreadable" (plain) when any was.
    static std::string progressStatus(std::int64_t done, std::int64_t total, std::int64_t unreadable);
    // "All sounds analyzed", with " · 3 could not be read" (plain) when any was unreadable.
    static std::string completedStatus(std::int64_t unreadable);
    // "Analyzed 1 sound", then "3 sounds could not be read" when any was, followed by the relative path
    // of each of `unreadableNames` on its own line (at most 1,000, then "… and 2 more"), then the ready
    // sentence.
    static std::vector<std::string> completedDetails(std::int64_t documents, std::int64_t unreadable,
                                                     const std::vector<std::string>& unreadableNames = {});
    // "Tagged 1,234 sounds by how they sound" (grouped; "sound" for exactly 1).
    static std::string taggedDetail(std::int64_t tagged);
};

} // namespace zav
