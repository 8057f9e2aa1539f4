#pragma once

#include <QLineEdit>
#include <QString>

#include <functional>
#include <string>

// The field of one quick search panel symbol: one character, typed over (only the last character typed
// or pasted stays), reported when editing ends. Main thread only.
namespace zav {

class NativeSymbolField final : public QLineEdit {
public:
    // `key`: the panel mode it edits ("category", "project").
    NativeSymbolField(std::string key, const QString& symbol, QWidget* parent = nullptr);

    const std::string& key() const { return key_; }
    // Called with the field when editing ends.
    std::function<void(NativeSymbolField&)> onChange;

    // Keeps only the last user-perceived character when the text holds more than one.
    void keepLastCharacter();

private:
    std::string key_;
};

// The last user-perceived character of `text` (a base character with its marks, an emoji sequence);
// the text itself when it holds one or none.
QString lastGrapheme(const QString& text);

} // namespace zav
