/*
 * Turns UTF-8 text into vocabulary ids, with ICU supplying character classes, decomposition and
 * lower-casing. `load` builds the tokenizer and fills its tables; the methods after it are const
 * and just read them. `encode` and `pieces` both run through `appendIds`, which cuts the raw text
 * at the special tokens, hands each stretch between them to `words`, and passes each word on to
 * `appendWordPieces`. Characters travel as UTF-32 from the decoding on and go back to UTF-8 for
 * the lookup in the vocabulary.
 */
#include "inference/WordPieceTokenizer.h"

#include "inference/ModelError.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <fstream>
#include <limits>

namespace zav {
namespace {

constexpr std::size_t kLongestWord = 100; // characters; a longer word is the unknown token
constexpr char32_t kReplacement = 0xFFFD;

// Decodes UTF-8; every byte that does not start a well-formed sequence becomes U+FFFD.
std::u32string decodeUTF8(std::string_view text) {
    std::u32string result;
    result.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t value = 0;
        // The least value that needs a sequence of this length, which rules out overlong forms: C0
        // 80 decodes to 0, below 0x80, so each of the two bytes becomes U+FFFD.
        char32_t smallest = 0;
        if (lead < 0x80) {
            result.push_back(lead);
            ++i;
            continue;
        }
        if ((lead & 0xE0) == 0xC0) {
            length = 2, value = lead & 0x1F, smallest = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, value = lead & 0x0F, smallest = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, value = lead & 0x07, smallest = 0x10000;
        }
        // A length of 0 means a stray continuation byte or an impossible lead. A sequence cut off
        // by the end of the text fails here too, which keeps the reads of `text[i + k]` in range.
        bool valid = length != 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            value = (value << 6) | (next & 0x3F);
        }
        if (valid && value >= smallest && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF)) {
            result.push_back(value);
            i += length;
        } else {
            result.push_back(kReplacement);
            // One byte is skipped, not the length the lead announced, so a good character after a
            // broken sequence survives: E2 82 41 gives U+FFFD, U+FFFD and "A".
            ++i;
        }
    }
    return result;
}

// The inverse of `decodeUTF8` for the characters it lets through; it checks nothing itself. U+00E9
// takes the second branch and gives C3 A9.
void appendUTF8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

bool isWhiteSpace(char32_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || u_isUWhiteSpace(static_cast<UChar32>(c));
}

// Control and other invisible characters that cleaning drops (tab, newline and return are white space).
bool isControl(char32_t c) {
    if (c == '\t' || c == '\n' || c == '\r') {
        return false;
    }
    // Format characters such as U+200D vanish without leaving a blank, so the letters on both
    // sides join into one word. Which characters count as unassigned depends on the Unicode data
    // of the ICU in use.
    switch (u_charType(static_cast<UChar32>(c))) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
        return true;
    default:
        return false;
    }
}

// The ASCII ranges come first because they hold characters that Unicode classes as symbols, such
// as "$", "+", "^" and "`", which must split words as well.
bool isPunctuation(char32_t c) {
    if ((c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 126)) {
        return true;
    }
    switch (u_charType(static_cast<UChar32>(c))) {
    case U_CONNECTOR_PUNCTUATION:
    case U_DASH_PUNCTUATION:
    case U_START_PUNCTUATION:
    case U_END_PUNCTUATION:
    case U_INITIAL_PUNCTUATION:
    case U_FINAL_PUNCTUATION:
    case U_OTHER_PUNCTUATION:
        return true;
    default:
        return false;
    }
}

// Kana and Hangul lie outside these ranges, so they stay joined into words like the letters of an
// alphabet.
bool isIdeograph(char32_t c) {
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x20000 && c <= 0x2A6DF) ||
           (c >= 0x2A700 && c <= 0x2B73F) || (c >= 0x2B740 && c <= 0x2B81F) || (c >= 0x2B920 && c <= 0x2CEAF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x2F800 && c <= 0x2FA1F);
}

std::u32string toUTF32(const icu::UnicodeString& text) {
    std::u32string result;
    result.reserve(static_cast<std::size_t>(text.length()));
    // `length()` counts UTF-16 units, so a character beyond U+FFFF advances the index by two; the
    // reserved size is an upper bound.
    for (int32_t i = 0; i < text.length();) {
        const UChar32 c = text.char32At(i);
        result.push_back(static_cast<char32_t>(c));
        i += U16_LENGTH(c);
    }
    return result;
}

icu::UnicodeString toUnicodeString(const std::u32string& text) {
    icu::UnicodeString result;
    for (const char32_t c : text) {
        result.append(static_cast<UChar32>(c));
    }
    return result;
}

// Accents stripped (canonical decomposition without the non-spacing marks), then each character
// lower-cased on its own (no context rules such as the Greek final sigma).
std::u32string foldWord(const std::u32string& word, bool lowerCase) {
    // One flag governs both steps: without lower-casing the accents stay too.
    if (!lowerCase) {
        return word;
    }
    // A failure of ICU is not reported: the word then goes on undecomposed, so a precomposed
    // letter keeps its accent but is still lower-cased.
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* decomposition = icu::Normalizer2::getNFDInstance(status);
    std::u32string decomposed = word;
    if (U_SUCCESS(status) && decomposition != nullptr) {
        const icu::UnicodeString normalized = decomposition->normalize(toUnicodeString(word), status);
        if (U_SUCCESS(status)) {
            decomposed = toUTF32(normalized);
        }
    }
    std::u32string result;
    result.reserve(decomposed.size());
    for (const char32_t c : decomposed) {
        // "É" (U+00C9) arrives here as "E" and U+0301; the mark is dropped and the "E" becomes
        // "e".
        if (u_charType(static_cast<UChar32>(c)) == U_NON_SPACING_MARK) {
            continue;
        }
        if (c < 0x80) {
            result.push_back(c >= 'A' && c <= 'Z' ? c + 32 : c);
            continue;
        }
        // The root locale keeps the result independent of the user's language. Lower-casing a
        // string may yield more than one character, hence the append of a whole string.
        icu::UnicodeString one(static_cast<UChar32>(c));
        one.toLower(icu::Locale::getRoot());
        const std::u32string lowered = toUTF32(one);
        result.append(lowered);
    }
    return result;
}

} // namespace

WordPieceTokenizer WordPieceTokenizer::load(const std::filesystem::path& vocabularyFile, bool lowerCase) {
    std::ifstream in(vocabularyFile, std::ios::binary);
    if (!in) {
        throw inference::ModelError("The vocabulary file " + vocabularyFile.string() + " could not be read.");
    }
    WordPieceTokenizer tokenizer;
    tokenizer.lowerCase_ = lowerCase;
    std::string line;
    while (std::getline(in, line)) {
        // The file is read in binary mode, so a line ending of CR LF leaves the return in the
        // line; with it no lookup would match.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // Blank and repeated lines take an id as well, since the ids must stay equal to the line
        // numbers.
        const auto id = static_cast<std::int32_t>(tokenizer.tokens_.size());
        tokenizer.ids_.emplace(line, id); // the first line of a repeated token keeps it
        tokenizer.tokens_.push_back(std::move(line));
    }
    // The loop ends in the same way at the end of the file and on a read error; this keeps a
    // vocabulary read in part from being accepted.
    if (in.bad()) {
        throw inference::ModelError("The vocabulary file " + vocabularyFile.string() + " could not be read.");
    }
    const auto special = [&](std::string_view token) {
        const auto found = tokenizer.find(token);
        if (!found) {
            throw inference::ModelError("The vocabulary file " + vocabularyFile.string() + " lacks the token " +
                          std::string(token) + ".");
        }
        return *found;
    };
    tokenizer.classToken_ = special("[CLS]");
    tokenizer.separatorToken_ = special("[SEP]");
    tokenizer.unknownToken_ = special("[UNK]");
    // `appendIds` searches a text for the tokens in this list. "[PAD]" and "[MASK]" may be absent
    // from the vocabulary and are then treated as ordinary text.
    for (const char* token : {"[PAD]", "[UNK]", "[CLS]", "[SEP]", "[MASK]"}) {
        if (const auto id = tokenizer.find(token)) {
            tokenizer.specialTokens_.emplace_back(token, *id);
        }
    }
    return tokenizer;
}

std::optional<std::int32_t> WordPieceTokenizer::find(std::string_view piece) const {
    const auto found = ids_.find(std::string(piece));
    if (found == ids_.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::vector<std::u32string> WordPieceTokenizer::words(std::string_view text) const {
    std::u32string cleaned;
    for (const char32_t c : decodeUTF8(text)) {
        // The control test precedes the white space test, so white space that is also a control
        // character, such as U+000B, is dropped and does not split a word. Tab, newline and return
        // are exempt in `isControl`.
        if (c == 0 || c == kReplacement || isControl(c)) {
            continue;
        }
        if (isWhiteSpace(c)) {
            cleaned.push_back(' ');
        } else if (isIdeograph(c)) {
            // The blanks make each ideograph a word of its own, even between letters or other
            // ideographs.
            cleaned.push_back(' ');
            cleaned.push_back(c);
            cleaned.push_back(' ');
        } else {
            cleaned.push_back(c);
        }
    }
    // Folding before the split: a decomposition never yields white space or punctuation from a letter.
    std::vector<std::u32string> result;
    std::u32string current;
    const auto finish = [&] {
        if (!current.empty()) {
            result.push_back(std::move(current));
            // A moved-from string has an unspecified content, so it is emptied before the next
            // word is gathered.
            current.clear();
        }
    };
    for (const char32_t c : foldWord(cleaned, lowerCase_)) {
        if (isWhiteSpace(c)) {
            finish();
        } else if (isPunctuation(c)) {
            finish();
            // Punctuation ends the word before it and is kept as a word of one character: "don't"
            // gives "don", "'" and "t".
            result.push_back(std::u32string(1, c));
        } else {
            current.push_back(c);
        }
    }
    // The last word has no blank after it to end it.
    finish();
    return result;
}

void WordPieceTokenizer::appendWordPieces(const std::u32string& word, std::vector<std::int32_t>& ids) const {
    // The length is that of the folded word in code points, after the accents are gone: 100 still
    // pass, 101 do not.
    if (word.size() > kLongestWord) {
        ids.push_back(unknownToken_);
        return;
    }
    // Gathered apart from `ids`, so that a word that fails halfway leaves one unknown token and
    // none of its first pieces.
    std::vector<std::int32_t> pieces;
    std::size_t start = 0;
    std::string candidate;
    while (start < word.size()) {
        std::optional<std::int32_t> found;
        std::size_t end = word.size();
        // Tries the longest remaining stretch first and shortens it from the end. With "un" and
        // "##able" as the matching pieces, "unable" shrinks to "un" at `end` 2, then matches
        // "##able" whole. A match has at least one character, so `start` moves on each round.
        for (; end > start; --end) {
            candidate.assign(start > 0 ? "##" : "");
            for (std::size_t k = start; k < end; ++k) {
                appendUTF8(candidate, word[k]);
            }
            if ((found = find(candidate))) {
                break;
            }
        }
        if (!found) {
            ids.push_back(unknownToken_);
            return;
        }
        pieces.push_back(*found);
        start = end;
    }
    ids.insert(ids.end(), pieces.begin(), pieces.end());
}

void WordPieceTokenizer::appendIds(std::string_view text, std::vector<std::int32_t>& ids, std::size_t limit) const {
    std::size_t start = 0;
    // `start` equals the size of the text when a special token ends it; `substr` still accepts
    // that position and gives an empty stretch, and the loop then returns.
    while (start <= text.size() && ids.size() < limit) {
        // The next special token written in the text (the longest of those starting there).
        std::size_t next = std::string_view::npos;
        const std::pair<std::string, std::int32_t>* special = nullptr;
        // The search runs on the raw text, before folding would change the case or the brackets
        // would be split off. In "a[SEP]b" it finds position 1, so "a" is cut into pieces first,
        // then the token is added, and the next round starts at 6.
        for (const auto& candidate : specialTokens_) {
            const std::size_t at = text.find(candidate.first, start);
            if (at != std::string_view::npos &&
                (special == nullptr || at < next || (at == next && candidate.first.size() > special->first.size()))) {
                next = at;
                special = &candidate;
            }
        }
        const std::string_view plain =
            text.substr(start, next == std::string_view::npos ? std::string_view::npos : next - start);
        for (const std::u32string& word : words(plain)) {
            // A word is added whole, so `ids` may run past the limit by some of its pieces;
            // `encode` cuts them off.
            appendWordPieces(word, ids);
            if (ids.size() >= limit) {
                return;
            }
        }
        if (special == nullptr) {
            return;
        }
        ids.push_back(special->second);
        start = next + special->first.size();
    }
}

std::vector<std::int32_t> WordPieceTokenizer::encode(std::string_view text, std::size_t maximumLength) const {
    std::vector<std::int32_t> ids{classToken_};
    // Leaves room for the separator: a maximum of 8 gives 7, the class token and up to 6 ids of
    // text. A maximum of 0 or 1 counts as 2 and gives just the class token and the separator.
    const std::size_t limit = std::max<std::size_t>(maximumLength, 2) - 1;
    appendIds(text, ids, limit);
    if (ids.size() > limit) {
        // The cut may fall between two pieces of one word.
        ids.resize(limit);
    }
    ids.push_back(separatorToken_);
    return ids;
}

std::vector<std::string> WordPieceTokenizer::pieces(std::string_view text) const {
    std::vector<std::int32_t> ids;
    appendIds(text, ids, std::numeric_limits<std::size_t>::max());
    std::vector<std::string> result;
    result.reserve(ids.size());
    for (const std::int32_t id : ids) {
        // An id is a line number of the vocabulary and so a valid index here. A word without
        // matching pieces shows as "[UNK]", and special tokens written in the text appear as well;
        // just the enclosing class token and separator are left out.
        result.push_back(tokens_[static_cast<std::size_t>(id)]);
    }
    return result;
}

} // namespace zav
