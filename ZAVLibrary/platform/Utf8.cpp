#include "platform/Utf8.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace zav {

std::string wellFormedUtf8(std::string_view text) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t index = 0;
    bool wellFormed = true;
    while (wellFormed && index < length) {
        UChar32 c = 0;
        U8_NEXT(data, index, length, c);
        wellFormed = c >= 0;
    }
    if (wellFormed) {
        return std::string(text);
    }
    std::string result;
    result.reserve(text.size() + 8);
    index = 0;
    while (index < length) {
        const std::int32_t start = index;
        UChar32 c = 0;
        U8_NEXT(data, index, length, c);
        if (c < 0) {
            result += "\xEF\xBF\xBD";
        } else {
            result.append(
                text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(index - start)));
        }
    }
    return result;
}

std::string trimmedWhitespaceAndNewlines(std::string_view text) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(std::min<std::size_t>(
        text.size(), static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())));
    std::int32_t start = 0;
    while (start < length) {
        std::int32_t next = start;
        UChar32 c = 0;
        U8_NEXT(data, next, length, c);
        if (c < 0 || !u_isUWhiteSpace(c)) {
            break;
        }
        start = next;
    }
    std::int32_t end = length;
    while (end > start) {
        std::int32_t previous = end;
        UChar32 c = 0;
        U8_PREV(data, start, previous, c);
        if (c < 0 || !u_isUWhiteSpace(c)) {
            break;
        }
        end = previous;
    }
    return std::string(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
}

} // namespace zav
