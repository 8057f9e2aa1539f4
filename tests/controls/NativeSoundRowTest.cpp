#include "controls/NativeSoundRow.h"
#include "design/NativePalette.h"
#include "design/SystemAccessibility.h"

#include "QtTestSupport.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>

namespace zav {
namespace {

using RowStyle = NativeSoundRow::Style;

bool near(QColor a, QColor b, int tolerance = 3) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

TEST(NativeSoundRowGeometry, barsCardsHighlightsAndChevronFollowTheRowBounds) {
    const QRectF row(0, 0, 300, 38);
    EXPECT_EQ(selectionBarRect(row), QRectF(0, 6, 3, 26)); // 6 free above and below
    EXPECT_EQ(selectionBarRect(QRectF(0, 0, 300, 11)).height(), 0);
    EXPECT_EQ(rowHairlineRect(row), QRectF(0, 37, 300, 1));
    EXPECT_EQ(tileCardRect(row), QRectF(0.5, 6, 299, 26));
    struct Case {
        RowStyle style;
        QRectF highlight;
        double radius;
    };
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
        test::showActive(window);
    }
    void TearDown() override { SystemAccessibility::shared().setReduceMotion(false); }

    QWidget window;
    int repaints = 0;
};

TEST_F(NativeSoundRowTest, hoverFadesInAndOutWithSelection) {
    NativeSoundRow row(window, {}, [this] { ++repaints; });
    row.setHovered(true);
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
    EXPECT_GT(repaints, 4);

    // Leaving a row that is not hovered changes nothing.
    row.setHovered(false);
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
    offScreen.setHovered(true);
    EXPECT_FALSE(offScreen.hasHoverAnimation());
    EXPECT_EQ(offScreen.presentedHoverOpacity(), 1);
}

TEST_F(NativeSoundRowTest, groupRowsShowNoHoverAndDrawNothing) {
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
    NativePalette::setMode(NativePalette::Mode::light);
    const Appearance appearance = NativePalette::currentAppearance();
    NativeSoundRow plain(window, {}, {});
    plain.setSelected(true);
    QImage image = render(plain);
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
    EXPECT_TRUE(near(image.pixelColor(100, 2), NativePalette::accent().resolve(appearance)));

    NativeSoundRow tile(window, {.tile = true}, {});
    tile.setSelected(true);
    image = render(tile);
    EXPECT_TRUE(near(image.pixelColor(100, 19), NativePalette::selectionFill().resolve(appearance)));
    EXPECT_TRUE(near(image.pixelColor(100, 2), Qt::white));
    NativePalette::setMode(savedMode);
}

} // namespace
} // namespace zav
