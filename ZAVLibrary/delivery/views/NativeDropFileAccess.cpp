/*
 * Takes a folder's access at construction, storing the folder and its scope only if access is
 * granted.
 */
#include "delivery/views/NativeDropFileAccess.h"

namespace zav {

NativeDropFileAccess::NativeDropFileAccess(const std::optional<std::filesystem::path>& folder,
                                           FolderAccess& access) {
    if (folder && access.startAccessing(*folder)) {
        root_ = *folder;
        scope_ = FolderAccessScope(access, *folder);
    }
}

} // namespace zav
