// The files a drag of 500 plain library sounds hands over (`dragFileURLs`, run as the drag starts): the
// folder's access, the resolved source of every sound, the partition and the noted uses, with the
// model's fake delivery services from the tests.

#include "model/LibraryModelFakes.h"
#include "model/NativeLibraryModel.h"
#include "platform/AtomicFile.h"
#include "platform/ManualMainQueue.h"
#include "platform/TestRun.h"

#include "PrivateFolderBenchMain.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kSounds = 500;

fs::path makeFolder(const std::string& prefix) {
    std::string pattern = (zav::testRunFolder() / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    return pattern;
}

void BM_DragFileURLsOfPlainSounds(benchmark::State& benchState) {
    zav::ManualMainQueue queue;
    zav::fakes::FakeServices fakes;
    const fs::path folder = makeFolder("drag-bench");
    const fs::path library = makeFolder("drag-bench-library");
    std::vector<zav::LibrarySnapshot::Item> items;
    for (int i = 0; i < kSounds; ++i) {
        const std::string rel = "Pack " + std::to_string(i / 50) + "/Sound " + std::to_string(i) + ".wav";
        fs::create_directories((library / rel).parent_path());
        zav::writeFileAtomically(library / rel, "sound");
        const auto link = zav::NativeLibraryModel::Link::fromRelativePath(rel);
        zav::LibrarySnapshot::Item item;
        item.id = link.id;
        item.rel = link.rel;
        items.push_back(item);
    }
    auto model = zav::NativeLibraryModel::make(queue, fakes.services(), folder);
    model->library().rootURLOverride = library;
    model->content().setItems(items);
    for (auto _ : benchState) {
        auto files = model->dragFileURLs(items);
        if (!files || files->size() != static_cast<std::size_t>(kSounds)) {
            benchState.SkipWithError("the drag did not hand over every sound");
            break;
        }
        benchmark::DoNotOptimize(files);
    }
    benchState.counters["sounds"] = kSounds;
    model->shutDown();
}
BENCHMARK(BM_DragFileURLsOfPlainSounds)->Unit(benchmark::kMillisecond);

} // namespace
