/*
 * Tests the Studio's shared view helpers, colours and glyphs: which pixels a moving playhead
 * repaints, how new rows fade and slide in, how wheel events become deltas, and what colours and
 * shapes the tables give. Animation is checked through the NativeLayer that a widget has after
 * animateAppear, with time moved on by the test. The reduce-motion setting is shared, so the test
 * that turns it on turns it off again.
 */
#include "studio/views/StudioViewUtilities.h"

#include "controls/motion/NativeLayer.h"
#include "design/NativeIcons.h"
#include "design/NativePalette.h"
#include "design/SystemAccessibility.h"
#include "studio/views/StudioColours.h"
#include "studio/views/StudioGlyphs.h"

#include "StudioViewsTestSupport.h"
#include "QtTestSupport.h"

#include <QPaintEvent>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace zav {
namespace {

// A view that remembers what it was asked to repaint.
class PaintRecorder final : public QWidget {
public:
    QRegion painted;

protected:
    void paintEvent(QPaintEvent* event) override { painted += event->region(); }
};

TEST(StudioViewUtilities, aMovingPlayheadRepaintsOnlyItsStrips) {
    PaintRecorder view;
    view.resize(300, 40);
    test::showActive(view);
    QCoreApplication::processEvents();
    // Showing the view paints it whole; that paint is flushed and dropped first, so that what is
    // recorded next comes from the call alone.
    view.painted = QRegion();
    redrawPlayheadStrips(view, std::nullopt, 100.0);
    QCoreApplication::processEvents();
    // The strip reaches 4 points to each side of the playhead: 100 - 4 = 96, 8 wide, full height.
    // The missing old position adds no strip.
    EXPECT_EQ(view.painted, QRegion(96, 0, 8, 40));
    view.painted = QRegion();
    // A playhead at NaN is passed over like a missing one, so nothing is repainted.
    redrawPlayheadStrips(view, std::nan(""), std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_TRUE(view.painted.isEmpty());
}

TEST(StudioViewUtilities, rowsAppearStaggeredUpToTheEighthView) {
    std::vector<std::unique_ptr<QWidget>> owned;
    std::vector<QWidget*> views;
    for (int i = 0; i < 10; ++i) {
        owned.push_back(std::make_unique<QWidget>());
        // The raw pointers stay valid while owned grows, since only the unique_ptrs move, not the
        // widgets.
        views.push_back(owned.back().get());
    }
    views.push_back(nullptr); // gone: passed over
    animateAppear(views, 0.03);
    for (int i = 0; i < 10; ++i) {
        NativeLayer* layer = NativeLayer::existing(*views[std::size_t(i)]);
        ASSERT_NE(layer, nullptr);
        const auto slide = layer->animation(kStudioAppearKey);
        const auto fade = layer->animation(kStudioAppearFadeKey);
        ASSERT_TRUE(slide && fade);
        // The delay stops growing at index 7: views 7, 8 and 9 all wait 0.21, so a long list
        // doesn't take ever longer to appear.
        EXPECT_NEAR(slide->delay, 0.03 * std::min(i, 7), 1e-12) << i;
        EXPECT_EQ(slide->from, -8);
        EXPECT_EQ(fade->duration, 0.25);
        EXPECT_EQ(layer->presentationValue(LayerKeyPath::opacity), 0) << "waits invisible for its turn";
    }
    // The first view has no delay and is partly faded in; the last waits 0.21, still holding its
    // start values. Its fade ends at 0.21 + 0.25 = 0.46, which the second advance passes.
    test::advanceAnimations(100);
    EXPECT_GT(NativeLayer::existing(*views[0])->presentationValue(LayerKeyPath::opacity), 0.5);
    EXPECT_EQ(NativeLayer::existing(*views[9])->presentationValue(LayerKeyPath::opacity), 0);
    EXPECT_EQ(NativeLayer::existing(*views[9])->presentationValue(LayerKeyPath::translationY), -8);
    test::advanceAnimations(500);
    for (const auto& view : owned) {
        EXPECT_EQ(NativeLayer::existing(*view)->presentationValue(LayerKeyPath::opacity), 1);
        EXPECT_EQ(NativeLayer::existing(*view)->presentationValue(LayerKeyPath::translationY), 0);
    }
}

TEST(StudioViewUtilities, reduceMotionLeavesNewRowsAlone) {
    QWidget view;
    NativeLayer::of(view).setValue(LayerKeyPath::opacity, 0.4);
    SystemAccessibility::shared().setReduceMotion(true);
    animateAppear({&view}, 0.03);
    // Switched off right after the call, ahead of the checks, as other tests share the setting.
    SystemAccessibility::shared().setReduceMotion(false);
    EXPECT_EQ(NativeLayer::existing(view)->value(LayerKeyPath::opacity), 0.4);
    EXPECT_TRUE(NativeLayer::existing(view)->animationKeys().isEmpty());
}

TEST(StudioViewUtilities, wheelsScrollByPixelsOrByNotches) {
    const auto deltas = [](QPoint pixels, QPoint angle) {
        const QPointF point(5, 5);
        return studioWheelDeltas(QWheelEvent(point, point, pixels, angle, Qt::NoButton, Qt::NoModifier,
                                             Qt::NoScrollPhase, false));
    };
    // Pixel deltas win when present; the angle is then ignored. Without them the angle counts in
    // notches of 120, so -240 gives -2.
    const StudioWheelDeltas trackpad = deltas(QPoint(10, -3), QPoint(80, -24));
    EXPECT_EQ(trackpad.x, 10);
    EXPECT_EQ(trackpad.y, -3);
    EXPECT_TRUE(trackpad.precise);
    const StudioWheelDeltas wheel = deltas(QPoint(), QPoint(0, -240));
    EXPECT_EQ(wheel.x, 0);
    EXPECT_EQ(wheel.y, -2);
    EXPECT_FALSE(wheel.precise);
}

TEST(StudioColours, layerColoursFollowThePaletteIndex) {
    // The flags are dark and increased contrast, in that order.
    const Appearance light{false, false};
    const Appearance dark{true, false};
    EXPECT_TRUE(layerColour(std::nullopt).isSameObject(NativePalette::accent()));
    EXPECT_EQ(layerColour(9).resolve(light), QColor("#D9782F"));
    EXPECT_EQ(layerColour(-1).resolve(dark), QColor("#F0716C"));
    EXPECT_EQ(studioNeutralColour().resolve(dark), QColor("#A3B0CB"));
    EXPECT_EQ(studioZeroLineColour().resolve({false, true}), withAlpha(Qt::black, 0.05)) << "no contrast variant";
}

TEST(StudioColours, theTokenTableNamesTokensWithTheSameValues) {
    using namespace studio_tokens;
    struct Case {
        const DynamicColour& token;
        const char* light;
        const char* dark;
    };
    const Case cases[] = {
        {subtleFillColour(), "#F1F1F3", "#36363A"},  {cardFillColour(), "#FFFFFF", "#27272A"},
        {hoverFillColour(), "#F5F5F8", "#333337"},   {fieldFillColour(), "#FFFFFF", "#2C2C30"},
        {raisedFillColour(), "#FFFFFF", "#3A3A3E"},  {handleRimColour(), "#FFFFFF", "#E6E6EA"},
        {mutedFillColour(), "#A7A7AD", "#8A8A92"},   {mutedTextColour(), "#636368", "#B9B9C0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.token.resolve({false, false}), QColor(c.light)) << c.light;
        EXPECT_EQ(c.token.resolve({true, false}), QColor(c.dark)) << c.dark;
    }
    EXPECT_EQ(borderColour().resolve({false, false}), withAlpha(Qt::black, 0.05));
    EXPECT_EQ(dividerColour().resolve({true, false}), withAlpha(Qt::white, 0.1));
    // Contrast raises the dark divider from 0.1 to 0.45 white. Both sides go through withAlpha, so
    // any rounding of the alpha is the same.
    EXPECT_EQ(dividerColour().resolve({true, true}).alphaF(), withAlpha(Qt::white, 0.45).alphaF());
}

TEST(StudioGlyphs, vectorGlyphsScaleWithTheRectWidthFromItsCorner) {
    EXPECT_EQ(sectionGlyphIds().size(), 14u);
    for (const QString& id : sectionGlyphIds()) {
        const auto path = sectionGlyphPath(id, QRectF(0, 0, 24, 24));
        ASSERT_TRUE(path) << id.toStdString();
        EXPECT_FALSE(path->isEmpty()) << id.toStdString();
    }
    // The scale is width / 24 = 0.5 for both axes, so y 5 lands at 20 + 2.5 = 22.5. The height of
    // 40 plays no part; scaling by it would stretch the glyph.
    const auto motion = sectionGlyphPath("Motion presets", QRectF(10, 20, 12, 40));
    ASSERT_TRUE(motion);
    const QRectF bounds = motion->boundingRect();
    EXPECT_NEAR(bounds.left(), 11, 1e-9);   // grid x 2
    EXPECT_NEAR(bounds.right(), 21, 1e-9);  // grid x 22
    EXPECT_NEAR(bounds.top(), 22.5, 1e-9);  // grid y 5
    EXPECT_NEAR(bounds.bottom(), 29, 1e-9); // grid y 18: square, from the top-left corner
    EXPECT_FALSE(sectionGlyphPath("All", QRectF(0, 0, 24, 24)));
    EXPECT_FALSE(sectionGlyphPath("", QRectF(0, 0, 24, 24)));
}

TEST(StudioGlyphs, lineIconsStandInOnlyWhereTheTableAndTheFileHaveOne) {
    EXPECT_FALSE(sectionGlyphLineIcon("Motion presets")) << "the icon table has no entry for it";
    EXPECT_FALSE(sectionGlyphLineIcon("tones"));
    EXPECT_FALSE(sectionGlyphLineIcon(""));
    for (const char* id : {"Motion", "Sweep", "all", "Music"}) {
        const std::optional<QString> icon = lucideIconName(QString("studio.") + id);
        ASSERT_TRUE(icon) << id;
        // Whether the icon's file exists decides the result, so the test compares the two answers
        // instead of expecting a fixed one.
        EXPECT_EQ(sectionGlyphLineIcon(id).has_value(), lucideIconFile(*icon).has_value()) << id;
    }

    // Nothing at all for an id without either; something for a vector glyph.
    const auto inked = [](const QString& id) {
        // Counts the pixels with any ink out of 24 × 24 = 576, on a transparent ground, so a pixel
        // nobody drew on has alpha 0.
        QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        drawSectionGlyph(painter, id, Qt::black, QRectF(0, 0, 24, 24));
        // The painter must be finished before the pixels are read.
        painter.end();
        int count = 0;
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 24; ++x) {
                count += image.pixelColor(x, y).alpha() > 0 ? 1 : 0;
            }
        }
        return count;
    };
    EXPECT_EQ(inked("Unknown"), 0);
    EXPECT_EQ(inked("All"), 0);
    EXPECT_GT(inked("drums"), 40);
    EXPECT_GT(inked("Motion presets"), 40);
}

} // namespace
} // namespace zav
