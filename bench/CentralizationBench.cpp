// The centralization engine's workloads: a scan of 100,000 files in 5,000 folders, a run of 2,000
// sounds of 100 KB (with the share of its transfer-record writes), and the digest's throughput.
#include "PrivateFolderBenchMain.h"

#include "maintenance/Fs.h"
#include "maintenance/SoundCentralization.h"
#include "platform/TestRun.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>

namespace zav {
namespace {

using SC = SoundCentralization;

// Makes a new, uniquely named folder under the test run's folder. mkdtemp replaces the six X
// characters in place, which is why the pattern is a modifiable string; the result is returned
// with symbolic links resolved.
std::filesystem::path privateFolder(const std::string& name) {
    std::string pattern = (testRunFolder() / (name + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    return std::filesystem::canonical(pattern);
}

// The temporary stream closes at the end of the statement, so the bytes are handed to the system
// before the next step reads the file.
void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The seed fixes the content, so repeated runs work on the same bytes. Each byte is the low eight
// bits of one 32-bit draw.
std::string noise(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(random());
    }
    return bytes;
}

// The real file system, timing its atomic writes (the transfer record).
class TimedFs final : public Fs {
public:
    // Time spent in writeAtomically since the last reset. It is mutable because the interface's
    // methods are const; the benchmark sets it to zero before the part it measures.
    mutable std::chrono::steady_clock::duration writing{};
    const Fs& real = Fs::system();

    Attributes lstat(const std::filesystem::path& p) const override { return real.lstat(p); }
    Attributes stat(const std::filesystem::path& p) const override { return real.stat(p); }
    std::unique_ptr<Reader> openRead(const std::filesystem::path& p) const override {
        return real.openRead(p);
    }
    void copyFile(const std::filesystem::path& f, const std::filesystem::path& t) const override {
        real.copyFile(f, t);
    }
    void sync(const std::filesystem::path& p) const override { real.sync(p); }
    void renameNoReplace(const std::filesystem::path& f, const std::filesystem::path& t) const override {
        real.renameNoReplace(f, t);
    }
    void unlink(const std::filesystem::path& p) const override { real.unlink(p); }
    void createFolders(const std::filesystem::path& p) const override { real.createFolders(p); }
    void removeFolder(const std::filesystem::path& p) const override { real.removeFolder(p); }
    std::vector<std::string> list(const std::filesystem::path& p) const override { return real.list(p); }
    std::optional<std::filesystem::path> realPath(const std::filesystem::path& p) const override {
        return real.realPath(p);
    }
    // The one call that is timed; the others pass straight through. A write that throws adds
    // nothing to the total.
    void writeAtomically(const std::filesystem::path& p, std::string_view bytes) const override {
        const auto start = std::chrono::steady_clock::now();
        real.writeAtomically(p, bytes);
        writing += std::chrono::steady_clock::now() - start;
    }
    bool canDelete(const std::filesystem::path& p) const override { return real.canDelete(p); }
};

void BM_DiscoverLargeTree(benchmark::State& state) {
    // A static, so the tree is made on the first call and reused if the library calls this
    // function again, outside the timed loop in either case. It comes to 50 packs of 100 folders
    // of 20 files: 100,000 files.
    static const std::filesystem::path root = [] {
        const std::filesystem::path made = privateFolder("scan");
        for (int pack = 0; pack < 50; ++pack) {
            for (int folder = 0; folder < 100; ++folder) {
                const std::filesystem::path place =
                    made / ("Pack " + std::to_string(pack)) / ("Folder " + std::to_string(folder));
                std::filesystem::create_directories(place);
                for (int file = 0; file < 20; ++file) {
                    // The files are empty, since the scan is what is measured here. Every fourth
                    // one is a FLAC by name: of 0 to 19, the numbers 0, 4, 8, 12 and 16, so 5 FLAC
                    // and 15 WAV names in each folder.
                    writeFile(
                        place / ("Impact Metal " + std::to_string(file) + (file % 4 ? ".wav" : ".flac")), "");
                }
            }
        }
        std::filesystem::create_directories(made / "Central");
        return made;
    }();
    const std::vector<SC::Category> categories = {
        {"Impacts", {"impact", "hit", "punch"}}, {"Metal", {"metal", "clang"}}, {"Doors", {"door", "doors"}}};
    const SC centralization;
    std::size_t found = 0;
    for (auto _ : state) {
        SC::Cancellation cancellation;
        const SC::Discovery discovery =
            centralization.discover({root}, root / "Central", categories, {}, cancellation, {});
        found = discovery.files.size();
        benchmark::DoNotOptimize(discovery);
    }
    state.counters["files"] = static_cast<double>(found);
    state.counters["files/s"] = benchmark::Counter(static_cast<double>(found), benchmark::Counter::kIsRate);
}
// A fixed number of iterations keeps the library from repeating so large a scan until its usual
// minimum time is reached.
BENCHMARK(BM_DiscoverLargeTree)->Unit(benchmark::kMillisecond)->Iterations(3);

// Measures execute alone. The run moves its source files, so each iteration needs a new tree, a
// new discovery and a new plan, and these are made while the timer is paused.
void BM_RunOf2000Sounds(benchmark::State& state) {
    const std::string bytes = noise(100 * 1024, 1);
    TimedFs fs;
    const SC centralization(fs);
    double recordShare = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::filesystem::path folder = privateFolder("run");
        const std::filesystem::path root = folder / "Drive";
        for (int i = 0; i < 2000; ++i) {
            // One hundred sounds to a pack, so 20 packs: sound 1234 goes to "Pack 12". The sounds
            // share the same bytes and differ only in their paths.
            const std::filesystem::path pack = root / ("Pack " + std::to_string(i / 100));
            std::filesystem::create_directories(pack);
            writeFile(pack / ("sound " + std::to_string(i) + ".wav"), bytes);
        }
        std::filesystem::create_directories(folder / "Central");
        SC::Cancellation cancellation;
        const SC::Discovery discovery =
            centralization.discover({root}, folder / "Central", {}, {}, cancellation, {});
        // Each discovered file is selected by its source path, so the plan is asked to cover the
        // whole tree.
        std::set<std::string> all;
        for (const SC::File& file : discovery.files) {
            all.insert(file.source.string());
        }
        const SC::Plan plan = centralization.makePlan(discovery, all, SC::Layout::pack,
                                                      SC::Policy::moveUnprotected, true, nullptr);
        // The file system object outlives the iteration and also serves discovery and planning.
        // Clearing the total at this point leaves only the writes that execute makes.
        fs.writing = {};
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const SC::Report report = centralization.execute(plan, cancellation, {});
        const auto total = std::chrono::steady_clock::now() - start;
        state.PauseTiming();
        // A run that moved fewer sounds did less work, and its time would not be comparable, so it
        // is reported as an error instead of a result.
        if (report.movedCount() != 2000) {
            state.SkipWithError("the run did not move every sound");
        }
        // Both times are wall time from the steady clock: 0.5 s of atomic writes in a run of 2 s
        // gives a share of 0.25.
        recordShare =
            std::chrono::duration<double>(fs.writing).count() / std::chrono::duration<double>(total).count();
        std::filesystem::remove_all(folder);
        // Removing the folder stays outside the timing; the timer has to run again before the
        // loop's next step.
        state.ResumeTiming();
    }
    state.counters["record share"] = recordShare;
}
BENCHMARK(BM_RunOf2000Sounds)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FileDigest(benchmark::State& state) {
    const std::filesystem::path folder = privateFolder("digest");
    const std::size_t size = 256u << 20;
    {
        // One chunk of 1 MiB is written 256 times to make the 256 MiB file, so only the chunk is
        // held in memory. The block ends the stream's life, which flushes and closes the file
        // before the first digest reads it.
        const std::string chunk = noise(1 << 20, 2);
        std::ofstream out(folder / "big.wav", std::ios::binary);
        for (std::size_t i = 0; i < size; i += chunk.size()) {
            out << chunk;
        }
    }
    const SC centralization;
    SC::Cancellation cancellation;
    for (auto _ : state) {
        benchmark::DoNotOptimize(centralization.fileDigest(folder / "big.wav", &cancellation));
    }
    // Total bytes read over the whole loop, from which the library derives bytes per second: 4
    // iterations count as 1 GiB.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_FileDigest)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace zav
