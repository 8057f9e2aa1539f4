#pragma once

#include "model/NativeFXSettings.h"
#include "model/PreviewRequest.h"

#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

// The small shared pieces of sending an edited sound: its description, the edit parameters handed to
// Adobe scripts, the user's choice between adjustable and finished edits, and the file types editors
// take as they are. Pure functions; numbers are always written with a point, whatever the locale.
namespace zav {

// The short text of an edit, its phrases joined by " · ": the region ("1.50–3.25 s"), pitch ("−2 st"),
// "reversed", "mono", "channels swapped", "fades", "normalized -1 dB", gain ("+3.0 dB"), "1.25× speed",
// "low cut 80 Hz", "high cut 12.0 kHz", "hall room", "echo 0.25 s", each only when it applies. Empty when
// nothing does. Fade length, room mix and echo feedback never appear.
std::string describeEdit(const NativeFXSettings& settings, const std::optional<SoundRegion>& region);

// The edit parameters an After Effects or Premiere Pro script applies to a sound's own file.
struct NativeAdobeEdit {
    double start = 0;          // seconds into the source
    std::optional<double> end; // none: to the end of the file
    double speed = 1;          // playback rate (pitch is tape-style)
    bool reverse = false;
    double gainDb = 0;
    double fade = 0; // seconds of fade in and of fade out; 0 for none

    friend bool operator==(const NativeAdobeEdit&, const NativeAdobeEdit&) = default;

    // One line: {"start": 0.000000, "end": null, "speed": 1.000000, "reverse": false, "gain": -3.000000,
    // "fade": 0.010000}, numbers with six decimals. A value that is not finite is written as "no change":
    // start 0, end null (to the end of the file), speed 1, gain 0, fade 0.
    std::string editJSON() const;
};

// Whether edited sounds reach editors as the sound's own file with adjustable parameters, or as newly
// rendered files. Stored under "native:edit-sending" as "adjustable" or "finished".
enum class NativeEditSending { adjustable, finished };

std::string_view toString(NativeEditSending choice);

// "finished" only for exactly that text; every other value, and none, is `adjustable`.
NativeEditSending editSendingFromState(const nlohmann::json& state);

inline constexpr std::string_view kEditSendingKey = "native:edit-sending";

// The extensions (lower case) of files handed to an editor without conversion.
inline constexpr std::array<std::string_view, 9> kEditorReadyExtensions = {
    "wav", "wave", "aif", "aiff", "mp3", "m4a", "aac", "mp4", "mov"};

// Whether `extension` (without the dot, any case) is one of those.
bool isEditorReadyExtension(std::string_view extension);

} // namespace zav
