/*
 * Turns the title of a help topic's button into an action on the main window. The title runs down
 * one chain of exact comparisons, and the first match switches screens, changes the model or calls
 * a hook; a title that matches nothing ends on the projects screen. Where a branch both shows a
 * screen and acts on it, the screen comes first. The window is held weakly and hooks may be empty,
 * so a request can end without effect. The set of titles that count as handled is kept apart from
 * the chain, so a change to one does not reach the other.
 */
#include "shell/GuideActions.h"

#include "model/NativeEditorDestination.h"
#include "model/NativeLibraryModel.h"
#include "shell/BackgroundMode.h"
#include "shell/NativeWindowController.h"

#include <set>

namespace zav {

GuideActions::GuideActions(NativeWindowController& window, Hooks hooks)
    : window_(&window)
    , hooks_(std::move(hooks)) {}

void GuideActions::performGuideAction(const QString& title) {
    // The QPointer turns null once the window is destroyed, and a late click then does nothing.
    if (!window_) {
        return;
    }
    NativeWindowController& window = *window_;
    NativeLibraryModel& model = window.model();
    // Exact, case-sensitive match against a list: "Search" matches, while "search" or "Search
    // inside projects" does not.
    const auto is = [&title](std::initializer_list<const char*> names) {
        for (const char* name : names) {
            if (title == QLatin1String(name)) {
                return true;
            }
        }
        return false;
    };
    // Calling an empty std::function throws, so an unset hook is skipped here instead.
    const auto run = [](const std::function<void()>& hook) {
        if (hook) {
            hook();
        }
    };
    if (is({"Open Settings"})) {
        window.showSettings();
    } else if (is({"Search"})) {
        window.showScreen(QStringLiteral("explorer"));
        window.focusSearch();
    } else if (is({"Favorites", "Recent", "Selected"})) {
        // The filter's name is the lower-cased title, so "Favorites" sets "favorites". Renaming
        // one of these topics would therefore also change the filter that is asked for.
        model.setFilter(title.toLower().toStdString());
        window.showScreen(QStringLiteral("explorer"));
    } else if (is({"Preview"})) {
        model.togglePlayback();
    } else if (is({"Loop"})) {
        // The new value is worked out once, before the transport changes, so that the transport
        // and the stored "native:loop" state receive the same one.
        const bool loop = !model.loop();
        model.transport().setLoop(loop);
        model.setStateValue("native:loop", loop);
        window.refreshWorkspace();
    } else if (is({"Region trim"})) {
        window.showScreen(QStringLiteral("explorer"));
    } else if (is({"Direct Drop", "Send to your default app"})) {
        run(hooks_.sendFromPlayer);
    } else if (is({"Drop to After Effects", "Send to After Effects"})) {
        // Unlike the two titles above, this names its editor and needs no hook; the sounds are
        // picked in sendSelection.
        sendSelection(NativeEditorDestination::afterEffects);
    } else if (is({"The AI voice page"})) {
        // The voice page is not part of this build: nothing happens, not even a screen change.
    } else if (is({"Pools", "Pools, as a board", "Color a pool", "Color a category"})) {
        window.showScreen(QStringLiteral("organize"));
    } else if (is({"Quick search from any app"})) {
        // This hook returns a reference to the panel, so it does not fit `run` and is tested here
        // before the call.
        if (hooks_.quickSearch) {
            hooks_.quickSearch().show();
        }
    } else if (is({"Tabs"})) {
        run(hooks_.newTab);
    } else if (is({"Find duplicates"})) {
        run(hooks_.showDuplicates);
    } else if (is({"Background activity"})) {
        window.showScreen(QStringLiteral("activity"));
    } else if (is({"Appearance", "Open at login", "Finish sounds"})) {
        window.showSettings();
    } else if (is({"Inbox", "Cloud folder"})) {
        window.showScreen(QStringLiteral("repos"));
        if (hooks_.showReposWorkspace) {
            // Only two titles reach this point, so anything but "Inbox" is "Cloud folder" and
            // opens "cloud". Without the hook the repository screen still shows.
            hooks_.showReposWorkspace(title == QStringLiteral("Inbox") ? QStringLiteral("downloads")
                                                                       : QStringLiteral("cloud"));
        }
    } else if (is({"New project", "Import", "Share"})) {
        window.showScreen(QStringLiteral("projects"));
        // The cast gives null both for an absent page and for a page of another type; in either
        // case only the screen change remains.
        if (auto* projects = dynamic_cast<ProjectsPage*>(window.page(QStringLiteral("projects")))) {
            if (title == QStringLiteral("New project")) {
                projects->newProject();
            } else if (title == QStringLiteral("Import")) {
                projects->importProject();
            } else {
                projects->shareProject();
            }
        }
    } else if (is({"Details", "Color", "Tags", "Links"})) {
        window.showScreen(QStringLiteral("projects"));
        // The hook runs only when the projects page exists, since it edits what that page has
        // selected.
        if (window.page(QStringLiteral("projects"))) {
            run(hooks_.editProjectDetails);
        }
    } else if (is({"Check"})) {
        window.showScreen(QStringLiteral("projects"));
        if (window.page(QStringLiteral("projects"))) {
            run(hooks_.findMissingSounds);
        }
    } else if (is({"Add sounds"})) {
        window.showScreen(QStringLiteral("projects"));
    } else if (is({"Search inside projects"})) {
        window.showScreen(QStringLiteral("projects"));
        window.focusSearch();
    } else if (is({"Add to project"})) {
        run(hooks_.promptAddToProject);
    } else {
        window.showScreen(QStringLiteral("projects"));
    }
}

bool GuideActions::handles(const QString& title) {
    // Built on the first call and shared afterwards. "The project list" and "Empty and delete"
    // have no branch of their own above: showing the projects screen through the fallback is their
    // action.
    static const std::set<QString> titles = {
        QStringLiteral("Open Settings"), QStringLiteral("Search"), QStringLiteral("Favorites"),
        QStringLiteral("Recent"), QStringLiteral("Selected"), QStringLiteral("Preview"), QStringLiteral("Loop"),
        QStringLiteral("Region trim"), QStringLiteral("Direct Drop"), QStringLiteral("Send to your default app"),
        QStringLiteral("Drop to After Effects"), QStringLiteral("Send to After Effects"), QStringLiteral("Pools"),
        QStringLiteral("Pools, as a board"), QStringLiteral("Color a pool"), QStringLiteral("Color a category"),
        QStringLiteral("Quick search from any app"), QStringLiteral("Tabs"), QStringLiteral("Find duplicates"),
        QStringLiteral("Background activity"), QStringLiteral("Appearance"), QStringLiteral("Open at login"),
        QStringLiteral("Finish sounds"), QStringLiteral("Inbox"), QStringLiteral("Cloud folder"),
        QStringLiteral("New project"), QStringLiteral("Import"), QStringLiteral("Share"), QStringLiteral("Details"),
        QStringLiteral("Color"), QStringLiteral("Tags"), QStringLiteral("Links"), QStringLiteral("Check"),
        QStringLiteral("Add sounds"), QStringLiteral("Search inside projects"), QStringLiteral("Add to project"),
        QStringLiteral("The project list"), QStringLiteral("Empty and delete")};
    return titles.contains(title);
}

void GuideActions::sendSelection(NativeEditorDestination destination) {
    if (!window_) {
        return;
    }
    NativeLibraryModel& model = window_->model();
    // The selection wins over the current sound: with three sounds selected those three go out,
    // and the current one is added only when nothing is selected. With neither, the model is
    // handed an empty list.
    std::vector<LibrarySnapshot::Item> sounds = model.selectedItems();
    if (sounds.empty()) {
        if (auto current = model.currentItem()) {
            sounds.push_back(*current);
        }
    }
    model.sendToEditor(destination, std::move(sounds));
}

} // namespace zav
