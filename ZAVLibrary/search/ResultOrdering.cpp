#include "search/ResultOrdering.h"

#include "platform/ThreadPool.h"
#include "platform/LocalizedCompare.h"
#include "search/NativeSearchEntry.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace zav {
namespace {

template <typename Positions>
bool rankedFirst(const NativeSearchEntry& a, const NativeSearchEntry& b, const Positions& positions) {
    if (positions.empty()) {
        return false;
    }
    auto rankOf = [&](const NativeSearchEntry& entry) {
        const auto found = positions.find(entry.id());
        return found == positions.end() ? std::numeric_limits<int>::max() : found->second;
    };
    return rankOf(a) < rankOf(b);
}

// -1, 0 or 1 as `a` comes before, ties with or comes after `b` in ascending order.
template <typename T>
int compareValues(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Sorts `order` by `less`, a strict total order (no two different indices tie), so that the result is
// the one every sort gives. On a pool, runs of at least kSortRun indices (a few per thread) are sorted
// in parallel and then merged two by two, the merges of one round in parallel too.
template <typename Less>
void sortIndices(std::vector<std::size_t>& order, const Less& less, ThreadPool* pool) {
    constexpr std::size_t kSortRun = 256;
    const std::size_t runCount = (order.size() + kSortRun - 1) / kSortRun;
    if (pool == nullptr || runCount < 2) {
        std::sort(order.begin(), order.end(), less);
        return;
    }
    // At most a few runs per thread: fewer rounds of merging.
    const std::size_t runs = std::min(runCount, 2 * (pool->threadCount() + 1));
    std::vector<std::size_t> bounds(runs + 1);
    for (std::size_t run = 0; run <= runs; ++run) {
        bounds[run] = order.size() * run / runs;
    }
    pool->parallelFor(runs, [&](std::size_t run) {
        std::sort(order.begin() + static_cast<std::ptrdiff_t>(bounds[run]),
                  order.begin() + static_cast<std::ptrdiff_t>(bounds[run + 1]), less);
    });
    std::vector<std::size_t> merged(order.size());
    while (bounds.size() > 2) {
        const std::size_t pairs = bounds.size() / 2; // runs of this round, two by two
        std::vector<std::size_t> next;
        next.reserve(pairs + 1);
        for (std::size_t pair = 0; pair < pairs; ++pair) {
            next.push_back(bounds[2 * pair]);
        }
        next.push_back(order.size());
        auto mergePair = [&](std::size_t pair) {
            const auto at = [](std::vector<std::size_t>& values, std::size_t index) {
                return values.begin() + static_cast<std::ptrdiff_t>(index);
            };
            const std::size_t begin = bounds[2 * pair];
            const std::size_t middle = std::min(bounds[2 * pair + 1], order.size());
            const std::size_t end = 2 * pair + 2 < bounds.size() ? bounds[2 * pair + 2] : middle;
            std::merge(at(order, begin), at(order, middle), at(order, middle), at(order, end), at(merged, begin),
                       less);
        };
        if (pairs > 1) {
            pool->parallelFor(pairs, mergePair);
        } else {
            mergePair(0);
        }
        order.swap(merged);
        bounds = std::move(next);
    }
}

} // namespace

bool searchRowOrder(const SearchRankedRow& a, const SearchRankedRow& b,
                    const NativeSearchSelection& selection,
                    const NativeSearchRecentPositions& recentPositions) {
    const NativeSearchEntry& first = *a.entry;
    const NativeSearchEntry& second = *b.entry;
    if (!selection.tableSort) {
        if (selection.filter.starts_with("similar:")) {
            return rankedFirst(first, second, selection.similarRanks);
        }
        if (selection.filter == "recent") {
            return rankedFirst(first, second, recentPositions);
        }
        if (selection.ordering == "relevance" && a.sortScore != b.sortScore) {
            return a.sortScore > b.sortScore;
        }
        const int titles = localizedStandardCompare(first.title, second.title);
        if (titles != 0) {
            return selection.ordering == "za" ? titles > 0 : titles < 0;
        }
    } else {
        const NativeSearchSort& sort = *selection.tableSort;
        int order = 0;
        if (sort.key == "duration") {
            order = compareValues(first.duration, second.duration);
        } else if (sort.key == "size") {
            order = compareValues(first.item.sizeKb, second.item.sizeKb);
        } else {
            order = localizedStandardCompare(sortText(first, sort.key), sortText(second, sort.key));
        }
        if (order != 0) {
            return sort.ascending ? order < 0 : order > 0;
        }
    }
    return first.id() < second.id();
}

std::vector<std::size_t> searchRowPermutation(std::span<const SearchRankedRow> rows,
                                              const NativeSearchSelection& selection,
                                              const NativeSearchRecentPositions& recentPositions,
                                              ThreadPool* pool) {
    std::vector<std::size_t> order(rows.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    if (rows.size() < 2) {
        return order;
    }

    // The scope's own order: ranks only, no tie-break (ties keep their incoming order).
    const bool similar = !selection.tableSort && selection.filter.starts_with("similar:");
    const bool recent = !selection.tableSort && !similar && selection.filter == "recent";
    if (similar || recent) {
        if (similar ? selection.similarRanks.empty() : recentPositions.empty()) {
            return order;
        }
        std::vector<int> ranks(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const std::string& id = rows[i].entry->id();
            if (similar) {
                const auto found = selection.similarRanks.find(id);
                ranks[i] =
                    found == selection.similarRanks.end() ? std::numeric_limits<int>::max() : found->second;
            } else {
                const auto found = recentPositions.find(id);
                ranks[i] = found == recentPositions.end() ? std::numeric_limits<int>::max() : found->second;
            }
        }
        sortIndices(
            order, [&](std::size_t a, std::size_t b) { return ranks[a] != ranks[b] ? ranks[a] < ranks[b] : a < b; },
            pool);
        return order;
    }

    const std::optional<NativeSearchSort>& sort = selection.tableSort;
    const bool numeric = sort && (sort->key == "duration" || sort->key == "size");
    const bool byScore = !sort && selection.ordering == "relevance";
    const bool descending = sort ? !sort->ascending : selection.ordering == "za";

    // Under "relevance" two rows compare their texts only when their scores are equal, so only the rows
    // that share their score with another need a collation key.
    std::vector<char> needsKey;
    if (!numeric) {
        needsKey.assign(rows.size(), 1);
        if (byScore) {
            std::vector<std::pair<int, std::size_t>> byScores(rows.size());
            for (std::size_t i = 0; i < rows.size(); ++i) {
                byScores[i] = {rows[i].sortScore, i};
            }
            std::sort(byScores.begin(), byScores.end());
            for (std::size_t at = 0; at < byScores.size(); ++at) {
                const bool sharedBefore = at > 0 && byScores[at - 1].first == byScores[at].first;
                const bool sharedAfter = at + 1 < byScores.size() && byScores[at + 1].first == byScores[at].first;
                needsKey[byScores[at].second] = (sharedBefore || sharedAfter) ? 1 : 0;
            }
        }
    }
    std::vector<std::string> keys;
    if (!numeric) {
        keys.resize(rows.size());
        auto makeKeys = [&](std::size_t chunk) {
            const std::size_t begin = chunk * 256;
            const std::size_t end = std::min(begin + 256, rows.size());
            for (std::size_t i = begin; i < end; ++i) {
                if (needsKey[i] != 0) {
                    const NativeSearchEntry& entry = *rows[i].entry;
                    keys[i] = localizedStandardSortKey(sort ? sortText(entry, sort->key) : entry.title);
                }
            }
        };
        const std::size_t chunks = (rows.size() + 255) / 256;
        if (pool != nullptr && chunks > 1) {
            pool->parallelFor(chunks, makeKeys);
        } else {
            for (std::size_t chunk = 0; chunk < chunks; ++chunk) {
                makeKeys(chunk);
            }
        }
    }

    // The row order with the incoming position as the last tie-break: a total order, so that any sort
    // gives what the stable sort gives.
    sortIndices(
        order,
        [&](std::size_t a, std::size_t b) {
            const SearchRankedRow& first = rows[a];
            const SearchRankedRow& second = rows[b];
            if (byScore && first.sortScore != second.sortScore) {
                return first.sortScore > second.sortScore;
            }
            int compared = 0;
            if (numeric) {
                compared = sort->key == "duration"
                               ? compareValues(first.entry->duration, second.entry->duration)
                               : compareValues(first.entry->item.sizeKb, second.entry->item.sizeKb);
            } else {
                compared = keys[a].compare(keys[b]);
            }
            if (compared != 0) {
                return descending ? compared > 0 : compared < 0;
            }
            const int ids = first.entry->id().compare(second.entry->id());
            if (ids != 0) {
                return ids < 0;
            }
            return a < b;
        },
        pool);
    return order;
}

NativeSearchRows truncateSearchRows(const NativeSearchRows& rows, int limit) {
    const std::size_t kept = limit <= 0 ? 0 : std::min(rows.rows.size(), static_cast<std::size_t>(limit));
    std::vector<LibrarySnapshot::Item> items(rows.rows.begin(),
                                             rows.rows.begin() + static_cast<std::ptrdiff_t>(kept));
    NativeSearchRows result = makeSearchRows(std::move(items), rows.matches, rows.reasons);
    result.closeMatch = rows.closeMatch;
    const int keptCount = static_cast<int>(kept);
    if (rows.matchCount) {
        result.matchCount = std::min(*rows.matchCount, keptCount);
    }
    if (rows.similarCount) {
        result.similarCount = std::min(*rows.similarCount, keptCount - result.matchCount.value_or(0));
    }
    return result;
}

} // namespace zav
