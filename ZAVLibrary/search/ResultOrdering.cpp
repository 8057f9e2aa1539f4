#include "search/ResultOrdering.h"

#include "platform/ThreadPool.h"
#include "platform/LocalizedCompare.h"
#include "search/NativeSearchEntry.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <optional>
#include <string_view>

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
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return ranks[a] < ranks[b]; });
        return order;
    }

    const std::optional<NativeSearchSort>& sort = selection.tableSort;
    const bool numeric = sort && (sort->key == "duration" || sort->key == "size");
    std::vector<std::string> keys;
    if (!numeric) {
        keys.resize(rows.size());
        auto makeKeys = [&](std::size_t chunk) {
            const std::size_t begin = chunk * 256;
            const std::size_t end = std::min(begin + 256, rows.size());
            for (std::size_t i = begin; i < end; ++i) {
                const NativeSearchEntry& entry = *rows[i].entry;
                keys[i] = localizedStandardSortKey(sort ? sortText(entry, sort->key) : entry.title);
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

    const bool byScore = !sort && selection.ordering == "relevance";
    const bool descending = sort ? !sort->ascending : selection.ordering == "za";
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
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
        return first.entry->id() < second.entry->id();
    });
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
