#pragma once

#include <QLayoutItem>
#include <QRect>
#include <QRectF>

// Placement helpers shared by the dialog action row and the action bar.
namespace zav {

// A size measure that is finite and positive, else 0.
double usable(double value);

// Gives the control exactly the planned frame (as its alignment rectangle): a row stretches and cuts
// controls as it needs, whatever their size policies say.
void placeExactly(QLayoutItem& item, const QRect& alignmentRect);

// The rectangle rounded to whole pixels, edge by edge from its origin and size.
QRect wholeRect(const QRectF& rect);

} // namespace zav
