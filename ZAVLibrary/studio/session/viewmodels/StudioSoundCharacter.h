#pragma once

#include "composition/model/StudioLayer.h"
#include "composition/model/StudioMix.h"
#include "composition/model/StudioSound.h"
#include "studio/viewcore/StudioMenuModel.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The inspector's discrete sound controls and texts as plain values: the Texture segments, the Look menu,
// the six variation tiles, the empty state and the one-line technical summary. Pure; any thread.
namespace zav {

// The character a Texture segment sets ("Pure", "Retro", "Buzzy", "Airy"); none outside 0…3.
std::optional<StudioSound::Character> studioTextureCharacter(std::size_t segment);
// The segment showing a character.
std::size_t studioTextureSegment(StudioSound::Character character);

// Every look in its order ("Original", "Radio", … "Far away", "Hall"); the one of `current` checked
// ("Original" when nothing is selected). Choosing one runs `choose` with it.
StudioMenuModel studioLookMenu(std::optional<StudioSound::Look> current,
                               const std::function<void(StudioSound::Look)>& choose);

// One tile of the variation strip.
struct StudioVariationTile {
    std::string title; // "Variation 3"
    std::string tip;   // "Use Variation 3"
    StudioSound sound;
};
inline constexpr std::size_t kStudioVariationCount = 6;
// The six variants of `sound` drawn from one `seed`, as tiles in their order.
std::vector<StudioVariationTile> studioVariationTiles(const StudioSound& sound, std::uint64_t seed);

// ---- The inspector with nothing selected

inline constexpr const char* kStudioInspectorEmptyText = "Select a layer to shape it.";
// The canvas's sound then: the default sound lasting the mix's audible end, at least 0.05 s.
StudioSound studioOverviewSound(const StudioMix& mix);

// The technical summary of `sound` (the default sound when none): a recording's pitch in semitones, else
// its frequencies and peak time; its key counts; its length in the units (`rate` frames per second, or
// none for seconds) and the file format. "424 Hz → 1595 Hz · peak at 100 ms · 3 pitch keys · 2 loudness
// keys · 0.50 s · 48 kHz · 24-bit stereo".
std::string studioOutputSummary(const std::optional<StudioSound>& sound, std::optional<double> rate);

} // namespace zav
