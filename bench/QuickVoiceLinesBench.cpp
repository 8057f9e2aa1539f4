// Listing the generated voice takes of a 50,000-sound library with 200 takes (their files dated on disk),
// for an empty query and for a two-word query.
#include "PrivateFolderBenchMain.h"
#include "platform/TestRun.h"
#include "quicksearch/QuickVoice.h"

#include <nlohmann/json.hpp>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace zav {
namespace {

struct Library {
    std::filesystem::path folder;
    std::vector<LibrarySnapshot::Item> items;
    nlohmann::json marks = nlohmann::json::object();
};

// Built at the first call and then shared by both benchmarks, so the files are written once; the
// reference stays valid until the program ends.
const Library& library() {
    static const Library built = [] {
        Library made;
        made.folder = testRunFolder() / "library";
        const char* words[] = {"door",   "slam",  "thunder", "low", "rumble",
                               "whoosh", "voice", "hello",   "rain"};
        for (int i = 0; i < 50'000; ++i) {
            LibrarySnapshot::Item item;
            item.id = std::to_string(1'000'000 + i);
            const bool take = i % 250 == 0;
            // The words follow from the number: 250 gives words[7] and words[0], so "hello door
            // 250". The number at the end keeps names, and with them file names, distinct.
            const std::string name =
                std::string(words[i % 9]) + " " + words[(i / 9) % 9] + " " + std::to_string(i);
            item.name = name;
            item.file = name + ".wav";
            // 200 takes: half in the voice folder, half marked in the stored map.
            if (take && (i / 250) % 2 == 0) {
                item.rel = "Imports/Voice Designer/" + item.file;
            } else {
                item.rel = "Sounds/" + std::string(words[i % 9]) + "/" + item.file;
                if (take) {
                    made.marks[item.id] = true;
                }
            }
            // Only takes exist on disk; the other 49,800 sounds are list entries. This must come
            // before the move below, which empties `item`.
            if (take) {
                const auto file = made.folder / item.rel;
                std::filesystem::create_directories(file.parent_path());
                std::ofstream(file) << "RIFF";
            }
            made.items.push_back(std::move(item));
        }
        return made;
    }();
    return built;
}

void listTakes(benchmark::State& state, const char* query) {
    // Fetched ahead of the loop, so building the library is never timed.
    const Library& lib = library();
    const auto name = [](const LibrarySnapshot::Item& item) { return item.name; };
    std::size_t listed = 0;
    for (auto _ : state) {
        const auto lines = generatedVoiceLines(lib.items, &lib.marks, name, lib.folder, query, 40);
        listed = lines.size();
        benchmark::DoNotOptimize(lines.data());
    }
    state.counters["listed"] = static_cast<double>(listed);
}

void BM_GeneratedVoiceLinesEmptyQuery(benchmark::State& state) {
    listTakes(state, "");
}
BENCHMARK(BM_GeneratedVoiceLinesEmptyQuery)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GeneratedVoiceLinesQuery(benchmark::State& state) {
    // Both words are only beginnings. Among the takes, "thunder low 15500" and "thunder low 35750"
    // contain them in this order.
    listTakes(state, "thund lo");
}
// Wall time is used because looking up file dates can wait for the disk, which processor time
// would leave out.
BENCHMARK(BM_GeneratedVoiceLinesQuery)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace zav
