// Costs of search by meaning over a large library: a repeated search (every vector already in memory:
// one query embedding and one pass of half-precision dot products), and reading the cache file.

#include "platform/ManualMainQueue.h"
#include "platform/Task.h"
#include "platform/TextEmbedding.h"
#include "search/NativeSemanticIndex.h"
#include "search/SemanticSearchCache.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace zav;

// A model with a pseudo-random vector for every text (seeded by the text), so any text has one.
class HashedEmbedding final : public TextEmbedding {
public:
    HashedEmbedding(std::size_t dimension, std::int64_t revision)
        : dimension_(dimension)
        , revision_(revision) {}
    std::size_t dimension() const override { return dimension_; }
    std::int64_t revision() const override { return revision_; }
    std::optional<std::vector<double>> vector(std::string_view text) const override {
        std::mt19937_64 random(std::hash<std::string_view>{}(text));
        std::normal_distribution<double> normal;
        std::vector<double> values(dimension_);
        for (double& value : values) {
            value = normal(random);
        }
        return values;
    }

private:
    std::size_t dimension_;
    std::int64_t revision_;
};

std::vector<NativeSemanticIndex::Document> documents(std::size_t count) {
    std::vector<NativeSemanticIndex::Document> made;
    made.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        made.push_back({"sound-" + std::to_string(i), "impact metal heavy take " + std::to_string(i)});
    }
    return made;
}

void BM_RepeatedSemanticSearch(benchmark::State& state) {
    ManualMainQueue main;
    NativeSemanticIndex::Environment environment;
    environment.loadModels = [] {
        return NativeSemanticIndex::Models{std::make_shared<HashedEmbedding>(256, 1),
                                           std::make_shared<HashedEmbedding>(256, 2)};
    };
    environment.executor = &main;
    environment.releaseExecutor = &main;
    environment.logFootprint = [](std::string_view) {};
    auto index =
        NativeSemanticIndex::make(main, std::nullopt, std::nullopt, std::chrono::seconds(180), environment);
    // The library model keeps its document list and hands the same list in for every search.
    const auto library = std::make_shared<const std::vector<NativeSemanticIndex::Document>>(
        documents(static_cast<std::size_t>(state.range(0))));
    {
        Job<NativeSemanticIndex::Result> warmUp = spawn(main, index->searchShared("", library));
        main.runPending();
    }
    for (auto _ : state) {
        Job<NativeSemanticIndex::Result> job = spawn(main, index->searchShared("glass shatter", library));
        main.runPending();
        benchmark::DoNotOptimize(job.result().scores.size());
        state.PauseTiming();
        main.advance(1); // lets the idle-release tasks of old searches end
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RepeatedSemanticSearch)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_DecodeSemanticCache(benchmark::State& state) {
    constexpr std::uint32_t dimension = 512;
    SemanticVectors vectors;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> component(-0.1f, 0.1f);
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        SemanticVector vector(dimension);
        for (HalfBits& half : vector) {
            half = halfFromFloat(component(random));
        }
        vectors.emplace("impact metal heavy take " + std::to_string(i), std::move(vector));
    }
    const std::vector<std::uint8_t> bytes = encodeSemanticCache(vectors, 1, 2, dimension);
    for (auto _ : state) {
        auto decoded = decodeSemanticCache(bytes, 1, 2, dimension);
        benchmark::DoNotOptimize(decoded->size());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_DecodeSemanticCache)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

} // namespace
