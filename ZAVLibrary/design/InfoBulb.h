#pragma once

#include <QImage>
#include <QRectF>

class QPainter;

// The light bulb of tips: small and grey on the info button beside a title, and white on an amber tile
// on tip notices. Both are vector drawings of our own (the symbol "lightbulb.fill"), so they are never
// blank. Main thread only.
namespace zav {

// The amber of the tip tile (sRGB 1, 0.74, 0.02), the same in every appearance.
QColor tipLampAmber();

// The bulb in `textSecondary`, fitted (keeping its proportions) and centred in `rect` inset by 5 at the
// sides and 4 at top and bottom. Nothing for a rectangle left empty by the inset.
void drawInfoBulb(QPainter& painter, const QRectF& rect);

// An amber continuous-corner tile (radius 6) filling `rect` inset by 0.5, with the bulb in white drawn
// as `drawInfoBulb` places it.
void drawTipLampTile(QPainter& painter, const QRectF& rect);

// The two drawings as 24 × 24 images at `devicePixelRatio`, resolved for the present appearance.
QImage infoBulbImage(qreal devicePixelRatio = 2);
QImage tipLampTileImage(qreal devicePixelRatio = 2);

} // namespace zav
