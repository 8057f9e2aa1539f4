#include "search/SearchTokenizer.h"

#include "search/SearchText.h"

#include <cstdint>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace zav {
namespace {

bool isWordCharacter(UChar32 c) {
    return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

bool isAsciiWordCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Inserts a blank between a lower-case letter or digit and a following upper-case letter. Marks
// between them (a decomposed accent) do not hide the lower-case letter they sit on.
std::string splitCamelCase(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    bool afterLowerOrDigit = false;
    int32_t i = 0;
    while (i < length) {
        const int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c >= 0 && u_isupper(c) && afterLowerOrDigit) {
            out.push_back(' ');
        }
        out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
        if (c < 0) {
            afterLowerOrDigit = false;
        } else if ((U_GET_GC_MASK(c) & U_GC_M_MASK) == 0) {
            afterLowerOrDigit = u_islower(c) || u_isdigit(c);
        }
    }
    return out;
}

void appendPiece(std::vector<std::string>& words, std::string_view piece) {
    // Cut trailing decimal digits (any script), then keep what remains.
    const auto* bytes = reinterpret_cast<const uint8_t*>(piece.data());
    auto end = static_cast<int32_t>(piece.size());
    while (end > 0) {
        int32_t before = end;
        UChar32 c = 0;
        U8_PREV(bytes, 0, before, c);
        if (c < 0 || !u_isdigit(c)) {
            break;
        }
        end = before;
    }
    if (end > 0) {
        words.emplace_back(piece.substr(0, static_cast<std::size_t>(end)));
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
