#pragma once

#include "platform/Task.h"
#include "platform/Failure.h"
#include "storage/library/LibraryStore.h"
#include "storage/library/LibrarySnapshot.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// Adding sound files to a project as a one-shot task of the activity center: files the library already
// knows are added as they are; every other sound file is first copied into "Imports/Added", the
// library is scanned once, and the copies are added after the known sounds. Main thread only.
namespace zav {

class MainQueue;
class NativeLibraryModel;

// What one add works on, captured when it starts.
struct AddSoundsRequest {
    std::string projectID;
    std::vector<LibrarySnapshot::Item> known;
    std::vector<std::filesystem::path> copies;
    std::string activityID;
};

// Shows a failure to the user (the page passes `presentError`).
using AddSoundsFailureHandler = std::function<void(const Failure& failure)>;

// `LibraryStore::importFiles` with its failure as a value (cancellation still throws), and the end of a
// project task that failed: the activity finished with the failure's sentence, then the failure shown.
// Shared by the add-sounds and the package import tasks.
Task<std::variant<LibraryStore::ImportedFiles, Failure>>
importFilesOrFailure(std::shared_ptr<LibraryStore> store, std::vector<std::filesystem::path> files,
                     std::string folderName, std::shared_ptr<LibraryStore::ImportNaming> naming = nullptr);
// Scans the library once, lets go of the store and applies the result; the model when it is still there
// and not shutting down.
Task<std::shared_ptr<NativeLibraryModel>> scanIntoModel(std::shared_ptr<LibraryStore> store,
                                                         std::weak_ptr<NativeLibraryModel> model);
void failProjectTask(const std::weak_ptr<NativeLibraryModel>& model, const std::string& activityID,
                     const Failure& failure, const AddSoundsFailureHandler& presentFailure);

// Starts adding `files` to the project `projectID`: nothing without a project or a library folder (no
// activity either); else begins the activity "Adding sounds to the project…" and runs the task on the
// `mainQueue`. Answers the started task's job.
std::optional<Job<void>> startAddingSounds(NativeLibraryModel& model, MainQueue& mainQueue,
                                           const std::optional<std::string>& projectID,
                                           const std::vector<std::filesystem::path>& files,
                                           AddSoundsFailureHandler presentFailure);

// The task: copy, scan, add, and finish the activity once with "Added … to the project", or as failed
// with the error's sentence (then shown with `presentFailure`). The count is of the cues the store
// really added; while sounds are being centralized the store refuses and the task fails with its
// sentence.
Task<void> runAddSoundsTask(std::weak_ptr<NativeLibraryModel> model, AddSoundsRequest request,
                            AddSoundsFailureHandler presentFailure);

} // namespace zav
