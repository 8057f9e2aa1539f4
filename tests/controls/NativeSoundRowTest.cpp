/*
 * Checks how a sound row lays out, animates and paints. The first two tests take plain rectangles
 * and id tables and need no window. The others build rows on a widget: a row takes a style and a
 * repaint callback, turns hover and selection into a target opacity, and moves the presented
 * opacity toward it while the test advances the animations by hand. The painting tests render into
 * images and compare pixels. Palette mode and reduced motion are shared state, so a test that
 * changes one has to see it put back.
 */
#include "controls/tables/NativeSoundRow.h"
#include "design/NativePalette.h"
#include "design/ShapeGeometry.h"
#include "design/SystemAccessibility.h"

#include "QtTestSupport.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace zav {
namespace {

using RowStyle = NativeSoundRow::Style;

// Compares red, green and blue and leaves alpha out, so it suits images painted over an opaque
// background.
bool near(QColor a, QColor b, int tolerance = 3) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

TEST(NativeSoundRowGeometry, barsCardsHighlightsAndChevronFollowTheRowBounds) {
    const QRectF row(0, 0, 300, 38);
    EXPECT_EQ(selectionBarRect(row), QRectF(0, 6, 3, 26)); // 6 free above and below
    // The bar is 38 - 2 × 6 = 26 high. For a row of 11 the same sum is -1, and the height is held
    // at 0.
    EXPECT_EQ(selectionBarRect(QRectF(0, 0, 300, 11)).height(), 0);
    EXPECT_EQ(rowHairlineRect(row), QRectF(0, 37, 300, 1));
    EXPECT_EQ(tileCardRect(row), QRectF(0.5, 6, 299, 26));
    struct Case {
        RowStyle style;
        QRectF highlight;
        double radius;
    };
    // The sidebar style wins over the tile style: with both set, the highlight is the row inset by
    // 1 on each side with radius 10, not the card with radius 22.
    const Case cases[] = {
        {{}, row, 0},
        {{.sidebar = true}, QRectF(1, 1, 298, 36), 10},
        {{.tile = true}, QRectF(0.5, 6, 299, 26), 22},
        {{.sidebar = true, .tile = true}, QRectF(1, 1, 298, 36), 10},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rowHighlightRect(c.style, row), c.highlight);
        EXPECT_EQ(rowHighlightRadius(c.style), c.radius);
    }
    // The square of 14 ends 8 short of the right edge (200 - 8 - 14 = 178) and is centred in
    // height (10 + (28 - 14) / 2 = 17).
    EXPECT_EQ(sidebarDisclosureFrame(QRectF(0, 10, 200, 28)), QRectF(178, 17, 14, 14));
}

TEST(NativeSoundRowGeometry, rowIndexesForIDsWalksEitherSideAndSkipsUnknownIDs) {
    const std::unordered_map<QString, int> rows{{"a", 0}, {"b", 1}, {"c", 2}, {"d", 3}};
    EXPECT_TRUE(rowIndexesForIDs({}, rows).empty());
    EXPECT_TRUE(rowIndexesForIDs({"x", "y"}, rows).empty());
    EXPECT_EQ(rowIndexesForIDs({"c", "x"}, rows), (std::set<int>{2})); // the set is smaller
    EXPECT_EQ(rowIndexesForIDs({"a", "b", "d", "x", "y"}, rows),
              (std::set<int>{0, 1, 3})); // the rows are fewer
    EXPECT_TRUE(rowIndexesForIDs({"a"}, {}).empty());
}

class NativeSoundRowTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(200, 100);
        // A row on a hidden widget changes without animating, so the window has to be on screen
        // before a test looks for a fade.
        test::showActive(window);
    }
    // The setting is shared by the process. Left on, it would shorten the hover fade from 0.14 to
    // 0.1 seconds in later tests.
    void TearDown() override { SystemAccessibility::shared().setReduceMotion(false); }

    QWidget window;
    int repaints = 0;
};

TEST_F(NativeSoundRowTest, hoverFadesInAndOutWithSelection) {
    NativeSoundRow row(window, {}, [this] { ++repaints; });
    row.setHovered(true);
    // hoverOpacity is the target and jumps at once; presentedHoverOpacity is the value on its way
    // there and arrives when the fade ends. Advancing by 200 passes the end of the 0.14 s fade,
    // while 70 stops inside it.
    EXPECT_EQ(row.hoverOpacity(), 1);
    EXPECT_TRUE(row.hasHoverAnimation());
    EXPECT_NEAR(row.hoverAnimationDuration(), 0.14, 1e-9);
    test::advanceAnimations(200);
    EXPECT_EQ(row.presentedHoverOpacity(), 1);

    // Selected rows never show hover: the highlight fades out, and back in once deselected.
    row.setSelected(true);
    EXPECT_EQ(row.hoverOpacity(), 0);
    EXPECT_TRUE(row.hasHoverAnimation());
    test::advanceAnimations(70);
    EXPECT_GT(row.presentedHoverOpacity(), 0);
    EXPECT_LT(row.presentedHoverOpacity(), 1);
    test::advanceAnimations(200);
    EXPECT_EQ(row.presentedHoverOpacity(), 0);
    row.setSelected(false);
    EXPECT_EQ(row.hoverOpacity(), 1);
    test::advanceAnimations(200);
    EXPECT_EQ(row.presentedHoverOpacity(), 1);
    // Three state changes have happened by now, so more than four requests means that at least one
    // of them asked for several repaints.
    EXPECT_GT(repaints, 4);

    // Leaving a row that is not hovered changes nothing.
    row.setHovered(false);
    // Lets the fade-out of the real change finish first, so its repaints are not counted against
    // the repeated call.
    test::advanceAnimations(200);
    const int before = repaints;
    row.setHovered(false);
    EXPECT_EQ(repaints, before);
}

TEST_F(NativeSoundRowTest, reduceMotionCrossfadesAndOffScreenChangesAtOnce) {
    SystemAccessibility::shared().setReduceMotion(true);
    NativeSoundRow row(window, {}, {});
    row.setHovered(true);
    EXPECT_NEAR(row.hoverAnimationDuration(), 0.1, 1e-9);

    QWidget hidden;
    NativeSoundRow offScreen(hidden, {}, {});
    // No animation runs for a hidden widget: the presented value is already 1 without any advance
    // of the clock.
    offScreen.setHovered(true);
    EXPECT_FALSE(offScreen.hasHoverAnimation());
    EXPECT_EQ(offScreen.presentedHoverOpacity(), 1);
}

TEST_F(NativeSoundRowTest, groupRowsShowNoHoverAndDrawNothing) {
    // The group flag overrides sidebar, hover and selection. The image starts transparent, so a
    // painted pixel would show as alpha above 0.
    NativeSoundRow row(window, {.sidebar = true, .group = true}, {});
    row.setHovered(true);
    row.setSelected(true);
    EXPECT_EQ(row.presentedHoverOpacity(), 0);
    EXPECT_FALSE(row.hasHoverAnimation());
    QImage image(100, 30, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    row.paint(painter, QRectF(0, 0, 100, 30));
    painter.end();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(qAlpha(image.pixel(x, y)), 0) << x << "," << y;
}

// Renders `row` selected or not into a 200 × 38 image over a white background.
QImage render(NativeSoundRow& row) {
    QImage image(200, 38, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    row.paint(painter, QRectF(0, 0, 200, 38));
    return image;
}

TEST_F(NativeSoundRowTest, eachStyleDrawsItsBackgroundAndSelection) {
    const NativePalette::Mode savedMode = NativePalette::mode();
    // The mode has to be set before the appearance is taken, because the expected colours are
    // resolved for that appearance. The checks are EXPECT ones, so a failed check still reaches
    // the line that restores the mode.
    NativePalette::setMode(NativePalette::Mode::light);
    const Appearance appearance = NativePalette::currentAppearance();
    NativeSoundRow plain(window, {}, {});
    plain.setSelected(true);
    QImage image = render(plain);
    // In a row 38 high the bar covers x 0 to 3 and y 6 to 32, so (1, 19) is on it and (1, 3) is
    // above it.
    EXPECT_TRUE(near(image.pixelColor(1, 19), NativePalette::primaryFill().resolve(appearance)));
    EXPECT_TRUE(
        near(image.pixelColor(1, 3), NativePalette::selectionFill().resolve(appearance))); // above the bar
    EXPECT_TRUE(near(image.pixelColor(100, 19), NativePalette::selectionFill().resolve(appearance)));
    EXPECT_FALSE(
        near(image.pixelColor(100, 37), NativePalette::selectionFill().resolve(appearance))); // hairline

    // A row that is both tile and sidebar: the tile card as background, the sidebar's accent as selection.
    NativeSoundRow both(window, {.sidebar = true, .tile = true}, {});
    image = render(both);
    EXPECT_TRUE(near(image.pixelColor(100, 19), NativePalette::surfaceFill().resolve(appearance)));
    EXPECT_TRUE(near(image.pixelColor(100, 2), Qt::white)); // outside the card
    both.setSelected(true);
    image = render(both);
    // The sidebar highlight starts at y 1, so it covers y 2, which the card, starting at y 6,
    // leaves free.
    EXPECT_TRUE(near(image.pixelColor(100, 2), NativePalette::accent().resolve(appearance)));

    NativeSoundRow tile(window, {.tile = true}, {});
    tile.setSelected(true);
    image = render(tile);
    EXPECT_TRUE(near(image.pixelColor(100, 19), NativePalette::selectionFill().resolve(appearance)));
    EXPECT_TRUE(near(image.pixelColor(100, 2), Qt::white));
    NativePalette::setMode(savedMode);
}

// A tile card is drawn from a kept picture of its outline: wherever the row lies (whole or fractional
// pixels, moved by the painter or not), selected or not, in light and dark, the card is where and what
// filling and stroking its outline over the row would give, to two levels of a colour channel (the
// picture's edge pixels are blended once, over the row, instead of layer by layer).
TEST_F(NativeSoundRowTest, tileCardsDrawnFromAKeptPictureMatchTheOutlineDrawnInPlace) {
    const NativePalette::Mode savedMode = NativePalette::mode();
    struct Place {
        QPointF translation;
        QRectF bounds;
    };
    // The places cover painter moves, row offsets and fractions of a pixel. The widest reaches 5 +
    // 260 = 265 across and 5 + 90 = 95 down, so each fits in the 300 × 120 image.
    const std::vector<Place> places{
        {{0, 0}, QRectF(0, 0, 200, 60)},      {{13, 7}, QRectF(0, 0, 200, 60)},
        {{0, 0}, QRectF(21, 33, 200, 60)},    {{0, 0}, QRectF(10.25, 4.5, 200, 60)},
        {{0.5, 0.75}, QRectF(3, 2, 180, 44)}, {{0, 0}, QRectF(5, 5, 260, 90)},
    };
    for (const NativePalette::Mode mode : {NativePalette::Mode::light, NativePalette::Mode::dark}) {
        NativePalette::setMode(mode);
        const Appearance appearance = NativePalette::currentAppearance();
        for (const bool selected : {false, true}) {
            NativeSoundRow tile(window, {.tile = true}, {});
            tile.setSelected(selected);
            // The card, and the selection's card over it.
            std::vector<std::pair<QColor, QColor>> layers{{NativePalette::surfaceFill().resolve(appearance),
                                                           NativePalette::separator().resolve(appearance)}};
            if (selected) {
                layers.emplace_back(NativePalette::selectionFill().resolve(appearance),
                                    NativePalette::borderEmphasis().resolve(appearance));
            }
            for (const Place& place : places) {
                // Twice: the second paint takes the kept picture.
                for (int pass = 0; pass < 2; ++pass) {
                    QImage drawn(300, 120, QImage::Format_ARGB32_Premultiplied);
                    drawn.fill(QColor(40, 120, 200));
                    // Copied before painting. QImage shares its data until one copy is written, so
                    // both start equal and then go their own way.
                    QImage expected = drawn;
                    {
                        // The inner block ends the painter before the pixels are read.
                        QPainter painter(&drawn);
                        painter.translate(place.translation);
                        tile.paint(painter, place.bounds);
                    }
                    {
                        QPainter painter(&expected);
                        painter.translate(place.translation);
                        painter.setRenderHint(QPainter::Antialiasing);
                        const QPainterPath outline = continuousCornerPath(tileCardRect(place.bounds), 22);
                        for (const auto& [fill, stroke] : layers) {
                            painter.fillPath(outline, fill);
                            painter.strokePath(outline, QPen(stroke, 1));
                        }
                    }
                    int worst = 0;
                    for (int y = 0; y < drawn.height(); ++y) {
                        for (int x = 0; x < drawn.width(); ++x) {
                            const QRgb a = drawn.pixel(x, y);
                            const QRgb b = expected.pixel(x, y);
                            worst =
                                std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                          std::abs(qBlue(a) - qBlue(b))});
                        }
                    }
                    EXPECT_LE(worst, 2) << "mode " << int(mode) << " selected " << selected << " at "
                                        << place.bounds.x() << "," << place.bounds.y() << " moved "
                                        << place.translation.x() << "," << place.translation.y();
                }
            }
        }
    }
    NativePalette::setMode(savedMode);
}

} // namespace
} // namespace zav
