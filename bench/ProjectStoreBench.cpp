// The project store's three costs: loading and validating a large projects file (200 projects of 500
// cues and 200 history entries each) when the store opens; what one save costs the main thread (the
// save call, the longest slice of the snapshot copy and all slices together; serializing and writing
// run on the writer's queue); and resolving 10,000 cues that are not found by id or path against a
// library of 100,000 sounds, the own-name index built once per library revision inside the timing.

#include "model/LibraryModelFakes.h"
#include "model/NativeLibraryModel.h"
#include "platform/AtomicFile.h"
#include "platform/ManualMainQueue.h"
#include "platform/TestRun.h"
#include "projects/ProjectStore.h"

#include "PrivateFolderBenchMain.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// mkdtemp replaces the six X in place, so afterwards the pattern is the folder's path. Nothing
// here removes the folder: it lies inside the run's folder and goes with it.
fs::path makeFolder(const char* name) {
    std::string pattern = (zav::testRunFolder() / (std::string(name) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    return pattern;
}

// 200 projects of 500 cues and 200 history entries come to 100,000 cues and 40,000 entries, with
// each field filled the same way on each call, so that runs compare.
json largeDocument() {
    json projects = json::array();
    for (int p = 0; p < 200; ++p) {
        json cues = json::array();
        for (int c = 0; c < 500; ++c) {
            // The sound number runs on across projects, which makes each path, and the id derived
            // from it, different: project 2, cue 41 gives "Pack 1/Sound 1041.wav".
            const std::string rel =
                "Pack " + std::to_string(c % 40) + "/Sound " + std::to_string(p * 500 + c) + ".wav";
            cues.push_back({{"id", zav::NativeLibraryModel::Link::fromRelativePath(rel).id},
                            {"rel", rel},
                            {"name", "Sound " + std::to_string(p * 500 + c)},
                            {"pool", "impacts"},
                            {"category", "Pack"},
                            {"file", "Sound.wav"},
                            {"dur", 1.25},
                            {"sizeKb", 120 + c},
                            {"added", "2025-03-14T09:26:53Z"},
                            {"used", "2025-03-14T09:26:53Z"},
                            {"usedIn", "Premiere Pro"}});
        }
        json history = json::array();
        for (int h = 0; h < 200; ++h) {
            history.push_back({{"date", "2025-03-14T09:26:53Z"},
                               {"destination", "Premiere Pro"},
                               {"sounds", {"Sound 1", "Sound 2"}},
                               {"ids", {"a", "b"}}});
        }
        projects.push_back({{"id", "PROJECT-" + std::to_string(p)},
                            {"name", "Project " + std::to_string(p)},
                            {"description", ""},
                            {"author", "Client"},
                            {"notes", ""},
                            {"color", ""},
                            {"tags", {"film"}},
                            {"urls", json::array()},
                            {"created", "2025-03-14T09:26:53Z"},
                            {"updated", "2025-03-14T09:26:53Z"},
                            {"cues", std::move(cues)},
                            {"history", std::move(history)}});
    }
    return {{"format", "zavlib-projects"}, {"version", 1}, {"projects", std::move(projects)}};
}

// A model with its own empty folder, made anew by each benchmark, so that no projects file or
// library is carried from one to the next. The folder is set before the constructor body runs,
// which needs it.
struct ModelHost {
    zav::ManualMainQueue queue;
    zav::fakes::FakeServices fakes;
    std::shared_ptr<zav::NativeLibraryModel> model;
    fs::path folder = makeFolder("projects-bench");

    ModelHost() {
        auto services = fakes.services();
        services.projects = zav::makeProjectServices(queue);
        model = zav::NativeLibraryModel::make(queue, services, folder);
    }
    ~ModelHost() { model->shutDown(); }
};

// Builds a store over the same file in each round, so the timing covers opening, reading and also
// destroying it. The file is indented by two spaces, and that white space is part of the reported
// MB.
void BM_LoadLargeProjectsFile(benchmark::State& state) {
    ModelHost host;
    const std::string bytes = largeDocument().dump(2);
    zav::writeFileAtomically(host.folder / "projects.json", bytes);
    std::size_t projects = 0;
    for (auto _ : state) {
        zav::ProjectStore store(*host.model, host.queue, host.folder);
        projects = store.projects().size();
        benchmark::DoNotOptimize(projects);
    }
    // A document that was turned down would look like a very fast load, so the number of projects
    // is checked.
    if (projects != 200) {
        state.SkipWithError("the document did not load");
    }
    state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
}
BENCHMARK(BM_LoadLargeProjectsFile)->Unit(benchmark::kMillisecond)->Iterations(5);

// The reported time is the updateProject call alone, handed over with SetIterationTime; the
// copying that follows on the main queue appears only in the two counters.
void BM_SaveMainThreadShare(benchmark::State& state) {
    ModelHost host;
    // Written before projects() is first called here, since the loop edits PROJECT-7 from this
    // file.
    zav::writeFileAtomically(host.folder / "projects.json", largeDocument().dump());
    // Casting to a reference throws when the model holds another kind of store, so a wrong set-up
    // ends here instead of being measured.
    auto& store = dynamic_cast<zav::ProjectStore&>(host.model->projects());
    // Asked for with the store's own file, so that the slices watched below are those of the
    // writer the store saves through.
    auto writer = zav::NativeSnapshotWriter::shared(host.queue, store.fileURL());
    double longestSlice = 0;
    double slices = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        store.updateProject("PROJECT-7", std::nullopt, [](json& record) { record["notes"] = "changed"; });
        const double call = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(call);
        const auto copyStart = Clock::now();
        // The copy advances only when the manual queue is run, so this loop plays the part of the
        // main thread until the snapshot is complete.
        while (writer->preparing()) {
            host.queue.runPending();
        }
        slices += std::chrono::duration<double>(Clock::now() - copyStart).count();
        // The worst slice over all the rounds, while the slices' time is added up and later
        // divided by the rounds.
        longestSlice = std::max(longestSlice, writer->preparationMaximumSlice());
        // The writer is flushed first and the queue run after it, so that what the writer posts
        // back is handled before saving() is asked. It also means that each round starts with no
        // save under way.
        store.flushWriter();
        host.queue.runPending();
        if (store.saving()) {
            state.SkipWithError("the save did not finish");
        }
    }
    state.counters["longest_slice_ms"] = longestSlice * 1000;
    state.counters["all_slices_ms"] =
        benchmark::Counter(slices * 1000 / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_SaveMainThreadShare)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// 100,000 sounds named in pairs (each own name twice, in two packs), and 10,000 cues whose id and path
// are gone: a third fit one sound by size, a third fit both, a third name nothing.
void BM_ResolveUnresolvedCues(benchmark::State& state) {
    ModelHost host;
    std::vector<zav::LibrarySnapshot::Item> items;
    items.reserve(100'000);
    for (int i = 0; i < 100'000; ++i) {
        zav::LibrarySnapshot::Item item;
        // Sounds 7 and 50,007 are both "Sound effect 7", the first in Pack 0 with 100 KB, the
        // second in Pack 1 with 110 KB, so only the size can tell them apart.
        item.name = "Sound effect " + std::to_string(i % 50'000);
        item.file = item.name + ".wav";
        item.pack = "Pack " + std::to_string(i / 50'000);
        item.category = item.pack;
        item.rel = item.pack + "/" + item.file;
        item.id = zav::NativeLibraryModel::Link::fromRelativePath(item.rel).id;
        item.sizeKb = 100 + (i / 50'000) * 10;
        items.push_back(std::move(item));
    }
    host.model->content().setItems(std::move(items));
    host.model->resetDerivedState();
    std::vector<json> cues;
    for (int c = 0; c < 10'000; ++c) {
        // Cue 3 (kind 0) asks for "Sound effect 15" at 110 KB, which fits only Pack 1; cue 4 (kind
        // 1) asks for "Sound effect 20" with size 0, which matches neither; cue 5 (kind 2) has an
        // unknown name. The highest number asked for is 9,999 * 5 = 49,995, below the 50,000 names
        // there are.
        const int kind = c % 3;
        cues.push_back(
            {{"id", "gone-" + std::to_string(c)},
             {"rel", "Old/" + std::to_string(c) + ".wav"},
             {"name", kind == 2 ? "Unknown " + std::to_string(c) : "Sound effect " + std::to_string(c * 5)},
             {"sizeKb", kind == 0 ? 110 : 0}});
    }
    auto& store = dynamic_cast<zav::ProjectStore&>(host.model->projects());
    // With 1 each round starts from a new revision. With 0 only the first round does, as no cue
    // has been resolved since the set-up's reset, so its cost is spread over the five rounds.
    const bool cold = state.range(0) == 1;
    int found = 0;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            host.model->resetDerivedState(); // a new library revision: the index is built again
            state.ResumeTiming();
        }
        // Reset per round, so the counter shows the result of one pass over the cues and not a
        // sum.
        found = 0;
        for (const json& cue : cues) {
            found += store.resolve(cue).item ? 1 : 0;
        }
        benchmark::DoNotOptimize(found);
    }
    if (found == 0) {
        state.SkipWithError("nothing resolved");
    }
    state.counters["guesses"] = found;
}
// The host is local to the benchmark function, so the cold and the warm run each build their own
// library.
BENCHMARK(BM_ResolveUnresolvedCues)
    ->Arg(1)
    ->Arg(0)
    ->ArgNames({"cold"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace
