#pragma once

#include <array>
#include <string_view>

// The workspaces of the repository page and the rule of switching between them. The switcher offers
// Downloads, Sources and Cloud folder; Freesound is built but never offered, and asking for it shows
// Downloads. Plain values.
namespace zav {

enum class ReposWorkspace { freesound, downloads, sources, cloud };

inline constexpr std::array<ReposWorkspace, 4> kReposWorkspaces = {
    ReposWorkspace::freesound, ReposWorkspace::downloads, ReposWorkspace::sources, ReposWorkspace::cloud};
// The offered workspaces, in switcher order.
inline constexpr std::array<ReposWorkspace, 3> kOfferedReposWorkspaces = {
    ReposWorkspace::downloads, ReposWorkspace::sources, ReposWorkspace::cloud};

// "freesound", "downloads", "sources", "cloud".
std::string_view reposWorkspaceValue(ReposWorkspace workspace);
bool isOfferedReposWorkspace(ReposWorkspace workspace);

// What asking for `requested` while `active` is shown does: the workspace shown after it, whether that
// is a change, and whether the page message is cleared (exactly on a change).
struct ReposWorkspaceSwitch {
    ReposWorkspace target = ReposWorkspace::downloads;
    bool changed = false;
    bool clearsMessage = false;
    friend bool operator==(const ReposWorkspaceSwitch&, const ReposWorkspaceSwitch&) = default;
};
ReposWorkspaceSwitch decideReposWorkspaceSwitch(ReposWorkspace active, ReposWorkspace requested);

} // namespace zav
