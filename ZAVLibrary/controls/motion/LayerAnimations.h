#pragma once

#include "controls/motion/NativeMotionPolicy.h"

#include <QString>

#include <optional>
#include <string_view>

class QWidget;

// The animation primitives that pages, dropdowns, dialogs and controls share: reveal (fade in while
// sliding into place), fade to an opacity, lift out (fade out while sliding away), a fade transition,
// and the reset of all of these. Each asks the motion policy how to run and animates the view's
// `NativeLayer` under fixed keys, so a later call replaces the running animation and, where asked,
// starts from what is on screen. Main thread only; every call returns at once.
namespace zav {

class NativeLayer;

inline const QString kRevealAnimationKey = QStringLiteral("nativeReveal"); // opacity
inline const QString kLiftAnimationKey = QStringLiteral("nativeLift");     // translation y

// The one step every property animation goes through. Nothing happens unless `to` (and `from`, when
// given) is finite and `keyPath` names a layer property. The model value becomes `to` at once; the
// change animates (from `from`, else from what is on screen) under `key` when the policy is full, or
// a crossfade of "opacity"; otherwise the animation under `key` is removed and `to` shows at once.
void animateLayerValue(NativeLayer& layer, std::string_view keyPath, std::optional<double> from, double to,
                       const NativeMotionPolicy& policy, const QString& key);

// Fades the view in to opacity 1 and slides it to translation 0: from what is on screen when
// `fromCurrent`, else from opacity 0 and a translation of `offset` (y grows downward). A missing policy
// is resolved with the reveal kind. A crossfade fades only; the translation jumps to 0.
void animateReveal(QWidget& view, bool fromCurrent, std::optional<NativeMotionPolicy> policy, double offset);

// Fades the view from its present opacity to `target`. A missing policy is resolved with the exit kind
// for a target below 1, else the reveal kind. Short of full motion, a running lift is removed.
void animateAlpha(QWidget& view, std::optional<NativeMotionPolicy> policy, double target);

// Fades the view out and, under full motion, moves it by −`offset` along y (else translation 0).
void animateLiftOut(QWidget& view, const NativeMotionPolicy& policy, double offset);

// Crossfades the view's present rendering into whatever it shows next: 0.1 s under a crossfade policy,
// the policy's duration under full motion; an immediate policy removes a running transition.
void applyFadeTransition(NativeLayer& layer, const NativeMotionPolicy& policy);

// Removes the reveal and lift animations and restores translation 0 and opacity 1, without animation.
void resetRevealAnimations(QWidget& view);

} // namespace zav
