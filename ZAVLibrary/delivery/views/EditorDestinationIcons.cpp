/*
 * Paints the editors' marks as black vector shapes and turns them into images.
 * drawEditorDestinationIcon sets up a flipped, scaled coordinate system and hands over to the
 * shape helper for the destination. makeEditorDestinationIcon runs it on a transparent bitmap, and
 * editorDestinationIcon keeps one such bitmap per destination. The helpers change pen and brush
 * freely, because their caller saves and restores the painter around them.
 */
#include "delivery/views/EditorDestinationIcons.h"

#include "design/ShapeGeometry.h"
#include "design/TypeScale.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <array>
#include <cmath>
#include <memory>

namespace zav {
namespace {

constexpr qreal kDesignSize = 24;

QPen roundPen(qreal width) {
    QPen pen(Qt::black, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// The outlined square with two letters of the Adobe editors. Drawn in y-up design coordinates; the
// letters are set upright at ((24 − width) / 2, (24 − height) / 2) of their line box.
void drawLetterMark(QPainter& painter, const QString& letters) {
    QPen outline(Qt::black, 1.8);
    outline.setCapStyle(Qt::FlatCap);
    outline.setJoinStyle(Qt::MiterJoin);
    painter.setPen(outline);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(continuousCornerPath(QRectF(2, 2, 20, 20), 4));

    const QFont font = systemFont(13, QFont::Bold);
    const QFontMetricsF metrics(font);
    const qreal width = metrics.horizontalAdvance(letters);
    const qreal height = metrics.height();
    const qreal bottom = (kDesignSize - height) / 2; // y-up: the line box's lower edge
    painter.save();
    // Back to y-down for the glyphs, so they stand upright: the box's top is 24 − (bottom + height).
    painter.translate(0, kDesignSize);
    painter.scale(1, -1);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // drawText takes the baseline, so the ascent is added to the box's top. With a line height of
    // 16, bottom is 4 and the top is 24 − (4 + 16) = 4, which centres the box.
    painter.drawText(QPointF((kDesignSize - width) / 2, kDesignSize - (bottom + height) + metrics.ascent()),
                     letters);
    painter.restore();
}

void drawClapperboard(QPainter& painter) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawPath(continuousCornerPath(QRectF(3, 3, 18, 12), 2));
    painter.setPen(roundPen(4));
    painter.drawLine(QPointF(3, 17), QPointF(20, 20));
    painter.save();
    // DestinationOut removes what is already painted under the strokes, so the three stripes
    // become transparent gaps in the arm. This needs a target with an alpha channel, and it would
    // cut through earlier drawing there as well.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    painter.setPen(roundPen(2));
    painter.drawLine(QPointF(7, 16), QPointF(6, 20));
    painter.drawLine(QPointF(13, 17), QPointF(12, 21));
    painter.drawLine(QPointF(18, 18), QPointF(17, 22));
    painter.restore();
}

void drawBow(QPainter& painter) {
    painter.setPen(roundPen(2.7));
    painter.setBrush(Qt::NoBrush);
    // The last point repeats the first: the line runs along the top, diagonally down, along the
    // bottom and diagonally back, giving two triangles that meet in the middle.
    const std::array<QPointF, 5> points = {QPointF(3, 19), QPointF(21, 19), QPointF(3, 6), QPointF(21, 6),
                                           QPointF(3, 19)};
    painter.drawPolyline(points.data(), int(points.size()));
}

void drawWheel(QPainter& painter) {
    QPainterPath wheel;
    // Points in the small circles lie inside two ellipses, so odd-even filling leaves them as
    // holes in the disc.
    wheel.setFillRule(Qt::OddEvenFill);
    wheel.addEllipse(QRectF(1.5, 1.5, 21, 21));
    wheel.addEllipse(QRectF(9, 14, 6, 6));
    wheel.addEllipse(QRectF(4.67, 6.5, 6, 6));
    wheel.addEllipse(QRectF(13.33, 6.5, 6, 6));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawPath(wheel);
}

} // namespace

void drawEditorDestinationIcon(QPainter& painter, const QRectF& target, NativeEditorDestination destination) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The design square is y-up: its origin is the target's bottom-left corner.
    painter.translate(target.left(), target.bottom());
    painter.scale(target.width() / kDesignSize, -target.height() / kDesignSize);
    switch (destination) {
    case NativeEditorDestination::afterEffects:
        drawLetterMark(painter, QStringLiteral("Ae"));
        break;
    case NativeEditorDestination::premiere:
        drawLetterMark(painter, QStringLiteral("Pr"));
        break;
    case NativeEditorDestination::finalCut:
        drawClapperboard(painter);
        break;
    case NativeEditorDestination::capCut:
        drawBow(painter);
        break;
    case NativeEditorDestination::resolve:
        drawWheel(painter);
        break;
    }
    painter.restore();
}

QImage makeEditorDestinationIcon(NativeEditorDestination destination, qreal devicePixelRatio) {
    // The negated comparison also catches NaN, for which "> 0" is false; infinity is left to the
    // second test.
    if (!(devicePixelRatio > 0) || !std::isfinite(devicePixelRatio)) {
        devicePixelRatio = 2;
    }
    // The small subtraction keeps rounding noise from adding a pixel: 48.0000001 still gives 48,
    // while a ratio of 1.1 gives 26.4 and rounds up to 27.
    const int pixels = int(std::ceil(kDesignSize * devicePixelRatio - 1e-6));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    {
        // The block ends the painter before the image is changed again and returned.
        QPainter painter(&image);
        drawEditorDestinationIcon(painter, QRectF(0, 0, kDesignSize, kDesignSize), destination);
    }
    image.setText(
        QStringLiteral("Description"),
        QString::fromUtf8(displayName(destination).data(), qsizetype(displayName(destination).size())));
    return image;
}

const QImage& editorDestinationIcon(NativeEditorDestination destination) {
    static std::array<std::unique_ptr<QImage>, kEditorDestinations.size()> cache;
    // The enum value is the index, so the values must run from 0 without reaching the size of
    // kEditorDestinations.
    std::unique_ptr<QImage>& slot = cache[static_cast<std::size_t>(destination)];
    if (!slot) {
        slot = std::make_unique<QImage>(makeEditorDestinationIcon(destination, 2));
    }
    return *slot;
}

} // namespace zav
