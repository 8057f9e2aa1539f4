#include "controls/dialogs/ActionRowPlacement.h"

#include "controls/layout/NativeAlignmentInsets.h"

#include <QWidget>

#include <cmath>

namespace zav {

double usable(double value) {
    return std::isfinite(value) && value > 0 ? value : 0;
}

// Gives the control exactly the planned frame (as its alignment rectangle): a row stretches and cuts
// controls as it needs, whatever their size policies say.
void placeExactly(QLayoutItem& item, const QRect& alignmentRect) {
    QWidget* control = item.widget();
    if (control == nullptr) {
        setAlignmentGeometry(item, alignmentRect);
        return;
    }
    const QMarginsF insets = alignmentInsetsOf(control);
    control->setGeometry(alignmentRect.adjusted(
        static_cast<int>(-std::lround(insets.left())), static_cast<int>(-std::lround(insets.top())),
        static_cast<int>(std::lround(insets.right())), static_cast<int>(std::lround(insets.bottom()))));
}

QRect wholeRect(const QRectF& rect) {
    return QRect(static_cast<int>(std::lround(rect.x())), static_cast<int>(std::lround(rect.y())),
                 static_cast<int>(std::lround(rect.width())), static_cast<int>(std::lround(rect.height())));
}

} // namespace zav
