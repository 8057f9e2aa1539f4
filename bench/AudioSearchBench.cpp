// Search by sound over a large library: one query scored against 250,000 sounds of three 512-value
// windows (exact, on 1 and on 8 threads), the half-precision copy searches estimate from, the same
// vectors in FAISS's exact inner-product index as the reference, a whole `search` (with estimates and
// without), a whole `similarSounds` and the first windows a tagging run takes over a mapped cache file
// of that size, a whole `search` over 250,000 sounds as long as recorded sound effects are (most of one
// window), and indexing throughput in sounds per second with the shipped models.

#include "model/SoundIDSet.h"
#include "platform/AtomicFile.h"
#include "platform/ManualMainQueue.h"
#include "platform/Task.h"
#include "platform/ThreadPool.h"
#include "search/HalfPrecisionWindows.h"
#include "search/NativeAudioSearch.h"
#include "search/NativeSearchEntry.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <numbers>
#include <numeric>
#include <random>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#ifdef ZAV_HAVE_FAISS
#include <faiss/IndexFlat.h>
#include <faiss/IndexShards.h>
#include <omp.h>
#endif

namespace {

namespace fs = std::filesystem;
using zav::NativeAudioSearch;

constexpr std::size_t kSounds = 250'000;
constexpr std::size_t kWindows = 3;
constexpr std::size_t kDims = NativeAudioSearch::kDimensions;

// How many windows the sounds of a benchmark's library have. `threeWindows`: every sound is longer than
// ten seconds (the most a search reads); `recordedMix`: one sound in 36 is, as in the recorded sound
// effects of the game-data packages (82 of 2,917 files), and the others have one window.
enum class Shape { threeWindows, recordedMix };

constexpr std::size_t windowsOf(Shape shape, std::size_t sound) {
    return shape == Shape::threeWindows || sound % 36 == 35 ? kWindows : 1;
}

// 250,000 sounds of 512-value windows, one block (1.5 GB for three windows each), plus the query; built
// once for each shape.
struct SearchLibrary {
    std::vector<float> vectors;
    std::vector<NativeAudioSearch::Candidate> candidates;
    std::vector<float> query;

    static SearchLibrary& shared(Shape shape = Shape::threeWindows) {
        if (shape == Shape::recordedMix) {
            static SearchLibrary mixed(Shape::recordedMix);
            return mixed;
        }
        static SearchLibrary library(Shape::threeWindows);
        return library;
    }

private:
    explicit SearchLibrary(Shape shape) {
        std::size_t windows = 0;
        for (std::size_t i = 0; i < kSounds; ++i) {
            windows += windowsOf(shape, i);
        }
        vectors.resize(windows * kDims);
        zav::ThreadPool& pool = zav::ThreadPool::shared();
        const std::size_t chunks = 64;
        const std::size_t per = (vectors.size() + chunks - 1) / chunks;
        pool.parallelFor(chunks, [&](std::size_t chunk) {
            std::uint64_t state = 0x9E3779B97F4A7C15ull * (chunk + 1);
            const std::size_t end = std::min(vectors.size(), (chunk + 1) * per);
            for (std::size_t i = chunk * per; i < end; ++i) {
                state ^= state << 13;
                state ^= state >> 7;
                state ^= state << 17;
                // About the spread of a normalized 512-value vector.
                vectors[i] = (static_cast<float>(state >> 40) / 16777216.0f - 0.5f) * 0.15f;
            }
        });
        candidates.resize(kSounds);
        const float* next = vectors.data();
        for (std::size_t i = 0; i < kSounds; ++i) {
            const std::size_t count = windowsOf(shape, i);
            candidates[i] = {next, count};
            next += count * kDims;
        }
        std::mt19937 random(1);
        std::normal_distribution<float> normal;
        query.resize(kDims);
        double squares = 0;
        for (float& v : query) {
            v = normal(random);
            squares += static_cast<double>(v) * v;
        }
        for (float& v : query) {
            v = static_cast<float>(v / std::sqrt(squares));
        }
    }
};

// Exact best-window scores of every sound for one query.
void BM_ScoreOneQuery(benchmark::State& state) {
    SearchLibrary& library = SearchLibrary::shared();
    zav::ThreadPool pool(static_cast<std::size_t>(state.range(0)) - 1); // the caller works as well
    for (auto _ : state) {
        auto scores = NativeAudioSearch::bestScores(library.query, library.candidates, pool);
        benchmark::DoNotOptimize(scores.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kSounds));
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations() * library.vectors.size() * sizeof(float)));
    state.counters["threads"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_ScoreOneQuery)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// Making the half-precision copy of the 250,000 sounds' windows that searches estimate from (768 MB
// from 1.5 GB) at once; the index makes it ahead, a slice per turn, after the records change or the
// idle release.
void BM_HalfWindowsMade(benchmark::State& state) {
    SearchLibrary& library = SearchLibrary::shared();
    for (auto _ : state) {
        const zav::HalfPrecisionWindows halves(
            library.candidates.size(),
            [&](std::size_t i) {
                return std::span<const float>(library.candidates[i].windows,
                                              library.candidates[i].count * kDims);
            },
            zav::ThreadPool::shared());
        benchmark::DoNotOptimize(halves.bytes());
        state.counters["MB"] = static_cast<double>(halves.bytes()) / 1e6;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kSounds));
}
BENCHMARK(BM_HalfWindowsMade)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Every sound's estimate for one query from that copy (768 MB), on 8 threads: the floor of a search
// that estimates, as the exact scan above is the floor of one that does not.
void BM_EstimateOneQuery(benchmark::State& state) {
    SearchLibrary& library = SearchLibrary::shared();
    static const zav::HalfPrecisionWindows halves(
        library.candidates.size(),
        [&](std::size_t i) {
            return std::span<const float>(library.candidates[i].windows, library.candidates[i].count * kDims);
        },
        zav::ThreadPool::shared());
    zav::ThreadPool pool(static_cast<std::size_t>(state.range(0)) - 1);
    const std::vector<std::uint64_t> scope((kSounds + 63) / 64, ~std::uint64_t{0});
    const float* queries[] = {library.query.data()};
    constexpr std::size_t kChunk = 4096;
    for (auto _ : state) {
        std::vector<float> scores(kSounds, -1.0f);
        pool.parallelFor((kSounds + kChunk - 1) / kChunk, [&](std::size_t chunk) {
            halves.estimate(queries, scope.data(), scores.data(), chunk * kChunk,
                            std::min(kSounds, (chunk + 1) * kChunk), {});
        });
        benchmark::DoNotOptimize(scores.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kSounds));
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations() * library.vectors.size() * sizeof(zav::HalfBits)));
}
BENCHMARK(BM_EstimateOneQuery)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// One window's dot product, the inner loop (data in cache).
void BM_DotProduct(benchmark::State& state) {
    SearchLibrary& library = SearchLibrary::shared();
    const float* a = library.query.data();
    const float* b = library.vectors.data();
    for (auto _ : state) {
        benchmark::DoNotOptimize(NativeAudioSearch::dot(a, b));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_DotProduct);

#ifdef ZAV_HAVE_FAISS
// The same 750,000 vectors in FAISS's exact inner-product index, best 100.
void BM_FaissIndexFlatIP(benchmark::State& state) {
    SearchLibrary& library = SearchLibrary::shared();
    static std::unique_ptr<faiss::IndexFlatIP> index = [&] {
        auto made = std::make_unique<faiss::IndexFlatIP>(static_cast<faiss::Index::idx_t>(kDims));
        made->add(static_cast<faiss::Index::idx_t>(kSounds * kWindows), library.vectors.data());
        return made;
    }();
    omp_set_num_threads(static_cast<int>(state.range(0)));
    constexpr faiss::Index::idx_t k = 100;
    std::vector<float> distances(k);
    std::vector<faiss::Index::idx_t> labels(k);
    for (auto _ : state) {
        index->search(1, library.query.data(), k, distances.data(), labels.data());
        benchmark::DoNotOptimize(distances.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kSounds));
    state.counters["threads"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_FaissIndexFlatIP)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// FAISS searches one query on one thread whatever OpenMP allows; its own way to use eight is eight
// exact shards of the same vectors searched at once, results merged.
void BM_FaissEightShards(benchmark::State& state) {
    SearchLibrary& library = SearchLibrary::shared();
    static std::vector<std::unique_ptr<faiss::IndexFlatIP>> shards;
    static std::unique_ptr<faiss::IndexShards> index = [&] {
        auto made = std::make_unique<faiss::IndexShards>(static_cast<faiss::Index::idx_t>(kDims), true, true);
        const std::size_t perShard = kSounds * kWindows / 8;
        for (std::size_t s = 0; s < 8; ++s) {
            shards.push_back(std::make_unique<faiss::IndexFlatIP>(static_cast<faiss::Index::idx_t>(kDims)));
            shards.back()->add(static_cast<faiss::Index::idx_t>(perShard),
                               library.vectors.data() + s * perShard * kDims);
            made->add_shard(shards.back().get());
        }
        return made;
    }();
    omp_set_num_threads(1);
    constexpr faiss::Index::idx_t k = 100;
    std::vector<float> distances(k);
    std::vector<faiss::Index::idx_t> labels(k);
    for (auto _ : state) {
        index->search(1, library.query.data(), k, distances.data(), labels.data());
        benchmark::DoNotOptimize(distances.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kSounds));
}
BENCHMARK(BM_FaissEightShards)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

// A scratch folder removed at exit.
struct Scratch {
    fs::path folder;
    Scratch() {
        char pattern[] = "/tmp/zav-audio-search-bench-XXXXXX";
        folder = ::mkdtemp(pattern);
    }
    ~Scratch() {
        std::error_code error;
        fs::remove_all(folder, error);
    }
    static Scratch& shared() {
        static Scratch scratch;
        return scratch;
    }
};

// Text embeddings of a fixed model: the query's vector for every text.
NativeAudioSearch::Loaders fixedTextModel(std::vector<float> query) {
    NativeAudioSearch::Loaders loaders;
    loaders.loadModel = [query](const fs::path&) -> NativeAudioSearch::Predictor {
        return [query](const zav::ModelFeatures&) {
            zav::ModelFeatures out;
            out.emplace("embedding", zav::MultiArray{{1, 512}, query});
            return out;
        };
    };
    loaders.loadTokenizer = [](const fs::path&) -> NativeAudioSearch::Tokenizer {
        return [](const std::string&) {
            return NativeAudioSearch::TextEncoding{std::vector<std::int32_t>(77),
                                                   std::vector<std::int32_t>(77)};
        };
    };
    loaders.loadFrontend = [](const fs::path&) -> NativeAudioSearch::Frontend {
        return [](std::span<const float>, std::stop_token) { return std::vector<float>(1001 * 64); };
    };
    return loaders;
}

fs::path fakeModelFolder(const fs::path& folder) {
    fs::create_directories(folder / "clap-audio.mlmodelc");
    fs::create_directories(folder / "clap-text.mlmodelc");
    zav::writeFileAtomically(folder / "manifest.json", std::string("{\"revision\": \"") +
                                                           std::string(NativeAudioSearch::kManifestRevision) +
                                                           "\", \"dimensions\": 512, \"frontend\": \"" +
                                                           std::string(NativeAudioSearch::kManifestFrontend) +
                                                           "\"}");
    return folder;
}

template <class T>
T runOn(zav::ManualMainQueue& main, zav::Task<T> task) {
    auto job = zav::spawn(main, std::move(task));
    main.runUntil([&] { return job.isDone(); }, std::chrono::hours(1));
    return job.result();
}

// A sound id as the library makes them: 64 hexadecimal digits (too long to be stored inside a string).
std::string soundID(std::size_t i) {
    std::string id;
    std::uint64_t x = i;
    for (int part = 0; part < 4; ++part) {
        // splitmix64: a different 16 digits for every i.
        x += 0x9e3779b97f4a7c15ULL;
        std::uint64_t z = x;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        z ^= z >> 31;
        char digits[17];
        std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(z));
        id += digits;
    }
    return id;
}

// A 250,000-sound index read from its mapped cache file (1.5 GB for three windows each), with every id as
// the scope; built once for each shape.
// `ids` is the scope as the library model keeps it: the set of analysed ids, shared as one sorted list
// made once per change of the set. `exactIndex` maps the same file but scores every sound exactly, as
// every search did before estimates from half-precision windows.
struct MappedIndex {
    zav::ManualMainQueue main;
    std::shared_ptr<NativeAudioSearch> index;
    std::shared_ptr<NativeAudioSearch> exactIndex;
    zav::SoundIDSet ids;
    std::string reference = soundID(1234);
    // How `index` was made: a new index made so reads the same cache file.
    NativeAudioSearch::Configuration configuration;

    static MappedIndex& shared(Shape shape = Shape::threeWindows) {
        if (shape == Shape::recordedMix) {
            static MappedIndex mixed(Shape::recordedMix);
            return mixed;
        }
        static MappedIndex mapped(Shape::threeWindows);
        return mapped;
    }

private:
    explicit MappedIndex(Shape shape) {
        SearchLibrary& library = SearchLibrary::shared(shape);
        const fs::path folder =
            Scratch::shared().folder / (shape == Shape::threeWindows ? "mapped" : "mapped-recorded-mix");
        const fs::path cacheURL = folder / "audio-search-v1.plist";
        {
            NativeAudioSearch::Records records;
            std::set<std::string> all;
            for (std::size_t i = 0; i < kSounds; ++i) {
                const float* start = library.candidates[i].windows;
                std::string key = soundID(i);
                records.emplace(key, NativeAudioSearch::Heard{
                                         "/library/" + key + ".wav", 1000, 1.5,
                                         NativeAudioSearch::Vectors::memory(
                                             {start, start + library.candidates[i].count * kDims})});
                all.insert(std::move(key));
            }
            ids = std::move(all);
            const auto bytes = NativeAudioSearch::encodeCache(records, nullptr);
            zav::writeFileAtomically(NativeAudioSearch::binaryCacheURL(cacheURL),
                                     {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
        }
        configuration.cacheURL = cacheURL;
        configuration.directory = fakeModelFolder(folder / "AudioSearch");
        configuration.clock = &main;
        configuration.loaders = fixedTextModel(library.query);
        NativeAudioSearch::Configuration exact = configuration;
        exact.estimateFrom = std::numeric_limits<std::size_t>::max();
        index = NativeAudioSearch::create(configuration);
        exactIndex = NativeAudioSearch::create(std::move(exact));
        runOn(main, index->search("warm up", NativeAudioSearch::SharedScope(ids.shared())));
        runOn(main, exactIndex->search("warm up", NativeAudioSearch::SharedScope(ids.shared())));
    }
};

// What the exact scorer answers for the library's query: every sound's best window scored exactly
// (`bestScores`), its z-score, and the sounds that stand out (`assess`); made once.
struct ExactAnswer {
    std::vector<std::string> keys;
    std::vector<double> z;
    std::unordered_map<std::string, double> standing;

    static const ExactAnswer& shared(Shape shape) {
        if (shape == Shape::recordedMix) {
            static const ExactAnswer mixed(Shape::recordedMix);
            return mixed;
        }
        static const ExactAnswer answer(Shape::threeWindows);
        return answer;
    }

private:
    explicit ExactAnswer(Shape shape) {
        SearchLibrary& library = SearchLibrary::shared(shape);
        const std::vector<float> scores =
            NativeAudioSearch::bestScores(library.query, library.candidates, zav::ThreadPool::shared());
        std::vector<NativeAudioSearch::ScoredKey> scored;
        scored.reserve(kSounds);
        for (std::size_t i = 0; i < kSounds; ++i) {
            keys.push_back(soundID(i));
            scored.emplace_back(keys.back(), scores[i]);
        }
        standing = NativeAudioSearch::assess(scored, NativeAudioSearch::kStandingLimit,
                                             NativeAudioSearch::kStandingThreshold);
        const auto all =
            NativeAudioSearch::assess(scored, std::nullopt, -std::numeric_limits<double>::infinity());
        for (const std::string& key : keys) {
            z.push_back(all.at(key));
        }
    }
};

// Where `assessment` differs from the exact scorer's answer: its first 100 (the same sounds in the same
// order, their values within 1e-5: the mean and deviation of estimated scores move them a little) and the
// side of every decisive z-score for every sound; empty when it does not.
std::string differenceFromExact(const NativeAudioSearch::Assessment& assessment,
                                Shape shape = Shape::threeWindows) {
    const ExactAnswer& exact = ExactAnswer::shared(shape);
    const auto ordered = [](const std::unordered_map<std::string, double>& values) {
        std::vector<NativeAudioSearch::ScoredKey> list(values.begin(), values.end());
        NativeAudioSearch::sortByScoreThenKey(list);
        return list;
    };
    const auto expected = ordered(exact.standing);
    const auto found = ordered(assessment.standing);
    if (expected.size() != found.size()) {
        return "a different number of sounds stand out";
    }
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (expected[i].first != found[i].first || std::fabs(expected[i].second - found[i].second) > 1e-5) {
            return "the sound standing out at " + std::to_string(i) + " differs";
        }
    }
    for (std::size_t i = 0; i < exact.keys.size(); ++i) {
        const auto z = assessment.zOf(exact.keys[i]);
        if (!z) {
            return "a sound has no z-score";
        }
        for (const double cut : NativeAudioSearch::kDecisiveZ) {
            if ((*z >= cut) != (exact.z[i] >= cut)) {
                return "a sound's z-score is on the other side of " + std::to_string(cut);
            }
        }
    }
    return {};
}

// The library's search entries as the model shares them (one list per revision of the library), in
// library order, which is not the index's key order; built once.
const std::shared_ptr<const std::vector<zav::NativeSearchEntry>>& searchEntries() {
    static const std::shared_ptr<const std::vector<zav::NativeSearchEntry>> entries = [] {
        std::vector<std::size_t> order(kSounds);
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::shuffle(order.begin(), order.end(), std::mt19937(7));
        auto list = std::make_shared<std::vector<zav::NativeSearchEntry>>(kSounds);
        for (std::size_t i = 0; i < kSounds; ++i) {
            (*list)[i].item.id = soundID(order[i]);
        }
        return std::shared_ptr<const std::vector<zav::NativeSearchEntry>>(std::move(list));
    }();
    return entries;
}

// How many of `entries` have a z-score in `assessment`, read by `readZ(assessment, entry)`, counted in
// parallel chunks as the ranking reads them.
template <class ReadZ>
std::size_t countWithZ(const std::vector<zav::NativeSearchEntry>& entries,
                       const NativeAudioSearch::Assessment& assessment, const ReadZ& readZ) {
    constexpr std::size_t kChunk = 4096;
    std::vector<std::size_t> counts((entries.size() + kChunk - 1) / kChunk, 0);
    zav::ThreadPool::shared().parallelFor(counts.size(), [&](std::size_t chunk) {
        const std::size_t end = std::min(entries.size(), (chunk + 1) * kChunk);
        std::size_t count = 0;
        for (std::size_t i = chunk * kChunk; i < end; ++i) {
            count += readZ(assessment, entries[i]).has_value() ? 1 : 0;
        }
        counts[chunk] = count;
    });
    std::size_t found = 0;
    for (const std::size_t count : counts) {
        found += count;
    }
    return found;
}

// `search` over every sound of the mapped index as a search of the library waits for it: the model's
// shared scope taken as it is, the scoring in place, the two assessments, the answer bound to the
// entries and the ranking's read of every entry's z-score by its position. Like the program, the entry
// positions are made on the first query after the entries or the index's records change (here the
// warm-up below, untimed) and every later query finds them kept. The text embedding comes from the
// query cache.
// Arg 0: every sound scored exactly, as before; 1: estimated from half-precision windows first, as the
// program searches. Either answer is checked against the exact scorer's once, untimed. The CPU column is
// the whole process's (every thread), which a busy machine stretches less than the wall time. Second arg:
// the library's shape (0: three windows a sound; 1: the recorded sound effects' mix).
void BM_SearchMappedIndex(benchmark::State& state) {
    const Shape shape = state.range(1) == 0 ? Shape::threeWindows : Shape::recordedMix;
    MappedIndex& mapped = MappedIndex::shared(shape);
    const auto& entries = searchEntries();
    NativeAudioSearch& index = state.range(0) == 0 ? *mapped.exactIndex : *mapped.index;
    {
        const NativeAudioSearch::SharedScope scope(mapped.ids.shared());
        auto warm = runOn(mapped.main, index.search("bright hiss", scope));
        if (const std::string difference = differenceFromExact(warm, shape); !difference.empty()) {
            state.SkipWithError(("not the exact scorer's answer: " + difference).c_str());
            return;
        }
        warm.readFor(entries, &zav::ThreadPool::shared());
    }
    for (auto _ : state) {
        const NativeAudioSearch::SharedScope scope(mapped.ids.shared());
        auto assessment = runOn(mapped.main, index.search("bright hiss", scope));
        assessment.readFor(entries, &zav::ThreadPool::shared());
        const std::size_t found = countWithZ(
            *entries, assessment, [](const auto& answer, const auto& entry) { return answer.zOf(entry); });
        if (found != kSounds) {
            state.SkipWithError("not every sound has a z-score");
            return;
        }
        benchmark::DoNotOptimize(found + assessment.standing.size());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kSounds));
}
BENCHMARK(BM_SearchMappedIndex)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(20);

// Where each of the library's 250,000 entries lies in an answer's key table, found on the shared pool as
// the first query after the entries or the index's records change finds it (each iteration's list is
// another list to the index, holding the same entries). The answer comes from an index of its own, whose
// key table remembers no other list at that place.
void BM_EntryPositionsMade(benchmark::State& state) {
    MappedIndex& mapped = MappedIndex::shared();
    const auto& entries = searchEntries();
    const auto index = NativeAudioSearch::create(mapped.configuration);
    NativeAudioSearch::Assessment answer =
        runOn(mapped.main, index->search("bright hiss", NativeAudioSearch::SharedScope(mapped.ids.shared())));
    for (auto _ : state) {
        state.PauseTiming();
        answer.positions.reset();
        const std::shared_ptr<const std::vector<zav::NativeSearchEntry>> another(std::make_shared<int>(0),
                                                                                 entries.get());
        state.ResumeTiming();
        answer.readFor(another, &zav::ThreadPool::shared());
        benchmark::DoNotOptimize(answer.positions.get());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kSounds));
}
BENCHMARK(BM_EntryPositionsMade)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// The same search with the answer read by each entry's id (a hash lookup per sound), as before the
// ranking read it by position: for comparison.
void BM_SearchMappedIndexReadByID(benchmark::State& state) {
    MappedIndex& mapped = MappedIndex::shared();
    const auto& entries = searchEntries();
    for (auto _ : state) {
        const NativeAudioSearch::SharedScope scope(mapped.ids.shared());
        const auto assessment = runOn(mapped.main, mapped.index->search("bright hiss", scope));
        const std::size_t found = countWithZ(*entries, assessment, [](const auto& answer, const auto& entry) {
            return answer.zOf(entry.id());
        });
        if (found != kSounds) {
            state.SkipWithError("not every sound has a z-score");
            return;
        }
        benchmark::DoNotOptimize(found + assessment.standing.size());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kSounds));
}
BENCHMARK(BM_SearchMappedIndexReadByID)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// The first windows of the mapped index's 250,000 sounds as a tagging run takes them (on the index's
// executor, which answers no search meanwhile) and the memory they hold.
void BM_FirstWindowsTaken(benchmark::State& state) {
    MappedIndex& mapped = MappedIndex::shared();
    std::size_t taken = 0;
    for (auto _ : state) {
        const std::size_t before = ::mallinfo2().uordblks;
        const auto windows = runOn(mapped.main, mapped.index->firstWindows());
        state.counters["held_MB"] = static_cast<double>(::mallinfo2().uordblks - before) / 1e6;
        taken = windows->size();
        benchmark::DoNotOptimize(windows.get());
    }
    if (taken != kSounds) {
        state.SkipWithError("not every sound's first window was taken");
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kSounds));
}
BENCHMARK(BM_FirstWindowsTaken)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The first search right after the records change, here a new index that has just read the mapped
// 250,000-sound cache (as after loading; an indexing checkpoint maps the cache again the same way), with
// the model's shared scope and the query's embedding cached (untimed). Timed: the search with all it
// makes for the new records, the scope's bits among them. The index finds no half-precision copy: it
// scores exactly and the copy is made ahead after it, one slice per turn of the index.
// Arg 0: that first search; 1: the search right after it, while the copy is being made (it waits for
// one slice at most). `copy ms`: from the end of the first search until the copy is made, read by
// polling the index between its turns. `restore ms`: reading the cache, with what the records' change
// makes at once for the queries (untimed).
void BM_SearchRightAfterRecordsChange(benchmark::State& state) {
    MappedIndex& mapped = MappedIndex::shared();
    const NativeAudioSearch::SharedScope scope(mapped.ids.shared());
    double copyMilliseconds = 0;
    double restoreMilliseconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto index = NativeAudioSearch::create(mapped.configuration);
        const auto restoring = std::chrono::steady_clock::now();
        runOn(mapped.main, index->restoreCache());
        restoreMilliseconds +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - restoring).count();
        (void)runOn(mapped.main, index->textEmbedding("bright hiss"));
        if (state.range(0) == 1) {
            (void)runOn(mapped.main, index->search("bright hiss", scope));
        }
        state.ResumeTiming();
        const auto assessment = runOn(mapped.main, index->search("bright hiss", scope));
        state.PauseTiming();
        benchmark::DoNotOptimize(assessment.z.size() + assessment.standing.size());
        if (state.range(0) == 0) {
            const auto started = std::chrono::steady_clock::now();
            while (runOn(mapped.main, index->status()).estimateBytes == 0) {
            }
            copyMilliseconds +=
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        }
        index.reset();
        state.ResumeTiming();
    }
    if (state.range(0) == 0) {
        state.counters["copy ms"] = copyMilliseconds / static_cast<double>(state.iterations());
    }
    state.counters["restore ms"] = restoreMilliseconds / static_cast<double>(state.iterations());
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kSounds));
}
BENCHMARK(BM_SearchRightAfterRecordsChange)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(6);

// The first search after the set of analysed sounds changed. The model keeps one set of analysed ids,
// which the last query shared, and assigns it a new set (outside the timing): here the sounds without
// the reference sound, and back. The assignment begins the shared list's segments on the shared pool.
// `wait` milliseconds pass before the user's query (0: at once). Timed: the query taking the model's
// shared list (waiting for the segments still under way, making those not begun), and the index taking
// the new scope's bits (read beside its key table). With `fresh`, the set assigned is a new object with
// nothing shared before it (the first assignment after the library loads). The CPU column is the whole
// process's while timed (every thread).
void searchAfterScopeChange(benchmark::State& state, int wait, bool fresh) {
    MappedIndex& mapped = MappedIndex::shared();
    const std::set<std::string> all = mapped.ids.ids();
    std::set<std::string> smaller = all;
    smaller.erase(mapped.reference);
    zav::SoundIDSet model = all;
    (void)runOn(mapped.main,
                mapped.index->search("bright hiss", NativeAudioSearch::SharedScope(model.shared())));
    bool without = false;
    for (auto _ : state) {
        state.PauseTiming();
        without = !without;
        auto changed = std::make_unique<zav::SoundIDSet>();
        zav::SoundIDSet& assigned = fresh ? *changed : model;
        assigned = without ? smaller : all;
        if (wait > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(wait));
        }
        state.ResumeTiming();
        const NativeAudioSearch::SharedScope scope(assigned.shared());
        const auto assessment = runOn(mapped.main, mapped.index->search("bright hiss", scope));
        benchmark::DoNotOptimize(assessment.z.size() + assessment.standing.size());
        state.PauseTiming();
        changed.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kSounds));
}
// The user's first query at once after the change (0), or a moment after it (300 ms, 1 s).
void BM_SearchMappedIndexAfterScopeChange(benchmark::State& state) {
    searchAfterScopeChange(state, static_cast<int>(state.range(0)), false);
}
BENCHMARK(BM_SearchMappedIndexAfterScopeChange)
    ->Arg(0)
    ->Arg(300)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(6);

// The same with the new set assigned to a new object: the whole list made anew.
void BM_SearchMappedIndexAfterFreshScope(benchmark::State& state) {
    searchAfterScopeChange(state, static_cast<int>(state.range(0)), true);
}
BENCHMARK(BM_SearchMappedIndexAfterFreshScope)
    ->Arg(0)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(6);

// What the main thread does for the next keystroke after analysis added one sound to the model's
// 250,000 analysed ids: the id inserted, and the set the search shares taken.
void BM_AnalysedSoundAddedThenShared(benchmark::State& state) {
    MappedIndex& mapped = MappedIndex::shared();
    zav::SoundIDSet model = mapped.ids.ids();
    (void)model.shared();
    std::size_t next = kSounds;
    for (auto _ : state) {
        model.insert(soundID(next++));
        benchmark::DoNotOptimize(model.shared().get());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_AnalysedSoundAddedThenShared)->Unit(benchmark::kMicrosecond)->UseRealTime();

// What the main thread does when a restored index reports the sounds it covers: the model's 250,000
// analysed ids compared with them (the same ids, so every id is compared). Arg 0: as two plain sets,
// one id after the other, as before; arg 1: the model's set, compared in ranges on the shared pool.
void BM_AnalysedIdsComparedWithRestored(benchmark::State& state) {
    MappedIndex& mapped = MappedIndex::shared();
    const zav::SoundIDSet model = mapped.ids.ids();
    const std::set<std::string> restored = mapped.ids.ids();
    for (auto _ : state) {
        const bool same = state.range(0) == 0 ? model.ids() == restored : model == restored;
        if (!same) {
            state.SkipWithError("the sets differ");
            return;
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * restored.size()));
}
BENCHMARK(BM_AnalysedIdsComparedWithRestored)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the main thread does to tell whether the analysed set changed since the pools were last placed
// by it: a digest of the model's 250,000 analysed ids. Arg 0: every byte of every id in one pass, as
// before; arg 1: each id's hash, in ranges on the shared pool.
void BM_AnalysedIdsDigested(benchmark::State& state) {
    MappedIndex& mapped = MappedIndex::shared();
    const zav::SoundIDSet model = mapped.ids.ids();
    for (auto _ : state) {
        std::uint64_t digest = 14695981039346656037ull;
        if (state.range(0) == 0) {
            for (const std::string& id : model) {
                for (const char c : id) {
                    digest = (digest ^ static_cast<unsigned char>(c)) * 1099511628211ull;
                }
                digest = (digest ^ 0xFFu) * 1099511628211ull;
            }
        } else {
            digest = model.digest();
        }
        benchmark::DoNotOptimize(digest);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * model.size()));
}
BENCHMARK(BM_AnalysedIdsDigested)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// `similarSounds` of one sound of three windows against every other sound of the mapped index, with
// the model's shared scope: every pair of windows scored, the best sixty kept.
void BM_SimilarSoundsMappedIndex(benchmark::State& state) {
    MappedIndex& mapped = MappedIndex::shared();
    for (auto _ : state) {
        const NativeAudioSearch::SharedScope scope(mapped.ids.shared());
        const auto similar = runOn(mapped.main, mapped.index->similarSounds(mapped.reference, scope));
        benchmark::DoNotOptimize(similar.size());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kSounds));
}
BENCHMARK(BM_SimilarSoundsMappedIndex)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// Indexing with the shipped models: 24 sounds of 12 s at 44.1 kHz stereo (three windows each, resampled)
// or 24 of 3 s at 48 kHz mono (one window each), from a fresh index every time.
void BM_IndexSounds(benchmark::State& state) {
    const auto models = NativeAudioSearch::modelResourceDirectory();
    if (!models) {
        state.SkipWithError("the model folder has not been generated");
        return;
    }
    const bool longSounds = state.range(0) == 1;
    const int rate = longSounds ? 44100 : 48000;
    const int channels = longSounds ? 2 : 1;
    const std::size_t frames = static_cast<std::size_t>(rate) * (longSounds ? 12 : 3);
    const fs::path folder = Scratch::shared().folder / (longSounds ? "long" : "short");
    std::vector<NativeAudioSearch::Document> documents;
    for (int s = 0; s < 24; ++s) {
        const fs::path file = folder / ("sound-" + std::to_string(s) + ".wav");
        if (!fs::exists(file)) {
            fs::create_directories(folder);
            std::vector<float> interleaved(frames * static_cast<std::size_t>(channels));
            std::mt19937 random(static_cast<unsigned>(s));
            std::uniform_real_distribution<float> noise(-0.1f, 0.1f);
            const double hz = 100.0 * (s + 1);
            for (std::size_t i = 0; i < frames; ++i) {
                const float tone =
                    0.4f *
                    static_cast<float>(std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate));
                for (int c = 0; c < channels; ++c) {
                    interleaved[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] =
                        (s % 3 == 0 ? noise(random) : 0.0f) + tone;
                }
            }
            SF_INFO info{};
            info.samplerate = rate;
            info.channels = channels;
            info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
            SNDFILE* sound = sf_open(file.c_str(), SFM_WRITE, &info);
            sf_writef_float(sound, interleaved.data(), static_cast<sf_count_t>(frames));
            sf_close(sound);
        }
        documents.push_back({"sound-" + std::to_string(s), file});
    }
    zav::ManualMainQueue main;
    const fs::path support = folder / "Support";
    for (auto _ : state) {
        state.PauseTiming();
        // Every run starts from no cache at all, so every sound is embedded.
        fs::remove_all(support);
        NativeAudioSearch::Configuration configuration;
        configuration.cacheURL = support / "audio-search-v1.plist";
        configuration.directory = models;
        configuration.clock = &main;
        auto index = NativeAudioSearch::create(std::move(configuration));
        state.ResumeTiming();
        runOn(main, index->indexDocuments(documents, {}));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * documents.size()));
    state.SetLabel(longSounds ? "12 s, 44.1 kHz stereo (sounds/s = items_per_second)"
                              : "3 s, 48 kHz mono (sounds/s = items_per_second)");
}
BENCHMARK(BM_IndexSounds)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
