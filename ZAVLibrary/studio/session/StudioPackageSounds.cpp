#include "studio/session/StudioPackageSounds.h"

#include "studio/model/StudioCoding.h"
#include "studio/model/StudioLimits.h"
#include "studio/session/StudioLibraryPort.h"
#include "studio/session/StudioPageSession.h"
#include "studio/session/StudioSignalRoutines.h"

#include <nlohmann/json.hpp>

#include <string>

namespace zav {

int addPackageSoundsToDrafts(const std::vector<StudioProjectEntry>& entries,
                             const std::optional<std::filesystem::path>& studioFolder,
                             StudioLibraryPort& library,
                             const std::optional<std::filesystem::path>& recordings) {
    const std::filesystem::path destination = recordings.value_or(studioRecordingsFolder());
    std::vector<StudioMix> mixes = StudioProjectEntry::restoreMixes(entries, studioFolder, destination);
    nlohmann::json stored = nlohmann::json::array();
    for (StudioMix& mix : mixes) {
        // A sound past the cap could never be read back from the list.
        if (mix.layers.size() > kStudioMaxLayers) {
            continue;
        }
        // The reference video named a file on the machine that made the package.
        mix.video.reset();
        try {
            stored.push_back(studioJsonText(mix.toJson(), StudioJsonStyle::compact, false));
        } catch (const nlohmann::json::exception&) {
            continue; // a value JSON cannot hold
        }
    }
    if (stored.empty()) {
        return 0;
    }
    const int added = static_cast<int>(stored.size());
    const std::string key(StudioPageSession::kDraftsKey);
    if (const nlohmann::json* existing = library.stateValue(key);
        existing != nullptr && existing->is_array()) {
        for (const nlohmann::json& text : *existing) {
            stored.push_back(text);
        }
    }
    library.setStateValue(key, std::move(stored));
    return added;
}

} // namespace zav
