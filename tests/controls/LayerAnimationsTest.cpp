/*
 * Checks how animated changes to a widget's layer start, run, replace one another and end. A layer
 * has a model value, set at once to the target, and a presentation value, which follows the
 * running animation and is what the screen shows. Most tests start an animation, compare the two
 * values before any time has passed, then step the clock by hand with advanceAnimations, in
 * milliseconds, while policies give durations in seconds. Animations are found by key, so a second
 * one under the same key takes the place of the first.
 */
#include "controls/motion/LayerAnimations.h"
#include "ControlsTestSupport.h"
#include "controls/motion/NativeLayer.h"

#include "QtTestSupport.h"

#include <QGraphicsEffect>
#include <QImage>
#include <QWidget>

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace zav {
namespace {

using controls_test::kCrossfade;
using Mode = NativeMotionPolicy::Mode;

// The durations 0.25 and 0.15 are also the ones animateAlpha is expected to choose when it is
// given no policy.
const NativeMotionPolicy kFull{Mode::full, 0.25, false};
const NativeMotionPolicy kFullExit{Mode::full, 0.15, true};
const NativeMotionPolicy kImmediate{Mode::immediate, 0, false};

bool sameCurve(const QEasingCurve& a, const QEasingCurve& b) {
    // The type alone is not enough: two Bezier curves share one type even when their control
    // points differ.
    return a.type() == b.type() && a.toCubicSpline() == b.toCubicSpline();
}

// Full motion may animate any of the paths in the table, crossfade opacity but not translation,
// and immediate nothing. A refused animation must still leave the layer at its target.
TEST(LayerAnimations, theValueStepAnimatesOnlyWhatThePolicyAllows) {
    struct Case {
        NativeMotionPolicy policy;
        const char* keyPath;
        bool animates;
    };
    const Case cases[] = {
        {kFull, "opacity", true},
        {kFull, "transform.translation.y", true},
        {kFull, "transform.scale", true},
        {kCrossfade, "opacity", true},
        {kCrossfade, "transform.translation.x", false},
        {kImmediate, "opacity", false},
    };
    for (const Case& c : cases) {
        QWidget view;
        NativeLayer& layer = NativeLayer::of(view);
        // The result is dereferenced unchecked, so a row may name only a path that layerKeyPath
        // knows.
        const LayerKeyPath path = *layerKeyPath(c.keyPath);
        animateLayerValue(layer, c.keyPath, 0.4, 0.7, c.policy, "k");
        EXPECT_DOUBLE_EQ(layer.value(path), 0.7) << c.keyPath; // the model value is set in every case
        EXPECT_EQ(layer.hasAnimation("k"), c.animates) << c.keyPath << ' ' << static_cast<int>(c.policy.mode);
        // No time has passed, so a running animation still shows its start, 0.4, while a layer
        // without one shows the target, 0.7.
        EXPECT_DOUBLE_EQ(layer.presentationValue(path), c.animates ? 0.4 : 0.7) << c.keyPath;
        if (c.animates) {
            EXPECT_DOUBLE_EQ(layer.animation("k")->duration, c.policy.duration);
        }
    }
}

TEST(LayerAnimations, theValueStepIgnoresUnknownPathsAndNonFiniteValues) {
    QWidget view;
    NativeLayer& layer = NativeLayer::of(view);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    animateLayerValue(layer, "bounds.size", 0, 5, kFull, "k");
    animateLayerValue(layer, "opacity", 0, nan, kFull, "k");
    // The target 0.5 is finite here, but a bad start value must refuse the whole call: opacity
    // stays at 1, with neither an animation nor a new model value.
    animateLayerValue(layer, "opacity", std::numeric_limits<double>::infinity(), 0.5, kFull, "k");
    EXPECT_TRUE(layer.animationKeys().isEmpty());
    EXPECT_DOUBLE_EQ(layer.value(LayerKeyPath::opacity), 1);
}

TEST(LayerAnimations, aNewAnimationUnderTheSameKeyReplacesTheOldAndStartsFromTheScreen) {
    QWidget view;
    NativeLayer& layer = NativeLayer::of(view);
    animateLayerValue(layer, "transform.translation.x", 0, 100, kFull, "slide");
    test::advanceAnimations(100);
    // Read before the replacement, since it is the value the new animation has to start from. The
    // bounds make sure that the slide is really under way after 100 of its 250 ms.
    const double midway = layer.presentationValue(LayerKeyPath::translationX);
    EXPECT_GT(midway, 0);
    EXPECT_LT(midway, 100);

    // With no start given, the animation begins at the presentation value. Starting from the model
    // value, already 100, would make the view jump.
    animateLayerValue(layer, "transform.translation.x", std::nullopt, 0, kFull, "slide");
    EXPECT_EQ(layer.animationKeys(), QStringList{"slide"});
    EXPECT_DOUBLE_EQ(layer.animation("slide")->from, midway);
    EXPECT_DOUBLE_EQ(layer.presentationValue(LayerKeyPath::translationX), midway); // no jump
    test::advanceAnimations(300);
    EXPECT_TRUE(layer.animationKeys().isEmpty());
    EXPECT_DOUBLE_EQ(layer.presentationValue(LayerKeyPath::translationX), 0);
}

TEST(LayerAnimations, revealFadesInAndSlidesIntoPlaceUnderFullMotion) {
    QWidget view;
    // The false asks for a fresh start, from opacity 0 and an offset of 12, whatever the layer
    // shows now. The model values go straight to their resting 1 and 0.
    animateReveal(view, false, kFull, 12);
    NativeLayer& layer = *NativeLayer::existing(view);
    EXPECT_DOUBLE_EQ(layer.value(LayerKeyPath::opacity), 1);
    EXPECT_DOUBLE_EQ(layer.value(LayerKeyPath::translationY), 0);
    EXPECT_DOUBLE_EQ(layer.presentationValue(LayerKeyPath::opacity), 0);
    EXPECT_DOUBLE_EQ(layer.presentationValue(LayerKeyPath::translationY), 12);
    const auto opacity = layer.animation(kRevealAnimationKey);
    const auto lift = layer.animation(kLiftAnimationKey);
    ASSERT_TRUE(opacity && lift);
    EXPECT_EQ(opacity->keyPath, LayerKeyPath::opacity);
    EXPECT_EQ(lift->keyPath, LayerKeyPath::translationY);
    EXPECT_DOUBLE_EQ(lift->duration, 0.25);
    EXPECT_TRUE(sameCurve(opacity->curve, motionCurve(false)));

    test::advanceAnimations(125, 125);
    // 125 of 250 ms is progress 0.5. Opacity runs from 0 to 1 and so equals the eased progress;
    // the offset runs from 12 to 0, which leaves 12 times the remainder.
    const double eased = motionCurve(false).valueForProgress(0.5);
    EXPECT_NEAR(layer.presentationValue(LayerKeyPath::opacity), eased, 1e-6);
    EXPECT_NEAR(layer.presentationValue(LayerKeyPath::translationY), 12 * (1 - eased), 1e-6);

    test::advanceAnimations(125);
    EXPECT_TRUE(layer.animationKeys().isEmpty());
    EXPECT_DOUBLE_EQ(layer.presentationValue(LayerKeyPath::opacity), 1);
    EXPECT_DOUBLE_EQ(layer.presentationValue(LayerKeyPath::translationY), 0);
    EXPECT_EQ(view.graphicsEffect(), nullptr); // a plain layer draws nothing of its own
}

TEST(LayerAnimations, revealUnderCrossfadeOrImmediatePolicies) {
    QWidget faded;
    animateReveal(faded, false, kCrossfade, 12);
    NativeLayer& layer = *NativeLayer::existing(faded);
    EXPECT_FALSE(layer.hasAnimation(kLiftAnimationKey));
    // The distance of 12 is dropped altogether, not applied without animation, so the view fades
    // in at its final place.
    EXPECT_DOUBLE_EQ(layer.presentationValue(LayerKeyPath::translationY), 0);
    EXPECT_DOUBLE_EQ(layer.animation(kRevealAnimationKey)->duration, 0.1);

    QWidget instant;
    animateReveal(instant, false, kImmediate, 12);
    // The layer exists even though nothing was animated, because the model values are still set
    // through it.
    NativeLayer& still = *NativeLayer::existing(instant);
    EXPECT_TRUE(still.animationKeys().isEmpty());
    EXPECT_DOUBLE_EQ(still.presentationValue(LayerKeyPath::opacity), 1);
    EXPECT_DOUBLE_EQ(still.presentationValue(LayerKeyPath::translationY), 0);
}

TEST(LayerAnimations, aRevealDuringALiftOutContinuesFromWhereTheViewIs) {
    QWidget view;
    animateLiftOut(view, kFullExit, 10);
    // 60 of the 150 ms, so that both values are between their ends. The assertions below stop the
    // test if they are not, as the comparison would then prove little.
    test::advanceAnimations(60);
    NativeLayer& layer = *NativeLayer::existing(view);
    const double opacity = layer.presentationValue(LayerKeyPath::opacity);
    const double translation = layer.presentationValue(LayerKeyPath::translationY);
    ASSERT_GT(opacity, 0.05);
    ASSERT_LT(opacity, 0.95);
    ASSERT_LT(translation, -0.5);
    ASSERT_GT(translation, -9.5);

    // The true asks it to continue from the screen. A fresh reveal would begin at opacity 0 and 12
    // the other way, while the lift has a negative offset here.
    animateReveal(view, true, kFull, 12);
    EXPECT_DOUBLE_EQ(layer.animation(kRevealAnimationKey)->from, opacity);
    EXPECT_DOUBLE_EQ(layer.animation(kLiftAnimationKey)->from, translation);
    EXPECT_DOUBLE_EQ(layer.presentationValue(LayerKeyPath::opacity), opacity);
    EXPECT_DOUBLE_EQ(layer.presentationValue(LayerKeyPath::translationY), translation);
}

TEST(LayerAnimations, alphaWithoutAPolicyUsesTheExitKindBelowOneAndTheRevealKindAtOne) {
    QWidget window;
    window.resize(100, 100);
    QWidget view(&window);
    test::showActive(window);

    animateAlpha(view, std::nullopt, 0.5);
    NativeLayer& layer = *NativeLayer::existing(view);
    auto animation = layer.animation(kRevealAnimationKey);
    ASSERT_TRUE(animation);
    EXPECT_DOUBLE_EQ(animation->duration, 0.15);
    EXPECT_TRUE(sameCurve(animation->curve, motionCurve(true)));
    EXPECT_DOUBLE_EQ(layer.value(LayerKeyPath::opacity), 0.5);

    animateAlpha(view, std::nullopt, 1);
    // Fetched again, because the second fade has replaced the first under the same key.
    animation = layer.animation(kRevealAnimationKey);
    EXPECT_DOUBLE_EQ(animation->duration, 0.25);
    EXPECT_TRUE(sameCurve(animation->curve, motionCurve(false)));
    EXPECT_DOUBLE_EQ(animation->from, 1); // the first fade had not moved yet
}

TEST(LayerAnimations, liftOutMovesOnlyUnderFullMotion) {
    QWidget moving;
    animateLiftOut(moving, kFullExit, 10);
    NativeLayer& layer = *NativeLayer::existing(moving);
    EXPECT_DOUBLE_EQ(layer.value(LayerKeyPath::translationY), -10);
    EXPECT_DOUBLE_EQ(layer.value(LayerKeyPath::opacity), 0);
    EXPECT_TRUE(layer.hasAnimation(kLiftAnimationKey));

    QWidget fading;
    animateLiftOut(fading, NativeMotionPolicy{Mode::crossfade, 0.1, true}, 10);
    NativeLayer& faded = *NativeLayer::existing(fading);
    // Without full motion the offset is left at 0 in the model too, so the view fades out where it
    // stands.
    EXPECT_DOUBLE_EQ(faded.value(LayerKeyPath::translationY), 0);
    EXPECT_FALSE(faded.hasAnimation(kLiftAnimationKey));
    EXPECT_DOUBLE_EQ(faded.animation(kRevealAnimationKey)->duration, 0.1);
}

TEST(LayerAnimations, fadeTransitionsLastPerPolicyAndResetRestoresThePlainLayer) {
    QWidget view;
    view.resize(20, 20);
    NativeLayer& layer = NativeLayer::of(view);
    applyFadeTransition(layer, NativeMotionPolicy{Mode::crossfade, 0.3, false});
    // A crossfade lasts 0.1 here although its policy says 0.3, while full motion below keeps its
    // own 0.25.
    EXPECT_EQ(layer.fadeTransitionDuration(), 0.1);
    EXPECT_DOUBLE_EQ(layer.transitionSnapshotOpacity(), 1);
    applyFadeTransition(layer, kFull);
    EXPECT_EQ(layer.fadeTransitionDuration(), 0.25);
    // Comes while a transition is still set, so this shows that an immediate policy removes it and
    // does not merely decline to add one.
    applyFadeTransition(layer, kImmediate);
    EXPECT_FALSE(layer.hasFadeTransition());

    animateReveal(view, false, kFull, 12);
    // Called with the reveal still at its start, so opacity must go from 0 to 1 and the offset
    // from 12 to 0 without any time passing.
    resetRevealAnimations(view);
    EXPECT_TRUE(layer.animationKeys().isEmpty());
    EXPECT_DOUBLE_EQ(layer.presentationValue(LayerKeyPath::opacity), 1);
    EXPECT_DOUBLE_EQ(layer.presentationValue(LayerKeyPath::translationY), 0);
    EXPECT_EQ(view.graphicsEffect(), nullptr);
}

TEST(LayerAnimations, aTranslatedLayerDrawsItsViewMoved) {
    QWidget window;
    window.setFixedSize(60, 60);
    window.setAutoFillBackground(true);
    window.setPalette(QPalette(Qt::white));
    QWidget view(&window);
    view.setGeometry(10, 10, 20, 20);
    view.setAutoFillBackground(true);
    view.setPalette(QPalette(Qt::red));
    // The view covers rows 10 to 29 and is drawn 25 lower, at 35 to 54. The pixel at row 45 is
    // therefore red only if the drawing moved; otherwise the white window shows there.
    NativeLayer::of(view).setValue(LayerKeyPath::translationY, 25);

    const QImage image = window.grab().toImage();
    EXPECT_EQ(image.pixelColor(20, 45), QColor(Qt::red));
}

} // namespace
} // namespace zav
