#include "design/SurfaceShadowEffect.h"

#include <QBackingStore>
#include <QPaintDevice>
#include <QPainter>

#include <utility>

// Qt's own blur, the one its drop-shadow filter runs (exported by QtWidgets for its other modules, with
// no public header): the same blur keeps the shadow exactly as the drop-shadow effect drew it.
Q_DECL_IMPORT void qt_blurImage(QPainter* painter, QImage& blurImage, qreal radius, bool quality,
                                bool alphaOnly, int transposed);

namespace zav {

SurfaceShadowEffect::SurfaceShadowEffect(QWidget& surface, std::function<Caster()> caster)
    : surface_(&surface)
    , caster_(std::move(caster)) {}

// As the drop-shadow effect draws, from a picture of the surface made here rather than the effect
// source's: the source keeps its picture cached, and a later frame's direct draw would find it with no
// painter left to draw it with, and the surface would be missing from that frame.
void SurfaceShadowEffect::drawFromPicture(QPainter* painter) {
    if (!surface_) {
        return;
    }
    const qreal ratio = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1.0;
    const QRect padded = boundingRectFor(QRectF(surface_->rect())).toAlignedRect();
    const QSize pixels = (QSizeF(padded.size()) * ratio).toSize();
    if (pixels.isEmpty()) {
        return;
    }
    QImage picture(pixels, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(0);
    // Inside the effect's draw the surface renders without its effect, as the source's picture does.
    surface_->render(&picture, -padded.topLeft(), QRegion(), QWidget::DrawChildren);
    PictureShadow& kept = pictureShadow_;
    if (!kept.shadow.isNull() && kept.colour == color() && kept.blurRadius == blurRadius() &&
        kept.offset == offset() && kept.picture.devicePixelRatio() == ratio && kept.picture == picture) {
        // The same picture casts the same shadow: blurring it again was most of a grab's cost.
        painter->drawImage(padded.topLeft(), kept.shadow);
        painter->drawImage(padded.topLeft(), picture);
        return;
    }
    QImage cast(pixels, QImage::Format_ARGB32_Premultiplied);
    cast.setDevicePixelRatio(ratio);
    cast.fill(0);
    {
        QPainter shifted(&cast);
        shifted.setCompositionMode(QPainter::CompositionMode_Source);
        shifted.drawImage(offset(), picture);
    }
    QImage blurred(pixels, QImage::Format_ARGB32_Premultiplied);
    blurred.setDevicePixelRatio(ratio);
    blurred.fill(0);
    {
        QPainter blurPainter(&blurred);
        qt_blurImage(&blurPainter, cast, blurRadius(), false, true, 0);
    }
    {
        QPainter tint(&blurred);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(blurred.rect(), color());
    }
    painter->drawImage(padded.topLeft(), blurred);
    painter->drawImage(padded.topLeft(), picture);
    kept = PictureShadow{picture, color(), blurRadius(), offset(), blurred};
    ++pictureBuilds_;
}

void SurfaceShadowEffect::draw(QPainter* painter) {
    if (blurRadius() <= 0 && offset().isNull()) {
        drawSource(painter);
        return;
    }
    QBackingStore* store = surface_ ? surface_->window()->backingStore() : nullptr;
    const bool frame = store != nullptr && painter->device() == store->paintDevice();
    const Caster caster = frame ? caster_() : Caster{};
    if (caster.outline.isEmpty() || caster.fill.alpha() == 0) {
        // Not a frame, or nothing of the fill casts the shadow (the children's pixels do): drawn from a
        // picture of the widget.
        drawFromPicture(painter);
        return;
    }
    // As the drop-shadow effect pads its picture of the source: in device coordinates, to the effect's
    // bounding rectangle, with the source drawn at the shadow's offset in it.
    const QTransform world = painter->worldTransform();
    const QRectF source = world.mapRect(sourceBoundingRect(Qt::LogicalCoordinates));
    const QRect padded = boundingRectFor(source).toAlignedRect();
    if (padded.isEmpty()) {
        return;
    }
    const qreal devicePixelRatio =
        painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1.0;
    const QPointF within = source.topLeft() - QPointF(padded.topLeft());
    Key key{caster.outline,
            caster.fill,
            color(),
            blurRadius(),
            offset(),
            QTransform(world.m11(), world.m12(), world.m21(), world.m22(), within.x(), within.y()),
            padded.size(),
            devicePixelRatio};
    if (shadow_.isNull() || !(key == key_)) {
        const QSize pixels = (QSizeF(padded.size()) * devicePixelRatio).toSize();
        QImage mask(pixels, QImage::Format_ARGB32_Premultiplied);
        mask.setDevicePixelRatio(devicePixelRatio);
        mask.fill(0);
        {
            QPainter maskPainter(&mask);
            maskPainter.setRenderHint(QPainter::Antialiasing);
            maskPainter.translate(offset() - QPointF(padded.topLeft()));
            maskPainter.setTransform(world, true);
            maskPainter.fillPath(caster.outline, caster.fill);
        }
        QImage blurred(mask.size(), QImage::Format_ARGB32_Premultiplied);
        blurred.setDevicePixelRatio(devicePixelRatio);
        blurred.fill(0);
        {
            QPainter blurPainter(&blurred);
            qt_blurImage(&blurPainter, mask, blurRadius(), false, true, 0);
        }
        {
            QPainter tint(&blurred);
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(blurred.rect(), color());
        }
        shadow_ = std::move(blurred);
        key_ = std::move(key);
        ++builds_;
    }
    painter->setWorldTransform(QTransform());
    painter->drawImage(padded.topLeft(), shadow_);
    // The source paints into the frame with painters of its own (an effect inside it opens one on the
    // frame too), so this one ends first: a device takes one painter at a time.
    painter->end();
    drawSource(painter);
}

} // namespace zav
