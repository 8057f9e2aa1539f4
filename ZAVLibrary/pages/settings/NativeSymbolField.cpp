/*
 * Cuts the text down to its last grapheme after each user edit, and passes the field to its
 * callback when editing ends.
 */
#include "pages/settings/NativeSymbolField.h"

#include "platform/StoredCallback.h"

#include <QFontDatabase>
#include <QTextBoundaryFinder>

namespace zav {

QString lastGrapheme(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    const qsizetype end = finder.position();
    const qsizetype start = finder.toPreviousBoundary();
    // A start of 0 means one grapheme fills the text, which is returned whole. For "ab", end is 2
    // and start is 1, so "b" is returned.
    if (start <= 0 || end < 0) {
        return text;
    }
    return text.mid(start, end - start);
}

NativeSymbolField::NativeSymbolField(std::string key, const QString& symbol, QWidget* parent)
    : QLineEdit(symbol, parent)
    , key_(std::move(key)) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(15);
    font.setWeight(QFont::DemiBold);
    setFont(font);
    setAlignment(Qt::AlignCenter);
    setFixedWidth(44);
    connect(this, &QLineEdit::textEdited, this, [this] { keepLastCharacter(); });
    connect(this, &QLineEdit::editingFinished, this, [this] {
        callStored(onChange, *this);
    });
}

void NativeSymbolField::keepLastCharacter() {
    const QString current = text();
    const QString last = lastGrapheme(current);
    // setText doesn't emit textEdited, so this can't trigger itself again.
    if (last != current) {
        setText(last);
    }
}

} // namespace zav
