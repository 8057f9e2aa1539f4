// The Projects page's package commands: importing a package (choosing it, opening it, the import
// preview) and sharing the selected project through the share sheet.
#include "pages/projects/NativeProjectsController.h"

#include "controls/dialogs/NativeAlert.h"
#include "model/NativeLibraryModel.h"
#include "model/ProjectServices.h"
#include "projects/ProjectShare.h"
#include "projects/views/ProjectPackageDialogs.h"

#include <QFileDialog>

namespace zav {

// Takes over the job, then trims from the front, oldest first. Trimming stops at a front job that
// is still running, even when later ones are done, so the list can hold more than eight. With nine
// held and the first finished, one is erased and eight remain.
void NativeProjectsController::keepPackageTask(Job<void> job) {
    packageTasks_.push_back(std::move(job));
    // Finished tasks are let go; the newest few stay for whoever watches them.
    while (packageTasks_.size() > 8 && packageTasks_.front().isDone()) {
        packageTasks_.erase(packageTasks_.begin());
    }
}

void NativeProjectsController::importProject() {
    std::optional<std::filesystem::path> chosen;
    // A chooser set in prompts_ replaces the file dialog; an empty optional from it means nothing
    // is opened.
    if (prompts_.choosePackage) {
        chosen = prompts_.choosePackage();
    } else {
        const QString file = QFileDialog::getOpenFileName(root_ ? root_->window() : nullptr,
                                                          QStringLiteral("Import project"));
        // A cancelled dialog returns an empty string, so chosen stays empty.
        if (!file.isEmpty()) {
            chosen = std::filesystem::path(file.toStdString());
        }
    }
    if (chosen) {
        openPackage(QString::fromStdString(chosen->string()));
    }
}

void NativeProjectsController::openPackage(const QString& path) {
    const std::filesystem::path package(path.toStdString());
    // The activity is begun before the task is spawned, because the task takes its ID.
    const std::string activityID = beginOpeningPackage(model_, package);
    QPointer<NativeProjectsController> self(this);
    auto present = [self](ProjectTransfer::Preview preview) {
        if (!self) {
            // The page can be gone by the time the package has been read; false reports that the
            // preview was not shown.
            return false;
        }
        self->presentImportPreview(std::move(preview));
        return true;
    };
    keepPackageTask(spawn(mainQueue_, runOpenPackageTask(model_.weak_from_this(), package, activityID,
                                                         std::move(present), failurePresenter(),
                                                         packageReading)));
}

void NativeProjectsController::presentImportPreview(ProjectTransfer::Preview preview) {
    // The same hasMatch goes into building the alert and into decoding its answer. The two must
    // agree, or a button would be read as another choice.
    const bool hasMatch = !matchingImportProjects(model_.projects(), preview.manifest.project.name).empty();
    // Subtracting the first button's response gives a zero-based button index: the first button
    // becomes 0, the second 1.
    const std::optional<ImportChoice> choice =
        importChoiceOfButton(askAlert(makeImportPreviewAlert(preview, hasMatch)) - kAlertFirstButtonResponse, hasMatch);
    if (!choice) {
        // Without a choice the import never starts, so the staging folder is removed here.
        removeStagingFolder(preview.staging);
        return;
    }
    QPointer<NativeProjectsController> self(this);
    ImportHooks hooks;
    hooks.presentFailure = failurePresenter();
    hooks.addStudioDrafts = addPackageStudioDrafts;
    hooks.selectProject = [self](const std::string& projectID) {
        if (self) {
            self->view();
            self->selectedID_ = projectID;
            // The signature is emptied and the ID set before refresh, which then runs with both in
            // place and the last query.
            self->detailSignature_.clear();
            self->refresh(self->lastQuery_);
        }
    };
    keepPackageTask(startImport(model_, mainQueue_, std::move(preview), *choice, std::move(hooks)));
}

void NativeProjectsController::shareProject() {
    const std::optional<nlohmann::json> project = selectedProject();
    if (!project) {
        return;
    }
    NativeLibraryModel* model = &model_;
    // The estimate callback holds its own copy of the project but a plain pointer to the model.
    auto* sheet = new NativeShareProjectSheet(
        QString::fromStdString(initialShareEstimate(*project)),
        [model, project = *project](ShareScope scope) { return QString::fromStdString(shareEstimate(*model, project, scope)); });
    QPointer<NativeShareProjectSheet> guarded(sheet);
    const int answer = askAlert(makeShareProjectAlert(*sheet));
    // The choices are read before the sheet goes: the host that showed it deletes it with its window.
    std::optional<ShareChoices> choices;
    if (guarded) {
        choices = guarded->choices();
        // A sheet without a parent has no owner to delete it, so it is deleted here; one with a
        // parent is left to that parent.
        if (guarded->parent() == nullptr) {
            delete guarded.data();
        }
    }
    if (answer != alertResponse(0) || !choices) {
        return;
    }
    ShareHooks hooks;
    hooks.presentFailure = failurePresenter();
    hooks.reveal = revealPackage;
    hooks.destination = packageDestination;
    // startSharing may return no job, and then there is nothing to keep.
    if (auto job = startSharing(model_, mainQueue_, *project, *choices, std::move(hooks))) {
        keepPackageTask(std::move(*job));
    }
}

} // namespace zav
