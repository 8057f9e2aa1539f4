#include "search/SearchTokenizer.h"

#include "search/SearchText.h"
#include "search/SearchTextParts.h"

#include <cstdint>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace zav {
namespace {

bool isAsciiWordCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isAsciiLowerOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool isAsciiUpper(char c) {
    return c >= 'A' && c <= 'Z';
}

// Inserts a blank between an ASCII lower-case letter or digit and a directly following ASCII capital,
// on the raw text. Only ASCII takes part: "\u00e9B" and "a\u00c9" stay together, and so does a letter
// followed by a combining mark and then a capital. Bytes of multi-byte UTF-8 sequences are never ASCII,
// so working on bytes is exact.
std::string splitCamelCase(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (std::size_t i = 0; i < text.size(); ++i) {
        out.push_back(text[i]);
        if (i + 1 < text.size() && isAsciiLowerOrDigit(text[i]) && isAsciiUpper(text[i + 1])) {
            out.push_back(' ');
        }
    }
    return out;
}

void appendPiece(std::vector<std::string>& words, std::string_view piece) {
    // Cut trailing ASCII digits (numerals of other scripts stay), then keep what remains.
    std::size_t end = piece.size();
    while (end > 0 && piece[end - 1] >= '0' && piece[end - 1] <= '9') {
        --end;
    }
    if (end > 0) {
        words.emplace_back(piece.substr(0, end));
    }
}

std::vector<std::string> splitAscii(std::string_view folded) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < folded.size()) {
        while (i < folded.size() && !isAsciiWordCharacter(folded[i])) {
            ++i;
        }
        const std::size_t start = i;
        while (i < folded.size() && isAsciiWordCharacter(folded[i])) {
            ++i;
        }
        if (i > start) {
            appendPiece(words, folded.substr(start, i - start));
        }
    }
    return words;
}

} // namespace

std::vector<std::string> tokenizeForSearch(std::string_view text) {
    const std::string folded = foldSearchText(splitCamelCase(text));
    if (isAsciiText(folded)) {
        return splitAscii(folded);
    }
    std::vector<std::string> words;
    const auto* bytes = reinterpret_cast<const uint8_t*>(folded.data());
    const auto length = static_cast<int32_t>(folded.size());
    int32_t pieceStart = -1;
    int32_t i = 0;
    while (i < length) {
        const int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        const bool inWord = c >= 0 && isWordCharacter(c);
        if (inWord && pieceStart < 0) {
            pieceStart = start;
        } else if (!inWord && pieceStart >= 0) {
            appendPiece(words, std::string_view(folded).substr(static_cast<std::size_t>(pieceStart),
                                                               static_cast<std::size_t>(start - pieceStart)));
            pieceStart = -1;
        }
    }
    if (pieceStart >= 0) {
        appendPiece(words, std::string_view(folded).substr(static_cast<std::size_t>(pieceStart)));
    }
    return words;
}

} // namespace zav
