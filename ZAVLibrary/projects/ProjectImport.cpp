/*
 * Carries a project package from its file into the library's project list. One task reads the
 * package on the shared pool and hands a preview to the page; startImport then freezes the user's
 * choice into an ImportRequest and spawns the second task. That task adds Studio sounds, copies
 * audio, scans the library and stores the record last, since the cues look up the scanned copies.
 * Both tasks hold the model weakly across their waits and lock it again afterwards. Each activity
 * is begun outside its task and ended by the same id inside it.
 */
#include "projects/ProjectImport.h"

#include "model/NativeLibraryModel.h"
#include "model/ProjectServices.h"
#include "platform/Failure.h"
#include "platform/NumberFormat.h"
#include "projects/ProjectAddSounds.h"
#include "platform/SafeFileStem.h"
#include "platform/ThreadPool.h"
#include "platform/Uuid.h"
#include "projects/ProjectsDocument.h"
#include "storage/app/NativeActivityCenter.h"
#include "storage/library/CanonicalText.h"
#include "storage/library/LibraryStore.h"

#include <algorithm>
#include <variant>

namespace zav {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// Removes the import's staging folder when the task ends, however it ends.
class StagingFolderGuard {
public:
    // Takes an optional path because a request may carry no staging folder; the destructor hands
    // the optional on as it is.
    explicit StagingFolderGuard(std::optional<fs::path> folder)
        : folder_(std::move(folder)) {}
    StagingFolderGuard(const StagingFolderGuard&) = delete;
    StagingFolderGuard& operator=(const StagingFolderGuard&) = delete;
    ~StagingFolderGuard() { removeStagingFolder(folder_); }

private:
    std::optional<fs::path> folder_;
};

// The name to look for inside the package's audio folder: "file" when the entry has one, else the
// last part of "rel", so "Drums/Kick/a.wav" gives "a.wav". The text comes from the package
// unchecked; runImportTask resolves it and compares it with the audio folder before use.
std::string importedEntryFileName(const ProjectManifest::Entry& entry) {
    if (entry.file) {
        return *entry.file;
    }
    const std::size_t slash = entry.rel.rfind('/');
    return slash == std::string::npos ? entry.rel : entry.rel.substr(slash + 1);
}

std::string studioSoundsText(std::size_t count) {
    return formatDecimal(static_cast<std::int64_t>(count)) + (count == 1 ? " Studio sound" : " Studio sounds");
}

json importedLinks(const ProjectManifest::Info& info) {
    // "links" wins as soon as the key was present, even as an empty list; "urls" is the fallback
    // for a manifest without it. The result goes into the record's "urls", the key makeManifest
    // reads on export.
    const std::optional<std::vector<ProjectManifest::Link>>& links = info.links ? info.links : info.urls;
    json list = json::array();
    for (const ProjectManifest::Link& link : links.value_or(std::vector<ProjectManifest::Link>{})) {
        list.push_back({{"label", link.label}, {"url", link.url}});
    }
    return list;
}

// Stores the imported record as the choice says and answers the id the page selects.
// `name` when no project in `projects` bears it, else the first of "name 2", "name 3", … that none does,
// so that a package imported beside its namesake can be told apart.
std::string freeProjectName(const json& projects, const std::string& name) {
    // Names are compared by canonical equality, not byte by byte, the same test
    // matchingImportProjects uses. Entries that are no objects or have no text name take up no
    // name.
    const auto taken = [&projects](const std::string& candidate) {
        for (const json& project : projects) {
            const auto found = project.is_object() ? project.find("name") : project.end();
            if (found != project.end() && found->is_string() && canonicallyEqual(found->get<std::string>(), candidate)) {
                return true;
            }
        }
        return false;
    };
    if (!taken(name)) {
        return name;
    }
    // Ends because the list is finite. With "Rain" and "Rain 2" stored, 2 is taken and "Rain 3" is
    // answered.
    for (int number = 2;; ++number) {
        std::string candidate = name + " " + std::to_string(number);
        if (!taken(candidate)) {
            return candidate;
        }
    }
}

// Stores the record as the choice says and answers the id to select. A merge changes the first
// match in place and answers that project's id; the other two choices rebuild the project list
// with the record at its end.
std::string storeImportedProject(NativeLibraryModel& model, const ImportRequest& request, json record) {
    NativeProjectStore& store = model.projects();
    // Points into request.matching, so it holds as long as the request does. It stays null when
    // nothing matched or the first match has no text id, and then neither merge nor replace has a
    // target.
    const std::string* firstID = nullptr;
    if (!request.matching.empty()) {
        const auto id = request.matching.front().find("id");
        firstID = id != request.matching.front().end() && id->is_string() ? id->get_ptr<const std::string*>() : nullptr;
    }
    // The matches were captured when the user chose, and the project may have gone while audio was
    // copied, hence the second look in the store. If it has gone, the record is appended below
    // with its own new id and its name unchanged.
    if (request.choice == ImportChoice::merge && firstID && store.project(*firstID)) {
        store.updateProject(*firstID, std::nullopt, [&record](json& project) { mergeImportedCues(project, record); });
        return *firstID;
    }
    json& document = store.document();
    // A document of another kind becomes an empty object first, because setting a key on it below
    // would throw.
    if (!document.is_object()) {
        document = json::object();
    }
    json list = json::array();
    const std::optional<std::string> replaced =
        request.choice == ImportChoice::replace && firstID ? std::optional(*firstID) : std::nullopt;
    if (const auto stored = document.find("projects"); stored != document.end() && stored->is_array()) {
        // Moves every project over except the one being replaced. Entries that are not objects or
        // have no id are kept as they are. With projects A, B, C and B replaced, the new list is
        // A, C and then the imported record.
        for (json& project : *stored) {
            const auto id = project.is_object() ? project.find("id") : project.end();
            if (!replaced || !project.is_object() || id == project.end() || *id != *replaced) {
                list.push_back(std::move(project));
            }
        }
    }
    if (replaced) {
        // The record takes over the old id in place of its fresh one, so whatever refers to the
        // project by id still finds it.
        record["id"] = *replaced;
    } else if (request.choice == ImportChoice::newProject) {
        record["name"] = freeProjectName(list, record.value("name", std::string()));
    }
    // Read before the record is moved into the list, and after the replacement above may have
    // changed it.
    const std::string id = record["id"].get<std::string>();
    list.push_back(std::move(record));
    // The stored array holds moved-from values since the loop above, so it has to be overwritten
    // before anything reads the projects again.
    document["projects"] = std::move(list);
    store.raisePresentationRevision();
    store.setActiveProject(id);
    store.save();
    return id;
}

} // namespace

std::vector<json> matchingImportProjects(const NativeProjectStore& store, const std::string& name) {
    std::vector<json> matching;
    for (const json& project : store.projects()) {
        const auto found = project.find("name");
        if (found != project.end() && found->is_string() && canonicallyEqual(found->get<std::string>(), name)) {
            // Copies the project, so the matches stay as they were at the time of the choice even
            // if the store changes later.
            matching.push_back(project);
        }
    }
    return matching;
}

std::string importPreviewMessage(const ProjectManifest& manifest) {
    return "Import " + manifest.project.name;
}

std::string importPreviewText(const ProjectTransfer::Preview& preview) {
    const ProjectManifest& manifest = preview.manifest;
    const std::size_t count = manifest.sounds.size();
    std::string text = std::to_string(count) + " sounds · " + std::to_string(manifest.totalSizeKb()) + " KB\n";
    text += preview.audioFolder ? "Includes audio to copy into your library" : "References existing library files";
    if (manifest.studio && !manifest.studio->empty()) {
        text += "\n" + studioSoundsText(manifest.studio->size()) + " to keep editing, added to Your sounds";
    }
    // A project without a description ends on its last line, not on a blank one.
    if (!manifest.project.description.empty()) {
        text += "\n" + manifest.project.description;
    }
    return text;
}

// The positions are the contract with importChoiceOfButton: 0 is "New project", 1 "Cancel", 2
// "Merge" and 3 "Replace". Change both functions together.
std::vector<std::string> importPreviewButtons(bool hasMatch) {
    std::vector<std::string> buttons{"New project", "Cancel"};
    if (hasMatch) {
        buttons.insert(buttons.end(), {"Merge", "Replace"});
    }
    return buttons;
}

std::optional<ImportChoice> importChoiceOfButton(int index, bool hasMatch) {
    switch (index) {
    case 0:
        return ImportChoice::newProject;
    case 2:
        // Without a match these two buttons are not shown, so their indices answer none, as
        // "Cancel" does.
        return hasMatch ? std::optional(ImportChoice::merge) : std::nullopt;
    case 3:
        return hasMatch ? std::optional(ImportChoice::replace) : std::nullopt;
    default:
        return std::nullopt;
    }
}

json importedCue(NativeLibraryModel& model, std::size_t index, const ProjectManifest::Entry& entry,
                 const std::map<std::size_t, std::string>& importedPaths) {
    // An entry has a path here only when its audio was copied or shared a copy. The path must also
    // be known to the model, which is why the scan has to come before this call; if it is not, the
    // entry's own values below are used.
    if (const auto copied = importedPaths.find(index); copied != importedPaths.end()) {
        if (const LibrarySnapshot::Item* item = model.byRel().find(copied->second)) {
            return model.projects().makeCue(*item);
        }
    }
    // Missing values become 0 or empty text, so the cue has the same keys whatever the manifest
    // left out. "added" is the time of the import.
    return json{{"rel", entry.rel},
                {"name", entry.name},
                {"pool", entry.pool},
                {"dur", entry.dur.value_or(0.0)},
                {"sizeKb", entry.sizeKb.value_or(0)},
                {"file", entry.file.value_or("")},
                {"added", projectTimestampNow()}};
}

// Each manifest entry yields one cue, in order, whether or not its audio arrived. "created" is
// kept from the manifest while "updated" is the time of the import. The new id stands unless
// storeImportedProject swaps it for that of a replaced project.
json importedProjectRecord(NativeLibraryModel& model, const ProjectManifest& manifest,
                           const std::map<std::size_t, std::string>& importedPaths) {
    const ProjectManifest::Info& info = manifest.project;
    json cues = json::array();
    for (std::size_t index = 0; index < manifest.sounds.size(); ++index) {
        cues.push_back(importedCue(model, index, manifest.sounds[index], importedPaths));
    }
    return json{{"id", newUuidText()},
                {"name", info.name},
                {"description", info.description},
                {"author", info.author},
                {"notes", info.notes.value_or("")},
                {"tags", info.tags.value_or(std::vector<std::string>{})},
                {"color", info.color.value_or("")},
                {"urls", importedLinks(info)},
                {"created", info.created},
                {"updated", projectTimestampNow()},
                {"cues", std::move(cues)}};
}

void mergeImportedCues(json& stored, const json& imported) {
    // Returns a copy, and an empty array when "cues" is missing or not a list, so a stored project
    // without cues can be merged into as well.
    const auto cuesOf = [](const json& project) {
        const auto found = project.find("cues");
        return found != project.end() && found->is_array() ? *found : json::array();
    };
    // A cue without a "rel" text matches a stored cue without one.
    const auto relOf = [](const json& cue) -> std::optional<std::string> {
        const auto found = cue.is_object() ? cue.find("rel") : cue.end();
        return cue.is_object() && found != cue.end() && found->is_string() ? std::optional(found->get<std::string>())
                                                                          : std::nullopt;
    };
    json cues = cuesOf(stored);
    // Collected once and not extended while appending, so imported cues are compared with the
    // stored ones and not with each other. Stored a, b and imported b, c, c give a, b, c, c.
    std::vector<std::optional<std::string>> storedRels;
    for (const json& cue : cues) {
        storedRels.push_back(relOf(cue));
    }
    for (const json& cue : cuesOf(imported)) {
        if (std::find(storedRels.begin(), storedRels.end(), relOf(cue)) == storedRels.end()) {
            cues.push_back(cue);
        }
    }
    stored["cues"] = std::move(cues);
}

// The id returned must be passed to runOpenPackageTask, which ends this activity with it.
std::string beginOpeningPackage(NativeLibraryModel& model, const fs::path& path) {
    const std::string id = "task:" + newUuidText();
    model.activity().begin(id, "Opening “" + path.stem().string() + "”…", 0);
    return id;
}

Task<void> runOpenPackageTask(std::weak_ptr<NativeLibraryModel> weakModel, fs::path path, std::string activityID,
                              std::function<bool(ProjectTransfer::Preview preview)> present,
                              std::function<void(const Failure& failure)> presentFailure, PackageReadOptions options) {
    // Failures come back as a value in the variant, so the code after the wait has one path for
    // both outcomes. The Failure handler stands first to keep its own sentence; other exceptions
    // get a general one in front of their text.
    auto read = [path, options]() -> std::variant<ProjectTransfer::Preview, Failure> {
        try {
            return ProjectTransfer::readPackage(path, options);
        } catch (const Failure& failure) {
            return failure;
        } catch (const std::exception& failure) {
            return Failure(std::string("That file could not be read: ") + failure.what());
        }
    };
    std::variant<ProjectTransfer::Preview, Failure> outcome =
        co_await runOn(ThreadPool::shared().executor(TaskPriority::userInitiated), std::move(read));
    // Locked after the wait and not before, so reading a large package does not keep the model
    // alive.
    const auto model = weakModel.lock();
    if (const Failure* failure = std::get_if<Failure>(&outcome)) {
        if (model) {
            model->activity().finish(activityID, failure->message(), false);
        }
        // Reported even when the model has gone, since the callback does not need it.
        if (presentFailure) {
            presentFailure(*failure);
        }
        co_return;
    }
    if (model) {
        model->activity().finish(activityID, "", true);
    }
    ProjectTransfer::Preview& preview = std::get<ProjectTransfer::Preview>(outcome);
    // Copied before the preview is moved into `present`; afterwards the path could no longer be
    // read from it.
    const std::optional<fs::path> staging = preview.staging;
    // The tests run left to right, so `present` is called only with a live model. When it accepts
    // the preview, the staging folder stays for the import, whose guard removes it.
    if (!model || !present || !present(std::move(preview))) {
        removeStagingFolder(staging);
    }
}

Job<void> startImport(NativeLibraryModel& model, MainQueue& mainQueue, ProjectTransfer::Preview preview,
                      ImportChoice choice, ImportHooks hooks) {
    ImportRequest request;
    // Looked up by the manifest's name, so this has to precede the move of the manifest in the
    // next line.
    request.matching = matchingImportProjects(model.projects(), preview.manifest.project.name);
    request.manifest = std::move(preview.manifest);
    request.audioFolder = std::move(preview.audioFolder);
    request.staging = std::move(preview.staging);
    request.choice = choice;
    request.activityID = "task:" + newUuidText();
    // Progress counts audio files, so a package without audio starts with a total of 0.
    const std::int64_t total = request.audioFolder ? static_cast<std::int64_t>(request.manifest.sounds.size()) : 0;
    // Copied out because the request is moved into the task below, while the stopper still needs
    // the id.
    const std::string activityID = request.activityID;
    model.activity().begin(activityID, "Importing project “" + request.manifest.project.name + "”…", total);
    Job<void> job =
        spawn(mainQueue, runImportTask(model.weak_from_this(), std::move(request), std::move(hooks)));
    model.activity().setStopper(activityID, [job] { job.cancel(); });
    return job;
}

// The request is taken by value and lives in the task's own frame, so the references to its
// manifest and name hold across every wait.
Task<void> runImportTask(std::weak_ptr<NativeLibraryModel> weakModel, ImportRequest request, ImportHooks hooks) {
    const StagingFolderGuard staging(request.staging);
    const ProjectManifest& manifest = request.manifest;
    const std::string& name = manifest.project.name;

    // The Studio sounds first, before any audio is copied.
    if (manifest.studio && !manifest.studio->empty() && hooks.addStudioDrafts) {
        auto model = weakModel.lock();
        if (!model) {
            co_return;
        }
        std::optional<fs::path> studio;
        if (request.audioFolder) {
            // The Studio files are looked for in "studio", a sibling of the audio folder: for
            // "x/audio" that is "x/studio". Without an audio folder the hook gets none.
            studio = request.audioFolder->parent_path() / "studio";
        }
        const int added = hooks.addStudioDrafts(*manifest.studio, studio, *model, std::nullopt);
        if (added > 0) {
            model->activity().postNotice(studioSoundsText(static_cast<std::size_t>(added)) + " from “" + name +
                                             "” added to Your sounds.",
                                         NativeActivityCenter::LogEntry::Outcome::done);
        }
    }

    std::map<std::size_t, std::string> importedPaths;
    // An audio folder that is itself a symbolic link is passed over, and the cues are then built
    // from the manifest entries alone.
    if (request.audioFolder && ProjectTransfer::isNotSymbolicLink(*request.audioFolder)) {
        std::shared_ptr<LibraryStore> store;
        if (auto model = weakModel.lock()) {
            // Shares ownership of the model while pointing at its library, so the model stays
            // alive for as long as the copying needs its store.
            store = std::shared_ptr<LibraryStore>(model, &model->library());
        } else {
            co_return;
        }
        std::error_code error;
        // When this fails the loop does not run at all; the scan and the storing still follow.
        const fs::path audioRoot = fs::canonical(*request.audioFolder, error);
        // The closing slash keeps a sibling with a longer name out: "/t/audio2/a.wav" begins with
        // "/t/audio" but not with "/t/audio/".
        const std::string prefix = audioRoot.string() + "/";
        const std::string folderName = "Project - " + safeFileStem(name, "Project");
        const auto total = static_cast<std::int64_t>(manifest.sounds.size());
        // One naming for the whole import: the k-th entry under a common name neither copies its file k times
        // nor probes the k names before it again; a copy already there from an interrupted run is reused.
        auto naming = std::make_shared<LibraryStore::ImportNaming>();
        naming->reuseIdentical = true;
        // Entries that name the same file share its one copy.
        std::map<fs::path, std::string> copiedSources;
        bool stopped = false;
        try {
            for (std::size_t index = 0; !error && index < manifest.sounds.size(); ++index) {
                // Links resolved on both sides: no name or link in the package leads outside its audio.
                std::error_code sourceError;
                const fs::path source = fs::weakly_canonical(
                    audioRoot / importedEntryFileName(manifest.sounds[index]), sourceError);
                // A name such as "../a.wav" resolves to a path without the prefix, and an absolute
                // name replaces the root when joined, so both are passed over. So is a file that
                // is missing. The entry then has no imported path and its cue comes from the
                // manifest.
                if (sourceError || !source.string().starts_with(prefix) ||
                    !fs::is_regular_file(source, sourceError)) {
                    continue;
                }
                if (const auto shared = copiedSources.find(source); shared != copiedSources.end()) {
                    importedPaths[index] = shared->second;
                } else {
                    std::vector<fs::path> one(1, source); // no brace list across the await (GCC 12)
                    std::variant<LibraryStore::ImportedFiles, Failure> copied =
                        co_await importFilesOrFailure(store, std::move(one), folderName, naming);
                    if (const Failure* failure = std::get_if<Failure>(&copied)) {
                        failProjectTask(weakModel, request.activityID, *failure, hooks.presentFailure);
                        co_return;
                    }
                    const LibraryStore::ImportedFiles& imported =
                        std::get<LibraryStore::ImportedFiles>(copied);
                    // An empty answer leaves the entry without a path, and a later entry with the
                    // same source tries the copy again.
                    if (!imported.relativePaths.empty()) {
                        importedPaths[index] = imported.relativePaths.front();
                        copiedSources.emplace(source, imported.relativePaths.front());
                    }
                }
                if (auto model = weakModel.lock()) {
                    // Uses the position, not the number copied, so a skipped entry leaves no lag:
                    // with the third of five skipped, the steps are 1, 2, 4, 5.
                    model->activity().progress(request.activityID, static_cast<std::int64_t>(index) + 1,
                                               total);
                }
                co_await checkCancellation();
            }
            // One scan after all copies, before the record is built, so that importedCue can find
            // the copies in the model. If it answers false, no project is stored.
            if (!co_await scanIntoModel(std::move(store), weakModel)) {
                co_return;
            }
        } catch (const CancellationError&) {
            stopped = true;
        }
        if (stopped) {
            // Stopped: the copies this import made go again (files it found already there stay), and no
            // project is stored.
            const auto model = weakModel.lock();
            // Without a model or a source root the folder cannot be named, and no copies are
            // removed.
            const std::optional<fs::path> root = model ? model->library().sourceRootURL() : std::nullopt;
            if (root) {
                const fs::path folder = *root / "Imports" / folderName;
                for (const std::string& made : naming->used) {
                    // `used` holds the names this import took in the folder and `reused` those
                    // that were there before it; leaving out the latter keeps files of an earlier
                    // run.
                    if (!naming->reused.contains(made)) {
                        std::error_code ignored;
                        // One file that cannot be removed does not stop the others from being
                        // removed.
                        fs::remove(folder / made, ignored);
                    }
                }
            }
            if (model) {
                model->activity().cancel(request.activityID);
            }
            co_return;
        }
    }

    // From here on there is no wait, so one lock serves to the end. During shutdown nothing is
    // stored.
    auto model = weakModel.lock();
    if (!model || model->isShuttingDown()) {
        co_return;
    }
    // The record is built in full before the store is touched, and the project is selected only
    // once it is in the store.
    const std::string id = storeImportedProject(*model, request, importedProjectRecord(*model, manifest, importedPaths));
    if (hooks.selectProject) {
        hooks.selectProject(id);
    }
    model->activity().finish(request.activityID, "Imported project “" + name + "”", true);
}

} // namespace zav
