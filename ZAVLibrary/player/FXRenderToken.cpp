/*
 * Names a rendered edit by hashing one string that joins the source's path and attributes, the
 * settings' JSON and the region. The audio itself is never opened, so naming an edit costs the
 * same for a short or a long source.
 */
#include "player/FXRenderToken.h"

#include "platform/Sha256.h"
#include "storage/files/FormatBridge.h"

#include <sys/stat.h>

#include <ctime>

namespace zav {

std::string fxSettingsTokenJSON(const NativeFXSettings& settings) {
    return fxSettingsJSONText(settings, true).value_or("");
}

std::string fxRenderToken(const std::filesystem::path& source, const NativeFXSettings& settings,
                          const std::optional<SoundRegion>& region) {
    std::string text = "native-fx-v2:" + source.string();
    struct stat info {};
    std::tm date{};
    // Size and date go in together or not at all: a failed date conversion drops the size too.
    if (::stat(source.c_str(), &info) == 0 && ::gmtime_r(&info.st_mtim.tv_sec, &date) != nullptr) {
        char stamp[64];
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S +0000", &date);
        text += "Optional(" + std::to_string(static_cast<long long>(info.st_size)) + ")";
        text += "Optional(" + std::string(stamp) + ")";
    } else {
        text += "nilnil";
    }
    text += fxSettingsTokenJSON(settings);
    if (region) {
        text += "Optional(ClosedRange(" + FormatBridge::cacheSecondsText(region->lower) + "..." +
                FormatBridge::cacheSecondsText(region->upper) + "))";
    } else {
        text += "nil";
    }
    return hexEncodeDigest(sha256(text));
}

} // namespace zav
