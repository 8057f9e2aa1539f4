#pragma once

#include "studio/viewcore/StudioRect.h"

// The colour swatch of a layer menu's colour entries: a 12-point image holding a filled circle. Pure.
namespace zav {

inline constexpr double kStudioSwatchSide = 12;

// The image's rectangle at `x`, `y`.
inline StudioRect studioSwatchImage(double x = 0, double y = 0) {
    return {x, y, kStudioSwatchSide, kStudioSwatchSide};
}

// The circle inscribed in `image` inset by 1 point on every side.
inline StudioRect studioSwatchOval(const StudioRect& image) {
    return image.insetBy(1, 1);
}

} // namespace zav
