/*
 * Repairs, trims, cuts, quotes and decodes UTF-8 held in byte strings, keeping no state between
 * calls. Cutting by user-visible characters and JSON quoting first pass their text through
 * wellFormedUtf8, so ill-formed bytes come out as U+FFFD. The trimming functions repair nothing
 * and return the bytes they keep unchanged, while utf8SequenceAt reports a bad sequence to its
 * caller by returning 0. Character cuts are found in a UTF-16 copy, because ICU's break iterator
 * counts in UTF-16 units, and are then carried back to UTF-8.
 */
#include "platform/Utf8.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace zav {

// A first pass only checks and stops at the first error, so well-formed text is copied whole. The
// second pass rebuilds the text, and U8_NEXT moves `index` forward even on an error, so the loop
// ends.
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
    // U+FFFD takes three bytes and may replace a single one, so the result can outgrow the input.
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

// Matches single bytes: each byte of `characters` counts by itself, not as part of a longer
// sequence.
std::string trimmedOf(std::string_view text, std::string_view characters) {
    const auto first = text.find_first_not_of(characters);
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(characters);
    return std::string(text.substr(first, last - first + 1));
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
        // An ill-formed byte counts as content and ends the trimming, here and at the other end.
        if (c < 0 || !u_isUWhiteSpace(c)) {
            break;
        }
        start = next;
    }
    std::int32_t end = length;
    while (end > start) {
        std::int32_t previous = end;
        UChar32 c = 0;
        // `start` bounds the backward step, so text that is all white space ends with `end ==
        // start` and gives an empty string.
        U8_PREV(data, start, previous, c);
        if (c < 0 || !u_isUWhiteSpace(c)) {
            break;
        }
        end = previous;
    }
    return std::string(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
}

std::string firstCharacters(std::string_view text, std::size_t count) {
    const std::string wellFormed = wellFormedUtf8(text);
    const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(wellFormed);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    int32_t cut = 0;
    for (std::size_t counted = 0; counted < count && cut < unicode.length(); ++counted) {
        // Without break rules, code points stand in for characters.
        int32_t next = cut + U16_LENGTH(unicode.char32At(cut));
        if (U_SUCCESS(status) && breaks) {
            if (counted == 0) {
                breaks->setText(unicode);
            }
            next = breaks->following(cut);
        }
        // DONE is negative, so it must become the end of the text before it can serve as an
        // offset.
        cut = next == icu::BreakIterator::DONE || next > unicode.length() ? unicode.length() : next;
    }
    if (cut >= unicode.length()) {
        return wellFormed;
    }
    std::string prefix;
    icu::UnicodeString(unicode, 0, cut).toUTF8String(prefix);
    return prefix;
}

void dropLastCharacter(std::string& text) {
    if (text.empty()) {
        return;
    }
    text = wellFormedUtf8(text);
    const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // In UTF-16 units: a final surrogate pair counts as two, so the fallback never splits it.
    int32_t cut = unicode.length() - U16_LENGTH(unicode.char32At(unicode.length() - 1));
    if (U_SUCCESS(status) && breaks) {
        breaks->setText(unicode);
        const int32_t previous = breaks->preceding(unicode.length());
        cut = previous == icu::BreakIterator::DONE ? 0 : previous;
    }
    std::string tail;
    icu::UnicodeString(unicode, cut).toUTF8String(tail);
    // The tail's UTF-8 size is what goes: for "ae" plus U+0301 the cut is 1, the tail has 3 bytes,
    // and 4 - 3 leaves "a".
    text.resize(text.size() >= tail.size() ? text.size() - tail.size() : 0);
}

void appendJSONString(std::string& out, std::string_view raw, bool escapeSlash) {
    std::string repaired;
    std::string_view text = raw;
    // Pure ASCII is already well formed and skips the repair copy.
    if (!std::all_of(raw.begin(), raw.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        repaired = wellFormedUtf8(raw);
        text = repaired;
    }
    out += '"';
    for (const char c : text) {
        appendJSONStringCharacter(out, c, escapeSlash);
    }
    out += '"';
}

// Needs `i < text.size()`. `value` is meaningful only when the result is not 0, as a sequence may
// fail after it was partly built.
std::size_t utf8SequenceAt(std::string_view text, std::size_t i, char32_t& value) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
        value = byte;
        return 1;
    }
    std::size_t length = 0;
    char32_t lowest = 0;
    if ((byte & 0xE0) == 0xC0) {
        length = 2;
        lowest = 0x80;
    } else if ((byte & 0xF0) == 0xE0) {
        length = 3;
        lowest = 0x800;
    } else if ((byte & 0xF8) == 0xF0) {
        length = 4;
        lowest = 0x10000;
    } else {
        return 0;
    }
    if (i + length > text.size()) {
        return 0;
    }
    // The shift leaves the lead byte's payload bits. For E2 82 AC the mask is 0x0F, and `value`
    // goes 0x2, 0x82, 0x20AC.
    value = byte & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) {
            return 0;
        }
        value = (value << 6) | (next & 0x3F);
    }
    // Refuses overlong forms, such as C0 80 giving 0 below 0x80, surrogates, and values past the
    // Unicode range.
    if (value < lowest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return 0;
    }
    return length;
}

} // namespace zav
