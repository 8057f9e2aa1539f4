// The library model's pure pieces over a large library: the folder tree, the choice of duplicate
// candidates to digest (no file may be opened when no two candidates share a key), and one file's digest.
#include "model/tasks/ContentDigests.h"
#include "model/tasks/FolderPoolIndex.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace zav;

std::vector<LibrarySnapshot::Item> libraryOf(std::size_t count) {
    static const char* const packs[] = {"Impacts", "Whooshes", "Ambience", "Foley",
                                        "Doors",   "UI",       "Vehicles"};
    std::vector<LibrarySnapshot::Item> items(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string pack = packs[i % 7];
        const std::string sub = "Take " + std::to_string(i % 40);
        const std::string deeper = (i % 3 == 0) ? "/Close Mic " + std::to_string(i % 11) : "";
        items[i].rel = pack + "/" + sub + deeper + "/sound_" + std::to_string(i) + ".wav";
    }
    return items;
}

void BM_BuildFolderPoolIndex(benchmark::State& state) {
    const auto items = libraryOf(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(buildFolderPoolIndex("Library", items));
    }
}
BENCHMARK(BM_BuildFolderPoolIndex)->Arg(250'000)->Unit(benchmark::kMillisecond);

void BM_DigestCandidatesWithoutSharedKeys(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    std::vector<DuplicateCandidate> candidates(count);
    std::unordered_map<std::string, std::string> paths;
    for (std::size_t i = 0; i < count; ++i) {
        candidates[i].id = "id" + std::to_string(i);
        candidates[i].format = i % 2 ? "wav" : "mp3";
        candidates[i].sizeKb = static_cast<std::int64_t>(100 + i);
        candidates[i].duration = 1.0 + static_cast<double>(i) * 0.01;
        paths[candidates[i].id] = "missing/" + candidates[i].id + ".wav";
    }
    const std::optional<std::filesystem::path> folder = std::filesystem::path("/nonexistent-library");
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<DuplicateCandidate> input = candidates; // the model hands its list over
        state.ResumeTiming();
        benchmark::DoNotOptimize(digestDuplicateCandidates(std::move(input), folder, paths));
    }
}
BENCHMARK(BM_DigestCandidatesWithoutSharedKeys)->Arg(50'000)->Unit(benchmark::kMillisecond);

// One 1 GiB file in a private temporary folder, written once (sparse blocks would be read from memory,
// so it is filled), read from the page cache as a library sound just scanned would be.
void BM_ContentDigestOfOneGiB(benchmark::State& state) {
    std::string pattern = (std::filesystem::temp_directory_path() / "zav-digest-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::filesystem::path file = std::filesystem::path(pattern) / "large.wav";
    {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        std::vector<char> block(1 << 20);
        for (std::size_t i = 0; i < block.size(); ++i) {
            block[i] = static_cast<char>(i * 31);
        }
        for (int i = 0; i < 1024 && fd >= 0; ++i) {
            if (::write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) {
                break;
            }
        }
        if (fd >= 0) {
            ::close(fd);
        }
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(contentDigest(file));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (std::int64_t{1} << 30));
    std::filesystem::remove_all(pattern);
}
BENCHMARK(BM_ContentDigestOfOneGiB)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
