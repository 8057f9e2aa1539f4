#pragma once

// Small helpers shared by the engine's own sources; not part of its interface.

#include "composition/engine/StudioRenderer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numbers>

namespace zav {

// The one rate the engine renders, filters and mixes at.
inline constexpr double kRate = StudioRenderer::kSampleRate;

// One turn, in radians.
inline constexpr double kTwoPi = 2.0 * std::numbers::pi;

// The frames both channels of `output` hold.
inline std::size_t frameCount(const StudioRenderer::Output& output) {
    return std::min(output.left.size(), output.right.size());
}

// `value` held within the range of a 32-bit integer.
inline std::int32_t toInt32(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

} // namespace zav
