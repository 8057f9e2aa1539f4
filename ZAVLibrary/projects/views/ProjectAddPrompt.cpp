/*
 * Turns a set of sounds into cues of a project the user picks. The choices are built in stored
 * order with the new-project entry last, so the answered index leads straight back to a project or
 * to creating one. Every question goes through the prompts object, and the native version at the
 * end asks with an alert and a text prompt. Backing out of either question returns 0 before the
 * store is changed.
 */
#include "projects/views/ProjectAddPrompt.h"

#include "controls/dialogs/ErrorPresentation.h"
#include "model/NativeLibraryModel.h"
#include "model/ProjectServices.h"
#include "platform/NumberFormat.h"
#include "projects/ProjectsDocument.h"
#include "projects/views/ProjectDialogs.h"

namespace zav {

std::string addToProjectMessage(std::size_t count) {
    return "Add " + formatDecimal(static_cast<std::int64_t>(count)) + (count == 1 ? " sound" : " sounds") +
           " to a project";
}

int promptAddToProject(NativeLibraryModel& model, const std::vector<LibrarySnapshot::Item>& items,
                       AddToProjectPrompts& prompts) {
    if (items.empty()) {
        return 0;
    }
    NativeProjectStore& store = model.projects();
    // A copy, so an answered index still means the project it was shown for while the prompt is
    // open.
    const nlohmann::json projects = store.projects();
    std::vector<std::string> choices;
    for (const auto& project : projects) {
        const std::string* name = jsonText(project, "name");
        // A nameless project keeps its place in the list, since choice i has to stay project i.
        choices.push_back(name ? *name : "Project");
    }
    choices.emplace_back(kNewProjectChoice);
    const auto answer = prompts.chooseProject(addToProjectMessage(items.size()), choices);
    if (!answer || *answer < 0 || static_cast<std::size_t>(*answer) >= choices.size()) {
        return 0;
    }
    // With three projects the choices are 0 to 3, and 3 creates a new one.
    if (static_cast<std::size_t>(*answer) == projects.size()) {
        const auto name = prompts.askProjectName();
        if (!name || name->empty()) {
            return 0;
        }
        const std::string id = store.createProject(*name);
        return store.addCues(items, id);
    }
    const std::string* id = jsonText(projects[static_cast<std::size_t>(*answer)], "id");
    return id ? store.addCues(items, *id) : 0;
}

std::optional<int> NativeAddToProjectPrompts::chooseProject(const std::string& message,
                                                            const std::vector<std::string>& choices) {
    QStringList titles;
    for (const auto& choice : choices) {
        titles << QString::fromStdString(choice);
    }
    auto chosen = std::make_shared<int>(0);
    const NativeAlert alert = makeAddToProjectAlert(QString::fromStdString(message), titles, chosen);
    if (alert.runModal() != alertResponse(0)) {
        return std::nullopt;
    }
    return *chosen;
}

std::optional<std::string> NativeAddToProjectPrompts::askProjectName() {
    const auto name = promptForText(QStringLiteral("New project"));
    if (!name) {
        return std::nullopt;
    }
    return name->toStdString();
}

} // namespace zav
