/*
 * Merges a package's Studio sounds into the stored drafts by reading the list, letting
 * studioDraftsWithPackage build the new one and writing that back whole.
 */
#include "studio/session/StudioPackageSounds.h"

#include "composition/store/StudioFolders.h"
#include "composition/store/StudioPackageDrafts.h"
#include "composition/store/StudioStoredTexts.h"
#include "studio/session/StudioLibraryPort.h"

#include <string>

namespace zav {

int addPackageSoundsToDrafts(const std::vector<StudioProjectEntry>& entries,
                             const std::optional<std::filesystem::path>& studioFolder,
                             StudioLibraryPort& library,
                             const std::optional<std::filesystem::path>& recordings) {
    const std::string key(kStudioDraftsKey);
    // The new list is built from the value read here, so a change to the stored drafts between
    // this read and the write below would be lost.
    StudioPackageDrafts added = studioDraftsWithPackage(entries, studioFolder, library.stateValue(key),
                                                        recordings.value_or(studioRecordingsFolder()));
    if (added.added == 0) {
        return 0;
    }
    library.setStateValue(key, textListValue(added.drafts));
    return static_cast<int>(added.added);
}

} // namespace zav
