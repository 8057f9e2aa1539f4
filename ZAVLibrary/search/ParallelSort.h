#pragma once

#include "platform/ThreadPool.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <vector>

namespace zav {

// Sorts `order` by `less`, a strict total order (no two different values tie), so that the result is
// the one every sort gives. The values are indices, or anything small that carries its own sort key
// (which the comparisons then read without looking elsewhere). On a pool, one run per thread (of at least
// kSortRun indices) is sorted in parallel; the runs are then cut at common splitters into as many parts of
// the result, each part merged from its pieces of every run, the parts in parallel too.
//
// With `limit` below the size, only the first `limit` indices of that order are wanted: `order` is cut to
// them. Each run then keeps only its own first `limit`, which are all that can be among them.
//
// `fill(begin, end)` writes the values [begin, end) of `order` before they are sorted, each run's by the
// thread that sorts it (no value is read before it is filled).
struct SortFillsNothing {
    void operator()(std::size_t, std::size_t) const {}
};
template <typename T, typename Less, typename Fill = SortFillsNothing>
void sortIndices(std::vector<T>& order, const Less& less, ThreadPool* pool,
                 std::size_t limit = static_cast<std::size_t>(-1), const Fill& fill = {}) {
    constexpr std::size_t kSortRun = 512;
    const std::size_t size = order.size();
    const std::size_t runs = pool == nullptr ? 1 : std::min(size / kSortRun, pool->parallelism());
    const auto at = [](std::vector<T>& values, std::size_t index) {
        return values.begin() + static_cast<std::ptrdiff_t>(index);
    };
    // The first `count` of [begin, end) in order, the rest left in any order.
    const auto sortFirst = [&less](auto begin, auto end, std::size_t count) {
        if (static_cast<std::size_t>(end - begin) > count) {
            std::nth_element(begin, begin + static_cast<std::ptrdiff_t>(count), end, less);
            end = begin + static_cast<std::ptrdiff_t>(count);
        }
        std::sort(begin, end, less);
    };
    if (limit < size && (runs < 2 || runs * limit < size / 2)) {
        if (runs < 2) {
            fill(0, size);
            sortFirst(order.begin(), order.end(), limit);
            order.resize(limit);
            return;
        }
        // Each run's first `limit` in parallel; the first `limit` of all are among them.
        std::vector<std::size_t> runStart(runs + 1);
        for (std::size_t run = 0; run <= runs; ++run) {
            runStart[run] = size * run / runs;
        }
        pool->parallelFor(runs, [&](std::size_t run) {
            fill(runStart[run], runStart[run + 1]);
            sortFirst(at(order, runStart[run]), at(order, runStart[run + 1]), limit);
        });
        std::vector<T> kept;
        kept.reserve(runs * limit);
        for (std::size_t run = 0; run < runs; ++run) {
            kept.insert(kept.end(), at(order, runStart[run]),
                        at(order, std::min(runStart[run + 1], runStart[run] + limit)));
        }
        sortFirst(kept.begin(), kept.end(), limit);
        kept.resize(limit);
        order = std::move(kept);
        return;
    }
    if (runs < 2) {
        fill(0, size);
        std::sort(order.begin(), order.end(), less);
        order.resize(std::min(size, limit));
        return;
    }
    std::vector<std::size_t> runStart(runs + 1);
    for (std::size_t run = 0; run <= runs; ++run) {
        runStart[run] = size * run / runs;
    }
    pool->parallelFor(runs, [&](std::size_t run) {
        fill(runStart[run], runStart[run + 1]);
        std::sort(at(order, runStart[run]), at(order, runStart[run + 1]), less);
    });

    // Splitters: evenly spaced samples of every run, sorted, every runs-th of them. Part p holds the indices
    // ordered before splitter p and not before splitter p - 1.
    constexpr std::size_t kSamplesPerRun = 16;
    std::vector<T> samples;
    samples.reserve(runs * kSamplesPerRun);
    for (std::size_t run = 0; run < runs; ++run) {
        const std::size_t length = runStart[run + 1] - runStart[run];
        for (std::size_t sample = 1; sample <= kSamplesPerRun; ++sample) {
            samples.push_back(order[runStart[run] + length * sample / (kSamplesPerRun + 1)]);
        }
    }
    std::sort(samples.begin(), samples.end(), less);
    const std::size_t parts = runs;
    std::vector<T> splitters;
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
    std::vector<T> sorted(size);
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
        std::vector<T> merged;
        std::vector<T> piece;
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
    order.resize(std::min(size, limit));
}

} // namespace zav
