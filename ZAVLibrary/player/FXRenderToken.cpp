#include "player/FXRenderToken.h"

#include "platform/Sha256.h"
#include "storage/files/FormatBridge.h"

#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include <cmath>
#include <ctime>

namespace zav {

std::string fxSettingsTokenJSON(const NativeFXSettings& s) {
    for (const double number : {s.pitch, s.fadeMs, s.peakDb, s.gainDb, s.speed, s.lowCut, s.highCut,
                                s.roomMix, s.echoTime, s.echoFeedback}) {
        if (!std::isfinite(number)) {
            return "";
        }
    }
    nlohmann::json object = {{"pitch", s.pitch},  {"reverse", s.reverse}, {"channels", s.channels},
                             {"fade", s.fade},    {"fadeMs", s.fadeMs},   {"normalize", s.normalize},
                             {"peakDb", s.peakDb}};
    if (s.gainDb != 0) {
        object["gainDb"] = s.gainDb;
    }
    if (s.speed != 1) {
        object["speed"] = s.speed;
    }
    if (s.lowCut > 0) {
        object["lowCut"] = s.lowCut;
    }
    if (s.highCut > 0) {
        object["highCut"] = s.highCut;
    }
    if (s.room != "none") {
        object["room"] = s.room;
        object["roomMix"] = s.roomMix;
    }
    if (s.echo) {
        object["echo"] = true;
        object["echoTime"] = s.echoTime;
        object["echoFeedback"] = s.echoFeedback;
    }
    try {
        return object.dump(); // nlohmann's objects keep their keys sorted
    } catch (const nlohmann::json::exception&) {
        return ""; // texts that are not UTF-8
    }
}

std::string fxRenderToken(const std::filesystem::path& source, const NativeFXSettings& settings,
                          const std::optional<SoundRegion>& region) {
    std::string text = "native-fx-v2:" + source.string();
    struct stat info {};
    std::tm date{};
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
