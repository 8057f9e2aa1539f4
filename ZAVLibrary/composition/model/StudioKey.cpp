/*
 * Evaluates Studio curves and also bounds, sorts, reads and writes their keys. A position between
 * the end keys is turned into a segment, then into that segment's width and tangents, and last
 * into a value. The single evaluation does all of this per call, while the walk keeps segment and
 * shape between calls and uses the same helpers, which keeps their results equal. Finding a
 * segment relies on ascending times; neither decoding nor bounding sorts the keys, so
 * sortKeysByTime has to run where the order is not given.
 */
#include "composition/model/StudioKey.h"

#include "composition/model/StudioCoding.h"
#include "composition/model/StudioLimits.h"

#include <algorithm>
#include <cmath>

namespace zav {

namespace {

// Smallest time gap used as a divisor. Two keys at the same time would otherwise divide by zero;
// with values 0 and 1 they give a slope of 1,000,000 instead.
constexpr double kShortestRun = 0.000001;

double rise(const StudioKey& from, const StudioKey& to) {
    return (to.v - from.v) / std::max(to.t - from.t, kShortestRun);
}

// Curves from documents of this system hold a handful of keys and are walked in order; a long list (only a
// hand-made document has one) is searched by halves so that it cannot make evaluation slow. Both give
// the same segment on keys in ascending order.
constexpr std::size_t kLinearSearchKeys = 16;

// Answers the index of the key that starts the segment holding x. It needs at least two keys,
// since n − 2 would wrap around below that. A position exactly on an inner key belongs to the
// segment ending there: times 0, 0.5, 1 and x = 0.5 give 0.
std::size_t segmentStart(std::span<const StudioKey> keys, double x) {
    const std::size_t n = keys.size();
    if (n <= kLinearSearchKeys) {
        // The last segment needs no test because it is the answer when no earlier one fits. The
        // bound is written as i + 2 < n because n − 2 is unsigned and would wrap for short lists.
        for (std::size_t i = 0; i + 2 < n; ++i) {
            if (keys[i + 1].t >= x) {
                return i;
            }
        }
        return n - 2;
    }
    // Only the inner keys are searched. The first one at or after x ends the segment, so its index
    // less one is the start; if there is none, x lies in the last segment.
    const auto first = keys.begin() + 1;
    const auto last = keys.begin() + static_cast<std::ptrdiff_t>(n - 1);
    const auto found = std::lower_bound(
        first, last, x, [](const StudioKey& key, double position) { return key.t < position; });
    if (found == last) {
        return n - 2;
    }
    return static_cast<std::size_t>(found - keys.begin()) - 1;
}

} // namespace

double StudioKey::slope(std::span<const StudioKey> keys, std::size_t i) {
    return keyTangent(keys, i);
}

std::optional<StudioKey::Ease> StudioKey::easeFromRawValue(std::string_view text) {
    if (text == "smooth") {
        return Ease::smooth;
    }
    if (text == "linear") {
        return Ease::linear;
    }
    if (text == "hold") {
        return Ease::hold;
    }
    return std::nullopt;
}

std::string_view rawValue(StudioKey::Ease ease) {
    switch (ease) {
    case StudioKey::Ease::smooth:
        return "smooth";
    case StudioKey::Ease::linear:
        return "linear";
    case StudioKey::Ease::hold:
        return "hold";
    }
    return "smooth";
}

double keyTangent(std::span<const StudioKey> keys, std::size_t j) {
    const std::size_t n = keys.size();
    if (j >= n) {
        return 0; // a caller error; answer a flat tangent rather than read outside the list
    }
    if (j == 0) {
        return n < 2 ? 0.0 : rise(keys[0], keys[1]);
    }
    if (j == n - 1) {
        return rise(keys[n - 2], keys[n - 1]);
    }
    const double left = rise(keys[j - 1], keys[j]);
    const double right = rise(keys[j], keys[j + 1]);
    // Slopes of opposite sign mean a peak or a dip at this key, and a flat tangent lets the curve
    // turn exactly there. Slopes 2 and −1 give 0, slopes 2 and 1 give 1.5.
    if (left * right <= 0) {
        return 0;
    }
    return (left + right) / 2;
}

namespace {

// What a segment's value needs besides its two keys: its width and, for a smooth segment, the end
// tangents held inside the Fritsch–Carlson circle so that it cannot overshoot.
struct StudioSegmentShape {
    double width = kShortestRun;
    double m0 = 0;
    double m1 = 0;
};

// Key i + 1 must exist. The tangents look one key further on each side where there is one, so
// changing a key also reshapes the neighbouring smooth segments.
StudioSegmentShape segmentShape(std::span<const StudioKey> keys, std::size_t i) {
    const StudioKey& from = keys[i];
    const StudioKey& to = keys[i + 1];
    StudioSegmentShape shape;
    shape.width = std::max(to.t - from.t, kShortestRun);
    // Linear and held segments do not read the tangents, so these stay 0 and the work is saved.
    if (from.ease != StudioKey::Ease::smooth) {
        return shape;
    }
    double m0 = keyTangent(keys, i);
    double m1 = keyTangent(keys, i + 1);
    const double d = (to.v - from.v) / shape.width;
    // Between equal values the curve has to stay level, and the division by d below would not be
    // possible.
    if (d == 0) {
        m0 = 0;
        m1 = 0;
    } else {
        // Keep the tangents inside the circle of radius 3 (in units of the secant).
        const double a = m0 / d;
        const double b = m1 / d;
        const double radius = a * a + b * b;
        // The comparison is with the squared radius, so the root is taken only when needed. With d
        // = 1 and tangents 3 and 4 the sum is 25, tau is 3 / 5 = 0.6 and the tangents become 1.8
        // and 2.4.
        if (radius > 9) {
            const double tau = 3 / std::sqrt(radius);
            m0 = d * a * tau;
            m1 = d * b * tau;
        }
    }
    shape.m0 = m0;
    shape.m1 = m1;
    return shape;
}

double segmentValue(const StudioKey& from, const StudioKey& to, const StudioSegmentShape& shape, double x) {
    const double width = shape.width;
    const double s = (x - from.t) / width;
    switch (from.ease) {
    case StudioKey::Ease::hold:
        return from.v;
    case StudioKey::Ease::linear:
        return from.v + (to.v - from.v) * s;
    case StudioKey::Ease::smooth:
        break;
    }
    const double s2 = s * s;
    const double s3 = s2 * s;
    // The four cubic weights give exactly from.v at s = 0 and to.v at s = 1. The tangents are
    // slopes per unit of t, so they are multiplied by the width to fit s. From 0 to 1 with flat
    // tangents, s = 0.5 gives 0.5.
    const double p = from.v * (2 * s3 - 3 * s2 + 1) + width * shape.m0 * (s3 - 2 * s2 + s) +
                     to.v * (3 * s2 - 2 * s3) + width * shape.m1 * (s3 - s2);
    // Only smooth segments are clamped. End, held and linear values come out as the keys have
    // them, so a caller that needs 0…1 passes the keys through boundedKeys first.
    return std::clamp(p, 0.0, 1.0);
}

} // namespace

double evaluateKeyCurve(std::span<const StudioKey> keys, double x) {
    const std::size_t n = keys.size();
    if (n == 0) {
        return 0.5;
    }
    // This test and the next leave at least two keys for the segment search, which depends on
    // that.
    if (n == 1 || x <= keys[0].t) {
        return keys[0].v;
    }
    if (x >= keys[n - 1].t) {
        return keys[n - 1].v;
    }
    const std::size_t i = segmentStart(keys, x);
    return segmentValue(keys[i], keys[i + 1], segmentShape(keys, i), x);
}

// The order is checked once here, not per sample. The keys must not change during the walk,
// because this answer and the stored segment shape would no longer match them.
StudioKeyCurveWalk::StudioKeyCurveWalk(std::span<const StudioKey> keys)
    : keys_(keys)
    , ordered_(std::is_sorted(keys.begin(), keys.end(),
                              [](const StudioKey& one, const StudioKey& other) { return one.t < other.t; })) {}

double StudioKeyCurveWalk::operator()(double x) {
    const std::size_t n = keys_.size();
    // Written as a negated comparison so that a NaN position takes this branch too.
    if (!ordered_ || n < 2 || !(x >= last_)) {
        // Start the walk again from the first segment.
        last_ = std::isnan(x) ? -1 : x;
        segment_ = 0;
        shaped_ = false;
        return evaluateKeyCurve(keys_, x);
    }
    last_ = x;
    if (x <= keys_[0].t) {
        return keys_[0].v;
    }
    if (x >= keys_[n - 1].t) {
        return keys_[n - 1].v;
    }
    // The segment the search would find: the first whose end lies at or after x.
    std::size_t i = segment_;
    // Uses the same rule as segmentStart, so a key exactly at x still ends its segment. The index
    // only moves forward, so a whole pass steps over each key at most once.
    while (i + 2 < n && keys_[i + 1].t < x) {
        ++i;
    }
    // The flag is needed for the first segment: the index already equals 0 there although no shape
    // has been worked out.
    if (i != segment_ || !shaped_) {
        segment_ = i;
        const StudioSegmentShape shape = segmentShape(keys_, i);
        width_ = shape.width;
        m0_ = shape.m0;
        m1_ = shape.m1;
        shaped_ = true;
    }
    return segmentValue(keys_[i], keys_[i + 1], {width_, m0_, m1_}, x);
}

// The limit counts kept keys, so a skipped one takes no place. Clamping keeps ascending times
// ascending, but may bring several keys to the same time: 1.2 and 1.5 both become 1.
std::vector<StudioKey> boundedKeys(std::span<const StudioKey> keys) {
    std::vector<StudioKey> result;
    result.reserve(std::min(keys.size(), kStudioMaxCurveKeys));
    for (const StudioKey& key : keys) {
        if (result.size() == kStudioMaxCurveKeys) {
            break;
        }
        if (!std::isfinite(key.t) || !std::isfinite(key.v)) {
            continue;
        }
        result.push_back({std::clamp(key.t, 0.0, 1.0), std::clamp(key.v, 0.0, 1.0), key.ease});
    }
    return result;
}

nlohmann::ordered_json StudioKey::toJson() const {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["t"] = t;
    object["v"] = v;
    object["ease"] = rawValue(ease);
    return object;
}

// Neither number is compared with 0…1 here, so a document's own values survive loading and saving;
// boundedKeys limits them for playback.
StudioKey StudioKey::fromJson(const nlohmann::json& value) {
    using namespace studio_json;
    requireObject(value);
    StudioKey key;
    key.t = requireDouble(value, "t");
    key.v = requireDouble(value, "v");
    const auto ease = easeFromRawValue(requireString(value, "ease"));
    if (!ease) {
        throw StudioDecodeError("not an ease", "ease");
    }
    key.ease = *ease;
    return key;
}

nlohmann::ordered_json keysToJson(std::span<const StudioKey> keys) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const StudioKey& key : keys) {
        array.push_back(key.toJson());
    }
    return array;
}

std::vector<StudioKey> keysFromJson(const nlohmann::json& value) {
    studio_json::requireArray(value);
    // Tested before the reserve, so an oversized list is refused before memory is set aside for
    // it.
    if (value.size() > kStudioMaxCurveKeys) {
        throw StudioDecodeError("too many keys");
    }
    std::vector<StudioKey> keys;
    keys.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        keys.push_back(
            studio_json::within(studio_json::indexPlace(i), [&] { return StudioKey::fromJson(value[i]); }));
    }
    return keys;
}

// Two keys at one time make a step, and their order is its direction: the first gives the value up
// to and at that time, the second the value after it. An unstable sort could turn the step around.
void sortKeysByTime(std::vector<StudioKey>& keys) {
    std::stable_sort(keys.begin(), keys.end(),
                     [](const StudioKey& one, const StudioKey& other) { return one.t < other.t; });
}

} // namespace zav
