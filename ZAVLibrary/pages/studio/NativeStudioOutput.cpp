/*
 * Connects the studio's finished sound to the places it can go: files, projects, the library and
 * other apps. makeOutput wraps the library model in small callbacks and hands them to a
 * StudioSessionOutput, which does the exporting. showExportMenu turns that object's actions into
 * menu rows, and setOutputHost gives it and the sender the host they ask questions through.
 * makeOutput has to run first, since the other two work through output_.
 */
#include "pages/studio/NativeStudioController.h"

#include "controls/menus/NativeCommandMenu.h"
#include "design/TypeScale.h"
#include "model/NativeLibraryModel.h"
#include "model/ProjectServices.h"
#include "pages/studio/StudioEditorWidgets.h"
#include "platform/Places.h"
#include "storage/app/ApplicationFolders.h"
#include "storage/library/LibraryStore.h"
#include "studio/session/StudioPageSession.h"
#include "studio/session/viewmodels/StudioExportMenu.h"
#include "studio/session/viewmodels/StudioSendMenu.h"
#include "studio/views/NativeStudioMenus.h"
#include "studio/views/NativeStudioPill.h"
#include "voice/VoiceSaving.h"

#include <QMenu>

namespace zav {

void NativeStudioController::makeOutput() {
    outputLibrary_ = voiceLibraryOf(model_);
    // The callbacks below hold this plain pointer and not the controller, so the model must
    // outlive the output that keeps them.
    NativeLibraryModel* model = &model_;
    StudioProjectsPort projects;
    projects.list = [model] {
        std::vector<StudioProjectsPort::Project> list;
        for (const nlohmann::json& project : model->projects().projects()) {
            const auto id = project.find("id");
            // A project without a text id couldn't be named or added to later, and reading a
            // non-string as a string would throw, so it is left out of the list.
            if (id == project.end() || !id->is_string()) {
                continue;
            }
            list.push_back({id->get<std::string>(), model->projects().projectName(id->get<std::string>())});
        }
        return list;
    };
    projects.name = [model](const std::string& id) { return model->projects().projectName(id); };
    projects.create = [model](const std::string& name) { return model->projects().createProject(name); };
    projects.addCue = [model](const LibrarySnapshot::Item& item, const std::string& id) {
        // While sounds are centralized the store refuses and shows why itself.
        const bool refused = model->centralizingSounds;
        // The call is made even when it will be refused, because the store's own message comes
        // from it. The result then tells the caller that nothing was added.
        model->projects().addCues({item}, id);
        return !refused;
    };
    StudioSessionOutput::Services services{
        *outputLibrary_,
        [model]() -> FolderAccessScope {
            // A library error becomes an empty scope, so a missing source folder doesn't stop an
            // export. Other exceptions still pass through.
            try {
                return model->library().accessSourceRoot();
            } catch (const LibraryStoreError&) {
                return {}; // no source folder, or no access to it
            }
        },
        std::move(projects),
        [] { return userDownloadsFolder(); },
        userFullName(),
        nullptr,
    };
    output_ = std::make_unique<StudioSessionOutput>(*session_, std::move(services));
    // A save handler supplied from outside is kept. The default ignores the mix it is given,
    // because output_ already works on the session. If the controller is gone it still calls done,
    // so the caller isn't left waiting for an answer.
    if (!services_.saveToLibrary) {
        QPointer<NativeStudioController> self(this);
        services_.saveToLibrary = [self](const StudioMix&, std::function<void(bool)> done) {
            if (self) {
                self->output_->saveToLibrary(std::move(done));
            } else if (done) {
                done(true);
            }
        };
    }
}

void NativeStudioController::setOutputHost(std::shared_ptr<StudioOutputHost> host) {
    // The sender gets a copy before the pointer is moved into output_. The other way round, the
    // sender would receive null.
    send_->setHost(host);
    output_->setHost(std::move(host));
}

void NativeStudioController::showExportMenu() {
    NativeStudioPill* pill = editor_->pill(StudioToolbarPill::exportSound);
    if (pill == nullptr) {
        return;
    }
    QPointer<NativeStudioController> self(this);
    // Wraps an output action as a menu callback. output_ is looked up when the row is clicked, not
    // when the menu is built.
    const auto run = [self](void (StudioSessionOutput::*action)()) {
        return [self, action] {
            if (self) {
                (self->output_.get()->*action)();
            }
        };
    };
    StudioExportActions actions;
    actions.exportOne = run(&StudioSessionOutput::exportOne);
    actions.exportTakes = run(&StudioSessionOutput::exportTakes);
    actions.exportProject = [self] {
        if (self) {
            self->output_->exportAsProject();
        }
    };
    actions.addToProject = [self](const std::string& projectID) {
        if (self) {
            self->output_->addToProject(projectID);
        }
    };
    actions.addToNewProject = run(&StudioSessionOutput::addToNewProject);
    actions.sends = studioDropItems(send_->sendTarget().id, [self](const SpotTarget& target) {
        if (self) {
            self->send_->sendSound(target);
        }
    });

    auto* menu = pill->findChild<QMenu*>(QStringLiteral("studioExportMenu"), Qt::FindDirectChildrenOnly);
    if (menu == nullptr) {
        menu = new QMenu(pill);
        menu->setObjectName(QStringLiteral("studioExportMenu"));
        menu->setFont(systemFont(13));
        menu->setMinimumWidth(240);
    }
    menu->clear();
    menu->setTitle(QStringLiteral("Export"));
    const auto& list = output_->projects().list;
    // The projects are read at each opening, so new ones appear at once. Without a list callback
    // the menu is built with no projects.
    appendStudioMenu(*menu, studioExportMenu(list ? list() : std::vector<StudioProjectsPort::Project>{}, actions));
    presentActionsMenu(*menu, *pill, {}, true, NativeInputOrigin::pointer);
}

} // namespace zav
