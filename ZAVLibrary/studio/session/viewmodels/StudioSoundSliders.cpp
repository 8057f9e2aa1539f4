/*
 * Converts between slider positions, the texts shown for them and the texts typed in, and applies
 * pitch and trim moves to a copy of a sound. Typed text is stripped of its unit, read as a number
 * and mapped to a position, with none returned when no number is left. The functions of one
 * control repeat the same scale in each direction, so a changed range has to be changed in all of
 * them. A slider position that is not finite counts as 0.
 */
#include "studio/session/viewmodels/StudioSoundSliders.h"

#include "composition/model/StudioKind.h"
#include "platform/TextCase.h"
#include "platform/Utf8.h"
#include "studio/session/viewmodels/StudioTypedNumber.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace zav {
namespace {

double finitePosition(double position) {
    return std::isfinite(position) ? position : 0.0;
}

long long roundedWhole(double value) {
    return static_cast<long long>(std::round(value));
}

std::string withoutAll(std::string text, std::string_view part) {
    // The search goes on from the cut, so a match that forms across it can stay: taking "st" out
    // of "sstt" leaves "st". `part` must not be empty, since an empty one is found everywhere and
    // the loop would not end.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at)) {
        text.erase(at, part.size());
    }
    return text;
}

// Lower-cased, `removed` taken out everywhere, blanks trimmed, then read as a number.
std::optional<double> numberWithout(std::string_view text, std::string_view removed) {
    // `removed` has to be in lower case, because the text is lowered before the search: "7 ST" is
    // read as 7.
    return readStudioTypedNumber(trimmedWhitespaceAndNewlines(withoutAll(lowercasedBytes(text), removed)));
}

} // namespace

std::string studioPercentText(double position) {
    const double p = finitePosition(position);
    // Rounding to 1% begins at this bound, so "0%" is never shown; negative positions read "Off"
    // as well.
    if (p < 0.005) {
        return "Off";
    }
    return std::to_string(roundedWhole(p * 100)) + "%";
}

std::optional<double> readStudioSliderText(std::string_view text) {
    const std::string lowered = lowercasedBytes(text);
    if (lowered == "off") {
        return 0.0;
    }
    const bool percent = lowered.find('%') != std::string::npos;
    std::string number = withoutAll(lowered, "%");
    std::replace(number.begin(), number.end(), ',', '.');
    const auto value = readStudioTypedNumber(trimmedWhitespaceAndNewlines(number));
    if (!value) {
        return std::nullopt;
    }
    // The percent sign matters only for values up to 1: "0.5%" gives 0.005 but "0.5" stays 0.5.
    // Nothing is clamped here, so "250" gives 2.5.
    return *value > 1 || percent ? *value / 100 : *value;
}

std::string studioSoundSliderText(StudioSoundAmount amount, double position) {
    const double p = finitePosition(position);
    // Amounts are told apart by comparing member pointers; one without a branch of its own falls
    // through to the percent text.
    if (amount == &StudioSound::tone) {
        return p < 0.45 ? "Muffled" : p > 0.55 ? "Clear" : "Natural";
    }
    if (amount == &StudioSound::space) {
        if (p < 0.05) {
            return "Dry";
        }
        const std::string percent = std::to_string(roundedWhole(p * 100)) + "%";
        // The word follows the raw position and the number the rounded one, so 0.549 reads "Room
        // 55%" and 0.55 reads "Hall 55%".
        return (p < 0.55 ? "Room " : "Hall ") + percent;
    }
    if (amount == &StudioSound::steps) {
        const long long n = roundedWhole(p * 4);
        return n == 0 ? "Off" : std::to_string(n);
    }
    if (amount == &StudioSound::repeats) {
        const long long n = roundedWhole(p * 11);
        // `n` counts the extra repeats and the text the total: 0.5 × 11 = 5.5 rounds to 6 and
        // shows "7×".
        return n == 0 ? "Once" : std::to_string(n + 1) + "×";
    }
    return studioPercentText(p);
}

std::optional<double> readStudioSoundSlider(StudioSoundAmount amount, std::string_view text) {
    if (amount == &StudioSound::steps) {
        const auto n = readStudioTypedNumber(trimmedWhitespaceAndNewlines(text));
        if (!n) {
            return std::nullopt;
        }
        // Fractions are kept, not snapped to a step: 2.5 gives 0.625, and anything above 4 gives
        // 1.
        return *n <= 0 ? 0.0 : std::min(*n, 4.0) * 0.25;
    }
    if (amount == &StudioSound::repeats) {
        const auto n = numberWithout(text, "×");
        if (!n) {
            return std::nullopt;
        }
        // The inverse of the shown total: "7×" gives 6/11, about 0.545, which shows as "7×" again.
        return *n <= 1 ? 0.0 : (std::min(*n, 12.0) - 1) / 11;
    }
    return readStudioSliderText(text);
}

double studioSoundSliderReset(const StudioSound& sound, StudioSoundAmount amount) {
    if (const auto kind = StudioKind::lookup(sound.kind)) {
        return kind->sound.*amount;
    }
    return StudioSound::makeDefault().*amount;
}

std::optional<StudioSound> studioVoicePitchMoved(StudioSound sound, double position) {
    if (sound.pitchKeys.empty()) {
        return std::nullopt;
    }
    // The slider reaches only the middle half of the key range: position 0 puts the first key at
    // 0.25 and position 1 at 0.75.
    const double target = (finitePosition(position) - 0.5) * 0.5 + 0.5;
    const double shift = target - sound.pitchKeys.front().v;
    for (StudioKey& key : sound.pitchKeys) {
        // Each key is clamped by itself, so keys pushed against 0 or 1 flatten the curve there,
        // and moving the resulting sound back does not restore their old distances.
        key.v = std::clamp(key.v + shift, 0.0, 1.0);
    }
    return sound;
}

double studioVoicePitchPosition(const StudioSound& sound) {
    if (sound.pitchKeys.empty() || !std::isfinite(sound.pitchKeys.front().v)) {
        return 0.5;
    }
    // A first key at 0.6 gives 0.7; one outside 0.25…0.75 rests at the slider's end.
    return std::clamp((sound.pitchKeys.front().v - 0.5) / 0.5 + 0.5, 0.0, 1.0);
}

std::optional<double> readStudioVoicePitch(std::string_view text) {
    const auto n = numberWithout(text, "st");
    if (!n) {
        return std::nullopt;
    }
    return *n <= -12 ? 0.0 : std::min(*n, 12.0) / 24 + 0.5;
}

StudioSound studioTrimStartMoved(StudioSound sound, double duration, double position) {
    const double d = std::isfinite(duration) ? std::max(duration, 0.0) : 0.0;
    // With 2 s at position 0.25, 0.25 × 1.95 = 0.4875 is rounded to a start of 0.49.
    const double start = std::round(std::clamp(finitePosition(position), 0.0, 1.0) * std::max(d - 0.05, 0.0) * 100) / 100;
    sound.trimStart = start;
    // The length can only shrink: in that example 1.8 s becomes 1.51 s while 1 s stays, and moving
    // the start back later does not lengthen it again.
    sound.length = std::min(std::max(d - start, 0.02), sound.length);
    return sound;
}

double studioTempoAtPosition(double position) {
    // Gives whole beats: position 0.33 makes 99.6, which becomes 100.
    return static_cast<double>(roundedWhole(std::clamp(finitePosition(position), 0.0, 1.0) * 120 + 60));
}

double studioTempoPosition(double bpm) {
    // A tempo that is not finite takes the middle, which stands for 120.
    return std::isfinite(bpm) ? std::clamp((bpm - 60) / 120, 0.0, 1.0) : 0.5;
}

std::optional<double> readStudioTempo(std::string_view text) {
    const auto n = numberWithout(text, "bpm");
    if (!n) {
        return std::nullopt;
    }
    return *n <= 60 ? 0.0 : (std::min(*n, 180.0) - 60) / 120;
}

std::int64_t studioBarsAtPosition(double position) {
    // Four stops: 0.5 × 3 = 1.5 rounds to 2 and gives 3 bars. The clamp comes last and catches
    // positions outside 0…1.
    return std::clamp<std::int64_t>(roundedWhole(finitePosition(position) * 3) + 1, 1, 4);
}

double studioBarsPosition(std::int64_t bars) {
    return (static_cast<double>(std::clamp<std::int64_t>(bars, 1, 4)) - 1) / 3;
}

std::optional<double> readStudioBars(std::string_view text) {
    std::string digits;
    // Unit words need no removal of their own, as "4 bars" leaves "4"; a minus sign is lost too,
    // so "-3" reads as 3.
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            digits.push_back(c);
        }
    }
    if (digits.empty()) {
        return std::nullopt;
    }
    // More digits than a number holds exactly still name more than four bars.
    const auto n = digits.size() > 15 ? std::optional<double>(1e15) : readStudioTypedNumber(digits);
    if (!n) {
        return std::nullopt;
    }
    return *n <= 1 ? 0.0 : (std::min(*n, 4.0) - 1) / 3;
}

} // namespace zav
