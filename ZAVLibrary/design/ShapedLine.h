#pragma once

#include <QtGlobal>

#include <memory>

class QFont;
class QPaintDevice;
class QString;
class QTextLayout;

namespace zav {

// `text` shaped as one line, as wide as it likes with its trailing spaces, in `direction`, for `font`
// on `device`: what QPainter::drawText lays out on every call. Kept, it draws the same glyphs without
// shaping again; its one line (when the text is not empty) has its top at y 0, so a baseline at y
// draws it at y - ascent.
std::shared_ptr<QTextLayout> shapeOneLine(const QString& text, const QFont& font, QPaintDevice* device,
                                          Qt::LayoutDirection direction);

} // namespace zav
