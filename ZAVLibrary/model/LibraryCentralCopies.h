#pragma once

#include "maintenance/MaintenanceServices.h"

#include <filesystem>
#include <vector>

namespace zav {

class LibraryLoading;
class LibraryModelContext;

// Making a central library folder the library's source after a transfer, without losing what the user
// attached to the sounds. A sound's id is the hash of its path relative to the source folder, so every
// reference under an old id (project cues, display names, pools, tags, favourites, recent sounds, marks of
// generated voices) is carried over to the id the same sound has in the central folder.
//
// All or nothing up to the switch: every check that can fail (the bookmark, the receipts' copies, the
// project cues, the projects file) comes before the first change. Containment is judged on real paths
// (links resolved), so a link inside either folder cannot make a copy look as if it were in place.
// Main thread only; one synchronous call.
class LibraryCentralCopies {
public:
    static constexpr const char* kOutsideDestination =
        "A central copy is outside the chosen destination. Library source kept.";
    static constexpr const char* kProjectSoundWithoutCopy =
        "A project sound has no verified central copy. Library source kept: ";
    static constexpr const char* kNoBookmark =
        "The central folder could not be opened as the library source. "
        "Library source kept.";
    static constexpr const char* kCentralLibraryKey = "native:central-library";
    static constexpr const char* kVoicesPool = "voices";

    LibraryCentralCopies(LibraryModelContext& model, LibraryLoading& loading,
                         const MaintenanceServices& maintenance);
    LibraryCentralCopies(const LibraryCentralCopies&) = delete;
    LibraryCentralCopies& operator=(const LibraryCentralCopies&) = delete;

    // Re-points every reference to the copies the receipts name, then makes `centralFolder` the source
    // and rescans. Without a source folder the central folder is simply taken. Throws `Failure` (or the
    // checks' and the projects file's errors) and then leaves everything as it was.
    void repointToCentralCopies(const std::filesystem::path& centralFolder,
                                const std::vector<SoundCentralization::Receipt>& receipts);

private:
    LibraryModelContext& model_;
    LibraryLoading& loading_;
    const MaintenanceServices& maintenance_;
};

} // namespace zav
