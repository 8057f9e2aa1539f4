#pragma once

#include "composition/model/StudioKey.h"
#include "studio/viewcore/StudioCanvasGeometry.h"
#include "studio/viewcore/StudioRect.h"
#include "studio/viewcore/StudioTimelineGeometry.h"

#include <cstddef>
#include <optional>
#include <vector>

// The rules of a detail row under a lane (level, pan, fades): where the layer's extent lies on the row,
// how keys map to points, which key a click takes, and how a list of keys changes as keys are switched
// on, added and dragged. A key's t runs across the extent (0 at its left edge), its v up it (0 at its
// bottom). Pure, any thread; y grows downwards.
namespace zav {

inline constexpr double kStudioDetailRowHeight = 32;
inline constexpr double kStudioDetailKeyRadius = 7;

// The extent keys live on: x of the offset, y 5, max(6, duration × points per second) wide, height − 10.
StudioRect detailRowItemRect(const StudioTimelineMapping& mapping, double offset, double duration, double height);

// The extent as drawn: the same across, y 9 and height − 18 high.
StudioRect detailRowBlockRect(const StudioTimelineMapping& mapping, double offset, double duration, double height);

// The keys toggle: the 12-point square at x 10, centred vertically.
StudioRect detailRowKeysButton(double height);
// Where a press works the toggle: the square widened by 4 points left and right and 6 up and down.
StudioRect detailRowKeysButtonHitArea(double height);

// Where a press edits keys: the item widened by 6 points left and right and 4 up and down.
StudioRect detailRowKeyEditingArea(const StudioRect& item);

// The point of a key: (x + t × width, maxY − v × height).
StudioCanvasPoint detailRowKeyPoint(const StudioRect& item, const StudioKey& key);

// The key a point stands for, ease smooth: u = (x − item x) / width (or x − item x for an item not wider
// than a point), v = (maxY − y) / height (likewise), each clamped to 0 … 1.
StudioKey detailRowNormalisedKey(const StudioRect& item, double x, double y);

// The first key whose point lies within `radius` of (x, y).
std::optional<std::size_t> detailRowKeyNear(const std::vector<StudioKey>& keys, const StudioRect& item, double x,
                                            double y, double radius = kStudioDetailKeyRadius);

// What the keys toggle asks the owner for: none when the row has keys (keys off), else a flat pair at
// the slider's value, (0, value) and (1, value), both smooth.
std::optional<std::vector<StudioKey>> detailRowKeysToggle(const std::optional<std::vector<StudioKey>>& keys,
                                                          double value);

// The list after a double click removed key `index`: none when no key is left.
std::optional<std::vector<StudioKey>> detailRowKeysWithout(const std::vector<StudioKey>& keys, std::size_t index);

// The list while a key is being dragged, and which entry the dragged key is.
struct StudioKeyDrag {
    std::vector<StudioKey> keys;
    std::size_t dragged = 0;
    friend bool operator==(const StudioKeyDrag&, const StudioKeyDrag&) = default;
};

// A new key at the click: appended, sorted by t (stable), and the dragged one is the first key whose
// point lies within a point of the new key's (the last key when none does). In the margins around the
// item the new key sits on the item's edge, away from the click, and is still the one dragged.
StudioKeyDrag detailRowAddKey(std::vector<StudioKey> keys, const StudioRect& item, double x, double y);

// One drag step: the dragged key takes the point's t and v (keeping its ease), the list is sorted (stable)
// and the dragged key becomes the first key equal to it, so the key under the pointer stays the dragged
// one after passing a neighbour.
StudioKeyDrag detailRowDragKey(StudioKeyDrag drag, const StudioRect& item, double x, double y);

// The key curve across `rect`: n = max(whole part of width / 3, 2) segments, point i at (x + i / n ×
// width, maxY − curve(i / n) × height), i = 0 … n.
std::vector<StudioCanvasPoint> detailRowKeyCurve(const std::vector<StudioKey>& keys, const StudioRect& rect);

} // namespace zav
