#pragma once

#include <QPainterPath>
#include <QPointF>
#include <QString>

#include <vector>

class QPainter;

// The vector symbol painter: every symbol the interface asks for by name that no line-icon file covers
// is drawn here in black on a 24 × 24 canvas (origin top-left, y down), strokes with round caps and
// joins, width 2 unless a drawing says otherwise. The icon service tints the result. Names are matched
// exactly; a name no drawing knows gets the default glyph (a tile with a short bar). Main thread only.
namespace zav {

// Draws the symbol of `name` into `painter`, whose coordinates are the 24 × 24 canvas.
void drawSymbol(QPainter& painter, const QString& name);

// Whether the painter has a drawing of its own for `name` (otherwise it draws the default glyph).
bool hasSymbolDrawing(const QString& name);

// Every name the painter has a drawing for, in the order of its table.
const std::vector<QString>& symbolNames();

// Strokes a polyline through `points` with `width` (nothing for an empty list).
void strokePolyline(QPainter& painter, const std::vector<QPointF>& points, qreal width);

// A closed path through `points` whose corners are rounded: each corner starts and ends `fraction` of
// the way along its two edges, a quadratic curve (as a cubic) with its control point at the vertex.
// Fewer than three points give an empty path.
QPainterPath roundedPolygonPath(const std::vector<QPointF>& points, qreal fraction);

// The filled light bulb of "lightbulb.fill" (and of the info button and tip tile) on the 24 × 24 canvas:
// its ink spans x 5.5…18.5 and y 3…22.
QPainterPath lightbulbGlyphPath();

// A four-pointed sparkle with tips on the circle of radius `r` around (cx, cy), the sides bowed in.
QPainterPath sparkleGlyphPath(qreal cx, qreal cy, qreal r);

} // namespace zav
