#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace zav {

// What the source-folder panel shows and allows.
struct FolderPanelRequest {
    std::string title;
    std::string message;
    bool canChooseDirectories = true;
    bool canChooseFiles = false;
    bool allowsMultipleSelection = false;
};

// The modal folder panel through which the user chooses the source folder. The desktop implements it
// (a dialog in the application's own appearance, its background painted with the window colour);
// tests answer with a folder or with none. Called on the main thread; blocks until the user answers.
class SourceFolderPicker {
public:
    virtual ~SourceFolderPicker() = default;

    // The chosen folder, or none when the user cancelled.
    virtual std::optional<std::filesystem::path> runModal(const FolderPanelRequest& request) = 0;
};

} // namespace zav
