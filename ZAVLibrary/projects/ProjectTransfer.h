#pragma once

#include "platform/Failure.h"
#include "platform/ZipArchive.h"
#include "projects/ProjectManifest.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Project packages on disk: writing one into a folder under a free name, and opening one for import.
//
// A package is a zip archive with one top folder holding "project.zavproj" (the manifest), an "audio"
// folder and, from the sound designer, a "studio" folder; a manifest-only file; or, when reading, a
// folder of that layout. Every operation here is synchronous file work that touches no interface
// object, so it runs on background tasks. Any thread.
namespace zav {

class MainQueue;

namespace StudioRenderer {
struct Output;
}

// How a package is written beyond its manifest and items.
struct ProjectExportOptions {
    // Runs on the staging folder after its manifest is written and before packing. May throw.
    using FinishingStep = std::function<void(const std::filesystem::path& stagingFolder)>;
    FinishingStep finish;
    // The folder the package goes into; none: the user's Downloads folder.
    std::optional<std::filesystem::path> destination;
    // Where the diagnostic line of a finished export is posted; none: logged from the calling thread.
    MainQueue* mainQueue = nullptr;
};

// How a package is read.
struct PackageReadOptions {
    ZipLimits limits;
    // The folder an archive is expanded in; none: the user's private temporary folder.
    std::optional<std::filesystem::path> temporaryFolder;
};

struct ProjectTransfer {
    // The error of writing and reading packages, with its fixed sentences.
    class Failure : public zav::Failure {
    public:
        enum class Kind { unreadable, tooNew, writeFailed, noAudio, notAProject };

        static Failure unreadable(std::string reason);
        static Failure tooNew(std::uint64_t version);
        static Failure writeFailed(std::string reason);
        static Failure noAudio();
        static Failure notAProject();

        Kind kind() const { return kind_; }
        // The text of `unreadable` and `writeFailed`; empty for the others.
        const std::string& reason() const { return reason_; }
        // The package's version for `tooNew`; 0 for the others.
        std::uint64_t version() const { return version_; }

        friend bool operator==(const Failure& a, const Failure& b) {
            return a.kind_ == b.kind_ && a.reason_ == b.reason_ && a.version_ == b.version_;
        }

    private:
        Failure(Kind kind, std::string message, std::string reason, std::uint64_t version);
        Kind kind_;
        std::string reason_;
        std::uint64_t version_;
    };

    // An opened package. When `staging` is set the caller owns that folder and removes it after the
    // import or the cancel (`removeStagingFolder`).
    struct Preview {
        ProjectManifest manifest;
        std::optional<std::filesystem::path> audioFolder;
        bool expanded = false; // given as a folder: its files are used where they are
        std::optional<std::filesystem::path> staging;
    };

    // Copies one item into the package's audio folder; the file it wrote, or none when it skipped the
    // item. May throw; the export logs that and goes on.
    using CopyStep = std::function<std::optional<std::filesystem::path>(const std::string& item,
                                                                         const std::filesystem::path& audioFolder)>;
    using FinishingStep = ProjectExportOptions::FinishingStep;

    using ExportOptions = ProjectExportOptions;

    static constexpr const char* kManifestName = "project.zavproj";
    static constexpr const char* kExtension = "zavproj";
    static constexpr int kLastFreeNameNumber = 999;

    // Writes the package of `manifest`: the manifest alone, or (with `includeAudio`) a staged folder with
    // the manifest and the items copied by `copy`, packed into a zip archive. Returns the package's path.
    // Throws `Failure` (noAudio when nothing was copied, writeFailed for the rest), or the file system's
    // error when the destination or the staging folder cannot be had. Nothing partial is left behind.
    static std::filesystem::path exportPackage(const ProjectManifest& manifest, const std::vector<std::string>& items,
                                               bool includeAudio, const CopyStep& copy,
                                               const ExportOptions& options = {});

    // The same for a Studio sound: for each item, the rendered `sound` as "<wavStem>.wav" (48 kHz,
    // 24-bit, stereo) in the audio folder.
    static std::filesystem::path exportStudioPackage(const ProjectManifest& manifest,
                                                     const std::vector<std::string>& items, bool includeAudio,
                                                     const std::string& wavStem, const StudioRenderer::Output& sound,
                                                     const ExportOptions& options = {});

    // Moves `partial` into `folder` as "<stem>.zavproj", else "<stem> 2.zavproj" … "<stem> 999.zavproj",
    // never replacing a file. On failure the partial file is removed and the move's error thrown.
    static std::filesystem::path movePackageIntoPlace(const std::string& stem, const std::filesystem::path& partial,
                                                      const std::filesystem::path& folder);

    // Opens the package at `path` (folder, zip archive or manifest-only file). An archive is expanded
    // into a new private folder, refused past `limits`; after any failure no such folder is left.
    static Preview readPackage(const std::filesystem::path& path, const PackageReadOptions& options = {});

    // The manifest in `bytes`: notAProject unless a JSON object with "format" "zavlib-project",
    // tooNew for an integral "version" above 2, else the decoded manifest or `ManifestDecodeError`.
    static ProjectManifest checkManifest(std::string_view bytes);

    // True unless the last component of `path` is a symbolic link that leads elsewhere.
    static bool isNotSymbolicLink(const std::filesystem::path& path);

    // The package's "studio" folder (beside its audio folder), when the package has an audio folder.
    // The Studio page reads a package's Studio sounds from there with the manifest's `studio` entries.
    static std::optional<std::filesystem::path> studioFolder(const Preview& preview);

    // Whether the file starts as a zip archive does ("PK"); reads two bytes only.
    static bool startsLikeZip(const std::filesystem::path& file);
};

// A manifest that is a project's but lacks a required field or has one of the wrong kind.
class ManifestDecodeError : public Failure {
public:
    static constexpr const char* kReason = "its manifest is missing a required field or has one of the wrong kind";
    ManifestDecodeError();
};

// Deletes the package expansions ("zavproj-" + a UUID) that a crash or kill left in `folder`, the private
// temporary folder packages are expanded into, and answers how many. Only for a start with no import
// running: the running copy of the program calls it once it knows it is the only one.
std::size_t removeStalePackageExpansions(const std::filesystem::path& folder);

// Deletes a staging folder, ignoring any error; nothing for none.
void removeStagingFolder(const std::optional<std::filesystem::path>& folder);

} // namespace zav
