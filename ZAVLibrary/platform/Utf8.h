#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zav {

// `text` when it is well-formed UTF-8; otherwise a copy with each maximal ill-formed part (as Unicode
// recommends) replaced by U+FFFD. File names, stored keys and typed text can hold any bytes on Linux.
std::string wellFormedUtf8(std::string_view text);

// `text` without Unicode white space and line breaks at either end. Ill-formed bytes are not white space
// and stay as they are.
std::string trimmedWhitespaceAndNewlines(std::string_view text);

// `text` without any of `characters` (single bytes) at either end.
std::string trimmedOf(std::string_view text, std::string_view characters);

// `text` without leading and trailing blanks and tabs (line breaks stay).
inline std::string trimBlanksAndTabs(std::string_view text) { return trimmedOf(text, " \t"); }

// The first `count` user-perceived characters (extended grapheme clusters) of UTF-8 `text`; all of it
// when it has no more.
std::string firstCharacters(std::string_view text, std::size_t count);

// Removes the last user-perceived character of UTF-8 `text` (a trailing "f" of a typed time code, or a
// letter with its accent); nothing for empty text.
void dropLastCharacter(std::string& text);

// The UTF-8 sequence starting at byte `i` of `text`: its length in bytes with its code point in `value`, or 0
// when the bytes there are not well-formed UTF-8 (overlong forms, surrogates and values past U+10FFFF
// included).
std::size_t utf8SequenceAt(std::string_view text, std::size_t i, char32_t& value);

// Appends `raw` to `out` as a JSON string literal: ill-formed UTF-8 replaced as `wellFormedUtf8` does, `"`
// and `\\` escaped (and `/`, as the system's JSON writer does, unless `escapeSlash` is false), the short
// escapes for \b \f \n \r \t, other control characters as `\u00XX`, everything else as it is.
void appendJSONString(std::string& out, std::string_view raw, bool escapeSlash = true);

// Appends the byte `c` of well-formed UTF-8 text to `out` as it stands inside a JSON string literal, escaped
// as `appendJSONString` escapes it (bytes from 0x80 up as they are). Inline: the writers of large JSON
// files call it for every byte.
inline void appendJSONStringCharacter(std::string& out, char c, bool escapeSlash = true) {
    switch (c) {
    case '"':
        out += "\\\"";
        break;
    case '\\':
        out += "\\\\";
        break;
    case '/':
        out += escapeSlash ? "\\/" : "/";
        break;
    case '\b':
        out += "\\b";
        break;
    case '\f':
        out += "\\f";
        break;
    case '\n':
        out += "\\n";
        break;
    case '\r':
        out += "\\r";
        break;
    case '\t':
        out += "\\t";
        break;
    default:
        if (static_cast<unsigned char>(c) < 0x20) {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\u00";
            out += kHex[(c >> 4) & 0xF];
            out += kHex[c & 0xF];
        } else {
            out += c;
        }
    }
}

} // namespace zav
