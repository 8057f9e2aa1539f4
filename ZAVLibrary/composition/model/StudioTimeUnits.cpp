#include "composition/model/StudioTimeUnits.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <vector>

namespace zav {
namespace {

std::string fixed(double value, int decimals) {
    std::array<char, 400> buffer{};
    const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                       std::chars_format::fixed, decimals);
    return std::string(buffer.data(), written.ptr);
}

// printf's "%g": six significant digits, exponent form outside 1e-4 … 1e6, no trailing zeros.
std::string general(double value) {
    std::array<char, 64> buffer{};
    const auto written =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::general, 6);
    return std::string(buffer.data(), written.ptr);
}

// A whole number held in a double, written without a fraction.
std::string whole(double value) {
    return fixed(value == 0 ? 0.0 : value, 0);
}

std::string secondsText(bool fixedPrecision, double time) {
    if (time < 10) {
        if (fixedPrecision) {
            return fixed(time, 2) + " s";
        }
        return general(std::round(time * 100) / 100) + " s";
    }
    return fixed(time, 1) + " s";
}

} // namespace

std::string StudioTimeUnits::formatTime(bool fixedPrecision, std::optional<double> rate, double time) {
    if (!rate || !std::isfinite(*rate)) {
        return secondsText(fixedPrecision, time);
    }
    if (!std::isfinite(time)) {
        return "\u2013"; // en dash: no frame to show
    }
    const double frames = std::round(time * *rate);
    // Past 2^53 frames are no longer whole numbers; such a time is better read in seconds.
    if (!std::isfinite(frames) || std::fabs(frames) > 9007199254740992.0) {
        return secondsText(fixedPrecision, time);
    }
    const double perSecond = std::max(1.0, std::round(*rate));
    const double second = std::trunc(frames / perSecond);
    const double frame = frames - second * perSecond;
    const std::string frameText = whole(frame);
    // "%02d": at least two places, the sign counting as one.
    const std::string padding = frameText.size() < 2 ? "0" : "";
    return whole(second) + ":" + padding + frameText + "f";
}

const std::vector<StudioTimeUnits>& StudioTimeUnits::choices() {
    static const std::vector<StudioTimeUnits> units{
        seconds(), frames(24000.0 / 1001.0), frames(24),   frames(25),
        frames(30000.0 / 1001.0), frames(30), frames(60),
    };
    return units;
}

std::string StudioTimeUnits::label() const {
    if (!rate_ || !std::isfinite(*rate_)) {
        return "Seconds";
    }
    const double rate = *rate_;
    const double nearest = std::round(rate);
    if (std::fabs(rate - nearest) < 0.0001) {
        return whole(nearest) + " fps";
    }
    std::string text = fixed(rate, 3);
    while (!text.empty() && text.back() == '0') {
        text.pop_back();
    }
    // 24.0002 keeps no decimals once its zeros go; it reads "24 fps", not "24. fps".
    if (!text.empty() && text.back() == '.') {
        text.pop_back();
    }
    return text + " fps";
}

std::string StudioTimeUnits::formatTime(double time, bool fixedPrecision) const {
    return formatTime(fixedPrecision, rate_, time);
}

std::optional<double> snapFrameRate(double rate) {
    if (!std::isfinite(rate) || rate <= 0) {
        return std::nullopt;
    }
    for (const double standard : {24000.0 / 1001.0, 30000.0 / 1001.0, 60000.0 / 1001.0}) {
        if (std::fabs(rate - standard) <= 0.005) {
            return standard;
        }
    }
    const double nearest = std::round(rate);
    if (std::fabs(rate - nearest) <= 0.005) {
        return nearest;
    }
    return rate;
}

} // namespace zav
