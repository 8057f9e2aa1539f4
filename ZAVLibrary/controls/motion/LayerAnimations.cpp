/*
 * Turns a reveal, fade or lift into a layer's final value plus an animation that leads up to it.
 * Where a change starts from the screen, the shown value is read before the final one is set.
 * Animated property changes run through `animateLayerValue`, where the policy's mode decides
 * between animating and jumping. Opacity and translation have separate keys, so one can be
 * replaced or removed while the other runs on.
 */
#include "controls/motion/LayerAnimations.h"

#include "controls/motion/NativeLayer.h"

#include <QWidget>

#include <cmath>

namespace zav {

void animateLayerValue(NativeLayer& layer, std::string_view keyPath, std::optional<double> from, double to,
                       const NativeMotionPolicy& policy, const QString& key) {
    const std::optional<LayerKeyPath> path = layerKeyPath(keyPath);
    if (!path || !std::isfinite(to) || (from && !std::isfinite(*from))) {
        return;
    }
    // Read before `setValue`, so that a change without `from` starts where the layer was drawn
    // before this call.
    const double onScreen = layer.presentationValue(*path);
    layer.setValue(*path, to);
    // Under a crossfade, `animateReveal` with an offset of 12 animates opacity from 0 to 1, but
    // sets the translation straight to 0 and removes its animation.
    const bool animates =
        policy.mode == NativeMotionPolicy::Mode::full ||
        (policy.mode == NativeMotionPolicy::Mode::crossfade && *path == LayerKeyPath::opacity);
    if (!animates) {
        layer.removeAnimation(key);
        return;
    }
    layer.addAnimation(key,
                       {*path, from.value_or(onScreen), to, policy.duration, motionCurve(policy.exiting)});
}

void animateReveal(QWidget& view, bool fromCurrent, std::optional<NativeMotionPolicy> policy, double offset) {
    NativeLayer& layer = NativeLayer::of(view);
    const NativeMotionPolicy resolved =
        policy.value_or(NativeMotionPolicy::resolve(&view, NativeMotionKind::reveal));
    const double startOpacity = fromCurrent ? layer.presentationValue(LayerKeyPath::opacity) : 0.0;
    const double startTranslation =
        fromCurrent ? layer.presentationValue(LayerKeyPath::translationY) : offset;
    layer.setValue(LayerKeyPath::opacity, 1);
    animateLayerValue(layer, "opacity", startOpacity, 1, resolved, kRevealAnimationKey);
    animateLayerValue(layer, "transform.translation.y", startTranslation, 0, resolved, kLiftAnimationKey);
}

void animateAlpha(QWidget& view, std::optional<NativeMotionPolicy> policy, double target) {
    NativeLayer& layer = NativeLayer::of(view);
    const double current = layer.presentationValue(LayerKeyPath::opacity);
    const NativeMotionPolicy resolved = policy.value_or(
        NativeMotionPolicy::resolve(&view, target < 1 ? NativeMotionKind::exit : NativeMotionKind::reveal));
    layer.setValue(LayerKeyPath::opacity, target);
    animateLayerValue(layer, "opacity", current, target, resolved, kRevealAnimationKey);
    // The fade leaves the translation's value alone; without the lift animation the view stands at
    // that value while its opacity changes.
    if (resolved.mode != NativeMotionPolicy::Mode::full) {
        layer.removeAnimation(kLiftAnimationKey);
    }
}

void animateLiftOut(QWidget& view, const NativeMotionPolicy& policy, double offset) {
    animateAlpha(view, policy, 0);
    NativeLayer& layer = NativeLayer::of(view);
    // With an offset of 8, full motion ends at −8, which stays the layer's translation until a
    // later reveal or reset sets it to 0.
    const double target = policy.mode == NativeMotionPolicy::Mode::full ? -offset : 0.0;
    const double start = layer.presentationValue(LayerKeyPath::translationY);
    animateLayerValue(layer, "transform.translation.y", start, target, policy, kLiftAnimationKey);
}

void applyFadeTransition(NativeLayer& layer, const NativeMotionPolicy& policy) {
    if (policy.mode == NativeMotionPolicy::Mode::immediate) {
        layer.removeFadeTransition();
        return;
    }
    const double duration = policy.mode == NativeMotionPolicy::Mode::crossfade ? 0.1 : policy.duration;
    layer.addFadeTransition(duration, motionCurve(policy.exiting));
}

void resetRevealAnimations(QWidget& view) {
    NativeLayer& layer = NativeLayer::of(view);
    layer.removeAnimation(kRevealAnimationKey);
    layer.removeAnimation(kLiftAnimationKey);
    layer.setValue(LayerKeyPath::translationY, 0);
    layer.setValue(LayerKeyPath::opacity, 1);
}

} // namespace zav
