// The library model's maintenance work on the main thread:
// - building the duplicate candidates of 50,000 sounds (waveforms of 90 heights, measurements and sound
//   classes), the step both duplicate checks take before their background work (goal: under 100 ms);
// - re-pointing 20,000 receipts to central copies over a state of 50,000 keys and 200 project cues, from
//   the first check to the switch of the source folder (goal: under 1 s). Each run starts from a fresh
//   model over the old folder, made outside the timing; the checks read the real copies on disk.

#include "model/LibraryModelFakes.h"
#include "model/NativeLibraryModel.h"
#include "platform/AtomicFile.h"
#include "platform/ManualMainQueue.h"
#include "platform/TestRun.h"
#include "platform/UserDefaults.h"

#include "PrivateFolderBenchMain.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Gives each caller its own new folder under the test run's folder. mkdtemp overwrites the X's in
// place, so the pattern has to be a writable string. The result is made canonical because the
// re-pointing benchmark compares folder paths directly, and a symbolic link on the way would make
// equal folders look different.
fs::path makeMaintenanceFolder(const char* name) {
    std::string pattern = (zav::testRunFolder() / (std::string(name) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    return fs::canonical(pattern);
}

// Everything but the size is derived from the relative path: "Pack 2/Sound effect number 1234.wav"
// gives the pack "Pack 2" and the name "Sound effect number 1234". A path without a slash would
// become its own pack, as find then returns npos and substr takes the whole string.
zav::LibrarySnapshot::Item itemAt(const std::string& rel, std::int64_t sizeKb) {
    zav::LibrarySnapshot::Item item;
    item.id = zav::NativeLibraryModel::Link::fromRelativePath(rel).id;
    item.rel = rel;
    item.file = fs::path(rel).filename().string();
    item.name = fs::path(rel).stem().string();
    item.pack = rel.substr(0, rel.find('/'));
    item.category = item.pack;
    item.sizeKb = sizeKb;
    return item;
}

// 500 sounds to a pack. The number is also in the file name, so names stay unique when files from
// several packs end up in one folder.
std::string relOf(int i) {
    return "Pack " + std::to_string(i / 500) + "/Sound effect number " + std::to_string(i) + ".wav";
}

// The sounds exist only as records; the library folder stays empty. One model is filled before the
// loop and serves every run, so only the building of the candidates, and their release at the end
// of each run, is timed.
void BM_DuplicateCandidates(benchmark::State& benchState) {
    constexpr int kSounds = 50'000;
    zav::ManualMainQueue queue;
    zav::fakes::FakeServices fakes;
    auto model = zav::NativeLibraryModel::make(queue, fakes.services(),
                                               makeMaintenanceFolder("duplicates-bench-state"));
    const fs::path library = makeMaintenanceFolder("duplicates-bench-library");
    model->library().rootURLOverride = library;
    zav::LibraryScanResult result;
    result.library.root = library.string();
    for (int i = 0; i < kSounds; ++i) {
        auto item = itemAt(relOf(i), 100 + i % 900);
        zav::PeakSnapshot peaks{1.5 + (i % 7), 48000, 2, std::vector<std::uint8_t>(90), std::nullopt};
        for (int slice = 0; slice < 90; ++slice) {
            // Heights run from 1 to 100 and repeat every 100 sounds, the durations every 7, so
            // sounds 0 and 700 have the same waveform and duration.
            peaks.p[static_cast<std::size_t>(slice)] = static_cast<std::uint8_t>(1 + (i + slice) % 100);
        }
        result.peaks.emplace(item.id, std::move(peaks));
        zav::NativeSearchMeasurement measured;
        measured.centroid = 1000 + i % 3000;
        measured.flatness = 0.1;
        model->content().measurements.emplace(item.id, measured);
        // The shift binds before the or: 1u << 16 | 500 is 66036, with 1 in the upper 16 bits and
        // 500 in the lower.
        model->content().soundClasses.emplace(item.id, zav::SoundClasses{{1u << 16 | 500, 3u << 16 | 200}});
        // The item is moved last, since the three maps above take their keys from its id.
        result.library.items.push_back(std::move(item));
    }
    model->applyLibrarySnapshot(std::move(result));
    std::size_t built = 0;
    for (auto _ : benchState) {
        auto candidates = model->duplicateCandidates();
        built = candidates.size();
        benchmark::DoNotOptimize(candidates.data());
    }
    if (built != static_cast<std::size_t>(kSounds)) {
        benchState.SkipWithError("not every sound became a candidate");
    }
    benchState.counters["sounds"] = kSounds;
    model->shutDown();
}
BENCHMARK(BM_DuplicateCandidates)->Unit(benchmark::kMillisecond)->Iterations(10);

// The files, receipts and state are built once and shared by the runs; each run gets its own state
// folder, store and model, because re-pointing changes what the model holds.
void BM_RepointToCentralCopies(benchmark::State& benchState) {
    constexpr int kReceipts = 20'000;
    constexpr int kCues = 200;
    const fs::path old = makeMaintenanceFolder("repoint-bench-old");
    const fs::path central = makeMaintenanceFolder("repoint-bench-central");
    std::vector<zav::SoundCentralization::Receipt> receipts;
    std::vector<zav::LibrarySnapshot::Item> items;
    json state = json::object();
    json tags = json::object();
    json recent = json::array();
    for (int i = 0; i < kReceipts; ++i) {
        const std::string rel = relOf(i);
        fs::create_directories((old / rel).parent_path());
        zav::writeFileAtomically(old / rel, "sound");
        // Receipt 1234 goes to "Category 34/Sound effect number 1234.wav"; no two receipts share a
        // destination.
        const std::string relative =
            "Category " + std::to_string(i % 40) + "/" + fs::path(rel).filename().string();
        fs::create_directories((central / relative).parent_path());
        zav::writeFileAtomically(central / relative, "sound");
        zav::SoundCentralization::Receipt receipt;
        receipt.source = old / rel;
        receipt.destination = central / relative;
        receipt.relative = relative;
        receipts.push_back(std::move(receipt));
        items.push_back(itemAt(rel, 10));
        // This reference holds only until the next push_back, so it is not used beyond this pass.
        const std::string& id = items.back().id;
        state["zavlib:name:" + id] = "Name " + std::to_string(i);
        state["zavlib:pool:" + id] = "pool-" + std::to_string(i % 30);
        if (i % 2 == 0) {
            tags[id] = json::array({"tag"});
        }
        if (i < 100) {
            recent.push_back(id);
        }
    }
    // The receipts gave 40,000 keys. Filling up to 49,996 leaves room for the four set below,
    // which makes 50,000.
    for (int i = 0; static_cast<int>(state.size()) < 50'000 - 4; ++i) {
        state["native:setting-" + std::to_string(i)] = i;
    }
    state["zavlib:tags"] = tags;
    state["zavlib:recent"] = recent;
    state["zavlib:favs"] = json::object();
    state["native:generated-voices"] = json::object();
    json cues = json::array();
    for (int i = 0; i < kCues; ++i) {
        // The highest index is 199 * 97 = 19,303, below the 20,000 items, and each cue points to a
        // different sound.
        cues.push_back({{"id", items[static_cast<std::size_t>(i * 97)].id},
                        {"rel", items[static_cast<std::size_t>(i * 97)].rel}});
    }
    const json document = {{"projects", json::array({{{"id", "p"}, {"cues", cues}}})}};

    for (auto _ : benchState) {
        benchState.PauseTiming();
        const fs::path stateFolder = makeMaintenanceFolder("repoint-bench-state");
        // The state file has to be there before the model is made over this folder.
        zav::writeFileAtomically(stateFolder / "native-state.json", state.dump());
        auto queue = std::make_unique<zav::ManualMainQueue>();
        zav::fakes::FakeServices fakes;
        auto store = std::make_unique<zav::fakes::FakeProjectStore>();
        store->documentValue = document;
        for (const auto& item : items) {
            store->itemsByID.emplace(item.id, item);
        }
        fakes.projects->nextStore = std::move(store);
        // The services hold only a pointer to these defaults, so they are declared before the
        // model and outlive it.
        zav::UserDefaults defaults(stateFolder / "user-defaults.json");
        auto services = fakes.services();
        services.store.defaults = &defaults;
        auto model = zav::NativeLibraryModel::make(*queue, std::move(services), stateFolder);
        model->library().storeSourceBookmark(*model->library().sourceBookmarkData(old), old);
        zav::LibraryScanResult result;
        result.library.root = old.string();
        result.library.items = items;
        model->applyLibrarySnapshot(std::move(result));
        // Called before the clock starts, so that anything its first call sets up is not counted.
        model->projects();
        benchState.ResumeTiming();

        model->repointToCentralCopies(central, receipts);

        benchState.PauseTiming();
        if (model->library().sourceRootURL() != central) {
            benchState.SkipWithError("the source did not switch");
        }
        // The model was made with a reference to the queue, so it goes first and the queue after
        // it. Both are released by hand here, because at the end of the loop body the clock would
        // be running again.
        model->shutDown();
        model.reset();
        queue.reset();
        benchState.ResumeTiming();
    }
    benchState.counters["receipts"] = kReceipts;
    benchState.counters["keys"] = static_cast<double>(state.size());
    benchState.counters["cues"] = kCues;
}
// A fixed count keeps the benchmark library from adding runs until enough time is measured, each
// of which would repeat the untimed set-up.
BENCHMARK(BM_RepointToCentralCopies)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
