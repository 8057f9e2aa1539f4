#include "search/ResultOrdering.h"

#include "platform/ThreadPool.h"
#include "platform/LocalizedCompare.h"
#include "search/NativeSearchEntry.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>
#include <iterator>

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
// the one every sort gives. On a pool, one run per thread (of at least kSortRun indices) is sorted in
// parallel; the runs are then cut at common splitters into as many parts of the result, each part merged
// from its pieces of every run, the parts in parallel too.
template <typename Less>
void sortIndices(std::vector<std::size_t>& order, const Less& less, ThreadPool* pool) {
    constexpr std::size_t kSortRun = 512;
    const std::size_t size = order.size();
    const std::size_t runs = pool == nullptr ? 1 : std::min(size / kSortRun, pool->threadCount() + 1);
    if (runs < 2) {
        std::sort(order.begin(), order.end(), less);
        return;
    }
    const auto at = [](std::vector<std::size_t>& values, std::size_t index) {
        return values.begin() + static_cast<std::ptrdiff_t>(index);
    };
    std::vector<std::size_t> runStart(runs + 1);
    for (std::size_t run = 0; run <= runs; ++run) {
        runStart[run] = size * run / runs;
    }
    pool->parallelFor(runs, [&](std::size_t run) {
        std::sort(at(order, runStart[run]), at(order, runStart[run + 1]), less);
    });

    // Splitters: evenly spaced samples of every run, sorted, every runs-th of them. Part p holds the indices
    // ordered before splitter p and not before splitter p - 1.
    constexpr std::size_t kSamplesPerRun = 16;
    std::vector<std::size_t> samples;
    samples.reserve(runs * kSamplesPerRun);
    for (std::size_t run = 0; run < runs; ++run) {
        const std::size_t length = runStart[run + 1] - runStart[run];
        for (std::size_t sample = 1; sample <= kSamplesPerRun; ++sample) {
            samples.push_back(order[runStart[run] + length * sample / (kSamplesPerRun + 1)]);
        }
    }
    std::sort(samples.begin(), samples.end(), less);
    const std::size_t parts = runs;
    std::vector<std::size_t> splitters;
    for (std::size_t part = 1; part < parts; ++part) {
        splitters.push_back(samples[part * samples.size() / parts]);
    }
    // cut[part * runs + run]: where the piece of `run` that belongs to `part` begins (part 0..parts).
    std::vector<std::size_t> cut((parts + 1) * runs);
    for (std::size_t run = 0; run < runs; ++run) {
        cut[run] = runStart[run];
        cut[parts * runs + run] = runStart[run + 1];
        for (std::size_t part = 1; part < parts; ++part) {
            const auto found = std::lower_bound(at(order, runStart[run]), at(order, runStart[run + 1]),
                                                splitters[part - 1], less);
            cut[part * runs + run] = static_cast<std::size_t>(found - order.begin());
        }
    }
    std::vector<std::size_t> sorted(size);
    std::vector<std::size_t> partStart(parts + 1, 0);
    for (std::size_t part = 0; part < parts; ++part) {
        std::size_t length = 0;
        for (std::size_t run = 0; run < runs; ++run) {
            length += cut[(part + 1) * runs + run] - cut[part * runs + run];
        }
        partStart[part + 1] = partStart[part] + length;
    }
    pool->parallelFor(parts, [&](std::size_t part) {
        // The part's pieces merged two by two in a buffer of its own, then into place.
        std::vector<std::size_t> merged;
        std::vector<std::size_t> piece;
        merged.reserve(partStart[part + 1] - partStart[part]);
        piece.reserve(partStart[part + 1] - partStart[part]);
        for (std::size_t run = 0; run < runs; ++run) {
            const auto begin = at(order, cut[part * runs + run]);
            const auto end = at(order, cut[(part + 1) * runs + run]);
            piece.clear();
            std::merge(merged.begin(), merged.end(), begin, end, std::back_inserter(piece), less);
            merged.swap(piece);
        }
        std::copy(merged.begin(), merged.end(), at(sorted, partStart[part]));
    });
    order = std::move(sorted);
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
        const auto byRank = [&](std::size_t a, std::size_t b) {
            return ranks[a] != ranks[b] ? ranks[a] < ranks[b] : a < b;
        };
        sortIndices(order, byRank, pool);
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
            std::vector<int> scores(rows.size());
            for (std::size_t i = 0; i < rows.size(); ++i) {
                scores[i] = rows[i].sortScore;
            }
            std::sort(scores.begin(), scores.end());
            for (std::size_t i = 0; i < rows.size(); ++i) {
                const auto [first, last] = std::equal_range(scores.begin(), scores.end(), rows[i].sortScore);
                needsKey[i] = last - first > 1 ? 1 : 0;
            }
        }
    }
    // Each row's key: the entry's stored title key where it has one, else a key made here (a table
    // column's text, or the title of an entry built without its key).
    std::vector<std::string_view> keys;
    std::vector<std::string> madeKeys;
    // The first 8 bytes of each key as one number in the keys' byte order, so that most comparisons read
    // neither key (keys live wherever their entries put them).
    std::vector<std::uint64_t> prefixes;
    auto prefixOf = [](std::string_view key) {
        std::uint64_t prefix = 0;
        for (std::size_t at = 0; at < 8; ++at) {
            prefix = (prefix << 8) | (at < key.size() ? static_cast<unsigned char>(key[at]) : 0u);
        }
        return prefix;
    };
    if (!numeric) {
        keys.resize(rows.size());
        madeKeys.resize(rows.size());
        prefixes.resize(rows.size());
        auto makeKeys = [&](std::size_t chunk) {
            const std::size_t begin = chunk * 256;
            const std::size_t end = std::min(begin + 256, rows.size());
            for (std::size_t i = begin; i < end; ++i) {
                if (needsKey[i] == 0) {
                    continue;
                }
                const NativeSearchEntry& entry = *rows[i].entry;
                if (!sort && entry.titleKey.computed) {
                    keys[i] = entry.titleKey.bytes;
                    prefixes[i] = prefixOf(keys[i]);
                    continue;
                }
                // The title is read where it is; only a table column's text is made.
                madeKeys[i] = sort ? localizedStandardSortKey(sortText(entry, sort->key))
                                   : localizedStandardSortKey(entry.title);
                keys[i] = madeKeys[i];
                prefixes[i] = prefixOf(keys[i]);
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
            } else if (prefixes[a] != prefixes[b]) {
                compared = prefixes[a] < prefixes[b] ? -1 : 1;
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
