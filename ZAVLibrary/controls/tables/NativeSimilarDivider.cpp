/*
 * Places a centred label between two lines and paints those lines. `geometryNow` derives
 * everything from the current size and the label's size hint, and both the label's placement and
 * the painting use it, so no geometry is stored that could go stale.
 */
#include "controls/tables/NativeSimilarDivider.h"

#include "controls/text/NativeLabel.h"
#include "design/NativePalette.h"
#include "design/TypeScale.h"

#include <QPainter>

#include <algorithm>

namespace zav {

// Bounds 400 wide with a label of 100 give a label at 150 to 250 and lines at 8 to 118 and 282 to
// 392. With bounds of 60 the label is cut to 28 and pushed from 16 to 32, and both lines drop out.
SimilarDividerGeometry similarDividerGeometry(const QRectF& bounds, const QSizeF& labelSize) {
    SimilarDividerGeometry geometry;
    const double width = std::min(labelSize.width(), std::max(bounds.width() - 32, 0.0));
    const double x = std::max(bounds.x() + (bounds.width() - width) / 2, bounds.x() + 32);
    const double y = bounds.y() + (bounds.height() - labelSize.height()) / 2;
    geometry.label = QRectF(x, y, width, labelSize.height());
    const double lineY = geometry.label.center().y() - 0.5;
    const double leftEnd = geometry.label.left() - 32;
    if (leftEnd > bounds.x() + 8) {
        geometry.leftLine = QRectF(bounds.x() + 8, lineY, leftEnd - bounds.x() - 8, 1);
    }
    const double rightStart = geometry.label.right() + 32;
    if (rightStart < bounds.right() - 8) {
        geometry.rightLine = QRectF(rightStart, lineY, bounds.right() - 8 - rightStart, 1);
    }
    return geometry;
}

NativeSimilarDivider::NativeSimilarDivider(QWidget* parent)
    : QWidget(parent)
    , label_(new NativeLabel(QString(), this)) {
    label_->setFont(systemFont(12));
    label_->setTextColour(NativePalette::accent());
    label_->setAlignment(Qt::AlignCenter);
    label_->setLineBreakMode(LineBreakMode::truncateTail);
    label_->setMaximumNumberOfLines(1);
}

void NativeSimilarDivider::setText(const QString& text) {
    if (label_->text() != text) {
        label_->setText(text);
        setAccessibleName(text);
        label_->setAccessibleName(text);
        // The handler ignores its argument, so null is fine here; the call places the label anew
        // for the new text's size.
        resizeEvent(nullptr);
    }
}

QString NativeSimilarDivider::text() const {
    return label_->text();
}

SimilarDividerGeometry NativeSimilarDivider::geometryNow() const {
    return similarDividerGeometry(QRectF(rect()), QSizeF(label_->sizeHint()));
}

void NativeSimilarDivider::resizeEvent(QResizeEvent*) {
    // Rounds outwards to whole pixels, so the label never gets less room than computed.
    label_->setGeometry(geometryNow().label.toAlignedRect());
}

void NativeSimilarDivider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor line = NativePalette::separator().resolve(NativePalette::currentAppearance());
    const SimilarDividerGeometry geometry = geometryNow();
    for (const auto& rect : {geometry.leftLine, geometry.rightLine}) {
        if (rect) {
            painter.fillRect(*rect, line);
        }
    }
}

} // namespace zav
