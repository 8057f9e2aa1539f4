#pragma once

#include <optional>
#include <string>

// Times as Studio's views write them: seconds, or frames at a video's rate. Pure and safe from any
// thread; numbers always use a point, whatever the locale.
namespace zav {

struct StudioTimeUnits {
    // Without a rate: "2.50 s" below 10 s with fixed precision ("2.5 s", the time rounded to hundredths
    // and written shortest, without it), "12.3 s" from 10 s. With a rate: whole seconds of frames, ":",
    // and the frame within the second as two digits and "f" (1.5 s at 24 gives "1:12f"); the frame is the
    // time times the rate rounded to the nearest, a second has the rate rounded to a whole number, at
    // least 1, frames. A rate that is not finite, or a frame count too large to hold, writes seconds.
    static std::string formatTime(bool fixedPrecision, std::optional<double> rate, double seconds);
};

// The frame rate a measured rate stands for: within 0.005 of 24000/1001, 30000/1001 or 60000/1001 that
// rate exactly, within 0.005 of a whole number that number, else the rate as it is. None unless the rate
// is positive and finite.
std::optional<double> snapFrameRate(double rate);

} // namespace zav
