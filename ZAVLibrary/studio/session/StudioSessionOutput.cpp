/*
 * Takes a sound out of the session: into the library, to a WAV or a set of variations, into a
 * project or a project package, or into a file for a drag. The entry points check and ask first,
 * then spawn a coroutine whose slow work goes to the background executor and which reports the
 * outcome at the end. Each coroutine carries a weak pointer to life_ and has to test it after an
 * await before it uses the object, which may be gone by then. Library saves run through
 * renderTemporaryWav, importFiles and attachSavedPath.
 */
#include "studio/session/StudioSessionOutput.h"

#include "composition/engine/StudioSeparation.h"
#include "composition/engine/StudioVariationFiles.h"
#include "composition/model/StudioProjectEntry.h"
#include "composition/model/StudioTimeUnits.h"
#include "platform/AtomicFile.h"
#include "platform/Failure.h"
#include "platform/SystemLog.h"
#include "platform/Utf8.h"
#include "projects/ProjectTransfer.h"
#include "projects/ProjectsDocument.h"
#include "storage/app/NativeActivityCenter.h"
#include "studio/session/StudioLibraryPort.h"
#include "studio/session/StudioListOrders.h"
#include "studio/session/StudioOutputRules.h"
#include "studio/session/StudioSession.h"
#include "studio/session/StudioSignalRoutines.h"
#include "voice/VoiceSaving.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <utility>

namespace zav {

namespace fs = std::filesystem;
using Outcome = NativeActivityCenter::LogEntry::Outcome;

namespace {

constexpr std::string_view kStudioWavDetail = "48 kHz · 24-bit stereo WAV";
constexpr std::string_view kProjectCueDetail = "Opens in Studio from the project: double-click it.";

// Callers hold the path of the WAV; the folder made for it is that file's parent.
void removeStudioTemporaryFolder(const fs::path& file) {
    closeStudioTemporaryFolder(file.parent_path());
}

// Goes from the specific types to the general one: a Failure gives its own message, a system_error
// the message of its code without the extra text its what() can carry, and anything else its
// what().
std::string errorText(const std::exception& error) {
    if (const auto* failure = dynamic_cast<const Failure*>(&error)) {
        return failure->message();
    }
    if (const auto* system = dynamic_cast<const std::system_error*>(&error)) {
        return system->code().message();
    }
    return error.what();
}

bool storedBool(const StudioLibraryPort& library, const char* key) {
    const nlohmann::json* value = library.stateValue(key);
    // A missing key or a value of another type reads as false. The is_boolean test has to come
    // first, since get<bool> throws on a value that is not a boolean.
    return value != nullptr && value->is_boolean() && value->get<bool>();
}

} // namespace

void StudioSession::noteSavedInLibrary(bool usersSave) {
    const StudioSnapshot* previous = history_.committed ? &*history_.committed : nullptr;
    // Built in a local first, because the constructor gets a pointer into history_.committed,
    // which the next line overwrites.
    StudioSnapshot made(document_.mix, previous);
    history_.committed = std::move(made);
    // lastSaved moves only for a save the user asked for. The closing check reads it, so a save
    // made on the way to a project leaves it alone.
    if (usersSave) {
        history_.lastSaved = document_.mix;
    }
}

StudioSessionOutput::StudioSessionOutput(StudioSession& session, Services services)
    : session_(session)
    , services_(std::move(services)) {}

bool StudioSessionOutput::blockedByIsolation() {
    // Work under way and separations still wanted both block. The notice is posted here, so
    // callers can simply return.
    if (!session_.renderWork().isolating && !StudioSeparation::shared().hasWanted()) {
        return false;
    }
    session_.services().activity.postNotice(kIsolationNotice, Outcome::notice);
    return true;
}

// ---- Saving to the library

Task<std::optional<StudioSessionOutput::RenderedWav>> StudioSessionOutput::renderTemporaryWav() {
    // Copied into the coroutine's frame, because life_ itself cannot be read once this object is
    // gone.
    const std::weak_ptr<const void> life = life_;
    const StudioAudio mixed = co_await session_.awaitFinishedMix();
    if (life.expired() || !mixed) {
        co_return std::nullopt;
    }
    const std::string name = studioSafeName(session_.mix().name) + ".wav";
    // The closure owns its copies of the audio handle and the name, so the background work needs
    // nothing from this object.
    auto write = [mixed, name]() -> std::optional<RenderedWav> {
        // A sound with nothing audible gets no file: the result has an empty path and silent set.
        // That keeps it apart from nullopt, which stands for a failed render or write, and lets
        // callers word the two cases differently.
        if (StudioRenderer::audibleFrames(*mixed) == 0) {
            return RenderedWav{{}, 0, true};
        }
        try {
            const fs::path file = makeStudioTemporaryFolder() / name;
            try {
                const double seconds = StudioRenderer::exportWav(*mixed, file);
                return RenderedWav{file, seconds};
            } catch (...) {
                // The folder has to go here: the outer catch returns nullopt, and after that
                // nobody knows the path.
                removeStudioTemporaryFolder(file);
                throw;
            }
        } catch (const std::exception& error) {
            systemLog(LogCategory::diagnostics, LogLevel::error,
                      std::string("Studio could not write its sound: ") + error.what());
            return std::nullopt;
        }
    };
    co_return co_await runOn(session_.services().background, std::move(write));
}

void StudioSessionOutput::saveToLibrary(std::function<void(bool saved)> done) {
    if (blockedByIsolation()) {
        // The closing alert waits on this callback, so a blocked save must answer false rather
        // than stay quiet.
        if (done) {
            done(false);
        }
        return;
    }
    // The mix is copied as it stands now. Its name goes into the notices, and its id tells after
    // the import whether the same sound is still open.
    spawn(session_.services().mainQueue, saveTask(life_, this, session_.mix(), std::move(done)));
}

// life and self come in as parameters and so live in the coroutine's frame. Both stay readable
// after the object is gone, and life says whether self may still be used.
Task<void> StudioSessionOutput::saveTask(std::weak_ptr<const void> life, StudioSessionOutput* self, StudioMix copy,
                                         std::function<void(bool)> done) {
    const auto finish = [&done](bool saved) {
        if (done) {
            done(saved);
        }
    };
    if (life.expired()) {
        co_return;
    }
    const std::optional<RenderedWav> rendered = co_await self->renderTemporaryWav();
    // When the owner went away during the render, done is dropped without a call; the same holds
    // after the import.
    if (life.expired()) {
        if (rendered) {
            removeStudioTemporaryFolder(rendered->file);
        }
        co_return;
    }
    if (!rendered) {
        // Nothing is shown for a failed render; the log keeps why.
        systemLog(LogCategory::diagnostics, LogLevel::error, "Studio could not save " + copy.name + ": no sound was rendered");
        finish(false);
        co_return;
    }
    NativeActivityCenter& activity = self->session_.services().activity;
    if (rendered->silent) {
        activity.postNotice(copy.name + " wasn't saved: " + kNothingAudible, Outcome::notice);
        finish(false);
        co_return;
    }
    std::vector<std::string> paths;
    std::optional<std::string> failure;
    try {
        std::vector<fs::path> files(1, rendered->file);
        paths = co_await self->services_.library.importFiles(std::move(files), kStudioImportFolder);
    } catch (const std::exception& error) {
        // The text is kept and handled below, so that the notice, the cleanup and the callback sit
        // in one place outside the handler.
        failure = errorText(error);
    }
    if (failure) {
        activity.postNotice(copy.name + " couldn't be saved: " + *failure, Outcome::failed);
        removeStudioTemporaryFolder(rendered->file);
        if (!life.expired()) {
            finish(false);
        }
        co_return;
    }
    if (life.expired()) {
        removeStudioTemporaryFolder(rendered->file);
        co_return;
    }
    self->services_.library.scanLibrary(false);
    // The path belongs only to the sound that was saved. If another one was opened during the
    // import, the file stays in the library and done still gets true, but the open mix is not
    // touched.
    if (!paths.empty() && self->session_.mix().id == copy.id) {
        const FolderAccessScope root = self->services_.sourceRoot ? self->services_.sourceRoot() : FolderAccessScope{};
        // importFiles gives paths relative to the library folder, so without access to that folder
        // no full path can be recorded.
        if (root.isActive()) {
            const fs::path folder = root.folder();
            self->attachSavedPath(copy.id, folder / paths.front(), true);
        }
    }
    // The callback may go on to close the sound, so the lines after it use this task's own values
    // and the activity center, and no longer self.
    finish(true);
    std::vector<std::string> details;
    details.push_back("Folder: " + std::string(kStudioImportFolder));
    details.push_back("Length: " + studioLengthText(rendered->seconds));
    details.push_back("Layers: " + std::to_string(copy.layers.size()));
    details.push_back(std::string(kStudioWavDetail));
    if (!paths.empty()) {
        details.push_back("File: " + fs::path(paths.front()).filename().string());
    }
    activity.recordTask("Saved " + copy.name + " to the library", std::string("Studio"), true, std::move(details));
    removeStudioTemporaryFolder(rendered->file);
}

void StudioSessionOutput::attachSavedPath(const std::string& mixID, const fs::path& file, bool usersSave) {
    // ensureSavedInLibrary calls this without comparing ids, so this test is what keeps its path
    // off a sound opened in the meantime.
    if (session_.mix().id != mixID) {
        return;
    }
    StudioMix saved = session_.mix();
    saved.savedPath = file.string();
    // The path has to be in the mix before noteSavedInLibrary, which takes its snapshot from the
    // open mix; in the other order the committed state would lack the path.
    session_.replaceMix(std::move(saved));
    session_.noteSavedInLibrary(usersSave);
    session_.storeDraft();
}

// Gives the open sound's path inside the library, reusing the earlier file where it still matches
// and rendering a new one otherwise. nullopt covers a sound without layers, a library folder out
// of reach, silence and a failed write or import; the silent flag singles out silence, so that the
// caller can say so.
Task<std::optional<std::string>> StudioSessionOutput::ensureSavedInLibrary(bool* silent) {
    const std::weak_ptr<const void> life = life_;
    if (silent != nullptr) {
        *silent = false;
    }
    if (session_.mix().layers.empty()) {
        co_return std::nullopt;
    }
    fs::path root;
    {
        // The access scope ends with this block, ahead of the awaits below; only the path is
        // carried on.
        const FolderAccessScope scope = services_.sourceRoot ? services_.sourceRoot() : FolderAccessScope{};
        if (!scope.isActive()) {
            co_return std::nullopt;
        }
        root = scope.folder();
    }
    const StudioMix open = session_.mix();
    if (open.savedPath) {
        for (const StudioMix& stored : session_.loadDrafts()) {
            if (stored.id != open.id) {
                continue;
            }
            // An open mix that differs from its stored draft has edits the draft lacks, so the
            // earlier file is not reused for it. With equal content the path must still pass
            // trustedSavedRelative for the current root.
            if (StudioMix::sameContent(stored, open)) {
                if (auto rel = trustedSavedRelative(open.savedPath, root)) {
                    co_return rel;
                }
            }
            // The first draft with this id decides, even if its file cannot be reused; the code
            // then falls through to a new render.
            break;
        }
    }
    const std::optional<RenderedWav> rendered = co_await renderTemporaryWav();
    if (!rendered) {
        co_return std::nullopt;
    }
    if (rendered->silent) {
        if (silent != nullptr && !life.expired()) {
            *silent = true;
        }
        co_return std::nullopt;
    }
    if (life.expired()) {
        removeStudioTemporaryFolder(rendered->file);
        co_return std::nullopt;
    }
    std::vector<std::string> paths;
    try {
        std::vector<fs::path> files(1, rendered->file);
        paths = co_await services_.library.importFiles(std::move(files), kStudioImportFolder);
    } catch (const std::exception& error) {
        systemLog(LogCategory::diagnostics, LogLevel::error, "Studio could not save its sound: " + errorText(error));
        removeStudioTemporaryFolder(rendered->file);
        co_return std::nullopt;
    }
    removeStudioTemporaryFolder(rendered->file);
    // An import can come back without an error and without a path; front() on an empty vector
    // would be undefined.
    if (paths.empty() || life.expired()) {
        co_return std::nullopt;
    }
    services_.library.scanLibrary(false);
    attachSavedPath(open.id, root / paths.front(), false);
    co_return paths.front();
}

// ---- Export

std::pair<bool, bool> StudioSessionOutput::exportOptions() const {
    const StudioLibraryPort& library = session_.services().library;
    return {storedBool(library, kStudioExportMonoKey), storedBool(library, kStudioExportNormalizeKey)};
}

void StudioSessionOutput::exportOne() {
    if (blockedByIsolation() || !services_.host) {
        return;
    }
    const auto [mono, normalize] = exportOptions();
    const auto choice = services_.host->chooseExportFile(studioSafeName(session_.mix().name) + ".wav", mono, normalize);
    if (!choice || choice->file.empty()) {
        return;
    }
    // The two choices are remembered only after the chooser was confirmed; cancelling leaves the
    // earlier ones in place.
    StudioLibraryPort& library = session_.services().library;
    library.setStateValue(kStudioExportMonoKey, choice->mono);
    library.setStateValue(kStudioExportNormalizeKey, choice->normalize);
    const std::string fileName = choice->file.filename().string();
    session_.services().activity.begin(kExportActivity, "Exporting “" + fileName + "”…", 0);
    // The activity center is passed on its own, because the task has to cancel or finish its entry
    // even if this object is gone.
    spawn(session_.services().mainQueue, exportTask(life_, this, &session_.services().activity, choice->file, fileName,
                                                    choice->mono, choice->normalize));
}

Task<void> StudioSessionOutput::exportTask(std::weak_ptr<const void> life, StudioSessionOutput* self,
                                           NativeActivityCenter* activityCenter, fs::path destination,
                                           std::string fileName, bool mono, bool normalize) {
    if (life.expired()) {
        // exportOne has begun this activity already, so leaving without the cancel would keep it
        // listed as running.
        activityCenter->cancel(kExportActivity);
        co_return;
    }
    NativeActivityCenter& activity = *activityCenter;
    // Taken before the first await, while self is known to be alive. From there the write runs to
    // its end without self, so an export goes on after its owner is gone.
    Executor& background = self->session_.services().background;
    const StudioAudio mixed = co_await self->session_.awaitFinishedMix();
    // The silence check runs on the sound as written: a mono fold can cancel a sound out.
    struct Written {
        std::optional<std::string> error;
        bool silent = false;
    };
    // Errors are caught on the background side and come back as a value: an error text, the silent
    // flag, or neither for a file that was written.
    auto write = [mixed, destination, mono, normalize]() -> Written {
        try {
            if (!mixed) {
                return {std::string("There was no sound to write."), false};
            }
            const StudioRenderer::Output sound = applyExportOptions(*mixed, mono, normalize);
            if (StudioRenderer::audibleFrames(sound) == 0) {
                return {std::nullopt, true};
            }
            StudioRenderer::exportWav(sound, destination);
            return {};
        } catch (const std::exception& error) {
            return {errorText(error), false};
        }
    };
    const Written written = co_await runOn(background, std::move(write));
    const std::optional<std::string>& error = written.error;
    std::string message = (error ? "Couldn't export “" : "Exported “") + fileName + "”";
    if (written.silent) {
        message = "“" + fileName + "” wasn't exported: " + kNothingAudible;
    }
    const auto& listed = activity.activities();
    // The entry may have left the list while the export ran, so it is finished only if it is still
    // there.
    if (std::any_of(listed.begin(), listed.end(), [](const auto& a) { return a.id == kExportActivity; })) {
        activity.finish(kExportActivity, message, !error && !written.silent, {}, true);
    }
    // The error dialog needs the host and so a living self; the activity's message above does
    // without both.
    if (error && !life.expired() && self->services_.host) {
        self->services_.host->presentError(message + ": " + *error);
    }
}

void StudioSessionOutput::exportTakes() {
    if (!services_.host) {
        return;
    }
    const std::vector<StudioLayer>& layers = session_.mix().layers;
    if (std::none_of(layers.begin(), layers.end(), [](const StudioLayer& layer) { return !layer.muted; })) {
        // Takes leave the muted layers out: with every layer muted each would be a silent frame.
        session_.services().activity.postNotice(session_.mix().name + "'s variations weren't exported: " +
                                                    kNothingAudible,
                                                Outcome::notice);
        return;
    }
    const auto answer = services_.host->promptForText("How many variations?",
                                                      "From 2 to 10. Each one is a little different.", "5");
    if (!answer) {
        return;
    }
    const std::optional<int> count = readVariationCount(*answer);
    // An answer that gives no usable count ends the export quietly, as cancelling does.
    if (!count) {
        return;
    }
    const auto folder = services_.host->chooseFolder("Export " + std::to_string(*count) + " Variations");
    if (!folder || folder->empty()) {
        return;
    }
    // Copied after both dialogs, so the layers are those of the moment the folder was chosen,
    // whatever is edited while the files are written.
    const StudioMix copy = session_.mix();
    session_.services().activity.postNotice(
        "Exporting " + std::to_string(*count) + " variations of " + copy.name + "…", Outcome::notice);
    spawn(session_.services().mainQueue, takesTask(life_, this, copy, *folder, *count, studioSafeName(copy.name)));
}

Task<void> StudioSessionOutput::takesTask(std::weak_ptr<const void> life, StudioSessionOutput* self, StudioMix copy,
                                          fs::path folder, int count, std::string safeName) {
    if (life.expired()) {
        co_return;
    }
    NativeActivityCenter& activity = self->session_.services().activity;
    // The sources are copied into the closure while self is alive, so the background work never
    // reads the open document.
    auto write = [copy, sources = self->session_.document().sources, folder, count, safeName] {
        return writeVariationFiles(copy, sources, count, folder, safeName);
    };
    const int written = co_await runOn(self->session_.services().background, std::move(write));
    // Files already written stay in the folder; only the record of them is dropped.
    if (life.expired()) {
        co_return;
    }
    std::vector<std::string> details;
    details.push_back("Folder: " + folder.string());
    details.push_back(std::string(kStudioWavDetail));
    // The third argument is true only for a full set: 4 files out of 5 are recorded as "Exported 4
    // variations" with false.
    activity.recordTask("Exported " + std::to_string(written) + " variations of " + copy.name, std::string("Studio"),
                        written == count, std::move(details));
}

void StudioSessionOutput::exportAsProject(std::optional<fs::path> destination) {
    if (blockedByIsolation() || session_.mix().layers.empty()) {
        if (services_.host) {
            services_.host->beep();
        }
        return;
    }
    session_.storeDraft();
    const StudioMix copy = session_.mix();
    const StudioAudio mixed = session_.finishedMix();
    // Plain locals rather than a structured binding: the background work below captures them (Clang 14
    // refuses to capture a binding).
    const std::pair<bool, bool> choices = exportOptions();
    const bool mono = choices.first;
    const bool normalize = choices.second;
    const std::string safe = studioSafeName(copy.name);
    const std::string length =
        StudioTimeUnits::formatTime(true, session_.document().unitsRate, copy.audibleEnd());
    const ProjectManifest manifest = studioPackageManifest(copy, safe, projectTimestampNow(), services_.author, length);

    ProjectTransfer::ExportOptions options;
    // A destination from the caller wins over the downloads folder; with neither, the path stays
    // empty.
    options.destination = destination ? *destination : (services_.downloads ? services_.downloads() : fs::path());
    options.mainQueue = &session_.services().mainQueue;
    // Captures by value, since the options move into the background closure and outlive this call.
    options.finish = [copy, manifest](const fs::path& staging) { writeStudioPackageFiles(copy, manifest, staging); };
    // The writing, copying and zipping take seconds for long recordings: they run in the background and
    // the window keeps answering; the outcome is shown back on the main thread.
    auto write = [manifest, safe, mixed, mono, normalize, options = std::move(options)]() -> PackageResult {
        // The result holds either the package's path or an error text, so a thrown error crosses
        // back from the background as a value and packageTask tells the two apart by type.
        try {
            // mixed can be null, and an empty Output then stands in for it rather than a null
            // being dereferenced.
            const StudioRenderer::Output sound =
                applyExportOptions(mixed ? *mixed : StudioRenderer::Output{}, mono, normalize);
            std::vector<std::string> items(1, safe);
            return ProjectTransfer::exportStudioPackage(manifest, items, true, safe, sound, options);
        } catch (const std::exception& error) {
            return errorText(error);
        }
    };
    spawn(session_.services().mainQueue, packageTask(life_, this, copy.name, std::move(write)));
}

Task<void> StudioSessionOutput::packageTask(std::weak_ptr<const void> life, StudioSessionOutput* self,
                                            std::string name, std::function<PackageResult()> write) {
    if (life.expired()) {
        co_return;
    }
    const PackageResult result = co_await runOn(self->session_.services().background, std::move(write));
    if (life.expired()) {
        co_return;
    }
    if (const auto* failure = std::get_if<std::string>(&result)) {
        if (self->services_.host) {
            self->services_.host->presentError(*failure);
        }
        co_return;
    }
    const fs::path package = std::get<fs::path>(result);
    self->session_.services().activity.postNotice("Exported “" + name + "” as a project to Downloads.", Outcome::done);
    if (self->services_.host) {
        self->services_.host->reveal(package);
    }
}

// Works on a stored sound, which need not be the open one, and answers at once without a
// coroutine. The file already in the library comes first, then a new render into a temporary
// folder. That folder is left in place on success, because the caller still needs the file in it.
std::optional<fs::path> StudioSessionOutput::draftDragFile(const StudioMix& stored) {
    if (stored.savedPath) {
        const FolderAccessScope root = services_.sourceRoot ? services_.sourceRoot() : FolderAccessScope{};
        if (root.isActive()) {
            if (auto rel = trustedSavedRelative(stored.savedPath, root.folder())) {
                return fs::canonical(root.folder()) / *rel;
            }
        }
    }
    StudioSources sources;
    for (const StudioLayer& layer : stored.layers) {
        if (!layer.sourcePath) {
            continue;
        }
        std::error_code error;
        // The overload with an error code reports an unreachable path as false instead of
        // throwing.
        if (!fs::is_regular_file(fs::path(*layer.sourcePath), error)) {
            // One missing recording gives up the whole render, since leaving its layer out would
            // give a different sound.
            return std::nullopt;
        }
        auto source = loadStudioSource(*layer.sourcePath);
        if (!source) {
            return std::nullopt;
        }
        sources.emplace(layer.id, std::move(*source));
    }
    // none_of is also true for an empty list, so a sound without layers ends here too.
    if (std::none_of(stored.layers.begin(), stored.layers.end(), [](const StudioLayer& l) { return !l.muted; })) {
        return std::nullopt;
    }
    const StudioRenderer::Output sound = mixForComparison(stored, sources);
    const auto [mono, normalize] = exportOptions();
    try {
        const fs::path file = makeStudioTemporaryFolder() / (studioSafeName(stored.name) + ".wav");
        try {
            writeExportWav(sound, file, mono, normalize);
        } catch (...) {
            removeStudioTemporaryFolder(file);
            throw;
        }
        return file;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// ---- Closing

bool StudioSessionOutput::needsSaveBeforeClosing(bool composed) const {
    // The zav:: prefix is needed: a plain call would find this member first and not the free
    // function of the same name.
    return zav::needsSaveBeforeClosing(composed, session_.mix(), session_.history().openedMix,
                                       session_.history().lastSaved);
}

void StudioSessionOutput::closeAlertAnswered(int response, const StudioMix& shown,
                                             std::function<void(bool proceed)> proceed) {
    switch (response) {
    case 1000:
        // proceed becomes the save's callback, so closing goes on only after a save that worked; a
        // blocked, failed or silent one answers false.
        saveToLibrary(std::move(proceed));
        return;
    case 1001:
        // The sound goes to recovery before proceed(true) lets the closing go on.
        session_.closeSoundToRecovery(shown);
        proceed(true);
        return;
    default:
        proceed(false);
        return;
    }
}

// ---- Projects

void StudioSessionOutput::addToProject(const std::string& projectID) {
    // The name is looked up before the task starts, with "Project" standing in when no lookup is
    // set.
    const std::string name = services_.projects.name ? services_.projects.name(projectID) : std::string("Project");
    spawn(session_.services().mainQueue, addTask(life_, this, projectID, name));
}

std::optional<std::string> StudioSessionOutput::createProjectFromPrompt() {
    if (!services_.host || !services_.projects.create) {
        return std::nullopt;
    }
    const auto answer = services_.host->promptForText("New project", "A project to keep your Studio sounds together.",
                                                      "Sound effects from scratch");
    if (!answer) {
        return std::nullopt;
    }
    const std::string name = trimmedWhitespaceAndNewlines(*answer);
    // An answer of nothing but blanks or line breaks trims to an empty name and creates no
    // project.
    if (name.empty()) {
        return std::nullopt;
    }
    return services_.projects.create(name);
}

void StudioSessionOutput::addToNewProject() {
    if (const auto project = createProjectFromPrompt()) {
        addToProject(*project);
    }
}

Task<void> StudioSessionOutput::addTask(std::weak_ptr<const void> life, StudioSessionOutput* self,
                                        std::string projectID, std::string projectName) {
    if (life.expired()) {
        co_return;
    }
    // Taken before the await, as another sound may be open by the time a notice is worded.
    const std::string soundName = self->session_.mix().name;
    NativeActivityCenter& activity = self->session_.services().activity;
    // Lives in this coroutine's frame, so the pointer to it stays good across the await.
    bool silent = false;
    const std::optional<std::string> rel = co_await self->ensureSavedInLibrary(&silent);
    if (silent && !life.expired()) {
        activity.postNotice(soundName + " wasn't added to " + projectName + ": " + kNothingAudible, Outcome::notice);
        co_return;
    }
    std::optional<LibrarySnapshot::Item> item;
    // The save gives only a path while addCue wants the library's item, so the task waits for the
    // listing to show it, within listingWait.
    if (rel && !life.expired()) {
        item = co_await waitForLibraryItem(*rel, self->services_.library, self->session_.services().mainQueue,
                                           self->services_.listingWait);
    }
    if (life.expired()) {
        co_return;
    }
    // Reached both when the save gave no path and when the item did not turn up in the listing.
    if (!item) {
        activity.postNotice("The sound couldn't be saved to your library, so it wasn't added to " + projectName +
                                ". Check that the library folder is connected, then try again.",
                            Outcome::failed);
        co_return;
    }
    if (!self->services_.projects.addCue || !self->services_.projects.addCue(*item, projectID)) {
        co_return; // the store said why
    }
    std::vector<std::string> details;
    details.push_back(std::string(kProjectCueDetail));
    activity.recordTask("Added " + soundName + " to " + projectName, std::string("Studio"), true, std::move(details));
}

} // namespace zav
