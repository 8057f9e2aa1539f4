#include "search/NativeAudioSearch.h"

#include "platform/ThreadPool.h"
#include "search/SearchTokenizer.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

Task<NativeAudioSearch::Assessment> NativeAudioSearch::search(std::string query,
                                                              std::unordered_set<std::string> within) {
    auto self = shared_from_this();
    co_await resumeOn(executor());
    const std::stop_token stop = co_await currentStopToken();
    UseScope use(*this);
    restoreCacheNow();
    if (records_.empty() || tokenizeForSearch(query).empty()) {
        co_return Assessment{};
    }
    const std::vector<float> embedding = textEmbeddingNow(query);

    // Which records may be returned, looked up in parallel chunks; each chunk writes only its own flags.
    const auto& flat = flatRecords();
    std::vector<std::uint8_t> selected(within.empty() ? 0 : flat.size(), 0);
    if (!selected.empty()) {
        constexpr std::size_t kChunk = 4096;
        const std::size_t chunks = (flat.size() + kChunk - 1) / kChunk;
        pool_->parallelFor(chunks, [&](std::size_t chunk) {
            const std::size_t end = std::min(flat.size(), (chunk + 1) * kChunk);
            for (std::size_t i = chunk * kChunk; i < end; ++i) {
                selected[i] = within.contains(*flat[i].first) ? 1 : 0;
            }
        });
    }
    std::vector<const std::string*> keys;
    std::vector<Candidate> candidates;
    for (std::size_t i = 0; i < selected.size(); ++i) {
        if (selected[i] != 0) {
            keys.push_back(flat[i].first);
            candidates.push_back(candidate(*flat[i].second));
        }
    }
    const std::vector<float> best = bestScores(embedding, candidates, *pool_, stop);
    Assessment assessment;
    assessment.standing = assessScores<float>(keys, best, kStandingLimit, kStandingThreshold);
    assessment.z = assessScores<float>(keys, best, std::nullopt, -std::numeric_limits<double>::infinity());
    co_return assessment;
}

Task<std::unordered_map<std::string, std::vector<float>>>
NativeAudioSearch::searchBatch(std::vector<std::string> prompts) {
    auto self = shared_from_this();
    co_await resumeOn(executor());
    const std::stop_token stop = co_await currentStopToken();
    UseScope use(*this);
    restoreCacheNow();
    std::unordered_map<std::string, std::vector<float>> result;
    if (records_.empty() || prompts.empty()) {
        co_return result;
    }
    const auto& flat = flatRecords();
    std::vector<Candidate> candidates;
    candidates.reserve(flat.size());
    std::vector<std::vector<float>> values(flat.size(), std::vector<float>(prompts.size(), 0.0f));
    for (const auto& entry : flat) {
        candidates.push_back(candidate(*entry.second));
    }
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

Task<std::vector<NativeAudioSearch::ScoredKey>>
NativeAudioSearch::similarSounds(std::string key, std::unordered_set<std::string> within) {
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
    std::vector<const std::string*> keys;
    std::vector<Candidate> candidates;
    for (const auto& [other, heard] : flatRecords()) {
        if (*other != key && within.contains(*other)) {
            keys.push_back(other);
            candidates.push_back(candidate(*heard));
        }
    }
    std::vector<float> best(keys.size(), -std::numeric_limits<float>::infinity());
    for (const auto& window : windows) {
        if (window.size() != kDimensions) {
            continue;
        }
        const std::vector<float> scores = bestScores(window, candidates, *pool_, stop);
        for (std::size_t i = 0; i < scores.size(); ++i) {
            best[i] = std::max(best[i], scores[i]);
        }
    }
    if (stop.stop_requested()) {
        throw CancellationError();
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (best[i] >= kSimilarThreshold) {
            kept.emplace_back(*keys[i], best[i]);
        }
    }
    sortByScoreThenKey(kept);
    if (kept.size() > kSimilarLimit) {
        kept.resize(kSimilarLimit);
    }
    co_return kept;
}

} // namespace zav
