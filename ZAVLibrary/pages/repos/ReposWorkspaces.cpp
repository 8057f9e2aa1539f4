/*
 * Names the workspaces and settles which one a request leads to, without keeping any state.
 */
#include "pages/repos/ReposWorkspaces.h"

namespace zav {

std::string_view reposWorkspaceValue(ReposWorkspace workspace) {
    switch (workspace) {
    case ReposWorkspace::freesound:
        return "freesound";
    case ReposWorkspace::downloads:
        return "downloads";
    case ReposWorkspace::sources:
        return "sources";
    case ReposWorkspace::cloud:
        return "cloud";
    }
    // Reached only by a value outside the enumerators.
    return "downloads";
}

bool isOfferedReposWorkspace(ReposWorkspace workspace) {
    return workspace != ReposWorkspace::freesound;
}

ReposWorkspaceSwitch decideReposWorkspaceSwitch(ReposWorkspace active, ReposWorkspace requested) {
    const ReposWorkspace target = isOfferedReposWorkspace(requested) ? requested : ReposWorkspace::downloads;
    // Compared after the redirection: asking for freesound while downloads is shown changes
    // nothing, but while freesound is shown it changes to downloads.
    const bool changed = target != active;
    return {target, changed, changed};
}

} // namespace zav
