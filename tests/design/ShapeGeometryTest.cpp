/*
 * Checks the geometry helpers behind rounded shapes and optical alignment against numbers worked
 * out by hand. Corner paths are compared element by element, or probed with points where only the
 * outline matters. Ink insets are measured on images built column by column, so the expected
 * margins follow from the column numbers. The text tests take their expected values from the
 * metrics of the same body font they pass in, so they hold for whatever size that font has,
 * provided its H and j have the bearings asserted first.
 */
#include "design/ShapeGeometry.h"
#include "design/TypeScale.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QWidget>

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace zav {
namespace {

TEST(ShapeGeometry, continuousCornersOfA100By40RectangleWithRadius8) {
    // L = 12, k = 12 × 0.1591035847462855 = 1.909243; 4k = 7.636972, 2k = 3.818486. The rectangle is
    // placed at (10, 20) so the left and top edges are not zero.
    const QPainterPath path = continuousCornerPath(QRectF(10, 20, 100, 40), 8);
    using E = QPainterPath::ElementType;
    struct Row {
        E type;
        double x, y;
    };
    // One move, four edges and four corners of two cubics each, at three elements per cubic: 1 + 4
    // + 24 = 29. The top edge stops at 110 − L = 98. The first corner's controls lie at 110 − 4k =
    // 102.363028 and 110 − 2k = 106.181514, and its two cubics join at (110 − k, 20 + k) =
    // (108.090757, 21.909243). The other corners mirror these distances, clockwise.
    const Row rows[] = {
        {E::MoveToElement, 22, 20},
        {E::LineToElement, 98, 20},
        {E::CurveToElement, 102.363028, 20},
        {E::CurveToDataElement, 106.181514, 20},
        {E::CurveToDataElement, 108.090757, 21.909243},
        {E::CurveToElement, 110, 23.818486},
        {E::CurveToDataElement, 110, 27.636972},
        {E::CurveToDataElement, 110, 32},
        {E::LineToElement, 110, 48},
        {E::CurveToElement, 110, 52.363028},
        {E::CurveToDataElement, 110, 56.181514},
        {E::CurveToDataElement, 108.090757, 58.090757},
        {E::CurveToElement, 106.181514, 60},
        {E::CurveToDataElement, 102.363028, 60},
        {E::CurveToDataElement, 98, 60},
        {E::LineToElement, 22, 60},
        {E::CurveToElement, 17.636972, 60},
        {E::CurveToDataElement, 13.818486, 60},
        {E::CurveToDataElement, 11.909243, 58.090757},
        {E::CurveToElement, 10, 56.181514},
        {E::CurveToDataElement, 10, 52.363028},
        {E::CurveToDataElement, 10, 48},
        {E::LineToElement, 10, 32},
        {E::CurveToElement, 10, 27.636972},
        {E::CurveToDataElement, 10, 23.818486},
        {E::CurveToDataElement, 11.909243, 21.909243},
        {E::CurveToElement, 13.818486, 20},
        {E::CurveToDataElement, 17.636972, 20},
        {E::CurveToDataElement, 22, 20},
    };
    // This must be an ASSERT: the loop below indexes rows by the path's own count, so a longer
    // path would read past the end of the table.
    ASSERT_EQ(path.elementCount(),
              static_cast<int>(std::size(rows))); // closing adds nothing: it ends at the start
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element element = path.elementAt(i);
        EXPECT_EQ(element.type, rows[i].type) << "element " << i;
        // The table is rounded to six decimals, so an exact comparison would fail on the digits
        // left out.
        EXPECT_NEAR(element.x, rows[i].x, 1e-5) << "element " << i;
        EXPECT_NEAR(element.y, rows[i].y, 1e-5) << "element " << i;
    }
    EXPECT_EQ(path.boundingRect(), QRectF(10, 20, 100, 40));
}

TEST(ShapeGeometry, continuousCornerLengthIsCappedAtHalfTheShorterSide) {
    // 40 × 10 with radius 4: 1.5 × 4 = 6 is capped at 5, so the corners of each short side meet in its
    // middle and its line has no length (QPainterPath leaves such a line out: 27 elements, not 29).
    const QPainterPath path = continuousCornerPath(QRectF(0, 0, 40, 10), 4);
    // Only the two vertical lines vanish, which gives 1 + 2 + 24 = 27. Element 0 is the move, 1
    // the top edge and 2 to 7 the first corner, so element 8 would be the right edge if it had any
    // length.
    ASSERT_EQ(path.elementCount(), 27);
    EXPECT_EQ(QPointF(path.elementAt(0)), QPointF(5, 0));
    EXPECT_EQ(QPointF(path.elementAt(1)), QPointF(35, 0));
    EXPECT_EQ(QPointF(path.elementAt(7)), QPointF(40, 5));           // the end of the top-right corner
    EXPECT_EQ(path.elementAt(8).type, QPainterPath::CurveToElement); // straight into the bottom-right one
}

TEST(ShapeGeometry, degenerateRadiiAndRectanglesGiveThePlainShapes) {
    const QRectF rect(0, 0, 100, 40);
    // 20 is half the shorter side and 30 is beyond it; both must give the same capsule. The left
    // end is centred on (20, 20): the point (2, 2) is about 25.5 away and so outside, while (20,
    // 1) and (1, 20) are 19 away and inside.
    for (const qreal radius : {20.0, 30.0}) {
        // The capsule of radius 20: its ends are half circles, so a point 2 in from a corner is outside.
        const QPainterPath capsule = continuousCornerPath(rect, radius);
        EXPECT_EQ(capsule.boundingRect(), rect) << radius;
        EXPECT_FALSE(capsule.contains(QPointF(2, 2))) << radius;
        EXPECT_TRUE(capsule.contains(QPointF(20, 1))) << radius;
        EXPECT_TRUE(capsule.contains(QPointF(1, 20))) << radius;
    }
    // A negative radius is treated like zero. The point (0.5, 0.5) sits in the very corner, where
    // even slight rounding would leave it out.
    for (const qreal radius : {0.0, -3.0}) {
        const QPainterPath plain = continuousCornerPath(rect, radius);
        EXPECT_TRUE(plain.contains(QPointF(0.5, 0.5))) << radius;
        EXPECT_EQ(plain.boundingRect(), rect) << radius;
    }
    const qreal nan = std::numeric_limits<qreal>::quiet_NaN();
    const qreal infinity = std::numeric_limits<qreal>::infinity();
    // A null, zero-width, negative-width, infinite or NaN rectangle gives an empty path, not one
    // with unusable coordinates.
    for (const QRectF& empty : {QRectF(), QRectF(5, 5, 0, 10), QRectF(0, 0, -4, 10),
                                QRectF(0, 0, infinity, 10), QRectF(nan, 0, 10, 10)}) {
        EXPECT_TRUE(continuousCornerPath(empty, 8).isEmpty());
    }
}

// Builds an image 10 pixels high whose columns firstOpaque to lastOpaque are solid. alphaOutside
// applies to the single column alphaColumn, not to everything outside the ink; the default of −1
// matches no column. A range beyond the width, such as 100 to 100 in 40 columns, leaves the image
// without ink.
QImage columnsImage(int width, int firstOpaque, int lastOpaque, int alphaOutside, int alphaColumn = -1) {
    QImage image(width, 10, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int x = 0; x < width; ++x) {
        const int alpha = x >= firstOpaque && x <= lastOpaque ? 255 : (x == alphaColumn ? alphaOutside : 0);
        for (int y = 0; y < 10; ++y) {
            image.setPixel(x, y, qRgba(0, 0, 0, alpha));
        }
    }
    return image;
}

TEST(ShapeGeometry, inkInsetsAreTheTransparentColumnsAtDoubleResolution) {
    struct Case {
        QImage image;
        double leading, trailing;
        const char* what;
    };
    // 40 pixel columns measured as 20 points wide: one bitmap column per image column.
    const Case cases[] = {
        {columnsImage(40, 3, 30, 0), 1.5, 4.5, "ink in columns 3 to 30"},
        {columnsImage(40, 3, 30, 40, 2), 1.5, 4.5, "alpha 40 next to the ink is still transparent"},
        {columnsImage(40, 3, 30, 41, 2), 1.0, 4.5, "alpha 41 is ink"},
        {columnsImage(40, 0, 39, 0), 0, 0, "ink everywhere"},
        {columnsImage(40, 100, 100, 0), 0, 0, "no ink at all"},
    };
    for (const Case& c : cases) {
        const InkInsets insets = measureImageInkInsets(c.image, 20, 5);
        EXPECT_DOUBLE_EQ(insets.leading, c.leading) << c.what;
        EXPECT_DOUBLE_EQ(insets.trailing, c.trailing) << c.what;
    }
    // A drawing measured at a fractional size: 10.25 × 3 points is a 21 × 6 bitmap.
    const InkInsets drawn = measureInkInsets(
        [](QPainter& painter, const QRectF&) { painter.fillRect(QRect(4, 0, 10, 6), Qt::black); }, 10.25, 3);
    EXPECT_EQ(drawn, (InkInsets{2.0, 3.5}));
}

TEST(ShapeGeometry, firstGlyphInsetMeasuresTheTextOrItsPlaceholder) {
    const QFont font = fontForTextStyle(TextStyle::body);
    const QFontMetricsF metrics(font);
    const qreal bearingH = metrics.leftBearing(QLatin1Char('H'));
    // The cases below rely on both signs: with a bearing of 0 for H, the measured results could
    // not be told from the floor of 0 that "jump" is meant to show.
    ASSERT_GT(bearingH, 0);                              // DejaVu Sans's H stands clear of its origin
    ASSERT_LT(metrics.leftBearing(QLatin1Char('j')), 0); // and its j reaches behind it

    // The last argument decides whether 2 is added to the measured bearing: false adds it, true
    // does not. Without a font the result is 2 even when the argument is true, as nothing can be
    // measured.
    EXPECT_DOUBLE_EQ(firstGlyphInset("", "", font, false), 2);
    EXPECT_DOUBLE_EQ(firstGlyphInset("Hello", "", std::nullopt, true), 2);
    EXPECT_DOUBLE_EQ(firstGlyphInset("Hello", "", font, true), bearingH);
    EXPECT_DOUBLE_EQ(firstGlyphInset("Hello", "", font, false), bearingH + 2);
    // With empty text the placeholder's first letter is measured instead, here the same H as in
    // "Hello".
    EXPECT_DOUBLE_EQ(firstGlyphInset("", "Hint", font, true), bearingH);
    EXPECT_DOUBLE_EQ(firstGlyphInset("jump", "", font, true), 0);
    EXPECT_DOUBLE_EQ(firstGlyphInset("jump", "", font, false), 2);
    // The first character takes four bytes in UTF-8 and so two QChars in the string, which means
    // no single QChar holds it. The expected inset is the bearing of a space, floored at 0.
    EXPECT_DOUBLE_EQ(firstGlyphInset(QString::fromUtf8("\xF0\x9F\x8E\xB5 note"), "", font, true),
                     std::max<qreal>(metrics.leftBearing(QLatin1Char(' ')), 0));
}

TEST(ShapeGeometry, opticalEdgeInsetsLeaveThePaddingAboveCapsAndBelowTheBaseline) {
    struct Case {
        FontLineMetrics metrics;
        qreal padding;
        QMarginsF expected; // left, top, right, bottom
    };
    // The metrics start with the ascender and a negative descender and end with the cap height.
    // The ascender is rounded up to a whole baseline before use: 12.1 becomes 13. The line height
    // is the ascender less the descender plus the third value, 12.1 + 3.2 + 0.4 = 15.7, also
    // rounded up. Results snap to the nearest half: 4.3 gives 4.5 and 3.125 gives 3. They may be
    // negative when the padding is smaller than the space already in the line.
    const Case cases[] = {
        // top = half(8 − (13 − 9.3)) = half(4.3) = 4.5; bottom = half(8 − (ceil(15.7) − 13)) = 5.
        {{12.1, -3.2, 0.4, 9.3}, 8, {8, 4.5, 8, 5}},
        // top = half(2 − (12 − 9.75)) = half(−0.25) = −0.5: halves round away from zero.
        {{12, -3, 0, 9.75}, 2, {2, -0.5, 2, -1}},
        // top = half(6 − (10 − 7.125)) = half(3.125) = 3; bottom = half(6 − (13 − 10)) = 3.
        {{9.5, -2.5, 0.25, 7.125}, 6, {6, 3, 6, 3}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(opticalEdgeInsets(c.metrics, c.padding), c.expected) << c.padding;
    }
    const FontLineMetrics body = fontLineMetrics(fontForTextStyle(TextStyle::body));
    // Confirms that real font metrics use the same signs as the table; a positive descender would
    // shrink the computed line height.
    EXPECT_GT(body.ascender, body.capHeight);
    EXPECT_LT(body.descender, 0);
}

TEST(ShapeGeometry, capTopOffsetIsTheFieldTopPlusBaselineLessCapHeight) {
    const QFont font = fontForTextStyle(TextStyle::body);
    const qreal capHeight = QFontMetricsF(font).capHeight();
    EXPECT_DOUBLE_EQ(*capTopOffset(10, 14, font), 10 + 14 - capHeight);
    EXPECT_EQ(capTopOffset(10, 14, std::nullopt), std::nullopt);
    // A baseline of zero or less gives no offset, just as a missing font does, so callers must
    // test the result before dereferencing it.
    EXPECT_EQ(capTopOffset(10, 0, font), std::nullopt);
    EXPECT_EQ(capTopOffset(10, -2, font), std::nullopt);

    QWidget container;
    // Declared after its parent so that it is destroyed first and detaches itself; in the opposite
    // order the parent would try to delete an object on the stack.
    QWidget row(&container);
    row.setGeometry(0, 20, 200, 40);
    QWidget field(&row);
    field.setGeometry(8, 10, 100, 20);
    // The field's top is summed through the row into the container's coordinates: 20 + 10 = 30.
    // The horizontal offset of 8 plays no part.
    EXPECT_DOUBLE_EQ(*capTopOffset(field, font, 14, container), 30 + 14 - capHeight);
}

} // namespace
} // namespace zav
