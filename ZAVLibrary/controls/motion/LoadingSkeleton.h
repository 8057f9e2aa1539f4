#pragma once

#include <QPainterPath>
#include <QRectF>
#include <QSizeF>

#include <vector>

// The grey shapes of the loading overlay, as plain geometry (y grows downward).
namespace zav {

// `rows`: skeleton table rows (an icon square and text bars); `waveform`: a strip of twelve bars.
enum class NativeLoadingStyle { rows, waveform };

// The shapes drawn in an overlay of `size`, in drawing order; shapes without width or height are left
// out. Rows are max(`rowHeight`, 36) high, as many as fit whole, at most 12, starting (R − 24) ÷ 2 down;
// each has an icon square at x 16, a title bar (26 % of the width on even rows, 32 % on odd), a second
// line (18 %) and two column bars at 48 % and 78 % of the width. Waveform bars share the bounds inset by
// 10 × 8 in twelve slots, each 10 high at the middle and 4 narrower than its slot.
std::vector<QRectF> loadingSkeletonRects(NativeLoadingStyle style, const QSizeF& size, double rowHeight);

// The same shapes as one path of rounded rectangles (corner radius 4).
QPainterPath loadingSkeletonPath(NativeLoadingStyle style, const QSizeF& size, double rowHeight);

} // namespace zav
