#include "search/AudioSearchModelFolder.h"

#include "platform/BundleInfo.h"

#include <system_error>

#ifndef ZAV_GENERATED_AUDIO_SEARCH_DIR
#define ZAV_GENERATED_AUDIO_SEARCH_DIR ""
#endif

namespace zav {

std::optional<std::filesystem::path> audioSearchModelFolder() {
    std::error_code error;
    const std::filesystem::path shipped = resourcesFolder() / "AudioSearch";
    if (std::filesystem::is_regular_file(shipped / "manifest.json", error)) {
        return shipped;
    }
    const std::filesystem::path generated = ZAV_GENERATED_AUDIO_SEARCH_DIR;
    if (!generated.empty() && std::filesystem::is_directory(generated, error)) {
        return generated;
    }
    return std::nullopt;
}

} // namespace zav
