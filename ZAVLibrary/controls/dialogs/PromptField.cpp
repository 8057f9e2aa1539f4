/*
 * Gives one-line text fields a shared input look, either drawn on a surrounding rounded surface or
 * with a border of their own. Both entry points end in the same styling helper, which needs to
 * know whether something else already paints the background. The colours are resolved for the
 * appearance at the time of the call, so a later change of appearance needs another call.
 */
#include "controls/dialogs/PromptField.h"

#include "controls/layout/LayoutKit.h"
#include "design/NativePalette.h"
#include "design/TypeScale.h"

#include <QLineEdit>
#include <QPalette>

namespace zav {
namespace {

void styleField(QLineEdit& field, bool onSurface) {
    const Appearance appearance = NativePalette::currentAppearance();
    field.setFont(systemFont(13));
    field.setFrame(false);
    QPalette palette = field.palette();
    palette.setColor(QPalette::Text, NativePalette::textPrimary().resolve(appearance));
    // On a surface the base is transparent, so the surface's own fill shows through instead of a
    // second rectangle.
    palette.setColor(QPalette::Base,
                     onSurface ? QColor(Qt::transparent) : NativePalette::inputFill().resolve(appearance));
    palette.setColor(QPalette::PlaceholderText, NativePalette::textSecondary().resolve(appearance));
    field.setPalette(palette);
    field.setAutoFillBackground(false);
    if (onSurface) {
        field.setStyleSheet(QString());
        return;
    }
    // A field of its own: rounded 10, a 1-pixel `separator` border on `inputFill`.
    field.setStyleSheet(
        QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 10px; background: %2; "
                       "color: %3; padding: 0 8px; min-height: 24px; }")
            .arg(NativePalette::separator().resolve(appearance).name(QColor::HexArgb),
                 NativePalette::inputFill().resolve(appearance).name(QColor::HexArgb),
                 NativePalette::textPrimary().resolve(appearance).name(QColor::HexArgb)));
}

} // namespace

std::unique_ptr<NativeSurface> wrapPromptField(QLineEdit& field) {
    auto surface = std::make_unique<NativeSurface>(NativeSurface::PaletteRole::fixed,
                                                   NativePalette::inputFill(), 10, false, false);
    surface->setBorderColour(NativePalette::separator());
    surface->setFixedHeight(32);
    styleField(field, true);
    // 24 high plus the insets of 4 above and below gives exactly the surface's 32.
    field.setFixedHeight(24);
    pinToEdgesWithInsets(field, *surface, 4, 12, 4, 12);
    return surface;
}

void styleAccessoryTextFields(QWidget& view) {
    // findChildren leaves out the widget it is called on, so the view is tested separately. Only a
    // direct NativeSurface parent counts as a surface; a field nested deeper gets its own border.
    if (auto* field = qobject_cast<QLineEdit*>(&view); field != nullptr && !field->isReadOnly())
        styleField(*field, qobject_cast<NativeSurface*>(field->parentWidget()) != nullptr);
    for (QLineEdit* field : view.findChildren<QLineEdit*>()) {
        if (!field->isReadOnly())
            styleField(*field, qobject_cast<NativeSurface*>(field->parentWidget()) != nullptr);
    }
}

} // namespace zav
