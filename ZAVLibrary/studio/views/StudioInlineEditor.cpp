/*
 * Carries one typed edit of a value from opening to its single end. Return, a focus loss and
 * Escape lead to commit() or cancel(), which share `ended_`: the first to come sets it and later
 * ones return at once. dismiss() closes the same gate, drops both callbacks and leaves the
 * deletion to the event loop.
 */
#include "studio/views/StudioInlineEditor.h"

#include "controls/events/NativeInputOrigin.h"
#include "design/NativePalette.h"
#include "platform/StoredCallback.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <utility>

namespace zav {

StudioInlineEditor::StudioInlineEditor(const QString& text, const QFont& font, QWidget& owner)
    : QLineEdit(text, &owner) {
    setFont(font);
    setFrame(false);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setFocusRingType(*this, FocusRingType::none);
    setAttribute(Qt::WA_TranslucentBackground);
    setTextMargins(4, 0, 4, 0);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::transparent);
    colours.setColor(QPalette::Text, NativePalette::textPrimary().resolve());
    setPalette(colours);
    connect(this, &QLineEdit::returnPressed, this, [this] { commit(); });
}

StudioInlineEditor* StudioInlineEditor::open(QWidget& owner, const QString& text, const QFont& font,
                                             const QRect& frame, std::function<void()> onCommit,
                                             std::function<void()> onCancel) {
    auto* editor = new StudioInlineEditor(text, font, owner); // owned by `owner`
    editor->setGeometry(frame);
    // In place before the field takes the focus, so that a focus loss straight afterwards finds
    // them.
    editor->onCommit = std::move(onCommit);
    editor->onCancel = std::move(onCancel);
    editor->show();
    editor->setFocus(Qt::OtherFocusReason);
    editor->selectAll();
    return editor;
}

void StudioInlineEditor::dismiss() {
    // Set before hide(), since hiding the focused field takes its focus away and focusOutEvent()
    // calls commit().
    ended_ = true;
    onCommit = nullptr;
    onCancel = nullptr;
    hide();
    deleteLater();
}

void StudioInlineEditor::commit() {
    if (ended_) {
        return;
    }
    // Set before the callback runs, so a focus loss that it causes cannot commit a second time.
    ended_ = true;
    callStored(onCommit);
}

void StudioInlineEditor::cancel() {
    if (ended_) {
        return;
    }
    ended_ = true;
    callStored(onCancel);
}

void StudioInlineEditor::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        cancel();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void StudioInlineEditor::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    commit();
}

void StudioInlineEditor::paintEvent(QPaintEvent* event) {
    {
        // The inner block ends this painter before QLineEdit opens its own on the same widget. The
        // transparent Base colour lets this fill show behind the text.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 4, 4);
        painter.fillPath(shape, NativePalette::inputFill().resolve());
    }
    QLineEdit::paintEvent(event);
}

} // namespace zav
