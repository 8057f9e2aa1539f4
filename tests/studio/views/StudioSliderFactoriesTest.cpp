/*
 * Tests the factories that build the Studio's sliders by reading back the text a slider shows for
 * a position from 0 to 1. The text comes from a parameter's own format, from a fixed format picked
 * by StudioSliderText, or from a callback. Where a test needs a queue, it makes it before the
 * sliders, so the sliders are destroyed first.
 */
#include "studio/views/StudioSliderFactories.h"

#include "composition/model/StudioEffect.h"
#include "platform/ManualMainQueue.h"

#include <QAccessible>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace zav {
namespace {

std::string hertzText(double value) {
    return std::to_string(std::lround(value)) + " Hz";
}

TEST(StudioSliderFactories, eachFactoryShowsItsText) {
    ManualMainQueue queue;
    StudioEffectParameter frequency;
    frequency.lower = 20;
    frequency.upper = 20000;
    frequency.logarithmic = true;
    frequency.format = hertzText;
    // Position 0.5 on a logarithmic range is the geometric mean of the bounds: √(20 × 20000) ≈
    // 632.46, which hertzText rounds to 632. A linear range would give 10010.
    const auto parameter = makeParameterSlider(queue, "Frequency", frequency, 0.5);
    EXPECT_EQ(parameter->valueText(), "632 Hz");
    EXPECT_EQ(parameter->name(), "Frequency");
    EXPECT_FALSE(parameter->parse()) << "factories leave typing off";
    EXPECT_EQ(parameter->ticks().size(), 11u);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(parameter.get())->text(QAccessible::Value), "632 Hz");

    const auto tempo = makeFormatSlider(queue, "Tempo", studioSliderFormat(StudioSliderText::tempo), 0.5);
    EXPECT_EQ(tempo->valueText(), "120 BPM");
    tempo->setValue(1);
    EXPECT_EQ(tempo->valueText(), "180 BPM");

    const auto macro = makeMacroSlider(queue, "Smaller \u2194 Bigger", "Smaller", "Bigger", 0.5,
                                       [](const QString& low, const QString& high, double value) {
                                           return value == 0.5 ? QString("As designed") : value < 0.5 ? low : high;
                                       });
    EXPECT_EQ(macro->valueText(), "As designed");
    macro->setValue(0.2);
    EXPECT_EQ(macro->valueText(), "Smaller");
}

TEST(StudioSliderFactories, aStateSliderGoesQuietWhenItsPageIsGone) {
    ManualMainQueue queue;
    auto page = std::make_unique<QObject>();
    const auto slider = makeStateSlider(queue, "Length", page.get(), [](double) { return QString("1.20 s"); },
                                        [] { return QString("1.2 seconds"); }, 0);
    EXPECT_EQ(slider->valueText(), "1.20 s");
    EXPECT_EQ(slider->accessibleDescription(), "1.2 seconds");
    // Neither callback uses the page, so the empty text comes from the slider noticing that the
    // page it was given is gone.
    page.reset();
    EXPECT_EQ(slider->valueText(), "");
}

TEST(StudioSliderFactories, everyFixedTextHasItsFormat) {
    struct Case {
        StudioSliderText text;
        double value;
        const char* expected;
    };
    // Balance counts from the middle: 0.75 is halfway from the centre to the right end, so R 50.
    // The level text has the Unicode minus sign U+2212, the semitones a plain hyphen.
    const Case cases[] = {
        {StudioSliderText::percent, 0.42, "42%"},       {StudioSliderText::seconds, 0.5, "0.50 s"},
        {StudioSliderText::levelReduction, 0.25, "\u22126 dB"}, {StudioSliderText::balance, 0.75, "R 50"},
        {StudioSliderText::tempo, 0, "60 BPM"},         {StudioSliderText::bars, 1, "4 bars"},
        {StudioSliderText::semitones, 0.25, "-6 st"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(studioSliderFormat(c.text)(c.value), QString(c.expected)) << c.expected;
    }
}

} // namespace
} // namespace zav
