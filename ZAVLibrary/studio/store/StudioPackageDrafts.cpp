/*
 * Puts the mixes restored from a package ahead of the drafts already stored and writes the joined
 * list back to the model. The first function only builds the list and its count; the second
 * supplies the stored value and the destination, and writes only when something was added.
 */
#include "studio/store/StudioPackageDrafts.h"

#include "model/NativeLibraryModel.h"
#include "studio/store/StudioFolders.h"
#include "studio/store/StudioStoredTexts.h"

namespace zav {

StudioPackageDrafts studioDraftsWithPackage(const std::vector<StudioProjectEntry>& entries,
                                            const std::optional<std::filesystem::path>& studioFolder,
                                            const nlohmann::json* storedDrafts,
                                            const std::filesystem::path& destination) {
    StudioPackageDrafts result;
    for (const StudioMix& mix : StudioProjectEntry::restoreMixes(entries, studioFolder, destination)) {
        // A mix that cannot be encoded is left out and not counted.
        if (auto text = encodeStudioMixText(mix)) {
            result.drafts.push_back(std::move(*text));
        }
    }
    // Counted before the stored texts join the list: 2 restored and 5 stored give 7 drafts with
    // `added` 2.
    result.added = result.drafts.size();
    if (result.added == 0) {
        // The list is empty here, without the stored drafts, so a caller must check `added` before
        // saving it or it would wipe them.
        return result;
    }
    for (std::string& text : storedTextList(storedDrafts)) {
        result.drafts.push_back(std::move(text));
    }
    return result;
}

std::size_t addPackageStudioDrafts(const std::vector<StudioProjectEntry>& entries,
                                   const std::optional<std::filesystem::path>& studioFolder,
                                   NativeLibraryModel& model,
                                   const std::optional<std::filesystem::path>& destination) {
    const std::string key(kStudioDraftsKey);
    StudioPackageDrafts added = studioDraftsWithPackage(entries, studioFolder, model.stateValue(key),
                                                        destination.value_or(studioRecordingsFolder()));
    if (added.added > 0) {
        model.setStateValue(key, textListValue(added.drafts));
    }
    return added.added;
}

} // namespace zav
