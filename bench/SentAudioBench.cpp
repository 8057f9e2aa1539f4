// The sent-audio store over a large history: saving 5,000 records (on the main thread after every
// registration) and listing them together with 5,000 files that have no record (the settings window).
#include "delivery/NativeSentAudioStore.h"

#include "PrivateFolderBenchMain.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace zav {
namespace {

constexpr int kRecords = 5'000;
constexpr int kUntracked = 5'000;

std::filesystem::path makeFolder(const std::string& prefix) {
    std::string pattern = (testRunFolder() / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    return pattern;
}

// Twelve bytes, enough for a file that exists and has a size, but with no audio in it.
void touch(const std::filesystem::path& file) {
    std::ofstream(file, std::ios::binary) << "RIFF0000WAVE";
}

// A store with 5,000 records of rendered and CapCut copies whose files exist, and, when asked, 5,000
// files of earlier versions and old transfers without records.
std::unique_ptr<NativeSentAudioStore> makeStore(bool withUntracked) {
    const std::filesystem::path directory = makeFolder("sent-audio-bench");
    std::filesystem::create_directories(directory / "Sent Audio");
    auto store = std::make_unique<NativeSentAudioStore>(directory);
    const auto start = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    for (int i = 0; i < kRecords; ++i) {
        NativeSentRecord record;
        // Every third record is a CapCut copy: 1,667 of the 5,000, the other 3,333 being rendered
        // ones. Dividing by 30 puts at most ten copies in a transfer folder; record 63 becomes
        // "Editor Transfers/2/3 Door Slam 63.wav".
        const bool capCut = i % 3 == 0;
        if (capCut) {
            const std::string transfer = "Editor Transfers/" + std::to_string(i / 30);
            std::filesystem::create_directories(directory / transfer);
            record.path =
                transfer + "/" + std::to_string(i % 30) + " Door Slam " + std::to_string(i) + ".wav";
            record.uses = {"CapCut"};
        } else {
            record.path =
                "Sent Audio/Door Slam " + std::to_string(i) + " \u2013 reversed \u00B7 +3.0 dB 3fa9c2.wav";
            record.token = std::string(64, 'a');
            record.soundID = "sound-" + std::to_string(i);
            record.edit = "reversed \u00B7 +3.0 dB";
            record.uses = {"After Effects", "Dragged"};
        }
        record.title = "Door Slam " + std::to_string(i);
        // Record 0 is the newest. Creation goes back by hours and last use by minutes, so no
        // record is used before it was created: record 60 was created 60 hours ago and last used
        // one hour ago.
        record.created = start - std::chrono::hours(i);
        record.lastUsed = start - std::chrono::minutes(i);
        // The file has to be made before the record is moved into the store, since the move may
        // empty its path.
        touch(directory / record.path);
        store->records().push_back(std::move(record));
    }
    if (withUntracked) {
        std::filesystem::create_directories(directory / "Editor Transfers" / "old");
        for (int i = 0; i < kUntracked; ++i) {
            // Even numbers go to "Sent Audio" and odd ones to the old transfer, 2,500 each. The
            // number in the name keeps every file distinct, which the count checked in the listing
            // benchmark relies on.
            touch(i % 2 == 0
                      ? directory / "Sent Audio" / (std::string(64, 'b') + std::to_string(i) + ".wav")
                      : directory / "Editor Transfers" / "old" / ("take " + std::to_string(i) + ".m4a"));
        }
    }
    return store;
}

void BM_SaveFiveThousandRecords(benchmark::State& state) {
    // The store is filled before the loop, so creating the files is not timed, and each iteration
    // saves the same unchanged records.
    const std::unique_ptr<NativeSentAudioStore> store = makeStore(false);
    for (auto _ : state) {
        store->save();
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_SaveFiveThousandRecords)->Unit(benchmark::kMillisecond);

void BM_EntriesOfFiveThousandRecordsAndFiveThousandUntrackedFiles(benchmark::State& state) {
    const std::unique_ptr<NativeSentAudioStore> store = makeStore(true);
    std::size_t listed = 0;
    for (auto _ : state) {
        // The list is built and destroyed within the iteration, so freeing it is part of the
        // measured time.
        const std::vector<NativeSentAudioStore::Entry> entries = store->entries();
        listed = entries.size();
        benchmark::DoNotOptimize(entries.data());
    }
    // Checks the last listing only: 5,000 recorded and 5,000 unrecorded files must give 10,000
    // entries. A recorded file listed a second time as unrecorded would also break the equality.
    if (listed != kRecords + kUntracked) {
        state.SkipWithError("the listing missed files");
    }
}
BENCHMARK(BM_EntriesOfFiveThousandRecordsAndFiveThousandUntrackedFiles)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace zav
