#pragma once

#include <QRectF>
#include <QString>
#include <QTransform>

#include <vector>

class QPainter;

// The small flat pictures of instruments that stand in a Studio tile's picture well. Each picture is
// drawn in an art space 100 wide and 40 high with y pointing up, centred in the rectangle at the scale
// min(height / 32, width / 100) and mirrored once so it stands upright on Qt's y-down surfaces. A few
// colours follow the appearance being drawn. Main thread only.
namespace zav {

// The ids with a picture of their own, in table order.
const std::vector<QString>& instrumentArtIds();

// The id whose picture `id` draws: the drum-kit pieces ("bass-drum", "snare-drum", "closed-hat",
// "cymbal", "shaker", "tenor-drum") draw "drums"; ids match exactly. Empty for an id without a picture.
QString instrumentArtPicture(const QString& id);

// The scale of the art space in `rect` and the mapping of art points into it.
double instrumentArtScale(const QRectF& rect);
QTransform instrumentArtTransform(const QRectF& rect);

// Draws the picture of `id` into `rect`; an id without one draws nothing and leaves the painter as it
// was.
void drawInstrumentArt(QPainter& painter, const QString& id, const QRectF& rect);

} // namespace zav
