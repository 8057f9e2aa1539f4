/*
 * Helpers that Studio views call for partial repaints, entry animations and wheel input. They keep
 * no state of their own: strip positions and start delays come from the shared view rules, and
 * only the animation also asks the system for Reduce Motion.
 */
#include "studio/views/StudioViewUtilities.h"

#include "controls/motion/NativeLayer.h"
#include "controls/motion/NativeMotionPolicy.h"
#include "design/SystemAccessibility.h"
#include "studio/viewcore/StudioViewRules.h"

#include <QWheelEvent>
#include <QWidget>

#include <cmath>

namespace zav {

void redrawPlayheadStrips(QWidget& view, std::optional<double> oldX, std::optional<double> newX) {
    for (const PlayheadStrip& strip : playheadStrips(oldX, newX)) {
        // Whole pixels covering the strip.
        const int left = static_cast<int>(std::floor(strip.left));
        // Both edges round outwards, so a strip from 10.4 to 18.4 repaints pixels 10 to 19 and no
        // partly covered pixel keeps the old line.
        const int right = static_cast<int>(std::ceil(strip.left + strip.width));
        view.update(left, 0, right - left, view.height());
    }
}

void animateAppear(const std::vector<QWidget*>& views, double stagger) {
    if (SystemAccessibility::shared().reduceMotion()) {
        return;
    }
    constexpr double kDuration = 0.25;
    for (std::size_t i = 0; i < views.size(); ++i) {
        if (views[i] == nullptr) {
            continue;
        }
        NativeLayer& layer = NativeLayer::of(*views[i]);
        layer.setValue(LayerKeyPath::opacity, 1);
        // The delay follows the place in the list, so a null entry still uses up its turn.
        const double delay = appearStartDelay(i, stagger);
        layer.addAnimation(kStudioAppearKey,
                           {LayerKeyPath::translationY, -8, 0, kDuration, motionCurve(false), delay});
        layer.addAnimation(kStudioAppearFadeKey, {LayerKeyPath::opacity, 0, 1, kDuration, motionCurve(false), delay});
    }
}

StudioWheelDeltas studioWheelDeltas(const QWheelEvent& event) {
    const QPoint pixels = event.pixelDelta();
    if (!pixels.isNull()) {
        return {double(pixels.x()), double(pixels.y()), true};
    }
    const QPoint angle = event.angleDelta();
    // Dividing by 120.0 keeps fractions: a fine wheel reporting 60 gives 0.5, not 0.
    return {angle.x() / 120.0, angle.y() / 120.0, false};
}

} // namespace zav
