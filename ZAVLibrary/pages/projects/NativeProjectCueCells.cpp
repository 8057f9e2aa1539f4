#include "pages/projects/NativeProjectCueCells.h"

#include "controls/NativeWaveformView.h"

#include <QDropEvent>
#include <QMimeData>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>

namespace zav {

NativeProjectWaveCell::NativeProjectWaveCell(MainQueue& queue, QWidget* parent)
    : QWidget(parent)
    , waveform_(new NativeWaveformView(queue, this)) {
    waveform_->setCompact(true);
    waveform_->setAllowsRegionSelection(false);
}

void NativeProjectWaveCell::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    waveform_->setGeometry(12, (height() - 30) / 2, std::max(0, width() - 24), 30);
}

NativeProjectPreviewCell::NativeProjectPreviewCell(QWidget* parent)
    : QWidget(parent)
    , button_(new NativeProjectIconButton(QString(), QStringLiteral("play.fill"), {}, this)) {
    button_->setTreatment(ButtonTreatment::quiet);
}

void NativeProjectPreviewCell::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    button_->setGeometry((width() - 32) / 2, (height() - 32) / 2, 32, 32);
}

void NativeProjectCueTextDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const {
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty()) {
        return;
    }
    const QVariant font = index.data(Qt::FontRole);
    const QVariant ink = index.data(Qt::ForegroundRole);
    painter->save();
    painter->setFont(font.isValid() ? font.value<QFont>() : option.font);
    painter->setPen(ink.isValid() ? ink.value<QColor>() : option.palette.color(QPalette::Text));
    const QRect area = option.rect.adjusted(12, 0, -6, 0);
    painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      shownText(*painter, text, area.width()));
    painter->restore();
}

const QString& NativeProjectCueTextDelegate::shownText(QPainter& painter, const QString& text,
                                                       int width) const {
    const QFont& font = painter.font();
    const int dpi = painter.device() != nullptr ? painter.device()->logicalDpiY() : 0;
    auto texts = std::find_if(shown_.begin(), shown_.end(),
                              [&](const ShownTexts& kept) { return kept.dpi == dpi && kept.font == font; });
    if (texts == shown_.end()) {
        if (shown_.size() >= 8) {
            shown_.clear();
        }
        shown_.push_back({font, dpi, {}});
        texts = shown_.end() - 1;
    }
    // A bound on what is kept: the rows in view at the widths in use, many times over.
    if (texts->byTextAndWidth.size() > 8192) {
        texts->byTextAndWidth.clear();
    }
    const QPair<QString, int> key(text, width);
    auto found = texts->byTextAndWidth.find(key);
    if (found == texts->byTextAndWidth.end()) {
        ++elisions_;
        found =
            texts->byTextAndWidth.insert(key, painter.fontMetrics().elidedText(text, Qt::ElideRight, width));
    }
    return *found;
}

void NativeProjectCuesTable::startDrag(Qt::DropActions) {
    const QModelIndex pressed = currentIndex();
    if (onStartDrag && pressed.isValid()) {
        onStartDrag(pressed.row());
    }
}

void NativeProjectCuesTable::dragEnterEvent(QDragEnterEvent* event) {
    dragMoveEvent(event);
}

void NativeProjectCuesTable::dragMoveEvent(QDragMoveEvent* event) {
    // The whole table is the target, wherever the pointer is.
    if (validateDrop && event->mimeData() && validateDrop(*event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept(viewport()->rect());
    } else {
        event->ignore();
    }
}

void NativeProjectCuesTable::dropEvent(QDropEvent* event) {
    if (acceptDrop && event->mimeData() && acceptDrop(*event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

} // namespace zav
