#include "controls/text/NativeScriptTextView.h"
#include "controls/text/NativeInkImageView.h"
#include "design/NativePalette.h"
#include "design/ShapeGeometry.h"

#include "QtTestSupport.h"

#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace zav {
namespace {

// How many pixels of `image` inside `area` are close to `colour`.
int pixelsNear(const QImage& image, const QRect& area, const QColor& colour) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel(image.pixel(x, y));
            count += std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green()) +
                         std::abs(pixel.blue() - colour.blue()) <
                     30;
        }
    return count;
}

// ---- Script text view --------------------------------------------------------------------------------

TEST(NativeScriptTextView, thePlaceholderGoesWithTheFirstCharacterAndComesBack) {
    NativeScriptTextView view;
    view.resize(360, 120);
    test::showActive(view);
    EXPECT_EQ(view.placeholder(), "Write the words you want to hear…");
    EXPECT_TRUE(view.showsPlaceholder());
    const QColor ink = NativePalette::textSecondary().resolve();
    const QRect line(0, 0, 360, 20);
    const int empty = pixelsNear(view.grab().toImage(), line, ink);
    EXPECT_GT(empty, 30);

    QTest::keyClicks(&view, "W");
    EXPECT_FALSE(view.showsPlaceholder());
    EXPECT_LT(pixelsNear(view.grab().toImage(), line, ink), empty / 4);

    QTest::keyClick(&view, Qt::Key_Backspace);
    EXPECT_TRUE(view.showsPlaceholder());
    EXPECT_EQ(pixelsNear(view.grab().toImage(), line, ink), empty);
}

TEST(NativeScriptTextView, thePlaceholderSitsFiveInFromTheInsetWhereTextStarts) {
    NativeScriptTextView view;
    view.resize(360, 120);
    EXPECT_EQ(view.placeholderOrigin(), QPointF(5, 0));
    view.setTextContainerInset(QSizeF(10, 6));
    EXPECT_EQ(view.placeholderOrigin(), QPointF(15, 6));
    test::showActive(view);
    // Typed text begins at the same place.
    QTest::keyClicks(&view, "W");
    QTextCursor start = view.textCursor();
    start.movePosition(QTextCursor::Start);
    const QRect caret = view.cursorRect(start);
    EXPECT_EQ(view.viewport()->mapTo(&view, caret.topLeft()).x(), 15);
    EXPECT_EQ(view.viewport()->mapTo(&view, QPoint(0, 0)).y(), 6);

    // The first inked column of the placeholder lies just right of the origin.
    view.clear();
    const QImage image = view.grab().toImage();
    int firstInk = -1;
    for (int x = 0; x < image.width() && firstInk < 0; ++x)
        for (int y = 0; y < 30 && firstInk < 0; ++y)
            if (pixelsNear(image, QRect(x, y, 1, 1), NativePalette::textSecondary().resolve()) > 0)
                firstInk = x;
    EXPECT_GE(firstInk, 15);
    EXPECT_LE(firstInk, 18);
}

TEST(NativeScriptTextView, withoutAFontOfItsOwnThePlaceholderIsThirteenPoint) {
    NativeScriptTextView view;
    EXPECT_EQ(view.placeholderFont().pixelSize(), 13);
    QFont font = view.font();
    font.setPixelSize(20);
    view.setFont(font);
    EXPECT_EQ(view.placeholderFont().pixelSize(), 20);

    view.setPlaceholder("Say something");
    EXPECT_EQ(view.placeholder(), "Say something");
    NativeScriptTextView filled("Ready.");
    EXPECT_FALSE(filled.showsPlaceholder());
}

// ---- Ink image view ---------------------------------------------------------------------------------

// A 20 × 20 point image (at `ratio` pixels a point) whose ink starts `margin` points in: on whole pixels
// at the density the ink is measured at (twice the drawn size), so measuring needs no resampling.
QImage inkedImage(int margin, int ratio = 2) {
    QImage image(20 * ratio, 20 * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.fillRect(QRectF(margin, 4, 20 - margin - 2, 12), Qt::black);
    return image;
}

TEST(NativeInkImageView, theInkOfTheFittedImageTouchesTheLeftEdge) {
    NativeInkImageView view;
    view.resize(30, 20);
    view.setImage(inkedImage(3));
    // Fitted 20 wide in a view 10 wider: 3 of margin plus 5 of centring.
    EXPECT_EQ(view.inkOffset(), 8);
    QImage drawn(view.size(), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    view.render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(qAlpha(drawn.pixel(0, 10)), 255);
    EXPECT_EQ(qAlpha(drawn.pixel(0, 2)), 0);

    // Scaled to fit: a view 40 × 40 shows it at twice the size, ink 6 in, no centring margin.
    view.setImage(inkedImage(3, 4));
    view.resize(40, 40);
    EXPECT_EQ(view.inkOffset(), 6);
}

TEST(NativeInkImageView, nothingToShiftWithoutImageSizeOrInk) {
    NativeInkImageView view;
    view.resize(30, 20);
    EXPECT_EQ(view.inkOffset(), 0);
    view.setImage(QImage());
    EXPECT_EQ(view.inkOffset(), 0);
    EXPECT_FALSE(view.inkCache().has_value());

    view.setImage(inkedImage(3));
    view.resize(0, 20);
    EXPECT_EQ(view.inkOffset(), 0);
    EXPECT_FALSE(view.inkCache().has_value()); // the cache is left alone
    QImage drawn(1, 1, QImage::Format_ARGB32_Premultiplied);
    view.render(&drawn); // nothing to draw, nothing breaks

    QImage clear(40, 40, QImage::Format_ARGB32_Premultiplied);
    clear.setDevicePixelRatio(2);
    clear.fill(Qt::transparent);
    view.resize(30, 20);
    view.setImage(clear);
    EXPECT_EQ(view.inkOffset(), 5); // no ink: only the centring
}

TEST(NativeInkImageView, theInkIsMeasuredOncePerImageAndSize) {
    NativeInkImageView view;
    view.resize(30, 20);
    const QImage image = inkedImage(3);
    view.setImage(image);
    view.inkOffset();
    view.inkOffset();
    view.grab();
    EXPECT_EQ(view.measurementCount(), 1);
    view.resize(32, 20);
    EXPECT_EQ(view.inkOffset(), 9);
    EXPECT_EQ(view.measurementCount(), 2);
    view.setImage(inkedImage(5));
    EXPECT_EQ(view.inkOffset(), 11);
    EXPECT_EQ(view.measurementCount(), 3);
    ASSERT_TRUE(view.inkCache().has_value());
    EXPECT_EQ(view.inkCache()->width, 32);
    EXPECT_EQ(view.inkCache()->offset, 11);
}

} // namespace
} // namespace zav
