/*
 * Works out which parts of a layer's sound are heard and for how long, moves clip edges, builds
 * layers and converts them to and from JSON. playedRanges is the base of the timing:
 * playedDuration adds up its widths and sourceFraction walks through them. Numbers are stored as
 * they were read, and the bounded views limit them only when asked, so saving a layer writes the
 * stored values. Of the methods here, only setClipEdge changes an existing layer.
 */
#include "composition/model/StudioLayer.h"

#include "composition/model/StudioLimits.h"
#include "composition/model/StudioMix.h"

#include <algorithm>
#include <cmath>

namespace zav {

namespace {
// The width given to a clip whose end does not lie beyond its start, so that the starting range is
// never empty or reversed.
constexpr double kShortestClip = 0.0001;
// Applied only to what a cut leaves behind; an uncut clip narrower than this still plays.
constexpr double kSliver = 0.0005;
// The narrowest clip an edge edit leaves, as a fraction of the sound.
constexpr double kNarrowestEditedClip = 0.02;
} // namespace

void sortRangesByStart(std::vector<StudioLayer::Range>& ranges) {
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const StudioLayer::Range& a, const StudioLayer::Range& b) { return a.lo < b.lo; });
}

// Starts with the whole clip and lets each cut split, trim or remove the ranges left so far. With
// a clip of 0 to 1 and cuts (0.6, 0.4) and (0.2, 0.3), the result is 0–0.2, 0.3–0.4 and 0.6–1.
std::vector<StudioLayer::Range> StudioLayer::playedRanges() const {
    std::vector<Range> ranges{{clipIn, std::max(clipOut, clipIn + kShortestClip)}};
    std::vector<Range> cutRanges;
    for (const auto& cut : cuts) {
        if (cut.size() == 2) {
            // A cut may be stored with its ends reversed, so they are put in order first.
            cutRanges.push_back({std::min(cut[0], cut[1]), std::max(cut[0], cut[1])});
        }
    }
    sortRangesByStart(cutRanges);
    for (const Range& cut : cutRanges) {
        std::vector<Range> next;
        next.reserve(ranges.size() + 1);
        for (const Range& range : ranges) {
            // A range that merely touches a cut does not overlap it and passes through whole.
            if (!(range.lo < cut.hi && cut.lo < range.hi)) {
                next.push_back(range);
                continue;
            }
            // The two tests are independent: a cut inside the range leaves two pieces, one over an
            // edge leaves one, and one over the whole range leaves none. Cutting 0.2–0.4 from
            // 0.1997–1 drops the 0.0003 on the left and keeps 0.4–1.
            if (range.lo + kSliver < cut.lo) {
                next.push_back({range.lo, cut.lo});
            }
            if (range.hi - kSliver > cut.hi) {
                next.push_back({cut.hi, range.hi});
            }
        }
        ranges = std::move(next);
    }
    return ranges;
}

double StudioLayer::playedDuration(const StudioMix& mix) const {
    return playedDuration(mix.tempo, mix.bars);
}

double StudioLayer::playedDuration(double tempo, std::int64_t bars) const {
    if (pattern) {
        // A beat lasts 60 ÷ tempo seconds and a sixteenth a quarter of that, so 2 bars at 120 last
        // 2 × 16 × 0.125 = 4 s. The floor of 30 keeps a zero or negative tempo out of the
        // division. Clip, cuts and sound length play no part in this case.
        return static_cast<double>(bars) * 16 * (60 / std::max(tempo, 30.0) / 4);
    }
    double width = 0;
    for (const Range& range : playedRanges()) {
        width += range.hi - range.lo;
    }
    return sound.length * width;
}

// Scales `x` to the total played width, then uses up the ranges in order. With ranges 0–0.2 and
// 0.5–1 the total is 0.7, so x = 0.5 gives 0.35; taking off the first 0.2 leaves 0.15, which lands
// at 0.65.
double StudioLayer::sourceFraction(double x) const {
    const std::vector<Range> ranges = playedRanges();
    double total = 0;
    for (const Range& range : ranges) {
        total += range.hi - range.lo;
    }
    // When the cuts remove everything there is no position to map, so the clip start stands in.
    if (ranges.empty() || total <= 0) {
        return clipIn;
    }
    double c = std::clamp(x, 0.0, 1.0) * total;
    for (const Range& range : ranges) {
        const double width = range.hi - range.lo;
        // A position exactly on a join belongs to the end of the earlier range.
        if (c <= width) {
            return range.lo + c;
        }
        c -= width;
    }
    // Reached when rounding in the subtractions leaves `c` slightly above the last width.
    return ranges.back().hi;
}

bool StudioLayer::hasProcessing() const {
    // A pan within 0.001 of the centre counts as centred, but a pan curve counts whatever its keys
    // hold. Level curves and ducking do not count here.
    if (fadeIn > 0 || fadeOut > 0 || std::abs(pan) > 0.001 || panKeys) {
        return true;
    }
    return std::any_of(effects.begin(), effects.end(),
                       [](const StudioEffect& effect) { return !effect.bypassed; });
}

void StudioLayer::setClipEdge(ClipEdge edge, double v, double length) {
    // For the end edge, a NaN `v` would pass through both std::min and std::max into clipOut, and
    // a length that is not finite would spoil the offset.
    if (!std::isfinite(v) || !std::isfinite(length)) {
        return;
    }
    if (edge == ClipEdge::start) {
        const double start = std::min(clipOut - kNarrowestEditedClip, std::max(v, 0.0));
        // Must run before clipIn is overwritten, as it needs the distance moved. Moving the start
        // from 0 to 0.25 of a 2 s sound at offset 1 gives offset 1.5.
        offset = std::max(offset + (start - clipIn) * length, 0.0);
        clipIn = start;
    } else {
        clipOut = std::max(std::min(v, 1.0), clipIn + kNarrowestEditedClip);
    }
}

double StudioLayer::boundedLevel() const {
    // std::clamp would let NaN through, hence the separate test. The fallback is read from a
    // default layer, so it follows the member's initial value. A level of −0.5 reads 0 and 5000
    // reads 1000.
    return std::isfinite(level) ? std::clamp(level, 0.0, kStudioLoudestLevel) : StudioLayer().level;
}

std::optional<std::vector<StudioKey>> StudioLayer::boundedLevelKeys() const {
    // An absent curve stays absent and does not turn into an empty one.
    return levelKeys ? std::optional(boundedKeys(*levelKeys)) : std::nullopt;
}

std::optional<std::vector<StudioKey>> StudioLayer::boundedPanKeys() const {
    return panKeys ? std::optional(boundedKeys(*panKeys)) : std::nullopt;
}

double StudioLayer::boundedPan() const {
    return std::isfinite(pan) ? std::clamp(pan, -1.0, 1.0) : 0.0;
}

// --- JSON

nlohmann::ordered_json StudioLayer::toJson() const {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["id"] = id;
    object["sound"] = sound.toJson();
    object["offset"] = offset;
    object["level"] = level;
    object["muted"] = muted;
    if (sourcePath) {
        object["sourcePath"] = *sourcePath;
    }
    if (pattern) {
        nlohmann::ordered_json steps = nlohmann::ordered_json::array();
        // Copying into a bool gives the JSON array a plain value in place of the proxy that
        // std::vector<bool> hands out.
        for (const bool step : *pattern) {
            steps.push_back(step);
        }
        object["pattern"] = std::move(steps);
    }
    object["clipIn"] = clipIn;
    object["clipOut"] = clipOut;
    // Written in full, including entries without exactly two numbers, which playedRanges passes
    // over.
    object["cuts"] = cuts;
    object["fadeIn"] = fadeIn;
    object["fadeOut"] = fadeOut;
    object["pan"] = pan;
    nlohmann::ordered_json chain = nlohmann::ordered_json::array();
    for (const StudioEffect& effect : effects) {
        chain.push_back(effect.toJson());
    }
    object["effects"] = std::move(chain);
    if (colour) {
        object["colour"] = *colour;
    }
    if (levelKeys) {
        object["levelKeys"] = keysToJson(*levelKeys);
    }
    if (panKeys) {
        object["panKeys"] = keysToJson(*panKeys);
    }
    if (duckUnder) {
        object["duckUnder"] = *duckUnder;
    }
    object["duckAmount"] = duckAmount;
    return object;
}

StudioLayer StudioLayer::fromJson(const nlohmann::json& value) {
    using namespace studio_json;
    requireObject(value);
    // Starts from a default layer, so one without a stored id keeps the newly generated one.
    StudioLayer layer;
    if (auto id = optionalUuid(value, "id")) {
        layer.id = std::move(*id);
    }
    const auto* sound = member(value, "sound");
    if (sound == nullptr) {
        throw StudioDecodeError("missing", "sound");
    }
    layer.sound = within("sound", [&] { return StudioSound::fromJson(*sound); });
    // The fallbacks here and below repeat the member initialisers in StudioLayer, so a changed
    // default has to be changed in both places.
    layer.offset = optionalDouble(value, "offset").value_or(0);
    layer.level = optionalDouble(value, "level").value_or(0.85);
    layer.muted = optionalBool(value, "muted").value_or(false);
    layer.sourcePath = optionalString(value, "sourcePath");
    if (const auto* pattern = member(value, "pattern")) {
        layer.pattern = within("pattern", [&] {
            requireArray(*pattern);
            std::vector<bool> steps;
            steps.reserve(pattern->size());
            for (std::size_t i = 0; i < pattern->size(); ++i) {
                const auto step = asBool((*pattern)[i]);
                if (!step) {
                    throw StudioDecodeError("not true or false", indexPlace(i));
                }
                steps.push_back(*step);
            }
            return steps;
        });
    }
    layer.clipIn = optionalDouble(value, "clipIn").value_or(0);
    layer.clipOut = optionalDouble(value, "clipOut").value_or(1);
    if (const auto* cuts = member(value, "cuts")) {
        layer.cuts = within("cuts", [&] {
            requireArray(*cuts);
            // Checked before anything is reserved or read, so an oversized list costs no further
            // work; exactly kStudioMaxCuts is still accepted.
            if (cuts->size() > kStudioMaxCuts) {
                throw StudioDecodeError("too many cuts");
            }
            std::vector<std::vector<double>> read;
            read.reserve(cuts->size());
            for (std::size_t i = 0; i < cuts->size(); ++i) {
                read.push_back(within(indexPlace(i), [&] { return readDoubles((*cuts)[i]); }));
            }
            return read;
        });
    }
    layer.fadeIn = optionalDouble(value, "fadeIn").value_or(0);
    layer.fadeOut = optionalDouble(value, "fadeOut").value_or(0);
    layer.pan = optionalDouble(value, "pan").value_or(0);
    if (const auto* effects = member(value, "effects")) {
        layer.effects = within("effects", [&] {
            requireArray(*effects);
            if (effects->size() > kStudioMaxEffectsPerLayer) {
                throw StudioDecodeError("too many effects");
            }
            std::vector<StudioEffect> chain;
            chain.reserve(effects->size());
            for (std::size_t i = 0; i < effects->size(); ++i) {
                chain.push_back(within(indexPlace(i), [&] { return StudioEffect::fromJson((*effects)[i]); }));
            }
            return chain;
        });
    }
    layer.colour = optionalInteger(value, "colour");
    if (const auto* keys = member(value, "levelKeys")) {
        layer.levelKeys = within("levelKeys", [&] { return keysFromJson(*keys); });
    }
    if (const auto* keys = member(value, "panKeys")) {
        layer.panKeys = within("panKeys", [&] { return keysFromJson(*keys); });
    }
    layer.duckUnder = optionalUuid(value, "duckUnder");
    layer.duckAmount = optionalDouble(value, "duckAmount").value_or(0.6);
    return layer;
}

std::vector<StudioLayer> StudioLayer::makeLayers(std::span<const std::pair<StudioSound, double>> pairs,
                                                 std::span<const double> times, double anchor) {
    std::vector<StudioLayer> layers;
    const std::size_t count = std::min(pairs.size(), times.size());
    layers.reserve(count);
    for (std::size_t index = 0; index < count; ++index) {
        StudioLayer layer;
        layer.sound = pairs[index].first;
        layer.level = pairs[index].second;
        // The offset is not held at 0, so the caller must pass an anchor no smaller than any time;
        // motionPreset does so by adding its lead to the latest one.
        layer.offset = anchor - times[index];
        layers.push_back(std::move(layer));
    }
    return layers;
}

} // namespace zav
