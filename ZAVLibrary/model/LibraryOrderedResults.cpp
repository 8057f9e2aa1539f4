// The Explorer's plain result list: the sounds of the filter, narrowed by the query and put in the
// chosen order, made at once on every refresh.

#include "model/LibrarySearch.h"

#include "model/LibraryContent.h"
#include "model/LibraryModelContext.h"
#include "model/LibraryModelState.h"
#include "model/NativeStateValues.h"
#include "platform/LocalizedCompare.h"
#include "search/NativeMatchScoring.h"
#include "search/NativeSearchModel.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace zav {

namespace {

// The sounds a filter admits, with every lookup read once.
class FilterScope {
public:
    // An empty or unrecognised filter matches no branch, so the kind stays `all` and each sound is
    // admitted. The lookups are copied here once, which leaves `admits` with a set or map search
    // per sound instead of a call into the model.
    FilterScope(LibraryModelContext& model, LibrarySearch& search, const std::string& filter)
        : model_(model)
        , filter_(filter) {
        if (filter == "favorites") {
            kind_ = Kind::ids;
            ids_ = model.favoriteIDs();
        } else if (filter == "recent") {
            kind_ = Kind::ids;
            const auto recent = model.recentSoundIDs();
            // The set answers membership only and drops the recency order; `orderedResults`
            // restores that order from the list at its end.
            ids_.insert(recent.begin(), recent.end());
        } else if (filter == "selected") {
            kind_ = Kind::ids;
            ids_ = model.selectedIDs();
        } else if (filter.starts_with("tag:")) {
            kind_ = Kind::tag;
            tags_ = model.tagsBySound();
        } else if (filter.starts_with("folder:")) {
            kind_ = Kind::folder;
        } else if (filter.starts_with("pool:")) {
            kind_ = Kind::pool;
        } else if (filter.starts_with("similar:")) {
            kind_ = Kind::ids;
            for (const auto& [id, rank] : model.similarRanks(filter)) {
                ids_.insert(id);
            }
        } else if (filter.starts_with("project:")) {
            kind_ = Kind::ids;
            ids_ = search.projectMembers(filter);
        }
    }

    bool admits(const LibrarySnapshot::Item& item) const {
        switch (kind_) {
        case Kind::all:
            return true;
        case Kind::ids:
            return ids_.contains(item.id);
        case Kind::tag: {
            const auto found = tags_.find(item.id);
            if (found == tags_.end()) {
                return false;
            }
            // The view skips the four characters of "tag:", so "tag:rain" looks for "rain". The
            // whole tag must be equal: a sound tagged "rainy" is not admitted.
            const std::string_view tag = std::string_view(filter_).substr(4);
            return std::find(found->second.begin(), found->second.end(), tag) != found->second.end();
        }
        case Kind::folder:
            // Equality, not a prefix test: for "folder:Rain" a sound whose folder path comes out
            // as "Rain/Soft" is left out.
            return searchFolderPath(item.rel) == std::string_view(filter_).substr(7);
        case Kind::pool:
            // Unlike the other kinds, the pool is asked of the model for each sound, which is why
            // the scope keeps `model_`.
            return model_.poolID(item) == std::string_view(filter_).substr(5);
        }
        return true;
    }

private:
    enum class Kind { all, ids, tag, folder, pool };
    LibraryModelContext& model_;
    // A reference, so the caller's string must outlive the scope and stay unchanged while `admits`
    // is used.
    const std::string& filter_;
    Kind kind_ = Kind::all;
    std::set<std::string> ids_;
    std::map<std::string, std::vector<std::string>> tags_;
};

// Positions of ids in a list, the first occurrence counting.
std::map<std::string, int, std::less<>> positionsOf(const std::vector<std::string>& ids) {
    std::map<std::string, int, std::less<>> positions;
    for (std::size_t index = 0; index < ids.size(); ++index) {
        // `emplace` leaves an existing entry alone: for the ids a, b, a the result is a at 0 and b
        // at 1.
        positions.emplace(ids[index], static_cast<int>(index));
    }
    return positions;
}

} // namespace

bool LibrarySearch::precedesByOrderIndex(const LibrarySnapshot::Item& a, const LibrarySnapshot::Item& b,
                                         const std::map<std::string, int, std::less<>>& index) {
    const auto indexOf = [&index](const std::string& id) {
        const auto found = index.find(id);
        // An id without a position ranks behind the listed ones. Two such ids compare as equal, so
        // a stable sort leaves them in the order they had.
        return found == index.end() ? std::numeric_limits<int>::max() : found->second;
    };
    return indexOf(a.id) < indexOf(b.id);
}

bool LibrarySearch::precedesInSearchOrder(const LibrarySnapshot::Item& a, const LibrarySnapshot::Item& b,
                                          std::string_view sortKey,
                                          const std::unordered_map<std::string, int>& scores) const {
    if (sortKey == "relevance" && !scores.empty()) {
        const auto scoreOf = [&scores](const std::string& id) {
            const auto found = scores.find(id);
            // A sound without a score counts as 0 and falls behind any sound with a positive
            // score.
            return found == scores.end() ? 0 : found->second;
        };
        const int left = scoreOf(a.id);
        const int right = scoreOf(b.id);
        if (left != right) {
            return left > right;
        }
    }
    const int names = localizedStandardCompare(model_.displayName(a), model_.displayName(b));
    if (names != 0) {
        // "za" turns round the names only; sounds with equal names still go by ascending id.
        return sortKey == "za" ? names > 0 : names < 0;
    }
    return a.id < b.id;
}

// With an empty query the stored sort key is not read, and the sounds keep the order of the
// model's list unless the filter is "similar:" or "recent". A given search is used as it is,
// without comparing it with the model's query, so the caller must pass one made for that query.
std::vector<LibrarySnapshot::Item> LibrarySearch::orderedResults(const NativeSearch* givenSearch) {
    const std::string filter = model_.filter();
    const std::string query = model_.query();
    const std::vector<LibrarySnapshot::Item>& items = model_.content().items();

    // Pointers into the model's own list, so that filtering and sorting move no items. They hold
    // only while that list is unchanged, that is, until the copies at the end are made.
    std::vector<const LibrarySnapshot::Item*> kept;
    kept.reserve(items.size());
    {
        const FilterScope scope(model_, *this, filter);
        for (const auto& item : items) {
            if (scope.admits(item)) {
                kept.push_back(&item);
            }
        }
    }

    if (!query.empty()) {
        std::optional<NativeSearch> prepared;
        if (givenSearch == nullptr) {
            // `givenSearch` now points into `prepared`, which ends with this block, so it must not
            // be used after it.
            prepared = makeNativeSearch(searchModel_, query);
            givenSearch = &*prepared;
        }
        std::vector<int> scores;
        scores.reserve(kept.size());
        std::size_t matched = 0;
        for (const LibrarySnapshot::Item* item : kept) {
            const int score = matchReason(*givenSearch, *item).score;
            if (score >= 1) {
                // Compacts in place: `matched` never runs ahead of the reading position, so no
                // unread entry is overwritten. Scores 0, 5, 3 for A, B, C leave B, C, C with
                // `matched` at 2, and the resize drops the last. `scores` grows in step, so entry
                // i of both belongs to the same sound.
                kept[matched++] = item;
                scores.push_back(score);
            }
        }
        kept.resize(matched);

        // Relevance, then names in file-browser order ("za" reversed), then ids: the comparator of
        // `precedesInSearchOrder`, with each display name's collation key made once.
        const std::string sortKey =
            storedString(model_.stateStore().value("native:search-sort")).value_or("relevance");
        const bool byScore = sortKey == "relevance" && !scores.empty();
        const bool reversed = sortKey == "za";
        std::vector<std::string> nameKeys;
        nameKeys.reserve(kept.size());
        for (const LibrarySnapshot::Item* item : kept) {
            nameKeys.push_back(localizedStandardSortKey(model_.displayName(*item)));
        }
        // Positions are sorted instead of `kept` itself because `scores`, `nameKeys` and `kept`
        // share one index, which moving the pointers would break. By relevance, scores 3, 8, 3
        // with names b, a, a give the order 1, 2, 0.
        std::vector<std::size_t> order(kept.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            if (byScore && scores[a] != scores[b]) {
                return scores[a] > scores[b];
            }
            if (const int names = nameKeys[a].compare(nameKeys[b]); names != 0) {
                return reversed ? names > 0 : names < 0;
            }
            // `std::sort` is not stable; the id settles equal names, so that the list comes out
            // the same on each refresh.
            return kept[a]->id < kept[b]->id;
        });
        std::vector<const LibrarySnapshot::Item*> sorted;
        sorted.reserve(order.size());
        for (const std::size_t index : order) {
            sorted.push_back(kept[index]);
        }
        kept = std::move(sorted);
    }

    // Similarity ranks decide only without a query; with one, the order made above stands.
    if (filter.starts_with("similar:") && query.empty()) {
        const auto ranks = model_.similarRanks(filter);
        std::stable_sort(kept.begin(), kept.end(), [&ranks](const auto* a, const auto* b) {
            return precedesByOrderIndex(*a, *b, ranks);
        });
    }
    // Recency applies with a query too: it replaces the score or name order, and the query then
    // only narrows the list.
    if (filter == "recent") {
        const auto positions = positionsOf(model_.recentSoundIDs());
        std::stable_sort(kept.begin(), kept.end(), [&positions](const auto* a, const auto* b) {
            return precedesByOrderIndex(*a, *b, positions);
        });
    }

    std::vector<LibrarySnapshot::Item> results;
    results.reserve(kept.size());
    for (const LibrarySnapshot::Item* item : kept) {
        results.push_back(*item);
    }
    return results;
}

} // namespace zav
