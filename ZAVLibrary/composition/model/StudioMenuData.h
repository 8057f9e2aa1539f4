#pragma once

#include "composition/model/StudioKind.h"

#include <cstddef>
#include <string>
#include <vector>

// What some of the editor's menus and controls show, as plain data for the page to build them from.
namespace zav {

// One section of the Sound Preset submenu: its title and its kinds in catalogue order.
struct StudioPresetMenuSection {
    StudioKind::Section section = StudioKind::Section::presets;
    std::string title;
    std::vector<StudioKind> kinds;
};

// The Sound Preset submenu: one entry per catalogue section in section order (Motion presets first,
// Games last), sections without kinds left out.
std::vector<StudioPresetMenuSection> soundPresetMenu();

// The n + 1 tick positions k ÷ n (k = 0 … n) along a slider's track: 12 for Tempo, 3 for Bars, 24 for
// Pitch. None for n of 0.
std::vector<double> evenTicks(std::size_t n);

// The labels of the Texture control, in the order of the four characters: "Pure", "Retro", "Buzzy",
// "Airy".
std::vector<std::string> textureNames();

} // namespace zav
