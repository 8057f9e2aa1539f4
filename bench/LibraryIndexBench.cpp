// Loading and saving a library index of 250,000 sounds with waveform peaks (about 320 MB of JSON), in
// this process and, as the program does, first thing in a new one, against a bare simdjson pass over the
// same file in the same process that touches every value and builds nothing. The bare pass runs under
// the conditions of a plain parse: the file read once before it is timed, one parser reused for every
// run. Each load reports its time as a multiple of the bare pass (`x_bare`; goal at most 1.5), and the
// processor time of all its threads as a multiple of the bare pass's (`cpu_x_bare`): on a machine whose
// other cores are busy, the load cannot spread over them, and its wait approaches that figure.

#include "platform/AtomicFile.h"
#include "platform/Sha256.h"
#include "storage/library/LibraryIndex.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <random>
#include <simdjson.h>
#include <string_view>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kItemCount = 250000;
const std::string kRoot = "/home/user/Sound Effects";

// 250,000 sounds in 400 packs, all stereo, with 90 heights for the mix and per channel: about 320 MB.
zav::LibraryIndex makeIndex() {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> height(1, 100);
    std::uniform_real_distribution<double> seconds(0.2, 30.0);
    zav::LibraryIndex index;
    index.root = kRoot;
    index.items.reserve(kItemCount);
    index.peaks.reserve(kItemCount);
    for (std::size_t i = 0; i < kItemCount; ++i) {
        zav::LibraryIndex::IndexedItem item;
        item.pack = "Pack " + std::to_string(i % 400);
        item.category = item.pack;
        item.name = "Impact metal hit close heavy " + std::to_string(i);
        item.file = item.name + ".wav";
        item.rel = item.pack + "/Layer " + std::to_string(i % 7) + "/" + item.file;
        item.id = zav::hexEncodeDigest(zav::sha256(item.rel));
        item.size = 40000 + static_cast<std::int64_t>(i) * 13;
        item.sizeKb = item.size / 1024;
        item.modified = 1.7e9 + static_cast<double>(i) * 0.123456789;
        zav::PeakSnapshot peak;
        peak.d = seconds(random);
        peak.r = 48000;
        peak.c = 2;
        for (int slice = 0; slice < 90; ++slice) {
            peak.p.push_back(static_cast<std::uint8_t>(height(random)));
        }
        if (peak.c == 2) {
            peak.pc.emplace(2, peak.p);
            for (auto& value : (*peak.pc)[1]) {
                value = static_cast<std::uint8_t>(std::max(1, value / 2));
            }
        }
        index.peaks.emplace(item.id, std::move(peak));
        index.items.push_back(std::move(item));
    }
    return index;
}

// The file is generated in a child process, so that the peak memory the benchmarks report is the
// reader's and writer's own, not the generator's.
struct Fixture {
    fs::path folder;
    fs::path file;

    Fixture() {
        char pattern[] = "/tmp/zav-index-bench-XXXXXX";
        folder = ::mkdtemp(pattern);
        file = folder / "library-index.json";
        const pid_t child = ::fork();
        if (child == 0) {
            ::_exit(zav::LibraryIndex::save(makeIndex(), file) ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        if (child < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "could not write the index\n");
            std::abort();
        }
    }
    ~Fixture() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

Fixture& fixture() {
    static Fixture shared;
    return shared;
}

double peakResidentMegabytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void reportFile(benchmark::State& state) {
    state.counters["fileMB"] = static_cast<double>(fs::file_size(fixture().file)) / 1e6;
    state.counters["peakRSS_MB"] = peakResidentMegabytes();
    state.counters["cores"] = std::thread::hardware_concurrency();
}

// The bare pass's time and processor time per run in seconds, once it has run (the benchmarks run in
// the order registered).
double bareSeconds = 0;
double bareProcessorSeconds = 0;

// The processor time of all threads of this process so far.
double processorSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void reportAgainstBare(benchmark::State& state, double seconds, double processor) {
    if (bareSeconds > 0 && state.iterations() > 0) {
        const auto runs = static_cast<double>(state.iterations());
        state.counters["x_bare"] = seconds / runs / bareSeconds;
        state.counters["cpu_ms"] = processor / runs * 1e3;
        state.counters["cpu_x_bare"] = processor / runs / bareProcessorSeconds;
    }
}

void BM_IndexLoad(benchmark::State& state) {
    auto& shared = fixture();
    const auto start = std::chrono::steady_clock::now();
    const double processorStart = processorSeconds();
    for (auto _ : state) {
        auto result = zav::LibraryIndex::load(shared.file, kRoot);
        if (!result.index || result.index->items.size() != kItemCount) {
            state.SkipWithError("the index did not load");
            return;
        }
        benchmark::DoNotOptimize(result);
    }
    const double processor = processorSeconds() - processorStart;
    reportFile(state);
    reportAgainstBare(state, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                      processor);
}

// The first load in a new process: the benchmark starts itself again for every run with the file to load
// (a forked copy would inherit a thread pool without its threads), so the allocator starts empty as in
// the program. Wall time from the start to the child's exit right after the load (it does not free
// the index first); the peak memory is the child's own.
constexpr const char* kLoadArgument = "--load-index-once=";
constexpr const char* kWriteArgument = "--write-index=";
std::string selfPath;

void BM_IndexLoadNewProcess(benchmark::State& state) {
    auto& shared = fixture();
    double peakMegabytes = 0;
    double total = 0;
    double processor = 0;
    const std::string argument = kLoadArgument + shared.file.string();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const pid_t child = ::fork();
        if (child == 0) {
            ::execl(selfPath.c_str(), selfPath.c_str(), argument.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        rusage usage{};
        ::wait4(child, &status, 0, &usage);
        const auto end = std::chrono::steady_clock::now();
        if (child < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the index did not load");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        total += std::chrono::duration<double>(end - start).count();
        peakMegabytes = std::max(peakMegabytes, static_cast<double>(usage.ru_maxrss) / 1024.0);
        const auto seconds = [](const timeval& time) {
            return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) * 1e-6;
        };
        processor += seconds(usage.ru_utime) + seconds(usage.ru_stime);
    }
    state.counters["fileMB"] = static_cast<double>(fs::file_size(fixture().file)) / 1e6;
    state.counters["childPeakRSS_MB"] = peakMegabytes;
    state.counters["cores"] = std::thread::hardware_concurrency();
    reportAgainstBare(state, total, processor);
}

void BM_IndexSave(benchmark::State& state) {
    auto& shared = fixture();
    const fs::path target = shared.folder / "saved-index.json";
    const auto loaded = zav::LibraryIndex::load(shared.file, kRoot);
    if (!loaded.index) {
        state.SkipWithError("the index did not load");
        return;
    }
    for (auto _ : state) {
        if (!zav::LibraryIndex::save(*loaded.index, target)) {
            state.SkipWithError("the index was not saved");
            return;
        }
    }
    reportFile(state);
}

// Walks every value once with simdjson on-demand, keeping nothing but a checksum: the floor any reader
// of this file stands on.
std::uint64_t walkEveryValue(simdjson::ondemand::parser& parser, const simdjson::padded_string& json) {
    simdjson::ondemand::document document = parser.iterate(json);
    std::uint64_t sum = 0;
    simdjson::ondemand::object top = document.get_object();
    for (auto field : top) {
        const std::string_view key = field.unescaped_key();
        if (key == "items") {
            for (auto item : field.value().get_array()) {
                for (auto property : item.get_object()) {
                    simdjson::ondemand::value value = property.value();
                    if (value.type() == simdjson::ondemand::json_type::string) {
                        sum += std::string_view(value.get_string()).size();
                    } else {
                        sum += static_cast<std::uint64_t>(value.get_double());
                    }
                }
            }
        } else if (key == "peaks") {
            for (auto entry : field.value().get_object()) {
                sum += std::string_view(entry.unescaped_key()).size();
                for (auto property : entry.value().get_object()) {
                    simdjson::ondemand::value value = property.value();
                    if (value.type() == simdjson::ondemand::json_type::array) {
                        for (auto element : value.get_array()) {
                            if (element.type() == simdjson::ondemand::json_type::array) {
                                for (auto height : element.get_array()) {
                                    sum += height.get_uint64();
                                }
                            } else {
                                sum += element.get_uint64();
                            }
                        }
                    } else {
                        sum += static_cast<std::uint64_t>(value.get_double());
                    }
                }
            }
        }
    }
    return sum;
}

// The plain parse: the file read once before timing, one parser reused for every run.
void BM_BareSimdjsonPass(benchmark::State& state) {
    auto& shared = fixture();
    const simdjson::padded_string json = simdjson::padded_string::load(shared.file.string());
    simdjson::ondemand::parser parser;
    const auto start = std::chrono::steady_clock::now();
    const double processorStart = processorSeconds();
    for (auto _ : state) {
        benchmark::DoNotOptimize(walkEveryValue(parser, json));
    }
    bareSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                  static_cast<double>(state.iterations());
    bareProcessorSeconds = (processorSeconds() - processorStart) / static_cast<double>(state.iterations());
    reportFile(state);
}

// The same pass with the file read and a new parser made in every run (the earlier reference).
void BM_BareSimdjsonPassReadingTheFile(benchmark::State& state) {
    auto& shared = fixture();
    for (auto _ : state) {
        const simdjson::padded_string json = simdjson::padded_string::load(shared.file.string());
        simdjson::ondemand::parser parser;
        benchmark::DoNotOptimize(walkEveryValue(parser, json));
    }
    reportFile(state);
}

} // namespace

BENCHMARK(BM_BareSimdjsonPass)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BareSimdjsonPassReadingTheFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_IndexLoad)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_IndexLoadNewProcess)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_IndexSave)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    // The fixture alone, written to the given file, so that the load can be profiled on its own.
    if (argc == 2 && std::string_view(argv[1]).starts_with(kWriteArgument)) {
        const fs::path file(std::string_view(argv[1]).substr(std::string_view(kWriteArgument).size()));
        return zav::LibraryIndex::save(makeIndex(), file) ? 0 : 1;
    }
    if (argc == 2 && std::string_view(argv[1]).starts_with(kLoadArgument)) {
        const fs::path file(std::string_view(argv[1]).substr(std::string_view(kLoadArgument).size()));
        const auto result = zav::LibraryIndex::load(file, kRoot);
        // The user's wait ends when the load returns; the program keeps what it loaded, and a process's
        // memory goes back to the system whole when it ends, so the run stops here instead of freeing
        // millions of records one by one first.
        std::_Exit(result.index && result.index->items.size() == kItemCount ? 0 : 1);
    }
    selfPath = fs::read_symlink("/proc/self/exe").string();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
