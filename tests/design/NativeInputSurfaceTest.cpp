/*
 * Covers the surface that takes over a QLineEdit: the styling done on wrapping, the optical
 * placing of the text, and the border that changes with focus. `layoutField` turns the surface's
 * size and the field's font into a placement, and the tests call it themselves after a resize.
 * That placement is checked against font metrics and again against ink rendered into an image.
 * Expected positions are computed from the font in use, so they hold no fixed glyph sizes.
 */
#include "design/NativeInputSurface.h"
#include "design/NativePalette.h"
#include "design/ShapeGeometry.h"

#include "QtTestSupport.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace zav {
namespace {

// Doubling, rounding and halving snaps to the nearest 0.5: 10.3 becomes 20.6, then 21, then 10.5.
qreal roundedToHalf(qreal value) {
    return std::round(value * 2) / 2;
}

// The ink of dark text on the surface: the rectangle of pixels much darker than the fill.
QRect inkRect(const QImage& image, const QRect& area) {
    // The corner pixel serves as the fill, so the area has to begin on bare surface, clear of
    // border and text.
    const int fill = image.pixelColor(area.left(), area.top()).lightness();
    // Starts null. Uniting a null rectangle with a pixel gives that pixel alone, so the result
    // does not stretch back to the origin, and it stays empty when nothing is dark enough.
    QRect ink;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (fill - image.pixelColor(x, y).lightness() > 90)
                ink = ink.united(QRect(x, y, 1, 1));
    return ink;
}

TEST(NativeInputSurface, wrappingStylesTheFieldAndPlacesIt) {
    QLineEdit& field = *new QLineEdit; // owned by the surface
    std::unique_ptr<NativeInputSurface> surface = wrapInInputSurface(field);
    EXPECT_EQ(field.parentWidget(), surface.get());
    EXPECT_EQ(surface->field(), &field);
    EXPECT_FALSE(field.hasFrame());
    EXPECT_EQ(field.font().pixelSize(), 13);
    EXPECT_EQ(surface->maximumHeight(), 32);
    EXPECT_EQ(field.maximumHeight(), 22);
    EXPECT_EQ(surface->radius(), 10);
    EXPECT_FALSE(surface->castsShadow());
    EXPECT_TRUE(surface->fillColour().isSameObject(NativePalette::inputFill()));
    ASSERT_TRUE(surface->borderColour());
    EXPECT_TRUE(surface->borderColour()->isSameObject(NativePalette::separator()));
    ASSERT_TRUE(surface->placement());
    EXPECT_EQ(*surface->placement(), InputPlacement{});

    // The first layout replaces the 12 of the start with the optical inset, on half points.
    field.setText("Kick drum");
    surface->resize(240, 32);
    surface->layoutField();
    // Space above capitals centred in the height; the first glyph is to stand as far from the
    // leading edge. With a cap height of 9 the gap is 11.5, and a glyph starting 2 inside the
    // field gives an inset of 9.5.
    const qreal gap = (32 - QFontMetricsF(field.font()).capHeight()) / 2;
    const qreal inset = roundedToHalf(gap - lineEditFirstGlyphInset(field));
    EXPECT_EQ(surface->placement()->leading, inset);
    EXPECT_EQ(surface->placement()->trailing, -inset);
    EXPECT_NE(inset, 12);
    // The placement keeps half points but a widget sits on whole pixels: 9.5 is rounded to 10,
    // which leaves a width of 240 - 2 × 10 = 220.
    EXPECT_EQ(field.x(), std::lround(inset));
    EXPECT_EQ(field.width(), 240 - 2 * std::lround(inset));
    EXPECT_EQ(field.height(), 22);
    EXPECT_EQ(surface->placement()->centreY * 2, std::round(surface->placement()->centreY * 2));
}

TEST(NativeInputSurface, anEmptyFieldMeasuresItsPlaceholder) {
    // T, j and 1 can begin at different distances from their origin, so a fixed inset would not do
    // for all three.
    for (const QString& sample : {QString("Tags"), QString("jingle"), QString("1 second")}) {
        QLineEdit typed;
        typed.setFont(QFont(QApplication::font().family()));
        typed.setText(sample);
        QLineEdit empty;
        empty.setFont(typed.font());
        empty.setPlaceholderText(sample);
        EXPECT_EQ(lineEditFirstGlyphInset(empty), lineEditFirstGlyphInset(typed)) << sample.toStdString();
        EXPECT_EQ(lineEditFirstGlyphInset(empty),
                  firstGlyphInset(sample, QString(), empty.font(), false) + empty.textMargins().left());
    }
}

// Drawn, the first letter's ink starts as far from the leading edge as the capitals are from the top,
// and the capitals sit in the middle (within the whole pixels the field is placed on).
TEST(NativeInputSurface, theInkMatchesTheOpticalRule) {
    const NativePalette::Mode saved = NativePalette::mode();
    // `inkRect` looks for pixels darker than the fill, which needs the light appearance.
    NativePalette::setMode(NativePalette::Mode::light);
    QLineEdit& field = *new QLineEdit; // owned by the surface
    std::unique_ptr<NativeInputSurface> surface = wrapInInputSurface(field);
    // Capitals have no descenders, so the ink runs from cap height to baseline.
    field.setText("HELLO");
    surface->resize(200, 32);
    surface->layoutField();
    QImage image(surface->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    surface->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const QRect ink = inkRect(image, QRect(4, 4, 190, 24));
    ASSERT_FALSE(ink.isEmpty());
    const qreal gap = (32 - QFontMetricsF(field.font()).capHeight()) / 2;
    EXPECT_LE(std::abs(ink.left() - gap), 1.0);
    EXPECT_LE(std::abs(ink.top() - gap), 1.0);
    // bottom() is the last inked row, so with 20 there are 32 - 20 - 1 = 11 empty rows below.
    EXPECT_LE(std::abs((32 - ink.bottom() - 1) - gap), 1.0);
    // The baseline the placement reads is where the line edit draws.
    EXPECT_EQ(field.y() + lineEditFirstBaselineOffset(field), ink.bottom() + 1);
    NativePalette::setMode(saved);
}

TEST(NativeInputSurface, tabbingInAndOutSwitchesTheBorder) {
    QWidget window;
    auto* before = new QLineEdit(&window);
    before->setGeometry(10, 10, 100, 24);
    auto* field = new QLineEdit;
    NativeInputSurface* surface = wrapInInputSurface(*field).release(); // owned by the window
    // Joining the window between `before` and `after` gives the field its place in Qt's default
    // tab order.
    surface->setParent(&window);
    surface->setGeometry(10, 50, 200, 32);
    auto* after = new QLineEdit(&window);
    after->setGeometry(10, 100, 100, 24);
    test::showActive(window);
    before->setFocus(Qt::MouseFocusReason);
    // Resolved anew at each call, because the border colour changes with focus.
    const auto border = [&] { return surface->borderColour()->resolve(NativePalette::currentAppearance()); };
    EXPECT_EQ(border(), NativePalette::separator().resolve(NativePalette::currentAppearance()));
    test::pressKey(*before, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), field);
    EXPECT_TRUE(surface->isFieldFocused());
    EXPECT_EQ(border(), QApplication::palette().color(QPalette::Active, QPalette::Highlight));
    test::pressKey(*field, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), after);
    EXPECT_FALSE(surface->isFieldFocused());
    EXPECT_EQ(border(), NativePalette::separator().resolve(NativePalette::currentAppearance()));
    // A surface whose field is gone does nothing.
    delete field;
    // The destroyed field has left its parent by itself, so the surface has to notice that it is
    // gone before laying out or reacting to focus.
    surface->layoutField();
    before->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(surface->isFieldFocused());
}

} // namespace
} // namespace zav
