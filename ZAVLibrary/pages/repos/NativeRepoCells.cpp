/*
 * Positions one child widget inside each table cell and paints the rounded backing of a source
 * row. The cell constructors make the child with the cell as its parent, and each resize handler
 * sets its geometry by hand, with no layout involved. The backing keeps just a static colour pair
 * and resolves it at each paint.
 */
#include "pages/repos/NativeRepoCells.h"

#include "controls/waveform/NativeWaveformView.h"
#include "design/ColourHelpers.h"

#include <QPainter>
#include <QPainterPath>

namespace zav {

NativeRepoWaveCell::NativeRepoWaveCell(MainQueue& queue, QWidget* parent)
    : QWidget(parent)
    , waveform_(new NativeWaveformView(queue, this)) {
    waveform_->setCompact(true);
    waveform_->setAllowsRegionSelection(false);
}

void NativeRepoWaveCell::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int height = 30;
    // In a cell of 200 × 50 this gives x 12, y 10 and width 176; under 24 wide, the width stays at
    // 0.
    waveform_->setGeometry(12, (this->height() - height) / 2, std::max(0, width() - 24), height);
}

NativeRepoPreviewCell::NativeRepoPreviewCell(QWidget* parent)
    : QWidget(parent)
    , button_(new NativeRepoIconButton(QString(), QStringLiteral("play.fill"), [] {}, this)) {}

void NativeRepoPreviewCell::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    button_->setGeometry((width() - 32) / 2, (height() - 32) / 2, 32, 32);
}

NativeSourceRowWell::NativeSourceRowWell(QWidget* parent)
    : QWidget(parent) {
    // Mouse events go to the widgets around it as if it were not there.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void NativeSourceRowWell::paintEvent(QPaintEvent*) {
    static const DynamicColour fill = adaptiveHexColour("#EFEFF2", "#333337");
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 10, 10);
    painter.fillPath(path, fill.resolve());
}

} // namespace zav
