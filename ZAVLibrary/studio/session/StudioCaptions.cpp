/*
 * Derives what the Studio page shows from mixes and sounds: layer colours, captions, a section and
 * a slider position. Nothing is kept between calls, and the numeric routines catch NaN and
 * infinite input before it reaches an integer conversion or the result.
 */
#include "studio/session/StudioCaptions.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace zav {

void assignLayerColours(std::vector<StudioLayer>& layers) {
    for (std::size_t index = 0; index < layers.size(); ++index) {
        if (layers[index].colour) {
            continue;
        }
        // Collected afresh for each uncoloured layer: with colours 0, none, 2, none, the second
        // layer gets 1 and the fourth gets 3.
        std::set<std::int64_t> used;
        for (const StudioLayer& layer : layers) {
            if (layer.colour) {
                used.insert(*layer.colour);
            }
        }
        std::int64_t colour = static_cast<std::int64_t>(index) % kStudioLayerPaletteCount;
        for (std::int64_t candidate = 0; candidate < kStudioLayerPaletteCount; ++candidate) {
            if (!used.contains(candidate)) {
                colour = candidate;
                break;
            }
        }
        layers[index].colour = colour;
    }
}

std::string panCaption(double position) {
    const double p = 2 * position - 1;
    // Written as a negation so that NaN, which fails every comparison, also reads "Centre".
    if (!(std::abs(p) >= 0.02)) {
        return "Centre";
    }
    // The cap keeps an infinite or huge position within the range of the integer.
    const auto percent = static_cast<long long>(std::round(std::min(std::abs(p), 1e6) * 100));
    return (p < 0 ? "L " : "R ") + std::to_string(percent);
}

std::string loudnessTargetName(double lufs) {
    // A target that isn't finite counts as 0, and the clamp keeps the cast in range; -13.6 rounds
    // to -14 and reads "Streaming".
    const double rounded = std::isfinite(lufs) ? std::round(std::clamp(lufs, -1e9, 1e9)) : 0.0;
    const auto value = static_cast<long long>(rounded);
    if (value == -23) {
        return "Broadcast";
    }
    if (value == -16) {
        return "Voice";
    }
    if (value == -14) {
        return "Streaming";
    }
    std::string text = std::to_string(value) + " LUFS";
    if (text.starts_with('-')) {
        text.replace(0, 1, "\u2212");
    }
    return text;
}

StudioKind::Section studioMixSection(const StudioMix& mix) {
    for (const StudioLayer& layer : mix.layers) {
        if (layer.sound.kind == "recording") {
            continue;
        }
        const auto kind = StudioKind::lookup(layer.sound.kind);
        // The first layer that isn't a recording decides, even when its kind is unknown; later
        // layers aren't consulted.
        return kind ? kind->section : StudioKind::Section::interface;
    }
    return StudioKind::Section::interface;
}

double macroPosition(std::span<const StudioMacroTerm> terms, const StudioSound& current,
                     const StudioSound& base) {
    if (terms.empty()) {
        return 0.5;
    }
    double sum = 0;
    for (const auto& [field, span] : terms) {
        sum += (current.*field - base.*field) / span;
    }
    const double position = 0.5 + 0.5 * sum / static_cast<double>(terms.size());
    // std::clamp would pass NaN through, as from a zero change over a zero span, so it is caught
    // first. One term moved by half its span gives 0.5 + 0.25 = 0.75.
    return std::isnan(position) ? 0.5 : std::clamp(position, 0.0, 1.0);
}

} // namespace zav
