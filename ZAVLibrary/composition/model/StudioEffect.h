#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zav {

// One parameter of an effect kind as the rack shows it and the AI tools accept it.
struct StudioEffectParameter {
    std::string key;
    std::string name; // label
    double lower = 0; // the closed range lower … upper
    double upper = 1;
    double defaultValue = 0;
    bool logarithmic = false; // the slider places v at ln(v / lower) / ln(upper / lower)
    std::string (*format)(double) = nullptr;
    std::string tip;
};

// One effect of a layer's chain. Stored values are kept as they are (out of range too); `value` answers
// them unchanged, `boundedValue` as the processing may use them.
struct StudioEffect {
    enum class Kind {
        eq,
        filter,
        compressor,
        reverb,
        echo,
        distortion,
        pitch,
        chorus,
        denoise,
        isolateVoice,
        isolateSounds,
        tremolo,
        lofi,
        stutter,
        flanger,
        width,
        stretch,
        filterPad,
        motionPath,
        bounce,
    };

    // What the rack, the pads and the AI listing show of a kind.
    struct KindInfo {
        Kind kind;
        std::string_view rawValue;
        std::string_view name;
        std::string_view symbol; // icon name for the design system's symbol lookup
        std::string_view tip;
        std::vector<StudioEffectParameter> parameters; // in display order
    };

    // A point of a motion path: [x, y], x from 0 (left) to 1 (right), y from 0 (far) to 1 (near). Stored
    // as a list of numbers, so a document may hold points of another size.
    using Point = std::vector<double>;

    struct MotionPreset {
        std::string name;
        std::vector<Point> points;
    };

    struct LoudnessTarget {
        std::string label;
        double lufs = 0;
    };

    std::string id;
    Kind kind = Kind::eq;
    std::map<std::string, double> values; // parameter key → value; a missing key reads its default
    bool bypassed = false;
    std::optional<std::vector<Point>> path; // the drawn path of a motion-path effect

    friend bool operator==(const StudioEffect&, const StudioEffect&) = default;

    // A new effect: a fresh id, no stored values, not bypassed; a motion path starts on the first preset
    // ("Left to Right"), every other kind without a path.
    static StudioEffect make(Kind kind);

    // The stored value for `key`, else the default of the kind's first parameter with that key, else 0.
    double value(std::string_view key) const;

    // `value` as the processing reads it: a stored value that is not finite reads the default, and one is
    // held only where its processing would turn unstable or run without end (an echo feedback of 1 or
    // more, a filter corner at or above half the rate, an EQ band beyond ±60 dB); everywhere else the
    // stored value plays as it is, also outside the rack's range (a pitch of 24 semitones plays 24). Keys
    // that are no parameter of the kind answer `value`. The rack's ranges are only the rack's.
    double boundedValue(std::string_view key) const;

    // The path the processing follows: the stored path or, without one, the first preset; only points of
    // at least two finite numbers, each held within 0…1, at most kStudioMaxPathPoints of them.
    std::vector<Point> boundedPath() const;

    // {"id", "kind", "values", "bypassed", "path" only when present}.
    nlohmann::ordered_json toJson() const;

    // "id", "kind", "values" and "bypassed" are required; an unknown kind, a value that is not a finite
    // number or a path of more than kStudioMaxPathPoints points throws StudioDecodeError.
    static StudioEffect fromJson(const nlohmann::json& value);

    // Tables, built once per process on first use (safe from any thread) and never changed.
    static const KindInfo& info(Kind kind);
    static const std::vector<StudioEffectParameter>& parameters(Kind kind);
    static const std::vector<Kind>& allKinds();  // declaration order
    static const std::vector<Kind>& rackKinds(); // the kinds edited with sliders
    static const std::vector<Kind>& padKinds();  // the kinds edited on a pad
    static const std::vector<MotionPreset>& motionPresets();
    static std::optional<Kind> kindFromRawValue(std::string_view text);

    // Value formats of the parameter tables. Whole numbers are taken nearest, halves away from zero.
    static std::string formatDecibels(double v);
    static std::string formatPercent(double v);
    static std::string formatFrequency(double v);
    static std::string formatLowCut(double v);
    static std::string formatHighCut(double v);
    static std::string formatSpeedWord(double v);
    static std::string formatRoomSize(double v);
    static std::string formatSemitones(double v);
    static std::string formatHertz(double v);
    static std::string formatFineHertz(double v);
    static std::string formatWholeNumber(double v);
    static std::string formatMilliseconds(double v);
    static std::string formatTimes(double v);
    static std::string formatWidth(double v);
    static std::string formatStretch(double v);
    static std::string formatSeconds(double v);
};

std::string_view rawValue(StudioEffect::Kind kind);

// The loudness targets offered for a mix, as (label, LUFS).
const std::vector<StudioEffect::LoudnessTarget>& loudnessTargets();

} // namespace zav
