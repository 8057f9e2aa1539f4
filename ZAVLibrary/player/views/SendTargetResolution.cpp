/*
 * Finds an editor's application by going from strong evidence to weak: a running process, a
 * registered bundle identifier, then a matching name on disk. Editors other than After Effects and
 * Premiere Pro end after a single workspace query. Each step returns at its first hit, so the
 * order of the steps decides which of several installed versions wins.
 */
#include "player/views/SendTargetResolution.h"

#include "delivery/SpotTarget.h"
#include "platform/Workspace.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace zav {

std::vector<std::filesystem::path> defaultApplicationRoots() {
    std::vector<std::filesystem::path> roots{"/Applications"};
    // An empty HOME is treated like a missing one; joined as it is, it would give the relative
    // path "Applications".
    if (const char* home = std::getenv("HOME"); home && *home) {
        roots.push_back(std::filesystem::path(home) / "Applications");
    }
    return roots;
}

namespace {

// The entries of `folder` (hidden ones left out) whose names begin with `prefix`; none when it cannot
// be listed.
std::vector<std::string> matchingEntries(const std::filesystem::path& folder, const std::string& prefix) {
    std::vector<std::string> names;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    // A root that does not exist or can't be opened simply adds no candidates, and the search goes
    // on to the next root.
    if (error) {
        return names;
    }
    for (const auto& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (!name.empty() && name.front() != '.' && name.starts_with(prefix)) {
            names.push_back(name);
        }
    }
    // Directory order is unspecified, so sorting also makes the choice repeatable. The comparison
    // is by character, descending: a name ending in "2025" comes before the same name ending in
    // "2024".
    std::stable_sort(names.begin(), names.end(), std::greater<>());
    return names;
}

} // namespace

std::optional<std::filesystem::path> resolveSendTarget(NativeEditorDestination destination,
                                                       const Workspace& workspace,
                                                       const std::vector<std::filesystem::path>& roots) {
    const bool afterEffects = destination == NativeEditorDestination::afterEffects;
    if (!afterEffects && destination != NativeEditorDestination::premiere) {
        return installedApplicationURL(destination, workspace);
    }
    const SpotTarget& target = afterEffects ? SpotTarget::afterEffects() : SpotTarget::premiere();

    // A running editor decides; one without a location sends the search on, not to the next one.
    for (const RunningApplication& application : workspace.runningApplications()) {
        // An empty name is passed as no name, so the matcher does not have to treat an empty
        // string as a title.
        const std::optional<std::string> name =
            application.localizedName.empty() ? std::nullopt : std::optional(application.localizedName);
        if (target.isProcess && target.isProcess(name, application.bundleIdentifier)) {
            if (application.location) {
                return application.location;
            }
            break;
        }
    }

    // Tried in this order; the first identifier the workspace can locate wins.
    const std::vector<std::string> identifiers =
        afterEffects
            ? std::vector<std::string>{"com.adobe.AfterEffects.application", "com.adobe.AfterEffects"}
            : std::vector<std::string>{"com.adobe.PremierePro"};
    for (const std::string& identifier : identifiers) {
        if (auto location = workspace.applicationForBundleIdentifier(identifier)) {
            return location;
        }
    }

    const std::string prefix = afterEffects ? "Adobe After Effects" : "Adobe Premiere Pro";
    for (const std::filesystem::path& root : roots) {
        for (const std::string& name : matchingEntries(root, prefix)) {
            const std::filesystem::path entry = root / name;
            // The entry is either the application itself or a folder holding one of the same name:
            // "Adobe After Effects 2025" leads to "Adobe After Effects 2025/Adobe After Effects
            // 2025.app".
            const std::filesystem::path candidate =
                entry.extension() == ".app" ? entry : entry / (name + ".app");
            std::error_code error;
            // A matching name alone is not enough. With the error code a failed check yields false
            // instead of throwing, and the next lower name is tried.
            if (std::filesystem::is_regular_file(candidate / "Contents" / "Info.plist", error)) {
                return candidate;
            }
        }
    }
    return std::nullopt;
}

} // namespace zav
