/*
 * Wraps a fixed colour in a provider that ignores the appearance, resolves colours against the
 * application's present one, and mixes colours in sRGB.
 */
#include "design/DynamicColour.h"

#include "design/NativePalette.h"

#include <algorithm>

namespace zav {

DynamicColour::DynamicColour(const QColor& colour)
    : provider_(std::make_shared<const Provider>([colour](const Appearance&) { return colour; })) {}

DynamicColour::DynamicColour(Provider provider)
    : provider_(std::make_shared<const Provider>(std::move(provider))) {}

QColor DynamicColour::resolve() const {
    return resolve(NativePalette::currentAppearance());
}

QColor blendColours(const QColor& from, const QColor& to, double fraction) {
    const QColor a = from.toRgb();
    const QColor b = to.toRgb();
    // Clamped, so a fraction of 1.2 gives `to` itself. Alpha is mixed like the other components,
    // without weighting them by it: opaque white halfway to transparent black is a grey of level
    // 0.5 at alpha 0.5.
    const double f = std::clamp(fraction, 0.0, 1.0);
    auto mix = [f](float x, float y) { return static_cast<float>(x * (1.0 - f) + y * f); };
    return QColor::fromRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()), mix(a.blueF(), b.blueF()),
                            mix(a.alphaF(), b.alphaF()));
}

QColor withAlpha(const QColor& colour, double alpha) {
    QColor result = colour.toRgb();
    result.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
    return result;
}

} // namespace zav
