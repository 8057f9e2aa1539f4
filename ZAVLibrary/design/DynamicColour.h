#pragma once

#include <QColor>

#include <functional>
#include <memory>

namespace zav {

// What a colour is drawn under: light or dark, and whether the desktop asks for increased contrast.
// `NativePalette::currentAppearance()` gives the application's present one.
struct Appearance {
    bool dark = false;
    bool increaseContrast = false;

    friend bool operator==(const Appearance&, const Appearance&) = default;
};

// A colour that is resolved anew for every appearance it is drawn under, so views keep one object and
// only repaint when the appearance changes. Copies share the same colour object (`isSameObject`).
// Main thread only, like everything that draws.
class DynamicColour {
public:
    using Provider = std::function<QColor(const Appearance&)>;

    // A fixed colour: the same in every appearance.
    DynamicColour(const QColor& colour);
    explicit DynamicColour(Provider provider);

    // The colour under `appearance`.
    QColor resolve(const Appearance& appearance) const { return (*provider_)(appearance); }

    // The colour under the application's present appearance (`NativePalette::currentAppearance`).
    QColor resolve() const;

    bool isSameObject(const DynamicColour& other) const { return provider_ == other.provider_; }

private:
    std::shared_ptr<const Provider> provider_;
};

// `from` moved `fraction` of the way toward `to`, every component including alpha, in sRGB.
QColor blendColours(const QColor& from, const QColor& to, double fraction);

// `colour` with its alpha replaced by `alpha`.
QColor withAlpha(const QColor& colour, double alpha);

} // namespace zav
