#pragma once

#include "composition/engine/StudioRenderer.h"
#include "composition/model/StudioKind.h"
#include "composition/model/StudioSound.h"

#include <cstddef>
#include <optional>
#include <string_view>

// Small renders the Studio page previews with, and the fit of its timeline above the notes panel. Pure;
// any thread.
namespace zav {

// The sound an instrument tile previews: four notes at 0, 0.25, 0.5 and 0.75 s of velocity 96 in a 2 s
// sound; a kit plays 36, 42, 38, 42 for 0.2 s each, any other instrument 60, 64, 67, 72 for 1.2 s each.
StudioSound instrumentPreviewSound(std::string_view instrumentID);

// What a block or preset tile plays and draws: a kind with a recipe renders each recipe layer (shaped at
// 2 bars and 120 BPM, through its chain when it has processing) and sums them at their offsets and levels,
// muted ones too; any other kind renders its sound.
StudioRenderer::Output renderKindPreview(const StudioKind& kind);

// Where the timeline area's divider goes once the notes panel shows: the lanes' height, 36 points per
// layer (at least one) and 40 more, but at most the area's height less 180 (and not below 0). None while
// the area has no height.
std::optional<double> fitTimelineArea(double areaHeight, std::size_t layerCount);

} // namespace zav
