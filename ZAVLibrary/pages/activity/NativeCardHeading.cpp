/*
 * Places a title and a count badge by hand: it measures both, has `cardHeadingFrames` compute the
 * rectangles and applies them. This runs on each resize and on each layout request.
 */
#include "pages/activity/NativeCardHeading.h"

#include "controls/buttons/NativeInformationBadge.h"
#include "controls/text/NativeLabel.h"
#include "pages/activity/ActivityTexts.h"

#include <QEvent>
#include <QFontMetricsF>

#include <cmath>

namespace zav {

// The fixed height is taken from the title's font here, once, so the font must be set before. A
// cap height of 9.2 rounds up to 10 and gives 38.
NativeCardHeading::NativeCardHeading(NativeLabel& title, NativeInformationBadge& badge, QWidget* parent)
    : QWidget(parent), title_(title), badge_(badge) {
    title_.setParent(this);
    badge_.setParent(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());
}

QSize NativeCardHeading::sizeHint() const {
    return {0, static_cast<int>(std::ceil(QFontMetricsF(title_.font()).capHeight())) + 28};
}

void NativeCardHeading::layoutViews() {
    const QFontMetricsF metrics(title_.font());
    CardHeadingInput input;
    input.width = width();
    input.capHeight = metrics.capHeight();
    input.capTopOffset = title_.firstBaselineOffset() - metrics.capHeight();
    input.glyphInset = firstGlyphInset(title_);
    input.titleFittingWidth = title_.sizeHint().width();
    input.titleHeight = title_.sizeHint().height();
    // `isHidden` is true only for an explicitly hidden badge, so a layout made before the window
    // is shown still leaves room for it.
    input.badgeVisible = !badge_.isHidden();
    const QSizeF badgeSize = badge_.intrinsicSize();
    input.badgeWidth = badgeSize.width();
    input.badgeHeight = badgeSize.height();
    const CardHeadingFrames frames = cardHeadingFrames(input);
    // Rounds outwards, so a fractional frame does not cut the text.
    title_.setGeometry(QRectF(frames.titleX, frames.titleY, frames.titleWidth, frames.titleHeight).toAlignedRect());
    if (input.badgeVisible) {
        badge_.setGeometry(QRectF(frames.badgeX, frames.badgeY, frames.badgeWidth, frames.badgeHeight).toRect());
        badge_.setRadius(frames.badgeRadius);
        badge_.update();
    }
}

void NativeCardHeading::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutViews();
}

bool NativeCardHeading::event(QEvent* event) {
    // Qt posts this when a child's size hint or visibility changes, which may happen without any
    // resize.
    if (event->type() == QEvent::LayoutRequest) {
        layoutViews();
    }
    return QWidget::event(event);
}

} // namespace zav
