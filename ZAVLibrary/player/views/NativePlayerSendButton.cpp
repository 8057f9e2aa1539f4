#include "player/views/NativePlayerSendButton.h"

#include "design/NativePalette.h"
#include "design/TypeScale.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace zav {

NativePlayerSendButton::NativePlayerSendButton(Handler handler, QWidget* parent)
    : NativeButton(QStringLiteral("Drop to After Effects"), QStringLiteral("arrow.up.forward.app"),
                   std::move(handler), parent) {
    setTreatment(ButtonTreatment::primary);
    setObjectName(QStringLiteral("defaultSendButton"));
}

void NativePlayerSendButton::setCompact(bool compact) {
    if (compact_ == compact) {
        return;
    }
    compact_ = compact;
    setAnimatesTitleChanges(false);
    const QString full = destination_ ? QString::fromStdString(actionTitle(*destination_))
                                      : QStringLiteral("Drop to After Effects");
    setTitle(compact_ ? QString() : full);
    updateGeometry();
    update();
}

int NativePlayerSendButton::fullWidth() const {
    const QString title = destination_ ? QString::fromStdString(actionTitle(*destination_))
                                       : QStringLiteral("Drop to After Effects");
    const QFont measured = font().family().isEmpty() ? systemFont(13, QFont::Medium) : font();
    const double width = std::ceil(QFontMetricsF(measured).horizontalAdvance(title));
    return std::max(static_cast<int>(width) + 48, 32);
}

QSize NativePlayerSendButton::sizeHint() const {
    return {currentWidth(), kHeight};
}

void NativePlayerSendButton::notePresentationChanged() {
    updateGeometry();
    update();
    if (presentationChanged) {
        presentationChanged();
    }
}

void NativePlayerSendButton::paintEvent(QPaintEvent* event) {
    NativeButton::paintEvent(event);
    if (destinationBadge_.isEmpty()) {
        return;
    }
    // The editor's two-letter badge in the button's leading corner.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF badge(6, height() - 14, 16, 11);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 90));
    painter.drawRoundedRect(badge, 3, 3);
    painter.setPen(Qt::white);
    painter.setFont(systemFont(8, QFont::Bold));
    painter.drawText(badge, Qt::AlignCenter, destinationBadge_);
}

} // namespace zav
