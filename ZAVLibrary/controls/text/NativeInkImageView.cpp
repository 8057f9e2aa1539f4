/*
 * Draws an image scaled to fit its view and moved left until its visible ink meets the left edge.
 * Painting takes the centred rectangle and translates the painter by the ink shift, which is
 * measured on demand and remembered for the last image and size. Both calculations use the same
 * scale, so they must change together.
 */
#include "controls/text/NativeInkImageView.h"

#include "design/NativeIcons.h"
#include "design/ShapeGeometry.h"

#include <QPainter>

namespace zav {
namespace {

QSizeF pointSize(const QImage& image) {
    return image.deviceIndependentSize();
}

} // namespace

NativeInkImageView::NativeInkImageView(QWidget* parent)
    : QWidget(parent) {}

void NativeInkImageView::setImage(std::optional<QImage> image) {
    // The kept shift need not be cleared: a different image has another cache key, so the
    // comparison in `inkOffset` fails and the ink is measured anew.
    image_ = std::move(image);
    updateGeometry();
    update();
}

qreal NativeInkImageView::inkOffset() const {
    if (!image_)
        return 0;
    const qreal w = width();
    const qreal h = height();
    const QSizeF natural = pointSize(*image_);
    if (w <= 0 || h <= 0 || natural.width() <= 0 || natural.height() <= 0)
        return 0;
    if (cache_ && cache_->image == image_->cacheKey() && cache_->width == w && cache_->height == h)
        return cache_->offset;
    const qreal scale = std::min(h / natural.height(), w / natural.width());
    const qreal fittedWidth = natural.width() * scale;
    ++measurements_;
    const qreal leading =
        measureImageInkInsets(*image_, natural.width() * scale, natural.height() * scale).leading;
    // The centring margin is added because painting starts from the centred rectangle. A 20 × 20
    // image in a 40 × 20 view has margin 10; with 3 of blank before the ink the shift is 13, and
    // the ink lands at 10 + 3 - 13 = 0.
    const qreal offset = leading + (w - fittedWidth) / 2;
    cache_ = InkCache{image_->cacheKey(), w, h, offset};
    return offset;
}

QRectF NativeInkImageView::fittedRect() const {
    if (!image_)
        return {};
    const QSizeF natural = pointSize(*image_);
    if (width() <= 0 || height() <= 0 || natural.width() <= 0 || natural.height() <= 0)
        return {};
    const qreal scale = std::min(height() / natural.height(), width() / natural.width());
    const QSizeF fitted = natural * scale;
    return {QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted};
}

QSize NativeInkImageView::sizeHint() const {
    return image_ ? pointSize(*image_).toSize() : QSize(0, 0);
}

void NativeInkImageView::paintEvent(QPaintEvent*) {
    const QRectF target = fittedRect();
    // The rectangle is also empty without an image, so `image_` can be dereferenced below.
    if (target.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(-inkOffset(), 0);
    drawIcon(painter, target, *image_);
}

} // namespace zav
