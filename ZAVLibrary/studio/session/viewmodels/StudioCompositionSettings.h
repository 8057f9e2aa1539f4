#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// The composition settings sheet apart from its widgets: its fixed entries, the values it opens with for
// a sound, and how the session reads its answer. Pure, any thread.
namespace zav {

struct StudioMix;

// The sheet's pop-up entries, in their order.
struct StudioCompositionEntries {
    // "Seconds", then the frame rates as "23.976 fps", "24 fps", "25 fps", "29.97 fps", "30 fps", "60 fps".
    static std::vector<std::string> timeTitles();
    // The units of a time entry: none for seconds (and for an index past the end), else the rate.
    static std::optional<double> timeRate(std::size_t index);
    // "Off", "Streaming and social (−14 LUFS)", "Voice and podcasts (−16 LUFS)", "Broadcast (−23 LUFS)".
    static const std::vector<std::string>& loudnessTitles();
    // The target of a loudness entry (none for "Off" and past the end).
    static std::optional<double> loudnessTarget(std::size_t index);
    // "1 bar", "2 bars", "3 bars", "4 bars".
    static const std::vector<std::string>& barsTitles();
    // "Custom", "30 seconds", "1 minute", "10 minutes".
    static const std::vector<std::string>& durationTitles();
    // The seconds of a duration entry; none for "Custom" (the typed value counts) and past the end.
    static std::optional<double> durationSeconds(std::size_t index);
};

// What the sheet's eight controls hold.
struct StudioCompositionForm {
    std::string name;
    std::size_t timeIndex = 0;
    std::size_t loudnessIndex = 0;
    std::string tempo;
    std::size_t barsIndex = 0;
    std::string duration;          // seconds as typed
    std::size_t durationIndex = 0; // "Custom"

    friend bool operator==(const StudioCompositionForm&, const StudioCompositionForm&) = default;
};

// The sheet as it opens on `mix` shown in `unitsRate` (none: seconds): the name; the time entry of the
// units (the first without one); the loudness entry of the target ("Off" for none and for a target
// none of the three entries has); the tempo as a whole number; bars − 1; the current duration,
// min(max(content end, composition duration), 600), with at least one decimal ("8.0"); "Custom".
StudioCompositionForm studioCompositionForm(const StudioMix& mix, std::optional<double> unitsRate);

// The sheet's answer: whether "Done" was pressed, the sound it was opened for, what it opened with and
// what the controls hold now.
struct StudioCompositionAnswer {
    bool done = false;
    std::string mixID;
    StudioCompositionForm opened;
    StudioCompositionForm chosen;
};

// The duration the form asks for: the entry's seconds, or the typed text (blanks around it allowed) as
// a decimal number; none for text that is not a finite number.
std::optional<double> studioCompositionDuration(const StudioCompositionForm& form);

// The current duration of a sound, as the sheet shows and compares it.
double studioCompositionCurrentDuration(const StudioMix& mix);

// A duration the sheet accepts: finite, 0.1 … 600 s and at least the sound's content end.
bool studioCompositionDurationFits(double seconds, const StudioMix& mix);

} // namespace zav
