#pragma once

#include "composition/model/StudioProjectEntry.h"
#include "platform/Task.h"
#include "projects/ProjectTransfer.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

// Bringing a project package into the library: the opening task that reads it on a background thread,
// the preview's texts and choices, and the import task that adds its Studio sounds, copies its audio
// into "Imports/Project - <name>", scans once and stores the project as new, merged or in place of the
// one of the same name. Main thread unless said otherwise.
namespace zav {

class Failure;
class MainQueue;
class NativeLibraryModel;
class NativeProjectStore;

// The preview's buttons after "Cancel".
enum class ImportChoice { newProject, merge, replace };

// Puts a package's Studio sounds at the front of the user's Studio sounds and answers how many were
// added: the entries, the folder their files lie in (or none), the model and a destination folder for
// their recordings (none: the Studio page's own). The Studio page provides it.
using AddPackageStudioDrafts =
    std::function<int(const std::vector<StudioProjectEntry>& entries, const std::optional<std::filesystem::path>& folder,
                      NativeLibraryModel& model, const std::optional<std::filesystem::path>& destination)>;

struct ImportHooks {
    std::function<void(const Failure& failure)> presentFailure;
    AddPackageStudioDrafts addStudioDrafts; // none: a package's Studio sounds are not added
    // Selects the project on the page (and makes the page show it); none when there is no page.
    std::function<void(const std::string& projectID)> selectProject;
};

// What one import works on, captured when the user chose.
struct ImportRequest {
    ProjectManifest manifest;
    std::optional<std::filesystem::path> audioFolder;
    std::optional<std::filesystem::path> staging;
    ImportChoice choice = ImportChoice::newProject;
    std::vector<nlohmann::json> matching; // projects of the same name, in store order
    std::string activityID;
};

// The projects whose "name" is canonically equal to `name` (case counts), in store order.
std::vector<nlohmann::json> matchingImportProjects(const NativeProjectStore& store, const std::string& name);

// "Import " and the project's name.
std::string importPreviewMessage(const ProjectManifest& manifest);
// "3 sounds · 420 KB\nIncludes audio to copy into your library[\n2 Studio sounds to keep editing, added to
// Your sounds][\n<description>]" (no line break after the last line when the description is empty).
std::string importPreviewText(const ProjectTransfer::Preview& preview);
// "New project", "Cancel", and "Merge", "Replace" when a project of that name exists.
std::vector<std::string> importPreviewButtons(bool hasMatch);
// The choice of a button index of those buttons; none for "Cancel" and anything unknown.
std::optional<ImportChoice> importChoiceOfButton(int index, bool hasMatch);

// The cue of manifest entry `index`: the library's own cue of the copy made for it, else one built from
// the entry alone.
nlohmann::json importedCue(NativeLibraryModel& model, std::size_t index, const ProjectManifest::Entry& entry,
                           const std::map<std::size_t, std::string>& importedPaths);
// The project record of a manifest with a new id and the cues of `importedCue`.
nlohmann::json importedProjectRecord(NativeLibraryModel& model, const ProjectManifest& manifest,
                                     const std::map<std::size_t, std::string>& importedPaths);
// Appends to `stored` the imported cues whose "rel" no stored cue has.
void mergeImportedCues(nlohmann::json& stored, const nlohmann::json& imported);

// "Opening “name”…": begins the opening activity for the package at `path` and answers its id.
std::string beginOpeningPackage(NativeLibraryModel& model, const std::filesystem::path& path);

// Reads the package on the shared pool. A failure ends the opening activity as failed with its sentence
// and is presented; a success ends it quietly and hands the preview to `present`, which answers false
// when nobody can show it any more (the staging folder is then removed).
Task<void> runOpenPackageTask(std::weak_ptr<NativeLibraryModel> model, std::filesystem::path path,
                              std::string activityID, std::function<bool(ProjectTransfer::Preview preview)> present,
                              std::function<void(const Failure& failure)> presentFailure,
                              PackageReadOptions options = {});

// The user chose `choice` in the preview: begins the import activity and starts the import task on
// `mainQueue`.
Job<void> startImport(NativeLibraryModel& model, MainQueue& mainQueue, ProjectTransfer::Preview preview,
                      ImportChoice choice, ImportHooks hooks);

// The import task. Its staging folder is removed when it ends, whatever happened.
Task<void> runImportTask(std::weak_ptr<NativeLibraryModel> model, ImportRequest request, ImportHooks hooks);

} // namespace zav
