#pragma once

#include <QFont>
#include <QImage>
#include <QMarginsF>
#include <QPainterPath>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>

class QPainter;
class QWidget;

// The geometry behind smooth corners and optical alignment: the continuous-corner outline of cards,
// buttons, pills and menus, the transparent side margins of an image, and where text is visibly inked.
// Plain functions without state; degenerate input gives a neutral answer. Main thread only.
namespace zav {

// The outline of `rect` with continuous-curvature corners of `radius`. An empty or non-finite rectangle
// gives an empty path; a radius of half the shorter side or more gives the plain rounded rectangle of
// that half (a capsule or circle); a radius of 0 or less the plain rectangle. Otherwise each corner
// spans L = 1.5 × radius along both edges as two cubic segments meeting k = 0.1591… × L inside the
// corner, with control points on the edges at 4k and 2k from it. Elements: move to (left + L, top),
// then line and two curves per side (top right, bottom right, bottom left, top left), then close.
QPainterPath continuousCornerPath(const QRectF& rect, qreal radius);

// `value` to the nearest half point, halves away from zero.
qreal roundToHalf(qreal value);

// The transparent margins to the left and right of an image's ink.
struct InkInsets {
    qreal leading = 0;
    qreal trailing = 0;

    friend bool operator==(const InkInsets&, const InkInsets&) = default;
};

// Draws with `draw` (into the given rectangle) at twice `width` × `height` and finds the first and last
// pixel column with an alpha above 40 of 255; the margins are those column counts halved. No ink gives
// (0, 0). Sizes must be finite.
InkInsets measureInkInsets(const std::function<void(QPainter&, const QRectF&)>& draw, qreal width,
                           qreal height);

// The same for an image scaled to `width` × `height` points.
InkInsets measureImageInkInsets(const QImage& image, qreal width, qreal height);

// The left inset of the first glyph's ink in a text field or label: the glyph's left side bearing
// (at least 0) of the text, or of the placeholder when the text is empty; plus 2 when the field is not
// editable, since a label draws its text 2 pixels in. 2 without a font, text or glyph. A character
// outside the 16-bit range is measured as a space.
qreal firstGlyphInset(const QString& text, const QString& placeholder, const std::optional<QFont>& font,
                      bool editable);

// The vertical metrics the optical insets use (QFontMetricsF: ascent, −descent, leading, cap height).
struct FontLineMetrics {
    qreal ascender = 0;
    qreal descender = 0; // negative below the baseline
    qreal leading = 0;
    qreal capHeight = 0;
};
FontLineMetrics fontLineMetrics(const QFont& font);

// Insets that leave `padding` of visible space above the capitals and below the baseline, with `padding`
// at the sides; top and bottom are rounded to half pixels (halves away from zero).
QMarginsF opticalEdgeInsets(const FontLineMetrics& metrics, qreal padding);
QMarginsF opticalEdgeInsets(const QFont& font, qreal padding);

// The distance from the container's top edge to the cap line of a field's first line: the field's top
// in the container + its first baseline's offset from its top − the font's cap height. None without a
// font or for a baseline offset that is not positive.
std::optional<qreal> capTopOffset(qreal fieldTopInContainer, qreal firstBaselineOffset,
                                  const std::optional<QFont>& font);

// The same for a field widget drawn in `font` inside `container`, with its first baseline
// `firstBaselineOffset` below its top (each text widget knows where it draws its first line).
std::optional<qreal> capTopOffset(const QWidget& field, const QFont& font, qreal firstBaselineOffset,
                                  const QWidget& container);

} // namespace zav
