/*
 * Builds heading labels, takes pictures of widgets and works out the scale and shift with which a
 * view grows from one rectangle to another. For a target at least 1 wide and high, `apply` with
 * the same target and anchor gives back the starting rectangle.
 */
#include "studio/page/StudioPageViews.h"

#include "controls/NativeLabel.h"
#include "design/NativePalette.h"
#include "design/TypeScale.h"

#include <QPixmap>
#include <QSizePolicy>
#include <QWidget>

#include <algorithm>

namespace zav {

NativeLabel* makeStudioHeadingLabel(const QString& text) {
    auto* label = new NativeLabel(text);
    label->setFont(systemFont(13, QFont::DemiBold));
    label->setTextColour(NativePalette::textPrimary());
    label->setLineBreakMode(LineBreakMode::wordWrap);
    label->setWordWrap(true);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    return label;
}

std::optional<QImage> viewSnapshot(QWidget& view) {
    if (view.width() <= 0 || view.height() <= 0) {
        return std::nullopt;
    }
    const QPixmap picture = view.grab();
    if (picture.isNull()) {
        return std::nullopt;
    }
    return picture.toImage();
}

StudioGrowTransform studioGrowTransform(const QRectF& from, const QRectF& to, double anchorX,
                                        double anchorY) {
    // Holding the divisor at 1 or more avoids dividing by zero for an empty target.
    const double width = std::max(to.width(), 1.0);
    const double height = std::max(to.height(), 1.0);
    StudioGrowTransform transform;
    transform.sx = from.width() / width;
    transform.sy = from.height() / height;
    const double px = to.left() + anchorX * to.width();
    const double py = to.top() + anchorY * to.height();
    // Solves the equation in `apply` for the shift. Growing from left 10, width 50 to left 0,
    // width 200 about anchor 0.5 gives px 100, sx 0.25 and tx -90 + 25 = -65; applied, 100 - 25 -
    // 65 is 10 again.
    transform.tx = (from.left() - px) - transform.sx * (to.left() - px);
    transform.ty = (from.top() - py) - transform.sy * (to.top() - py);
    return transform;
}

QRectF StudioGrowTransform::apply(const QRectF& to, double anchorX, double anchorY) const {
    const double px = to.left() + anchorX * to.width();
    const double py = to.top() + anchorY * to.height();
    // Scaled about the anchor, then moved.
    const double left = px + sx * (to.left() - px) + tx;
    const double top = py + sy * (to.top() - py) + ty;
    return {left, top, sx * to.width(), sy * to.height()};
}

} // namespace zav
