#include "controls/tables/KeptHairline.h"

#include "design/ClipPieces.h"
#include "design/ShapeGeometry.h"

#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace zav {

namespace {

constexpr int kStripDepth = 3; // how far in from its edge the stroke reaches

QRectF outlineRect(QSize size) {
    return QRectF(QPointF(0, 0), QSizeF(size)).adjusted(0.25, 0.25, -0.25, -0.25);
}

QPen hairlinePen(const QColor& colour) {
    return QPen(colour, 0.5);
}

// Strokes `path` into a transparent image of `size` and a pixel more each way (what the stroke's
// antialiasing leaves past the far edges), as a widget's painter strokes: with no clip of its own.
QImage strokeOverNothing(const QPainterPath& path, QSize size, const QColor& colour) {
    QImage image(size + QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
    image.fill(0);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.strokePath(path, hairlinePen(colour));
    painter.end();
    return image;
}

} // namespace

void KeptHairline::paintDirectly(QPainter& painter, const Look& look) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.strokePath(continuousCornerPath(outlineRect(look.size), look.radius), hairlinePen(look.colour));
    painter.restore();
}

void KeptHairline::build(const Look& look) {
    Kept& kept = kept_;
    kept = Kept{};
    kept.built = true;
    ++builds_;
    const int width = look.size.width();
    const int height = look.size.height();
    const QRectF outline = outlineRect(look.size);
    // A continuous corner bends within one and a half times its radius of the corner.
    const qreal bend = std::min(1.5 * look.radius, std::min(outline.width(), outline.height()) / 2);
    const int square = static_cast<int>(std::ceil(bend)) + kStripDepth;
    if (width < 2 * square + 64 || height < 2 * square + 64 || look.radius <= 0 ||
        look.radius >= std::min(outline.width(), outline.height()) / 2) {
        return;
    }
    corners_ = {QRect(0, 0, square, square), QRect(width - square, 0, square, square),
                QRect(width - square, height - square, square, square),
                QRect(0, height - square, square, square)};
    // Each corner as the whole outline runs through it: from a stub of the edge before it, in the
    // outline's own direction, on into a stub of the edge after it. The outline starts at the top-left
    // corner's end, so that corner is a closed piece ending where the outline starts, for the stroke
    // of a closed outline treats its first pixel by its last segment.
    const qreal left = outline.left();
    const qreal top = outline.top();
    const qreal right = outline.right();
    const qreal bottom = outline.bottom();
    const qreal stub = square + 6;
    const qreal k = bend * 0.1591035847462855;
    QPainterPath topLeft;
    topLeft.moveTo(left + bend, top);
    topLeft.lineTo(left + stub, top);
    topLeft.lineTo(left + stub, top + stub);
    topLeft.lineTo(left, top + stub);
    topLeft.lineTo(left, top + bend);
    topLeft.cubicTo(left, top + 4 * k, left, top + 2 * k, left + k, top + k);
    topLeft.cubicTo(left + 2 * k, top, left + 4 * k, top, left + bend, top);
    topLeft.closeSubpath();
    QPainterPath topRight;
    topRight.moveTo(right - stub, top);
    topRight.lineTo(right - bend, top);
    topRight.cubicTo(right - 4 * k, top, right - 2 * k, top, right - k, top + k);
    topRight.cubicTo(right, top + 2 * k, right, top + 4 * k, right, top + bend);
    topRight.lineTo(right, top + stub);
    QPainterPath bottomRight;
    bottomRight.moveTo(right, bottom - stub);
    bottomRight.lineTo(right, bottom - bend);
    bottomRight.cubicTo(right, bottom - 4 * k, right, bottom - 2 * k, right - k, bottom - k);
    bottomRight.cubicTo(right - 2 * k, bottom, right - 4 * k, bottom, right - bend, bottom);
    bottomRight.lineTo(right - stub, bottom);
    QPainterPath bottomLeft;
    bottomLeft.moveTo(left + stub, bottom);
    bottomLeft.lineTo(left + bend, bottom);
    bottomLeft.cubicTo(left + 4 * k, bottom, left + 2 * k, bottom, left + k, bottom - k);
    bottomLeft.cubicTo(left, bottom - 2 * k, left, bottom - 4 * k, left, bottom - bend);
    bottomLeft.lineTo(left, bottom - stub);
    cornerPaths_ = {topLeft, topRight, bottomRight, bottomLeft};

    const QImage whole =
        strokeOverNothing(continuousCornerPath(outline, look.radius), look.size, look.colour);
    kept.at = {QPoint(square, 0), QPoint(square, height - kStripDepth), QPoint(0, square),
               QPoint(width - kStripDepth, square)};
    const QSize sizes[] = {QSize(width - 2 * square, kStripDepth), QSize(width - 2 * square, kStripDepth),
                           QSize(kStripDepth, height - 2 * square), QSize(kStripDepth, height - 2 * square)};
    QRegion held;
    for (std::size_t index = 0; index < 4; ++index) {
        const QRect strip(kept.at[index], sizes[index]);
        kept.strips[index] = whole.copy(strip);
        held += strip;
        held += corners_[index];
    }
    // Nothing of the stroke lies outside the strips and the corners (but the stroke's antialiasing past
    // the far edges, which a widget's paint region always cuts off).
    for (int y = 0; y < whole.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(whole.constScanLine(y));
        for (int x = 0; x < whole.width(); ++x) {
            if (line[x] != 0 && x < width && y < height && !held.contains(QPoint(x, y))) {
                return;
            }
        }
    }
    // The corner pieces draw in their squares what the whole stroke draws there.
    for (std::size_t index = 0; index < 4; ++index) {
        const QImage piece = strokeOverNothing(cornerPaths_[index], look.size, look.colour);
        if (piece.copy(corners_[index]) != whole.copy(corners_[index])) {
            return;
        }
    }
    kept.usable = true;
}

bool KeptHairline::paint(QPainter& painter, const Look& look) {
    const QTransform device = painter.deviceTransform();
    const QPaintEngine* engine = painter.paintEngine();
    const QPaintDevice* frame = engine != nullptr ? engine->paintDevice() : nullptr;
    if (device.type() > QTransform::TxTranslate || device.dx() != std::floor(device.dx()) ||
        device.dy() != std::floor(device.dy()) || painter.hasClipping() || painter.opacity() < 1 ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver || frame == nullptr ||
        frame->devType() != QInternal::Image) {
        return false;
    }
    // The strips are blended as the stroke blends into frames of these formats.
    const QImage::Format format = static_cast<const QImage*>(frame)->format();
    if (format != QImage::Format_ARGB32_Premultiplied && format != QImage::Format_RGB32) {
        return false;
    }
    if (!(look == look_)) {
        // A look that holds for a second paint is kept; one that changes every frame (a resize) is not
        // worth the strips.
        if (!(look == pending_)) {
            pending_ = look;
            return false;
        }
        look_ = look;
        kept_ = Kept{};
    }
    const QPoint shift(static_cast<int>(device.dx()), static_cast<int>(device.dy()));
    const QRegion system = engine->systemClip();
    // A widget's paint region, which cuts off what the stroke's antialiasing leaves past its edges.
    if (system.isEmpty() || !QRect(shift, look.size).contains(system.boundingRect())) {
        return false;
    }
    Kept& kept = kept_;
    if (!kept.built) {
        build(look);
    }
    if (!kept.usable) {
        return false;
    }
    // A corner is stroked through a clip of its square and a pixel of the paint region away from every
    // corner, which the stroke does not reach: a clip of two rectangles, through which Qt strokes as a
    // widget's painter with no clip of its own does (one rectangle would take its other, differently
    // rounded way).
    const int square = corners_[0].width();
    const QRect inner =
        QRect(QPoint(0, 0), look.size).adjusted(square + 8, square + 8, -square - 8, -square - 8);
    const QRegion candidates = system.translated(-shift) & inner;
    if (candidates.isEmpty()) {
        return false;
    }
    const QRect away(candidates.begin()->topLeft(), QSize(1, 1));
    painter.save();
    for (std::size_t index = 0; index < 4; ++index) {
        const QImage& strip = kept.strips[index];
        const QPoint at = kept.at[index];
        drawByClipPieces(painter, QRect(at, strip.size()), [&](const QRect& piece) {
            painter.drawImage(piece.topLeft(), strip, piece.translated(-at));
        });
    }
    painter.setRenderHint(QPainter::Antialiasing);
    for (std::size_t index = 0; index < 4; ++index) {
        const QRect& corner = corners_[index];
        if (!system.intersects(corner.translated(shift))) {
            continue;
        }
        painter.setClipRegion(QRegion(corner) + away);
        painter.strokePath(cornerPaths_[index], hairlinePen(look.colour));
    }
    painter.restore();
    return true;
}

} // namespace zav
