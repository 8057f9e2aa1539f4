#include "controls/text/NativeScriptTextView.h"

#include "design/NativePalette.h"
#include "design/TypeScale.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextDocument>

namespace zav {

NativeScriptTextView::NativeScriptTextView(QWidget* parent)
    : NativeScriptTextView(QString(), parent) {}

NativeScriptTextView::NativeScriptTextView(const QString& text, QWidget* parent)
    : QPlainTextEdit(text, parent)
    , placeholder_(QStringLiteral("Write the words you want to hear…")) {
    setFrameShape(QFrame::NoFrame);
    document()->setDocumentMargin(0);
    applyInset();
    // Every edit redraws the whole view, so the placeholder follows the text.
    connect(this, &QPlainTextEdit::textChanged, this, [this] { viewport()->update(); });
}

void NativeScriptTextView::setPlaceholder(const QString& placeholder) {
    placeholder_ = placeholder;
    viewport()->update();
}

void NativeScriptTextView::setTextContainerInset(const QSizeF& inset) {
    inset_ = inset;
    applyInset();
}

void NativeScriptTextView::applyInset() {
    // The viewport starts where text starts: the inset plus the line's padding at the sides.
    const int side = qRound(inset_.width() + kLinePadding);
    const int top = qRound(inset_.height());
    setViewportMargins(side, top, side, top);
    viewport()->update();
}

QPointF NativeScriptTextView::placeholderOrigin() const {
    return {inset_.width() + kLinePadding, inset_.height()};
}

QFont NativeScriptTextView::placeholderFont() const {
    return testAttribute(Qt::WA_SetFont) ? font() : systemFont(13);
}

void NativeScriptTextView::paintEvent(QPaintEvent* event) {
    QPlainTextEdit::paintEvent(event);
    if (!showsPlaceholder() || placeholder_.isEmpty())
        return;
    QPainter painter(viewport());
    const QFont font = placeholderFont();
    painter.setFont(font);
    painter.setPen(NativePalette::textSecondary().resolve());
    // The origin in the viewport's coordinates; text is drawn from its top, its baseline an ascent below.
    const QPointF origin = placeholderOrigin() - QPointF(viewport()->geometry().topLeft());
    const QRectF area(origin, QSizeF(viewport()->width() - origin.x(), viewport()->height() - origin.y()));
    painter.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, placeholder_);
}

} // namespace zav
