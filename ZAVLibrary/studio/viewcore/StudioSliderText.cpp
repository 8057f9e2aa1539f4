/*
 * Turns slider positions into short labels, and for effect parameters into a real value first.
 * Non-finite positions count as 0 before any arithmetic. Whole numbers go through one rounding
 * helper, while fractional ones are written by std::to_chars, and nothing is kept between calls.
 */
#include "studio/viewcore/StudioSliderText.h"

#include "composition/model/StudioEffect.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace zav {
namespace {

double finiteOrZero(double value) {
    return std::isfinite(value) ? value : 0;
}

// Halves away from zero, as printf rounds "%.0f" of a value held exactly.
long long roundedWhole(double value) {
    // The clamp keeps the argument within what long long can hold, because std::llround has no
    // defined result beyond it.
    return std::llround(std::clamp(finiteOrZero(value), -1e15, 1e15));
}

std::string decimals(double value, int places) {
    std::array<char, 64> buffer{};
    const auto written =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, places);
    // std::to_chars writes no terminating zero, so the end of the text comes from the returned
    // pointer.
    return std::string(buffer.data(), written.ptr);
}

std::string shortest(double value) {
    std::array<char, 64> buffer{};
    const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                       std::chars_format::general, 6);
    return std::string(buffer.data(), written.ptr);
}

} // namespace

std::string percentSliderText(double value) {
    return std::to_string(roundedWhole(finiteOrZero(value) * 100)) + "%";
}

std::string secondsSliderText(double value) {
    const double v = std::clamp(finiteOrZero(value), 0.0, 1.0);
    const double seconds = static_cast<double>(roundedWhole(2 * v * v * 100)) / 100;
    // The seconds are already whole hundredths, so this catches exactly those rounded to zero:
    // 0.04 gives 0.32 hundredths and reads "Off", 0.06 gives 0.72 and reads "0.01 s".
    if (seconds < 0.005) {
        return "Off";
    }
    return decimals(seconds, 2) + " s";
}

std::string levelReductionSliderText(double value) {
    const double v = finiteOrZero(value);
    if (v < 0.005) {
        return "Off";
    }
    return "\u2212" + std::to_string(roundedWhole(v * 24)) + " dB";
}

std::string balanceSliderText(double value) {
    // The letter carries the sign, so the number is printed from the magnitude: 0.25 gives -0.5
    // and "L 50".
    const double side = 2 * finiteOrZero(value) - 1;
    if (std::fabs(side) < 0.02) {
        return "Centre";
    }
    return std::string(side < 0 ? "L " : "R ") + std::to_string(roundedWhole(std::fabs(side) * 100));
}

std::string tempoSliderText(double value) {
    return std::to_string(roundedWhole(finiteOrZero(value) * 120 + 60)) + " BPM";
}

std::string barsSliderText(double value) {
    // Halves round up here: 0.5 gives 1.5, then 2, and reads "3 bars".
    const long long bars = roundedWhole(finiteOrZero(value) * 3);
    if (bars == 0) {
        return "1 bar";
    }
    return std::to_string(bars + 1) + " bars";
}

std::string semitonesSliderText(double value) {
    const long long steps = roundedWhole((finiteOrZero(value) - 0.5) * 24);
    if (steps == 0) {
        return "0 st";
    }
    // Only the plus is added by hand, as std::to_string writes the minus itself: 0.25 gives "-6
    // st".
    return (steps > 0 ? "+" : "") + std::to_string(steps) + " st";
}

double parameterSliderValue(const StudioEffectParameter& parameter, double position) {
    const double p = std::clamp(finiteOrZero(position), 0.0, 1.0);
    const double lower = parameter.lower;
    const double upper = parameter.upper;
    // A logarithmic range must lie above 0 to have a ratio; any other falls back to a straight line.
    if (parameter.logarithmic && lower > 0 && upper > 0) {
        // Equal slider steps multiply by equal factors: from 100 to 10000, the middle gives 1000.
        return lower * std::pow(upper / lower, p);
    }
    return lower + p * (upper - lower);
}

std::string parameterSliderText(const StudioEffectParameter& parameter, double position) {
    const double value = parameterSliderValue(parameter, position);
    return parameter.format != nullptr ? parameter.format(value) : shortest(value);
}

} // namespace zav
