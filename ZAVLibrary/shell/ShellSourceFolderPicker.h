#pragma once

#include "storage/library/SourceFolderPicker.h"

#include <filesystem>
#include <optional>
#include <string>

// The source-folder panel of the running application: the desktop's folder dialog through the shell's
// prompts (so tests answer it from a script), over the active window. A choice that cannot be a library
// is turned down with a sentence saying why, and the whole home folder is used only once the person
// confirms it. Main thread only.
namespace zav {

class ShellSourceFolderPicker final : public SourceFolderPicker {
public:
    std::optional<std::filesystem::path> runModal(const FolderPanelRequest& request) override;

    // Why `folder` cannot be the source folder (not there, not a folder, not readable), or none when
    // it can. Any thread.
    static std::optional<std::string> refusal(const std::filesystem::path& folder);
};

} // namespace zav
