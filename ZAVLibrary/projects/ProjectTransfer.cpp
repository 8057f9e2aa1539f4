/*
 * Exports a project as a single package file, holding either the bare manifest or a zip of
 * manifest and sounds, and reads such packages back into a preview. Both public exports hand an
 * item writer to `exportWith`, which builds the package under a partial name and lets
 * `movePackageIntoPlace` give it the first free final name. `readPackage` accepts a folder, a zip
 * or a plain manifest, and sends the manifest bytes of each through `checkManifest`. A zip is
 * expanded into a temporary folder that stays on disk after a successful reading: the preview
 * carries its path, `removeStagingFolder` deletes it, and `removeStalePackageExpansions` finds
 * leftovers by their name.
 */
#include "projects/ProjectTransfer.h"

#include "composition/engine/StudioRenderer.h"
#include "platform/AtomicFile.h"
#include "platform/Diagnostics.h"
#include "platform/JSONShape.h"
#include "platform/MainQueue.h"
#include "platform/Places.h"
#include "platform/SafeFileStem.h"
#include "platform/StateFiles.h"
#include "platform/SystemLog.h"
#include "platform/Uuid.h"
#include "platform/ZipArchive.h"
#include "storage/app/ApplicationFolders.h"
#include "storage/files/LibraryFileCopy.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace zav {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// The limit is inclusive: a manifest of exactly 268,435,456 bytes is still read, one byte more is
// refused before any of it is loaded.
constexpr std::uint64_t kLargestManifestBytes = 256ull * 1024 * 1024;
constexpr int kDeepestManifest = 512;
constexpr std::string_view kPartialPackageSuffix = ".zavproj-partial";

// What comes before the UUID in the partial package's name: "." + the stem + "-", the stem cut at the start
// of a character where a long stem in a script of several bytes a letter would pass a name's 255 bytes.
std::string partialPackagePrefix(const std::string& stem) {
    // The 2 stands for the leading "." and the "-", the 36 for the UUID text. With the 16 bytes of
    // the suffix, 201 bytes are left for the stem. A longer suffix shortens the stem by itself.
    constexpr std::size_t kStemRoom = 255 - 2 - 36 - kPartialPackageSuffix.size();
    std::size_t end = std::min(stem.size(), kStemRoom);
    // UTF-8 continuation bytes have the form 10xxxxxx, so the cut moves back until it stands
    // before a first byte. With two-byte letters, byte 201 is the second half of the letter begun
    // at 200, so `end` becomes 200 and 100 whole letters stay. A stem that fits has `end` equal to
    // its size and is not touched.
    while (end > 0 && end < stem.size() && (static_cast<unsigned char>(stem[end]) & 0xC0) == 0x80) {
        --end;
    }
    return "." + stem.substr(0, end) + "-";
}

std::string packageExtensionLower(std::string text) {
    // Only A to Z are changed, whatever the locale, so the bytes of UTF-8 letters outside ASCII
    // pass through unaltered.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return text;
}

// Flushes the open file `fd` to the disk; throws the error naming `shown`.
void syncFile(int fd, const fs::path& shown) {
    // `fsync` answers EINVAL for a descriptor of a kind that cannot be synced, which is no sign of
    // lost data and is let through. Other errors must stop the export before the package gets its
    // final name.
    if (::fsync(fd) != 0 && errno != EINVAL) {
        throw fs::filesystem_error("cannot write the file", shown, std::error_code(errno, std::generic_category()));
    }
}

// A file-system problem as one finished sentence with the path after ": ".
zav::Failure transferFileFailure(const std::string& what, const fs::path& path, const std::error_code& code) {
    return zav::Failure(what + " (" + code.message() + "). Check the folder and try again: " + path.string());
}

// The whole file, refused past the largest manifest we read.
std::string readManifestFile(const fs::path& file) {
    // The size is asked for first so that an oversized file is refused without filling memory. It
    // counts as "not a project", while a file that cannot be measured or read gives a sentence
    // with the path and the system's reason.
    std::error_code error;
    const std::uintmax_t size = fs::file_size(file, error);
    if (error) {
        throw transferFileFailure("The project file could not be read", file, error);
    }
    if (size > kLargestManifestBytes) {
        throw ProjectTransfer::Failure::notAProject();
    }
    try {
        return readFile(file);
    } catch (const fs::filesystem_error& failure) {
        throw transferFileFailure("The project file could not be read", file, failure.code());
    }
}

// Writes all of `bytes` to the open file `fd` and syncs it; throws the write's error naming `shown`.
void writeAllTo(int fd, std::string_view bytes, const fs::path& shown) {
    // `write` may take only part of the bytes: if it takes 4 of 10, the next round offers the
    // remaining 6. An interrupted call is repeated, and a result of 0 counts as a failure because
    // the loop would otherwise never end. Empty input goes straight to the sync.
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            throw fs::filesystem_error("cannot write the file", shown, std::error_code(errno, std::generic_category()));
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    syncFile(fd, shown);
}

// With a main queue the line is logged later, so the task owns the text; without one it is logged
// at once on the calling thread.
void postExportLine(const ProjectTransfer::ExportOptions& options, std::string line) {
    if (options.mainQueue) {
        options.mainQueue->post([line = std::move(line)] { logDiagnostic(line, true); });
    } else {
        logDiagnostic(line, true);
    }
}

// Writes one item into the audio folder; the file written, or none when skipped.
using PackageItemWriter =
    std::function<std::optional<fs::path>(const std::string& item, const fs::path& audioFolder)>;

// Common path of both exports; returns the final place of the package. Without audio, `items` and
// `writeItem` are not used and the manifest is written as handed in. With audio, the sounds are
// collected in a staging folder, zipped into the partial file and only then named.
fs::path exportWith(const ProjectManifest& manifest, const std::vector<std::string>& items, bool includeAudio,
                    const PackageItemWriter& writeItem, const ProjectTransfer::ExportOptions& options) {
    using Failure = ProjectTransfer::Failure;
    const fs::path folder = options.destination ? *options.destination : userDownloadsFolder();
    const std::string stem = safeFileStem(manifest.project.name, "Project");
    // The package is written beside its place under "." + the stem + "-" + a new UUID + ".zavproj-partial",
    // locked and noted in the journal of partial files (removed however the export ends, and by the next
    // start when a kill cut it short), then named.
    const std::string partialPrefix = partialPackagePrefix(stem);
    std::optional<LockedPartialFile> partial;

    if (!includeAudio) {
        fs::path package;
        try {
            fs::create_directories(folder);
            partial.emplace(folder, partialPrefix, kPartialPackageSuffix);
            // Content and file mode are settled while the file still has its partial name, so the
            // package appears under its final name complete. `release` has to follow the move,
            // because until then the partial file still needs its cleanup.
            writeAllTo(partial->fd(), manifest.encoded(), partial->path());
            partial->giveUserFileMode();
            package = ProjectTransfer::movePackageIntoPlace(stem, partial->path(), folder);
            partial->release();
        } catch (const std::exception& error) {
            throw Failure::writeFailed(error.what());
        }
        postExportLine(options, "PROJECT exported " + package.filename().string() + " — manifest only, " +
                                    std::to_string(manifest.sounds.size()) + " sounds");
        return package;
    }

    // Checked before anything is created, so an export without items leaves the destination folder
    // as it was.
    if (items.empty()) {
        throw Failure::noAudio();
    }
    // The staging folder lies among the person's files: locked while used and noted in the journal, so
    // that the next start removes it after a kill and never takes a folder of theirs that looks the same.
    std::optional<LockedFolder> staging;
    fs::path audio;
    try {
        staging.emplace(folder, ".zavproj-", FolderNote::journal);
        audio = staging->path() / "audio";
        fs::create_directories(audio);
    } catch (const fs::filesystem_error& error) {
        // The path is copied before `reset`, which destroys the object it comes from. If the
        // staging folder itself could not be made, `staging` is empty and the destination folder
        // is named instead.
        const fs::path shown = staging ? staging->path() : folder;
        staging.reset();
        throw transferFileFailure("The package folder could not be created", shown, error.code());
    }
    std::size_t copied = 0;
    try {
        // One bad sound does not end the export: an exception is logged, an empty result is passed
        // over, and neither is counted. Of three items with one failing and one skipped, `copied`
        // is 1 and the package is still written; only 0 stops it.
        for (const std::string& item : items) {
            try {
                if (writeItem(item, audio)) {
                    ++copied;
                }
            } catch (const std::exception& error) {
                systemLog(LogCategory::projects, LogLevel::error, "could not copy " + item + ": " + error.what());
            }
        }
        if (copied == 0) {
            throw Failure::noAudio();
        }
        // The caller's manifest is constant, so a copy is marked as including audio, and only now
        // that at least one sound lies in the folder. It is stored beside "audio", under the name
        // `readPackage` looks for.
        ProjectManifest staged = manifest;
        staged.includesAudio = true;
        writeFileAtomically(staging->path() / ProjectTransfer::kManifestName, staged.encoded());
        partial.emplace(folder, partialPrefix, kPartialPackageSuffix);
        // This step runs after the manifest and sounds are in place and before zipping, so
        // whatever it adds to the folder goes into the package. An exception from it ends the
        // export.
        if (options.finish) {
            options.finish(staging->path());
        }
        // The archive goes through the descriptor of the locked partial file. `writeAllTo` is not
        // involved here, so the sync has to be called separately.
        zipFolderInto(staging->path(), partial->fd());
        syncFile(partial->fd(), partial->path());
        partial->giveUserFileMode();
    } catch (const Failure&) {
        // Passed on unchanged, so that `noAudio` keeps its kind and text; the general handler
        // below would turn it into a write failure.
        throw;
    } catch (const std::exception& error) {
        throw Failure::writeFailed(error.what());
    }
    // The archive now holds everything, so the staging folder is given up before the package is
    // named.
    staging.reset();
    fs::path package;
    try {
        package = ProjectTransfer::movePackageIntoPlace(stem, partial->path(), folder);
        partial->release();
    } catch (const std::exception& error) {
        throw Failure::writeFailed(error.what());
    }
    postExportLine(options, "PROJECT exported " + package.filename().string() + " — manifest and " +
                                std::to_string(copied) + " sounds");
    return package;
}

} // namespace

// ---- Failure ------------------------------------------------------------------------------------------

ProjectTransfer::Failure::Failure(Kind kind, std::string message, std::string reason, std::uint64_t version)
    : zav::Failure(std::move(message))
    , kind_(kind)
    , reason_(std::move(reason))
    , version_(version) {}

// The message is built before `reason` is moved away. The bare reason is stored beside the full
// sentence, and the version is 0 in every kind but `tooNew`.
ProjectTransfer::Failure ProjectTransfer::Failure::unreadable(std::string reason) {
    std::string message = "That file could not be read: " + reason;
    return Failure(Kind::unreadable, std::move(message), std::move(reason), 0);
}

ProjectTransfer::Failure ProjectTransfer::Failure::tooNew(std::uint64_t version) {
    return Failure(Kind::tooNew,
                   "That project was written by a newer version of ZAV Vorlek (format " + std::to_string(version) +
                       "). Update the app to open it.",
                   {}, version);
}

ProjectTransfer::Failure ProjectTransfer::Failure::writeFailed(std::string reason) {
    std::string message = "Could not write the file: " + reason;
    return Failure(Kind::writeFailed, std::move(message), std::move(reason), 0);
}

// Raised both for an empty item list and when not one item could be written.
ProjectTransfer::Failure ProjectTransfer::Failure::noAudio() {
    return Failure(Kind::noAudio,
                   "None of this project's sounds were found in the library, so there is nothing to copy.", {}, 0);
}

// The common answer for a manifest that is too large, nested too deeply, not a JSON object, or
// without the expected "format" text.
ProjectTransfer::Failure ProjectTransfer::Failure::notAProject() {
    return Failure(Kind::notAProject, "That file is not an ZAV Vorlek project.", {}, 0);
}

// Separate from the kinds above: the manifest passed the format and version checks, but its
// content could not be turned into a `ProjectManifest`.
ManifestDecodeError::ManifestDecodeError()
    : Failure(std::string("That project file could not be opened: ") + kReason + ".") {}

// ---- Export -------------------------------------------------------------------------------------------

fs::path ProjectTransfer::exportPackage(const ProjectManifest& manifest, const std::vector<std::string>& items,
                                       bool includeAudio, const CopyStep& copy, const ExportOptions& options) {
    // `copy` is called once per item, in order, with the audio folder already made, and not at all
    // when `includeAudio` is false.
    return exportWith(manifest, items, includeAudio, copy, options);
}

fs::path ProjectTransfer::exportStudioPackage(const ProjectManifest& manifest, const std::vector<std::string>& items,
                                             bool includeAudio, const std::string& wavStem,
                                             const StudioRenderer::Output& sound, const ExportOptions& options) {
    // The name stays one plain file name inside the audio folder whatever the caller hands in.
    const std::string name = safeFileStem(wavStem, safeFileStem(manifest.project.name, "Project")) + ".wav";
    // The item text is ignored and the file name is fixed, so one item is enough; each further one
    // would write the same file again and raise the count. Capturing by reference works because
    // `exportWith` has finished with the writer when it returns.
    const PackageItemWriter writeWav = [&sound, &name](const std::string&, const fs::path& audio) {
        // Channels of unequal length are cut to the shorter one: 48,000 left and 47,990 right
        // samples give 47,990 frames. The length is checked before the sample buffer is built, and
        // the exception is caught and logged by the item loop of `exportWith`.
        const std::size_t frames = std::min(sound.left.size(), sound.right.size());
        if (frames > StudioRenderer::kMaxMixFrames) {
            throw std::runtime_error("the sound is longer than 600 seconds");
        }
        const auto header = StudioRenderer::wavHeader(frames);
        const std::vector<std::uint8_t> samples = StudioRenderer::appendWavSamples(sound, 0, frames);
        std::string bytes(header.begin(), header.end());
        bytes.append(samples.begin(), samples.end());
        const fs::path file = audio / name;
        writeFileAtomically(file, bytes);
        return std::optional<fs::path>(file);
    };
    return exportWith(manifest, items, includeAudio, writeWav, options);
}

fs::path ProjectTransfer::movePackageIntoPlace(const std::string& stem, const fs::path& partial,
                                               const fs::path& folder) {
    // The plain stem is tried first, then numbers from 2: with "Take" and "Take 2" taken, the
    // package becomes "Take 3".
    std::string candidate = stem;
    int counter = 2;
    try {
        for (;;) {
            const fs::path target = folder / (candidate + "." + kExtension);
            // The move itself reports a taken name, so nobody's file is replaced and no other
            // program can slip in between a check and the move.
            if (moveFileNoReplace(partial, target)) {
                return target;
            }
            // `counter` is already one past the number just tried, so `kLastFreeNameNumber` itself
            // is still attempted before giving up.
            if (counter > kLastFreeNameNumber) {
                throw fs::filesystem_error("every name up to " + std::to_string(kLastFreeNameNumber) + " is taken",
                                           target, std::make_error_code(std::errc::file_exists));
            }
            candidate = stem + " " + std::to_string(counter++);
        }
    } catch (...) {
        // A package that got no name is deleted. A failure of that removal is ignored so that the
        // caller sees the original error.
        std::error_code ignored;
        fs::remove(partial, ignored);
        throw;
    }
}

// ---- Reading ------------------------------------------------------------------------------------------

bool ProjectTransfer::startsLikeZip(const fs::path& file) {
    // A file that cannot be opened or has fewer than two bytes gives false, as the read fails.
    std::ifstream stream(file, std::ios::binary);
    std::array<char, 2> head{};
    return stream.read(head.data(), 2) && head[0] == 'P' && head[1] == 'K';
}

ProjectManifest ProjectTransfer::checkManifest(std::string_view bytes) {
    // Depth is measured on the raw bytes, before the parser builds a value from them.
    if (nestsDeeperThan(bytes, kDeepestManifest)) {
        throw Failure::notAProject();
    }
    // Parsing is told not to throw; broken JSON comes back as a discarded value and is refused
    // together with arrays and plain values.
    const json value = json::parse(bytes, nullptr, false);
    if (value.is_discarded() || !value.is_object()) {
        throw Failure::notAProject();
    }
    const auto format = value.find("format");
    if (format == value.end() || !format->is_string() || format->get<std::string>() != ProjectManifest::kFormat) {
        throw Failure::notAProject();
    }
    // The version is tested before decoding, so a newer manifest is reported as too new and not as
    // undecodable: 2 passes, 3 is refused. A missing version, or one that is no integer such as
    // 2.5, is left to `fromJSON`.
    if (const auto version = value.find("version"); version != value.end()) {
        // The unsigned case must come first, because `is_number_integer` is true for it as well.
        // Read as a signed number, a value above the signed range would turn negative and pass the
        // test.
        if (version->is_number_unsigned()) {
            if (const auto number = version->get<std::uint64_t>(); number > 2) {
                throw Failure::tooNew(number);
            }
        } else if (version->is_number_integer()) {
            if (const auto number = version->get<std::int64_t>(); number > 2) {
                throw Failure::tooNew(static_cast<std::uint64_t>(number));
            }
        }
    }
    std::optional<ProjectManifest> manifest = ProjectManifest::fromJSON(value);
    if (!manifest) {
        throw ManifestDecodeError();
    }
    return std::move(*manifest);
}

ProjectTransfer::Preview ProjectTransfer::readPackage(const fs::path& path, const PackageReadOptions& options) {
    std::error_code error;
    // `status` follows links, so a link whose target is gone counts as no file.
    const fs::file_status status = fs::status(path, error);
    if (error || !fs::exists(status)) {
        throw Failure::unreadable("there is no file at that path");
    }
    // A folder is read where it lies. `staging` is not set, so a later cleanup with it does not
    // touch the person's own folder.
    if (fs::is_directory(status)) {
        Preview preview;
        const std::string bytes = readManifestFile(path / kManifestName);
        if (fs::is_directory(path / "audio", error)) {
            preview.audioFolder = path / "audio";
        }
        preview.manifest = checkManifest(bytes);
        preview.expanded = true;
        return preview;
    }
    const std::string extension = packageExtensionLower(path.extension().string());
    // Both the extension and the first two bytes must fit. An export without audio has the package
    // extension but holds plain JSON, so it fails the second test and is read as a manifest at the
    // end.
    if ((extension == ".zip" || extension == std::string(".") + kExtension) && startsLikeZip(path)) {
        const fs::path staging =
            (options.temporaryFolder ? *options.temporaryFolder : privateTemporaryFolder()) / ("zavproj-" + newUuidText());
        const auto removeExpansion = [&staging] {
            std::error_code ignored;
            fs::remove_all(staging, ignored);
        };
        try {
            // `mkdir` fails when the folder already exists, so the expansion starts in a new one,
            // and mode 0700 keeps it to the current user.
            if (::mkdir(staging.c_str(), 0700) != 0) {
                throw fs::filesystem_error("Could not create the expansion folder", staging,
                                           std::error_code(errno, std::generic_category()));
            }
            const std::vector<std::string> topNames = expandZip(path, staging, options.limits);
            fs::path manifestPlace = staging / kManifestName;
            fs::path audioPlace = staging / "audio";
            if (!fs::exists(fs::symlink_status(manifestPlace))) {
                // Packages keep their files in one top folder; only the first one is looked into.
                for (const std::string& name : topNames) {
                    // Loose files are passed over. With the top names "notes.txt", "Song" and
                    // "Other", only "Song" is examined; if it has no manifest, `manifestPlace`
                    // keeps pointing to the missing file at the top and the reading below fails.
                    if (fs::is_directory(fs::symlink_status(staging / name))) {
                        if (fs::exists(fs::symlink_status(staging / name / kManifestName))) {
                            manifestPlace = staging / name / kManifestName;
                            audioPlace = staging / name / "audio";
                        }
                        break;
                    }
                }
            }
            Preview preview;
            const std::string bytes = readManifestFile(manifestPlace);
            // The link is not followed here, so an "audio" that is a link is not accepted as the
            // folder. The preview is then returned without audio.
            if (fs::is_directory(fs::symlink_status(audioPlace))) {
                preview.audioFolder = audioPlace;
            }
            preview.manifest = checkManifest(bytes);
            // From here the expansion belongs to the holder of the preview; every failing path
            // below removes it instead.
            preview.staging = staging;
            return preview;
        } catch (const Failure&) {
            removeExpansion();
            throw;
        } catch (const ZipArchiveError& failure) {
            removeExpansion();
            // Three reasons get a sentence of their own. For a repeated entry, `what()` is placed
            // in the text as the entry's name; the last two reasons leave the switch and use the
            // archive's own message.
            switch (failure.reason()) {
            case ZipArchiveError::Reason::unlisted:
                throw Failure::unreadable("its contents couldn't be listed");
            case ZipArchiveError::Reason::tooLarge:
                throw Failure::unreadable("it would expand to more than 8 GB");
            case ZipArchiveError::Reason::repeated:
                throw Failure::unreadable(std::string("it holds “") + failure.what() + "” twice");
            case ZipArchiveError::Reason::damaged:
            case ZipArchiveError::Reason::io:
                break;
            }
            throw Failure::unreadable(failure.what());
        } catch (const ManifestDecodeError&) {
            removeExpansion();
            // Only the short reason is passed on, since the full message has an opening of its own
            // and `unreadable` adds another.
            throw Failure::unreadable(ManifestDecodeError::kReason);
        } catch (const std::exception& failure) {
            removeExpansion();
            throw Failure::unreadable(failure.what());
        }
    }
    Preview preview;
    preview.manifest = checkManifest(readManifestFile(path));
    return preview;
}

// Resolves the parent alone and the whole path, then compares: they differ when the last part is a
// link. If /a/link leads to /b, then /a/link/x.wav gives /b/x.wav both ways and is accepted; if
// x.wav links to y.wav, the whole gives /b/y.wav and is refused. Links among the parents are thus
// allowed. A path that cannot be resolved is refused.
bool ProjectTransfer::isNotSymbolicLink(const fs::path& path) {
    std::error_code error;
    const fs::path parent = fs::weakly_canonical(path.parent_path(), error);
    if (error) {
        return false;
    }
    const fs::path whole = fs::weakly_canonical(path, error);
    if (error) {
        return false;
    }
    return (parent / path.filename()).lexically_normal() == whole.lexically_normal();
}

// The place beside the audio folder, so /p/audio gives /p/studio. Whether it exists is not checked
// here.
std::optional<fs::path> ProjectTransfer::studioFolder(const Preview& preview) {
    if (!preview.audioFolder) {
        return std::nullopt;
    }
    return preview.audioFolder->parent_path() / "studio";
}

namespace {

// "zavproj-" and a UUID's text form (8-4-4-4-12 hexadecimal digits), as the reading names its expansions.
bool isPackageExpansionName(std::string_view name) {
    constexpr std::string_view prefix = "zavproj-";
    // The full length of 44 characters is required, so a folder such as "zavproj-notes" is not
    // mistaken for an expansion.
    if (name.size() != prefix.size() + 36 || !name.starts_with(prefix)) {
        return false;
    }
    const std::string_view uuid = name.substr(prefix.size());
    for (std::size_t at = 0; at < uuid.size(); ++at) {
        const char c = uuid[at];
        const bool dash = at == 8 || at == 13 || at == 18 || at == 23;
        // Hexadecimal digits count in either case. The cast matters because `isxdigit` is
        // undefined for negative values, which bytes outside ASCII can have.
        if (dash ? c != '-' : !std::isxdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

} // namespace

// Goes by name and type alone, not by age or use, so it has to run before `readPackage` expands
// anything into the same folder. A folder that cannot be listed ends the loop without an
// exception.
std::size_t removeStalePackageExpansions(const fs::path& folder) {
    std::size_t removed = 0;
    std::error_code error;
    for (fs::directory_iterator entries(folder, error), end; !error && entries != end;
         entries.increment(error)) {
        std::error_code statusError;
        // The entry's own status is taken, so a link with a matching name is left alone together
        // with its target.
        if (isPackageExpansionName(entries->path().filename().string()) &&
            entries->symlink_status(statusError).type() == fs::file_type::directory) {
            std::error_code ignored;
            removed += fs::remove_all(entries->path(), ignored) > 0 ? 1 : 0;
        }
    }
    if (removed > 0) {
        systemLog(LogCategory::projects, LogLevel::notice,
                  "removed " + std::to_string(removed) + " package expansion(s) left by an earlier run");
    }
    return removed;
}

// Does nothing without a folder, so the `staging` of any preview can be passed. Removal errors are
// ignored.
void removeStagingFolder(const std::optional<fs::path>& folder) {
    if (folder) {
        std::error_code ignored;
        fs::remove_all(*folder, ignored);
    }
}

} // namespace zav
