#pragma once

#include "model/NativeEditorDestination.h"

#include <filesystem>
#include <optional>
#include <vector>

// Where the editor a send button names is installed, so that the button can show the application's
// own icon. Main thread; blocks while it looks (workspace queries and two folder listings at most).
namespace zav {

class Workspace;

// "/Applications", then "Applications" in the home folder.
std::vector<std::filesystem::path> defaultApplicationRoots();

// Final Cut Pro, CapCut and DaVinci Resolve: their installed application, nothing else. After Effects
// and Premiere Pro: the first running application that the editor's script target recognises decides
// (its location, else on to the next steps); then the editor's known bundle identifiers; then the
// entries of each root in turn whose names begin with the editor's product name, newest name first,
// the first holding an application with "Contents/Info.plist". None when nothing is found.
std::optional<std::filesystem::path>
resolveSendTarget(NativeEditorDestination destination, const Workspace& workspace,
                  const std::vector<std::filesystem::path>& roots = defaultApplicationRoots());

} // namespace zav
