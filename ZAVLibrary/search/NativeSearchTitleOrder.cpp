#include "search/NativeSearchTitleOrder.h"

#include "platform/LocalizedCompare.h"
#include "platform/ThreadPool.h"
#include "search/NativeSearchEntry.h"
#include "search/ParallelSort.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <string>
#include <string_view>

namespace zav {
namespace {

constexpr std::size_t kChunk = 4096;

void inChunks(std::size_t count, ThreadPool* pool, const std::function<void(std::size_t, std::size_t)>& body) {
    const std::size_t chunks = (count + kChunk - 1) / kChunk;
    auto run = [&](std::size_t chunk) { body(chunk * kChunk, std::min(count, chunk * kChunk + kChunk)); };
    if (pool != nullptr && chunks > 1) {
        pool->parallelFor(chunks, run);
        return;
    }
    for (std::size_t chunk = 0; chunk < chunks; ++chunk) {
        run(chunk);
    }
}

// Each entry's title key, with its first 8 bytes as one number (searchKeyPrefix).
struct TitleKeys {
    std::vector<std::string_view> keys;
    std::vector<std::string> madeKeys; // for entries built without their key
    std::vector<std::uint64_t> prefixes;

    // Room for `count` keys, set one by one.
    explicit TitleKeys(std::size_t count)
        : keys(count), madeKeys(count), prefixes(count) {}

    // The keys of all `entries`, on `pool`.
    TitleKeys(std::span<const NativeSearchEntry> entries, ThreadPool* pool)
        : TitleKeys(entries.size()) {
        inChunks(entries.size(), pool, [&](std::size_t begin, std::size_t end) {
            for (std::size_t at = begin; at < end; ++at) {
                set(at, entries[at]);
            }
        });
    }

    void set(std::size_t at, const NativeSearchEntry& entry) {
        if (entry.titleKey.computed) {
            keys[at] = entry.titleKey.bytes;
        } else {
            madeKeys[at] = localizedStandardSortKey(entry.title);
            keys[at] = madeKeys[at];
        }
        prefixes[at] = searchKeyPrefix(keys[at]);
    }

    int compareKeys(std::size_t a, std::size_t b) const {
        if (prefixes[a] != prefixes[b]) {
            return prefixes[a] < prefixes[b] ? -1 : 1;
        }
        return keys[a].compare(keys[b]);
    }
};

// -1, 0 or 1 as entry `a` sorts before, with or after entry `b` by title key, then id.
int compareEntries(const TitleKeys& keys, std::span<const NativeSearchEntry> entries, std::size_t a, std::size_t b) {
    if (const int byKey = keys.compareKeys(a, b); byKey != 0) {
        return byKey;
    }
    return entries[a].id().compare(entries[b].id());
}

} // namespace

std::shared_ptr<const NativeSearchTitleOrder> NativeSearchTitleOrder::make(std::span<const NativeSearchEntry> entries,
                                                                          ThreadPool* pool) {
    const TitleKeys keys(entries, pool);
    std::vector<std::size_t> order(entries.size());
    for (std::size_t at = 0; at < order.size(); ++at) {
        order[at] = at;
    }
    sortIndices(
        order,
        [&](std::size_t a, std::size_t b) {
            const int compared = compareEntries(keys, entries, a, b);
            return compared != 0 ? compared < 0 : a < b;
        },
        pool);
    auto result = std::make_shared<NativeSearchTitleOrder>();
    result->places_.resize(entries.size());
    result->groupStarts_.assign((entries.size() + 63) / 64, 0);
    for (std::size_t place = 0; place < order.size(); ++place) {
        const std::size_t position = order[place];
        if (place == 0 || keys.compareKeys(order[place - 1], position) != 0) {
            result->groupStarts_[place / 64] |= std::uint64_t{1} << (place % 64);
        } else if (entries[order[place - 1]].id() == entries[position].id()) {
            result->distinct_ = false;
        }
        result->places_[position] = static_cast<std::uint32_t>(place);
    }
    return result;
}

std::uint32_t NativeSearchTitleOrder::titleGroup(std::size_t position) const {
    std::size_t place = places_[position];
    // The nearest group start at or before the place: most groups are a few entries long.
    std::uint64_t word = groupStarts_[place / 64] & (~std::uint64_t{0} >> (63 - place % 64));
    std::size_t at = place / 64;
    while (word == 0) {
        word = groupStarts_[--at]; // place 0 always starts a group
    }
    return static_cast<std::uint32_t>(at * 64 + 63 - static_cast<std::size_t>(std::countl_zero(word)));
}

std::shared_ptr<const NativeSearchTitleOrder>
NativeSearchTitleOrder::update(const std::shared_ptr<const NativeSearchTitleOrder>& previous,
                               std::span<const NativeSearchEntry> entries, std::span<const std::uint32_t> changed,
                               ThreadPool* pool) {
    if (!previous || previous->size() != entries.size()) {
        return make(entries, pool);
    }
    if (changed.empty()) {
        return previous;
    }
    // The order holds while every neighbouring pair still sorts as it did: pairs of unchanged entries do,
    // so only the pairs a changed entry is part of are compared, on its new title key and id. Equal keys
    // must still share their rank, and different keys must not.
    std::vector<std::size_t> byPlace(entries.size());
    for (std::size_t position = 0; position < entries.size(); ++position) {
        byPlace[previous->places_[position]] = position;
    }
    std::vector<std::size_t> compared; // positions whose keys are read: changed entries and their neighbours
    for (const std::uint32_t position : changed) {
        if (position >= entries.size()) {
            continue;
        }
        const std::size_t place = previous->places_[position];
        compared.push_back(position);
        if (place > 0) {
            compared.push_back(byPlace[place - 1]);
        }
        if (place + 1 < entries.size()) {
            compared.push_back(byPlace[place + 1]);
        }
    }
    std::sort(compared.begin(), compared.end());
    compared.erase(std::unique(compared.begin(), compared.end()), compared.end());
    // Keys for the compared entries alone, at their places in `compared`.
    TitleKeys keys(compared.size());
    for (std::size_t at = 0; at < compared.size(); ++at) {
        keys.set(at, entries[compared[at]]);
    }
    auto slotOf = [&](std::size_t position) {
        return static_cast<std::size_t>(std::lower_bound(compared.begin(), compared.end(), position) - compared.begin());
    };
    // Whether the entries at places `place` and `place + 1` still sort in that order with the same ranks.
    auto pairHolds = [&](std::size_t place) {
        const std::size_t first = byPlace[place];
        const std::size_t second = byPlace[place + 1];
        const std::size_t a = slotOf(first);
        const std::size_t b = slotOf(second);
        const int byKey = keys.compareKeys(a, b);
        if (byKey > 0 || (byKey == 0) == previous->startsGroup(place + 1)) {
            return false;
        }
        if (byKey < 0) {
            return true;
        }
        const int byID = entries[first].id().compare(entries[second].id());
        return byID < 0 || (byID == 0 && first < second && !previous->distinct_);
    };
    for (const std::uint32_t position : changed) {
        if (position >= entries.size()) {
            continue;
        }
        const std::size_t place = previous->places_[position];
        if ((place > 0 && !pairHolds(place - 1)) || (place + 1 < entries.size() && !pairHolds(place))) {
            return make(entries, pool);
        }
    }
    return previous;
}

} // namespace zav
