/*
 * Converts file-name bytes to UTF-8 text and back without losing a byte. Both directions walk the
 * input one sequence at a time through `decodeAt`, which relies on `utf8SequenceLength` for
 * validity and on `codePointAt` for the value. `fileNameText` writes escapes as a pair of code
 * points, and `fileNameBytes` folds each such pair back into one byte. The two must change
 * together, as they share the tag range and the pairing rule.
 */
#include "storage/library/FileNameText.h"

#include <cstdint>

namespace zav {
namespace {

constexpr std::uint32_t kReplacement = 0xFFFD;
constexpr std::uint32_t kFirstTag = 0xE0000; // keeps byte 0x80
constexpr std::uint32_t kLastTag = 0xE007F;  // keeps byte 0xFF

// The code point of the well-formed sequence of `length` bytes at the start of `text`.
std::uint32_t codePointAt(std::string_view text, std::size_t length) {
    const auto lead = static_cast<unsigned char>(text[0]);
    if (length == 1) {
        return lead;
    }
    // The lead byte gives its low 5, 4 or 3 bits for lengths 2, 3 and 4, and each later byte adds
    // 6. C3 A9 gives 0x03, then (0x03 << 6) | 0x29 = 0xE9.
    std::uint32_t value = lead & (length == 2 ? 0x1FU : length == 3 ? 0x0FU : 0x07U);
    for (std::size_t k = 1; k < length; ++k) {
        value = (value << 6) | (static_cast<unsigned char>(text[k]) & 0x3FU);
    }
    return value;
}

// The code point at the start of `text` when it is well-formed there, with its length.
bool decodeAt(std::string_view text, std::uint32_t& value, std::size_t& length) {
    length = utf8SequenceLength(text);
    if (length == 0) {
        return false;
    }
    value = codePointAt(text, length);
    return true;
}

void appendUTF8(std::string& out, std::uint32_t value) {
    if (value < 0x80) {
        out += static_cast<char>(value);
    } else if (value < 0x800) {
        out += static_cast<char>(0xC0 | (value >> 6));
        out += static_cast<char>(0x80 | (value & 0x3F));
    } else if (value < 0x10000) {
        out += static_cast<char>(0xE0 | (value >> 12));
        out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (value & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (value >> 18));
        out += static_cast<char>(0x80 | ((value >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (value & 0x3F));
    }
}

// `byte` must be 0x80 or above, or the subtraction wraps. The callers keep to this: an ASCII byte
// always decodes, and the three bytes of U+FFFD are all high. 0xE9 becomes U+FFFD U+E0069.
void appendEscapedByte(std::string& out, unsigned char byte) {
    appendUTF8(out, kReplacement);
    appendUTF8(out, kFirstTag + (byte - 0x80U));
}

bool isTag(std::uint32_t value) { return value >= kFirstTag && value <= kLastTag; }

// True when a tag character starts `text`.
bool tagStarts(std::string_view text) {
    std::uint32_t value = 0;
    std::size_t length = 0;
    return decodeAt(text, value, length) && isTag(value);
}

} // namespace

std::size_t utf8SequenceLength(std::string_view text) {
    if (text.empty()) {
        return 0;
    }
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    if (lead < 0x80) {
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
    } else {
        return 0;
    }
    // This must precede the loop, which would otherwise read past the end of a sequence cut off by
    // the end of the text.
    if (length > text.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((static_cast<unsigned char>(text[k]) & 0xC0) != 0x80) {
            return 0;
        }
    }
    // The value is meaningful only now that all continuation bytes are checked. C0 AF has the
    // right shape but yields 0x2F, below 0x80, so it is refused as overlong.
    const std::uint32_t value = codePointAt(text, length);
    const bool overlong = (length == 2 && value < 0x80) || (length == 3 && value < 0x800) ||
                          (length == 4 && value < 0x10000);
    if (overlong || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return 0;
    }
    return length;
}

// Empty text counts as well-formed.
bool isWellFormedUTF8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t length = utf8SequenceLength(text.substr(i));
        if (length == 0) {
            return false;
        }
        i += length;
    }
    return true;
}

std::string fileNameText(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::uint32_t value = 0;
        std::size_t length = 0;
        // Only one byte is consumed on failure, so decoding resumes at the very next byte and a
        // valid character after a stray byte is kept.
        if (!decodeAt(bytes.substr(i), value, length)) {
            appendEscapedByte(out, static_cast<unsigned char>(bytes[i]));
            ++i;
            continue;
        }
        // Left alone, this pair would be read back as a single escaped byte. Its EF BF BD is
        // written as three escapes with the tags U+E006F, U+E003F and U+E003D; the original tag is
        // then copied on the next pass and, now following another tag, stays literal when read
        // back.
        if (value == kReplacement && tagStarts(bytes.substr(i + length))) {
            for (std::size_t k = 0; k < length; ++k) {
                appendEscapedByte(out, static_cast<unsigned char>(bytes[i + k]));
            }
        } else {
            out.append(bytes.substr(i, length));
        }
        i += length;
    }
    return out;
}

std::string fileNameBytes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        std::uint32_t value = 0;
        std::size_t length = 0;
        if (!decodeAt(text.substr(i), value, length)) {
            out += text[i]; // not text of ours: passed on as it stands
            ++i;
            continue;
        }
        // A U+FFFD with no tag after it is an ordinary character and falls through to the plain
        // copy.
        if (value == kReplacement) {
            std::uint32_t tag = 0;
            std::size_t tagLength = 0;
            if (decodeAt(text.substr(i + length), tag, tagLength) && isTag(tag)) {
                // Reverses `appendEscapedByte`: tag U+E0069 gives 0x80 + 0x69 = 0xE9, and both
                // code points, seven bytes of text, are skipped together.
                out += static_cast<char>(0x80 + (tag - kFirstTag));
                i += length + tagLength;
                continue;
            }
        }
        out.append(text.substr(i, length));
        i += length;
    }
    return out;
}

} // namespace zav
