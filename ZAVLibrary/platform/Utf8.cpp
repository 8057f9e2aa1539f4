#include "platform/Utf8.h"

#include <cstdint>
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

} // namespace zav
