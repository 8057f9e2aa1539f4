/*
 * Lower-cases UTF-8 text through ICU's UTF-16 string and back.
 */
#include "platform/TextCase.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace zav {

std::string unicodeLowercased(std::string_view text) {
    icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // The root locale keeps the user's language out: Turkish rules would turn "I" into "ı".
    unicode.toLower(icu::Locale::getRoot());
    std::string result;
    unicode.toUTF8String(result);
    return result;
}

} // namespace zav
