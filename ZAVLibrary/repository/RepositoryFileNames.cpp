/*
 * Turns outside text into a file-name stem by working on decoded characters, not bytes, so no step
 * can split a UTF-8 sequence. The text is decoded, trimmed, split into pieces at separators,
 * rejoined with hyphens, trimmed again and cut to both limits.
 */
#include "repository/RepositoryFileNames.h"

#include "platform/FileNameCharacters.h"
#include "platform/Utf8.h"

#include <vector>

namespace zav::repositoryNames {
namespace {

bool isBlankOrLineBreak(char32_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == 0x85 ||
           c == 0xA0 || c == 0x1680 || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000 || (c >= 0x2000 && c <= 0x200A);
}

bool isControlOrFormat(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0xAD || (c >= 0x600 && c <= 0x605) || c == 0x61C ||
           c == 0x6DD || c == 0x70F || c == 0x180E || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF ||
           (c >= 0xFFF9 && c <= 0xFFFB);
}

bool isSeparator(char32_t c, bool numberSign) {
    return isForbiddenFileNameMark(c) || (c == '#' ? numberSign : isControlOrFormat(c));
}

// The bytes are views into the text passed to `characters`, so a Character must not outlive that
// text.
struct Character {
    char32_t value = 0;
    std::string_view bytes; // empty for a byte that is not UTF-8
};

std::vector<Character> characters(std::string_view text) {
    std::vector<Character> result;
    for (std::size_t i = 0; i < text.size();) {
        char32_t value = 0;
        const std::size_t length = utf8SequenceAt(text, i, value);
        if (length == 0) {
            // The empty bytes mark the fault; a real U+FFFD in the text keeps its three bytes and
            // counts as an ordinary character. Moving on by one byte lets decoding pick up at the
            // next valid sequence.
            result.push_back({0xFFFD, {}});
            ++i;
            continue;
        }
        result.push_back({value, text.substr(i, length)});
        i += length;
    }
    return result;
}

} // namespace

std::string cleanedStem(std::string_view text, bool numberSign) {
    const std::vector<Character> all = characters(text);
    std::size_t first = 0;
    std::size_t last = all.size();
    while (first < last && isBlankOrLineBreak(all[first].value)) {
        ++first;
    }
    while (last > first && isBlankOrLineBreak(all[last - 1].value)) {
        --last;
    }
    std::vector<Character> joined;
    bool pieceOpen = false;
    for (std::size_t i = first; i < last; ++i) {
        const Character& c = all[i];
        if (c.bytes.empty() || isSeparator(c.value, numberSign)) {
            pieceOpen = false;
            continue;
        }
        // The hyphen waits for the next piece to open, so a run of separators gives one and
        // separators at either end give none: "/a//b?" becomes "a-b".
        if (!pieceOpen && !joined.empty()) {
            joined.push_back({'-', "-"});
        }
        pieceOpen = true;
        joined.push_back(c);
    }
    // Dots and blanks both go from the front until neither leads, so ". . name" cannot stay hidden.
    std::size_t start = 0;
    while (start < joined.size() && (joined[start].value == '.' || isBlankOrLineBreak(joined[start].value))) {
        ++start;
    }
    // The first trim stopped at a closing separator, so blanks before it are still here: "name /"
    // has become "name ".
    std::size_t end = joined.size();
    while (end > start && isBlankOrLineBreak(joined[end - 1].value)) {
        --end;
    }
    std::string stem;
    std::size_t count = 0;
    for (std::size_t i = start; i < end && count < kMostStemCharacters; ++i, ++count) {
        // The byte limit can come first: with four-byte characters the stem ends after 50 of them,
        // at 200 bytes.
        if (stem.size() + joined[i].bytes.size() > kMostStemBytes) {
            break;
        }
        stem += joined[i].bytes;
    }
    return stem;
}

} // namespace zav::repositoryNames
