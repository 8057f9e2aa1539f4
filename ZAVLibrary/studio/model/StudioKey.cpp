/*
 * Evaluates curves given as keys of time, value and ease, and reads and writes them as JSON.
 * evaluateKeyCurve answers the ends itself, has segmentStart find the segment around a position,
 * and shapes it by the ease of its left key, with keyTangent supplying slopes for smooth ones.
 * Evaluation relies on ascending times; boundedKeys and keysFromJson keep the order they are
 * given, and sortKeysByTime establishes it.
 */
#include "studio/model/StudioKey.h"

#include "studio/model/StudioCoding.h"
#include "studio/model/StudioLimits.h"

#include <algorithm>
#include <cmath>

namespace zav {

namespace {

// Stands in for the distance between keys at the same time, so slopes and positions never divide
// by zero.
constexpr double kShortestRun = 0.000001;

double rise(const StudioKey& from, const StudioKey& to) {
    return (to.v - from.v) / std::max(to.t - from.t, kShortestRun);
}

// Curves from documents of this system hold a handful of keys and are walked in order; a long list (only a
// hand-made document has one) is searched by halves so that it cannot make evaluation slow. Both give
// the same segment on keys in ascending order.
constexpr std::size_t kLinearSearchKeys = 16;

// Needs at least two keys, or n − 2 wraps around; evaluateKeyCurve returns earlier for fewer. A
// position exactly on an inner key belongs to the segment ending there: with times 0, 0.4, 0.4, 1,
// position 0.4 gives segment 0 and 0.5 gives segment 2.
std::size_t segmentStart(std::span<const StudioKey> keys, double x) {
    const std::size_t n = keys.size();
    if (n <= kLinearSearchKeys) {
        for (std::size_t i = 0; i + 2 < n; ++i) {
            if (keys[i + 1].t >= x) {
                return i;
            }
        }
        return n - 2;
    }
    // The search leaves out the first and last key, so the result always has a key on both sides.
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

// These words must match easeFromRawValue, or a written curve could not be read back.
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
    // Slopes of opposite sign, or a flat side, mean a peak, a valley or a plateau, and a flat
    // tangent keeps the curve from running past the key. Slopes 1 and 3 give 2; 1 and −1 give 0.
    if (left * right <= 0) {
        return 0;
    }
    return (left + right) / 2;
}

double evaluateKeyCurve(std::span<const StudioKey> keys, double x) {
    const std::size_t n = keys.size();
    if (n == 0) {
        // An empty curve has a middle value, so a caller to whom no keys means something else must
        // check first, as layerMixPart does.
        return 0.5;
    }
    if (n == 1 || x <= keys[0].t) {
        return keys[0].v;
    }
    if (x >= keys[n - 1].t) {
        return keys[n - 1].v;
    }
    const std::size_t i = segmentStart(keys, x);
    const StudioKey& from = keys[i];
    const StudioKey& to = keys[i + 1];
    const double width = std::max(to.t - from.t, kShortestRun);
    const double s = (x - from.t) / width;
    switch (from.ease) {
    case StudioKey::Ease::hold:
        // At exactly the next inner key's time this still gives the old value; the new one applies
        // just after it. The last key is answered above and takes effect at its own time.
        return from.v;
    case StudioKey::Ease::linear:
        return from.v + (to.v - from.v) * s;
    case StudioKey::Ease::smooth:
        break;
    }
    double m0 = keyTangent(keys, i);
    double m1 = keyTangent(keys, i + 1);
    const double d = (to.v - from.v) / width;
    // A level segment stays level with zero tangents, and the divisions by d below are avoided.
    if (d == 0) {
        m0 = 0;
        m1 = 0;
    } else {
        // Fritsch–Carlson: keep the tangents inside the circle of radius 3 (in units of the secant) so the
        // segment cannot overshoot.
        const double a = m0 / d;
        const double b = m1 / d;
        const double radius = a * a + b * b;
        // With d = 1 and tangents 4 and 3 the radius is 25, tau is 0.6, and the tangents become
        // 2.4 and 1.8, whose squares add up to 9.
        if (radius > 9) {
            const double tau = 3 / std::sqrt(radius);
            m0 = d * a * tau;
            m1 = d * b * tau;
        }
    }
    const double s2 = s * s;
    const double s3 = s2 * s;
    // Cubic Hermite form: s = 0 gives from.v and s = 1 gives to.v. The tangents are slopes over
    // time, so width converts them to slopes over s.
    const double p = from.v * (2 * s3 - 3 * s2 + 1) + width * m0 * (s3 - 2 * s2 + s) +
                     to.v * (3 * s2 - 2 * s3) + width * m1 * (s3 - s2);
    return std::clamp(p, 0.0, 1.0);
}

std::vector<StudioKey> boundedKeys(std::span<const StudioKey> keys) {
    std::vector<StudioKey> result;
    result.reserve(std::min(keys.size(), kStudioMaxCurveKeys));
    for (const StudioKey& key : keys) {
        // The limit counts kept keys, so a skipped one that is not finite takes no place.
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
    // Too long a list is refused here before anything is reserved, whereas boundedKeys cuts it
    // short.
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

void sortKeysByTime(std::vector<StudioKey>& keys) {
    // Stable, because two keys at one time form a jump and their order decides which value comes
    // first. Times must not be NaN, which would break the ordering the sort needs.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const StudioKey& one, const StudioKey& other) { return one.t < other.t; });
}

} // namespace zav
