/*
 * Turns a text into the fixed-length id and mask arrays of a text model by byte-pair encoding. The
 * constructor loads the token ids and the merge ranks and compiles the splitting pattern; nothing
 * after it reads a file. encode runs the whole path: pretokenize splits the repaired text,
 * byteEncode maps each piece to printable symbols, bpe merges those symbols by rank, and id looks
 * up each resulting token. bpe remembers its results in a cache, which is the state that changes
 * between calls.
 */
#include "search/NativeCLAPTokenizer.h"

#include "platform/Failure.h"

// Must stand before the include: it makes the unsuffixed pcre2 names mean the 8-bit functions,
// which take UTF-8.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <fstream>
#include <limits>
#include <new>
#include <sstream>

namespace zav {
namespace {

// The pre-tokenizer pattern of the byte-level encoding: contractions, letter runs, digit runs and runs
// of other symbols (each with one optional leading blank), then whitespace.
constexpr std::string_view piecePattern =
    R"('s|'t|'re|'ve|'m|'ll|'d| ?\p{L}+| ?\p{N}+| ?[^\s\p{L}\p{N}]+|\s+(?!\S)|\s+)";

// Does not check the code point, so callers must pass a valid one; here these are U+FFFD and the
// symbols of the byte table. U+0120 becomes the bytes C4 A0.
void appendUtf8(std::string& text, char32_t code) {
    if (code < 0x80) {
        text.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        text.push_back(static_cast<char>(0xC0 | (code >> 6)));
        text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        text.push_back(static_cast<char>(0xE0 | (code >> 12)));
        text.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        text.push_back(static_cast<char>(0xF0 | (code >> 18)));
        text.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// The length of the well-formed UTF-8 character at the start of `text`, or 0 when it is ill-formed.
std::size_t characterLength(std::string_view text) {
    // The text must not be empty, since its first byte is read before any length is compared; both
    // callers loop only while something is left.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t lowest = 0;
    char32_t code = 0;
    if (lead < 0x80) {
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        // The lead ranges leave out C0 and C1, which could begin only overlong forms, and
        // everything from F5 up, which would exceed U+10FFFF.
        length = 2, lowest = 0x80, code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, lowest = 0x800, code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, lowest = 0x10000, code = lead & 0x07;
    } else {
        return 0;
    }
    // A character cut off by the end of the text is ill-formed; this test also keeps the loop
    // below inside the text.
    if (text.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return 0;
        }
        code = (code << 6) | (byte(i) & 0x3F);
    }
    // Catches what the lead byte alone cannot show: overlong forms (E0 80 80 decodes to 0, below
    // 0x800), surrogates (ED A0 80 is U+D800) and codes above U+10FFFF.
    if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return 0;
    }
    return length;
}

// `text` with every ill-formed byte replaced by U+FFFD.
std::string wellFormed(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    while (!text.empty()) {
        const std::size_t length = characterLength(text);
        if (length == 0) {
            // Just one byte is dropped before trying again, so a valid character after a broken
            // one survives. A lone E2 82 becomes two U+FFFD.
            appendUtf8(result, 0xFFFD);
            text.remove_prefix(1);
        } else {
            result.append(text.substr(0, length));
            text.remove_prefix(length);
        }
    }
    return result;
}

// An empty file gives an empty string, not an error; for "vocab.json" the JSON parse then refuses
// it.
std::string readVocabularyFile(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        throw Failure("The audio search vocabulary file \"" + file.filename().string() +
                      "\" cannot be read.");
    }
    std::ostringstream contents;
    contents << stream.rdbuf();
    if (stream.bad()) {
        throw Failure("The audio search vocabulary file \"" + file.filename().string() +
                      "\" cannot be read.");
    }
    return std::move(contents).str();
}

// Gives each byte a visible character of its own. Printable Latin-1 bytes stand for themselves,
// and the other 68 take U+0100 onwards in order of value: the blank, byte 32, is the 33rd of them
// and becomes U+0120. Vocabulary and merge rules are matched against these symbols, so the order
// must not change.
std::array<std::string, 256> makeByteTable() {
    std::array<std::string, 256> table;
    char32_t next = 256;
    for (unsigned value = 0; value < 256; ++value) {
        const bool printable =
            (value >= 33 && value <= 126) || (value >= 161 && value <= 172) || value >= 174;
        appendUtf8(table[value], printable ? static_cast<char32_t>(value) : next++);
    }
    return table;
}

} // namespace

// Defined here to keep pcre2 out of the header; the deleter frees the compiled pattern with the
// library's own function.
struct NativeCLAPTokenizer::Pattern {
    struct CodeDeleter {
        void operator()(pcre2_code* code) const { pcre2_code_free(code); }
    };
    std::unique_ptr<pcre2_code, CodeDeleter> code;
};

NativeCLAPTokenizer::NativeCLAPTokenizer(const std::filesystem::path& directory) {
    const std::string vocabularyText = readVocabularyFile(directory / "vocab.json");
    // The last argument turns exceptions off: a syntax error yields a discarded value, tested
    // below.
    const nlohmann::json vocabulary = nlohmann::json::parse(vocabularyText, nullptr, false);
    const std::string unreadable = "The audio search vocabulary \"vocab.json\" is damaged.";
    if (vocabulary.is_discarded() || !vocabulary.is_object()) {
        throw Failure(unreadable);
    }
    vocabulary_.reserve(vocabulary.size());
    for (const auto& [token, value] : vocabulary.items()) {
        // The range is tested on the 64-bit value, before the narrowing below could change it. A
        // number written as 3.0 is not an integer here and is refused.
        if (!value.is_number_integer() ||
            value.get<std::int64_t>() < std::numeric_limits<std::int32_t>::min() ||
            value.get<std::int64_t>() > std::numeric_limits<std::int32_t>::max()) {
            throw Failure(unreadable);
        }
        vocabulary_.emplace(token, static_cast<std::int32_t>(value.get<std::int64_t>()));
    }

    // A repeated rule keeps its first (lowest) rank; every kept line still counts towards the numbering.
    const std::string merges = readVocabularyFile(directory / "merges.txt");
    std::size_t number = 0;
    std::size_t start = 0;
    while (start < merges.size()) {
        // A last line without a line break runs to the end of the text; start then lies past the
        // end and the loop stops.
        std::size_t end = merges.find('\n', start);
        if (end == std::string::npos) {
            end = merges.size();
        }
        const std::string line = merges.substr(start, end - start);
        start = end + 1;
        if (line.empty() || line.front() == '#') {
            continue;
        }
        // The counter advances even when emplace finds the rule already present: the lines "a b",
        // "a b", "c d" give "a b" rank 0 and "c d" rank 2.
        ranks_.emplace(line, number++);
    }

    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    // PCRE2_UTF makes the pattern work on characters instead of bytes, and PCRE2_UCP extends \s
    // and \S to Unicode blanks.
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(piecePattern.data()), piecePattern.size(),
                                     PCRE2_UTF | PCRE2_UCP, &errorCode, &errorOffset, nullptr);
    if (code == nullptr) {
        throw Failure("The audio search tokenizer could not be prepared.");
    }
    pattern_ = std::make_unique<Pattern>();
    pattern_->code.reset(code);
}

// Defaulted here, where Pattern is complete. A moved-from tokenizer has no pattern, so pretokenize
// and encode must not be called on it.
NativeCLAPTokenizer::~NativeCLAPTokenizer() = default;
NativeCLAPTokenizer::NativeCLAPTokenizer(NativeCLAPTokenizer&&) noexcept = default;
NativeCLAPTokenizer& NativeCLAPTokenizer::operator=(NativeCLAPTokenizer&&) noexcept = default;

const std::array<std::string, 256>& NativeCLAPTokenizer::byteTable() {
    // Built on first use; the language guarantees that this happens once even when threads arrive
    // together.
    static const std::array<std::string, 256> table = makeByteTable();
    return table;
}

std::string NativeCLAPTokenizer::byteEncode(std::string_view piece) const {
    const auto& table = byteTable();
    std::string result;
    // Two bytes per input byte are enough, as the highest symbol in the table is U+0143.
    result.reserve(piece.size() * 2);
    for (const char byte : piece) {
        // char may be signed, so without the cast a byte from 0x80 up would give an index outside
        // the table.
        result += table[static_cast<unsigned char>(byte)];
    }
    return result;
}

std::optional<std::int32_t> NativeCLAPTokenizer::id(const std::string& token) const {
    const auto found = vocabulary_.find(token);
    if (found == vocabulary_.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::vector<std::string> NativeCLAPTokenizer::pretokenize(std::string_view text) const {
    // Matching below skips the library's UTF-8 check, which is allowed only for well-formed text,
    // so this repair must come first.
    const std::string subject = wellFormed(text);
    std::vector<std::string> pieces;
    struct MatchDataDeleter {
        void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
    };
    const std::unique_ptr<pcre2_match_data, MatchDataDeleter> match(
        pcre2_match_data_create_from_pattern(pattern_->code.get(), nullptr));
    if (!match) {
        throw std::bad_alloc();
    }
    // Each match begins the search for the next. In "a  b", with two blanks, \s+(?!\S) gives back
    // the second one, so the pieces are "a", " " and " b".
    PCRE2_SIZE offset = 0;
    while (offset < subject.size()) {
        const int found = pcre2_match(pattern_->code.get(), reinterpret_cast<PCRE2_SPTR>(subject.data()),
                                      subject.size(), offset, PCRE2_NO_UTF_CHECK, match.get(), nullptr);
        if (found < 0) {
            break;
        }
        const PCRE2_SIZE* range = pcre2_get_ovector_pointer(match.get());
        if (range[1] <= range[0]) {
            // Every alternative takes at least one character; an empty match would never advance.
            break;
        }
        pieces.emplace_back(subject.substr(range[0], range[1] - range[0]));
        offset = range[1];
    }
    return pieces;
}

// Starts from single characters and, round by round, joins the adjacent pair with the lowest rank
// until no rule fits. The word must already be byte-mapped, because the merge rules are written in
// those symbols.
std::vector<std::string> NativeCLAPTokenizer::bpe(const std::string& word) {
    if (const auto cached = cache_.find(word); cached != cache_.end()) {
        return cached->second;
    }
    std::vector<std::string> symbols;
    for (std::string_view rest = word; !rest.empty();) {
        // An ill-formed byte has length 0; taking at least one byte keeps the loop moving.
        const std::size_t length = std::max<std::size_t>(1, characterLength(rest));
        symbols.emplace_back(rest.substr(0, length));
        rest.remove_prefix(length);
    }
    std::string key;
    while (symbols.size() >= 2) {
        // The largest value stands for "no rule found" and ends the merging below.
        std::size_t bestRank = std::numeric_limits<std::size_t>::max();
        std::size_t best = 0;
        for (std::size_t i = 0; i + 1 < symbols.size(); ++i) {
            key.assign(symbols[i]).append(" ").append(symbols[i + 1]);
            const auto found = ranks_.find(key);
            if (found != ranks_.end() && found->second < bestRank) {
                bestRank = found->second;
                best = i;
            }
        }
        if (bestRank == std::numeric_limits<std::size_t>::max()) {
            break;
        }
        const std::string left = symbols[best];
        const std::string right = symbols[best + 1];
        std::vector<std::string> merged;
        merged.reserve(symbols.size());
        // Joins every occurrence of the chosen pair in one pass, from left to right without
        // overlap: with the rule "a a", the symbols a, a, a become aa, a.
        for (std::size_t i = 0; i < symbols.size();) {
            if (i + 1 < symbols.size() && symbols[i] == left && symbols[i + 1] == right) {
                merged.push_back(left + right);
                i += 2;
            } else {
                merged.push_back(std::move(symbols[i]));
                i += 1;
            }
        }
        symbols = std::move(merged);
    }
    // Once the cache is full, new words are still computed and returned, just not remembered.
    if (cache_.size() < cacheCapacity) {
        cache_.emplace(word, symbols);
    }
    return symbols;
}

std::pair<std::vector<std::int32_t>, std::vector<std::int32_t>>
NativeCLAPTokenizer::encode(std::string_view text) {
    std::vector<std::int32_t> ids{startID};
    for (const std::string& piece : pretokenize(text)) {
        for (const std::string& token : bpe(byteEncode(piece))) {
            ids.push_back(id(token).value_or(unknownID));
        }
        // ids also holds the start id, so more than 75 entries means 75 text tokens are there and
        // later pieces would be cut off anyway.
        if (ids.size() > maximumTextTokens) {
            break;
        }
    }
    // The last piece may have overshot. Cutting to 76 entries leaves room for the end id, which is
    // therefore present in long texts too.
    if (ids.size() > sequenceLength - 1) {
        ids.resize(sequenceLength - 1);
    }
    ids.push_back(endID);
    std::vector<std::int32_t> mask(sequenceLength, 0);
    // The mask is filled before the padding, while the size of ids still counts real entries. Two
    // text tokens give four ones and 73 zeros; an empty text gives two ones, for the start and end
    // ids.
    std::fill(mask.begin(), mask.begin() + static_cast<std::ptrdiff_t>(ids.size()), 1);
    ids.resize(sequenceLength, padID);
    return {std::move(ids), std::move(mask)};
}

} // namespace zav
