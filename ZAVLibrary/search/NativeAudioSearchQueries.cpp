#include "search/NativeAudioSearch.h"

#include "platform/ThreadPool.h"
#include "search/HalfPrecisionWindows.h"
#include "search/SearchTokenizer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>

namespace zav {

// Counts a query's start and, on every way out, its end with the idle release armed.
struct NativeAudioSearch::UseScope {
    explicit UseScope(NativeAudioSearch& index)
        : index_(index) {
        index_.beginUse();
    }
    ~UseScope() { index_.endUse(); }
    UseScope(const UseScope&) = delete;
    UseScope& operator=(const UseScope&) = delete;

private:
    NativeAudioSearch& index_;
};

// ---- Scoring ----------------------------------------------------------------------------------------

namespace {

// Sixteen independent sums, unrolled so that they stay in vector registers: the compiler turns the loop
// into packed multiplies and adds (a plain running sum would not be vectorised without reassociating
// the float additions).
[[gnu::always_inline]] inline float dotKernel(const float* a, const float* b) {
    constexpr std::size_t kLanes = 16;
    float sums[kLanes] = {};
    for (std::size_t i = 0; i < NativeAudioSearch::kDimensions; i += kLanes) {
#pragma GCC unroll 16
        for (std::size_t lane = 0; lane < kLanes; ++lane) {
            sums[lane] += a[i + lane] * b[i + lane];
        }
    }
#pragma GCC unroll 8
    for (std::size_t lane = 0; lane < kLanes / 2; ++lane) {
        sums[lane] += sums[lane + kLanes / 2];
    }
    float total = 0;
#pragma GCC unroll 8
    for (std::size_t lane = 0; lane < kLanes / 2; ++lane) {
        total += sums[lane];
    }
    return total;
}

[[gnu::always_inline]] inline float bestOf(const float* query, const float* windows, std::size_t count) {
    float best = -1;
    for (std::size_t w = 0; w < count; ++w) {
        best = std::max(best, dotKernel(query, windows + w * NativeAudioSearch::kDimensions));
    }
    return best;
}

// The scoring loop of one chunk, built for the baseline processor and for AVX2 (twice the width),
// chosen once when the program loads. The sums are the same in both: no fused multiply-add.
[[gnu::target_clones("avx2", "default")]] void scoreRange(const float* query,
                                                          const NativeAudioSearch::Candidate* candidates,
                                                          float* scores, std::size_t begin, std::size_t end,
                                                          const std::stop_token& stop) {
    for (std::size_t i = begin; i < end; ++i) {
        if (stop.stop_requested()) {
            throw CancellationError();
        }
        scores[i] = bestOf(query, candidates[i].windows, candidates[i].count);
    }
}

// The best pair of windows of each chunk sound against up to three query windows, each sound's
// vectors read once: the query windows stay in the first-level cache while the sound's windows stream
// past. Sounds outside `scope` (one bit each, from `begin`) are not read and keep their score.
[[gnu::target_clones("avx2", "default")]] void
scorePairsRange(const float* const* queries, std::size_t queryCount,
                const NativeAudioSearch::Candidate* candidates, const std::uint64_t* scope, float* scores,
                std::size_t begin, std::size_t end, const std::stop_token& stop) {
    for (std::size_t i = begin; i < end; ++i) {
        if (((scope[i / 64] >> (i % 64)) & 1u) == 0) {
            continue;
        }
        if (stop.stop_requested()) {
            throw CancellationError();
        }
        const NativeAudioSearch::Candidate& candidate = candidates[i];
        float best = -1;
        for (std::size_t w = 0; w < candidate.count; ++w) {
            const float* window = candidate.windows + w * NativeAudioSearch::kDimensions;
            for (std::size_t q = 0; q < queryCount; ++q) {
                best = std::max(best, dotKernel(queries[q], window));
            }
        }
        scores[i] = best;
    }
}

} // namespace

float NativeAudioSearch::dot(const float* a, const float* b) {
    return dotKernel(a, b);
}

float NativeAudioSearch::bestScore(std::span<const float> query, const Vectors& vectors,
                                   const Mapping* mapping) {
    if (query.size() != kDimensions) {
        return -1;
    }
    if (const auto* memory = std::get_if<std::vector<float>>(&vectors.value)) {
        return bestOf(query.data(), memory->data(), memory->size() / kDimensions);
    }
    const auto& stored = std::get<Vectors::Stored>(vectors.value);
    if (mapping == nullptr) {
        return -1;
    }
    const auto bytes = mapping->bytes();
    if (stored.offset > bytes.size() || (bytes.size() - stored.offset) / kWindowBytes < stored.count) {
        return -1;
    }
    return bestOf(query.data(), reinterpret_cast<const float*>(bytes.data() + stored.offset), stored.count);
}

std::vector<float> NativeAudioSearch::bestScores(std::span<const float> query,
                                                 std::span<const Candidate> candidates, ThreadPool& pool,
                                                 std::stop_token stop) {
    std::vector<float> scores(candidates.size(), -1.0f);
    if (candidates.empty() || query.size() != kDimensions) {
        return scores;
    }
    // Chunks of at least 1,024 sounds, a few per thread so that uneven threads even out.
    constexpr std::size_t kSmallestChunk = 1024;
    const std::size_t chunks =
        std::max<std::size_t>(1, std::min(candidates.size() / kSmallestChunk, 4 * (pool.threadCount() + 1)));
    const std::size_t size = (candidates.size() + chunks - 1) / chunks;
    const float* q = query.data();
    pool.parallelFor(chunks, [&](std::size_t chunk) {
        const std::size_t begin = chunk * size;
        const std::size_t end = std::min(candidates.size(), begin + size);
        scoreRange(q, candidates.data(), scores.data(), begin, end, stop);
    });
    return scores;
}

NativeAudioSearch::Candidate NativeAudioSearch::candidate(const Heard& record) const {
    if (const auto* memory = std::get_if<std::vector<float>>(&record.vectors.value)) {
        return {memory->data(), memory->size() / kDimensions};
    }
    const auto& stored = std::get<Vectors::Stored>(record.vectors.value);
    if (!mapping_) {
        return {};
    }
    const auto bytes = mapping_->bytes();
    if (stored.offset > bytes.size() || (bytes.size() - stored.offset) / kWindowBytes < stored.count) {
        return {};
    }
    return {reinterpret_cast<const float*>(bytes.data() + stored.offset), stored.count};
}

const std::vector<std::pair<const std::string*, const NativeAudioSearch::Heard*>>&
NativeAudioSearch::flatRecords() {
    if (!flat_) {
        flat_.emplace();
        flat_->reserve(records_.size());
        for (const auto& [key, heard] : records_) {
            flat_->emplace_back(&key, &heard);
        }
    }
    return *flat_;
}

// ---- Ordering and assessment ------------------------------------------------------------------------

void NativeAudioSearch::sortByScoreThenKey(std::vector<ScoredKey>& list) {
    std::stable_sort(list.begin(), list.end(), [](const ScoredKey& a, const ScoredKey& b) {
        if (a.second != b.second) {
            return a.second > b.second;
        }
        return a.first < b.first;
    });
}

namespace {

// The assessment over keys and scores held apart, so that a search over a whole library copies no key
// before it knows which ones it returns.
template <class Score>
std::unordered_map<std::string, double> assessScores(std::span<const std::string* const> keys,
                                                     std::span<const Score> scores,
                                                     std::optional<std::size_t> limit, double threshold) {
    std::unordered_map<std::string, double> result;
    const std::size_t n = scores.size();
    if (n < NativeAudioSearch::kFewestForStatistics) {
        for (std::size_t i = 0; i < n; ++i) {
            const auto score = static_cast<double>(scores[i]);
            if (score >= NativeAudioSearch::kLowestFewScore) {
                result.insert_or_assign(*keys[i], score * NativeAudioSearch::kFewScoreFactor);
            }
        }
        return result;
    }
    double sum = 0;
    for (const Score score : scores) {
        sum += static_cast<double>(score);
    }
    const double mean = sum / static_cast<double>(n);
    double squares = 0;
    for (const Score score : scores) {
        const double difference = static_cast<double>(score) - mean;
        squares += difference * difference;
    }
    const double deviation =
        std::max(std::sqrt(squares / static_cast<double>(n)), NativeAudioSearch::kSmallestDeviation);
    std::vector<std::pair<double, std::size_t>> kept;
    for (std::size_t i = 0; i < n; ++i) {
        const double z = (static_cast<double>(scores[i]) - mean) / deviation;
        if (z >= threshold) {
            kept.emplace_back(z, i);
        }
    }
    // The order only decides which ones the limit keeps: higher z first, then the smaller key.
    if (limit && kept.size() > *limit) {
        const auto before = [&](const auto& a, const auto& b) {
            return a.first != b.first ? a.first > b.first : *keys[a.second] < *keys[b.second];
        };
        std::partial_sort(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(*limit), kept.end(),
                          before);
        kept.resize(*limit);
    }
    result.reserve(kept.size());
    for (const auto& [z, i] : kept) {
        result.insert_or_assign(*keys[i], z);
    }
    return result;
}

} // namespace

std::unordered_map<std::string, double> NativeAudioSearch::assess(const std::vector<ScoredKey>& scores,
                                                                  std::optional<std::size_t> limit,
                                                                  double threshold) {
    std::vector<const std::string*> keys;
    std::vector<double> values;
    keys.reserve(scores.size());
    values.reserve(scores.size());
    for (const auto& [key, score] : scores) {
        keys.push_back(&key);
        values.push_back(score);
    }
    return assessScores<double>(keys, values, limit, threshold);
}

// ---- The queries ------------------------------------------------------------------------------------

namespace {

using FlatRecords = std::vector<std::pair<const std::string*, const NativeAudioSearch::Heard*>>;

// The flat records are worked on in chunks of whole 64-bit scope words, a few chunks per pool thread so
// that uneven threads even out; each chunk writes only its own words, scores and partial results.
struct Chunks {
    std::size_t size = 0;  // records per chunk, a multiple of 64
    std::size_t count = 0; // chunks

    Chunks(std::size_t records, const ThreadPool& pool) {
        constexpr std::size_t kSmallest = 1024;
        const std::size_t wanted = std::max<std::size_t>(1, 4 * (pool.threadCount() + 1));
        size = std::max(kSmallest, (records / wanted + 63) / 64 * 64);
        count = std::max<std::size_t>(1, (records + size - 1) / size);
    }
    std::size_t begin(std::size_t chunk) const { return chunk * size; }
    std::size_t end(std::size_t chunk, std::size_t records) const {
        return std::min(records, (chunk + 1) * size);
    }
};

bool selected(const std::vector<std::uint64_t>& scope, std::size_t i) {
    return ((scope[i / 64] >> (i % 64)) & 1u) != 0;
}

// The ordering of results that decides which ones a limit keeps: the higher value, then the smaller key.
template <class Value>
struct Better {
    const FlatRecords* flat;
    bool operator()(const std::pair<Value, std::size_t>& a, const std::pair<Value, std::size_t>& b) const {
        return a.first != b.first ? a.first > b.first : *(*flat)[a.second].first < *(*flat)[b.second].first;
    }
};

// The best `limit` values seen, worst on top; at most `limit` + 1 entries at any time.
template <class Value>
class BoundedBest {
public:
    BoundedBest(std::optional<std::size_t> limit, Better<Value> better)
        : limit_(limit)
        , better_(better) {}

    void offer(Value value, std::size_t index) {
        if (limit_ && *limit_ == 0) {
            return;
        }
        if (limit_ && kept_.size() == *limit_ && !better_({value, index}, kept_.front())) {
            return;
        }
        kept_.emplace_back(value, index);
        std::push_heap(kept_.begin(), kept_.end(), better_);
        if (limit_ && kept_.size() > *limit_) {
            std::pop_heap(kept_.begin(), kept_.end(), better_);
            kept_.pop_back();
        }
    }
    std::vector<std::pair<Value, std::size_t>>& kept() { return kept_; }

private:
    std::optional<std::size_t> limit_;
    Better<Value> better_;
    std::vector<std::pair<Value, std::size_t>> kept_;
};

// The chunks' best lists merged, best first, cut to `limit`.
template <class Value>
std::vector<std::pair<Value, std::size_t>> mergeBest(std::vector<BoundedBest<Value>>& lists,
                                                     std::optional<std::size_t> limit, Better<Value> better) {
    std::vector<std::pair<Value, std::size_t>> all;
    for (auto& list : lists) {
        all.insert(all.end(), list.kept().begin(), list.kept().end());
    }
    std::sort(all.begin(), all.end(), better);
    if (limit && all.size() > *limit) {
        all.resize(*limit);
    }
    return all;
}

} // namespace

const std::vector<std::uint64_t>& NativeAudioSearch::scopeOf(const SharedScope& within) {
    const auto& flat = flatRecords();
    const auto& ids = within.ids();
    if (scopeBits_ && ids) {
        if (const auto held = scopeBits_->ids.lock(); held == ids) {
            return scopeBits_->bits;
        }
    }
    std::vector<std::uint64_t> scope((flat.size() + 63) / 64, 0);
    if (ids && !ids->empty() && !flat.empty()) {
        // The key table holds the flat records' keys at their positions, in segments by first byte as
        // the scope holds its ids: each segment of keys is read beside the scope's segment of its byte,
        // both blocks of bytes, so that no record's key is read where it lies in the records. A segment
        // the scope holds whole, as a scope of every analysed sound does, is told by comparing the two
        // blocks and its bits are set at once; any other is walked beside the scope's, by the ids'
        // first eight bytes as numbers and their whole bytes only where those are equal.
        const std::vector<std::shared_ptr<const SoundIDList::Segment>>& segments =
            keyTable()->keys()->segments();
        std::vector<std::size_t> starts(segments.size() + 1, 0);
        for (std::size_t s = 0; s < segments.size(); ++s) {
            starts[s + 1] = starts[s] + segments[s]->size();
        }
        // Neighbouring segments share the word at their border: bits are put in whole words, or-ed.
        const auto put = [&scope](std::size_t word, std::uint64_t bits) {
            if (bits != 0) {
                std::atomic_ref<std::uint64_t>(scope[word]).fetch_or(bits, std::memory_order_relaxed);
            }
        };
        pool_->parallelFor(segments.size(), [&](std::size_t s) {
            const SoundIDList::Segment& keys = *segments[s];
            const SoundIDList::Segment* theirs = ids->segmentOf(SoundIDList::segmentByte(keys.id(0)));
            if (theirs == nullptr) {
                return;
            }
            const std::size_t start = starts[s];
            const std::size_t end = starts[s + 1];
            if (keys.sameIDs(*theirs)) {
                for (std::size_t word = start / 64; word <= (end - 1) / 64; ++word) {
                    const std::size_t from = std::max(start, word * 64) - word * 64;
                    const std::size_t to = std::min(end, word * 64 + 64) - word * 64;
                    put(word, (to - from == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << (to - from)) - 1))
                                  << from);
                }
                return;
            }
            std::size_t word = start / 64;
            std::uint64_t bits = 0;
            for (std::size_t k = 0, t = 0; k < keys.size() && t < theirs->size();) {
                const std::uint64_t key = keys.prefix(k);
                const std::uint64_t id = theirs->prefix(t);
                const int order = key != id ? (key < id ? -1 : 1) : keys.id(k).compare(theirs->id(t));
                if (order < 0) {
                    ++k;
                } else if (order > 0) {
                    ++t;
                } else {
                    const std::size_t i = start + k;
                    if (i / 64 != word) {
                        put(word, bits);
                        word = i / 64;
                        bits = 0;
                    }
                    bits |= std::uint64_t{1} << (i % 64);
                    ++k;
                    ++t;
                }
            }
            put(word, bits);
        });
    }
    scopeBits_ = ScopeBits{ids, std::move(scope)};
    return scopeBits_->bits;
}

const std::vector<NativeAudioSearch::Candidate>& NativeAudioSearch::flatCandidates() {
    if (!candidates_) {
        const auto& flat = flatRecords();
        std::vector<Candidate> candidates(flat.size());
        const Chunks chunks(flat.size(), *pool_);
        pool_->parallelFor(chunks.count, [&](std::size_t chunk) {
            const std::size_t end = chunks.end(chunk, flat.size());
            for (std::size_t i = chunks.begin(chunk); i < end; ++i) {
                candidates[i] = candidate(*flat[i].second);
            }
        });
        candidates_ = std::move(candidates);
    }
    return *candidates_;
}

std::vector<float> NativeAudioSearch::scoreScope(std::span<const float* const> queries,
                                                 const std::vector<std::uint64_t>& scope,
                                                 std::stop_token stop, std::vector<ChunkTotal>* totals) {
    const auto& flat = flatRecords();
    const std::vector<Candidate>& candidates = flatCandidates();
    std::vector<float> scores(flat.size(), -1.0f);
    const Chunks chunks(flat.size(), *pool_);
    if (totals != nullptr) {
        totals->assign(chunks.count, ChunkTotal{});
    }
    pool_->parallelFor(chunks.count, [&](std::size_t chunk) {
        const std::size_t begin = chunks.begin(chunk);
        const std::size_t end = chunks.end(chunk, flat.size());
        scorePairsRange(queries.data(), queries.size(), candidates.data(), scope.data(), scores.data(), begin,
                        end, stop);
        if (totals != nullptr) {
            // Counted while the chunk's scores are still in the cache; summed in registers, written once
            // (the chunks' totals share cache lines).
            ChunkTotal total;
            for (std::size_t i = begin; i < end; ++i) {
                if (selected(scope, i)) {
                    ++total.count;
                    total.sum += static_cast<double>(scores[i]);
                }
            }
            (*totals)[chunk] = total;
        }
    });
    return scores;
}

// ---- Estimates from half precision ------------------------------------------------------------------

const HalfPrecisionWindows* NativeAudioSearch::readyHalfWindows() {
    if (!halves_) {
        makeHalfWindowsAhead();
    }
    return halves_.get();
}

void NativeAudioSearch::makeHalfWindowsAhead() {
    if (halves_ || making_ != 0 || flatRecords().size() < configuration_.estimateFrom) {
        return;
    }
    making_ = ++makings_;
    postHalfWindowsSlice(making_);
}

void NativeAudioSearch::postHalfWindowsSlice(std::uint64_t making) {
    executor().execute([weak = weak_from_this(), making] {
        if (const auto index = weak.lock()) {
            index->makeHalfWindowsSlice(making);
        }
    });
}

void NativeAudioSearch::makeHalfWindowsSlice(std::uint64_t making) {
    // Dropped since this turn was posted: the records changed (the windows read may be gone), or the
    // idle release.
    if (making != making_) {
        return;
    }
    const std::vector<Candidate>& candidates = flatCandidates();
    const auto windowsOf = [&candidates](std::size_t i) {
        return std::span<const float>(candidates[i].windows, candidates[i].count * kDimensions);
    };
    try {
        if (!partial_) {
            partial_.emplace(candidates.size(), windowsOf);
        } else {
            partial_->convert(std::max<std::size_t>(1, configuration_.halfWindowsSlice), windowsOf, *pool_,
                              TaskPriority::utility);
        }
        if (partial_->done()) {
            halves_ = std::move(*partial_).finish();
            making_ = 0;
            partial_.reset();
            return;
        }
    } catch (const std::exception&) {
        // No memory for the copy: searches go on scoring exactly, and the next one tries again.
        dropHalfWindows();
        return;
    }
    postHalfWindowsSlice(making);
}

namespace {

// How far an estimate may lie from the exact score for `query`: its bound times the query's length
// (rounded up); none for a record scored exactly.
struct EstimateError {
    const HalfPrecisionWindows& halves;
    double length = 0;

    EstimateError(const HalfPrecisionWindows& windows, std::span<const float* const> queries)
        : halves(windows) {
        for (const float* query : queries) {
            double squares = 0;
            for (std::size_t i = 0; i < NativeAudioSearch::kDimensions; ++i) {
                squares += static_cast<double>(query[i]) * query[i];
            }
            length = std::max(length, std::sqrt(squares) * (1 + 1e-6));
        }
    }
    double operator()(std::size_t i) const {
        return halves.isBounded(i) ? static_cast<double>(halves.bound(i)) * length : 0.0;
    }
};

// The `limit` largest values offered, smallest on top.
class LargestValues {
public:
    explicit LargestValues(std::size_t limit)
        : limit_(limit) {}
    void offer(double value) {
        if (values_.size() < limit_) {
            values_.push_back(value);
            std::push_heap(values_.begin(), values_.end(), std::greater<>());
        } else if (limit_ > 0 && value > values_.front()) {
            std::pop_heap(values_.begin(), values_.end(), std::greater<>());
            values_.back() = value;
            std::push_heap(values_.begin(), values_.end(), std::greater<>());
        }
    }
    const std::vector<double>& values() const { return values_; }

private:
    std::size_t limit_;
    std::vector<double> values_;
};

} // namespace

NativeAudioSearch::Estimates NativeAudioSearch::estimateScope(const float* query,
                                                              const std::vector<std::uint64_t>& scope,
                                                              const HalfPrecisionWindows& halves,
                                                              std::stop_token stop) {
    const std::vector<Candidate>& candidates = flatCandidates();
    const std::size_t n = candidates.size();
    const float* const queries[] = {query};
    const EstimateError error(halves, queries);
    Estimates estimates;
    estimates.scores.assign(n, -1.0f);
    float* scores = estimates.scores.data();
    // Each chunk's count, sum and sum of squares (these estimates only choose what to score exactly,
    // so the one-pass variance serves), and its best lower bounds.
    struct Part {
        std::size_t count = 0;
        double sum = 0;
        double squares = 0;
        LargestValues lows{kStandingLimit};
    };
    const Chunks chunks(n, *pool_);
    std::vector<Part> parts(chunks.count);
    pool_->parallelFor(chunks.count, [&](std::size_t chunk) {
        const std::size_t begin = chunks.begin(chunk);
        const std::size_t end = chunks.end(chunk, n);
        halves.estimate(queries, scope.data(), scores, begin, end, stop);
        const auto& unbounded = halves.unbounded();
        for (auto i = std::lower_bound(unbounded.begin(), unbounded.end(), begin);
             i != unbounded.end() && *i < end; ++i) {
            scorePairsRange(queries, 1, candidates.data(), scope.data(), scores, *i, *i + 1, stop);
        }
        Part part;
        for (std::size_t i = begin; i < end; ++i) {
            if (selected(scope, i)) {
                const auto score = static_cast<double>(scores[i]);
                ++part.count;
                part.sum += score;
                part.squares += score * score;
                part.lows.offer(score - error(i));
            }
        }
        parts[chunk] = std::move(part);
    });
    double sum = 0;
    double squares = 0;
    LargestValues lows(kStandingLimit);
    for (const Part& part : parts) {
        estimates.count += part.count;
        sum += part.sum;
        squares += part.squares;
        for (const double low : part.lows.values()) {
            lows.offer(low);
        }
    }
    if (estimates.count == 0) {
        return estimates;
    }
    const auto count = static_cast<double>(estimates.count);
    estimates.mean = sum / count;
    estimates.deviation = std::sqrt(std::max(0.0, squares / count - estimates.mean * estimates.mean));
    estimates.hundredth = lows.values().size() < kStandingLimit ? -std::numeric_limits<double>::infinity()
                                                                : lows.values().front();
    return estimates;
}

NativeAudioSearch::Spread
NativeAudioSearch::scoreUndecided(const float* query, const std::vector<std::uint64_t>& scope,
                                  const HalfPrecisionWindows& halves, std::vector<float>& scores,
                                  const Estimates& estimates, std::stop_token stop) {
    const auto& flat = flatRecords();
    const std::vector<Candidate>& candidates = flatCandidates();
    const std::size_t n = candidates.size();
    const float* const queries[] = {query};
    const EstimateError error(halves, queries);
    // The exact scores' mean and deviation differ from the estimates' by the estimates' mean error, far
    // below one bound (the errors cancel): twice its bound from a cut decides the side a sound is on.
    // A sound whose estimate cannot reach the hundredth best lower bound has a hundred sounds above it.
    std::array<double, kDecisiveZ.size()> cuts{};
    for (std::size_t c = 0; c < cuts.size(); ++c) {
        cuts[c] = estimates.mean + kDecisiveZ[c] * estimates.deviation;
    }
    const double standingCut = estimates.mean + kStandingThreshold * estimates.deviation;
    const auto undecided = [&](double score, double margin) {
        bool near = score + margin >= estimates.hundredth && score + 2 * margin >= standingCut;
        for (const double cut : cuts) {
            near = near || std::fabs(score - cut) <= 2 * margin;
        }
        return near;
    };
    // The sums are taken about the estimates' mean, close to the final one, so that the one pass loses
    // nothing to cancellation.
    const double pivot = estimates.mean;
    struct Part {
        std::size_t count = 0;
        double sum = 0;
        double squares = 0;
    };
    const Chunks chunks(n, *pool_);
    std::vector<Part> parts(chunks.count);
    const Better<float> better{&flat};
    std::vector<BoundedBest<float>> best(chunks.count, BoundedBest<float>(kStandingLimit, better));
    pool_->parallelFor(chunks.count, [&](std::size_t chunk) {
        const std::size_t end = chunks.end(chunk, n);
        Part part;
        for (std::size_t i = chunks.begin(chunk); i < end; ++i) {
            if (!selected(scope, i)) {
                continue;
            }
            bool exactly = !halves.isBounded(i);
            if (!exactly && undecided(scores[i], error(i))) {
                scorePairsRange(queries, 1, candidates.data(), scope.data(), scores.data(), i, i + 1, stop);
                exactly = true;
            }
            if (exactly) {
                best[chunk].offer(scores[i], i);
            }
            const double difference = static_cast<double>(scores[i]) - pivot;
            ++part.count;
            part.sum += difference;
            part.squares += difference * difference;
        }
        parts[chunk] = part;
    });
    Spread spread;
    double sum = 0;
    double squares = 0;
    for (const Part& part : parts) {
        spread.count += part.count;
        sum += part.sum;
        squares += part.squares;
    }
    const auto count = static_cast<double>(std::max<std::size_t>(1, spread.count));
    spread.mean = pivot + sum / count;
    spread.deviation = std::max(std::sqrt(std::max(0.0, squares / count - (sum / count) * (sum / count))),
                                kSmallestDeviation);
    spread.best = mergeBest(best, kStandingLimit, better);
    return spread;
}

NativeAudioSearch::Spread NativeAudioSearch::spreadOfExact(const std::vector<float>& scores,
                                                           const std::vector<std::uint64_t>& scope,
                                                           const std::vector<ChunkTotal>& totals) {
    const auto& flat = flatRecords();
    const std::size_t n = flat.size();
    Spread spread;
    double sum = 0;
    for (const ChunkTotal& total : totals) {
        spread.count += total.count;
        sum += total.sum;
    }
    spread.mean = sum / static_cast<double>(std::max<std::size_t>(1, spread.count));
    const Chunks chunks(n, *pool_);
    std::vector<double> sums(chunks.count, 0);
    const Better<float> better{&flat};
    std::vector<BoundedBest<float>> best(chunks.count, BoundedBest<float>(kStandingLimit, better));
    pool_->parallelFor(chunks.count, [&](std::size_t chunk) {
        const std::size_t end = chunks.end(chunk, n);
        double part = 0;
        for (std::size_t i = chunks.begin(chunk); i < end; ++i) {
            if (selected(scope, i)) {
                const double difference = static_cast<double>(scores[i]) - spread.mean;
                part += difference * difference;
                best[chunk].offer(scores[i], i);
            }
        }
        sums[chunk] = part;
    });
    double squares = 0;
    for (const double part : sums) {
        squares += part;
    }
    spread.deviation = std::max(
        std::sqrt(squares / static_cast<double>(std::max<std::size_t>(1, spread.count))), kSmallestDeviation);
    spread.best = mergeBest(best, kStandingLimit, better);
    return spread;
}

// ---- The queries ------------------------------------------------------------------------------------

Task<NativeAudioSearch::Assessment> NativeAudioSearch::search(std::string query, SharedScope within) {
    auto self = shared_from_this();
    co_await resumeOn(executor());
    const std::stop_token stop = co_await currentStopToken();
    UseScope use(*this);
    restoreCacheNow();
    if (records_.empty() || tokenizeForSearch(query).empty()) {
        co_return Assessment{};
    }
    const std::vector<float> embedding = textEmbeddingNow(query);

    // The scope is taken once as one bit per record; everything after works on record positions, and
    // keys are copied only into the answer.
    const auto& flat = flatRecords();
    const std::size_t n = flat.size();
    const std::vector<std::uint64_t>& scope = scopeOf(within);
    const float* queries[] = {embedding.data()};
    std::vector<float> scores;
    // Over a large index every score is estimated from half the bytes first, once that copy is made
    // (ahead, never here: until then every sound is scored exactly); only exact scores may stand out
    // (see `kDecisiveZ`).
    std::optional<Spread> spread;
    const HalfPrecisionWindows* halves = n >= configuration_.estimateFrom ? readyHalfWindows() : nullptr;
    if (halves != nullptr) {
        Estimates estimates = estimateScope(embedding.data(), scope, *halves, stop);
        if (estimates.count >= kFewestForStatistics) {
            spread = scoreUndecided(embedding.data(), scope, *halves, estimates.scores, estimates, stop);
            scores = std::move(estimates.scores);
        }
    }
    Assessment assessment;
    if (!spread) {
        std::vector<ChunkTotal> totals;
        scores = scoreScope(queries, scope, stop, &totals);
        std::size_t count = 0;
        for (const ChunkTotal& total : totals) {
            count += total.count;
        }
        if (count < kFewestForStatistics) {
            // Too few for statistics: every score at the floor counts, scaled, in both answers.
            for (std::size_t i = 0; i < n; ++i) {
                const auto score = static_cast<double>(scores[i]);
                if (selected(scope, i) && score >= kLowestFewScore) {
                    assessment.standing.insert_or_assign(*flat[i].first, score * kFewScoreFactor);
                    assessment.z.insert_or_assign(*flat[i].first, score * kFewScoreFactor);
                }
            }
            co_return assessment;
        }
        spread = spreadOfExact(scores, scope, totals);
    }
    if (stop.stop_requested()) {
        throw CancellationError();
    }

    // The best by score are the best by z-score; of those, the ones that stand out.
    for (const auto& [score, i] : spread->best) {
        const double z = (static_cast<double>(score) - spread->mean) / spread->deviation;
        if (z >= kStandingThreshold) {
            assessment.standing.insert_or_assign(*flat[i].first, z);
        }
    }
    // Every scored sound's z-score is read by position through the key table, made from its score on
    // reading (none outside the scope).
    assessment.z = ScoreTable(keyTable(), std::move(scores), scope, spread->mean, spread->deviation);
    co_return assessment;
}

Task<std::unordered_map<std::string, std::vector<float>>>
NativeAudioSearch::searchBatch(std::vector<std::string> prompts) {
    auto batch = searchBatch(std::move(prompts), SharedScope(nullptr));
    co_return co_await batch;
}

Task<std::unordered_map<std::string, std::vector<float>>>
NativeAudioSearch::searchBatch(std::vector<std::string> prompts, SharedScope within) {
    auto self = shared_from_this();
    co_await resumeOn(executor());
    const std::stop_token stop = co_await currentStopToken();
    UseScope use(*this);
    restoreCacheNow();
    std::unordered_map<std::string, std::vector<float>> result;
    if (records_.empty() || prompts.empty()) {
        co_return result;
    }
    // The records scored, in key order: every record without a scope, else those of the scope.
    // Their vectors are those found once per change of the records.
    const auto& records = flatRecords();
    const std::vector<Candidate>& allCandidates = flatCandidates();
    std::vector<std::pair<const std::string*, const Heard*>> flat;
    std::vector<Candidate> candidates;
    const std::vector<std::uint64_t>* scope = within.ids() ? &scopeOf(within) : nullptr;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (scope == nullptr || selected(*scope, i)) {
            flat.push_back(records[i]);
            candidates.push_back(allCandidates[i]);
        }
    }
    if (flat.empty()) {
        co_return result;
    }
    std::vector<std::vector<float>> values(flat.size(), std::vector<float>(prompts.size(), 0.0f));
    for (std::size_t p = 0; p < prompts.size(); ++p) {
        if (stop.stop_requested()) {
            throw CancellationError();
        }
        const std::vector<float> embedding = textEmbeddingNow(prompts[p]);
        const std::vector<float> scores = bestScores(embedding, candidates, *pool_, stop);
        const auto n = static_cast<float>(scores.size());
        float sum = 0;
        for (const float score : scores) {
            sum += score;
        }
        const float mean = sum / n;
        float squares = 0;
        for (const float score : scores) {
            squares += (score - mean) * (score - mean);
        }
        const float deviation = std::sqrt(squares / n);
        const float divisor = std::isnan(deviation)
                                  ? static_cast<float>(kSmallestDeviation)
                                  : std::max(deviation, static_cast<float>(kSmallestDeviation));
        for (std::size_t i = 0; i < scores.size(); ++i) {
            values[i][p] = (scores[i] - mean) / divisor;
        }
    }
    result.reserve(flat.size());
    for (std::size_t i = 0; i < flat.size(); ++i) {
        result.emplace(*flat[i].first, std::move(values[i]));
    }
    co_return result;
}

Task<std::vector<NativeAudioSearch::ScoredKey>> NativeAudioSearch::similarSounds(std::string key,
                                                                                 SharedScope within) {
    auto self = shared_from_this();
    co_await resumeOn(executor());
    const std::stop_token stop = co_await currentStopToken();
    UseScope use(*this);
    restoreCacheNow();
    std::vector<ScoredKey> kept;
    const auto reference = records_.find(key);
    if (reference == records_.end()) {
        co_return kept;
    }
    const std::vector<std::vector<float>> windows =
        NativeAudioSearch::windows(reference->second.vectors, mapping_.get());
    std::vector<const float*> queries;
    for (const auto& window : windows) {
        if (window.size() == kDimensions) {
            queries.push_back(window.data());
        }
    }
    if (queries.empty()) {
        co_return kept;
    }
    const auto& flat = flatRecords();
    // The shared scope's bits without the reference sound itself.
    std::vector<std::uint64_t> scope = scopeOf(within);
    const auto own =
        std::lower_bound(flat.begin(), flat.end(), key,
                         [](const auto& record, const std::string& k) { return *record.first < k; });
    if (own != flat.end() && *own->first == key) {
        const auto i = static_cast<std::size_t>(own - flat.begin());
        scope[i / 64] &= ~(std::uint64_t{1} << (i % 64));
    }
    // Every window of the reference against every window of each sound, in one pass over the vectors.
    // Over a large index whose half-precision copy is made, the pass estimates from it, and only the sounds
    // whose estimate could reach the threshold and the sixtieth best lower bound are scored exactly: the
    // answer holds exact scores only, the same as scoring every sound exactly.
    const Chunks chunks(flat.size(), *pool_);
    std::vector<float> scores;
    std::vector<std::uint64_t> exact;
    const std::vector<std::uint64_t>* scored = &scope;
    const HalfPrecisionWindows* made =
        flat.size() >= configuration_.estimateFrom ? readyHalfWindows() : nullptr;
    if (made != nullptr) {
        const HalfPrecisionWindows& halves = *made;
        const std::vector<Candidate>& candidates = flatCandidates();
        const EstimateError error(halves, queries);
        scores.assign(flat.size(), -1.0f);
        std::vector<LargestValues> lows(chunks.count, LargestValues(kSimilarLimit));
        pool_->parallelFor(chunks.count, [&](std::size_t chunk) {
            const std::size_t begin = chunks.begin(chunk);
            const std::size_t end = chunks.end(chunk, flat.size());
            halves.estimate(queries, scope.data(), scores.data(), begin, end, stop);
            const auto& unbounded = halves.unbounded();
            for (auto i = std::lower_bound(unbounded.begin(), unbounded.end(), begin);
                 i != unbounded.end() && *i < end; ++i) {
                scorePairsRange(queries.data(), queries.size(), candidates.data(), scope.data(),
                                scores.data(), *i, *i + 1, stop);
            }
            for (std::size_t i = begin; i < end; ++i) {
                if (selected(scope, i)) {
                    lows[chunk].offer(static_cast<double>(scores[i]) - error(i));
                }
            }
        });
        LargestValues all(kSimilarLimit);
        for (const LargestValues& part : lows) {
            for (const double low : part.values()) {
                all.offer(low);
            }
        }
        const double floor = std::max<double>(
            kSimilarThreshold, all.values().size() < kSimilarLimit ? -std::numeric_limits<double>::infinity()
                                                                   : all.values().front());
        exact.assign(scope.size(), 0);
        pool_->parallelFor(chunks.count, [&](std::size_t chunk) {
            const std::size_t end = chunks.end(chunk, flat.size());
            for (std::size_t i = chunks.begin(chunk); i < end; ++i) {
                if (!selected(scope, i) || static_cast<double>(scores[i]) + error(i) < floor) {
                    continue;
                }
                if (halves.isBounded(i)) {
                    scorePairsRange(queries.data(), queries.size(), candidates.data(), scope.data(),
                                    scores.data(), i, i + 1, stop);
                }
                exact[i / 64] |= std::uint64_t{1} << (i % 64);
            }
        });
        scored = &exact;
    } else {
        scores = scoreScope(queries, scope, stop);
    }
    const Better<float> better{&flat};
    std::vector<BoundedBest<float>> best(chunks.count, BoundedBest<float>(kSimilarLimit, better));
    pool_->parallelFor(chunks.count, [&](std::size_t chunk) {
        const std::size_t end = chunks.end(chunk, flat.size());
        for (std::size_t i = chunks.begin(chunk); i < end; ++i) {
            if (selected(*scored, i) && scores[i] >= kSimilarThreshold) {
                best[chunk].offer(scores[i], i);
            }
        }
    });
    if (stop.stop_requested()) {
        throw CancellationError();
    }
    for (const auto& [score, i] : mergeBest(best, kSimilarLimit, better)) {
        kept.emplace_back(*flat[i].first, score);
    }
    co_return kept;
}

} // namespace zav
