/*
 * Shows one flag as text, size and drawing, all worked out from it on demand. Changing the flag
 * therefore only has to ask for a repaint, a new measurement and an accessibility event.
 */
#include "studio/views/NativeStudioStatusChip.h"

#include "studio/views/StudioAccessible.h"
#include "studio/views/StudioStatusAndPlayDrawing.h"

#include <QAccessibleWidget>
#include <QPainter>

#include <cmath>

namespace zav {
namespace {

// Answers the value from the chip and leaves every other kind of text to the base class. The cast
// holds because the constructor accepts nothing but a chip.
class StudioStatusChipAccessible final : public QAccessibleWidget {
public:
    explicit StudioStatusChipAccessible(NativeStudioStatusChip& chip)
        : QAccessibleWidget(&chip, QAccessible::StaticText) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) {
            return static_cast<NativeStudioStatusChip*>(widget())->accessibleValueText();
        }
        return QAccessibleWidget::text(kind);
    }
};

} // namespace

NativeStudioStatusChip::NativeStudioStatusChip(QWidget* parent)
    : QWidget(parent) {
    installStudioAccessible<NativeStudioStatusChip, StudioStatusChipAccessible>();
    setAccessibleName(QStringLiteral("Status"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void NativeStudioStatusChip::setComplete(bool complete) {
    complete_ = complete;
    update();
    // The size policy is fixed and the hint depends on the flag, so a parent layout has to be told
    // to ask again.
    updateGeometry();
    QAccessibleValueChangeEvent event(this, accessibleValueText());
    QAccessible::updateAccessibility(&event);
}

QString NativeStudioStatusChip::accessibleValueText() const {
    return studioStatusText(complete_);
}

QSize NativeStudioStatusChip::sizeHint() const {
    const QSizeF size = studioStatusChipSize(complete_);
    // Rounded up, since a width of 71.2 cut to 71 could clip the drawing.
    return {int(std::ceil(size.width())), int(std::ceil(size.height()))};
}

void NativeStudioStatusChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawStudioStatusChip(painter, QRectF(rect()), complete_);
}

} // namespace zav
