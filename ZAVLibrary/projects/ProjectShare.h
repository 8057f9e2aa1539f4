#pragma once

#include "platform/FolderBookmark.h"
#include "platform/Task.h"
#include "projects/ProjectManifest.h"
#include "projects/ProjectTransfer.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

// Sharing a project as a package: what the share sheet's choices keep, its live estimate, the manifest
// and inputs prepared on "Export", and the share task that writes the package on a background thread,
// finishes the activity "Sharing project…" and reveals the package. Main thread unless said otherwise.
namespace zav {

class Failure;
class MainQueue;
class NativeLibraryModel;

// The sheet's scope pop-up, by index.
enum class ShareScope { allSounds = 0, foundInLibrary = 1, favoritesOnly = 2 };

struct ShareChoices {
    ShareScope scope = ShareScope::allSounds;
    bool includeAudio = true;
    bool includeNotes = true;
    bool includeLinks = true;
};

// The package to write, prepared from the project and the choices.
struct ShareRequest {
    ProjectManifest manifest;
    std::vector<std::string> pathsToCopy;             // library-relative, each once
    std::map<std::string, std::string> fileNames;     // library-relative path → file name in the package
    bool includeAudio = true;
    std::string activityID;
};

// What the share task reports through; both may be empty.
struct ShareHooks {
    std::function<void(const Failure& failure)> presentFailure;
    std::function<void(const std::filesystem::path& package)> reveal;
    // The folder packages go into; none: the user's Downloads folder.
    std::optional<std::filesystem::path> destination;
};

// Whether the estimate keeps `entry` under `scope`: every entry, those found in the library (also by a
// name-and-size guess), or those found as a favourite sound.
bool includeInShare(NativeLibraryModel& model, const ProjectManifest::Entry& entry, ShareScope scope);

// "3 sounds": the estimate before the scope is first changed.
std::string initialShareEstimate(const nlohmann::json& project);
// "3 of 10 sounds · 12.5 seconds".
std::string shareEstimate(NativeLibraryModel& model, const nlohmann::json& project, ShareScope scope);

// The manifest and inputs of the share task: the scope applied by exact library path, notes and links
// dropped when not wanted, counts recomputed, file names made unique without regard to case (" 2"
// before the extension) and each library path listed once. The library folder's path is left out of a
// shared manifest. The activity id is new.
ShareRequest prepareShare(NativeLibraryModel& model, const nlohmann::json& project, const ShareChoices& choices);

// The copy step of a share: copies the library sound `rel` into `audioFolder` under its package name.
// None without a root, for a path that leads outside the root (links resolved on both sides) or a file
// that is missing. Throws when the copy fails. Any thread.
std::optional<std::filesystem::path> copySoundIntoPackage(const std::string& rel,
                                                          const std::filesystem::path& audioFolder,
                                                          const std::optional<std::filesystem::path>& root,
                                                          const std::map<std::string, std::string>& fileNames);

// The share task's background work: writes the request's package (ProjectTransfer::exportPackage with
// copySoundIntoPackage over `root` as its copy step) and answers where it lies. Throws what the export
// throws. Any thread.
std::filesystem::path writeSharedPackage(const ShareRequest& request, const std::optional<std::filesystem::path>& root,
                                         const ProjectTransfer::ExportOptions& options);

// "Export" in the sheet: prepares the request, opens the library folder when audio goes along (its
// failure is presented and nothing starts), begins the activity and starts the share task on
// `mainQueue`. None when nothing started.
std::optional<Job<void>> startSharing(NativeLibraryModel& model, MainQueue& mainQueue, const nlohmann::json& project,
                                      const ShareChoices& choices, ShareHooks hooks);

// The task: writes the package on the shared pool, finishes the activity with "Shared project as …" and
// reveals the package, or finishes it as failed and presents the error; the folder's access ends with it.
Task<void> runShareTask(std::weak_ptr<NativeLibraryModel> model, MainQueue& mainQueue, ShareRequest request,
                        std::optional<FolderAccessScope> access, ShareHooks hooks);

} // namespace zav
