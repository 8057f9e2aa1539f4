#include "composition/store/StudioPackageDrafts.h"

#include "composition/model/StudioLimits.h"
#include "composition/store/StudioStoredTexts.h"

namespace zav {

StudioPackageDrafts studioDraftsWithPackage(const std::vector<StudioProjectEntry>& entries,
                                            const std::optional<std::filesystem::path>& studioFolder,
                                            const nlohmann::json* storedDrafts,
                                            const std::filesystem::path& destination) {
    StudioPackageDrafts result;
    for (StudioMix& mix : StudioProjectEntry::restoreMixes(entries, studioFolder, destination)) {
        // A sound past the cap could never be read back from the list.
        if (mix.layers.size() > kStudioMaxLayers) {
            continue;
        }
        // The reference video named a file on the machine that made the package.
        mix.video.reset();
        if (auto text = encodeStudioMixText(mix)) {
            result.drafts.push_back(std::move(*text));
        }
    }
    result.added = result.drafts.size();
    if (result.added == 0) {
        return result;
    }
    for (std::string& text : storedTextList(storedDrafts)) {
        result.drafts.push_back(std::move(text));
    }
    return result;
}

} // namespace zav
