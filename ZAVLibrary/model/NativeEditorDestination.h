#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace zav {

// The video editors a sound can be sent to, in the order the settings list them.
enum class NativeEditorDestination { afterEffects, premiere, finalCut, capCut, resolve };

inline constexpr std::array<NativeEditorDestination, 5> kEditorDestinations = {
    NativeEditorDestination::afterEffects, NativeEditorDestination::premiere,
    NativeEditorDestination::finalCut, NativeEditorDestination::capCut, NativeEditorDestination::resolve};

// The stored text: "after-effects", "premiere", "final-cut", "capcut" or "resolve".
std::string_view toString(NativeEditorDestination destination);

// The destination a stored text names; none for any other text (compared exactly).
std::optional<NativeEditorDestination> editorDestinationFromString(std::string_view text);

// The editor's name as the user knows it ("After Effects", "Premiere Pro", …).
std::string_view displayName(NativeEditorDestination destination);

// Final Cut Pro and DaVinci Resolve take sounds through a handoff window rather than Direct Drop.
bool usesHandoffWindow(NativeEditorDestination destination);

} // namespace zav
