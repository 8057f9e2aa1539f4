/*
 * Maps a logarithmic slider to lengths in seconds and back, and reads, rounds and marks those
 * lengths. secondsAt and positionOf undo each other because both take the scale's upper end from
 * scaleTop, so they must be given the same longest length. Parsing, rounding and tick marks pass
 * the rate through usableLengthRate first, so an unusable rate selects seconds units in all three.
 */
#include "studio/session/viewmodels/StudioLengthSlider.h"

#include "platform/TextCase.h"
#include "platform/Utf8.h"
#include "studio/session/viewmodels/StudioTypedNumber.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace zav::StudioLengthSlider {
namespace {

std::optional<double> usableLengthRate(std::optional<double> rate) {
    return rate && std::isfinite(*rate) && *rate > 0 ? rate : std::nullopt;
}

double scaleTop(double longest) {
    // The floor keeps the ratio to kShortest above 1, so its logarithm, the divisor in positionOf,
    // stays above zero.
    return std::isfinite(longest) ? std::max(longest, kLeastTop) : kLeastTop;
}

std::optional<double> typedSeconds(std::string_view text, std::optional<double> rate) {
    if (text.find(':') != std::string_view::npos) {
        if (text.ends_with('f')) {
            text.remove_suffix(1);
        }
        if (!rate) {
            return std::nullopt;
        }
        std::vector<double> numbers;
        std::size_t start = 0;
        // Splits at each colon: at 24 frames per second "1:12f" gives 1 and 12, so 1 + 12 / 24 =
        // 1.5 s. The last part ends at the text's end, which moves start past the size and stops
        // the loop.
        while (start <= text.size()) {
            const std::size_t end = std::min(text.find(':', start), text.size());
            if (const auto number = readStudioTypedNumber(text.substr(start, end - start))) {
                numbers.push_back(*number);
            }
            start = end + 1;
        }
        if (numbers.size() != 2) {
            return std::nullopt;
        }
        return numbers[0] + numbers[1] / *rate;
    }
    if (text.ends_with('s')) {
        return readStudioTypedNumber(trimmedWhitespaceAndNewlines(text.substr(0, text.size() - 1)));
    }
    // A plain number counts frames in frame units ("2.5" is two and a half frames), else seconds.
    const auto number = readStudioTypedNumber(text);
    if (!number) {
        return std::nullopt;
    }
    return rate ? *number / *rate : *number;
}

} // namespace

double secondsAt(double position, double longest) {
    const double p = std::isfinite(position) ? position : 0.0;
    // Equal steps multiply the length equally: with 20 s as the longest, position 0.5 gives 0.02 ×
    // √1000, about 0.63 s.
    return kShortest * std::pow(scaleTop(longest) / kShortest, p);
}

double positionOf(double seconds, double longest) {
    // Written as a negation so that NaN is caught too.
    if (!(seconds > 0) || !std::isfinite(seconds)) {
        return 0;
    }
    return std::log(seconds / kShortest) / std::log(scaleTop(longest) / kShortest);
}

std::optional<double> parse(std::string_view text, std::optional<double> rate, double longest) {
    std::string lowered = lowercasedBytes(text);
    // Makes a decimal comma readable, so "2,5" is read as "2.5".
    std::replace(lowered.begin(), lowered.end(), ',', '.');
    const std::string trimmed = trimmedWhitespaceAndNewlines(lowered);
    const auto seconds = typedSeconds(trimmed, usableLengthRate(rate));
    if (!seconds || !std::isfinite(*seconds)) {
        return std::nullopt;
    }
    // The upper bound is raised to kShortest first, so a longest length under 0.02 still yields
    // 0.02.
    return std::min(std::max(*seconds, kShortest), std::max(longest, kShortest));
}

double rounded(double seconds, std::optional<double> rate) {
    if (!std::isfinite(seconds)) {
        return kShortest;
    }
    if (const auto r = usableLengthRate(rate)) {
        // At 24 frames per second 0.51 s is 12.24 frames, stored as 12 / 24 = 0.5 s.
        return std::max(std::round(seconds * *r) / *r, kShortest);
    }
    return seconds < 1 ? std::round(seconds * 100) / 100 : std::round(seconds * 10) / 10;
}

std::vector<double> ticks(std::optional<double> rate, double longest) {
    std::vector<double> candidates;
    if (const auto r = usableLengthRate(rate)) {
        candidates = {1 / *r, 2 / *r, 6 / *r, 12 / *r, 1, 2, 5, 10, 20};
    } else {
        candidates = {0.05, 0.1, 0.25, 0.5, 1, 2, 5, 10, 20};
    }
    std::vector<double> marks;
    for (const double seconds : candidates) {
        // Both comparisons are strict, so no mark falls on either end; at 60 frames per second the
        // one-frame mark, about 0.0167 s, drops out.
        if (seconds > kShortest && seconds < longest) {
            marks.push_back(positionOf(seconds, longest));
        }
    }
    return marks;
}

} // namespace zav::StudioLengthSlider
