/*
 * Holds the fixed table of effect kinds with their parameters, and turns one effect's stored
 * numbers and path into values a processor can use, into label text and into JSON. Lookups by
 * kind, key or raw name go through that table, which is built once on first use and never changed
 * afterwards. Stored values stay exactly as read: fromJson checks form but not range, value()
 * returns the raw number, and boundedValue() and boundedPath() apply the limits when the numbers
 * are used. A parameter with nothing stored takes its default from the table, so changing a
 * default also changes existing effects that never stored that key.
 */
#include "composition/model/StudioEffect.h"

#include "composition/model/StudioCoding.h"
#include "composition/model/StudioLimits.h"
#include "platform/Uuid.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zav {

namespace {

using Kind = StudioEffect::Kind;
using F = StudioEffect;

// Puts an explicit plus on anything that does not print with a minus, so 3 becomes "+3.0" and -3
// stays "-3.0". Zero would come out as "+0.0" and a tiny negative as "-0.0"; the callers handle
// values near zero themselves before coming here.
std::string signedFixed(double v, int decimals) {
    std::string text = formatFixed(v, decimals);
    if (text.empty() || text.front() != '-') {
        text.insert(text.begin(), '+');
    }
    return text;
}

// Keeps the table rows short and typed. The formatter is a plain function pointer, so it must be a
// static function or a lambda without captures, and it receives the raw parameter value in the
// parameter's own unit.
StudioEffectParameter parameter(const char* key, const char* name, double lower, double upper,
                                double defaultValue, bool logarithmic, std::string (*format)(double),
                                const char* tip) {
    return {key, name, lower, upper, defaultValue, logarithmic, format, tip};
}

// Names for the `logarithmic` flag, so rows do not end in a bare true or false. A row marked kLog
// needs a lower bound above 0, because zero has no logarithm; the rows below keep to that, the
// smallest being 0.02.
constexpr bool kLog = true;
constexpr bool kLinear = false;

// Row order matters: info() uses the numeric value of the kind as the index, so a row must stand
// at the position of its enum value. The raw names and parameter keys are also what toJson()
// writes, so renaming one cuts the link to documents already stored.
std::vector<StudioEffect::KindInfo> makeKindTable() {
    std::vector<StudioEffect::KindInfo> table;
    table.push_back(
        {Kind::eq,
         "eq",
         "EQ",
         "slider.horizontal.3",
         "Turn the lows, middles and highs up or down.",
         {parameter("low", "Low", -12, 12, 0, kLinear, F::formatDecibels, "Body and rumble, around 120 Hz."),
          parameter("mid", "Middle", -12, 12, 0, kLinear, F::formatDecibels, "Presence, around 1 kHz."),
          parameter("high", "High", -12, 12, 0, kLinear, F::formatDecibels,
                    "Air and sparkle, above 6 kHz.")}});
    // Both defaults sit at the outer end of their range, where the formatters answer "Off": 20 is
    // at or below 21 and 20000 is at or above 19900. A new filter therefore reads "Off" twice.
    table.push_back({Kind::filter,
                     "filter",
                     "Filter",
                     "slider.horizontal.3",
                     "Remove rumble below or hiss above a frequency.",
                     {parameter("lowCut", "Low cut", 20, 2000, 20, kLog, F::formatLowCut,
                                "Removes everything below this frequency."),
                      parameter("highCut", "High cut", 1000, 20000, 20000, kLog, F::formatHighCut,
                                "Removes everything above this frequency.")}});
    table.push_back({Kind::compressor,
                     "compressor",
                     "Compressor",
                     "slider.horizontal.3",
                     "Evens out loud and quiet moments so the sound feels solid.",
                     {parameter("amount", "Amount", 0, 1, 0.5, kLinear, F::formatPercent,
                                "How strongly loud moments are held down."),
                      parameter("speed", "Speed", 0, 1, 0.5, kLinear, F::formatSpeedWord,
                                "Fast grabs every hit; slow lets the start of each hit through.")}});
    table.push_back(
        {Kind::reverb,
         "reverb",
         "Reverb",
         "studio.Ambient",
         "Places the sound in a room or hall, with a tail after it.",
         {parameter("size", "Size", 0, 1, 0.5, kLinear, F::formatRoomSize,
                    "From a small room to a large hall."),
          parameter("mix", "Mix", 0, 1, 0.3, kLinear, F::formatPercent, "How much of the room you hear.")}});
    // Feedback ends at 0.9 here, short of the 0.99 that stableRange() still accepts from a stored
    // value.
    table.push_back(
        {Kind::echo,
         "echo",
         "Echo",
         "studio.repeat",
         "Repeats the sound, each repeat quieter.",
         {parameter("time", "Time", 0.05, 1, 0.25, kLinear, F::formatSeconds, "Time between repeats."),
          parameter("feedback", "Repeats", 0, 0.9, 0.35, kLinear, F::formatPercent,
                    "How much each repeat feeds the next."),
          parameter("mix", "Mix", 0, 1, 0.35, kLinear, F::formatPercent, "How loud the repeats are.")}});
    table.push_back(
        {Kind::distortion,
         "distortion",
         "Distortion",
         "studio.Glitch",
         "Drives the sound until it crunches.",
         {parameter("drive", "Drive", 0, 1, 0.4, kLinear, F::formatPercent, "How hard the sound is pushed."),
          parameter("mix", "Mix", 0, 1, 1, kLinear, F::formatPercent, "Blend with the clean sound.")}});
    table.push_back({Kind::pitch,
                     "pitch",
                     "Pitch shift",
                     "studio.Rise",
                     "Higher or lower without changing the length.",
                     {parameter("semitones", "Pitch", -12, 12, 0, kLinear, F::formatSemitones,
                                "Semitones up or down; twelve is an octave.")}});
    table.push_back(
        {Kind::chorus,
         "chorus",
         "Chorus",
         "studio.Ambient",
         "A shimmering doubled sound, wider in stereo.",
         {parameter("depth", "Depth", 0, 1, 0.5, kLinear, F::formatPercent, "How far the copies drift."),
          parameter("mix", "Mix", 0, 1, 0.5, kLinear, F::formatPercent,
                    "How much of the copies you hear.")}});
    table.push_back({Kind::denoise,
                     "denoise",
                     "Remove noise",
                     "zav.voice",
                     "Turns down steady hiss, hum and room noise between the sounds you want.",
                     {parameter("amount", "Amount", 0, 1, 0.6, kLinear, F::formatPercent,
                                "How far the noise is turned down.")}});
    table.push_back({Kind::isolateVoice,
                     "isolateVoice",
                     "Isolate voice",
                     "zav.voiceover",
                     "Keeps the voice and removes everything else, worked out on this computer.",
                     {parameter("amount", "Amount", 0, 1, 1, kLinear, F::formatPercent,
                                "How much of everything else is removed.")}});
    table.push_back({Kind::isolateSounds,
                     "isolateSounds",
                     "Isolate sounds",
                     "studio.Ambient",
                     "Removes the voice and keeps everything else, worked out on this computer.",
                     {parameter("amount", "Amount", 0, 1, 1, kLinear, F::formatPercent,
                                "How much of the voice is removed.")}});
    table.push_back(
        {Kind::tremolo,
         "tremolo",
         "Tremolo",
         "waveform",
         "Pulses the volume up and down, from a slow throb to a fast flutter.",
         {parameter("rate", "Speed", 1, 20, 6, kLog, F::formatHertz, "Pulses per second."),
          parameter("depth", "Depth", 0, 1, 0.6, kLinear, F::formatPercent, "How far the volume dips.")}});
    // The bits label is rounded to a whole number, but the value behind it is not: a stored 7.6
    // reads "8" and boundedValue() still returns 7.6.
    table.push_back(
        {Kind::lofi,
         "lofi",
         "Lo-fi",
         "studio.Games",
         "Fewer bits and a lower rate: crunchy, retro, game-console sound.",
         {parameter("bits", "Bits", 3, 16, 8, kLinear, F::formatWholeNumber, "Fewer bits sound grainier."),
          parameter("crush", "Rate", 0, 1, 0.4, kLinear, F::formatPercent,
                    "Higher lowers the sample rate for a buzzy, aliased edge."),
          parameter("mix", "Mix", 0, 1, 1, kLinear, F::formatPercent, "Blend with the clean sound.")}});
    table.push_back(
        {Kind::stutter,
         "stutter",
         "Stutter",
         "studio.repeat",
         "Repeats short slices of the sound, like a skipping record.",
         {parameter("slice", "Slice", 0.02, 0.25, 0.06, kLog, F::formatMilliseconds,
                    "How long each repeated slice is."),
          parameter("repeats", "Repeats", 2, 8, 3, kLinear, F::formatTimes,
                    "How many times each slice plays."),
          parameter("mix", "Mix", 0, 1, 1, kLinear, F::formatPercent, "Blend with the sound as it was.")}});
    table.push_back(
        {Kind::flanger,
         "flanger",
         "Flanger",
         "studio.Sweep",
         "A sweeping, jet-like whoosh made from a moving copy of the sound.",
         {parameter("rate", "Speed", 0.05, 4, 0.4, kLog, F::formatFineHertz, "How fast the sweep moves."),
          parameter("depth", "Depth", 0, 1, 0.7, kLinear, F::formatPercent, "How far the sweep goes."),
          parameter("mix", "Mix", 0, 1, 0.5, kLinear, F::formatPercent, "How much of the sweep you hear.")}});
    table.push_back({Kind::width,
                     "width",
                     "Stereo width",
                     "speaker.wave.2",
                     "Makes a stereo sound narrower or wider.",
                     {parameter("width", "Width", 0, 2, 1.4, kLinear, F::formatWidth,
                                "100% is as recorded; less is narrower, more is wider.")}});
    // On a logarithmic scale the default 1 lies exactly in the middle of 0.5 to 2, so half speed
    // and double speed are equally far from it.
    table.push_back(
        {Kind::stretch,
         "stretch",
         "Stretch",
         "zav.stretch",
         "Makes the sound longer or shorter without changing its pitch.",
         {parameter("speed", "Speed", 0.5, 2, 1, kLog, F::formatStretch,
                    "Below 1 is slower and longer, above 1 faster and shorter; the pitch stays.")}});
    table.push_back(
        {Kind::filterPad,
         "filterPad",
         "Filter pad",
         "zav.pad",
         "Drag one point: left to right from dark to bright, bottom to top from smooth to ringing.",
         {parameter("x", "Brightness", 0, 1, 0.6, kLinear, F::formatPercent,
                    "From dark (left) to bright (right)."),
          parameter("y", "Ring", 0, 1, 0.3, kLinear, F::formatPercent,
                    "From smooth (bottom) to ringing (top).")}});
    // Only the distance is a parameter. The drawn line is kept in the effect's `path`, outside
    // `values`, and is read through boundedPath().
    table.push_back({Kind::motionPath,
                     "motionPath",
                     "Motion path",
                     "zav.path",
                     "Draw where the sound travels: left and right, near and far, over its length.",
                     {parameter("depth", "Distance", 0, 1, 0.7, kLinear, F::formatPercent,
                                "How much farther away sounds quieter and duller.")}});
    table.push_back({Kind::bounce,
                     "bounce",
                     "Bounce",
                     "zav.bounce",
                     "Bounces the sound like a dropped ball: set how high it drops and how bouncy it is.",
                     {parameter("drop", "First bounce", 0.06, 0.8, 0.3, kLog, F::formatSeconds,
                                "Time until the first bounce: a higher drop bounces for longer."),
                      parameter("bounciness", "Bounciness", 0.2, 0.9, 0.6, kLinear, F::formatPercent,
                                "How much of each bounce is left for the next.")}});
    return table;
}

// A function-local static is built on the first call, and the language makes that initialisation
// thread-safe. References and pointers into the table stay valid until the program ends, which
// findParameter(), info() and rawValue() rely on.
const std::vector<StudioEffect::KindInfo>& kindTable() {
    static const std::vector<StudioEffect::KindInfo> table = makeKindTable();
    return table;
}

// Points are {x, y} pairs within 0 to 1, listed in the order they are travelled. Presets are added
// at the end here because make() and boundedPath() take the first one as the default path.
std::vector<StudioEffect::MotionPreset> makeMotionPresets() {
    using std::numbers::pi;
    std::vector<StudioEffect::MotionPreset> presets;
    // Samples a curve at i = 0 to 8, both ends included, which gives nine points. The index is
    // passed as a double so that i / 8 in the callers is a fraction and not an integer division.
    const auto nine = [](auto point) {
        std::vector<StudioEffect::Point> points;
        for (int i = 0; i <= 8; ++i) {
            points.push_back(point(static_cast<double>(i)));
        }
        return points;
    };
    // x runs evenly from 0 to 1 while y rises and falls in an arc: the start is {0, 0.55}, the
    // middle (i = 4) is {0.5, 0.9}, and the end is back at about 0.55.
    presets.push_back({"Left to Right", nine([](double i) {
                           return StudioEffect::Point{i / 8, 0.55 + 0.35 * std::sin(pi * i / 8)};
                       })});
    presets.push_back({"Right to Left", nine([](double i) {
                           return StudioEffect::Point{1 - i / 8, 0.55 + 0.35 * std::sin(pi * i / 8)};
                       })});
    // x barely moves, from 0.45 to 0.55, while y climbs from 0.1 to 0.95 at the middle and drops
    // back to 0.1.
    presets.push_back(
        {"Fly By", nine([](double i) {
             return StudioEffect::Point{0.5 + 0.1 * (i / 8 - 0.5), 0.1 + 0.85 * std::sin(pi * i / 8)};
         })});
    // x stays in the centre and y grows in a straight line from 0.05 to 0.95.
    presets.push_back({"Approach", nine([](double i) {
                           return StudioEffect::Point{0.5, 0.05 + 0.9 * i / 8};
                       })});
    // Seventeen points for sixteen steps: the last one lands on the first again, apart from
    // rounding, and closes the loop. It starts at {0.5, 0.92}, and a quarter turn later (i = 4) it
    // is at {0.92, 0.5}. The radius of 0.42 keeps every point inside 0 to 1.
    std::vector<StudioEffect::Point> circle;
    for (int i = 0; i <= 16; ++i) {
        const double angle = 2 * pi * i / 16;
        circle.push_back({0.5 + 0.42 * std::sin(angle), 0.5 + 0.42 * std::cos(angle)});
    }
    presets.push_back({"Circle", std::move(circle)});
    return presets;
}

// Answers null for a key the kind does not have, so callers must check. The same key can belong to
// several kinds with different defaults ("mix" is 0.3 for the reverb and 1 for the distortion),
// which is why the kind is needed too. The pointer leads into the static table and must not be
// freed.
const StudioEffectParameter* findParameter(Kind kind, std::string_view key) {
    for (const auto& parameter : StudioEffect::parameters(kind)) {
        if (parameter.key == key) {
            return &parameter;
        }
    }
    return nullptr;
}

} // namespace

// --- Tables

const StudioEffect::KindInfo& StudioEffect::info(Kind kind) {
    // There is no bounds check. A new enum value needs its row in makeKindTable() at the matching
    // position, or this reads the wrong row or past the end.
    return kindTable()[static_cast<std::size_t>(kind)];
}

const std::vector<StudioEffectParameter>& StudioEffect::parameters(Kind kind) {
    return info(kind).parameters;
}

// Derived from the table, so a new row appears here by itself and in table order.
const std::vector<StudioEffect::Kind>& StudioEffect::allKinds() {
    static const std::vector<Kind> kinds = [] {
        std::vector<Kind> all;
        for (const auto& entry : kindTable()) {
            all.push_back(entry.kind);
        }
        return all;
    }();
    return kinds;
}

// Written by hand in its own order, which differs from the table's. Together with padKinds() it
// covers each row of the table once; a new kind shows up in neither list until it is added to one.
const std::vector<StudioEffect::Kind>& StudioEffect::rackKinds() {
    static const std::vector<Kind> kinds{
        Kind::eq,    Kind::filter, Kind::compressor, Kind::reverb,       Kind::echo,         Kind::distortion,
        Kind::pitch, Kind::chorus, Kind::stretch,    Kind::tremolo,      Kind::flanger,      Kind::stutter,
        Kind::lofi,  Kind::width,  Kind::denoise,    Kind::isolateVoice, Kind::isolateSounds};
    return kinds;
}

const std::vector<StudioEffect::Kind>& StudioEffect::padKinds() {
    static const std::vector<Kind> kinds{Kind::filterPad, Kind::motionPath, Kind::bounce};
    return kinds;
}

const std::vector<StudioEffect::MotionPreset>& StudioEffect::motionPresets() {
    static const std::vector<MotionPreset> presets = makeMotionPresets();
    return presets;
}

// The match is exact, including case: "isolateVoice" is found, "isolatevoice" is not. An unknown
// name gives none, which fromJson() turns into a decode error.
std::optional<StudioEffect::Kind> StudioEffect::kindFromRawValue(std::string_view text) {
    for (const auto& entry : kindTable()) {
        if (entry.rawValue == text) {
            return entry.kind;
        }
    }
    return std::nullopt;
}

// The view points at text held by the static table, so it may be kept without copying.
std::string_view rawValue(StudioEffect::Kind kind) {
    return StudioEffect::info(kind).rawValue;
}

// The number repeats what the label says, so the two must be changed together. The label uses the
// typographic minus sign (U+2212), which a search for "-14" does not find.
const std::vector<StudioEffect::LoudnessTarget>& loudnessTargets() {
    static const std::vector<StudioEffect::LoudnessTarget> targets{
        {"Streaming and social (\u221214 LUFS)", -14},
        {"Voice and podcasts (\u221216 LUFS)", -16},
        {"Broadcast (\u221223 LUFS)", -23},
    };
    return targets;
}

// --- Values

StudioEffect StudioEffect::make(Kind kind) {
    StudioEffect effect;
    effect.id = newUuidText();
    effect.kind = kind;
    // The motion path is the one kind that starts with a path. It gets its own copy of the first
    // preset, so editing it leaves the preset untouched.
    if (kind == Kind::motionPath) {
        effect.path = motionPresets().front().points;
    }
    return effect;
}

// Returns the stored number as it is, even when it lies outside any range. Without one it gives
// the table default, and 0 for a key the kind does not know. Use boundedValue() where the number
// goes into processing.
double StudioEffect::value(std::string_view key) const {
    if (const auto stored = values.find(std::string(key)); stored != values.end()) {
        return stored->second;
    }
    if (const auto* parameter = findParameter(kind, key)) {
        return parameter->defaultValue;
    }
    return 0;
}

namespace {

struct StableRange {
    double lower;
    double upper;
};

// Where each parameter's processing stays stable and its output bounded; wider than the rack's ranges
// wherever the processing allows it. The edges and why:
// - Blends and amounts (every mix, depth, amount, crush, the pad's x and y, a room's size): 0 … 1. Their
//   formulas are blends defined only there: the flanger divides by mix + 1, a tremolo or motion depth
//   above 1 turns the gain negative, the room's combs would feed back without end above 1.
// - EQ bands: ±60 dB. Stable at any gain, but beyond a factor of 1,000 a chain of bands leaves the range
//   of a 32-bit sample.
// - Filter corners: 1 Hz … 23 kHz. The sections are stable only between 0 and half the 48 kHz rate.
// - Echo feedback and bounciness: 0 … 0.99. At 1 or more the repeats never fall.
// - Times (echo time, stutter slice, bounce drop): 0 … 30 s, the longest sound.
// - Rates (tremolo, flanger): 0 … 24,000 Hz, half the rate.
// - Pitch: ±48 semitones, the reach of the shifter; stretch: 0.5 … 2, the stretcher's own range.
// - Distortion drive: 0 … 1,000; lo-fi bits: 2 … 24; stutter repeats: 2 … 1,440,000 (a 30 s sound's
//   frames); stereo width: 0 … 1,000 (the width keeps the input's peak whatever the factor).
std::optional<StableRange> stableRange(StudioEffect::Kind kind, std::string_view key) {
    using K = StudioEffect::Kind;
    // Tested before the switch because these keys are shared between kinds: an echo's "mix" must
    // get 0 to 1 here and not the 0 to 30 that the echo case gives its time. The compressor counts
    // as a whole, which covers its "speed" as well as its "amount".
    const bool blend = key == "mix" || key == "depth" || key == "amount" || key == "crush" || key == "x" ||
                       key == "y" || (kind == K::reverb && key == "size") || (kind == K::compressor);
    if (blend) {
        return StableRange{0, 1};
    }
    switch (kind) {
    case K::eq:
        return StableRange{-60, 60};
    case K::filter:
        return StableRange{1, 23000};
    case K::echo:
        // Once the blends are gone, an echo has only feedback and time left, so anything that is
        // not feedback is taken as the time. A new echo parameter would silently get the 0 to 30
        // range unless it has its own test; the stutter and bounce cases work the same way.
        return key == "feedback" ? StableRange{0, 0.99} : StableRange{0, 30};
    case K::distortion:
        return StableRange{0, 1000};
    case K::pitch:
        return StableRange{-48, 48};
    case K::tremolo:
    case K::flanger:
        return StableRange{0, 24000};
    case K::lofi:
        return StableRange{2, 24};
    case K::stutter:
        return key == "repeats" ? StableRange{2, 1440000} : StableRange{0, 30};
    case K::width:
        return StableRange{0, 1000};
    case K::stretch:
        return StableRange{0.5, 2};
    case K::bounce:
        return key == "bounciness" ? StableRange{0, 0.99} : StableRange{0, 30};
    // Reached by kinds whose parameters are all blends, such as the chorus, and only for a key
    // that is not one of them. A new kind without a case also ends here and is then held to the
    // range in its table row.
    default:
        return std::nullopt;
    }
}

} // namespace

// Limits a stored value to what the processing can bear, not to the range in the table. An EQ band
// stored as 20 stays 20 although its row ends at 12, while 90 becomes 60.
double StudioEffect::boundedValue(std::string_view key) const {
    const auto* parameter = findParameter(kind, key);
    // A key without a table row has no range to apply, so the raw value comes back unbounded.
    if (parameter == nullptr) {
        return value(key);
    }
    const auto stored = values.find(std::string(key));
    // The finite test must come before the clamp: NaN compares false with both bounds and would
    // pass through std::clamp unchanged. An infinite value also becomes the default and not the
    // nearest edge.
    if (stored == values.end() || !std::isfinite(stored->second)) {
        return parameter->defaultValue;
    }
    const StableRange range = stableRange(kind, key).value_or(StableRange{parameter->lower, parameter->upper});
    return std::clamp(stored->second, range.lower, range.upper);
}

// The first preset stands in only when no path is stored. A stored path that is empty, or has no
// usable point, gives an empty list, so callers must be ready for that.
std::vector<StudioEffect::Point> StudioEffect::boundedPath() const {
    const std::vector<Point>& source = path ? *path : motionPresets().front().points;
    std::vector<Point> points;
    for (const Point& point : source) {
        // Counts the points kept, not those read, so skipped ones do not use up the limit.
        if (points.size() == kStudioMaxPathPoints) {
            break;
        }
        // The size test comes first because fromJson() accepts a point with any number of
        // coordinates, and reading point[1] of a shorter one would be out of bounds. Coordinates
        // after the second are dropped.
        if (point.size() < 2 || !std::isfinite(point[0]) || !std::isfinite(point[1])) {
            continue;
        }
        // Finite coordinates outside the square move to its edge: {1.3, -0.2} becomes {1, 0}.
        points.push_back({std::clamp(point[0], 0.0, 1.0), std::clamp(point[1], 0.0, 1.0)});
    }
    return points;
}

// --- Formats

std::string StudioEffect::formatDecibels(double v) {
    // The limit of 0.05 is where one decimal starts to show something: below it the text would be
    // "+0.0" or "-0.0", so a plain "0 dB" is given. 3 reads "+3.0 dB".
    return std::abs(v) < 0.05 ? "0 dB" : signedFixed(v, 1) + " dB";
}

std::string StudioEffect::formatPercent(double v) {
    return formatRounded(v * 100) + "%";
}

// The unit changes at 1000: 440 reads "440 Hz" and 2500 reads "2.5 kHz".
std::string StudioEffect::formatFrequency(double v) {
    if (v >= 1000) {
        return formatFixed(v / 1000, 1) + " kHz";
    }
    return formatRounded(v) + " Hz";
}

std::string StudioEffect::formatLowCut(double v) {
    // The limit lies a little above the parameter's lower bound of 20, so a slider almost at its
    // end already reads "Off". This decides the label only; the value is not changed.
    return v <= 21 ? "Off" : formatFrequency(v);
}

std::string StudioEffect::formatHighCut(double v) {
    return v >= 19900 ? "Off" : formatFrequency(v);
}

// Both limits belong to the middle word: 0.34 and 0.66 read "Medium", as does the default 0.5.
std::string StudioEffect::formatSpeedWord(double v) {
    if (v < 0.34) {
        return "Slow";
    }
    return v > 0.66 ? "Fast" : "Medium";
}

std::string StudioEffect::formatRoomSize(double v) {
    if (v < 0.34) {
        return "Room";
    }
    return v > 0.7 ? "Hall" : "Studio";
}

std::string StudioEffect::formatSemitones(double v) {
    return std::abs(v) < 0.05 ? "0 st" : signedFixed(v, 1) + " st";
}

std::string StudioEffect::formatHertz(double v) {
    return formatFixed(v, 1) + " Hz";
}

std::string StudioEffect::formatFineHertz(double v) {
    return formatFixed(v, 2) + " Hz";
}

std::string StudioEffect::formatWholeNumber(double v) {
    return formatRounded(v);
}

std::string StudioEffect::formatMilliseconds(double v) {
    return formatRounded(v * 1000) + " ms";
}

std::string StudioEffect::formatTimes(double v) {
    return formatRounded(v) + "\u00D7";
}

std::string StudioEffect::formatWidth(double v) {
    // Widths are factors shown as percentages, so the default 1.4 reads "140%".
    return v < 0.05 ? "Mono" : formatPercent(v);
}

std::string StudioEffect::formatStretch(double v) {
    // Within 0.005 of 1 the two decimals would show no real change, so words replace the number;
    // 1.25 reads "1.25×".
    return std::abs(v - 1) < 0.005 ? "As is" : formatFixed(v, 2) + "\u00D7";
}

std::string StudioEffect::formatSeconds(double v) {
    return formatFixed(v, 2) + " s";
}

// --- JSON

nlohmann::ordered_json StudioEffect::toJson() const {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["id"] = id;
    object["kind"] = rawValue(kind);
    nlohmann::ordered_json stored = nlohmann::ordered_json::object();
    for (const auto& [key, number] : values) {
        stored[key] = number;
    }
    object["values"] = std::move(stored);
    object["bypassed"] = bypassed;
    // An absent path is left out, which keeps "none stored" distinct from an empty list when the
    // effect is read back.
    if (path) {
        nlohmann::ordered_json points = nlohmann::ordered_json::array();
        for (const Point& point : *path) {
            points.push_back(point);
        }
        object["path"] = std::move(points);
    }
    return object;
}

// Stops at the first problem with a StudioDecodeError that names its place. Numbers outside a
// parameter's range and points of odd length are accepted here and dealt with by boundedValue()
// and boundedPath().
StudioEffect StudioEffect::fromJson(const nlohmann::json& value) {
    using namespace studio_json;
    requireObject(value);
    StudioEffect effect;
    effect.id = requireUuid(value, "id");
    const auto kind = kindFromRawValue(requireString(value, "kind"));
    if (!kind) {
        throw StudioDecodeError("not an effect kind", "kind");
    }
    effect.kind = *kind;
    const auto* stored = member(value, "values");
    if (stored == nullptr) {
        throw StudioDecodeError("missing", "values");
    }
    // The helper puts "values" in front of the key at fault, so a text stored under "low" is
    // reported at "values.low". Keys the kind does not know are kept, so they survive being read
    // and written again.
    within("values", [&] {
        requireObject(*stored);
        for (const auto& [key, number] : stored->items()) {
            const auto converted = asDouble(number);
            if (!converted) {
                throw StudioDecodeError("not a number", key);
            }
            effect.values.emplace(key, *converted);
        }
    });
    effect.bypassed = requireBool(value, "bypassed");
    // A missing or null path is not an error and leaves the effect without one, even for a motion
    // path; boundedPath() then falls back to the first preset.
    if (const auto* points = member(value, "path")) {
        effect.path = within("path", [&] {
            requireArray(*points);
            // Checked before anything is reserved or read, so an oversized list costs no memory
            // here. It is refused as a whole, whereas boundedPath() cuts a list that is too long.
            if (points->size() > kStudioMaxPathPoints) {
                throw StudioDecodeError("too many points");
            }
            std::vector<Point> read;
            read.reserve(points->size());
            for (std::size_t i = 0; i < points->size(); ++i) {
                // Nested inside the outer helper, so a bad point is reported with its index under
                // "path", as in "path[3]".
                read.push_back(within(indexPlace(i), [&] { return readDoubles((*points)[i]); }));
            }
            return read;
        });
    }
    return effect;
}

} // namespace zav
