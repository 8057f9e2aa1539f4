#pragma once

#include "platform/FolderBookmark.h"

#include <filesystem>
#include <optional>

// The library's source folder held open while an editor may still read sounds dragged out of it: access
// is started when the object is made and ends when it goes. Whoever holds the object holds the access;
// the handoff window's drag card keeps it for as long as the window is open. Main thread only.
namespace zav {

class NativeDropFileAccess {
public:
    // Starts access to `folder` through `access`; `root` is the folder only when access was granted.
    explicit NativeDropFileAccess(const std::optional<std::filesystem::path>& folder,
                                  FolderAccess& access = FolderAccess::system());
    NativeDropFileAccess(const NativeDropFileAccess&) = delete;
    NativeDropFileAccess& operator=(const NativeDropFileAccess&) = delete;

    // The folder whose access this object holds; none when none was taken.
    const std::optional<std::filesystem::path>& root() const { return root_; }

private:
    std::optional<std::filesystem::path> root_;
    FolderAccessScope scope_;
};

} // namespace zav
