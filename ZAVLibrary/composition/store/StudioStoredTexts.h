#pragma once

#include "composition/model/StudioDate.h"
#include "composition/model/StudioMix.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zav {

// The state keys of Studio's stored sounds.
inline constexpr std::string_view kStudioDraftsKey = "native:studio-drafts";     // texts of StudioMix
inline constexpr std::string_view kStudioRecentKey = "native:studio-recent";     // the older list, read only
inline constexpr std::string_view kStudioRecoveryKey = "native:studio-recovery"; // texts of StudioRecovered
inline constexpr std::string_view kStudioUntitledNamesKey = "native:studio-untitled-names"; // the pass ran

// Limits of the written lists; entries that do not read are kept after them.
inline constexpr std::size_t kStudioDraftsLimit = 120;
inline constexpr std::size_t kStudioRecoveryLimit = 60;
// How long a sound waits in recovery: 15 days of 86,400 s.
inline constexpr double kStudioRecoveryKeptSeconds = 1296000;

// A sound removed from the drafts or closed without saving, and when that was.
struct StudioRecovered {
    StudioMix mix;
    StudioDate closed; // "closed": seconds since 1 January 2001

    friend bool operator==(const StudioRecovered&, const StudioRecovered&) = default;

    // {"mix": …, "closed": …}.
    nlohmann::ordered_json toJson() const;
    // Both keys required; `closed` a finite number. Throws StudioDecodeError.
    static StudioRecovered fromJson(const nlohmann::json& value);
};

// A stored list: the texts of an array of strings. Absent, or anything but an array whose every element
// is a string, reads as empty.
std::vector<std::string> storedTextList(const nlohmann::json* value);
// True when `value` is exactly that list of texts (an absent value equals an empty list); copies nothing.
bool storedTextListEquals(const nlohmann::json* value, const std::vector<std::string>& texts);
bool storedTextListEquals(const nlohmann::json* value, const std::vector<std::shared_ptr<const std::string>>& texts);
nlohmann::json textListValue(const std::vector<std::string>& texts);
nlohmann::json textListValue(const std::vector<std::shared_ptr<const std::string>>& texts);

// Entry texts: compact JSON in field order. None when the text could not be read back (larger than a
// stored Studio document may be) or encoding failed.
std::optional<std::string> encodeStudioMixText(const StudioMix& mix);
std::optional<std::string> encodeRecoveredText(const StudioRecovered& entry);
// None for text that is not a sound (or an entry) of the stored form; never throws.
std::optional<StudioMix> decodeStudioMixText(std::string_view text);
std::optional<StudioRecovered> decodeRecoveredText(std::string_view text);

} // namespace zav
