/*
 * Computes corner outlines, ink margins and text insets without keeping state between calls. An
 * outline is built directly from a rectangle, while ink margins come from drawing into an
 * off-screen bitmap and scanning its alpha from both sides. Text insets rest on font metrics, and
 * the overloads taking a font or widgets reduce their input to plain numbers before handing it to
 * the numeric version.
 */
#include "design/ShapeGeometry.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace zav {

// Doubling makes half points whole numbers, so 2.25 becomes 4.5, rounds to 5 and returns 2.5.
qreal roundToHalf(qreal value) { return std::round(2 * value) / 2; }

QPainterPath continuousCornerPath(const QRectF& rect, qreal radius) {
    QPainterPath path;
    const qreal w = rect.width();
    const qreal h = rect.height();
    if (!std::isfinite(rect.x()) || !std::isfinite(rect.y()) || !std::isfinite(w) || !std::isfinite(h) ||
        rect.isEmpty()) {
        return path;
    }
    const qreal half = std::min(w, h) / 2;
    // From here on, radius is below half the shorter side.
    if (radius >= half) {
        path.addRoundedRect(rect, half, half);
        return path;
    }
    // The cap keeps two corners on one side from overlapping. In a 100 × 40 rectangle half is 20:
    // a radius of 8 gives L = 12, and 16 would give 24 but is held to 20, which leaves no straight
    // part on the short sides.
    const qreal L = std::min(std::max(1.5 * radius, 0.0), half);
    // Written as a negation so that a NaN radius, which fails every comparison, also ends up as
    // the plain rectangle.
    if (!(L > 0)) {
        path.addRect(rect);
        return path;
    }
    const qreal k = L * 0.1591035847462855;
    const qreal minX = rect.left();
    const qreal minY = rect.top();
    const qreal maxX = rect.right();
    const qreal maxY = rect.bottom();

    path.moveTo(minX + L, minY);
    path.lineTo(maxX - L, minY);
    // The control point at 2k, the meeting point and the next curve's control point at 2k lie on
    // one 45° line, so the two curves join without a kink. The other corners mirror these offsets;
    // change all four together.
    path.cubicTo(maxX - 4 * k, minY, maxX - 2 * k, minY, maxX - k, minY + k);
    path.cubicTo(maxX, minY + 2 * k, maxX, minY + 4 * k, maxX, minY + L);

    path.lineTo(maxX, maxY - L);
    path.cubicTo(maxX, maxY - 4 * k, maxX, maxY - 2 * k, maxX - k, maxY - k);
    path.cubicTo(maxX - 2 * k, maxY, maxX - 4 * k, maxY, maxX - L, maxY);

    path.lineTo(minX + L, maxY);
    path.cubicTo(minX + 4 * k, maxY, minX + 2 * k, maxY, minX + k, maxY - k);
    path.cubicTo(minX, maxY - 2 * k, minX, maxY - 4 * k, minX, maxY - L);

    path.lineTo(minX, minY + L);
    path.cubicTo(minX, minY + 4 * k, minX, minY + 2 * k, minX + k, minY + k);
    path.cubicTo(minX + 2 * k, minY, minX + 4 * k, minY, minX + L, minY);
    path.closeSubpath();
    return path;
}

InkInsets measureInkInsets(const std::function<void(QPainter&, const QRectF&)>& draw, qreal width,
                           qreal height) {
    // Rounding up keeps a partly filled last column: a width of 10.2 gives 21 columns. At least
    // one pixel keeps a zero size from producing a null image.
    const int pixelWidth = std::max(1, static_cast<int>(std::ceil(2 * width)));
    const int pixelHeight = std::max(1, static_cast<int>(std::ceil(2 * height)));
    QImage bitmap(pixelWidth, pixelHeight, QImage::Format_ARGB32_Premultiplied);
    if (bitmap.isNull()) {
        return {};
    }
    bitmap.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixels are read.
        QPainter painter(&bitmap);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setRenderHint(QPainter::Antialiasing);
        draw(painter, QRectF(0, 0, pixelWidth, pixelHeight));
    }
    auto inked = [&bitmap, pixelHeight](int x) {
        for (int y = 0; y < pixelHeight; ++y) {
            if (qAlpha(bitmap.pixel(x, y)) > 40) {
                return true;
            }
        }
        return false;
    };
    int first = 0;
    while (first < pixelWidth && !inked(first)) {
        ++first;
    }
    if (first == pixelWidth) {
        return {};
    }
    int last = pixelWidth - 1;
    // Column first is known to hold ink, so the scan from the right can stop there without testing
    // it again.
    while (last > first && !inked(last)) {
        --last;
    }
    // With 20 columns and ink from 3 to 15 this gives 1.5 and (19 - 15) × 0.5 = 2.
    return {first * 0.5, (pixelWidth - 1 - last) * 0.5};
}

InkInsets measureImageInkInsets(const QImage& image, qreal width, qreal height) {
    return measureInkInsets(
        [&image](QPainter& painter, const QRectF& target) { painter.drawImage(target, image); }, width,
        height);
}

qreal firstGlyphInset(const QString& text, const QString& placeholder, const std::optional<QFont>& font,
                      bool editable) {
    const QString& shown = text.isEmpty() ? placeholder : text;
    if (!font || shown.isEmpty()) {
        return 2;
    }
    QChar first = shown.front();
    // Half of a surrogate pair is no character by itself and has no metrics to ask for.
    if (first.isSurrogate()) {
        first = QLatin1Char(' ');
    }
    const QFontMetricsF metrics(*font);
    if (!metrics.inFont(first)) {
        return 2;
    }
    const qreal bearing = std::max<qreal>(metrics.leftBearing(first), 0);
    return editable ? bearing : bearing + 2;
}

FontLineMetrics fontLineMetrics(const QFont& font) {
    const QFontMetricsF metrics(font);
    return {metrics.ascent(), -metrics.descent(), metrics.leading(), metrics.capHeight()};
}

QMarginsF opticalEdgeInsets(const FontLineMetrics& m, qreal padding) {
    auto half = [](qreal x) { return std::round(2 * x) / 2; };
    // For ascender 14.25, descender -3.5, no leading, cap height 10.25 and padding 12, top is 12 -
    // (15 - 10.25) = 7.25, rounded to 7.5, and bottom is 12 - (18 - 15) = 9. Padding smaller than
    // the font's own space gives a negative inset.
    const qreal top = half(padding - (std::ceil(m.ascender) - m.capHeight));
    const qreal bottom =
        half(padding - (std::ceil(m.ascender - m.descender + m.leading) - std::ceil(m.ascender)));
    return {padding, top, padding, bottom};
}

QMarginsF opticalEdgeInsets(const QFont& font, qreal padding) {
    return opticalEdgeInsets(fontLineMetrics(font), padding);
}

std::optional<qreal> capTopOffset(qreal fieldTopInContainer, qreal firstBaselineOffset,
                                  const std::optional<QFont>& font) {
    if (!font || !(firstBaselineOffset > 0)) {
        return std::nullopt;
    }
    return fieldTopInContainer + firstBaselineOffset - QFontMetricsF(*font).capHeight();
}

std::optional<qreal> capTopOffset(const QWidget& field, const QFont& font, qreal firstBaselineOffset,
                                  const QWidget& container) {
    // mapTo needs an ancestor as its target, so for unrelated widgets the position goes through
    // global coordinates.
    const QPoint origin = container.isAncestorOf(&field)
                              ? field.mapTo(&container, QPoint(0, 0))
                              : container.mapFromGlobal(field.mapToGlobal(QPoint(0, 0)));
    return capTopOffset(origin.y(), firstBaselineOffset, font);
}

} // namespace zav
