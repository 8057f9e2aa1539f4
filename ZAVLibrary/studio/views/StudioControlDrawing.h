#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

// What Studio's small controls share when they draw: half-point snapping, one text line placed so its
// capitals centre on a line, and the fonts. Main thread only.
namespace zav {

// `value` moved to the nearest multiple of 0.5.
double halfPoint(double value);

// The top of a line of `font` whose capital letters are centred on `middle`: middle − cap height / 2 −
// (ascent − cap height), half-point snapped.
double textTopForMiddle(const QFont& font, double middle);

// The system font at `pixelSize` and `weight`; the digits font is the one Studio writes values in (the
// system font's digits are all one width).
QFont studioFont(int pixelSize, QFont::Weight weight);
QFont studioDigitsFont(int pixelSize, QFont::Weight weight);

// The advance of `text` in `font`.
double studioTextWidth(const QFont& font, const QString& text);

// Draws one line of `text` from `top` at `x` in `colour`, cut with "…" to `width` when that is given.
void drawStudioText(QPainter& painter, const QString& text, const QFont& font, const QColor& colour, double x,
                    double top, double width = -1);

} // namespace zav
