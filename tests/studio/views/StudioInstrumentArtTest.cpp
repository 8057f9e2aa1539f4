/*
 * Renders instrument pictures into transparent images and examines the pixels, with no widgets and
 * no reference files. One helper draws a picture by id and another counts the pixels that got ink;
 * comparing whole images or counts then shows whether something was drawn, where it went and
 * whether it depends on the palette mode. The placing of the art is also checked as plain
 * arithmetic on its scale and transform. The test that switches the process-wide palette mode
 * restores it at the end.
 */
#include "design/NativePalette.h"
#include "studio/views/StudioInstrumentArt.h"
#include "studio/views/StudioTileDrawing.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <vector>

namespace zav {
namespace {

QImage instrumentArtImage(const QString& id, QSize size = {120, 48}) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    drawInstrumentArt(painter, id, QRectF(QPointF(0, 0), size));
    return image;
}

// Counts pixels with any alpha at all, so faint antialiased edges are included. A null area means
// the whole image. Other areas are clipped to the image first, so no pixel outside it is read.
int instrumentArtInked(const QImage& image, QRect area = {}) {
    const QRect box = area.isNull() ? image.rect() : area.intersected(image.rect());
    int count = 0;
    // QRect's bottom and right are the last row and column inside it, hence <=: an image 48 high
    // ends at 47.
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            count += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
        }
    }
    return count;
}

TEST(StudioInstrumentArt, everyPictureDrawsAndDrumKitPiecesDrawTheDrums) {
    for (const QString& id : instrumentArtIds()) {
        // 200 of the 5760 pixels is a low bar that rules out an empty or nearly empty picture.
        EXPECT_GT(instrumentArtInked(instrumentArtImage(id)), 200) << id.toStdString();
        EXPECT_EQ(instrumentArtPicture(id), id);
    }
    const QImage drums = instrumentArtImage("drums");
    // These ids have no picture of their own. They resolve to "drums", and their images must match
    // it pixel for pixel.
    for (const char* piece : {"bass-drum", "snare-drum", "closed-hat", "cymbal", "shaker", "tenor-drum"}) {
        EXPECT_EQ(instrumentArtPicture(piece), "drums");
        EXPECT_EQ(instrumentArtImage(piece), drums) << piece;
    }
}

TEST(StudioInstrumentArt, anUnknownIdDrawsNothingAndLeavesThePainterAsItWas) {
    // Lookup is exact: a capital letter, a trailing space or an empty id is as unknown as a
    // missing instrument.
    for (const char* id : {"harpsichord", "Piano", "DRUMS", "", "piano "}) {
        QImage image(100, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        // Unusual values for each setting, so a painter that was reset to its defaults would be
        // noticed as well as one that was changed.
        painter.translate(3, 4);
        painter.setPen(QPen(Qt::red, 3));
        painter.setBrush(Qt::green);
        painter.setOpacity(0.5);
        drawInstrumentArt(painter, id, QRectF(0, 0, 90, 30));
        EXPECT_EQ(painter.transform(), QTransform::fromTranslate(3, 4)) << id;
        EXPECT_EQ(painter.pen(), QPen(Qt::red, 3)) << id;
        EXPECT_EQ(painter.brush(), QBrush(Qt::green)) << id;
        EXPECT_EQ(painter.opacity(), 0.5) << id;
        painter.end();
        EXPECT_EQ(instrumentArtInked(image), 0) << id;
        EXPECT_TRUE(instrumentArtPicture(id).isEmpty()) << id;
    }
}

TEST(StudioInstrumentArt, theArtSpaceIsCentredAtTheSmallerScaleAndUpright) {
    // The scale is the smaller of width / 100 and height / 32, here min(2, 1.25). The art itself
    // is 40 high, so when height is the limit it reaches past the rectangle.
    EXPECT_DOUBLE_EQ(instrumentArtScale({0, 0, 200, 40}), 1.25) << "height-limited: 40 / 32";
    EXPECT_DOUBLE_EQ(instrumentArtScale({0, 0, 100, 200}), 1) << "width-limited";
    const QTransform tall = instrumentArtTransform({0, 0, 100, 200});
    EXPECT_EQ(tall.map(QPointF(50, 20)), QPointF(50, 100)) << "the art's centre on the rectangle's";
    EXPECT_EQ(tall.map(QPointF(0, 40)), QPointF(0, 80)) << "y up: the art's top is the higher edge";
    const QTransform wide = instrumentArtTransform({10, 10, 200, 40});
    EXPECT_EQ(wide.map(QPointF(50, 20)), QPointF(110, 30));
    // At 1.25 the lower left corner lies 62.5 left of and 25 below the centre (110, 30). That is y
    // 55, which is 5 below the rectangle's bottom at 50.
    EXPECT_EQ(wide.map(QPointF(0, 0)), QPointF(110 - 62.5, 30 + 25)) << "reaching past the rectangle's bottom";

    // The piano's black keys sit in its upper half: upright, not mirrored.
    const QImage piano = instrumentArtImage("piano", {200, 80});
    // At 200 by 80 the scale is 2, so pixel (34, 30) is art point (17, 25) and pixel (34, 52) is
    // (17, 14). A mirrored picture would swap dark and light here.
    const QColor upper = piano.pixelColor(QPoint(34, 30));
    const QColor lower = piano.pixelColor(QPoint(34, 52));
    EXPECT_LT(upper.lightness(), 100) << "a black key";
    EXPECT_GT(lower.lightness(), 200) << "the ivory below it";
}

TEST(StudioInstrumentArt, onlyTheSynthPicturesFollowTheAppearance) {
    const NativePalette::Mode savedMode = NativePalette::mode();
    const QStringList adaptive{"fm-bell", "glass-pad", "pulse-bass", "saw-lead", "glitch-synth", "space-drone"};
    for (const QString& id : instrumentArtIds()) {
        if (id == "drums") {
            continue; // drawn in the accent, which is an appearance colour of its own
        }
        NativePalette::setMode(NativePalette::Mode::light);
        const QImage light = instrumentArtImage(id);
        NativePalette::setMode(NativePalette::Mode::dark);
        const QImage dark = instrumentArtImage(id);
        // Checks both directions: the listed pictures must change with the mode, and the others
        // must come out identical.
        EXPECT_EQ(light != dark, adaptive.contains(id)) << id.toStdString();
    }
    // Later tests share the palette mode, so it goes back to what it was.
    NativePalette::setMode(savedMode);
}

TEST(StudioInstrumentArt, drawTileDrawsTheArtInTheWell) {
    // The tile's own drawing hands the inner rectangle to the art.
    const StudioTileGeometry geometry = studioTileGeometryFor(QSizeF(148, 104), false);
    QImage image(148, 104, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    drawInstrumentArt(painter, "glockenspiel", toQRectF(geometry.inner));
    painter.end();
    const QRect inner = toQRectF(geometry.inner).toAlignedRect();
    // Equal counts mean that no inked pixel lies outside the enlarged box. The extra pixel at each
    // side allows for soft edges, and the 20 above and below for art that is taller than the well.
    EXPECT_EQ(instrumentArtInked(image), instrumentArtInked(image, inner.adjusted(-1, -20, 1, 20)))
        << "nothing beyond the well's width; at most a quarter of its height above and below";
}

} // namespace
} // namespace zav
