#pragma once

namespace zav {

// The marks no file name this system makes may hold: "/", ":", "\", "?", "%", "*", "|", """, "<" and ">".
// Each kind of name refuses the control characters (and any further marks) of its own rules beside them.
// Pure.
constexpr bool isForbiddenFileNameMark(char32_t c) {
    switch (c) {
    case '/':
    case ':':
    case '\\':
    case '?':
    case '%':
    case '*':
    case '|':
    case '"':
    case '<':
    case '>':
        return true;
    default:
        return false;
    }
}

} // namespace zav
