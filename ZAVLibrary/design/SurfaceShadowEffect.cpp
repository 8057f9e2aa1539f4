#include "design/SurfaceShadowEffect.h"

#include <QBackingStore>
#include <QPaintDevice>
#include <QPainter>

#include <utility>

// Qt's own blur, the one its drop-shadow filter runs (exported by QtWidgets for its other modules, with
// no public header): the same blur keeps the shadow exactly as the drop-shadow effect drew it.
Q_DECL_IMPORT void qt_blurImage(QPainter* painter, QImage& blurImage, qreal radius, bool quality, bool alphaOnly,
                                int transposed);

namespace zav {

SurfaceShadowEffect::SurfaceShadowEffect(QWidget& surface, std::function<Caster()> caster)
    : surface_(&surface)
    , caster_(std::move(caster)) {}

void SurfaceShadowEffect::draw(QPainter* painter) {
    if (blurRadius() <= 0 && offset().isNull()) {
        drawSource(painter);
        return;
    }
    QBackingStore* store = surface_ ? surface_->window()->backingStore() : nullptr;
    const bool frame = store != nullptr && painter->device() == store->paintDevice();
    const Caster caster = frame ? caster_() : Caster{};
    if (caster.outline.isEmpty() || caster.fill.alpha() == 0) {
        // Not a frame, or nothing of the fill casts the shadow (the children's pixels do): the plain
        // effect takes a picture of the widget.
        QGraphicsDropShadowEffect::draw(painter);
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
    const qreal devicePixelRatio = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1.0;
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
