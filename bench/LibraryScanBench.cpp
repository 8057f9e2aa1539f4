// Scanning a library folder: a cold scan (no stored index) of 2,000 short WAV, FLAC and MP3 files on
// all cores, against merely decoding the same files with libsndfile on all cores in the same run; and
// the rescan of 20,000 indexed, unchanged files, which must decode nothing.

#include "platform/ThreadPool.h"
#include "storage/library/LibraryScan.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kColdFiles = 2000;
constexpr int kIndexedFiles = 20000;

// A sound of `seconds` at 44.1 kHz: a decaying tone over noise, mono or stereo.
bool writeSound(const fs::path& file, int format, double seconds, int channels, unsigned seed) {
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = channels;
    info.format = format;
    SNDFILE* sound = sf_open(file.c_str(), SFM_WRITE, &info);
    if (sound == nullptr) {
        return false;
    }
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    const auto frames = static_cast<std::size_t>(seconds * 44100);
    const double hz = 80.0 + seed % 900;
    std::vector<float> samples(frames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / 44100.0;
        const auto tone =
            static_cast<float>(0.8 * std::exp(-2.0 * t) * std::sin(2 * 3.14159265358979 * hz * t));
        for (int c = 0; c < channels; ++c) {
            samples[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] =
                tone + noise(random);
        }
    }
    const bool ok = sf_writef_float(sound, samples.data(), static_cast<sf_count_t>(frames)) ==
                    static_cast<sf_count_t>(frames);
    sf_close(sound);
    return ok;
}

fs::path makeTemporaryFolder(const char* name) {
    std::string pattern = (fs::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    return pattern;
}

// 2,000 files of 1 to 5 seconds in 40 packs: a third each WAV (16-bit), FLAC and MP3, half of them stereo.
struct ColdLibrary {
    fs::path root = makeTemporaryFolder("zav-scan-bench");
    std::vector<fs::path> files;

    ColdLibrary() {
        files.resize(kColdFiles);
        std::atomic<bool> failed{false};
        zav::ThreadPool::shared().parallelFor(kColdFiles, [&](std::size_t i) {
            static const int formats[] = {SF_FORMAT_WAV | SF_FORMAT_PCM_16, SF_FORMAT_FLAC | SF_FORMAT_PCM_16,
                                          SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III};
            static const char* extensions[] = {".wav", ".flac", ".mp3"};
            const fs::path folder = root / ("Pack " + std::to_string(i % 40));
            fs::create_directories(folder);
            const fs::path file = folder / ("sound " + std::to_string(i) + extensions[i % 3]);
            const double seconds = 1.0 + static_cast<double>((i * 7919) % 4001) / 1000.0;
            if (!writeSound(file, formats[i % 3], seconds, 1 + static_cast<int>(i / 3 % 2),
                            static_cast<unsigned>(i))) {
                failed = true;
            }
            files[i] = file;
        });
        if (failed) {
            std::fprintf(stderr, "could not write the benchmark's sounds in %s\n", root.c_str());
            std::exit(1);
        }
    }
    ~ColdLibrary() { fs::remove_all(root); }
};

// 20,000 very short files in 100 packs, and the index a first scan made of them.
struct IndexedLibrary {
    fs::path root = makeTemporaryFolder("zav-rescan-bench");
    zav::LibraryIndex index;

    IndexedLibrary() {
        zav::ThreadPool::shared().parallelFor(kIndexedFiles, [&](std::size_t i) {
            const fs::path folder =
                root / ("Pack " + std::to_string(i % 100)) / ("Layer " + std::to_string(i % 7));
            fs::create_directories(folder);
            writeSound(folder / ("hit " + std::to_string(i) + ".wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.01,
                       1 + static_cast<int>(i % 2), static_cast<unsigned>(i));
        });
        const zav::ScanOutput first = zav::performScan(root, nullptr);
        index.root = root.string();
        index.items = first.indexedItems;
        index.peaks = first.result.peaks;
    }
    ~IndexedLibrary() { fs::remove_all(root); }
};

ColdLibrary& coldLibrary() {
    static ColdLibrary library;
    return library;
}

IndexedLibrary& indexedLibrary() {
    static IndexedLibrary library;
    return library;
}

// Every frame of every file through libsndfile, in blocks of 4096 frames, on all cores: the floor
// under any scan that computes waveforms.
void decodeEverything(const std::vector<fs::path>& files) {
    zav::ThreadPool::shared().parallelFor(files.size(), [&](std::size_t i) {
        SF_INFO info{};
        SNDFILE* sound = sf_open(files[i].c_str(), SFM_READ, &info);
        if (sound == nullptr) {
            return;
        }
        std::vector<float> block(4096 * static_cast<std::size_t>(info.channels));
        float sink = 0;
        while (const sf_count_t got = sf_readf_float(sound, block.data(), 4096)) {
            sink += block[static_cast<std::size_t>(got - 1)];
        }
        benchmark::DoNotOptimize(sink);
        sf_close(sound);
    });
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A cold scan against the bare decode of the same files, timed alternately in every iteration.
void BM_ColdScanAgainstDecode(benchmark::State& state) {
    ColdLibrary& library = coldLibrary();
    double scanSeconds = 0;
    double decodeSeconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        decodeEverything(library.files);
        decodeSeconds += secondsSince(start);

        start = Clock::now();
        const zav::ScanOutput output = zav::performScan(library.root, nullptr);
        const double scan = secondsSince(start);
        scanSeconds += scan;
        state.SetIterationTime(scan);
        if (output.stats.total != kColdFiles || output.stats.computedPeaks != kColdFiles ||
            output.stats.noWaveform != 0) {
            state.SkipWithError("the scan did not compute every waveform");
            return;
        }
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["files_per_s"] = kColdFiles * iterations / scanSeconds;
    state.counters["decode_files_per_s"] = kColdFiles * iterations / decodeSeconds;
    state.counters["scan_s"] = scanSeconds / iterations;
    state.counters["decode_s"] = decodeSeconds / iterations;
    state.counters["scan_to_decode"] = scanSeconds / decodeSeconds;
    state.counters["threads"] = static_cast<double>(zav::ThreadPool::shared().threadCount());
}
BENCHMARK(BM_ColdScanAgainstDecode)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// A second scan of an unchanged library of 20,000 files: one lookup per file, no decoding.
void BM_UnchangedRescan(benchmark::State& state) {
    IndexedLibrary& library = indexedLibrary();
    for (auto _ : state) {
        const zav::ScanOutput output = zav::performScan(library.root, &library.index);
        if (output.stats.computedPeaks != 0 || output.stats.reusedPeaks != kIndexedFiles) {
            state.SkipWithError("the rescan decoded files");
            return;
        }
        benchmark::DoNotOptimize(output.result.library.items.data());
    }
    state.counters["files_per_s"] =
        benchmark::Counter(static_cast<double>(kIndexedFiles), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_UnchangedRescan)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
