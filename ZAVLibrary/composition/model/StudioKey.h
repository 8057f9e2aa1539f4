#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace zav {

// One key of a Studio curve: a position `t` along the sound or layer (0…1), the curve's value `v` there
// (0…1) and how the curve runs on to the next key. A curve is a list of keys in ascending `t`.
//
// On a pitch curve v = 0.5 is the designed pitch (a synthesized sound sounds at 30 × 200^v Hz, a
// recorded one plays at a rate of 2^((v − 0.5) × 4)); on a loudness curve v is the gain.
struct StudioKey {
    enum class Ease {
        smooth, // a cubic through both keys with the key slopes, kept from overshooting
        linear, // a straight line
        hold,   // stays at this key's value until the next key
    };

    double t = 0;
    double v = 0;
    Ease ease = Ease::smooth;

    friend bool operator==(const StudioKey&, const StudioKey&) = default;

    // The slope of the curve at key `i` (see keyTangent); `i` must index `keys`.
    static double slope(std::span<const StudioKey> keys, std::size_t i);

    // {"t": number, "v": number, "ease": text}, always all three, in that order.
    nlohmann::ordered_json toJson() const;

    // All three members are required; a missing one, a value of the wrong kind or an unknown ease
    // throws StudioDecodeError. There is no default for a single key.
    static StudioKey fromJson(const nlohmann::json& value);

    static std::optional<Ease> easeFromRawValue(std::string_view text);
};

std::string_view rawValue(StudioKey::Ease ease);

// The tangent of a curve at key `j`, from the neighbouring keys whatever their eases: the one-sided slope
// at the ends (0 for a single key), and at an inner key 0 when the slopes on its two sides have a product
// of 0 or less, else their mean. Every slope divides by at least 0.000001.
double keyTangent(std::span<const StudioKey> keys, std::size_t j);

// The value of a curve at position `x`: 0.5 with no keys; the end values before the first and after the
// last key; in between, the ease of the key that starts the segment decides (a held value lasts up to and
// including the next key's position). Smooth segments are monotone cubic Hermite curves clamped to 0…1.
// Allocates nothing; the renderer calls it per sample.
double evaluateKeyCurve(std::span<const StudioKey> keys, double x);

// `evaluateKeyCurve` at positions that do not decrease, for per-sample loops: the segment is followed
// rather than searched and its tangents worked out once, with the same result at every position. Keys
// out of time order, and a position smaller than the one before, are evaluated in full. The keys must
// outlive the walk.
class StudioKeyCurveWalk {
public:
    explicit StudioKeyCurveWalk(std::span<const StudioKey> keys);

    double operator()(double x);

private:
    std::span<const StudioKey> keys_;
    bool ordered_ = true;
    double last_ = -1;
    std::size_t segment_ = 0;
    bool shaped_ = false;
    // The current segment's width and end tangents.
    double width_ = 0;
    double m0_ = 0;
    double m1_ = 0;
};

// The keys a curve is evaluated with when it drives audio: keys with a value that is not finite are left
// out, positions and values are held within 0…1, at most kStudioMaxCurveKeys keys. Stored keys stay as
// they are; this is the view the engine reads (a key at t = 1e308 would otherwise turn a smooth segment's
// arithmetic into NaN).
std::vector<StudioKey> boundedKeys(std::span<const StudioKey> keys);

// A list of keys as a JSON array, and back: the list is read whole (at most kStudioMaxCurveKeys keys) or
// throws StudioDecodeError.
// Sorts keys by time, ascending; keys at equal times keep their order (a stable sort).
void sortKeysByTime(std::vector<StudioKey>& keys);

nlohmann::ordered_json keysToJson(std::span<const StudioKey> keys);
std::vector<StudioKey> keysFromJson(const nlohmann::json& value);

} // namespace zav
