#pragma once

#include "studio/viewcore/StudioTileRules.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <span>

class QPainter;

// The drawing of Studio's tiles and of the peak bars the tiles, lanes and canvas share. A tile paints
// itself from cached parts with the pieces below; `drawTile` draws the same look in one go (the drag
// image). Colours are resolved for the appearance being drawn. Main thread only.
namespace zav {

class NativeStudioTile;

QRectF toQRectF(const StudioRect& rect);
StudioRect toStudioRect(const QRectF& rect);

// The title font (12 points medium, 11 when compact) and the length font (11 points, even digits).
QFont studioTileTitleFont(bool compact);
QFont studioTileLengthFont();

// The geometry of a tile of `size` in its title font.
StudioTileGeometry studioTileGeometryFor(const QSizeF& size, bool compact);

// The texts of a tile and where they go: the name fitted beside the length (the whole width less the
// margins when compact, which shows no length), both on the same baseline.
struct StudioTileTexts {
    QString name;
    QString length; // empty when compact
    double nameX = 6;
    double lengthX = 0;
    double baseline = 0;
    double nameWidth = 1;
};
StudioTileTexts studioTileTexts(const QSizeF& size, bool compact, const QString& title, double lengthSeconds);

// `title` cut to `width` in `font` (see `fitTitle` of the rules).
QString fitTitle(const QString& title, const QFont& font, double width);

// The card: the bounds less half a point, radius 12, card fill, a 1-point edge in the accent at 50 %
// while `active`, else the divider colour.
void drawTileCard(QPainter& painter, const QSizeF& size, bool active);

// The picture's well: a vertical gradient clipped to the rounded rectangle and, in the light
// appearance, an accent edge at 10 %. Nothing for a rectangle not larger than 2 × 2.
void drawArtBackground(QPainter& painter, const QRectF& rect, double radius);

// The card with the picture's well of a tile of `size`, as `drawTileCard` and `drawArtBackground` draw
// them now, made once for each size, form, pixel ratio, highlight and set of colours and shared by all
// tiles alike.
const QImage& studioTileBackground(const QSizeF& size, bool compact, double pixelRatio, bool active);

// The ink of a tile's bars: white at 95 % (active) or 80 % in the dark appearance, the accent at 100 %
// or 85 % in the light one.
QColor studioTileBarInk(bool dark, bool active);

// The round preview badge in `box`: an accent circle with a soft shadow, a white stop square while
// previewing, else a play triangle.
void drawTileBadge(QPainter& painter, const QRectF& box, bool previewing);

// The press overlay: the card shape in the primary text colour at 5 %.
void drawTilePressOverlay(QPainter& painter, const QSizeF& size);

// The bars of `peaks` as one path of vertical lines and the width to stroke it with.
struct StudioBarsPath {
    QPainterPath path;
    double lineWidth = 1;
};
StudioBarsPath tileBarsPath(std::span<const float> peaks, bool compact, const QRectF& rect);

// Strokes the bars of `peaks` (butt caps): those at or left of the played edge in `playedColour`, the
// others in `unplayedColour`; all unplayed when `noPlayedPart`.
void drawPeakBars(QPainter& painter, std::span<const float> peaks, const QColor& unplayedColour, bool compact,
                  double playedFraction, bool noPlayedPart, const QColor& playedColour, const QRectF& rect);

// The whole tile as it looks now, into the painter's current coordinates at the tile's size.
void drawTile(QPainter& painter, const NativeStudioTile& tile);

} // namespace zav
