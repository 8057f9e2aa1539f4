/*
 * Checks the slider in two layers. The drawing functions turn a size, a range, a value and an
 * optional origin into rectangles and alphas, and are tested with plain numbers. The widget tests
 * then press, drag, type and use the accessibility interface on a shown slider from -12 to 12,
 * whose handler records each value it is given. That record separates changes made by the user
 * from changes made by code, which must leave it empty.
 */
#include "controls/buttons/NativeSlider.h"

#include "QtTestSupport.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zav {
namespace {

TEST(NativeSliderGeometry, fillsFromTheLeftEndOrFromTheOrigin) {
    // 0…1 without an origin: from the track's left end to the knob centre.
    const SliderDrawing half = sliderDrawing({216, 18}, 0, 1, 0.5, std::nullopt, true);
    EXPECT_EQ(half.bar, QRectF(8, 0, 200, 18));
    EXPECT_EQ(half.track, QRectF(8, 6, 200, 6));
    EXPECT_EQ(half.fill, QRectF(8, 6, 100, 6));
    EXPECT_EQ(half.knob, QRectF(100, 1, 16, 16));
    EXPECT_FALSE(half.originMark);
    const SliderDrawing empty = sliderDrawing({216, 18}, 0, 1, 0, std::nullopt, true);
    EXPECT_EQ(empty.fill.width(), 0);

    // −12…12 from 0 at −6: from the knob centre to the middle, with the mark 4 above and below.
    const SliderDrawing pitch = sliderDrawing({216, 18}, -12, 12, -6, 0.0, true);
    EXPECT_EQ(pitch.fill, QRectF(58, 6, 50, 6));
    ASSERT_TRUE(pitch.originMark);
    EXPECT_EQ(*pitch.originMark, QRectF(107.25, 2, 1.5, 14));
    const SliderDrawing above = sliderDrawing({216, 18}, -12, 12, 12, 0.0, true);
    EXPECT_EQ(above.fill, QRectF(108, 6, 100, 6));
}

TEST(NativeSliderGeometry, trackThicknessAndDisabledAlphas) {
    // The track is 6 thick and centred, (20 - 6) / 2 = 7, but never thicker than the bar, so a
    // height of 4 gives 4.
    const SliderDrawing low = sliderBarDrawing(QRectF(0, 0, 100, 4), 50, 0, 1, std::nullopt, true);
    EXPECT_EQ(low.track, QRectF(0, 0, 100, 4));
    const SliderDrawing tall = sliderBarDrawing(QRectF(0, 0, 100, 20), 50, 0, 1, std::nullopt, true);
    EXPECT_EQ(tall.track, QRectF(0, 7, 100, 6));
    const SliderDrawing off = sliderBarDrawing(QRectF(0, 0, 100, 20), 50, -1, 1, 0.0, false);
    EXPECT_EQ(off.trackAlpha, 0.4);
    EXPECT_EQ(off.markAlpha, 0.3);
    EXPECT_EQ(off.knobFillAlpha, 0.5);
    EXPECT_EQ(off.knobEdgeAlpha, 0.4);
    const SliderDrawing on = sliderBarDrawing(QRectF(0, 0, 100, 20), 50, -1, 1, 0.0, true);
    EXPECT_EQ(on.trackAlpha, 1);
    EXPECT_EQ(on.markAlpha, 0.6);
}

TEST(NativeSliderGeometry, degenerateRangesNeverDivideByZero) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double minimum, maximum, value;
        std::optional<double> origin;
    };
    // An empty range, a reversed one, a value that is not a number and an origin that is not one.
    // Each must drop the origin mark and fill from the left end, with finite rectangles.
    const Case cases[] = {{3, 3, 3, 3.0}, {5, 1, 3, 2.0}, {0, 1, nan, std::nullopt}, {0, 1, 0.5, nan}};
    for (const Case& c : cases) {
        const SliderDrawing drawing = sliderDrawing({116, 18}, c.minimum, c.maximum, c.value, c.origin, true);
        EXPECT_FALSE(drawing.originMark) << c.minimum << " " << c.maximum;
        for (const QRectF& rect : {drawing.fill, drawing.knob, drawing.track})
            EXPECT_TRUE(std::isfinite(rect.x()) && std::isfinite(rect.width()));
        EXPECT_EQ(drawing.fill.left(), 8); // from the left end
    }
    EXPECT_EQ(sliderFraction(3, 3, 3), 0);
    // Values beyond the range are clamped, so 25 of 10 gives 1 and not 2.5.
    EXPECT_EQ(sliderFraction(0, 10, 25), 1);
}

class NativeSliderTest : public ::testing::Test {
protected:
    void SetUp() override {
        slider = new NativeSlider(
            -12, 12, 0, [this](double value) { values.push_back(value); }, &window);
        // The same 216 width as in the geometry tests, so one unit of x is worth 24 / 200 = 0.12.
        slider->setGeometry(10, 10, 216, 18);
        test::showActive(window);
    }

    QWidget window;
    NativeSlider* slider = nullptr;
    std::vector<double> values;
};

TEST_F(NativeSliderTest, codeChangesNeverRunTheHandlerUserChangesDo) {
    slider->setDoubleValue(3.25);
    EXPECT_EQ(slider->doubleValue(), 3.25);
    slider->setDoubleValue(40);
    EXPECT_EQ(slider->doubleValue(), 12);
    EXPECT_TRUE(values.empty());

    // A press on the track jumps there; dragging reports every move.
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(58, 9)); // a quarter of the bar: −6
    // The press reports once and each of the two moves once. The release at the last place adds
    // nothing.
    EXPECT_EQ(values, std::vector<double>{-6});
    QTest::mouseMove(slider, QPoint(108, 9));
    QTest::mouseMove(slider, QPoint(158, 9));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(158, 9));
    EXPECT_EQ(values, (std::vector<double>{-6, 0, 6}));

    // Keys step the value and tell the handler.
    slider->setFocus(Qt::TabFocusReason);
    QTest::keyClick(slider, Qt::Key_Right);
    ASSERT_EQ(values.size(), 4u);
    // One key step is a hundredth of the range, 24 / 100 = 0.24, added to the 6 left by the drag.
    // The tolerance allows for rounding.
    EXPECT_NEAR(values.back(), 6.24, 1e-9);
    QTest::keyClick(slider, Qt::Key_End);
    EXPECT_EQ(values.back(), 12);
    EXPECT_EQ(slider->doubleValue(), 12);
}

TEST_F(NativeSliderTest, accessibilityReadsThroughTheFormatterAndSetsAsTheUser) {
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(slider);
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->role(), QAccessible::Slider);
    EXPECT_EQ(access->text(QAccessible::Value), "0");
    // Once a formatter is set, its empty result means that no value is read out. It does not fall
    // back to the number.
    slider->setAccessibilityValueFormatter([](double value) -> std::optional<QString> {
        if (value < 0)
            return std::nullopt;
        return QString("%1 semitones").arg(value);
    });
    slider->setDoubleValue(2);
    EXPECT_EQ(access->text(QAccessible::Value), "2 semitones");
    slider->setDoubleValue(-2);
    EXPECT_EQ(slider->accessibilityValueDescription(), std::nullopt); // none, not the number
    EXPECT_EQ(access->text(QAccessible::Value), "");
    QAccessibleValueInterface* value = access->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->minimumValue().toDouble(), -12);
    EXPECT_EQ(value->maximumValue().toDouble(), 12);
    // Assistive technology counts as the user, so this runs the handler, while the two values set
    // by code above did not.
    value->setCurrentValue(5.5);
    EXPECT_EQ(values, std::vector<double>{5.5});
    EXPECT_EQ(value->currentValue().toDouble(), 5.5);
}

TEST_F(NativeSliderTest, badRangesAndValues) {
    // A maximum below the minimum is raised to it, and the value 0 is moved into the range, to 4.
    slider->setRange(4, 1); // the minimum is the only value
    EXPECT_EQ(slider->minimumValue(), 4);
    EXPECT_EQ(slider->maximumValue(), 4);
    EXPECT_EQ(slider->doubleValue(), 4);
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(200, 9));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(200, 9));
    EXPECT_TRUE(values.empty()); // nothing can change
    slider->setFillOrigin(4.0);
    EXPECT_FALSE(slider->drawing().originMark);
    // The value 4 is clamped to 1 by the new range, and the NaN that follows is ignored, so 1
    // stays.
    slider->setRange(0, 1);
    slider->setDoubleValue(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(slider->doubleValue(), 1);
    // A bound that is not finite rejects the whole call: the maximum remains 1 and does not become
    // 2.
    slider->setRange(std::numeric_limits<double>::infinity(), 2);
    EXPECT_EQ(slider->maximumValue(), 1);
    // A disabled slider takes no pointer.
    slider->setEnabled(false);
    // On an enabled slider this press would give (20 - 8) / 200 = 0.06.
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(20, 9));
    EXPECT_EQ(slider->doubleValue(), 1);
    EXPECT_TRUE(values.empty());
}

} // namespace
} // namespace zav
