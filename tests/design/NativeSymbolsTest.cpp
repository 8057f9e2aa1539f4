/*
 * Checks the symbol drawings by rendering each one and reading the alpha at chosen points, so no
 * reference images are needed. Every table entry names a symbol, a point its strokes must cover
 * and a point they must miss. The names reported by the library are then compared with the table,
 * so a drawing without an entry fails. The remaining tests cover names that share a drawing, the
 * fallback for unknown names, and the path helpers for rounded polygons and sparkles.
 */
#include "design/NativeSymbols.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <set>

namespace zav {
namespace {

// The symbol drawn at four times its size, as a high-density screen would show it.
QImage render(const QString& name) {
    // The canvas is 24 units wide and high, and 24 * 4 = 96 pixels.
    QImage image(96, 96, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared first; otherwise the alpha read from
    // untouched places would mean nothing.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.scale(4, 4);
    drawSymbol(painter, name);
    return image;
}

// Takes a point in canvas units and applies the same factor of 4 as the rendering, dropping the
// fraction: (20.5, 17.4) becomes pixel (82, 69). Both factors have to change together.
int alphaAt(const QImage& image, QPointF canvasPoint) {
    return image.pixelColor(int(canvasPoint.x() * 4), int(canvasPoint.y() * 4)).alpha();
}

// A pair of points tells more than one: the inked point catches a missing stroke, the clear one a
// shape that is filled or misplaced.
struct Probe {
    const char* name;
    QPointF inked;
    QPointF clear;
};

// One point that the drawing must ink and one it must leave clear, in canvas coordinates.
const Probe probes[] = {
    {"zav.record", {12, 12}, {12, 6.5}},
    {"zav.pad", {15, 9}, {8, 15}},
    {"zav.path", {19.5, 5.5}, {20, 20}},
    {"zav.bounce", {20.5, 17.4}, {20, 5}},
    {"zav.stretch", {3, 12}, {12, 5}},
    {"zav.arrow.up", {12, 19}, {5, 18}},
    {"zav.film", {8, 12}, {12, 7.5}},
    {"zav.similar", {2, 12}, {12, 12}},
    {"zav.explorer", {8.8, 10.4}, {11.8, 13}},
    {"waveform.circle.fill", {14.8, 15.7}, {11.8, 13}},
    {"waveform", {12, 4}, {18, 12}},
    {"waveform.badge.plus", {18.5, 10}, {11.5, 4}},
    {"zav.organize", {15, 12}, {7.5, 12}},
    {"wand.and.stars", {9.5, 14.5}, {20, 11}},
    {"zav.voiceover", {8.5, 6.5}, {21, 22}},
    {"zav.voice", {12, 13}, {7, 17.5}},
    {"waveform.badge.mic", {12, 20}, {12, 8}},
    {"magnifyingglass", {19, 19}, {10, 10}},
    {"zav.search", {19, 19}, {10, 10}},
    {"checkmark", {10, 17}, {5, 5}},
    {"checkmark.circle", {11, 15.5}, {7, 9.5}},
    {"checkmark.square", {3, 12}, {7, 9.5}},
    {"folder", {4, 12}, {12, 14}},
    {"folder.fill", {12, 14}, {12, 22}},
    {"folder.badge.plus", {18, 17.5}, {20.5, 13.2}},
    {"rectangle.3.group", {20, 10}, {9.5, 14.5}},
    {"square.stack", {20, 10}, {9.5, 14.5}},
    {"square.stack.3d.up.fill", {20, 10}, {9.5, 14.5}},
    {"book", {12, 13}, {8, 12}},
    {"book.closed.fill", {12, 13}, {8, 12}},
    {"questionmark.circle", {12, 17}, {8, 16}},
    {"info.circle", {12, 10}, {8, 15}},
    {"clock", {12, 9}, {8, 16}},
    {"star", {18.75, 11.9}, {12, 12}},
    {"star.fill", {12, 12}, {3, 20}},
    {"gearshape", {12, 5}, {12, 12}},
    {"slider.horizontal.3", {16, 12}, {12, 8.5}},
    {"slider.horizontal.below.rectangle", {8, 5}, {12, 8.5}},
    {"line.3.horizontal.decrease.circle", {10, 19}, {12, 8.5}},
    {"sidebar.left", {9, 12}, {15, 12}},
    {"sidebar.right", {15, 12}, {9, 12}},
    {"play.fill", {11, 12}, {18, 6}},
    {"pause.fill", {8, 12}, {12, 12}},
    {"plus", {12, 12}, {6, 6}},
    {"doc.badge.plus", {5, 12}, {10, 14}},
    {"minus", {6, 12}, {12, 6}},
    {"minus.circle", {12, 4}, {6, 12}},
    {"xmark", {7, 7}, {12, 4}},
    {"xmark.circle", {12, 4}, {7.5, 12}},
    {"arrow.clockwise", {20, 6}, {12, 12}},
    {"repeat", {12, 6}, {12, 12}},
    {"arrow.up.right", {12, 12}, {6, 12}},
    {"arrow.up.forward.app", {12, 12}, {6, 12}},
    {"arrow.down", {8, 12}, {12, 21}},
    {"square.and.arrow.down", {12, 21}, {8, 8}},
    {"square.and.arrow.up", {8, 8}, {8, 12}},
    {"tag", {12, 12}, {7.95, 8.85}},
    {"pencil", {18, 10}, {5, 5}},
    {"ellipsis", {5, 12}, {8.5, 12}},
    {"trash", {7, 12}, {10, 13.5}},
    {"speaker.wave.2", {9, 12}, {13.5, 12}},
    {"scissors", {6, 3}, {6, 6}},
    {"doc.on.doc", {20, 10}, {9.5, 14.5}},
    {"link", {3.9, 20.1}, {3.9, 3.9}},
    {"lock", {12, 15.75}, {12, 8}},
    {"doc.text", {12, 13}, {12, 15}},
    {"icloud", {12, 20}, {12, 14}},
    {"globe", {12, 12}, {6, 9.5}},
    {"diamond", {7.5, 7.5}, {12, 12}},
    {"pianokeys", {9, 11}, {6, 16}},
    {"keyboard", {6, 9.5}, {8, 9.5}},
    {"chevron.down", {12, 15}, {12, 9}},
    {"chevron.right", {15, 12}, {9, 12}},
    {"chevron.left", {9, 12}, {15, 12}},
    {"circle.fill", {12, 12}, {2, 2}},
    {"lightbulb.fill", {12, 9.5}, {5, 20}},
    {"person.2", {8.6, 9}, {12, 2}},
    {"sparkles", {10, 13}, {3, 3}},
    // Names no drawing knows, the empty name and near misses included, get the default glyph.
    {"", {12, 13}, {12, 10}},
    {"Folder", {12, 13}, {12, 10}},
    {"folder ", {12, 13}, {12, 10}},
    {"doc.richtext", {12, 13}, {12, 10}},
};

TEST(NativeSymbols, everyDrawingInksAndLeavesClearWhereItShould) {
    // Collects the tested names for the completeness check after the loop.
    std::set<QString> probed;
    for (const Probe& probe : probes) {
        const QImage image = render(probe.name);
        // The limits of 160 and 40 leave a band between them for antialiased edges, so a point on
        // the rim of a stroke is a poor choice for either role.
        EXPECT_GT(alphaAt(image, probe.inked), 160) << probe.name << " should be inked";
        EXPECT_LT(alphaAt(image, probe.clear), 40) << probe.name << " should be clear";
        probed.insert(probe.name);
    }
    // Checked in this direction only: every known name needs a probe, while the table may also
    // hold unknown names that test the default glyph.
    for (const QString& name : symbolNames())
        EXPECT_TRUE(probed.count(name)) << name.toStdString() << " has no probe";
}

// Sharing is checked pixel by pixel. Name lookup is exact, so a capital letter or a trailing space
// leads to the default glyph, the same one the empty name gets.
TEST(NativeSymbols, namesSharingADrawingGiveIdenticalImages) {
    EXPECT_EQ(render("book"), render("book.closed.fill"));
    EXPECT_EQ(render("square.stack"), render("rectangle.3.group"));
    EXPECT_EQ(render("Folder"), render(""));
    // Guards against a lookup that ignores case, which would make these two images equal.
    EXPECT_NE(render("folder"), render("Folder"));
    EXPECT_NE(render("zav.arrow.up"), render("square.and.arrow.up"));
    EXPECT_FALSE(hasSymbolDrawing("folder "));
    EXPECT_TRUE(hasSymbolDrawing("folder.badge.plus"));
}

TEST(NativeSymbols, roundedPolygonCornersAndSparkleTips) {
    // Two points enclose no area, so the result is an empty path.
    EXPECT_TRUE(roundedPolygonPath({{0, 0}, {10, 0}}, 0.2).isEmpty());
    // The second argument is a fraction of the edge length: 0.2 of an edge of 10 puts the start of
    // the rounding 2 away from the corner.
    const QPainterPath square = roundedPolygonPath({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 0.2);
    EXPECT_EQ(square.elementAt(0),
              QPointF(0, 2)); // the first corner starts 0.2 along the edge from the last vertex
    EXPECT_TRUE(square.contains(QPointF(5, 5)));
    EXPECT_FALSE(square.contains(QPointF(0.2, 0.2))); // the corner is cut
    const QRectF bounds = square.boundingRect();
    // Rounding removes only the corners. The straight middle of each edge still touches its side,
    // so the bounds stay at the full 10 by 10.
    EXPECT_EQ(bounds, QRectF(0, 0, 10, 10));

    const QPainterPath sparkle = sparkleGlyphPath(12, 12, 4);
    // The tips reach 4 from the centre in each direction, from 8 to 16.
    EXPECT_EQ(sparkle.boundingRect(), QRectF(8, 8, 8, 8));
    EXPECT_TRUE(sparkle.contains(QPointF(12, 12)));
    // About 3.5 from the centre, so a circle of radius 4 would contain this point. It lies outside
    // because the shape narrows between its tips.
    EXPECT_FALSE(sparkle.contains(QPointF(14.5, 14.5)));
}

} // namespace
} // namespace zav
