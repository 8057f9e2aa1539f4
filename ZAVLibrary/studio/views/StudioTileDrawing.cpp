/*
 * Draws a tile from separate pieces: card, picture well, bars or instrument art, texts, badge and
 * press overlay. drawTile runs them back to front for a complete picture, while
 * studioTileBackground keeps card and well as a cached image. Both take their layout from
 * studioTileGeometryFor, so picture and texts line up between the two ways of drawing. Several
 * pieces set pen and brush without restoring them, so a caller that needs its painter state must
 * save it, as drawTile does.
 */
#include "studio/views/StudioTileDrawing.h"

#include "design/ShapeGeometry.h"
#include "studio/views/NativeStudioTile.h"
#include "studio/views/StudioColours.h"
#include "studio/views/StudioControlDrawing.h"
#include "studio/views/StudioInstrumentArt.h"
#include "studio/views/StudioTileColours.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>

#include <cmath>
#include <map>

namespace zav {
namespace {

// A stroke is centred on its path, so the half-point inset keeps a 1-point edge inside the tile:
// at a width of 100 the outline runs from 0.5 to 99.5 and the stroke covers 0 to 100. The press
// overlay uses the same shape to match the card.
QPainterPath tileCardShape(const QSizeF& size) {
    QPainterPath shape;
    shape.addRoundedRect(QRectF(QPointF(0, 0), size).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    return shape;
}

} // namespace

QRectF toQRectF(const StudioRect& rect) {
    return {rect.x, rect.y, rect.width, rect.height};
}

StudioRect toStudioRect(const QRectF& rect) {
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

QFont studioTileTitleFont(bool compact) {
    return studioFont(compact ? 11 : 12, QFont::Medium);
}

QFont studioTileLengthFont() {
    return studioDigitsFont(11, QFont::Normal);
}

// The layout depends on the title font's metrics as well as on the size, which is why `compact`
// selects the font here too. The descender's sign is flipped on the way in.
StudioTileGeometry studioTileGeometryFor(const QSizeF& size, bool compact) {
    const FontLineMetrics metrics = fontLineMetrics(studioTileTitleFont(compact));
    return studioTileGeometry(size.width(), size.height(), compact, metrics.ascender, -metrics.descender);
}

// Bridges to the std::string overload, which chooses the cut. Each candidate is converted back to
// a QString and measured in the real font, so the result fits as Qt lays it out.
QString fitTitle(const QString& title, const QFont& font, double width) {
    const QFontMetricsF metrics(font);
    const std::string fitted = fitTitle(title.toStdString(), width, [&metrics](const std::string& text) {
        return metrics.horizontalAdvance(QString::fromStdString(text));
    });
    return QString::fromStdString(fitted);
}

StudioTileTexts studioTileTexts(const QSizeF& size, bool compact, const QString& title, double lengthSeconds) {
    const StudioTileGeometry geometry = studioTileGeometryFor(size, compact);
    const QFont titleFont = studioTileTitleFont(compact);
    StudioTileTexts texts;
    texts.baseline = geometry.textTop + fontLineMetrics(titleFont).ascender;
    // 12 is a margin of 6 on each side. For a tile 120 wide with a length text of 24.3, the length
    // starts at 120 - 6 - 24.3 = 89.7 and reserves 25 + 1 + 8 = 34, leaving 74 for the name. The
    // name then ends at 80 at the latest, clear of the length.
    double available = size.width() - 12;
    if (!compact) {
        texts.length = QString::fromStdString(tileLengthText(lengthSeconds));
        const double width = std::ceil(studioTextWidth(studioTileLengthFont(), texts.length)) + 1;
        texts.lengthX = size.width() - 6 - studioTextWidth(studioTileLengthFont(), texts.length);
        available -= width + 8;
    }
    // On a very narrow tile the remainder can be zero or negative; the name is still fitted to a
    // width of at least 1.
    texts.nameWidth = std::max(available, 1.0);
    texts.name = fitTitle(title, titleFont, texts.nameWidth);
    return texts;
}

void drawTileCard(QPainter& painter, const QSizeF& size, bool active) {
    const QPainterPath shape = tileCardShape(size);
    painter.fillPath(shape, studio_tokens::cardFillColour().resolve());
    const QColor edge = active ? withAlpha(studio_tokens::accentColour().resolve(), 0.5)
                               : studio_tokens::dividerColour().resolve();
    painter.strokePath(shape, QPen(edge, 1));
}

void drawArtBackground(QPainter& painter, const QRectF& rect, double radius) {
    // Written as negated comparisons so that a NaN size is rejected as well.
    if (!(rect.width() > 2) || !(rect.height() > 2)) {
        return;
    }
    QPainterPath well;
    well.addRoundedRect(rect, radius, radius);
    // Both ends share one x, so the colour changes only from top to bottom.
    QLinearGradient gradient(QPointF(rect.center().x(), rect.top()), QPointF(rect.center().x(), rect.bottom()));
    gradient.setColorAt(0, studioCoverGradientStart().resolve());
    gradient.setColorAt(1, studioCoverGradientEnd().resolve());
    gradient.setSpread(QGradient::PadSpread);
    painter.fillPath(well, gradient);
    if (!NativePalette::currentAppearance().dark) {
        QPainterPath edge;
        // The inset keeps the 1-point stroke inside the well, and the radius shrinks by the same
        // half point so that the corners stay concentric with it.
        edge.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
        painter.strokePath(edge, QPen(withAlpha(studio_tokens::accentColour().resolve(), 0.1), 1));
    }
}

// Returns a reference into the cache. A later call may empty the cache and destroy the image, so
// draw with the reference, or copy the QImage, before calling again.
const QImage& studioTileBackground(const QSizeF& size, bool compact, double pixelRatio, bool active) {
    // Colours are compared by their resolved values, so a changed card fill or gradient gets a new
    // image instead of a stale one. `dark` is part of the key because it decides whether the well
    // has an edge. The defaulted comparison supplies the ordering std::map needs.
    struct Key {
        double width, height, pixelRatio;
        bool compact, active, dark;
        QRgb fill, edge, top, bottom;
        auto operator<=>(const Key&) const = default;
    };
    const Key key{size.width(),
                  size.height(),
                  pixelRatio,
                  compact,
                  active,
                  NativePalette::currentAppearance().dark,
                  studio_tokens::cardFillColour().resolve().rgba(),
                  (active ? studio_tokens::accentColour() : studio_tokens::dividerColour()).resolve().rgba(),
                  studioCoverGradientStart().resolve().rgba(),
                  studioCoverGradientEnd().resolve().rgba()};
    static std::map<Key, QImage> made;
    if (const auto found = made.find(key); found != made.end()) {
        return found->second;
    }
    // Emptying everything at 64 entries, before the new one goes in, keeps the cache at no more
    // than 64 images without tracking their use.
    if (made.size() >= 64) {
        made.clear(); // sizes and colours of the past
    }
    // Allocated in device pixels: 120 × 90 at a ratio of 2 gives 240 × 180. Setting the ratio on
    // the image lets the painter below go on working in the tile's own coordinates.
    QImage image((size * pixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    // A new QImage has undefined contents, and the area outside the rounded card is not painted,
    // so it must be cleared first.
    image.fill(Qt::transparent);
    // An empty size gives a null image, which cannot be painted on. It is cached and returned like
    // the others, so callers can receive a null image.
    if (!image.isNull()) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        drawTileCard(painter, size, active);
        drawArtBackground(painter, toQRectF(studioTileGeometryFor(size, compact).art), 6);
    }
    // The painter has gone out of scope by now, so the image is no longer being painted on when it
    // is moved.
    return made.emplace(key, std::move(image)).first->second;
}

QColor studioTileBarInk(bool dark, bool active) {
    if (dark) {
        return withAlpha(Qt::white, active ? 0.95 : 0.8);
    }
    return withAlpha(studio_tokens::accentColour().resolve(), active ? 1 : 0.85);
}

void drawTileBadge(QPainter& painter, const QRectF& box, bool previewing) {
    // A soft shadow one point below: rings fading outward stand in for a 2-point blur.
    const QPointF centre = box.center();
    const double radius = box.width() / 2;
    const double shadowAlphas[] = {0.05, 0.08, 0.12};
    // The circles grow by 1.5, 0.75 and 0 and lie over each other, so their alphas add up inward.
    // Where all three overlap, the black reaches 1 - 0.95 × 0.92 × 0.88, about 23 %.
    for (int i = 0; i < 3; ++i) {
        const double grow = 1.5 - 0.75 * i;
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(Qt::black, shadowAlphas[i]));
        painter.drawEllipse(centre + QPointF(0, 1), radius + grow, radius + grow);
    }
    painter.setBrush(studio_tokens::accentColour().resolve());
    painter.drawEllipse(centre, radius, radius);
    painter.setBrush(Qt::white);
    const double cx = centre.x();
    const double cy = centre.y();
    if (previewing) {
        painter.drawRoundedRect(QRectF(cx - 4, cy - 4, 8, 8), 1.5, 1.5);
    } else {
        // The x offsets -2.5, -2.5 and 5 sum to zero, so the triangle's centroid sits on the
        // badge's centre and it looks centred.
        const QPointF triangle[] = {{cx - 2.5, cy - 4.5}, {cx + 5, cy}, {cx - 2.5, cy + 4.5}};
        painter.drawPolygon(triangle, 3);
    }
    painter.setBrush(Qt::NoBrush);
}

void drawTilePressOverlay(QPainter& painter, const QSizeF& size) {
    painter.fillPath(tileCardShape(size), withAlpha(studio_tokens::primaryTextColour().resolve(), 0.05));
}

// Makes the same lines as drawPeakBars but without the played split, so the path can be kept and
// stroked later in one colour.
StudioBarsPath tileBarsPath(std::span<const float> peaks, bool compact, const QRectF& rect) {
    const StudioPeakBarLayout layout = studioPeakBars(peaks, compact, toStudioRect(rect));
    StudioBarsPath bars;
    bars.lineWidth = layout.lineWidth;
    const double middle = rect.center().y();
    for (const StudioPeakBar& bar : layout.bars) {
        bars.path.moveTo(bar.x, middle - bar.halfHeight);
        bars.path.lineTo(bar.x, middle + bar.halfHeight);
    }
    return bars;
}

void drawPeakBars(QPainter& painter, std::span<const float> peaks, const QColor& unplayedColour, bool compact,
                  double playedFraction, bool noPlayedPart, const QColor& playedColour, const QRectF& rect) {
    const StudioRect area = toStudioRect(rect);
    const StudioPeakBarLayout layout = studioPeakBars(peaks, compact, area);
    if (layout.bars.empty()) {
        return;
    }
    const double edge = studioPlayedEdge(playedFraction, area);
    const double middle = area.midY();
    QPainterPath unplayed;
    QPainterPath played;
    for (const StudioPeakBar& bar : layout.bars) {
        // A bar exactly on the edge counts as played. `noPlayedPart` overrides the edge, so
        // playedFraction then has no influence on the colours.
        QPainterPath& path = !noPlayedPart && bar.x <= edge ? played : unplayed;
        path.moveTo(bar.x, middle - bar.halfHeight);
        path.lineTo(bar.x, middle + bar.halfHeight);
    }
    // Each colour is stroked once as a whole path instead of bar by bar. Flat caps end the lines
    // exactly at halfHeight; other caps would lengthen every bar.
    painter.strokePath(unplayed, QPen(unplayedColour, layout.lineWidth, Qt::SolidLine, Qt::FlatCap));
    painter.strokePath(played, QPen(playedColour, layout.lineWidth, Qt::SolidLine, Qt::FlatCap));
}

void drawTile(QPainter& painter, const NativeStudioTile& tile) {
    const QSizeF size = tile.size();
    const StudioTileGeometry geometry = studioTileGeometryFor(size, tile.compact());
    // Without room for the picture the whole tile is skipped, card and texts included. This
    // returns before save(), so the painter's saves and restores stay balanced.
    if (!geometry.showsPicture) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const bool active = tile.hovering() || tile.previewing();
    drawTileCard(painter, size, active);
    drawArtBackground(painter, toQRectF(geometry.art), 6);
    const QRectF inner = toQRectF(geometry.inner);
    const QColor ink = studioTileBarInk(NativePalette::currentAppearance().dark, active);
    if (tile.instrumentArt()) {
        drawInstrumentArt(painter, *tile.instrumentArt(), inner);
    } else if (!tile.peaks().empty()) {
        // The bars are drawn in the compact form whatever the tile's own form. With `noPlayedPart`
        // true, the fraction of 0 and the second colour have no effect.
        drawPeakBars(painter, tile.peaks(), ink, true, 0, true, ink, inner);
    } else {
        // With neither art nor peaks, the bars come from samples derived from the sound itself.
        drawPeakBars(painter, tileLoudnessSamples(tile.sound(), 64), ink, true, 0, true, ink, inner);
    }
    const StudioTileTexts texts = studioTileTexts(size, tile.compact(), tile.title(), tile.sound().length);
    if (!texts.length.isEmpty()) {
        const QFont font = studioTileLengthFont();
        // Subtracting each font's own ascender from the shared baseline gives the text's top, so
        // the length and the name line up despite their different fonts.
        drawStudioText(painter, texts.length, font, studio_tokens::mutedTextColour().resolve(), texts.lengthX,
                       texts.baseline - fontLineMetrics(font).ascender);
    }
    const QFont titleFont = studioTileTitleFont(tile.compact());
    drawStudioText(painter, texts.name, titleFont, studio_tokens::primaryTextColour().resolve(), texts.nameX,
                   texts.baseline - fontLineMetrics(titleFont).ascender);
    // The badge needs hovering or a running preview, and also a tile that can be previewed.
    if (active && tile.previewable()) {
        drawTileBadge(painter, toQRectF(geometry.previewBox), tile.previewing());
    }
    // Drawn last so that the tint also covers the texts and the badge.
    if (tile.pressed()) {
        drawTilePressOverlay(painter, size);
    }
    painter.restore();
}

} // namespace zav
