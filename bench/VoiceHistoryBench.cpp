// Listing the generated voices of a large library: 10,000 voice lines (half in "Imports/Voice Designer/",
// half marked in "native:generated-voices") among 100,000 sounds, with every voice's file date read from
// disk, as the voice page does when the library changed. Goal: under 50 ms.
#include "PrivateFolderBenchMain.h"
#include "voice/VoiceHistory.h"

#include <fstream>

namespace zav {
namespace {

struct VoiceLibraryFixture {
    std::filesystem::path root = makeBenchFolder("voice-history");
    std::vector<LibrarySnapshot::Item> items;
    nlohmann::json marks = nlohmann::json::object();

    VoiceLibraryFixture() {
        std::filesystem::create_directories(root / "Imports" / "Voice Designer");
        std::filesystem::create_directories(root / "Foley");
        items.reserve(100000);
        for (int i = 0; i < 100000; ++i) {
            LibrarySnapshot::Item item;
            item.id = "sound-" + std::to_string(i);
            const bool designer = i % 20 == 0;
            const bool marked = i % 20 == 10;
            item.rel = (designer ? "Imports/Voice Designer/line " : "Foley/sound ") + std::to_string(i) + ".wav";
            item.file = std::filesystem::path(item.rel).filename().string();
            item.name = std::filesystem::path(item.rel).stem().string();
            if (marked) {
                marks[item.id] = true;
            } else if (i % 20 == 11) {
                marks[item.id] = false;
            }
            if (designer || marked) {
                std::ofstream(root / item.rel) << "RIFF";
            }
            items.push_back(std::move(item));
        }
    }
};

void BM_ListGeneratedVoices(benchmark::State& state) {
    static const VoiceLibraryFixture library;
    std::int64_t revision = 0;
    const VoiceHistoryList::DateReader reader = [](const std::vector<const LibrarySnapshot::Item*>& voices) {
        return std::optional(readVoiceHistoryDates(library.root, voices));
    };
    for (auto _ : state) {
        VoiceHistoryList list;
        ++revision;
        list.reload(library.items, &library.marks, revision, revision, reader);
        if (list.generated().size() != 10000) {
            state.SkipWithError("wrong count");
        }
        benchmark::DoNotOptimize(list.generated().data());
    }
}
BENCHMARK(BM_ListGeneratedVoices)->Unit(benchmark::kMillisecond);

// The listing alone, the dates left out: what a reload costs when only the list moved.
void BM_ListWithoutDates(benchmark::State& state) {
    static const VoiceLibraryFixture& library = *new VoiceLibraryFixture();
    std::int64_t revision = 0;
    for (auto _ : state) {
        VoiceHistoryList list;
        ++revision;
        list.reload(library.items, &library.marks, revision, revision, {});
        benchmark::DoNotOptimize(list.generated().data());
    }
}
BENCHMARK(BM_ListWithoutDates)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace zav
