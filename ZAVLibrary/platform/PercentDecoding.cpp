/*
 * Decodes percent escapes in a single pass from left to right, so decoded bytes are never looked
 * at again: "%2541" becomes "%41", not "A".
 */
#include "platform/PercentDecoding.h"

namespace zav {
namespace {

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

} // namespace

std::string percentDecoded(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text, so a trailing "%4" is copied as it stands.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hexDigitValue(text[i + 1]);
            const int low = hexDigitValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                result += static_cast<char>(high * 16 + low);
                // The loop's own step passes the "%"; this passes the two digits.
                i += 2;
                continue;
            }
        }
        result += text[i];
    }
    return result;
}

} // namespace zav
