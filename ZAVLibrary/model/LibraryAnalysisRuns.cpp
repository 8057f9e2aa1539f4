// Audio analysis as the user and the library see it: the rule that starts a run by itself, pausing and
// resuming, the analysed set a run leaves behind, and leaving a similar-sounds list.

#include "model/LibrarySmartSearch.h"

#include "model/LibraryContent.h"
#include "model/LibraryModelContext.h"
#include "model/LibraryPools.h"
#include "model/LibrarySearch.h"
#include "storage/app/NativeActivityCenter.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace zav {

std::optional<Job<void>> LibrarySmartSearch::startAnalysisIfNeeded(std::size_t documents) {
    const LibraryContent& content = model_.content();
    if (!model_.listensAutomatically() || content.audioIndexing || listeningPausedByUser_ ||
        model_.isShuttingDown() || documents == 0 || content.audioValidIDs.size() >= documents) {
        return std::nullopt;
    }
    return startAudioAnalysis();
}

std::optional<Job<void>> LibrarySmartSearch::toggleAnalysis() {
    LibraryContent& content = model_.content();
    if (content.audioIndexing) {
        listeningPausedByUser_ = true;
        // The run ends as "Analysis paused" at its next check.
        Job<void> task = content.audioIndexTask;
        task.cancel();
        return task;
    }
    listeningPausedByUser_ = false;
    // Every sound analysed: a run would find nothing to do and end without a word, so say so instead.
    if (!content.items().empty() && content.audioValidIDs.size() == content.items().size()) {
        model_.activityCenter().postNotice(kAllAlreadyAnalyzed, NativeActivityCenter::LogEntry::Outcome::done);
        return std::nullopt;
    }
    return startAudioAnalysis();
}

std::size_t LibrarySmartSearch::analysisDoneCount() const {
    const LibraryContent& content = model_.content();
    std::size_t done = content.audioValidIDs.size();
    for (const std::string& id : content.audioUnreadableIDs) {
        if (!content.audioValidIDs.contains(id) && content.byID().find(id) != nullptr) {
            ++done;
        }
    }
    return std::min(done, content.items().size());
}

void LibrarySmartSearch::replaceAnalysedSet(std::set<std::string> ids) {
    LibraryContent& content = model_.content();
    content.audioValidIDs = std::move(ids);
    content.raiseAudioIndexGeneration();
    model_.libraryPools().startPoolAffinity();
    audioSimilarResult_.reset();
    semanticRequest_.clear();
    model_.librarySearch().raiseSearchRevision();
    const std::string& filter = model_.filter();
    if (filter.starts_with(kSimilarPrefix)) {
        const std::string_view id = std::string_view(filter).substr(std::string_view(kSimilarPrefix).size());
        if (const auto* item = content.byID().find(id)) {
            showSimilarSounds(LibrarySnapshot::Item(*item), false);
        }
    }
    model_.notifyChange();
}

void LibrarySmartSearch::audioIndexReplaced() {
    LibraryContent& content = model_.content();
    if (model_.isShuttingDown()) {
        return;
    }
    content.audioRestoreStamp.reset();
    if (content.audioIndexing) {
        return;
    }
    if (!content.audioValidIDs.empty()) {
        audioIndexStatus_ = kNotAnalyzed;
        replaceAnalysedSet({});
    }
    (void)restoreAudioSearch();
}

std::optional<LibrarySmartSearch::SimilarityReturn> LibrarySmartSearch::leaveSimilarSounds() {
    LibraryContent& content = model_.content();
    content.similarTask.cancel();
    content.similarLoading = false;
    similarStatus_.clear();
    audioSimilarResult_.reset();
    return std::exchange(similarityReturn_, std::nullopt);
}

} // namespace zav
