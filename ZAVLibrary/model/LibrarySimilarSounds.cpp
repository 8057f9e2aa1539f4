// Similar-sounds lists: turning the list into the sounds alike one sound, the search by sound behind it,
// and the rank map the result list orders by (by sound when there is a ranking, else by listening).

#include "model/LibrarySmartSearch.h"

#include "model/LibraryContent.h"
#include "model/LibraryModelContext.h"
#include "model/LibraryModelTasks.h"
#include "model/LibrarySearch.h"

#include <algorithm>

namespace zav {

// Marks the list as a similar-sounds list through the filter string, kSimilarPrefix plus the
// sound's id, from which similarRanks later reads the id back. showSimilarSounds stores an empty
// result for that id and spawns runSimilarSearch, which replaces it with ranks, or clears it when
// no ranking by sound came. While a result for the id exists, similarRanks returns it even when
// empty; without one it ranks by listening and caches that per library revision. An answer that
// arrives after the filter or the audio index generation changed is discarded.
void LibrarySmartSearch::showSimilarSounds(const LibrarySnapshot::Item& shown, bool navigate) {
    const LibrarySnapshot::Item item = shown; // the caller's item may live in the list this changes
    LibraryContent& content = model_.content();
    if (!model_.filter().starts_with(kSimilarPrefix)) {
        similarityReturn_ =
            SimilarityReturn{model_.query(), model_.filter(), model_.selectedIDs(), model_.selectedOrder()};
    }
    content.similarTask.cancel();
    model_.setQuery("");
    model_.setFilter(kSimilarPrefix + item.id);
    model_.clearSelection();
    audioSimilarResult_ = AudioSimilarResult{item.id, {}};
    content.similarLoading = true;
    similarStatus_ = "Finding sounds similar to " + model_.displayName(item) + "…";
    content.similarTask = spawn(
        model_.mainQueue(), runSimilarSearch(model_.weakContext(), this, item, content.audioValidIDs.shared(),
                                             content.audioIndexGeneration(), model_.libraryFolder()));
    LibrarySearch& search = model_.librarySearch();
    search.raiseSearchRevision();
    ++search.semanticVersion;
    if (navigate) {
        model_.notifySimilarNavigation();
    }
    model_.notifyChange();
}

Task<void> LibrarySmartSearch::runSimilarSearch(std::weak_ptr<LibraryModelContext> weakModel,
                                                LibrarySmartSearch* self, LibrarySnapshot::Item item,
                                                SharedSoundIDs indexed, std::int64_t generation,
                                                std::optional<std::filesystem::path> folder) {
    // The task is built under a strong reference but awaited after that reference is released, so
    // a long search does not keep the model alive.
    std::optional<Task<std::optional<std::vector<std::string>>>> body;
    {
        const auto model = weakModel.lock();
        if (!model || model->isShuttingDown()) {
            co_return;
        }
        body.emplace(
            self->tasks_.runSimilarSearch(item, std::move(indexed), model->audioSearch(), std::move(folder)));
    }
    std::optional<std::vector<std::string>> ranking;
    try {
        ranking = co_await std::move(*body);
    } catch (const CancellationError&) {
        co_return;
    } catch (const std::exception&) {
        ranking.reset(); // no ranking by sound: the list falls back to listening
    }
    const std::stop_token stop = co_await currentStopToken();
    const auto model = weakModel.lock();
    if (!model || stop.stop_requested() || model->isShuttingDown()) {
        co_return;
    }
    LibraryContent& content = model->content();
    // The similar-sounds filter may have moved to another sound, or the index may have changed,
    // during the wait. Such a late answer leaves even similarLoading alone, since that flag may
    // belong to a newer search.
    if (model->filter() != kSimilarPrefix + item.id || content.audioIndexGeneration() != generation) {
        co_return;
    }
    content.similarLoading = false;
    if (ranking) {
        Ranks ranks;
        int position = 0;
        for (const std::string& id : *ranking) {
            // The first occurrence of an id wins, yet the position still advances on a repeat: a,
            // b, a, c gives a=0, b=1, c=3. Ranks therefore keep their order but may have gaps.
            ranks.try_emplace(id, position++);
        }
        self->similarStatus_ = ranking->empty() ? std::string("No close audio matches found")
                                                : "Similar to: " + model->displayName(item);
        self->audioSimilarResult_ = AudioSimilarResult{item.id, std::move(ranks)};
    } else {
        // With no result stored, similarRanks falls through to the ranking by listening; dropping
        // the cache makes it compute that ranking afresh.
        self->audioSimilarResult_.reset();
        self->similarCache_.reset();
        self->similarStatus_ = "Similar by what the system heard · analyzing your sounds makes this closer";
    }
    LibrarySearch& search = model->librarySearch();
    search.raiseSearchRevision();
    ++search.semanticVersion;
    model->notifyChange();
}

LibrarySmartSearch::Ranks LibrarySmartSearch::similarRanks(const std::string& filter) {
    if (!filter.starts_with(kSimilarPrefix)) {
        return {};
    }
    const std::string id = filter.substr(std::string_view(kSimilarPrefix).size());
    const LibraryContent& content = model_.content();
    const LibrarySnapshot::Item* item = content.byID().find(id);
    // An id the index does not know is looked for in the items themselves before the ranks are
    // given up as empty.
    if (item == nullptr) {
        const auto& items = content.items();
        const auto found = std::find_if(items.begin(), items.end(),
                                        [&id](const LibrarySnapshot::Item& each) { return each.id == id; });
        if (found == items.end()) {
            return {};
        }
        item = &*found;
    }
    if (audioSimilarResult_ && audioSimilarResult_->id == id) {
        return audioSimilarResult_->ranks;
    }
    // Both the id and the library revision must match, because the cached positions were computed
    // from the items of that revision.
    if (similarCache_ && similarCache_->id == id && similarCache_->revision == content.libraryRevision()) {
        return similarCache_->ranks;
    }
    Ranks ranks;
    int position = 0;
    for (const auto& [index, score] :
         similarByListening(*item, content.items(), Listening{content.soundClasses, content.measurements},
                            kListeningLimit)) {
        ranks.try_emplace(content.items()[index].id, position++);
    }
    similarCache_ = SimilarCache{id, content.libraryRevision(), ranks};
    return ranks;
}

} // namespace zav
