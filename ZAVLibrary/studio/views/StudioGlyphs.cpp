/*
 * Draws section glyphs either from a bundled line icon or from small text drawings kept here. The
 * drawings are parsed once into paths on a 24-unit grid and kept by id; a request scales the
 * stored path into the caller's rectangle. `drawSectionGlyph` tries the icon first and falls back
 * to the path, so an id with neither draws nothing.
 */
#include "studio/views/StudioGlyphs.h"

#include "design/NativeIcons.h"

#include <QPainter>
#include <QTransform>

#include <locale>
#include <map>
#include <sstream>
#include <string>
#include <utility>

namespace zav {
namespace {

// The glyphs as drawing commands on the 24 grid: M x,y moves; L x,y draws a line; C x,y (x1,y1) (x2,y2)
// a cubic curve to x,y with two control points; Z closes; RR x y w h rN a rounded rectangle of corner
// radius N; O x y w h an oval inside that rectangle.
const std::vector<std::pair<QString, std::string>>& glyphDrawings() {
    // The order here is the order `sectionGlyphIds` answers. Ids must be unique, since the path
    // map keeps just the first of two equal ones. A line of length 0.01, as in "Motion presets",
    // shows as a dot through the pen's round caps.
    static const std::vector<std::pair<QString, std::string>> drawings{
        {"all", "RR 3.5 3.5 7 7 r2; RR 13.5 3.5 7 7 r2; RR 3.5 13.5 7 7 r2; RR 13.5 13.5 7 7 r2"},
        {"Interface", "M 6,5 L 17,11.5 L 12.2,13 L 14.8,18.6 L 12.6,19.6 L 10,14 L 6.6,17.4 Z; "
                      "M 3,3 L 4.4,4.4; M 8,1.8 L 8,3; M 1.8,8 L 3,8"},
        {"Feedback", "M 6,16.5 C 12,4 (6,8) (8,4); C 18,16.5 (16,4) (18,8); M 4,17 L 20,17; "
                     "M 10,20 C 14,20 (10.6,21.6) (13.4,21.6); M 12,2.4 L 12,4"},
        {"Motion presets", "M 2,18 L 22,18; M 12,5 L 17,10 L 12,15 L 7,10 Z; M 4,10 L 4.01,10; M 20,10 L 20.01,10"},
        {"Motion", "O 13 7 9 9; M 2,9 L 10,9; M 4,12.5 L 10.5,12.5; M 2,16 L 10,16"},
        {"Haptic", "RR 8 3 8 18 r2.5; M 4.5,8 C 4.5,16 (3,10.5) (3,13.5); M 19.5,8 C 19.5,16 (21,10.5) (21,13.5); "
                   "M 1.8,6 C 1.8,18 (-0.2,10) (-0.2,14); M 22.2,6 C 22.2,18 (24.2,10) (24.2,14)"},
        {"Ambient", "M 2,9 L 15,9 C 15,3.5 (18.5,9) (18.5,3.5) C 12.5,6 (13.5,3.5) (12.5,4.6); "
                    "M 2,13 L 19,13 C 19,19.5 (22.5,13) (22.5,19.5) C 16.5,17 (17.5,19.5) (16.5,18.4); M 2,17 L 9,17"},
        {"Music", "M 9,17.5 L 9,5 L 20,3 L 20,15.5; M 9,8.5 L 20,6.5; O 3 15 6 5; O 14 13 6 5"},
        {"blank", "RR 3 3 18 18 r4; M 12,8 L 12,16; M 8,12 L 16,12"},
        {"Games", "M 7,7 L 17,7 C 22,16.5 (20.5,7) (22,12) C 16,17 (22,20) (18,20) L 8,17 C 2,16.5 (6,20) (2,20) "
                  "C 7,7 (2,12) (3.5,7); M 7.5,10.5 L 7.5,13.5; M 6,12 L 9,12; O 15.2 10 1.8 1.8; O 17.4 12.2 1.8 1.8"},
        {"tones", "M 2,12 C 7,12 (3.6,5) (5.4,5) C 12,12 (8.6,19) (10.4,19) C 17,12 (13.6,5) (15.4,5) "
                  "C 22,12 (18.6,19) (20.4,19)"},
        {"keys", "RR 3 5 18 14 r2; M 9,12 L 9,19; M 15,12 L 15,19; M 9,5 L 9,12; M 15,5 L 15,12"},
        {"drums", "O 2 8 20 7; M 2,11.5 L 2,17.5 C 22,17.5 (2,22.5) (22,22.5) L 22,11.5; M 7,14.6 L 7,20.6; "
                  "M 17,14.6 L 17,20.6; M 4,2 L 10,8.6; M 20,2 L 14,8.6"},
        {"textures", "M 12,3 L 21,7.5 L 12,12 L 3,7.5 Z; M 3,12 L 12,16.5 L 21,12; M 3,16.5 L 12,21 L 21,16.5"},
    };
    return drawings;
}

// The path of one drawing on the 24 grid.
QPainterPath parseGlyphDrawing(const std::string& drawing) {
    std::string spaced = drawing;
    for (char& c : spaced) {
        // Punctuation only helps the reader: "C 12,4 (6,8) (8,4)" is read as a command and six
        // numbers. Just the small r is dropped, so the command RR survives.
        if (c == ',' || c == ';' || c == '(' || c == ')' || c == 'r') { // "r2" is the radius 2
            c = ' ';
        }
    }
    std::istringstream in(spaced);
    // A new stream takes the global locale, and one with a decimal comma would misread "3.5".
    in.imbue(std::locale::classic());
    QPainterPath path;
    // A number that cannot be read leaves the stream failed, which ends the command loop, so a
    // mistake in a drawing cuts the path off at that place.
    auto number = [&in] {
        double value = 0;
        in >> value;
        return value;
    };
    auto point = [&number] {
        // Read into a variable first, because the order in which function arguments are evaluated
        // is not fixed and x and y could be swapped. The curve and rectangle numbers below are
        // read one by one for the same reason.
        const double x = number();
        return QPointF(x, number());
    };
    std::string command;
    while (in >> command) {
        if (command == "M") {
            path.moveTo(point());
        } else if (command == "L") {
            path.lineTo(point());
        } else if (command == "C") {
            // The text gives the end point first, but `cubicTo` wants it last: "C 12,4 (6,8)
            // (8,4)" becomes (6,8), (8,4), (12,4).
            const QPointF end = point();
            const QPointF first = point();
            const QPointF second = point();
            path.cubicTo(first, second, end);
        } else if (command == "Z") {
            path.closeSubpath();
        } else if (command == "RR" || command == "O") {
            const double x = number();
            const double y = number();
            const double w = number();
            const double h = number();
            if (command == "O") {
                path.addEllipse(QRectF(x, y, w, h));
                // An oval has no radius; reading one would run into the next command and fail the
                // stream.
                continue;
            }
            const double r = number();
            path.addRoundedRect(QRectF(x, y, w, h), r, r);
        }
    }
    return path;
}

const std::map<QString, QPainterPath>& gridPaths() {
    static const std::map<QString, QPainterPath> paths = [] {
        std::map<QString, QPainterPath> made;
        for (const auto& [id, drawing] : glyphDrawings()) {
            made.emplace(id, parseGlyphDrawing(drawing));
        }
        return made;
    }();
    return paths;
}

} // namespace

const std::vector<QString>& sectionGlyphIds() {
    static const std::vector<QString> ids = [] {
        std::vector<QString> made;
        for (const auto& drawing : glyphDrawings()) {
            made.push_back(drawing.first);
        }
        return made;
    }();
    return ids;
}

std::optional<QPainterPath> sectionGlyphPath(const QString& id, const QRectF& rect) {
    const auto found = gridPaths().find(id);
    if (found == gridPaths().end()) {
        return std::nullopt;
    }
    // Width alone sets the scale, so the glyph stays square whatever the rectangle's height.
    const double unit = rect.width() / 24;
    QTransform transform;
    // Qt applies the later call to the points first, so they are scaled and then moved: in a
    // rectangle 48 wide at (10, 20), grid point (12, 12) lands on (34, 44).
    transform.translate(rect.left(), rect.top());
    transform.scale(unit, unit);
    return transform.map(found->second);
}

std::optional<QString> sectionGlyphLineIcon(const QString& id) {
    if (id.isEmpty()) {
        return std::nullopt;
    }
    const std::optional<QString> icon = lucideIconName("studio." + id);
    // The name alone is not enough: without its file the answer is empty, and the caller falls
    // back to the drawn path.
    if (!icon || !lucideIconFile(*icon)) {
        return std::nullopt;
    }
    return icon;
}

void drawTintedSymbol(QPainter& painter, const QString& symbolName, const QColor& colour, const QRectF& rect) {
    // Also covers a negative width or height, before any image is looked up or tinted.
    if (rect.isEmpty()) {
        return;
    }
    drawIcon(painter, rect, drawTintedImage(symbolImage(symbolName), colour));
}

void drawSectionGlyph(QPainter& painter, const QString& id, const QColor& colour, const QRectF& rect) {
    if (sectionGlyphLineIcon(id)) {
        // The icon gets a square from the top left corner with the rectangle's width, matching how
        // the path is scaled.
        drawTintedSymbol(painter, "studio." + id, colour, QRectF(rect.topLeft(), QSizeF(rect.width(), rect.width())));
        return;
    }
    const std::optional<QPainterPath> path = sectionGlyphPath(id, rect);
    if (!path) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // A twelfth of the width is 2 grid units. The path is already scaled and the painter is not,
    // so the pen is given in final size: 2 at width 24, 4 at width 48.
    painter.setPen(QPen(colour, rect.width() / 12, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(*path);
    painter.restore();
}

} // namespace zav
