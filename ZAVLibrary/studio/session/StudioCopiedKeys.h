#pragma once

#include "composition/model/StudioKey.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zav {

// The desktop's clipboard as Studio uses it: data of one private type. The page implements it on the
// window system's clipboard; tests keep it in memory. Main thread only.
class StudioPasteboard {
public:
    virtual ~StudioPasteboard() = default;
    // Clears the clipboard and puts `data` on it under `type` alone.
    virtual void write(std::string_view type, const std::string& data) = 0;
    // The data under `type`; none when the clipboard holds none.
    virtual std::optional<std::string> read(std::string_view type) const = 0;
};

// The pitch and loudness curves of a sound as they travel on the clipboard: {"pitch": [keys], "loud":
// [keys]}, each key in its stored form. Positions are fractions of the sound's length, so the curves fit
// any sound they are pasted onto.
struct StudioCopiedKeys {
    static constexpr std::string_view kPasteboardType = "application/x-com.zavlib.studio.keys";
    // A clipboard document larger than this is not read: two full curves take well under 200 kB.
    static constexpr std::size_t kLargestDocument = 1024 * 1024;

    std::vector<StudioKey> pitch;
    std::vector<StudioKey> loud;

    friend bool operator==(const StudioCopiedKeys&, const StudioCopiedKeys&) = default;

    nlohmann::ordered_json toJson() const;
    std::string text() const;
    // Both members are required and every key must read, with its position and value within 0…1 and at
    // most kStudioMaxCurveKeys keys a curve; keys out of time order are put in order. None otherwise,
    // and for text that is too large, too deep or not JSON.
    static std::optional<StudioCopiedKeys> fromText(std::string_view text);
};

} // namespace zav
