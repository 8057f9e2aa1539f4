#pragma once

#include "design/DynamicColour.h"

#include <QWidget>

#include <memory>

// The translucent background of windows and panels: a glass layer under a veil of colour. While the
// desktop's Reduce Transparency setting is on, the glass is hidden and the veil turns solid
// (`surfaceFill`); the material follows the setting for its whole life.
//
// Qt on Linux has no blur of what lies behind a window, so the glass is a plain widget that draws
// nothing: with transparency allowed the window shows its own background through the veil (a
// translucent `materialTint`), with Reduce Transparency it shows the solid fill. Main thread only.
namespace zav {

class NativeSurface;

inline const QString kWindowMaterialIdentifier = QStringLiteral("windowMaterial");
inline const QString kWindowMaterialVeilIdentifier = QStringLiteral("windowMaterialVeil");

class NativeAccessibleMaterial final : public QWidget {
    Q_OBJECT

public:
    // Takes `glass` (made a child) and lays it and then a veil filled with `veilColour` over the whole
    // material, both following its size; applies Reduce Transparency now and on every later change.
    NativeAccessibleMaterial(std::unique_ptr<QWidget> glass, DynamicColour veilColour,
                             QWidget* parent = nullptr);

    QWidget& glass() const { return *glass_; }
    NativeSurface& veil() const { return *veil_; }
    const DynamicColour& veilColour() const { return veilColour_; }

public slots:
    // Reads Reduce Transparency and applies it: the glass shows exactly while transparency is allowed,
    // the veil is `surfaceFill` while it is not and `veilColour` otherwise. When what the material
    // shows changed, every window is repainted.
    void accessibilityChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void apply(bool reduceTransparency);

    QWidget* glass_;      // a child
    NativeSurface* veil_; // a child
    DynamicColour veilColour_;
    bool reducing_ = false;
};

// A new material for a window or panel background: the plain glass and a `materialTint` veil, named
// "windowMaterial" (its veil "windowMaterialVeil").
std::unique_ptr<NativeAccessibleMaterial> makeWindowMaterial();

// Whether `view` or any widget inside it is named "windowMaterial".
bool hasWindowMaterial(const QWidget& view);

} // namespace zav
