#pragma once

#include "studio/session/StudioSessionOutput.h"
#include "studio/viewcore/StudioMenuModel.h"

#include <functional>
#include <string>
#include <vector>

namespace zav {

// What the Export menu's items do.
struct StudioExportActions {
    std::function<void()> exportOne;
    std::function<void()> exportTakes;
    std::function<void()> exportProject;
    std::function<void(const std::string& projectID)> addToProject;
    std::function<void()> addToNewProject;
    // The "Drop to " items, between the exports and "Add to Project" behind a separator; none: left out.
    StudioMenuModel sends;
};

inline constexpr const char* kStudioExportTakesTip =
    "Several variations at once, so a repeated sound never sounds identical";
inline constexpr const char* kStudioExportProjectTip =
    "An ZAV Vorlek project to send to someone: they open it as a new project, and the sound arrives in their "
    "Your sounds with every layer, ready to edit";

// The Export menu, built afresh each time it opens: the three exports, then "Add to Project" with one entry
// per project (its name, "Project" when it has none) and, after a separator, "New Project…". The sending
// items have their place between the two groups.
StudioMenuModel studioExportMenu(const std::vector<StudioProjectsPort::Project>& projects,
                                 const StudioExportActions& actions);

} // namespace zav
