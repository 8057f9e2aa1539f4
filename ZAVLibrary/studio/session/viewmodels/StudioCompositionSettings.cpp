/*
 * Supplies the entries of the composition settings sheet, fills the form from a sound and reads a
 * duration back from it. Titles and values are paired by index, and in the loudness and duration
 * lists entry 0 stands for no fixed value, so their values sit one place lower than their titles.
 * The opening form and the duration check both go by the sound itself, while reading the answer
 * needs the form alone.
 */
#include "studio/session/viewmodels/StudioCompositionSettings.h"

#include "composition/model/StudioEffect.h"
#include "composition/model/StudioLimits.h"
#include "composition/model/StudioMix.h"
#include "composition/model/StudioTimeUnits.h"
#include "studio/session/viewmodels/StudioTypedNumber.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <charconv>

namespace zav {

namespace {

// In the order of the duration titles after "Custom": title 1 is 30 seconds, title 3 is 600. A
// change to either list must be made in both.
constexpr std::array<double, 3> kCompositionDurationEntries{30, 60, 600};
constexpr double kCompositionShortestDuration = 0.1;

// The result is a view into the caller's text and must not outlive it. Text of blanks alone comes
// back empty.
std::string_view trimmedCompositionText(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

} // namespace

std::vector<std::string> StudioCompositionEntries::timeTitles() {
    std::vector<std::string> titles;
    for (const StudioTimeUnits& units : StudioTimeUnits::choices()) {
        titles.push_back(units.label());
    }
    return titles;
}

std::optional<double> StudioCompositionEntries::timeRate(std::size_t index) {
    const std::vector<StudioTimeUnits>& choices = StudioTimeUnits::choices();
    return index < choices.size() ? choices[index].rate() : std::nullopt;
}

const std::vector<std::string>& StudioCompositionEntries::loudnessTitles() {
    // Built on the first call and kept, so the returned reference stays valid; the language makes
    // this initialisation safe across threads.
    static const std::vector<std::string> titles = [] {
        std::vector<std::string> made{"Off"};
        for (const StudioEffect::LoudnessTarget& target : loudnessTargets()) {
            made.push_back(target.label);
        }
        return made;
    }();
    return titles;
}

std::optional<double> StudioCompositionEntries::loudnessTarget(std::size_t index) {
    const std::vector<StudioEffect::LoudnessTarget>& targets = loudnessTargets();
    // Index 0 is "Off", which also keeps the subtraction below from wrapping around. With three
    // targets, index 3 reads the last and index 4 gives none.
    if (index == 0 || index > targets.size()) {
        return std::nullopt;
    }
    return targets[index - 1].lufs;
}

const std::vector<std::string>& StudioCompositionEntries::barsTitles() {
    static const std::vector<std::string> titles{"1 bar", "2 bars", "3 bars", "4 bars"};
    return titles;
}

const std::vector<std::string>& StudioCompositionEntries::durationTitles() {
    static const std::vector<std::string> titles{"Custom", "30 seconds", "1 minute", "10 minutes"};
    return titles;
}

std::optional<double> StudioCompositionEntries::durationSeconds(std::size_t index) {
    if (index == 0 || index > kCompositionDurationEntries.size()) {
        return std::nullopt;
    }
    return kCompositionDurationEntries[index - 1];
}

double studioCompositionCurrentDuration(const StudioMix& mix) {
    return mix.playLength();
}

StudioCompositionForm studioCompositionForm(const StudioMix& mix, std::optional<double> unitsRate) {
    StudioCompositionForm form;
    form.name = mix.name;
    const std::vector<StudioTimeUnits>& choices = StudioTimeUnits::choices();
    const StudioTimeUnits units = unitsRate ? StudioTimeUnits::frames(*unitsRate) : StudioTimeUnits::seconds();
    const auto time = std::find(choices.begin(), choices.end(), units);
    // Units that match no choice fall back to the first entry.
    form.timeIndex = time == choices.end() ? 0 : static_cast<std::size_t>(time - choices.begin());
    if (mix.loudness) {
        const std::vector<StudioEffect::LoudnessTarget>& targets = loudnessTargets();
        const auto target = std::find_if(targets.begin(), targets.end(), [&](const StudioEffect::LoudnessTarget& each) {
            // Exact comparison: a target that differs at all from the entries leaves the index at
            // 0, "Off".
            return each.lufs == *mix.loudness;
        });
        if (target != targets.end()) {
            form.loudnessIndex = static_cast<std::size_t>(target - targets.begin()) + 1;
        }
    }
    // The fraction dropped; a tempo that is not a number (a hand-made document) shows as it is stored.
    const double tempo = std::trunc(mix.tempo);
    // The limit keeps the cast within a long long. 120.9 shows as "120"; a tempo that is not
    // finite, or is 1e15 or more, leaves the field empty.
    form.tempo = std::isfinite(tempo) && std::abs(tempo) < 1e15 ? std::to_string(static_cast<long long>(tempo)) : "";
    // A bar count outside the limits is moved to the nearest one before it becomes an index; 3
    // bars give index 2.
    form.barsIndex = static_cast<std::size_t>(std::clamp<std::int64_t>(mix.bars, kStudioMinBars, kStudioMaxBars) - 1);
    // The shortest text that reads back as the same number (so that an untouched field changes
    // nothing), with at least one decimal: 8 shows as "8.0".
    const double duration = studioCompositionCurrentDuration(mix);
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, std::isfinite(duration) ? duration : 0.0);
    // to_chars writes no terminating null, so the end it returns marks the length.
    form.duration.assign(text, written.ptr);
    // Text with a point or an exponent is already complete; adding ".0" after an exponent would
    // make it unreadable as a number.
    if (form.duration.find_first_of(".e") == std::string::npos) {
        form.duration += ".0";
    }
    return form;
}

std::optional<double> studioCompositionDuration(const StudioCompositionForm& form) {
    // A fixed entry wins over whatever is typed, so the text field matters only while "Custom" is
    // chosen.
    if (form.durationIndex != 0) {
        return StudioCompositionEntries::durationSeconds(form.durationIndex);
    }
    return readStudioTypedNumber(trimmedCompositionText(form.duration));
}

bool studioCompositionDurationFits(double seconds, const StudioMix& mix) {
    // The finite check turns away NaN and infinity first. With content ending at 45 seconds, the
    // 30 second entry is refused and 60 passes.
    return std::isfinite(seconds) && seconds >= kCompositionShortestDuration && seconds <= kStudioLongestMix &&
           seconds >= mix.contentEnd();
}

} // namespace zav
