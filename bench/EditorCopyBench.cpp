// Prepared editor copies: the content digest of a large source, and a cached copy found again.
#include "PrivateFolderBenchMain.h"
#include "delivery/PreparedEditorAssets.h"
#include "platform/TestRun.h"
#include "platform/WavFile.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <random>
#include <vector>

namespace zav {
namespace {

namespace fs = std::filesystem;

long peakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A 1 GiB file of noise bytes (one random MiB written 1,024 times).
const fs::path& oneGiBSource() {
    static const fs::path file = [] {
        const fs::path path = testRunFolder() / "one-gib.bin";
        std::vector<char> piece(1 << 20);
        std::mt19937 generator(5);
        for (char& byte : piece) {
            byte = static_cast<char>(generator());
        }
        std::ofstream out(path, std::ios::binary);
        for (int index = 0; index < 1024; ++index) {
            out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
        }
        return path;
    }();
    return file;
}

// The digest of a 1 GiB source, read in 1 MiB pieces. Goal: 400 MB/s or more, with memory flat.
void BM_DigestOfOneGiBSource(benchmark::State& state) {
    const fs::path& source = oneGiBSource();
    const long before = peakResidentKiB();
    for (auto _ : state) {
        benchmark::DoNotOptimize(editorCopyDigest(source));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (std::int64_t{1} << 30));
    state.counters["peakGrowthKiB"] = static_cast<double>(peakResidentKiB() - before);
}
BENCHMARK(BM_DigestOfOneGiBSource)->Unit(benchmark::kMillisecond)->UseRealTime();

// A cached copy of a 10 s, 48 kHz stereo sound found again: the source is hashed and the copy checked,
// nothing is rendered.
void BM_CachedCopyFoundAgain(benchmark::State& state) {
    const fs::path source = testRunFolder() / "ten-seconds.wav";
    const fs::path cache = testRunFolder() / "cache";
    {
        std::vector<std::vector<float>> channels(2, std::vector<float>(480000));
        for (std::size_t frame = 0; frame < channels[0].size(); ++frame) {
            channels[0][frame] = channels[1][frame] = 0.4f * static_cast<float>(std::sin(frame * 0.0576));
        }
        WavFileWriter writer(source, 48000, 2, WavSampleFormat::pcm16);
        const std::vector<const float*> pointers = {channels[0].data(), channels[1].data()};
        writer.write(pointers, channels[0].size());
        writer.close();
    }
    std::atomic<int> renders{0};
    const EditorWAVRenderer render = [&](const fs::path& from, const fs::path& to, std::stop_token stop) {
        ++renders;
        neutralWAVRenderer()(from, to, stop);
    };
    prepareEditorWAV(source, cache, "Ten-seconds", testRunFolder(), 0, {}, render);
    const int rendersBefore = renders.load();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            prepareEditorWAV(source, cache, "Ten-seconds", testRunFolder(), 0, {}, render));
    }
    state.counters["renders"] = renders.load() - rendersBefore;
}
BENCHMARK(BM_CachedCopyFoundAgain)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace zav
