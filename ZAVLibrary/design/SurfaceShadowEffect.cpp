#include "design/SurfaceShadowEffect.h"

#include "design/ClipPieces.h"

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

namespace {

// The band of rows of `outline` (drawn through `world`, then moved by -`origin`, into `size` pixels at
// 1×) that its fill covers wholly from its left edge to its right, one pixel in from every side: the
// longest such run of rows. Empty when there is none.
QRect fullyCoveredRows(const QPainterPath& outline, const QTransform& world, QPoint origin, QSize size) {
    QImage coverage(size, QImage::Format_Alpha8);
    coverage.fill(0);
    {
        QPainter painter(&coverage);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(-origin);
        painter.setTransform(world, true);
        painter.fillPath(outline, Qt::black);
    }
    const QRect bounds =
        (world.map(outline).boundingRect().translated(-origin)).toAlignedRect() & coverage.rect();
    if (bounds.width() < 3 || bounds.height() < 3) {
        return {};
    }
    const int left = bounds.left() + 1;
    const int right = bounds.right() - 1;
    int bestTop = 0;
    int bestRows = 0;
    int runTop = -1;
    for (int y = bounds.top(); y <= bounds.bottom() + 1; ++y) {
        bool full = y <= bounds.bottom();
        if (full) {
            const uchar* line = coverage.constScanLine(y);
            for (int x = left; x <= right && full; ++x) {
                full = line[x] == 255;
            }
        }
        if (full && runTop < 0) {
            runTop = y;
        } else if (!full && runTop >= 0) {
            if (y - runTop > bestRows) {
                bestRows = y - runTop;
                bestTop = runTop;
            }
            runTop = -1;
        }
    }
    if (bestRows < 3) {
        return {};
    }
    return QRect(left, bestTop + 1, right - left + 1, bestRows - 2);
}

} // namespace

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
        // An opaque fill hides the shadow under it: those rows are not drawn again each frame (at 1×,
        // where the picture's pixels are the frame's).
        covered_ = caster.fill.alpha() == 255 && devicePixelRatio == 1
                       ? fullyCoveredRows(caster.outline, world, padded.topLeft(), pixels)
                       : QRect();
        key_ = std::move(key);
        ++builds_;
    }
    painter->setWorldTransform(QTransform());
    // Each part one rectangle of the clip at a time: a tall part blended through a clip of many
    // rectangles would be handed to Qt's thread pool span by span.
    const auto drawPart = [painter, this, origin = padded.topLeft()](const QRect& part) {
        drawByClipPieces(*painter, part.translated(origin), [&](const QRect& piece) {
            painter->drawImage(piece.topLeft(), shadow_, piece.translated(-origin));
        });
    };
    if (covered_.isEmpty()) {
        drawPart(shadow_.rect());
    } else {
        // Around the covered band: above it, below it, and to its left and right.
        const QRect whole = shadow_.rect();
        const QRect parts[] = {
            QRect(0, 0, whole.width(), covered_.top()),
            QRect(0, covered_.bottom() + 1, whole.width(), whole.height() - covered_.bottom() - 1),
            QRect(0, covered_.top(), covered_.left(), covered_.height()),
            QRect(covered_.right() + 1, covered_.top(), whole.width() - covered_.right() - 1,
                  covered_.height())};
        for (const QRect& part : parts) {
            if (!part.isEmpty()) {
                drawPart(part);
            }
        }
    }
    // The source paints into the frame with painters of its own (an effect inside it opens one on the
    // frame too), so this one ends first: a device takes one painter at a time.
    painter->end();
    drawSource(painter);
}

} // namespace zav
