#pragma once

#include <optional>
#include <string>
#include <vector>

// Times as Studio's views write them: seconds, or frames at a video's rate. Every Studio view, menu and
// message that shows a time formats it here. Pure and safe from any thread; numbers always use a point,
// whatever the locale.
namespace zav {

class StudioTimeUnits {
public:
    // Seconds (the default), or frames at `rate` frames per second.
    StudioTimeUnits() = default;
    static StudioTimeUnits seconds() { return {}; }
    static StudioTimeUnits frames(double rate) { return StudioTimeUnits(rate); }

    bool isFrames() const { return rate_.has_value(); }
    // The frame rate of `frames`; none for `seconds`.
    std::optional<double> rate() const { return rate_; }

    // The units the units menu offers, in its order: seconds, then frames at 24000/1001, 24, 25,
    // 30000/1001, 30 and 60.
    static const std::vector<StudioTimeUnits>& choices();

    // "Seconds"; for frames the rate and " fps": a rate within 0.0001 of a whole number as that number
    // ("25 fps"), any other with three decimals less its trailing zeros ("23.976 fps", "29.97 fps"). A rate
    // that is not finite formats times in seconds and is labelled "Seconds".
    std::string label() const;

    // `time` in these units (see the static form).
    std::string formatTime(double time, bool fixedPrecision) const;

    // Without a rate: "2.50 s" below 10 s with fixed precision ("2.5 s", the time rounded to hundredths
    // and written shortest, without it), "12.3 s" from 10 s. With a rate: whole seconds of frames, ":",
    // and the frame within the second as two digits and "f" (1.5 s at 24 gives "1:12f"); the frame is the
    // time times the rate rounded to the nearest, a second has the rate rounded to a whole number, at
    // least 1, frames; a time that is not finite "–". A rate that is not finite, or a frame count too
    // large to hold, writes seconds.
    static std::string formatTime(bool fixedPrecision, std::optional<double> rate, double seconds);

    // Both seconds, or both frames at exactly the same rate.
    friend bool operator==(const StudioTimeUnits&, const StudioTimeUnits&) = default;

private:
    explicit StudioTimeUnits(double rate)
        : rate_(rate) {}

    std::optional<double> rate_;
};

// The frame rate a measured rate stands for: within 0.005 of 24000/1001, 30000/1001 or 60000/1001 that
// rate exactly, within 0.005 of a whole number that number, else the rate as it is. None unless the rate
// is positive and finite.
std::optional<double> snapFrameRate(double rate);

} // namespace zav
