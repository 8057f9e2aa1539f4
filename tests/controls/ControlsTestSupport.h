#pragma once

#include "controls/motion/NativeMotionPolicy.h"

#include <limits>

// Values shared by the controls tests.
namespace zav::controls_test {

// A geometry input that is not a number.
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The motion of reduced-motion mode: a short cross-fade in place of movement.
inline const NativeMotionPolicy kCrossfade{NativeMotionPolicy::Mode::crossfade, 0.1, false};

} // namespace zav::controls_test
