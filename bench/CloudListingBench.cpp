// Listing a connected cloud folder that holds more sounds than a listing keeps: 600 short WAV files in
// nested folders, measured with their lengths, capped at 500 entries. Warm: the files are in the cache.

#include "PrivateFolderBenchMain.h"
#include "platform/TestRun.h"
#include "repository/CloudStore.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A mono 16-bit WAV of `frames` frames of a quiet ramp.
std::string wavBytes(std::uint32_t frames, std::uint32_t rate) {
    const auto put = [](std::string& out, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            out += static_cast<char>((value >> (8 * i)) & 0xFF);
        }
    };
    std::string out = "RIFF";
    put(out, 36 + frames * 2, 4);
    out += "WAVEfmt ";
    put(out, 16, 4);
    put(out, 1, 2);
    put(out, 1, 2);
    put(out, rate, 4);
    put(out, rate * 2, 4);
    put(out, 2, 2);
    put(out, 16, 2);
    out += "data";
    put(out, frames * 2, 4);
    for (std::uint32_t i = 0; i < frames; ++i) {
        put(out, (i * 37) & 0x3FFF, 2);
    }
    return out;
}

fs::path makeCloudFolder() {
    const fs::path root = zav::testRunFolder() / "cloud";
    const std::string sound = wavBytes(22050, 44100);
    for (int i = 0; i < 600; ++i) {
        const fs::path folder = root / ("pack " + std::to_string(i % 12)) / ("take " + std::to_string(i % 5));
        fs::create_directories(folder);
        std::ofstream(folder / ("hit " + std::to_string(i) + ".wav"), std::ios::binary) << sound;
    }
    return root;
}

void BM_CloudListing500(benchmark::State& state) {
    static const fs::path root = makeCloudFolder();
    benchmark::DoNotOptimize(zav::CloudStore::list(root)); // warm the cache
    for (auto _ : state) {
        const auto entries = zav::CloudStore::list(root);
        if (entries.size() != zav::CloudStore::kMostEntries || !entries.front().seconds) {
            state.SkipWithError("the listing is not 500 measured sounds");
        }
        benchmark::DoNotOptimize(entries.data());
    }
}
BENCHMARK(BM_CloudListing500)->Unit(benchmark::kMillisecond);

} // namespace
