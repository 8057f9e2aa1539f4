/*
 * Makes a short name from a text: repairs the UTF-8, blanks unwanted characters, strips leading
 * dots, joins the first words with single spaces and limits the length. A text that leaves no word
 * is named "Voice".
 */
#include "voice/VoiceName.h"

#include "platform/Utf8.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace zav {
namespace {

constexpr std::size_t kVoiceNameWords = 6;
constexpr std::size_t kVoiceNameCharacters = 48;

bool becomesBlankInVoiceName(unsigned char c) {
    switch (c) {
    case '/':
    case ':':
    case '*':
    case '?':
    case '"':
    case '<':
    case '>':
    case '|':
        return true;
    default:
        // Tabs and line breaks become blanks here, so the word split need only look for spaces.
        // Bytes from 0x80 up pass, which keeps multi-byte characters whole.
        return c < 0x20 || c == 0x7F;
    }
}

} // namespace

std::string voiceNameFromText(std::string_view text) {
    std::string cleaned = wellFormedUtf8(text);
    for (char& c : cleaned) {
        if (becomesBlankInVoiceName(static_cast<unsigned char>(c))) {
            c = ' ';
        }
    }
    // Leading dots go before the words are counted, blanks between them too (". . x" is "x").
    std::string trimmed = trimmedWhitespaceAndNewlines(cleaned);
    while (!trimmed.empty() && trimmed.front() == '.') {
        // For dots alone find_first_not_of gives npos; the minimum turns it into the size, and the
        // rest is empty.
        const std::size_t firstKept = std::min(trimmed.find_first_not_of('.'), trimmed.size());
        trimmed = trimmedWhitespaceAndNewlines(std::string_view(trimmed).substr(firstKept));
    }
    std::string joined;
    std::size_t words = 0;
    std::size_t start = 0;
    while (start <= trimmed.size() && words < kVoiceNameWords) {
        std::size_t end = trimmed.find(' ', start);
        if (end == std::string::npos) {
            end = trimmed.size();
        }
        // Neighbouring blanks give an empty span that is not counted: "a/ b" becomes "a  b" and
        // then "a b".
        if (end > start) {
            if (!joined.empty()) {
                joined.push_back(' ');
            }
            joined.append(trimmed, start, end - start);
            ++words;
        }
        start = end + 1;
    }
    if (joined.empty()) {
        return "Voice";
    }
    return firstCharacters(joined, kVoiceNameCharacters);
}

} // namespace zav
