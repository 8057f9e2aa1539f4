/*
 * Finds the denoise effect through one shared test of its kind; appendDenoise doesn't look for an
 * existing one, so a chain can hold several, of which toggleDenoise flips the first and leaves the
 * others.
 */
#include "studio/session/StudioLayerActions.h"

#include <algorithm>

namespace zav {

namespace {

bool isDenoiseEffect(const StudioEffect& effect) {
    return effect.kind == StudioEffect::Kind::denoise;
}

} // namespace

void toggleDenoise(StudioLayer& layer) {
    const auto found = std::find_if(layer.effects.begin(), layer.effects.end(), isDenoiseEffect);
    if (found != layer.effects.end()) {
        found->bypassed = !found->bypassed;
    }
}

void appendDenoise(StudioLayer& layer) {
    layer.effects.push_back(StudioEffect::make(StudioEffect::Kind::denoise));
}

bool hasDenoise(const StudioLayer& layer) {
    return std::any_of(layer.effects.begin(), layer.effects.end(), isDenoiseEffect);
}

} // namespace zav
