/*
 * Turns an overlay size into the grey placeholder shapes of one of two styles, as a list of
 * rectangles or as a single path. Both functions keep no state, and the path is built from the
 * list, so the two cannot disagree. A size that is not finite gives no shapes.
 */
#include "controls/motion/LoadingSkeleton.h"

#include <algorithm>
#include <cmath>

namespace zav {
namespace {

void add(std::vector<QRectF>& rects, double x, double y, double width, double height) {
    if (width > 0 && height > 0)
        rects.emplace_back(x, y, width, height);
}

bool usable(const QSizeF& size) {
    return std::isfinite(size.width()) && std::isfinite(size.height());
}

} // namespace

std::vector<QRectF> loadingSkeletonRects(NativeLoadingStyle style, const QSizeF& size, double rowHeight) {
    std::vector<QRectF> rects;
    if (!usable(size))
        return rects;
    const double width = size.width();
    if (style == NativeLoadingStyle::rows) {
        const double row = std::isfinite(rowHeight) ? std::max(rowHeight, 36.0) : 36.0;
        const double fitting = std::floor(std::max(size.height(), 0.0) / row);
        // The clamp comes before the cast, so a huge height cannot overflow the int. With rows 44
        // high in a height of 100, 2 fit whole, `top` is 10 and the second row starts at 54.
        const int rows = static_cast<int>(std::clamp(fitting, 0.0, 12.0));
        const double top = (row - 24) / 2;
        for (int i = 0; i < rows; ++i) {
            const double d = top + i * row;
            add(rects, 16, d + 4, 16, 16);
            add(rects, 48, d, width * (i % 2 == 0 ? 0.26 : 0.32), 9);
            add(rects, 48, d + 16, width * 0.18, 6);
            add(rects, width * 0.48, d + 7, width * 0.24, 10);
            add(rects, width * 0.78, d + 7, width * 0.12, 10);
        }
        return rects;
    }
    const QRectF area = QRectF(QPointF(0, 0), size).adjusted(10, 8, -10, -8);
    // At width 68 the slot is 4, so the bars have width 0 and are dropped.
    const double slot = std::max(area.width() / 12, 0.0);
    for (int i = 0; i < 12; ++i)
        add(rects, area.left() + i * slot, area.center().y() - 5, std::max(slot - 4, 0.0), 10);
    return rects;
}

QPainterPath loadingSkeletonPath(NativeLoadingStyle style, const QSizeF& size, double rowHeight) {
    QPainterPath path;
    for (const QRectF& rect : loadingSkeletonRects(style, size, rowHeight))
        path.addRoundedRect(rect, 4, 4);
    return path;
}

} // namespace zav
