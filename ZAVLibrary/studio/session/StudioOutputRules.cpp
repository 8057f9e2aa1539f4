/*
 * Names, describes and writes the files made from a Studio sound, and decides when a save must be
 * offered and which saved path is accepted. A package is made in two steps: studioPackageManifest
 * fills in expected file names, then writeStudioPackageFiles corrects them from the staging folder
 * and adds the Studio entry. The temporary folders share one table behind a mutex, where making a
 * folder adds its lock and closing it takes the lock out. The other functions work from their
 * arguments and, where paths are involved, the disk.
 */
#include "studio/session/StudioOutputRules.h"

#include "composition/model/StudioProjectEntry.h"
#include "platform/AtomicFile.h"
#include "platform/StateFiles.h"
#include "platform/Utf8.h"
#include "projects/ProjectTransfer.h"
#include "storage/app/ApplicationFolders.h"
#include "storage/library/LibraryPaths.h"
#include "studio/session/StudioListOrders.h"
#include "voice/VoiceName.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>

namespace zav {

namespace fs = std::filesystem;

std::string studioSafeName(std::string_view name) {
    std::string trimmed = trimBlanksAndTabs(name);
    // Tested after trimming, so a name of nothing but blanks and tabs gets the fallback as well.
    if (trimmed.empty()) {
        trimmed = "Studio sound";
    }
    return voiceNameFromText(trimmed);
}

std::string studioLengthText(double seconds) {
    char text[64];
    // The number of decimals is chosen before rounding: 12.34 gives "12.3 s", while 9.996 is still
    // below 10 and gives "10.00 s".
    std::snprintf(text, sizeof text, seconds < 10 ? "%.2f s" : "%.1f s", seconds);
    return text;
}

bool needsSaveBeforeClosing(bool composed, const StudioMix& open, const std::optional<StudioMix>& opened,
                            const std::optional<StudioMix>& lastSaved) {
    if (!composed || open.layers.empty()) {
        return false;
    }
    // This test comes before the saved path is considered, so a sound that was opened and left
    // untouched raises no question even if it was never saved.
    if (opened && StudioMix::sameContent(*opened, open)) {
        return false;
    }
    if (!open.savedPath || !lastSaved) {
        return true;
    }
    return !StudioMix::sameContent(open, *lastSaved);
}

void writeExportWav(const StudioRenderer::Output& sound, const fs::path& destination, bool mono, bool normalize) {
    // The options are applied to a separate result, so the caller's sound keeps its channels and
    // level.
    StudioRenderer::Output shaped = applyExportOptions(sound, mono, normalize);
    const std::size_t frames = shaped.left.size();
    // The header counts the left channel's frames; a shorter right channel is padded with silence.
    shaped.right.resize(frames, 0.0f);
    const auto header = StudioRenderer::wavHeader(frames);
    const std::vector<std::uint8_t> samples = StudioRenderer::appendWavSamples(shaped, 0, frames);
    std::string bytes(header.begin(), header.end());
    bytes.append(samples.begin(), samples.end());
    writeFileAtomically(destination, bytes);
}

std::optional<int> readVariationCount(std::string_view answer) {
    const std::string text = trimBlanksAndTabs(answer);
    // `digits` is only a view into `text`, which must therefore stay alive until parsing ends.
    std::string_view digits = text;
    bool negative = false;
    // The sign is taken off by hand because std::from_chars accepts a minus but not a plus.
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    // Checking each character also turns away a second sign: in "+-5" the remaining "-5" would
    // otherwise be read as a number.
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    long long value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error == std::errc::result_out_of_range) {
        // Every digit was read: a number past the integer range clamps as a large one does.
        return negative ? 2 : 10;
    }
    if (error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    if (negative) {
        // `value` was read from digits alone and is not negative, so changing its sign cannot
        // overflow.
        value = -value;
    }
    // "7" stays 7, "25" becomes 10 and "-3" becomes 2. Clamping comes before the cast, so the
    // narrowing to int loses nothing.
    return static_cast<int>(std::clamp<long long>(value, 2, 10));
}

std::string studioPackageDescription(std::size_t layers, const std::string& length) {
    return "A Studio sound: " + std::to_string(layers) + (layers == 1 ? " layer" : " layers") + ", " + length + ".";
}

ProjectManifest studioPackageManifest(const StudioMix& mix, const std::string& safeName, const std::string& now,
                                      const std::string& author, const std::string& lengthText) {
    ProjectManifest manifest;
    manifest.exportedAt = now;
    manifest.app = "ZAV Vorlek";
    manifest.includesAudio = true;
    ProjectManifest::Info& info = manifest.project;
    info.name = mix.name;
    info.description = studioPackageDescription(mix.layers.size(), lengthText);
    info.author = author;
    info.created = now;
    info.updated = now;
    ProjectManifest::Entry entry;
    // Both file names are provisional: writeStudioPackageFiles replaces them if the staged audio
    // has another name.
    entry.rel = std::string(kStudioImportFolder) + "/" + safeName + ".wav";
    entry.name = mix.name;
    entry.pool = "Studio";
    entry.dur = mix.audibleEnd();
    entry.file = safeName + ".wav";
    manifest.sounds.push_back(std::move(entry));
    return manifest;
}

void writeStudioPackageFiles(const StudioMix& copy, const ProjectManifest& manifest,
                             const std::filesystem::path& staging) {
    namespace fs = std::filesystem;
    ProjectManifest finished = manifest;
    // The manifest names the sound as the package's audio folder holds it.
    std::error_code error;
    // If the audio folder cannot be opened, the error code makes the loop empty and the names from
    // studioPackageManifest stay. The order of a directory listing is unspecified, so this relies
    // on the folder holding a single .wav file.
    for (const auto& entry : fs::directory_iterator(staging / "audio", error)) {
        if (entry.path().extension() == ".wav") {
            // `front` needs a manifest with at least one sound, which studioPackageManifest
            // provides.
            finished.sounds.front().file = entry.path().filename().string();
            finished.sounds.front().rel = std::string(kStudioImportFolder) + "/" + entry.path().filename().string();
            break;
        }
    }
    // Only regular files travel: a FIFO or a device at a layer's path is left out like a moved file.
    StudioMix travelling = copy;
    for (StudioLayer& layer : travelling.layers) {
        // A missing file, or one whose state cannot be read, also answers false here and loses its
        // path.
        if (layer.sourcePath && !fs::is_regular_file(fs::path(*layer.sourcePath), error)) {
            layer.sourcePath.reset();
        }
    }
    // The entry holds `copy` with its source paths untouched; the cleared paths in `travelling`
    // affect only which files are collected.
    StudioProjectEntry entry{copy, StudioProjectEntry::collectFiles(travelling, staging / "studio")};
    finished.studio = std::vector<StudioProjectEntry>{std::move(entry)};
    finished.includesAudio = true;
    // The manifest is written last, so if collecting the files throws, the rewritten manifest is
    // not put in place.
    writeFileAtomically(staging / ProjectTransfer::kManifestName, finished.encoded());
}

std::optional<std::string> trustedSavedRelative(const std::optional<std::string>& savedPath, const fs::path& libraryRoot) {
    if (!savedPath || savedPath->empty() || libraryRoot.empty()) {
        return std::nullopt;
    }
    std::error_code error;
    // Canonical paths have their links resolved and must exist, so a missing library or file ends
    // in no result.
    const fs::path root = fs::canonical(libraryRoot, error);
    if (error) {
        return std::nullopt;
    }
    const fs::path file = fs::canonical(fs::path(*savedPath), error);
    if (error || !fs::is_regular_file(file, error)) {
        return std::nullopt;
    }
    const fs::path imports = root / "Imports" / kStudioImportFolder;
    // The comparison uses the resolved file, so a link inside the folder that leads elsewhere is
    // judged by where it leads.
    if (!libraryPaths::isWithin(file, imports, false)) {
        return std::nullopt;
    }
    // With the root "/lib", the file "/lib/Imports/Made in Studio/Boom.wav" gives "Imports/Made in
    // Studio/Boom.wav", with forward slashes on every platform.
    return file.lexically_relative(root).generic_string();
}

namespace {

// The folders in use, locked while they are here; what is left at exit goes with them.
struct StudioTemporaryFolders {
    // Guards `held`, since folders may be made and closed on different threads.
    std::mutex lock;
    std::map<fs::path, std::unique_ptr<LockedFolder>> held;
};

StudioTemporaryFolders& studioTemporaryFolders() {
    // Created on first use, which the language makes thread-safe, and destroyed at normal exit
    // along with the locks it still holds.
    static StudioTemporaryFolders folders;
    return folders;
}

} // namespace

fs::path makeStudioTemporaryFolder() {
    // The folder is made before the mutex is taken, so a failure throws with the table unchanged
    // and slow disk work holds up no other thread.
    auto folder = std::make_unique<LockedFolder>(studioTemporaryParent(), kStudioTemporaryFolderPrefix);
    const fs::path path = folder->path();
    StudioTemporaryFolders& folders = studioTemporaryFolders();
    const std::lock_guard guard(folders.lock);
    folders.held.emplace(path, std::move(folder));
    return path;
}

void closeStudioTemporaryFolder(const fs::path& folder) {
    // Declared outside the locked block so that the LockedFolder is destroyed after the mutex has
    // been released.
    std::unique_ptr<LockedFolder> closing;
    {
        StudioTemporaryFolders& folders = studioTemporaryFolders();
        const std::lock_guard guard(folders.lock);
        if (const auto found = folders.held.find(folder); found != folders.held.end()) {
            closing = std::move(found->second);
            folders.held.erase(found);
        }
    }
    // A folder not in the table, for instance one already closed, is simply deleted if it exists,
    // and a failure to delete it is ignored.
    if (!closing) {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
}

} // namespace zav
