// Project packages with 1,000 one-second WAV files (48 kHz, 16-bit, stereo, 188 KB each), on tmpfs
// when /dev/shm is there: exporting them into one archive, and reading the archive back (listing,
// expanding and checking the manifest, as the import's first stage does). Goal: each under 5 s with
// memory flat (the peak resident size is reported). With the limit lowered to 64 MiB, an archive whose
// listing claims 10 bytes for 200 MiB of zeros stops within one 64 KiB buffer past the limit.

#include "BenchProgram.h"
#include "platform/AtomicFile.h"
#include "platform/TestRun.h"
#include "projects/ProjectShare.h"
#include "projects/ProjectTransfer.h"

#include "PrivateFolderBenchMain.h"

#include <benchmark/benchmark.h>

#include <archive.h>
#include <archive_entry.h>

#include <cstring>
#include <fstream>
#include <map>
#include <filesystem>
#include <string>
#include <sys/resource.h>

namespace {

namespace fs = std::filesystem;

// Tries shared memory first, so that disk speed stays out of the timings, and falls back to the
// run's folder when /dev/shm is absent or mkdtemp fails there. The first kind is not made under
// testRunFolder(), so whoever asks for a folder here also removes it.
fs::path packageBenchFolder(const char* prefix) {
    if (fs::is_directory("/dev/shm")) {
        std::string pattern = (fs::path("/dev/shm") / (std::string(prefix) + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            return pattern;
        }
    }
    return zav::makeBenchFolder(prefix);
}

// The highest resident size of the whole process so far, which Linux gives in KiB: 204,800 becomes
// 200 MiB. It never falls, so it also includes the set-up and the benchmarks that ran earlier.
double peakResidentMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

struct PackageBenchLibrary {
    fs::path root;
    zav::ProjectManifest manifest;
    std::vector<std::string> rels;
    std::map<std::string, std::string> names;
};

// Writes the library on the first call and returns the same one afterwards. The benchmarks call it
// before their loops, which keeps the writing out of the timings.
const PackageBenchLibrary& benchLibrary() {
    static const PackageBenchLibrary library = [] {
        PackageBenchLibrary made;
        made.root = packageBenchFolder("package-library");
        // 44 header bytes and 48,000 frames of 4 bytes (two 16-bit channels) make 192,044 bytes,
        // or 188 KB rounded up. Of the header only the first four bytes are filled in; the rest
        // stays zero.
        std::string wav(44 + 48000 * 4, '\0');
        std::memcpy(wav.data(), "RIFF", 4);
        for (std::size_t index = 44; index < wav.size(); ++index) {
            // Keeps bits 24 to 31 of the product: index 44 gives 116,795,173,484, shifted 6,961,
            // and its low byte is 49. The sequence is fixed, so each run packs the same bytes.
            wav[index] = static_cast<char>((index * 2654435761u) >> 24); // noise: compresses poorly
        }
        made.manifest.project.name = "Bench";
        for (int index = 0; index < 1000; ++index) {
            // Fifty sounds to a pack: index 27 becomes "Pack 7/Sound 27.wav".
            const std::string rel = "Pack " + std::to_string(index % 20) + "/Sound " + std::to_string(index) + ".wav";
            fs::create_directories((made.root / rel).parent_path());
            // The temporary stream closes at the end of the statement, so the file is complete
            // before the next one is begun.
            std::ofstream(made.root / rel, std::ios::binary) << wav;
            made.rels.push_back(rel);
            made.names[rel] = "Sound " + std::to_string(index) + ".wav";
            made.manifest.sounds.push_back({rel, "Sound", "", {}, 1.0, 188, made.names[rel]});
        }
        return made;
    }();
    return library;
}

void BM_ExportThousandSounds(benchmark::State& state) {
    const PackageBenchLibrary& library = benchLibrary();
    const fs::path out = packageBenchFolder("package-out");
    zav::ProjectTransfer::ExportOptions options;
    options.destination = out;
    // Capturing by reference holds because the library is a static object that outlives the loop.
    const zav::ProjectTransfer::CopyStep copy = [&library](const std::string& rel, const fs::path& audio) {
        return zav::copySoundIntoPackage(rel, audio, library.root, library.names);
    };
    for (auto _ : state) {
        const fs::path package = zav::ProjectTransfer::exportPackage(library.manifest, library.rels, true, copy, options);
        benchmark::DoNotOptimize(package);
        state.PauseTiming();
        // Removed outside the timing, so that each export starts without the previous archive and
        // the folder never holds more than one.
        fs::remove(package);
        state.ResumeTiming();
    }
    state.counters["peakMiB"] = peakResidentMiB();
    fs::remove_all(out);
}
BENCHMARK(BM_ExportThousandSounds)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ReadThousandSoundPackage(benchmark::State& state) {
    const PackageBenchLibrary& library = benchLibrary();
    const fs::path out = packageBenchFolder("package-read");
    zav::ProjectTransfer::ExportOptions options;
    options.destination = out;
    // Exported once before the loop: only the reading is timed, though the export still counts
    // towards the reported peak memory.
    const fs::path package = zav::ProjectTransfer::exportPackage(
        library.manifest, library.rels, true,
        [&library](const std::string& rel, const fs::path& audio) {
            return zav::copySoundIntoPackage(rel, audio, library.root, library.names);
        },
        options);
    for (auto _ : state) {
        zav::ProjectTransfer::Preview preview = zav::ProjectTransfer::readPackage(package, {{}, out});
        benchmark::DoNotOptimize(preview);
        state.PauseTiming();
        // Each read leaves its expanded files in a staging folder; dropping it between rounds
        // keeps about 183 MiB of audio from piling up per round.
        zav::removeStagingFolder(preview.staging);
        state.ResumeTiming();
    }
    state.counters["peakMiB"] = peakResidentMiB();
    fs::remove_all(out);
}
BENCHMARK(BM_ReadThousandSoundPackage)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The bytes an expansion wrote before it stopped, past the 64 MiB limit (goal: at most one buffer).
void BM_LyingListingStopsAtTheLimit(benchmark::State& state) {
    const fs::path folder = packageBenchFolder("package-lying");
    const fs::path archive = folder / "lying.zavproj";
    {
        ::archive* writer = archive_write_new();
        archive_write_set_format_zip(writer);
        archive_write_open_filename(writer, archive.c_str());
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, "audio/zeros.wav");
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        const std::string block(1 << 20, '\0');
        // The true size, 200 blocks of 1 MiB, has to be set before the header is written; the
        // false one is patched in afterwards.
        archive_entry_set_size(entry, 200 * la_int64_t(block.size()));
        archive_write_header(writer, entry);
        for (int index = 0; index < 200; ++index) {
            archive_write_data(writer, block.data(), block.size());
        }
        archive_entry_free(entry);
        // Closing writes the archive's central directory, so the file can be read back and patched
        // only after this.
        archive_write_close(writer);
        archive_write_free(writer);
        std::string bytes = zav::readFile(archive);
        const std::uint32_t claimed = 10;
        // In a ZIP file the uncompressed size lies 24 bytes into a central directory record and 22
        // bytes into a local header. Both are overwritten so that the two agree on 10 bytes. The
        // archive has one entry, and searching from the end meets its central record first.
        std::memcpy(bytes.data() + bytes.rfind(std::string("PK\x01\x02", 4)) + 24, &claimed, 4);
        std::memcpy(bytes.data() + bytes.rfind(std::string("PK\x03\x04", 4)) + 22, &claimed, 4);
        zav::writeFileAtomically(archive, bytes);
    }
    const zav::ZipLimits limits{64ull << 20, 100'000};
    std::uintmax_t written = 0;
    for (auto _ : state) {
        const fs::path into = folder / "expanded";
        try {
            // The expansion is expected to throw once it passes the limit; the catch lets the
            // round go on to measure what was written. An exception of another type ends the run.
            zav::expandZip(archive, into, limits);
        } catch (const zav::ZipArchiveError&) {
        }
        state.PauseTiming();
        // Relies on the partly written file still being there after the throw; file_size itself
        // throws when it is missing.
        written = fs::file_size(into / "audio" / "zeros.wav");
        fs::remove_all(into);
        state.ResumeTiming();
    }
    state.counters["writtenMiB"] = double(written) / double(1 << 20);
    // Both values become doubles before the subtraction, so stopping short of the limit gives a
    // negative number instead of a wrapped unsigned one. 67,174,400 bytes written against
    // 67,108,864 allowed gives 64 KiB, exactly one buffer.
    state.counters["pastLimitKiB"] = (double(written) - double(limits.bytes)) / 1024.0;
    fs::remove_all(folder);
}
BENCHMARK(BM_LyingListingStopsAtTheLimit)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

// Two benchmarks share this folder, so neither removes it; it goes once all have run.
ZAV_AFTER_BENCHMARKS([] { fs::remove_all(benchLibrary().root); });
