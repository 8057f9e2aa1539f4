/*
 * Builds the paths of two Studio folders, each under a different parent, without touching the
 * disk.
 */
#include "composition/store/StudioFolders.h"

#include "storage/app/ApplicationFolders.h"

namespace zav {

std::filesystem::path studioRecordingsFolder() {
    return applicationFolder() / "Studio recordings";
}

std::filesystem::path studioVideosFolder() {
    return applicationSupportFolder() / "Studio Videos";
}

} // namespace zav
