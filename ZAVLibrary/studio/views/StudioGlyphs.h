#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

class QPainter;

// The pictograms of catalogue sections, kind filters and block groups ("Interface", "Motion presets",
// "tones", "all" …). A glyph is the line icon of "studio." + id when the icon table names one and its
// file is shipped, else a path of its own on a 24-point grid, stroked 2 grid units wide with round caps
// and joins; an id with neither draws nothing. Ids match exactly ("all" is one, "All" is not). Main
// thread only.
namespace zav {

// The 14 ids that have a path of their own, in table order.
const std::vector<QString>& sectionGlyphIds();

// The path of `id` in `rect`: grid point (x, y) at (left + x u, top + y u), u = rect width / 24, so a
// rect that is not square keeps the glyph square at its top-left corner. None for an id without one.
std::optional<QPainterPath> sectionGlyphPath(const QString& id, const QRectF& rect);

// The line-icon file name that stands for `id`, when the table names one and the file exists.
std::optional<QString> sectionGlyphLineIcon(const QString& id);

// Draws the glyph of `id` into `rect` in `colour`: the line icon when there is one, else the path
// (stroke width rect width / 12), else nothing.
void drawSectionGlyph(QPainter& painter, const QString& id, const QColor& colour, const QRectF& rect);

// Draws the icon of `symbolName` (the design system's icons) into `rect`, every pixel in `colour`.
void drawTintedSymbol(QPainter& painter, const QString& symbolName, const QColor& colour, const QRectF& rect);

} // namespace zav
