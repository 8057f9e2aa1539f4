/*
 * Hands arbitrary bytes to the project package reader as a file and checks what lies on disk after
 * a refusal, after an acceptance and after the staging folder is removed. projectPackage clears a
 * subfolder of its own first, and checkOwnerOnlyTree walks an accepted expansion while it still
 * exists. writeProjectPackageSeeds builds its packages in a work folder and zips them, so mutation
 * starts from archives with a real manifest.
 */
#include "PackageEntries.h"

#include "FuzzSupport.h"
#include "platform/AtomicFile.h"
#include "platform/StateFiles.h"
#include "platform/ZipArchive.h"
#include "projects/ProjectImport.h"
#include "projects/ProjectTransfer.h"

#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>

namespace zav::fuzz {
namespace {

namespace fs = std::filesystem;

// Every folder below `folder` 0700 (no one else reaches inside) and every file with the user's file mode
// (their umask's, as the sounds are theirs once imported), nothing else (no link, device or pipe); a
// broken promise otherwise.
void checkOwnerOnlyTree(const fs::path& folder) {
    std::error_code error;
    for (fs::recursive_directory_iterator entry(folder, fs::directory_options::none, error), end;
         !error && entry != end; entry.increment(error)) {
        // Asks about the entry itself, so a link shows up as a link and not as the file it points
        // to.
        const fs::file_status status = entry->symlink_status(error);
        const fs::perms mode = status.permissions() & fs::perms::mask;
        if (status.type() == fs::file_type::directory) {
            if (mode != fs::perms::owner_all) {
                brokenPromise("an expanded folder is not 0700");
            }
        } else if (status.type() == fs::file_type::regular) {
            if (mode != static_cast<fs::perms>(userFileMode())) {
                brokenPromise("an expanded file does not have the user's file mode");
            }
        } else {
            brokenPromise("an expansion holds a link or a special file");
        }
    }
    // An error also ends the loop, so without this test a tree walked only halfway would pass.
    if (error) {
        brokenPromise("an expansion cannot be listed");
    }
}

} // namespace

void projectPackage(std::span<const std::uint8_t> bytes) {
    // A folder of the entry's own in the scratch folder (other entries may share that), with the package
    // and the folder it is expanded in.
    const fs::path own = scratch() / "project-package";
    std::error_code error;
    fs::remove_all(own, error);
    fs::create_directory(own);
    const fs::path package = own / "package.zavproj";
    writePlainly(package, textOf(bytes));
    const fs::path expansions = own / "expansions";
    fs::create_directory(expansions);
    // Set explicitly because create_directory leaves the mode to the process's umask.
    fs::permissions(expansions, fs::perms::owner_all);
    PackageReadOptions options;
    // 64 << 20 is 67,108,864 bytes (64 MiB); with the entry limit it bounds what one small archive
    // may ask for.
    options.limits.bytes = std::uint64_t(64) << 20;
    options.limits.entries = 4096;
    options.temporaryFolder = expansions;
    // Stays empty when the reader throws Failure, which is how a refusal is told from an
    // acceptance below.
    std::optional<ProjectTransfer::Preview> preview;
    try {
        preview = ProjectTransfer::readPackage(package, options);
    } catch (const Failure&) {
    }
    if (!preview) {
        if (!fs::is_empty(expansions)) {
            brokenPromise("a refused package left files behind");
        }
    } else if (preview->staging) {
        const fs::path staging = *preview->staging;
        // The staging folder must be a direct child of `expansions` and the only thing in it.
        if (staging.parent_path() != expansions ||
            std::distance(fs::directory_iterator(expansions), fs::directory_iterator()) != 1) {
            brokenPromise("an expansion outside its own staging folder");
        }
        checkOwnerOnlyTree(staging);
        // The added "/" matters: without it a sibling such as "expansions/ab" would pass as lying
        // inside "expansions/a".
        if (preview->audioFolder && !preview->audioFolder->string().starts_with(staging.string() + "/")) {
            brokenPromise("an audio folder outside the staging folder");
        }
        (void)importPreviewText(*preview);
        // Comes after the tree walk, which needs the expanded files in place.
        removeStagingFolder(preview->staging);
        if (!fs::is_empty(expansions)) {
            brokenPromise("a removed staging folder left files behind");
        }
    }
    // Runs for refused and accepted packages alike, and looks at the top level of `own` only.
    for (const auto& entry : fs::directory_iterator(own)) {
        const std::string name = entry.path().filename().string();
        if (name != "package.zavproj" && name != "expansions") {
            brokenPromise("a package wrote beside its expansion");
        }
    }
}

void writeProjectPackageSeeds(const fs::path& folder) {
    // Lies inside `folder`, so creating the work folders creates `folder` as well; it is removed
    // at the end, leaving just the two archives.
    const fs::path work = folder / ".work";
    ProjectManifest manifest;
    manifest.exportedAt = "2026-12-15T10:00:00Z";
    manifest.app = "ZAV Library";
    manifest.project.name = "Harbour";
    ProjectManifest::Entry entry;
    entry.rel = "Foley/Door.wav";
    entry.name = "Door";
    entry.file = "Door.wav";
    entry.sizeKb = 1;
    manifest.sounds = {entry};
    manifest.includesAudio = true;
    fs::create_directories(work / "Harbour" / "audio");
    writeFileAtomically(work / "Harbour" / ProjectTransfer::kManifestName, manifest.encoded());
    // Not real audio: 512 times the letter x, so that the archive carries a file with content
    // beside the manifest.
    writeFileAtomically(work / "Harbour" / "audio" / "Door.wav", std::string(512, 'x'));
    zipFolder(work / "Harbour", folder / "Harbour.zavproj");
    fs::create_directories(work / "Flat");
    writeFileAtomically(work / "Flat" / ProjectTransfer::kManifestName, manifest.encoded());
    zipFolder(work / "Flat", folder / "Flat.zip");
    fs::remove_all(work);
}

} // namespace zav::fuzz
