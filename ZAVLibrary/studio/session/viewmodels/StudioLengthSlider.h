#pragma once

#include <optional>
#include <string_view>
#include <vector>

// The Length slider of the inspector: a logarithmic scale from 20 ms to the longest length the layer
// allows, typed lengths in seconds or (in frame units) seconds and frames, the rounding every change goes
// through and the slider's tick marks. `rate` is frames per second, or none for seconds (a rate that is
// not positive and finite counts as seconds). Pure; any thread.
namespace zav::StudioLengthSlider {

inline constexpr double kShortest = 0.02;
inline constexpr double kLeastTop = 0.0202;

// The scale: position p ↔ 0.02 × (top / 0.02)^p with top = max(longest, 0.0202).
double secondsAt(double position, double longest);
double positionOf(double seconds, double longest);

// A typed length in seconds, clamped to 0.02 … `longest`; none when the text is refused. In frame units
// "s:f" (a final "f" allowed, parts that are not numbers skipped) is seconds and frames and a plain
// number, with a fraction or without, counts frames; a number ending in "s" is seconds; in seconds units
// a plain number is seconds and ":" is refused.
std::optional<double> parse(std::string_view text, std::optional<double> rate, double longest);

// A length as a change stores it: to 0.01 s below 1 s and to 0.1 s above in seconds units, to whole
// frames (at least 0.02 s) in frame units.
double rounded(double seconds, std::optional<double> rate);

// The tick marks for a scale up to `longest`: 0.05, 0.1, 0.25, 0.5, 1, 2, 5, 10 and 20 s in seconds
// units; one, two, six and twelve frames, then 1, 2, 5, 10 and 20 s in frame units; only those above
// 0.02 s and below `longest`, as slider positions.
std::vector<double> ticks(std::optional<double> rate, double longest);

} // namespace zav::StudioLengthSlider
