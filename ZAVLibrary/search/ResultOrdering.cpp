#include "search/ResultOrdering.h"

#include "platform/LocalizedCompare.h"
#include "platform/ThreadPool.h"
#include "search/NativeSearchEntry.h"
#include "search/NativeSearchTitleOrder.h"
#include "search/ParallelSort.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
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
                                              ThreadPool* pool, const SearchRowTitles& titles,
                                              std::size_t limit) {
    std::vector<std::size_t> order(rows.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    if (rows.size() < 2) {
        order.resize(std::min(order.size(), limit));
        return order;
    }

    // The scope's own order: ranks only, no tie-break (ties keep their incoming order).
    const bool similar = !selection.tableSort && selection.filter.starts_with("similar:");
    const bool recent = !selection.tableSort && !similar && selection.filter == "recent";
    if (similar || recent) {
        if (similar ? selection.similarRanks.empty() : recentPositions.empty()) {
            order.resize(std::min(order.size(), limit));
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
        const auto byRank = [&](std::size_t a, std::size_t b) {
            return ranks[a] != ranks[b] ? ranks[a] < ranks[b] : a < b;
        };
        sortIndices(order, byRank, pool, limit);
        return order;
    }

    const std::optional<NativeSearchSort>& sort = selection.tableSort;
    const bool numeric = sort && (sort->key == "duration" || sort->key == "size");
    const bool byScore = !sort && selection.ordering == "relevance";
    const bool descending = sort ? !sort->ascending : selection.ordering == "za";

    constexpr std::size_t kChunk = 256;
    const std::size_t chunks = (rows.size() + kChunk - 1) / kChunk;
    auto inChunks = [&](const auto& body) {
        const std::function<void(std::size_t)> chunkBody = [&](std::size_t chunk) {
            const std::size_t end = std::min(chunk * kChunk + kChunk, rows.size());
            for (std::size_t i = chunk * kChunk; i < end; ++i) {
                body(i);
            }
        };
        if (pool != nullptr && chunks > 1) {
            pool->parallelFor(chunks, chunkBody);
        } else {
            for (std::size_t chunk = 0; chunk < chunks; ++chunk) {
                chunkBody(chunk);
            }
        }
    };

    // By title with the entries' title order at hand: each row's order is one number, its score (under
    // "relevance") above its title's place, which already holds the id order.
    if (!sort && titles.order != nullptr && titles.order->distinct()) {
        // Each row's number sorted together with the row, so that a comparison reads the two values it
        // compares and nothing else.
        struct Keyed {
            std::uint64_t key;
            std::uint32_t row;
        };
        std::vector<Keyed> keyed(rows.size());
        // Each sorting run numbers its own rows first.
        const auto fill = [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) {
                const auto position = static_cast<std::size_t>(rows[i].entry - titles.entries);
                const std::uint64_t place = titles.order->place(position);
                std::uint64_t key = place;
                if (byScore) {
                    // Higher scores first: the score's bits flipped, its sign bit as well so that it
                    // orders as an unsigned number.
                    const std::uint32_t score = static_cast<std::uint32_t>(rows[i].sortScore) ^ 0x8000'0000u;
                    key = (static_cast<std::uint64_t>(~score) << 32) | place;
                } else if (descending) {
                    // Titles from the last, and the sounds of one title still by id.
                    const std::uint32_t group = titles.order->titleGroup(position);
                    key = (static_cast<std::uint64_t>(~group) << 32) | place;
                }
                keyed[i] = {key, static_cast<std::uint32_t>(i)};
            }
        };
        sortIndices(
            keyed,
            [](const Keyed& a, const Keyed& b) { return a.key != b.key ? a.key < b.key : a.row < b.row; },
            pool, limit, fill);
        order.resize(keyed.size());
        for (std::size_t at = 0; at < keyed.size(); ++at) {
            order[at] = keyed[at].row;
        }
        return order;
    }

    // Under "relevance" two rows compare their texts only when their scores are equal, so only the rows
    // that share their score with another need a collation key.
    std::vector<int> sortedScores;
    if (!numeric && byScore) {
        sortedScores.resize(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            sortedScores[i] = rows[i].sortScore;
        }
        std::sort(sortedScores.begin(), sortedScores.end());
    }
    auto needsKey = [&](std::size_t i) {
        if (numeric) {
            return false;
        }
        if (!byScore) {
            return true;
        }
        const auto [first, last] =
            std::equal_range(sortedScores.begin(), sortedScores.end(), rows[i].sortScore);
        return last - first > 1;
    };
    // Each row's key: the entry's stored title key where it has one, else a key made here (a table
    // column's text, or the title of an entry built without its key). The keys and ids the comparisons
    // may read are copied into one buffer, in row order, so that the sort reads no entry: they lie
    // wherever their entries put them, and a sort of a few thousand rows would wait on memory.
    std::vector<std::string> madeKeys;
    // The first 8 bytes of each key as one number in the keys' byte order, so that most comparisons read
    // no key at all.
    std::vector<std::uint64_t> prefixes;
    std::vector<double> durations; // a numeric column's values
    std::vector<std::int64_t> sizes;
    std::vector<std::string_view> keys(rows.size());
    std::vector<std::string_view> ids(rows.size());
    std::vector<std::size_t> placedAt(rows.size() + 1, 0); // where each row's bytes go in the buffer
    if (numeric && sort->key == "duration") {
        durations.resize(rows.size());
    } else if (numeric) {
        sizes.resize(rows.size());
    } else {
        madeKeys.resize(rows.size());
        prefixes.resize(rows.size());
    }
    inChunks([&](std::size_t i) {
        const NativeSearchEntry& entry = *rows[i].entry;
        if (!durations.empty()) {
            durations[i] = entry.duration;
        } else if (!sizes.empty()) {
            sizes[i] = entry.item.sizeKb;
        }
        const bool keyed = needsKey(i);
        if (keyed) {
            if (!sort && entry.titleKey.computed) {
                keys[i] = entry.titleKey.bytes;
            } else {
                // The title is read where it is; only a table column's text is made.
                madeKeys[i] = sort ? localizedStandardSortKey(sortText(entry, sort->key))
                                   : localizedStandardSortKey(entry.title);
                keys[i] = madeKeys[i];
            }
            prefixes[i] = searchKeyPrefix(keys[i]);
        }
        if (numeric || keyed) { // rows that can tie on their score and key are told apart by their ids
            ids[i] = entry.id();
        }
        placedAt[i + 1] = keys[i].size() + ids[i].size();
    });
    std::partial_sum(placedAt.begin(), placedAt.end(), placedAt.begin());
    std::string buffer(placedAt.back(), '\0');
    inChunks([&](std::size_t i) {
        char* at = buffer.data() + placedAt[i];
        std::copy(keys[i].begin(), keys[i].end(), at);
        std::copy(ids[i].begin(), ids[i].end(), at + keys[i].size());
        keys[i] = std::string_view(at, keys[i].size());
        ids[i] = std::string_view(at + keys[i].size(), ids[i].size());
    });
    std::vector<std::string>().swap(madeKeys);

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
                compared = durations.empty() ? compareValues(sizes[a], sizes[b])
                                             : compareValues(durations[a], durations[b]);
            } else if (prefixes[a] != prefixes[b]) {
                compared = prefixes[a] < prefixes[b] ? -1 : 1;
            } else {
                compared = keys[a].compare(keys[b]);
            }
            if (compared != 0) {
                return descending ? compared > 0 : compared < 0;
            }
            const int byID = ids[a].compare(ids[b]);
            if (byID != 0) {
                return byID < 0;
            }
            return a < b;
        },
        pool, limit);
    return order;
}

NativeSearchRows truncateSearchRows(const NativeSearchRows& rows, int limit) {
    const std::size_t kept = limit <= 0 ? 0 : std::min(rows.rows.size(), static_cast<std::size_t>(limit));
    // The kept rows share the whole set's store, positions, matches and reasons.
    NativeSearchRows result;
    result.rows = rows.rows.first(kept);
    result.positionsByID = NativeSearchPositionMap(result.rows, rows.positionsByID);
    std::unordered_set<std::string_view> packs;
    for (const LibrarySnapshot::Item& item : result.rows) {
        packs.insert(item.pack);
    }
    result.packCount = static_cast<int>(packs.size());
    result.matches = rows.matches;
    result.reasons = rows.reasons;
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
