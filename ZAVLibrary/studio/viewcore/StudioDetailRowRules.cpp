/*
 * Places a layer's extent on a detail row, converts between keys and points, and edits key lists
 * by value. The key functions all work relative to an item rectangle; detailRowKeyPoint and
 * detailRowNormalisedKey undo each other inside an item more than a point wide and high, so one
 * drag needs the same item throughout. detailRowAddKey returns a list with the dragged index, and
 * detailRowDragKey takes such a pair and returns the next one, because sorting can move the key to
 * another index.
 */
#include "studio/viewcore/StudioDetailRowRules.h"

#include "studio/viewcore/StudioViewRules.h"

#include <algorithm>
#include <cmath>

namespace zav {

namespace {

double detailRowExtentWidth(const StudioTimelineMapping& mapping, double duration) {
    const double width = duration * mapping.pointsPerSecond();
    // The minimum keeps short layers usable: 0.05 s at 40 points per second would be 2 wide and
    // becomes 6.
    return std::isnan(width) ? 6.0 : std::max(6.0, width);
}

double detailRowUnit(double offset, double extent) {
    // An extent of 1 or less, which a low row can make zero or negative, is not divided by. The
    // NaN test is separate because clamp would pass a NaN through.
    const double unit = extent <= 1 ? offset : offset / extent;
    return std::isnan(unit) ? 0.0 : std::clamp(unit, 0.0, 1.0);
}

} // namespace

StudioRect detailRowItemRect(const StudioTimelineMapping& mapping, double offset, double duration, double height) {
    return {mapping.xForTime(offset), 5, detailRowExtentWidth(mapping, duration), height - 10};
}

StudioRect detailRowBlockRect(const StudioTimelineMapping& mapping, double offset, double duration, double height) {
    return {mapping.xForTime(offset), 9, detailRowExtentWidth(mapping, duration), height - 18};
}

StudioRect detailRowKeysButton(double height) {
    return {10, height / 2 - 6, 12, 12};
}

StudioRect detailRowKeysButtonHitArea(double height) {
    return detailRowKeysButton(height).insetBy(-4, -6);
}

StudioRect detailRowKeyEditingArea(const StudioRect& item) {
    return item.insetBy(-6, -4);
}

StudioCanvasPoint detailRowKeyPoint(const StudioRect& item, const StudioKey& key) {
    // v is measured up from the bottom edge: with item y 5 and height 22, v = 0.25 lies at 27 −
    // 5.5 = 21.5.
    return {item.x + key.t * item.width, item.maxY() - key.v * item.height};
}

StudioKey detailRowNormalisedKey(const StudioRect& item, double x, double y) {
    return {detailRowUnit(x - item.x, item.width), detailRowUnit(item.maxY() - y, item.height),
            StudioKey::Ease::smooth};
}

std::optional<std::size_t> detailRowKeyNear(const std::vector<StudioKey>& keys, const StudioRect& item, double x,
                                            double y, double radius) {
    // List order decides, not distance: with a radius of 7, a key 6 points away wins over a later
    // one 1 point away.
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const StudioCanvasPoint point = detailRowKeyPoint(item, keys[i]);
        if (std::hypot(point.x - x, point.y - y) <= radius) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<std::vector<StudioKey>> detailRowKeysToggle(const std::optional<std::vector<StudioKey>>& keys,
                                                          double value) {
    if (keys) {
        return std::nullopt;
    }
    return std::vector<StudioKey>{{0, value, StudioKey::Ease::smooth}, {1, value, StudioKey::Ease::smooth}};
}

std::optional<std::vector<StudioKey>> detailRowKeysWithout(const std::vector<StudioKey>& keys, std::size_t index) {
    std::vector<StudioKey> rest = keys;
    // An index past the end leaves the list as it was.
    if (index < rest.size()) {
        rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(index));
    }
    if (rest.empty()) {
        return std::nullopt;
    }
    return rest;
}

StudioKeyDrag detailRowAddKey(std::vector<StudioKey> keys, const StudioRect& item, double x, double y) {
    // The new key is looked for at its own point: a click in the margins adds a key on the item's edge,
    // a few points from the click, and that key (not the last one) is the one to drag.
    const StudioKey added = detailRowNormalisedKey(item, x, y);
    const StudioCanvasPoint at = detailRowKeyPoint(item, added);
    keys.push_back(added);
    sortKeysByTime(keys);
    StudioKeyDrag drag{std::move(keys), 0};
    // The new key lies at distance 0 from its own point, but an earlier key within a point of it
    // is found first. The list holds at least the key just added, so size − 1 cannot wrap.
    drag.dragged = detailRowKeyNear(drag.keys, item, at.x, at.y, 1).value_or(drag.keys.size() - 1);
    return drag;
}

StudioKeyDrag detailRowDragKey(StudioKeyDrag drag, const StudioRect& item, double x, double y) {
    if (drag.dragged >= drag.keys.size()) {
        return drag;
    }
    const StudioKey point = detailRowNormalisedKey(item, x, y);
    StudioKey& key = drag.keys[drag.dragged];
    key.t = point.t;
    key.v = point.v;
    // Copied before sorting, because `key` refers to a slot that may hold a neighbour afterwards.
    // With keys at 0.2, 0.5 and 0.8, dragging the middle one to 0.9 moves it from index 1 to 2.
    const StudioKey moved = key;
    sortKeysByTime(drag.keys);
    const auto found = std::find(drag.keys.begin(), drag.keys.end(), moved);
    if (found != drag.keys.end()) {
        drag.dragged = static_cast<std::size_t>(found - drag.keys.begin());
    }
    return drag;
}

std::vector<StudioCanvasPoint> detailRowKeyCurve(const std::vector<StudioKey>& keys, const StudioRect& rect) {
    const double third = rect.width / 3;
    // Clamped before the cast, since converting a double outside int's range is undefined. A width
    // of 100 gives 33 segments and 34 points.
    const int segments = std::isfinite(third) ? static_cast<int>(std::clamp(third, 2.0, 100000.0)) : 2;
    std::vector<StudioCanvasPoint> points;
    points.reserve(static_cast<std::size_t>(segments) + 1);
    for (int i = 0; i <= segments; ++i) {
        const double fraction = static_cast<double>(i) / segments;
        points.push_back({rect.x + fraction * rect.width, rect.maxY() - evaluateKeyCurve(keys, fraction) * rect.height});
    }
    return points;
}

} // namespace zav
