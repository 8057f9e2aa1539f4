#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

// The image of a layer menu's colour entry: a circle of the colour inscribed in the 12-point image, 1
// point in from its edges. Main thread only.
namespace zav {

// Fills the swatch's circle for the image `image` with `colour`; answers that it drew.
bool drawColourSwatch(QPainter& painter, const QColor& colour, const QRectF& image);

// The swatch as a menu entry's icon, crisp at 1× and 2×.
QIcon colourSwatchIcon(const QColor& colour);

} // namespace zav
