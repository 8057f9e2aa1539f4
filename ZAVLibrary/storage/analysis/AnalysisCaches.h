#pragma once

#include "platform/ThreadPool.h"
#include "storage/analysis/AcousticProfile.h"
#include "storage/analysis/AudioPrint.h"
#include "storage/analysis/SoundAnalysis.h"
#include "storage/analysis/SoundClasses.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// The analyses kept between runs beside the library index, one binary property list each:
// `sound-prints.plist` (audio prints), `sound-measurements.plist` (acoustic profiles) and
// `sound-classes.plist` (sound classes). Each file is {"version": 1, "root": <standardized source
// folder>, "entries": {<item id>: {"t": <file signature>, "p": <payload>}}}. An entry is reused while
// its file's signature (size and modification time) is unchanged; a file of another version or folder,
// or one that does not read whole, counts as empty and is rewritten by the next pass. A classes payload
// that is an empty dictionary stands for a sound the model heard without any label reaching the cut:
// current, and no classes.
//
// The passes list the folder, reuse what is current, analyse the rest in parallel batches on the thread
// pool (each file's result into its own slot under one lock, merged on the pass's thread after the
// batch), report progress after every batch and write each changed file once at the end. They run on
// a background thread and throw `CancellationError` when their stop token is requested: between
// batches, and within the listing.
namespace zav {

// One audio file of the library as the passes see it.
struct ListedAudioFile {
    std::string id;             // SHA-256 of the relative path, 64 lower-case hex digits
    std::filesystem::path file; // its path under the source folder
    std::string signature;      // see `AnalysisCaches::fileSignature`

    friend bool operator==(const ListedAudioFile&, const ListedAudioFile&) = default;
};

// One stored entry: the signature of the file when it was made ("t"; empty when the stored one was
// not a string), the analysis's payload ("p"; null when it was missing) and the model that made it
// ("m", a string written only when there is one: empty for the program's own analysis, so that an entry
// without it, as every entry written before models were named, counts as made by it).
struct AnalysisEntry {
    std::string signature;
    nlohmann::json payload;
    std::string model{};

    friend bool operator==(const AnalysisEntry&, const AnalysisEntry&) = default;
};

using AnalysisEntries = std::unordered_map<std::string, AnalysisEntry>;

// Options shared by the passes.
struct AnalysisPassOptions {
    // Called on the pass's thread with (files done, files in all): once for the reused files when there
    // are any, and after every batch.
    std::function<void(std::size_t done, std::size_t total)> progress;
    std::stop_token stopToken;
    // The pool whose threads (and the calling thread) analyse a batch; the shared pool when none.
    ThreadPool* pool = nullptr;
    TaskPriority priority = TaskPriority::utility;
    // Files per batch; 0 for 8 × `LibraryStore::analysisWorkers()`.
    std::size_t batchSize = 0;
};

struct AnalysisCaches {
    static constexpr std::int64_t kVersion = 1;
    static constexpr const char* kPrintsFileName = "sound-prints.plist";
    static constexpr const char* kMeasurementsFileName = "sound-measurements.plist";
    static constexpr const char* kClassesFileName = "sound-classes.plist";

    // "<size>-<modification time>": the size in bytes as a decimal integer (−1 when unknown) and the
    // seconds since 1970 as the shortest decimal that reads back to the same double, always with a
    // fractional part ("1700000000.0"; 0.0 when unknown).
    static std::string fileSignature(std::optional<std::int64_t> size, std::optional<double> modified);

    // The path with "." and ".." components resolved and no trailing "/" (symbolic links untouched):
    // the form in which a folder is stored as "root".
    static std::string standardizedPath(const std::filesystem::path& path);

    // Files per batch: 8 × the analysis workers.
    static std::size_t batchSize();

    // The library's sound files (by extension, lower-cased) in folder order: each folder's entries
    // sorted by name, depth first, hidden names and package contents skipped, symbolic links not
    // followed. Empty when the folder cannot be opened. Throws `CancellationError`.
    static std::vector<ListedAudioFile> listAudioFiles(const std::filesystem::path& folder,
                                                       const std::stop_token& stop = {});

    // The stored entries, or none at all when the file is absent or unreadable, is no property list,
    // or its "version", "root" or "entries" are not exactly as they must be. Never throws.
    static AnalysisEntries readAnalysisCache(const std::filesystem::path& file,
                                             const std::filesystem::path& folder);

    // Writes the entries for `folder` atomically as a binary property list, creating the file's folder.
    // Errors are swallowed: a failed write leaves the previous file in place.
    static void writeAnalysisCache(const AnalysisEntries& entries, const std::filesystem::path& folder,
                                   const std::filesystem::path& file);

    // The measurement payload of a profile: "s" seconds (3 decimals), "l" level (4), "c" centroid (1),
    // "f" flatness (4), "a" attackMs (2), "r" rising (integer 1 or 0), "sh" shape (2), "q" silence (3),
    // each rounded with halves away from zero.
    static nlohmann::json measurementEntry(const AcousticProfile& profile);
    // A stored measurement payload back to a profile; none unless all eight keys hold numbers.
    static std::optional<AcousticProfile> measurementFromEntry(const nlohmann::json& payload);

    // The print payload {"d": <bytes>} and back (none unless "d" is data that `AudioPrint::fromData`
    // accepts).
    static nlohmann::json printEntry(const AudioPrint& print);
    static std::optional<AudioPrint> printFromEntry(const nlohmann::json& payload);

    // ---- Passes ----

    // Brings `sound-prints.plist` up to date for the wanted sounds and gives their prints (reused and
    // computed). Without a file nothing is read or written. `print` must be safe on several threads.
    static std::unordered_map<std::string, AudioPrint>
    computeAudioPrints(const std::unordered_set<std::string>& wanted, const std::filesystem::path& folder,
                       const std::optional<std::filesystem::path>& printsFile,
                       const std::function<std::optional<AudioPrint>(const std::filesystem::path&)>& print,
                       const AnalysisPassOptions& options = {});

    // The three caches of one pass. An analysis without a file is made for every wanted sound and kept
    // nowhere, as in `computeAudioPrints`.
    struct SoundAnalysisFiles {
        std::optional<std::filesystem::path> prints;
        std::optional<std::filesystem::path> measurements;
        std::optional<std::filesystem::path> classes;
    };
    struct SoundAnalyses {
        std::unordered_map<std::string, AudioPrint> prints;
        std::unordered_map<std::string, AcousticProfile> profiles;
        std::unordered_map<std::string, SoundClasses> classes;
    };
    using SoundAnalyzer = std::function<SoundAnalysis(const std::filesystem::path&, SoundAnalysisKinds)>;

    // Brings all three caches up to date in one pass that decodes each changed file once for everything
    // it lacks (`analyzeSoundFile` unless another analyzer is given), with the rules of
    // `computeAudioPrints` for each file.
    static SoundAnalyses computeSoundAnalyses(const std::unordered_set<std::string>& wanted,
                                              const std::filesystem::path& folder,
                                              const SoundAnalysisFiles& files,
                                              const AnalysisPassOptions& options = {},
                                              SoundAnalyzer analyzer = {});

    // ---- The pass underneath: any number of caches, payloads as stored ----

    struct CacheKind {
        std::optional<std::filesystem::path> file;
        // True when a stored payload is usable as it stands.
        std::function<bool(const nlohmann::json& payload)> accepts;
        // The model the pass makes this kind with (empty: the program's own); a stored entry of another
        // model is made again.
        std::string model{};
    };
    // Analyses one file for the kinds marked stale; one payload (or none) per kind, the others ignored.
    using Analysis = std::function<std::vector<std::optional<nlohmann::json>>(
        const ListedAudioFile&, const std::vector<bool>& stale)>;

    // Per kind, item id → payload (stored or new) of every wanted file that has one.
    static std::vector<std::unordered_map<std::string, nlohmann::json>>
    runPass(const std::unordered_set<std::string>& wanted, const std::filesystem::path& folder,
            const std::vector<CacheKind>& kinds, const Analysis& analysis,
            const AnalysisPassOptions& options);
};

} // namespace zav
