/*
 * Adds files to a project in one background task. Sounds the library already knows go straight to
 * the project store; the others are first copied into the source folder, scanned into the model
 * and looked up by relative path. The activity begun in startAddingSounds is ended under the same
 * ID by finishAddingSounds or failProjectTask. Between the steps the model is locked again from a
 * weak pointer, and the task ends quietly when it is gone.
 */
#include "projects/ProjectAddSounds.h"

#include "model/NativeLibraryModel.h"
#include "model/ProjectServices.h"
#include "platform/Failure.h"
#include "platform/Uuid.h"
#include "projects/ProjectCommands.h"
#include "projects/ProjectStore.h"
#include "storage/app/NativeActivityCenter.h"
#include "storage/library/LibraryStore.h"

namespace zav {

namespace {

constexpr const char* kAddSoundsTitle = "Adding sounds to the project…";

// Hands the sounds to the store and finishes the activity; a refusal during a centralization fails.
void finishAddingSounds(NativeLibraryModel& model, const AddSoundsRequest& request,
                        const std::vector<LibrarySnapshot::Item>& sounds,
                        const AddSoundsFailureHandler& presentFailure) {
    NativeActivityCenter& center = model.activity();
    // With no sounds there is nothing to refuse, so that case goes on below and reports zero
    // added.
    if (model.centralizingSounds && !sounds.empty()) {
        model.projects().addCues(sounds, request.projectID); // posts the store's own status text
        const Failure refusal(ProjectStore::kCentralizingStatus);
        center.finish(request.activityID, refusal.message(), false);
        if (presentFailure) {
            presentFailure(refusal);
        }
        return;
    }
    // The message uses the count the store returns, not the number of sounds handed over.
    const int added = sounds.empty() ? 0 : model.projects().addCues(sounds, request.projectID);
    center.finish(request.activityID, addedSoundsMessage(added), true);
}

} // namespace

// Turns errors into a returned value, so the caller can branch on them; cancellation stays an
// exception and unwinds the task. The arguments are taken by value because they must outlive the
// suspension.
Task<std::variant<LibraryStore::ImportedFiles, Failure>>
importFilesOrFailure(std::shared_ptr<LibraryStore> store, std::vector<std::filesystem::path> files,
                     std::string folderName, std::shared_ptr<LibraryStore::ImportNaming> naming) {
    try {
        co_return co_await store->importFiles(std::move(files), std::move(folderName), std::move(naming));
    } catch (const CancellationError&) {
        throw;
    } catch (const Failure& error) {
        co_return error;
    } catch (const std::exception& error) {
        co_return Failure(error.what());
    }
}

Task<std::shared_ptr<NativeLibraryModel>> scanIntoModel(std::shared_ptr<LibraryStore> store,
                                                         std::weak_ptr<NativeLibraryModel> weakModel) {
    std::optional<LibraryScanResult> scanned = co_await store->scanLibrary(false, {}, {});
    // This pointer may share ownership of the model, as the one from runAddSoundsTask does.
    // Letting go of it before the lock makes the lock tell whether anyone else still holds the
    // model.
    store.reset();
    auto model = weakModel.lock();
    if (!model || model->isShuttingDown()) {
        co_return nullptr;
    }
    // Without a scan result the model is still returned and keeps the snapshot it had.
    if (scanned) {
        model->applyLibrarySnapshot(std::move(*scanned));
    }
    co_return model;
}

void failProjectTask(const std::weak_ptr<NativeLibraryModel>& model, const std::string& activityID,
                     const Failure& failure, const AddSoundsFailureHandler& presentFailure) {
    if (auto alive = model.lock()) {
        alive->activity().finish(activityID, failure.message(), false);
    }
    // The handler is called even when the model is gone; only the activity needs it alive.
    if (presentFailure) {
        presentFailure(failure);
    }
}

std::optional<Job<void>> startAddingSounds(NativeLibraryModel& model, MainQueue& mainQueue,
                                           const std::optional<std::string>& projectID,
                                           const std::vector<std::filesystem::path>& files,
                                           AddSoundsFailureHandler presentFailure) {
    // Without a project or a source folder no activity is begun and presentFailure is not called.
    if (!projectID) {
        return std::nullopt;
    }
    const std::optional<std::filesystem::path> root = model.library().sourceRootURL();
    if (!root) {
        return std::nullopt;
    }
    SoundsToAdd split = splitSoundsToAdd(files, *root, [&model](const std::string& rel) {
        return model.byRel().find(rel);
    });
    // The random ID gives each request its own activity, so two additions running at once don't
    // finish each other's.
    AddSoundsRequest request{*projectID, std::move(split.known), std::move(split.copies),
                             "task:" + Uuid::random().text()};
    model.activity().begin(request.activityID, kAddSoundsTitle, 0);
    // The task gets a weak pointer, so waiting to run does not keep the model alive. The model
    // must be owned by a shared_ptr, or the pointer is empty and the task returns at once.
    return spawn(mainQueue,
                 runAddSoundsTask(model.weak_from_this(), std::move(request), std::move(presentFailure)));
}

Task<void> runAddSoundsTask(std::weak_ptr<NativeLibraryModel> weakModel, AddSoundsRequest request,
                            AddSoundsFailureHandler presentFailure) {
    {
        // The block limits this strong reference to the case without copies, which needs no
        // suspension.
        auto model = weakModel.lock();
        if (!model) {
            co_return;
        }
        if (request.copies.empty()) {
            finishAddingSounds(*model, request, request.known, presentFailure);
            co_return;
        }
    }
    // The store is held for the copy and the scan: the window may close meanwhile.
    std::shared_ptr<LibraryStore> store;
    if (auto model = weakModel.lock()) {
        // Points at the library inside the model but shares ownership of the whole model, so the
        // store can't be destroyed under the copy.
        store = std::shared_ptr<LibraryStore>(model, &model->library());
    } else {
        co_return;
    }
    std::variant<LibraryStore::ImportedFiles, Failure> copied =
        co_await importFilesOrFailure(store, request.copies, "Added");
    // A failed copy ends the whole request: the known sounds are not added either.
    if (const Failure* failure = std::get_if<Failure>(&copied)) {
        failProjectTask(weakModel, request.activityID, *failure, presentFailure);
        co_return;
    }
    const LibraryStore::ImportedFiles& imported = std::get<LibraryStore::ImportedFiles>(copied);
    // The store is moved, not copied, so that scanIntoModel holds this task's last strong
    // reference and can release it.
    const std::shared_ptr<NativeLibraryModel> model = co_await scanIntoModel(std::move(store), weakModel);
    if (!model) {
        co_return;
    }
    std::vector<LibrarySnapshot::Item> sounds = std::move(request.known);
    for (const std::string& rel : imported.relativePaths) {
        // Possible only after the scan, which brings the copied files into the model. A path the
        // model does not list is skipped, and the known sounds stay in front.
        if (const LibrarySnapshot::Item* item = model->byRel().find(rel)) {
            sounds.push_back(*item);
        }
    }
    finishAddingSounds(*model, request, sounds, presentFailure);
}

} // namespace zav
