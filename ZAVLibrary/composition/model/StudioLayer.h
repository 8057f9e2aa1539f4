#pragma once

#include "composition/model/StudioCoding.h"
#include "composition/model/StudioEffect.h"
#include "composition/model/StudioKey.h"
#include "composition/model/StudioSound.h"
#include "platform/Uuid.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace zav {

struct StudioMix;

// One lane of a Studio mix: a sound placed on the timeline, with how much of it plays (clip, cuts, step
// pattern), how loud and where (level, pan and their curves, fades, ducking) and through which effects.
struct StudioLayer {
    // A closed range [lo, hi] of fractions of the sound's length.
    struct Range {
        double lo = 0;
        double hi = 0;
        friend bool operator==(const Range&, const Range&) = default;
    };

    std::string id = newUuidText();
    StudioSound sound;
    double offset = 0; // seconds from the start of the mix
    double level = 0.85;
    bool muted = false;
    std::optional<std::string> sourcePath;    // the file a recorded or imported layer plays
    std::optional<std::vector<bool>> pattern; // one flag per sixteenth-note step; absent plays once
    double clipIn = 0;
    double clipOut = 1;
    std::vector<std::vector<double>> cuts; // pairs (start, end) of fractions cut out of the sound
    double fadeIn = 0;                     // seconds
    double fadeOut = 0;                    // seconds
    double pan = 0;                        // −1 left … 1 right
    std::vector<StudioEffect> effects;
    std::optional<std::int64_t> colour; // index into the layer palette; absent until chosen
    std::optional<std::vector<StudioKey>> levelKeys;
    std::optional<std::vector<StudioKey>> panKeys; // v 0 left … 1 right
    std::optional<std::string> duckUnder;          // the layer under which this one dips
    double duckAmount = 0.6;

    friend bool operator==(const StudioLayer&, const StudioLayer&) = default;

    // --- Making layers

    // Fresh layers for (sound, level) pairs, placed so that time i (seconds into pair i's sound) lands on
    // `anchor`: offset = anchor − times[i]. As many layers as the shorter of the two lists; every other
    // field keeps its default.
    static std::vector<StudioLayer> makeLayers(std::span<const std::pair<StudioSound, double>> pairs,
                                               std::span<const double> times, double anchor);

    // --- Timing

    // The parts of the sound that play: the clip [clipIn, max(clipOut, clipIn + 0.0001)] with every cut of
    // exactly two numbers taken out (in order of their starts); pieces of 0.0005 or less are dropped.
    // Ascending, not overlapping, possibly empty.
    std::vector<Range> playedRanges() const;

    // Seconds the layer plays: with a step pattern bars × 16 sixteenths at max(tempo, 30) beats per minute,
    // otherwise the sound's length times the total width of the played ranges.
    double playedDuration(const StudioMix& mix) const;
    double playedDuration(double tempo, std::int64_t bars) const;

    // The fraction of the sound heard at position `x` (0…1) of the layer's played time.
    double sourceFraction(double x) const;

    // Whether the layer needs its processing chain: fades, a pan or pan curve, or an effect not bypassed.
    bool hasProcessing() const;

    // --- Clip edges

    enum class ClipEdge { start, end };
    // Moves one edge of the clip to `v` (a fraction of the sound), keeping at least 0.02 of the sound
    // between the edges. The start also moves the offset by the same share of `length` seconds, so the
    // sound left in the clip keeps its place on the timeline, never before 0 s. A `v` or `length` that
    // is not finite changes nothing.
    void setClipEdge(ClipEdge edge, double v, double length);

    // --- What the engine reads

    // Stored numbers stay as they are; the mixdown and the chain read these views, held only where a
    // number would make the arithmetic run away. `level`: a number that is not finite reads the default
    // 0.85, anything else is held within 0 … kStudioLoudestLevel (a gain far above any mix, far below
    // where samples stop being finite). The curves read through `boundedKeys`. `pan`: not finite reads 0,
    // anything else is held within −1 … 1.
    double boundedLevel() const;
    std::optional<std::vector<StudioKey>> boundedLevelKeys() const;
    std::optional<std::vector<StudioKey>> boundedPanKeys() const;
    double boundedPan() const;

    // --- JSON

    // The 19 keys in field order; "sourcePath", "pattern", "colour", "levelKeys", "panKeys" and
    // "duckUnder" only when present.
    nlohmann::ordered_json toJson() const;

    // Strict: "sound" is required (and read tolerantly); every other key takes its default when absent or
    // null, and a present value that does not read throws StudioDecodeError. At most
    // kStudioMaxEffectsPerLayer effects and kStudioMaxCuts cuts.
    static StudioLayer fromJson(const nlohmann::json& value);
};

// Sorts closed ranges by their lower bound, ascending; equal starts keep their order.
void sortRangesByStart(std::vector<StudioLayer::Range>& ranges);

} // namespace zav
