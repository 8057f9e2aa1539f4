/*
 * Builds the Export menu from the current project list and a set of callbacks: the export items
 * come first, then any sending items, then a nested menu of projects. It runs no export itself and
 * keeps no state.
 */
#include "studio/session/viewmodels/StudioExportMenu.h"

namespace zav {

StudioMenuModel studioExportMenu(const std::vector<StudioProjectsPort::Project>& projects,
                                 const StudioExportActions& actions) {
    StudioMenuModel menu;
    menu.push_back(StudioMenuEntry::item("Export This Sound…", actions.exportOne));
    StudioMenuEntry takes = StudioMenuEntry::item("Export Variations…", actions.exportTakes);
    takes.tip = kStudioExportTakesTip;
    menu.push_back(std::move(takes));
    StudioMenuEntry project = StudioMenuEntry::item("Export as Project…", actions.exportProject);
    project.tip = kStudioExportProjectTip;
    menu.push_back(std::move(project));
    menu.push_back(StudioMenuEntry::divider());
    // With no sending items this block adds nothing, so the divider above is the only one before
    // "Add to Project"; otherwise a second divider closes the group.
    if (!actions.sends.empty()) {
        menu.insert(menu.end(), actions.sends.begin(), actions.sends.end());
        menu.push_back(StudioMenuEntry::divider());
    }

    StudioMenuModel add;
    for (const StudioProjectsPort::Project& entry : projects) {
        const std::string id = entry.id;
        // The item holds its own copies of the callback and id, since `projects` and `actions` are
        // only borrowed for this call.
        auto run = actions.addToProject;
        add.push_back(StudioMenuEntry::item(entry.name.empty() ? "Project" : entry.name, [run, id] {
            if (run) {
                run(id);
            }
        }));
    }
    // Without projects the nested menu holds just "New Project…", with no divider above it.
    if (!add.empty()) {
        add.push_back(StudioMenuEntry::divider());
    }
    add.push_back(StudioMenuEntry::item("New Project…", actions.addToNewProject));
    menu.push_back(StudioMenuEntry::nested("Add to Project", std::move(add)));
    return menu;
}

} // namespace zav
