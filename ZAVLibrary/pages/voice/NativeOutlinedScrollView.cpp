/*
 * Draws a rounded, outlined box and keeps a child editor inside it. Each paint resolves the
 * colours afresh and hands a changed text colour to the editor's palette. Each resize lays the
 * editor out again and cuts its corners to the curve.
 */
#include "pages/voice/NativeOutlinedScrollView.h"

#include "design/NativePalette.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>

namespace zav {

NativeOutlinedScrollView::NativeOutlinedScrollView(QWidget& document, DynamicColour background, QWidget* parent)
    : QWidget(parent)
    , document_(&document)
    , background_(std::move(background)) {
    document.setParent(this);
    setMinimumHeight(132);
}

QColor NativeOutlinedScrollView::borderColour() const {
    return NativePalette::cardBorder().resolve();
}

void NativeOutlinedScrollView::paintEvent(QPaintEvent*) {
    // The editor writes in the primary text colour of the appearance on show.
    const QColor text = NativePalette::textPrimary().resolve();
    QPalette palette = document_->palette();
    // Setting a palette can itself cause a repaint, so it is set only when the text colour
    // differs.
    if (palette.color(QPalette::Text) != text) {
        palette.setColor(QPalette::Text, text);
        palette.setColor(QPalette::PlaceholderText, NativePalette::textSecondary().resolve());
        document_->setPalette(palette);
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path, so insetting by half of 0.75, that is 0.375, keeps the whole
    // line within the widget.
    const QRectF bounds = QRectF(rect()).adjusted(kBorderWidth / 2, kBorderWidth / 2, -kBorderWidth / 2,
                                                  -kBorderWidth / 2);
    painter.setPen(QPen(borderColour(), kBorderWidth));
    painter.setBrush(backgroundColour());
    painter.drawRoundedRect(bounds, kRadius, kRadius);
}

void NativeOutlinedScrollView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The editor fills the well inside its border and is clipped to the rounded shape.
    document_->setGeometry(rect().adjusted(1, 1, -1, -1));
    QPainterPath shape;
    // One pixel further in, the matching radius is 10 - 1 = 9.
    shape.addRoundedRect(QRectF(document_->rect()), kRadius - 1, kRadius - 1);
    document_->setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

} // namespace zav
