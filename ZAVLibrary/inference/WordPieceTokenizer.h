#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The WordPiece tokenizer of BERT-family text models, read from the model's own vocabulary file (one
// token a line, its id the line number from 0). A text is cleaned (control characters dropped, every
// white space a blank), ideographs set apart, accents stripped (NFD without the non-spacing marks) and
// lower-cased, split at blanks and punctuation, and each word cut into the longest vocabulary pieces
// from its start ("##" before the pieces inside a word); a word with a part no piece covers, or of more
// than 100 characters, is the unknown token. The special tokens ("[PAD]", "[UNK]", "[CLS]", "[SEP]",
// "[MASK]", those the vocabulary holds) written literally in a text are kept whole, as they stand (case
// and all), wherever they stand, before any of this, as the reference tokenizer keeps them. The ids begin
// with the class token and end with the separator, cut so that they fit `maximumLength`.
namespace zav {

class WordPieceTokenizer {
public:
    // Loads `vocab.txt`. Throws inference::ModelError with a sentence naming the file when it cannot be read, or lacks
    // one of the special tokens "[CLS]", "[SEP]" and "[UNK]".
    static WordPieceTokenizer load(const std::filesystem::path& vocabularyFile, bool lowerCase = true);

    // The ids of `text` (UTF-8; invalid bytes count as U+FFFD, which cleaning drops), class token and
    // separator included, at most `maximumLength` of them (at least 2). Any thread.
    std::vector<std::int32_t> encode(std::string_view text, std::size_t maximumLength) const;

    // The pieces `encode` would give, without the special tokens and without the cut.
    std::vector<std::string> pieces(std::string_view text) const;

    std::size_t vocabularySize() const { return tokens_.size(); }
    std::int32_t classToken() const { return classToken_; }
    std::int32_t separatorToken() const { return separatorToken_; }

private:
    WordPieceTokenizer() = default;
    std::vector<std::u32string> words(std::string_view text) const;
    // The ids of `text` in order: the special tokens written in it, and the pieces of the text between;
    // stops once `limit` ids are there.
    void appendIds(std::string_view text, std::vector<std::int32_t>& ids, std::size_t limit) const;
    void appendWordPieces(const std::u32string& word, std::vector<std::int32_t>& ids) const;
    std::optional<std::int32_t> find(std::string_view piece) const;

    std::vector<std::string> tokens_;
    std::unordered_map<std::string, std::int32_t> ids_;
    std::vector<std::pair<std::string, std::int32_t>> specialTokens_;
    std::int32_t classToken_ = 0;
    std::int32_t separatorToken_ = 0;
    std::int32_t unknownToken_ = 0;
    bool lowerCase_ = true;
};

} // namespace zav
