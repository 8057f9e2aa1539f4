#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zav {

class StudioSession;

// The "Hit at" field: where the finished sound is loudest, shown and typed in the session's time units.
// The field's own closures are these functions over the session's `unitsRate` (frames per second, or
// none for seconds); a rate that is not positive and finite counts as seconds. Typing commits through
// `StudioSession::moveHit`; live drags change nothing.
namespace StudioHitField {

// In the units with fixed precision: "0.75 s", "12.3 s", or whole seconds of frames and the frame
// ("3:12f" at 24 frames per second).
std::string format(std::optional<double> rate, double seconds);

// A typed time, or none: "3:12f" and "3:12" as seconds and frames (at 30 per second in seconds units),
// "0.75s" as seconds, a plain number as frames in frame units and as seconds otherwise; a comma reads as a
// point. Only finite results count.
std::optional<double> parse(std::optional<double> rate, std::string_view text);

// One drag step: a frame, or 0.01 s.
double step(std::optional<double> rate);

} // namespace StudioHitField

// What the field shows: enabled exactly while a mixed sound with a hit exists, then its hit and the text
// read to assistive technology.
struct StudioHitFieldState {
    bool enabled = false;
    std::optional<double> value;    // seconds; none keeps the field's value
    std::string accessibilityValue; // the formatted value, empty without one

    friend bool operator==(const StudioHitFieldState&, const StudioHitFieldState&) = default;
};

StudioHitFieldState studioHitFieldState(const StudioSession& session);

} // namespace zav
