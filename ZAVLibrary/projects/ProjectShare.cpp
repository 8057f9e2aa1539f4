/*
 * Turns a project and the user's choices into a package on disk, and computes the estimates shown
 * beforehand. startSharing builds a ShareRequest from the model, gets access to the library folder
 * when audio goes along, and hands both to runShareTask. That coroutine runs writeSharedPackage on
 * a pool thread, with copySoundIntoPackage as the copy step, and then reports through the activity
 * and the hooks. One fileNames map in the request sets both the names in the manifest and the
 * names of the copied files, so the two agree.
 */
#include "projects/ProjectShare.h"

#include "model/NativeLibraryModel.h"
#include "model/ProjectServices.h"
#include "platform/Failure.h"
#include "platform/TextCase.h"
#include "platform/ThreadPool.h"
#include "platform/Uuid.h"
#include "projects/ProjectTransfer.h"
#include "storage/app/NativeActivityCenter.h"
#include "storage/files/LibraryFileCopy.h"
#include "storage/library/FileNameText.h"
#include "storage/library/LibraryStore.h"

#include <cstdio>
#include <set>
#include <variant>

namespace zav {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

constexpr const char* kSharingTitle = "Sharing project…";

std::size_t shareCueCount(const json& project) {
    const auto cues = project.find("cues");
    return cues != project.end() && cues->is_array() ? cues->size() : 0;
}

// The name inside the package for `name` when `used` (lower-cased names) already holds it: "Hit 2.wav",
// "Hit 3.wav", "Boom 2".
std::string uniquePackageName(const std::string& name, const std::set<std::string>& used) {
    // `used` holds lower-cased names, so the lookup lowers the name too: with "hit.wav" taken,
    // "Hit.wav" becomes "Hit 2.wav".
    if (!used.contains(unicodeLowercased(name))) {
        return name;
    }
    const std::size_t dot = name.rfind('.');
    // A dot starts an extension only with text on both sides. ".hidden" and "Boom." have none, so
    // the number goes at the very end: ".hidden 2".
    const bool hasExtension = dot != std::string::npos && dot > 0 && dot + 1 < name.size();
    const std::string base = hasExtension ? name.substr(0, dot) : name;
    const std::string extension = hasExtension ? name.substr(dot) : std::string();
    for (int number = 2;; ++number) {
        std::string candidate = base + " " + std::to_string(number) + extension;
        if (!used.contains(unicodeLowercased(candidate))) {
            return candidate;
        }
    }
}

std::string packageLastComponent(const std::string& rel) {
    const std::size_t slash = rel.rfind('/');
    return slash == std::string::npos ? rel : rel.substr(slash + 1);
}

} // namespace

bool includeInShare(NativeLibraryModel& model, const ProjectManifest::Entry& entry, ShareScope scope) {
    if (scope == ShareScope::allSounds) {
        return true;
    }
    // The entry is dressed up as a cue for the store's lookup. It carries no id, and a size the
    // manifest lacks becomes 0.
    const json cue{{"rel", entry.rel}, {"name", entry.name}, {"sizeKb", entry.sizeKb.value_or(0)}};
    const CueResolution found = model.projects().resolveCue(cue);
    if (!found) {
        return false;
    }
    return scope == ShareScope::foundInLibrary || model.favoriteIDs().contains(found->id);
}

std::string initialShareEstimate(const json& project) {
    const std::size_t count = shareCueCount(project);
    return std::to_string(count) + (count == 1 ? " sound" : " sounds");
}

std::string shareEstimate(NativeLibraryModel& model, const json& project, ShareScope scope) {
    const ProjectManifest manifest = makeManifest(model, project, false);
    std::size_t kept = 0;
    double seconds = 0;
    for (const ProjectManifest::Entry& entry : manifest.sounds) {
        if (includeInShare(model, entry, scope)) {
            ++kept;
            // An entry without a duration still counts as a sound but adds 0 seconds.
            seconds += entry.dur.value_or(0);
        }
    }
    char duration[64];
    std::snprintf(duration, sizeof duration, "%.1f", seconds);
    // The plural follows the total, not the kept number: "1 of 10 sounds", but "1 of 1 sound".
    const std::size_t all = manifest.sounds.size();
    return std::to_string(kept) + " of " + std::to_string(all) + (all == 1 ? " sound · " : " sounds · ") + duration +
           " seconds";
}

ShareRequest prepareShare(NativeLibraryModel& model, const json& project, const ShareChoices& choices) {
    ShareRequest request;
    request.includeAudio = choices.includeAudio;
    request.manifest = makeManifest(model, project, choices.includeAudio);
    ProjectManifest& manifest = request.manifest;
    // The package travels to other people: the path of this user's library stays at home.
    manifest.libraryRoot.reset();
    if (choices.scope != ShareScope::allSounds) {
        const std::set<std::string> favorites =
            choices.scope == ShareScope::favoritesOnly ? model.favoriteIDs() : std::set<std::string>();
        std::erase_if(manifest.sounds, [&](const ProjectManifest::Entry& entry) {
            const LibrarySnapshot::Item* item = model.byRel().find(entry.rel);
            return !item || (choices.scope == ShareScope::favoritesOnly && !favorites.contains(item->id));
        });
    }
    if (!choices.includeNotes) {
        manifest.project.notes.reset();
    }
    if (!choices.includeLinks) {
        manifest.project.links.reset();
        manifest.project.urls.reset();
    }
    // Must follow the scope filter, because count, duration and size are taken from the entries
    // that are left.
    manifest.project.counts = ProjectManifest::Info::Counts{static_cast<std::int64_t>(manifest.sounds.size()),
                                                            manifest.totalDuration(), manifest.totalSizeKb()};
    // `used` keeps package names apart and `listed` keeps each library path to one copy. They are
    // separate because an entry without a library item still gets a name in the manifest, but
    // nothing to copy.
    std::set<std::string> used;
    std::set<std::string> listed;
    for (ProjectManifest::Entry& entry : manifest.sounds) {
        // A second entry with the same path takes the name already given: two cues for
        // "fx/Hit.wav" share "Hit.wav", while "old/hit.wav" after them becomes "hit 2.wav".
        if (const auto named = request.fileNames.find(entry.rel); named != request.fileNames.end()) {
            entry.file = named->second;
        } else {
            const std::string name = uniquePackageName(entry.file.value_or(packageLastComponent(entry.rel)), used);
            used.insert(unicodeLowercased(name));
            entry.file = name;
            request.fileNames[entry.rel] = name;
        }
        if (const LibrarySnapshot::Item* item = model.byRel().find(entry.rel); item && listed.insert(item->rel).second) {
            request.pathsToCopy.push_back(item->rel);
        }
    }
    request.activityID = "task:" + newUuidText();
    return request;
}

std::optional<fs::path> copySoundIntoPackage(const std::string& rel, const fs::path& audioFolder,
                                             const std::optional<fs::path>& root,
                                             const std::map<std::string, std::string>& fileNames) {
    if (!root || rel.empty()) {
        return std::nullopt;
    }
    std::error_code error;
    const fs::path realRoot = fs::canonical(*root, error);
    if (error) {
        return std::nullopt;
    }
    // Links are resolved on both sides, so no path or link inside the library leads the copy outside it.
    const fs::path source = fs::weakly_canonical(realRoot / fs::path(fileNameBytes(rel)).relative_path(), error);
    // The trailing slash ends the comparison at a folder boundary: with the root "/Lib",
    // "/Lib/a.wav" passes and "/Library/a.wav" does not. The relative_path() above matters as
    // well, since joining an absolute path would replace the root instead of extending it.
    const std::string prefix = realRoot.string() + "/";
    if (error || !source.string().starts_with(prefix) || !fs::is_regular_file(source, error)) {
        return std::nullopt;
    }
    const auto named = fileNames.find(rel);
    // filename() cuts the name to its last component, so "a/b.wav" lands as "b.wav" directly in
    // the audio folder.
    const fs::path name = fs::path(named != fileNames.end() ? named->second : source.filename().string()).filename();
    if (name.empty() || name == "." || name == "..") {
        return std::nullopt;
    }
    const fs::path target = audioFolder / name;
    if (!copyFileExclusive(source, target)) {
        throw fs::filesystem_error("a file of that name is already in the package", target,
                                   std::make_error_code(std::errc::file_exists));
    }
    return target;
}

fs::path writeSharedPackage(const ShareRequest& request, const std::optional<fs::path>& root,
                            const ProjectTransfer::ExportOptions& options) {
    // The lambda borrows `root` and `request`, so it can be used only until this call returns.
    const ProjectTransfer::CopyStep copy = [&root, &request](const std::string& rel, const fs::path& audio) {
        return copySoundIntoPackage(rel, audio, root, request.fileNames);
    };
    return ProjectTransfer::exportPackage(request.manifest, request.pathsToCopy, request.includeAudio, copy, options);
}

std::optional<Job<void>> startSharing(NativeLibraryModel& model, MainQueue& mainQueue, const json& project,
                                      const ShareChoices& choices, ShareHooks hooks) {
    ShareRequest request = prepareShare(model, project, choices);
    std::optional<FolderAccessScope> access;
    if (request.includeAudio) {
        try {
            // Access is asked for before the activity begins, so a refusal leaves no activity open
            // that nobody would finish.
            access.emplace(model.library().accessSourceRoot());
        } catch (const Failure& failure) {
            if (hooks.presentFailure) {
                hooks.presentFailure(failure);
            }
            return std::nullopt;
        }
    }
    // Needs the activity id, so it has to come before the request is moved into the task.
    model.activity().begin(request.activityID, kSharingTitle, 0);
    return spawn(mainQueue, runShareTask(model.weak_from_this(), mainQueue, std::move(request), std::move(access),
                                         std::move(hooks)));
}

// The coroutine outlives the call that starts it, so it owns its request, access and hooks by
// value. `mainQueue` is a reference and must outlive the task.
Task<void> runShareTask(std::weak_ptr<NativeLibraryModel> weakModel, MainQueue& mainQueue, ShareRequest request,
                        std::optional<FolderAccessScope> access, ShareHooks hooks) {
    std::optional<fs::path> root;
    if (access) {
        root = access->folder();
    }
    ProjectTransfer::ExportOptions options;
    options.destination = hooks.destination;
    options.mainQueue = &mainQueue;
    // The closure works on its own copies and returns errors as values, so the code after the wait
    // handles success and failure in one place.
    auto work = [request, root, options]() -> std::variant<fs::path, Failure> {
        try {
            return writeSharedPackage(request, root, options);
        } catch (const Failure& failure) {
            return failure;
        } catch (const fs::filesystem_error& failure) {
            // This handler must stand before the std::exception one, which would also take a
            // filesystem_error and lose its error code and path.
            return Failure("The package could not be written (" + failure.code().message() +
                           "). Check the Downloads folder: " + failure.path1().string());
        } catch (const std::exception& failure) {
            return Failure(std::string("The package could not be written: ") + failure.what());
        }
    };
    std::variant<fs::path, Failure> outcome =
        co_await runOn(ThreadPool::shared().executor(TaskPriority::userInitiated), std::move(work));
    // The model is locked only after the wait, so the task does not keep it alive while writing.
    // If it is gone, the activity is skipped but the hooks still run.
    auto model = weakModel.lock();
    if (const fs::path* package = std::get_if<fs::path>(&outcome)) {
        if (model) {
            // The notice names the file; its log entry also says where it lies, for the Activity page.
            model->activity().finish(request.activityID, "Shared project as " + package->filename().string(), true,
                                     {package->string()});
        }
        if (hooks.reveal) {
            hooks.reveal(*package);
        }
    } else {
        const Failure& failure = std::get<Failure>(outcome);
        if (model) {
            model->activity().finish(request.activityID, failure.message(), false);
        }
        if (hooks.presentFailure) {
            hooks.presentFailure(failure);
        }
    }
    // Access has to last through the wait, because the background work reads the library folder
    // under it.
    access.reset();
}

} // namespace zav
