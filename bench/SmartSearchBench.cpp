// The smart search's own answers over a large library: the similar-by-listening order of one sound
// (classes and measurements of every other sound), and one Quick Search call with its own meaning search
// over a fake sentence model, both lists cut to 40 in the background.

#include "PrivateFolderBenchMain.h"
#include "SearchModelLibrary.h"
#include "model/LibrarySmartSearch.h"
#include "platform/TextEmbedding.h"

#include <benchmark/benchmark.h>

namespace {

using namespace zav;

// Places a text on a few axes by the words it holds, as a sentence model places meanings.
class KeywordEmbedding final : public TextEmbedding {
public:
    std::size_t dimension() const override { return 4; }
    std::int64_t revision() const override { return 1; }
    std::optional<std::vector<double>> vector(std::string_view text) const override {
        return std::vector<double>{text.find("metal") != std::string_view::npos ? 1.0 : 0.0,
                                   text.find("hit") != std::string_view::npos ? 1.0 : 0.0,
                                   text.find("door") != std::string_view::npos ? 1.0 : 0.0, 0.05};
    }
};

void BM_SimilarByListening(benchmark::State& benchState) {
    const auto count = static_cast<std::size_t>(benchState.range(0));
    const auto inputs = search_fixture::makeInputs(count, 2026);
    std::vector<LibrarySnapshot::Item> items;
    std::unordered_map<std::string, SoundClasses> soundClasses;
    std::unordered_map<std::string, NativeSearchMeasurement> measurements;
    items.reserve(count);
    for (const auto& input : inputs) {
        items.push_back(input.item);
        if (input.measurement) {
            measurements.emplace(input.item.id, *input.measurement);
        }
        std::map<std::string, double> confidences;
        double confidence = 0.9;
        for (const auto& label : input.detectedTags) {
            confidences[label] = confidence;
            confidence -= 0.2;
        }
        if (auto classes = SoundClasses::fromConfidences(confidences)) {
            soundClasses.emplace(input.item.id, std::move(*classes));
        }
    }
    const LibrarySmartSearch::Listening listening{soundClasses, measurements};
    std::size_t next = 0;
    std::size_t listed = 0;
    for (auto _ : benchState) {
        const auto& item = items[(next++ * 7919) % items.size()];
        const auto similar = LibrarySmartSearch::similarByListening(item, items, listening, 60);
        listed = similar.size();
        benchmark::DoNotOptimize(similar.data());
    }
    benchState.counters["sounds"] = static_cast<double>(count);
    benchState.counters["profiled"] = static_cast<double>(measurements.size());
    benchState.counters["classified"] = static_cast<double>(soundClasses.size());
    benchState.counters["listed"] = static_cast<double>(listed);
}
BENCHMARK(BM_SimilarByListening)->Arg(50'000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_QuickSearchRows(benchmark::State& benchState) {
    const auto count = static_cast<std::size_t>(benchState.range(0));
    const auto sentence = std::make_shared<KeywordEmbedding>();
    bench::SearchModelLibrary library(count, [&sentence](NativeLibraryModel::Services& services) {
        services.semanticIndexEnvironment.loadModels = [sentence] {
            return NativeSemanticIndex::Models{sentence, nullptr};
        };
    });
    auto& model = *library.model;
    const char* const queries[] = {"metal hit", "metal hits"};
    std::optional<NativeSearchResultSets> result;
    // The first call captures the entries and embeds the library's documents; the figure is the next ones.
    auto warm =
        spawn(library.queue, model.quickSearchRows(queries[0], queries[0], std::nullopt, std::nullopt, 40));
    library.finish(warm);
    int next = 0;
    for (auto _ : benchState) {
        const std::string query = queries[next++ % 2];
        auto job = spawn(library.queue, model.quickSearchRows(query, query, std::nullopt, std::nullopt, 40));
        library.finish(job);
        result = job.result();
        if (!result) {
            benchState.SkipWithError("the quick search gave no answer");
            break;
        }
    }
    benchState.counters["sounds"] = static_cast<double>(count);
    benchState.counters["meaningRows"] = result ? static_cast<double>(result->meaning.rows.size()) : 0;
    benchState.counters["nameRows"] = result ? static_cast<double>(result->name.rows.size()) : 0;
}
BENCHMARK(BM_QuickSearchRows)->Arg(50'000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
