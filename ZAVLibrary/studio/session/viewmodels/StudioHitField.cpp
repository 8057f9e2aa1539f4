/*
 * Converts the hit time between seconds and the text of its field, and reports what the field
 * shows for a session. Each conversion first passes the rate through usableHitRate, so formatting,
 * parsing and stepping agree on when frames apply. Times are held in seconds throughout; frames
 * exist only in the text and the step size.
 */
#include "studio/session/viewmodels/StudioHitField.h"

#include "composition/model/StudioTimeUnits.h"
#include "platform/TextCase.h"
#include "platform/Utf8.h"
#include "studio/session/StudioSession.h"
#include "studio/session/viewmodels/StudioTypedNumber.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zav {

namespace {

// Seconds without a typed rate: the frame part of "s:f" counts thirtieths.
constexpr double kHitFieldSecondsFrameRate = 30;

std::optional<double> usableHitRate(std::optional<double> rate) {
    return rate && std::isfinite(*rate) && *rate > 0 ? rate : std::nullopt;
}

// Finite inputs can still overflow: 1e308 frames at a rate of 0.5 divides to infinity, which
// becomes none here.
std::optional<double> finiteHit(double seconds) {
    return std::isfinite(seconds) ? std::optional<double>(seconds) : std::nullopt;
}

} // namespace

std::string StudioHitField::format(std::optional<double> rate, double seconds) {
    return StudioTimeUnits::formatTime(true, usableHitRate(rate), seconds);
}

std::optional<double> StudioHitField::parse(std::optional<double> rate, std::string_view typed) {
    rate = usableHitRate(rate);
    // Lowercasing lets "3:12F" and "0.75S" match the suffix tests below, and trimming before those
    // tests keeps a trailing space from hiding the suffix.
    std::string lowered = lowercasedBytes(typed);
    std::replace(lowered.begin(), lowered.end(), ',', '.');
    const std::string trimmed = trimmedWhitespaceAndNewlines(lowered);
    std::string_view text = trimmed;
    if (text.find(':') != std::string_view::npos) {
        if (text.ends_with('f')) {
            text.remove_suffix(1);
        }
        std::vector<double> numbers;
        std::size_t start = 0;
        // The `<=` lets a trailing colon yield one last empty piece; after the final piece `start`
        // is size + 1 and the loop ends. Empty or unreadable pieces add no number, so "3:" leaves
        // one and gives none.
        while (start <= text.size()) {
            const std::size_t colon = std::min(text.find(':', start), text.size());
            const std::string_view piece = text.substr(start, colon - start);
            if (!piece.empty()) {
                if (const auto number = readStudioTypedNumber(piece)) {
                    numbers.push_back(*number);
                }
            }
            start = colon + 1;
        }
        if (numbers.size() != 2) {
            return std::nullopt;
        }
        // "3:12f" gives 3 + 12 / 24 = 3.5 at 24 frames per second, and 3 + 12 / 30 = 3.4 without a
        // rate.
        return finiteHit(numbers[0] + numbers[1] / rate.value_or(kHitFieldSecondsFrameRate));
    }
    if (text.ends_with('s')) {
        text.remove_suffix(1);
        // The "s" overrides frame units, so the rate is not applied. The second trim removes the
        // space left in "0.75 s".
        return readStudioTypedNumber(trimmedWhitespaceAndNewlines(text));
    }
    const auto number = readStudioTypedNumber(text);
    if (!number) {
        return std::nullopt;
    }
    // At 24 frames per second a typed 12 means 0.5 seconds.
    return rate ? finiteHit(*number / *rate) : number;
}

double StudioHitField::step(std::optional<double> rate) {
    rate = usableHitRate(rate);
    return rate ? 1 / *rate : 0.01;
}

StudioHitFieldState studioHitFieldState(const StudioSession& session) {
    StudioHitFieldState state;
    const auto& hit = session.renderWork().mixHit;
    // Both conditions are needed, and the hit is dereferenced only under this flag.
    state.enabled = session.renderWork().mixed != nullptr && hit.has_value();
    if (state.enabled) {
        state.value = *hit;
        state.accessibilityValue = StudioHitField::format(session.document().unitsRate, *hit);
    }
    return state;
}

} // namespace zav
