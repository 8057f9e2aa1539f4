#pragma once

#include "voice/SpeechVoice.h"
#include "voice/VoiceStateKeys.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The four settings of a spoken voice line (voice, pace, pitch, room), their option tables and texts,
// stepping through them with the arrow keys, the menus of the four tiles and of the presets, and the
// stored voice form. Plain values and functions, no Qt; main thread only where they read the state.
namespace zav {

namespace QuickVoiceTables {

struct Pace {
    const char* label;
    double factor;
};
inline constexpr std::array<const char*, 4> kTileCaptions{"Voice", "Pace", "Pitch", "Room"};
inline constexpr std::array<Pace, 5> kPaces{
    {{"Much slower", 0.75}, {"Slower", 0.9}, {"Natural", 1.0}, {"Faster", 1.15}, {"Much faster", 1.3}}};
inline constexpr std::array<double, 7> kPitches{-6, -4, -2, 0, 2, 4, 6};

} // namespace QuickVoiceTables

// The stored keys this file reads and writes.
inline constexpr std::string_view kGeneratedVoicesKey = "native:generated-voices";

struct VoiceSettings {
    std::int32_t voice = 0;
    double speed = 1.0;
    double pitch = 0;
    std::string place = "dry";

    friend bool operator==(const VoiceSettings&, const VoiceSettings&) = default;
};

struct VoicePreset {
    std::string name;
    std::string summary;
    VoiceSettings settings;

    friend bool operator==(const VoicePreset&, const VoicePreset&) = default;
};

// Tile texts.
// The name of voice `number` in `voices`, else "Voice " and the number.
std::string voiceName(std::int32_t number, const std::vector<SpeechVoice>& voices);
// The label of the first pace within 0.02 of `speed`, else the value as "%.2f×".
std::string speedLabel(double speed);
// "Natural" below 0.05 semitones either way, else "%+.0f semitones".
std::string pitchText(double pitch);
// The name of the room with id `place`, else "No room".
std::string placeName(std::string_view place);
// The value texts of the four tiles, in tile order.
std::array<std::string, 4> tileValues(const VoiceSettings& settings, const std::vector<SpeechVoice>& voices);

// The settings Quick Voice starts with: those of the stored voice form (`form` may be null or of any
// kind), read as the state's typed readers read (a voice number must also fit in 32 bits, a pace or
// pitch be finite; anything else counts as absent), the voice falling back to the first voice of the
// list, then 0.
VoiceSettings restoredVoiceSettings(const nlohmann::json* form, const std::vector<SpeechVoice>& voices);

// The stored voice form with the four settings written into it and its other keys kept; a form that is
// missing or not a dictionary starts empty.
nlohmann::json savedVoiceForm(const nlohmann::json* form, const VoiceSettings& settings);

// One arrow-key step (+1 Down, -1 Up) on tile `tile`: voices wrap, the other tables stop at their ends.
// None when nothing changes because the voice list is empty (tile 0) or the tile is unknown.
std::optional<VoiceSettings> steppedVoiceSettings(const VoiceSettings& settings, int tile, int step,
                                                  const std::vector<SpeechVoice>& voices);
// The position the stepping starts from: the nearest pace or pitch (the earlier of two equally near).
std::size_t nearestPace(double speed);
std::size_t nearestPitch(double pitch);

// The presets in menu order: the stored form as "Last used", the catalogue's presets, the custom ones.
std::vector<VoicePreset> voicePresets(const nlohmann::json* form, const nlohmann::json* catalogPresets,
                                      const nlohmann::json* customPresets,
                                      const std::vector<SpeechVoice>& voices);

// An item of a tile menu or of the presets menu; choosing it applies `choice` (none does nothing).
struct VoiceMenuItem {
    std::string title;
    bool checked = false;
    bool mixed = false;
    std::optional<VoiceSettings> choice;
    std::vector<VoiceMenuItem> submenu;

    friend bool operator==(const VoiceMenuItem&, const VoiceMenuItem&) = default;
};

std::vector<VoiceMenuItem> tileMenu(int tile, const VoiceSettings& settings,
                                    const std::vector<SpeechVoice>& voices);
std::vector<VoiceMenuItem> presetsMenu(const std::vector<VoicePreset>& presets);

// The text spoken for `line` (already trimmed): its first 500 user-perceived characters, and whether
// the line was longer.
inline constexpr std::size_t kSpokenCharacterLimit = 500;
struct SpokenText {
    std::string text;
    bool cut = false;
};
SpokenText spokenText(std::string_view line);

} // namespace zav
