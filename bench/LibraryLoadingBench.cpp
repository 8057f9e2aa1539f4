// Taking a scanned library of 250,000 sounds with their waveforms (90 heights each) on the main thread:
// `applyLibrarySnapshot` replaces the items and their lookups, resets the derived state, takes the
// waveforms, prunes the selection, writes the summary and computes the analysis signature. Each run takes a
// fresh copy of the scan's result (made outside the timing) and replaces the library of the run before.

#include "model/LibraryModelFakes.h"
#include "model/NativeLibraryModel.h"
#include "platform/ManualMainQueue.h"
#include "platform/TestRun.h"

#include "PrivateFolderBenchMain.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int kSounds = 250'000;

fs::path makeFolder(const char* name) {
    std::string pattern = (zav::testRunFolder() / (std::string(name) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    return pattern;
}

zav::LibraryScanResult makeResult(const fs::path& root) {
    zav::LibraryScanResult result;
    result.library.root = root.string();
    result.library.items.reserve(kSounds);
    for (int i = 0; i < kSounds; ++i) {
        const std::string pack = "Pack " + std::to_string(i / 500);
        const std::string name = "Sound effect number " + std::to_string(i);
        const std::string rel = pack + "/" + name + ".wav";
        zav::LibrarySnapshot::Item item;
        item.id = zav::NativeLibraryModel::Link::fromRelativePath(rel).id;
        item.name = name;
        item.file = name + ".wav";
        item.pack = pack;
        item.category = pack;
        item.rel = rel;
        item.sizeKb = 100 + i % 900;
        zav::PeakSnapshot peaks{1.5 + (i % 7), 48000, 1, std::vector<std::uint8_t>(90), std::nullopt};
        for (int slice = 0; slice < 90; ++slice) {
            peaks.p[static_cast<std::size_t>(slice)] = static_cast<std::uint8_t>(1 + (i + slice) % 100);
        }
        result.peaks.emplace(item.id, std::move(peaks));
        result.library.items.push_back(std::move(item));
        if (i % 500 == 0) {
            result.library.packs.push_back(pack);
        }
    }
    result.library.total = kSounds;
    return result;
}

void BM_ApplyLibrarySnapshot(benchmark::State& benchState) {
    zav::ManualMainQueue queue;
    zav::fakes::FakeServices fakes;
    auto model = zav::NativeLibraryModel::make(queue, fakes.services(), makeFolder("loading-bench-state"));
    const fs::path library = makeFolder("loading-bench-library");
    model->library().rootURLOverride = library;
    const zav::LibraryScanResult result = makeResult(library);
    model->setSelection({result.library.items[10].id, "gone"}, {result.library.items[10].id, "gone"});
    for (auto _ : benchState) {
        benchState.PauseTiming();
        zav::LibraryScanResult copy = result;
        benchState.ResumeTiming();
        model->applyLibrarySnapshot(std::move(copy));
    }
    if (model->items().size() != static_cast<std::size_t>(kSounds)) {
        benchState.SkipWithError("the library was not taken");
    }
    benchState.counters["sounds"] = kSounds;
    model->shutDown();
}
BENCHMARK(BM_ApplyLibrarySnapshot)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    return zav::runBenchmarksInPrivateFolder(argc, argv);
}
