#include "pages/projects/NativeProjectCueCells.h"

#include "controls/waveform/NativeWaveformView.h"

#include <QDropEvent>
#include <QFontMetricsF>
#include <QMimeData>
#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <QtMath>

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

namespace {

constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;

// `text` laid out as the painter lays out a single line of text drawn left to right into a rectangle:
// line breaks, carriage returns and tabs shown as spaces, the line as wide as it needs, placed on the
// first whole pixel at or below the font's negative leading. Sets the line's natural width and height.
// None for what does not come out as one plain line (length variants, paragraph or line separators).
std::shared_ptr<QTextLayout> layOutLine(const QString& text, const QFont& font, qreal& width, qreal& height) {
    QString line = text;
    for (QChar& character : line) {
        if (character == u'\x9c' || character == QChar::LineSeparator ||
            character == QChar::ParagraphSeparator) {
            return nullptr;
        }
        if (character == u'\r' || character == u'\n' || character == u'\t') {
            character = u' ';
        }
    }
    auto layout = std::make_shared<QTextLayout>(line, font);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    option.setAlignment(Qt::AlignLeft);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    const qreal leading = QFontMetricsF(font).leading();
    height = -leading;
    width = 0;
    layout->beginLayout();
    QTextLine laid = layout->createLine();
    if (laid.isValid()) {
        laid.setLineWidth(0x01000000);
        height = qCeil(height + leading);
        laid.setPosition(QPointF(0, height));
        height += laid.ascent() + laid.descent();
        width = laid.naturalTextWidth();
    }
    const bool oneLine = laid.isValid() && !layout->createLine().isValid();
    layout->endLayout();
    return oneLine ? layout : nullptr;
}

} // namespace

NativeProjectCueTextDelegate::~NativeProjectCueTextDelegate() = default;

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
    const Shown& kept = shown(*painter, text, area.width());
    if (kept.layout && painter->layoutDirection() == Qt::LeftToRight) {
        // Where drawText puts a left-aligned, vertically centred line, clipped to the area only when
        // the line reaches out of it.
        const QRectF within(area);
        const qreal top = within.y() + (within.height() - kept.height) / 2;
        if (!within.contains(QRectF(within.x(), top, kept.width, kept.height))) {
            painter->setClipRect(within, Qt::IntersectClip);
        }
        kept.layout->lineAt(0).draw(painter, QPointF(within.x(), top));
    } else if (!kept.text.isEmpty()) {
        painter->drawText(area, kTextFlags, kept.text);
    }
    painter->restore();
}

const NativeProjectCueTextDelegate::Shown&
NativeProjectCueTextDelegate::shown(QPainter& painter, const QString& text, int width) const {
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
    if (texts->byTextAndWidth.size() > 2048) {
        texts->byTextAndWidth.clear();
    }
    const QPair<QString, int> key(text, width);
    auto found = texts->byTextAndWidth.find(key);
    if (found == texts->byTextAndWidth.end()) {
        ++elisions_;
        Shown made;
        made.text = painter.fontMetrics().elidedText(text, Qt::ElideRight, width);
        if (!made.text.isEmpty()) {
            made.layout = layOutLine(made.text, font, made.width, made.height);
        }
        found = texts->byTextAndWidth.insert(key, std::move(made));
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
