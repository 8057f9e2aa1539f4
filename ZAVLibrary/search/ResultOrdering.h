#pragma once

#include "search/NativeSearchRanking.h"
#include "search/NativeSearchScopes.h"

#include <cstddef>
#include <span>
#include <vector>

namespace zav {

struct NativeSearchEntry;
class NativeSearchTitleOrder;
class ThreadPool;

// A row being ordered: a search entry and the score that orders it under "relevance".
struct SearchRankedRow {
    const NativeSearchEntry* entry = nullptr;
    int sortScore = 0;
};

// True when `a` must come before `b` under the selection's scope, ordering and table sort: the
// similar-sounds rank or the recent position when that scope decides, else the table column, else the
// score (under "relevance") and the title in file-browser order ("Hit 2" before "Hit 10"; reversed
// under "za"); remaining ties go by sound id. A strict weak order usable by any sort.
bool searchRowOrder(const SearchRankedRow& a, const SearchRankedRow& b,
                    const NativeSearchSelection& selection,
                    const NativeSearchRecentPositions& recentPositions);

// The title order made for the list of entries the rows point into (`entries` is its first entry).
struct SearchRowTitles {
    const NativeSearchTitleOrder* order = nullptr;
    const NativeSearchEntry* entries = nullptr;
};

// The order of `rows` that a stable sort with searchRowOrder gives, as indices into `rows`. Ordered by
// title, the rows read their places in `titles` when given; otherwise each row's ordering text is made
// once (as a collation key) instead of at every comparison. In parallel on `pool` when one is given.
// Only the first `limit` indices of that order when fewer are asked for than there are rows.
std::vector<std::size_t> searchRowPermutation(std::span<const SearchRankedRow> rows,
                                              const NativeSearchSelection& selection,
                                              const NativeSearchRecentPositions& recentPositions,
                                              ThreadPool* pool = nullptr, const SearchRowTitles& titles = {},
                                              std::size_t limit = static_cast<std::size_t>(-1));

// The first `limit` rows (none for 0 or less) with positions and pack count recomputed, the pools,
// reasons and close-match flag kept, and the counts clamped to the rows kept.
NativeSearchRows truncateSearchRows(const NativeSearchRows& rows, int limit);

} // namespace zav
