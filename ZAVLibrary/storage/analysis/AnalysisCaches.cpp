/*
 * Finds a folder's sounds, runs the analyses they lack and keeps the results in property-list
 * files between passes. `computeAudioPrints` and `computeSoundAnalyses` hand their analysis and
 * payload checks to `runPass`, which lists the folder, reads the stored entries, reuses those that
 * still match and gives the remaining files to a thread pool in batches. Results travel as JSON
 * payloads until the two callers turn them into typed values. The id made from the relative path
 * joins a listed file, its stored entry and its result; the signature tells whether that entry is
 * current. Cancellation leaves as `CancellationError`, before a cache file is written.
 */
#include "storage/analysis/AnalysisCaches.h"

#include "platform/AtomicFile.h"
#include "platform/Sha256.h"
#include "platform/Task.h"
#include "storage/library/FileNameText.h"
#include "storage/library/LibraryScan.h"
#include "storage/library/LibraryStore.h"
#include "storage/analysis/PropertyList.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <dirent.h>
#include <mutex>
#include <string_view>
#include <sys/stat.h>

namespace zav {
namespace {

using nlohmann::json;

// Folder extensions of packages (application and document bundles), whose insides are not library
// sounds. The same list the library scan uses.
constexpr std::array<std::string_view, 24> kPackageExtensions{
    "app",  "appex",     "bundle",        "component", "framework",   "kext",       "plugin",    "vst",
    "vst3", "aaxplugin", "xpc",           "logicx",    "band",        "rtfd",       "pages",     "numbers",
    "key",  "fcpbundle", "photoslibrary", "xcodeproj", "xcworkspace", "playground", "mlpackage", "zavproj"};

// Takes the text after the last dot: "Live.Set.APP" gives "app". A name without a dot, or with its
// last dot in front (".app"), has no extension and gives "".
std::string lowercaseExtension(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) {
        return {};
    }
    std::string extension(name.substr(dot + 1));
    for (char& c : extension) {
        // Folds A to Z alone, without the locale, so the bytes of multi-byte UTF-8 characters stay
        // as they are.
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return extension;
}

// Goes by the extension first, which needs no file access, then by the bundle layout, so a bundle
// whose extension is not in the list is still kept out of the walk.
bool isPackage(const std::filesystem::path& folder) {
    const std::string extension = lowercaseExtension(folder.filename().string());
    if (!extension.empty() && std::find(kPackageExtensions.begin(), kPackageExtensions.end(), extension) !=
                                  kPackageExtensions.end()) {
        return true;
    }
    struct stat info {};
    return ::stat((folder / "Contents" / "Info.plist").c_str(), &info) == 0;
}

void throwIfCancelled(const std::stop_token& stop) {
    if (stop.stop_requested()) {
        throw CancellationError();
    }
}

// The folder's entries as the file system's bytes, sorted by name; hidden names left out.
std::vector<std::string> sortedNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) {
        return names;
    }
    while (const dirent* record = ::readdir(listing)) {
        const std::string_view name(record->d_name);
        if (!name.empty() && name.front() != '.') {
            names.emplace_back(name);
        }
    }
    ::closedir(listing);
    // Directory order depends on the file system; sorting by bytes makes the walk repeatable.
    // Capitals come first: "B.wav" before "a.wav".
    std::sort(names.begin(), names.end());
    return names;
}

// Rounds halves away from zero: 0.98765 with 3 decimals becomes 987.65, then 988, then 0.988.
double roundTo(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

// Accepts integers as well as floating-point numbers, so a whole value stored as 3 reads as 3.0. A
// boolean is not a number here and gives none, like a missing key.
std::optional<double> numberAt(const json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number()) {
        return std::nullopt;
    }
    return found->get<double>();
}

} // namespace

// Joins size and modification time into a text that is compared only for equality: 1200 bytes at
// 12.5 s give "1200-12.5". An unknown size counts as -1 and an unknown time as 0, which together
// give "-1-0.0".
std::string AnalysisCaches::fileSignature(std::optional<std::int64_t> size, std::optional<double> modified) {
    std::array<char, 64> buffer{};
    const double seconds = modified.value_or(0.0);
    // Without a precision, `to_chars` writes the shortest digits that read back as the same
    // double, whatever the locale, so an unchanged time gives the same text in every pass.
    auto [end, error] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), seconds, std::chars_format::fixed);
    std::string time(buffer.data(), error == std::errc() ? end : buffer.data());
    // A whole number of seconds comes out without a point; 12 becomes "12.0".
    if (time.find('.') == std::string::npos) {
        time += ".0";
    }
    return std::to_string(size.value_or(-1)) + "-" + time;
}

// Makes spellings of one folder compare equal: "/Music/x/../Kits/" becomes "/Music/Kits". This is
// done on the text alone, so symbolic links are not resolved. The root "/" keeps its slash.
std::string AnalysisCaches::standardizedPath(const std::filesystem::path& path) {
    std::string text = path.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

// Eight files for each worker, with at least one worker assumed: 6 workers give batches of 48.
std::size_t AnalysisCaches::batchSize() {
    return 8 * static_cast<std::size_t>(std::max(1, LibraryStore::analysisWorkers()));
}

// Walks the tree depth first and returns its regular audio files, a subfolder's files standing
// where its name sorts. A source folder that is missing or is not a directory gives an empty list,
// not an error.
std::vector<ListedAudioFile> AnalysisCaches::listAudioFiles(const std::filesystem::path& folder,
                                                            const std::stop_token& stop) {
    throwIfCancelled(stop);
    std::vector<ListedAudioFile> files;
    struct stat rootInfo {};
    if (::stat(folder.c_str(), &rootInfo) != 0 || !S_ISDIR(rootInfo.st_mode)) {
        return files;
    }
    // One open folder of the walk. The stack of these replaces recursion: the walk always
    // continues in the last one and drops it when its names are used up.
    struct Level {
        std::string prefix; // relative path of the folder, "" for the source folder
        std::vector<std::string> names;
        std::size_t next = 0;
    };
    std::vector<Level> levels;
    levels.push_back({"", sortedNames(folder), 0});
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next == level.names.size()) {
            levels.pop_back();
            continue;
        }
        throwIfCancelled(stop);
        const std::string& name = level.names[level.next++];
        // The top level gets no leading slash. With one, `folder / rel` would see an absolute path
        // and drop `folder`, and the id hashed from `rel` would change.
        std::string rel = level.prefix.empty() ? name : level.prefix + "/" + name;
        const std::filesystem::path path = folder / rel;
        struct stat info {};
        // `lstat` does not follow links, so a symbolic link is neither a directory nor a regular
        // file below and is skipped. That also keeps the walk out of link cycles. The source
        // folder itself is checked with `stat` and may be a link.
        if (::lstat(path.c_str(), &info) != 0) {
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            if (!isPackage(path)) {
                std::vector<std::string> names = sortedNames(path);
                // `push_back` may move the stack's elements, which leaves `level` and `name`
                // dangling; nothing may use them after this line.
                levels.push_back({std::move(rel), std::move(names), 0});
            }
            continue;
        }
        if (!S_ISREG(info.st_mode) || !hasAudioFileExtension(name)) {
            continue;
        }
        const double modified =
            static_cast<double>(info.st_mtim.tv_sec) + static_cast<double>(info.st_mtim.tv_nsec) * 1e-9;
        // The identity is the scan's: the digest of the name's text, which for a name that is not UTF-8
        // keeps its bytes (see `fileNameText`).
        files.push_back({hexEncodeDigest(sha256(fileNameText(rel))), path,
                         fileSignature(static_cast<std::int64_t>(info.st_size), modified)});
    }
    throwIfCancelled(stop);
    return files;
}

// Returns the stored entries, or none at all when the file cannot be read, does not parse, or has
// another version or root. To the caller an unusable cache looks like an empty one, and the sounds
// are analysed afresh.
AnalysisEntries AnalysisCaches::readAnalysisCache(const std::filesystem::path& file,
                                                  const std::filesystem::path& folder) {
    std::string bytes;
    try {
        bytes = readFile(file);
    } catch (const std::exception&) {
        return {};
    }
    const std::optional<json> document =
        parsePropertyList(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    // The parsed document owns its values, so the raw bytes are released before the entries are
    // copied out and add to the memory in use.
    bytes.clear();
    bytes.shrink_to_fit();
    if (!document || !document->is_object()) {
        return {};
    }
    const auto version = document->find("version");
    if (version == document->end() || !version->is_number_integer() ||
        version->get<std::int64_t>() != kVersion) {
        return {};
    }
    const auto root = document->find("root");
    // The ids come from paths relative to the folder, so the same id can occur under two folders.
    // Comparing the root keeps one folder's results from being taken for another's.
    if (root == document->end() || !root->is_string() ||
        root->get_ref<const std::string&>() != standardizedPath(folder)) {
        return {};
    }
    const auto stored = document->find("entries");
    if (stored == document->end() || !stored->is_object()) {
        return {};
    }
    AnalysisEntries entries;
    entries.reserve(stored->size());
    for (auto& [id, value] : stored->get_ref<const json::object_t&>()) {
        // One value that is not a dictionary discards the whole file, not just that entry.
        if (!value.is_object()) {
            return {};
        }
        AnalysisEntry entry;
        // A missing signature stays empty and so matches no file, because `fileSignature` always
        // puts a "-" in its text. The entry is then recomputed.
        if (const auto signature = value.find("t"); signature != value.end() && signature->is_string()) {
            entry.signature = signature->get<std::string>();
        }
        if (const auto payload = value.find("p"); payload != value.end()) {
            entry.payload = *payload;
        }
        if (const auto model = value.find("m"); model != value.end() && model->is_string()) {
            entry.model = model->get<std::string>();
        }
        entries.emplace(id, std::move(entry));
    }
    return entries;
}

void AnalysisCaches::writeAnalysisCache(const AnalysisEntries& entries, const std::filesystem::path& folder,
                                        const std::filesystem::path& file) {
    json stored = json::object();
    for (const auto& [id, entry] : entries) {
        // A payload read back as null (a stored date, say) cannot be written; the entry is left out and
        // recomputed next time. (Not written as an empty dictionary: in the classes file that is a sound
        // heard without classes.)
        if (entry.payload.is_null()) {
            continue;
        }
        json value = json::object();
        value["t"] = entry.signature;
        value["p"] = entry.payload;
        // The key is left out for an empty model; reading such an entry leaves `model` empty
        // again, so the comparison in `runPass` still holds.
        if (!entry.model.empty()) {
            value["m"] = entry.model;
        }
        stored.emplace(id, std::move(value));
    }
    json document = json::object();
    document["version"] = kVersion;
    document["root"] = standardizedPath(folder);
    document["entries"] = std::move(stored);
    const std::optional<std::vector<std::uint8_t>> bytes = binaryPropertyList(document);
    // A document that cannot be encoded leaves the file on disk untouched.
    if (!bytes) {
        return;
    }
    try {
        writeFileAtomically(file,
                            std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
                            FileAccess::ownerOnly);
    } catch (const std::exception&) {
        // The previous file stays; the next pass tries again.
    }
}

// Shortens the profile to rounded numbers under short keys. `measurementFromEntry` must know the
// same keys; the rounding cannot be undone, so a centroid of 1234.56 comes back as 1234.6.
json AnalysisCaches::measurementEntry(const AcousticProfile& profile) {
    json entry = json::object();
    entry["s"] = roundTo(profile.seconds, 3);
    entry["l"] = roundTo(profile.level, 4);
    entry["c"] = roundTo(profile.centroid, 1);
    entry["f"] = roundTo(profile.flatness, 4);
    entry["a"] = roundTo(profile.attackMs, 2);
    // Stored as a number because the reader fetches all eight values with `numberAt`, which
    // refuses booleans.
    entry["r"] = profile.rising ? 1 : 0;
    entry["sh"] = roundTo(profile.shape, 2);
    entry["q"] = roundTo(profile.silence, 3);
    return entry;
}

std::optional<AcousticProfile> AnalysisCaches::measurementFromEntry(const json& payload) {
    if (!payload.is_object()) {
        return std::nullopt;
    }
    const auto seconds = numberAt(payload, "s");
    const auto level = numberAt(payload, "l");
    const auto centroid = numberAt(payload, "c");
    const auto flatness = numberAt(payload, "f");
    const auto attack = numberAt(payload, "a");
    const auto rising = numberAt(payload, "r");
    const auto shape = numberAt(payload, "sh");
    const auto silence = numberAt(payload, "q");
    if (!seconds || !level || !centroid || !flatness || !attack || !rising || !shape || !silence) {
        return std::nullopt;
    }
    // The values are given by position and must follow the field order of `AcousticProfile`. Seven
    // are doubles, so two swapped ones would still compile.
    return AcousticProfile{*seconds, *level, *centroid, *flatness, *attack, *rising != 0, *shape, *silence};
}

// Keeps the print as raw bytes under one key. `printFromEntry` accepts binary data only, so a text
// or a list under "d" gives none.
json AnalysisCaches::printEntry(const AudioPrint& print) {
    json entry = json::object();
    entry["d"] = json::binary(print.values);
    return entry;
}

std::optional<AudioPrint> AnalysisCaches::printFromEntry(const json& payload) {
    if (!payload.is_object()) {
        return std::nullopt;
    }
    const auto data = payload.find("d");
    if (data == payload.end() || !data->is_binary()) {
        return std::nullopt;
    }
    const auto& bytes = data->get_binary();
    return AudioPrint::fromData(std::span(bytes.data(), bytes.size()));
}

// Returns one map from id to payload for each kind, in the order of `kinds`, even when nothing was
// found. Wanted ids without a listed file are ignored, and a file whose analysis gives nothing is
// simply absent from the map.
std::vector<std::unordered_map<std::string, json>>
AnalysisCaches::runPass(const std::unordered_set<std::string>& wanted, const std::filesystem::path& folder,
                        const std::vector<CacheKind>& kinds, const Analysis& analysis,
                        const AnalysisPassOptions& options) {
    const std::stop_token& stop = options.stopToken;
    const std::size_t kindCount = kinds.size();
    const std::vector<ListedAudioFile> listed = listAudioFiles(folder, stop);

    std::vector<AnalysisEntries> stored(kindCount);
    std::vector<bool> changed(kindCount, false);
    std::unordered_set<std::string> listedIDs;
    listedIDs.reserve(listed.size());
    for (const ListedAudioFile& file : listed) {
        listedIDs.insert(file.id);
    }
    for (std::size_t kind = 0; kind < kindCount; ++kind) {
        if (!kinds[kind].file) {
            continue;
        }
        stored[kind] = readAnalysisCache(*kinds[kind].file, folder);
        // Entries of sounds that left the library go.
        const std::size_t before = stored[kind].size();
        // The test is against the listed files, not `wanted`: a pass over a few sounds keeps the
        // stored entries of all others that are still in the folder.
        std::erase_if(stored[kind], [&](const auto& entry) { return !listedIDs.contains(entry.first); });
        changed[kind] = stored[kind].size() != before;
    }

    std::vector<std::unordered_map<std::string, json>> result(kindCount);
    // A file to analyse and the kinds it lacks. `file` points into `listed`, which is constant and
    // outlives the pool's work.
    struct Work {
        const ListedAudioFile* file;
        std::vector<bool> stale;
    };
    std::vector<Work> work;
    std::size_t total = 0;
    std::size_t reused = 0;
    for (const ListedAudioFile& file : listed) {
        if (!wanted.contains(file.id)) {
            continue;
        }
        ++total;
        // Each kind counts as stale until a stored entry proves current. A kind without a cache
        // file has no stored entries, so it is analysed in every pass.
        std::vector<bool> stale(kindCount, true);
        bool anyStale = false;
        for (std::size_t kind = 0; kind < kindCount; ++kind) {
            const auto entry = stored[kind].find(file.id);
            // An entry is reused only if the file is unchanged, the model is the one now in use
            // and the payload can still be read. `accepts` comes last, so it runs only on entries
            // that match otherwise.
            if (entry != stored[kind].end() && entry->second.signature == file.signature &&
                entry->second.model == kinds[kind].model && kinds[kind].accepts(entry->second.payload)) {
                result[kind].emplace(file.id, entry->second.payload);
                stale[kind] = false;
            }
            anyStale = anyStale || stale[kind];
        }
        if (anyStale) {
            work.push_back({&file, std::move(stale)});
        } else {
            ++reused;
        }
    }
    // Reused files are reported at once, before the slow part. With 20 wanted files, 5 reused and
    // a batch of 8, the calls give 5, 13 and 20 of 20.
    if (reused > 0 && options.progress) {
        options.progress(reused, total);
    }

    ThreadPool& pool = options.pool != nullptr ? *options.pool : ThreadPool::shared();
    const std::size_t batch = options.batchSize > 0 ? options.batchSize : batchSize();
    using Payloads = std::vector<std::optional<json>>;
    for (std::size_t first = 0; first < work.size(); first += batch) {
        throwIfCancelled(stop);
        const std::size_t count = std::min(batch, work.size() - first);
        std::vector<std::optional<Payloads>> slots(count);
        std::mutex slotsLock;
        pool.parallelFor(
            count,
            [&](std::size_t index) {
                if (stop.stop_requested()) {
                    return; // this batch is thrown away below
                }
                const Work& item = work[first + index];
                Payloads payloads;
                try {
                    // Runs outside the lock, so files can be analysed side by side; only handing
                    // over the result is serialised. `analysis` must therefore allow calls from
                    // several threads at once.
                    payloads = analysis(*item.file, item.stale);
                } catch (const std::exception&) {
                    payloads.clear(); // an analysis that fails leaves the file without results
                }
                std::lock_guard guard(slotsLock);
                slots[index] = std::move(payloads);
            },
            options.priority);
        // Must come before the slots are read: after a stop, some files of the batch were skipped,
        // and they must not pass for files without results.
        throwIfCancelled(stop);
        for (std::size_t index = 0; index < count; ++index) {
            if (!slots[index]) {
                continue;
            }
            const Work& item = work[first + index];
            Payloads& payloads = *slots[index];
            for (std::size_t kind = 0; kind < kindCount && kind < payloads.size(); ++kind) {
                // Takes a payload only for a kind that was asked for, so a current entry is not
                // replaced. A stale kind without a payload keeps its old entry, which still fails
                // the check and is tried again in the next pass.
                if (!item.stale[kind] || !payloads[kind]) {
                    continue;
                }
                // Copied here first, because the next step moves the payload into the stored
                // entry.
                result[kind][item.file->id] = *payloads[kind];
                if (kinds[kind].file) {
                    stored[kind][item.file->id] =
                        AnalysisEntry{item.file->signature, std::move(*payloads[kind]), kinds[kind].model};
                    changed[kind] = true;
                }
            }
        }
        if (options.progress) {
            options.progress(reused + first + count, total);
        }
    }
    // Each changed cache is written once, after the last batch. A pass that only reused entries
    // and dropped none writes nothing.
    for (std::size_t kind = 0; kind < kindCount; ++kind) {
        if (kinds[kind].file && changed[kind]) {
            writeAnalysisCache(stored[kind], folder, *kinds[kind].file);
        }
    }
    return result;
}

// Runs a pass with a single kind, so index 0 is the print in the stale flags, the payloads and the
// result. `print` is held by reference and may be called from several pool threads at once.
std::unordered_map<std::string, AudioPrint> AnalysisCaches::computeAudioPrints(
    const std::unordered_set<std::string>& wanted, const std::filesystem::path& folder,
    const std::optional<std::filesystem::path>& printsFile,
    const std::function<std::optional<AudioPrint>(const std::filesystem::path&)>& print,
    const AnalysisPassOptions& options) {
    const std::vector<CacheKind> kinds{
        {printsFile, [](const json& payload) { return printFromEntry(payload).has_value(); }}};
    const auto payloads = runPass(
        wanted, folder, kinds,
        [&print](const ListedAudioFile& file, const std::vector<bool>&) {
            std::vector<std::optional<json>> result(1);
            if (const std::optional<AudioPrint> made = print(file.file)) {
                result[0] = printEntry(*made);
            }
            return result;
        },
        options);
    std::unordered_map<std::string, AudioPrint> prints;
    prints.reserve(payloads[0].size());
    for (const auto& [id, payload] : payloads[0]) {
        if (auto value = printFromEntry(payload)) {
            prints.emplace(id, std::move(*value));
        }
    }
    return prints;
}

AnalysisCaches::SoundAnalyses
AnalysisCaches::computeSoundAnalyses(const std::unordered_set<std::string>& wanted,
                                     const std::filesystem::path& folder, const SoundAnalysisFiles& files,
                                     const AnalysisPassOptions& options, SoundAnalyzer analyzer) {
    if (!analyzer) {
        analyzer = [](const std::filesystem::path& file, SoundAnalysisKinds kinds) {
            return analyzeSoundFile(file, kinds);
        };
    }
    // The order here fixes the indices used below: 0 for prints, 1 for measurements, 2 for
    // classes.
    const std::vector<CacheKind> kinds{
        {files.prints, [](const json& payload) { return printFromEntry(payload).has_value(); }},
        {files.measurements, [](const json& payload) { return measurementFromEntry(payload).has_value(); }},
        // An empty dictionary is a sound heard without classes: current, and no classes.
        {files.classes,
         [](const json& payload) {
             return (payload.is_object() && payload.empty()) || SoundClasses::fromPropertyList(payload).has_value();
         }},
    };
    const auto payloads = runPass(
        wanted, folder, kinds,
        [&analyzer](const ListedAudioFile& file, const std::vector<bool>& stale) {
            // `SoundAnalysisKinds` takes the measurement flag before the print flag, unlike
            // `kinds`, hence 1, 0, 2. Only stale kinds are requested: a file that lacks just its
            // classes gives false, false, true.
            const SoundAnalysis made = analyzer(file.file, SoundAnalysisKinds{stale[1], stale[0], stale[2]});
            std::vector<std::optional<json>> result(3);
            if (made.print) {
                result[0] = printEntry(*made.print);
            }
            if (made.profile) {
                result[1] = measurementEntry(*made.profile);
            }
            if (made.classes) {
                result[2] = made.classes->propertyList();
            }
            return result;
        },
        options);
    SoundAnalyses analyses;
    for (const auto& [id, payload] : payloads[0]) {
        if (auto value = printFromEntry(payload)) {
            analyses.prints.emplace(id, std::move(*value));
        }
    }
    // New profiles are decoded from their payloads like stored ones, so callers get the same
    // rounded numbers whether a sound was analysed now or in an earlier pass.
    for (const auto& [id, payload] : payloads[1]) {
        if (auto value = measurementFromEntry(payload)) {
            analyses.profiles.emplace(id, *value);
        }
    }
    for (const auto& [id, payload] : payloads[2]) {
        if (auto value = SoundClasses::fromPropertyList(payload)) {
            analyses.classes.emplace(id, std::move(*value));
        }
    }
    return analyses;
}

} // namespace zav
