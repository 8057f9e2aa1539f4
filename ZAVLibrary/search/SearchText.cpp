#include "search/SearchText.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

namespace zav {
namespace {

// The combining marks that folding treats as diacritics. Marks outside these blocks (Indic vowel
// signs and viramas, for example) belong to their letters and are kept.
bool isFoldedDiacritic(UChar32 c) {
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
           (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F);
}

std::string foldAscii(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return folded;
}

// One character break iterator per thread: creating one costs far more than using it.
icu::BreakIterator* characterBreaks() {
    thread_local std::unique_ptr<icu::BreakIterator> breaks = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) {
            made.reset();
        }
        return made;
    }();
    return breaks.get();
}

// UTF-16 form of UTF-8 text with, for every UTF-16 unit, the byte offset of the code point it came
// from (plus the end offset). Ill-formed bytes become U+FFFD, one per maximal ill-formed subpart.
struct Utf16WithOffsets {
    icu::UnicodeString text;
    std::vector<std::size_t> byteOffset;
};

Utf16WithOffsets decodeWithOffsets(std::string_view text) {
    Utf16WithOffsets out;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    out.byteOffset.reserve(text.size() + 1);
    int32_t i = 0;
    while (i < length) {
        const int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c < 0) {
            c = 0xFFFD;
        }
        out.text.append(c);
        for (int32_t unit = 0; unit < U16_LENGTH(c); ++unit) {
            out.byteOffset.push_back(static_cast<std::size_t>(start));
        }
    }
    out.byteOffset.push_back(text.size());
    return out;
}

// Text in which every code point stands alone (no combining marks, joiners, jamo, regional
// indicators or CR) needs no segmentation: each code point, or each ill-formed byte run, is one
// character. Most non-Latin words are such text, and this is much cheaper than a break iterator.
std::optional<std::vector<std::string_view>> simpleCharacters(std::string_view text) {
    std::vector<std::string_view> characters;
    characters.reserve(text.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t i = 0;
    while (i < length) {
        const int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c >= 0) {
            const auto kind =
                static_cast<UGraphemeClusterBreak>(u_getIntPropertyValue(c, UCHAR_GRAPHEME_CLUSTER_BREAK));
            if (kind != U_GCB_OTHER && kind != U_GCB_CONTROL && kind != U_GCB_LF) {
                return std::nullopt;
            }
        }
        characters.push_back(
            text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    }
    return characters;
}

} // namespace

bool isAsciiText(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

std::string foldSearchText(std::string_view text) {
    if (isAsciiText(text)) {
        return foldAscii(text);
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    icu::UnicodeString source =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    source.foldCase(U_FOLD_CASE_DEFAULT);
    if (U_FAILURE(status)) {
        std::string out;
        source.toUTF8String(out);
        return out;
    }
    const icu::UnicodeString decomposed = nfd->normalize(source, status);
    icu::UnicodeString stripped;
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        if (!isFoldedDiacritic(c)) {
            stripped.append(c);
        }
        i += U16_LENGTH(c);
    }
    const icu::UnicodeString composed = nfc->normalize(stripped, status);
    std::string out;
    (U_SUCCESS(status) ? composed : stripped).toUTF8String(out);
    return out;
}

std::vector<std::string_view> searchCharacters(std::string_view text) {
    std::vector<std::string_view> characters;
    if (isAsciiText(text)) {
        characters.reserve(text.size());
        for (std::size_t i = 0; i < text.size(); ++i) {
            const std::size_t length =
                (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
            characters.push_back(text.substr(i, length));
            i += length - 1;
        }
        return characters;
    }
    if (std::optional<std::vector<std::string_view>> simple = simpleCharacters(text)) {
        return std::move(*simple);
    }
    const Utf16WithOffsets decoded = decodeWithOffsets(text);
    icu::BreakIterator* breaks = characterBreaks();
    if (breaks == nullptr) {
        // Without ICU's rules every code point is a character.
        for (std::size_t unit = 0; unit + 1 < decoded.byteOffset.size(); ++unit) {
            const std::size_t from = decoded.byteOffset[unit];
            const std::size_t to = decoded.byteOffset[unit + 1];
            if (to > from) {
                characters.push_back(text.substr(from, to - from));
            }
        }
        return characters;
    }
    breaks->setText(decoded.text);
    int32_t previous = breaks->first();
    for (int32_t next = breaks->next(); next != icu::BreakIterator::DONE; next = breaks->next()) {
        const std::size_t from = decoded.byteOffset[static_cast<std::size_t>(previous)];
        const std::size_t to = decoded.byteOffset[static_cast<std::size_t>(next)];
        characters.push_back(text.substr(from, to - from));
        previous = next;
    }
    return characters;
}

std::size_t searchCharacterCount(std::string_view text) {
    if (isAsciiText(text)) {
        std::size_t count = text.size();
        for (std::size_t i = 0; i + 1 < text.size(); ++i) {
            if (text[i] == '\r' && text[i + 1] == '\n') {
                --count;
            }
        }
        return count;
    }
    return searchCharacters(text).size();
}

} // namespace zav
