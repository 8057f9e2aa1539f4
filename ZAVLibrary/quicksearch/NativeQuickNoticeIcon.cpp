#include "quicksearch/NativeQuickNoticeIcon.h"

#include "design/NativeIcons.h"
#include "design/NativePalette.h"

#include <QPainter>

namespace zav {

NativeQuickNoticeIcon::NativeQuickNoticeIcon(QWidget* parent)
    : QWidget(parent) {
    setFixedSize(16, 16);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void NativeQuickNoticeIcon::paintEvent(QPaintEvent*) {
    const qreal ratio = devicePixelRatioF();
    QImage image = iconImage(symbolImage(QStringLiteral("info.circle")), QSizeF(16, 16), ratio);
    image = drawTintedImage(image, NativePalette::warning().resolve());
    image.setDevicePixelRatio(ratio);
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), image);
}

} // namespace zav
