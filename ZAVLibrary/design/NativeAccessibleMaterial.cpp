/*
 * Stacks two child widgets, the glass below and the veil above, and switches both between
 * translucent and solid. The constructor applies the present setting and then listens for changes,
 * while `apply` does the switching in either case. `makeWindowMaterial` gives the material the
 * object name that `hasWindowMaterial` later searches for.
 */
#include "design/NativeAccessibleMaterial.h"

#include "design/NativePalette.h"
#include "design/NativeSurface.h"
#include "design/SystemAccessibility.h"

#include <QResizeEvent>

namespace zav {

NativeAccessibleMaterial::NativeAccessibleMaterial(std::unique_ptr<QWidget> glass, DynamicColour veilColour,
                                                   QWidget* parent)
    : QWidget(parent)
    , glass_(glass.release())
    , veilColour_(std::move(veilColour)) {
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    glass_->setParent(this);
    glass_->setGeometry(rect());
    // Takes the colour from the member, because the parameter has already been moved from.
    veil_ = new NativeSurface(NativeSurface::PaletteRole::fixed, veilColour_, 0, false, false,
                              this); // owned by the material
    veil_->setObjectName(kWindowMaterialVeilIdentifier);
    veil_->setGeometry(rect());
    // The veil has to lie over the glass to colour it.
    veil_->raise();
    reducing_ = SystemAccessibility::shared().reduceTransparency();
    apply(reducing_);
    // With `this` as the receiver, the connection ends when the material is destroyed.
    connect(&SystemAccessibility::shared(), &SystemAccessibility::changed, this,
            &NativeAccessibleMaterial::accessibilityChanged);
}

void NativeAccessibleMaterial::apply(bool reduceTransparency) {
    glass_->setVisible(!reduceTransparency);
    veil_->setFillColour(reduceTransparency ? NativePalette::surfaceFill() : veilColour_);
    veil_->applyPaletteRole();
}

void NativeAccessibleMaterial::accessibilityChanged() {
    const bool reducing = SystemAccessibility::shared().reduceTransparency();
    // Compared before the new value is stored. The signal reapplies the colours each time, but all
    // windows are repainted only when this setting has flipped.
    const bool changed = reducing != reducing_;
    reducing_ = reducing;
    apply(reducing);
    if (changed)
        NativePalette::repaintAllWindows();
}

void NativeAccessibleMaterial::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    glass_->setGeometry(rect());
    veil_->setGeometry(rect());
}

std::unique_ptr<NativeAccessibleMaterial> makeWindowMaterial() {
    auto glass = std::make_unique<QWidget>();
    glass->setAttribute(Qt::WA_NoSystemBackground);
    glass->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto material =
        std::make_unique<NativeAccessibleMaterial>(std::move(glass), NativePalette::materialTint());
    material->setObjectName(kWindowMaterialIdentifier);
    return material;
}

bool hasWindowMaterial(const QWidget& view) {
    // The view's own name is tested separately, since `findChild` looks only at descendants.
    return view.objectName() == kWindowMaterialIdentifier ||
           view.findChild<QWidget*>(kWindowMaterialIdentifier, Qt::FindChildrenRecursively) != nullptr;
}

} // namespace zav
