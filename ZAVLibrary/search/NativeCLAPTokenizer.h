#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zav {

// The text tokenizer of the sound-search text model: byte-level byte-pair encoding (the GPT-2 byte table
// and pre-tokenizer pattern) over the model folder's "vocab.json" and "merges.txt". Turns a description
// into the 77 token ids and the 77-value attention mask the text model takes as "ids" and "mask".
//
// Not thread-safe: `encode` and `bpe` fill the word cache. Use one tokenizer from one executor.
class NativeCLAPTokenizer {
public:
    static constexpr std::int32_t startID = 0;
    static constexpr std::int32_t padID = 1;
    static constexpr std::int32_t endID = 2;
    static constexpr std::int32_t unknownID = 3;
    static constexpr std::size_t sequenceLength = 77;
    static constexpr std::size_t maximumTextTokens = 75;
    static constexpr std::size_t cacheCapacity = 4096;

    // Reads "vocab.json" (a JSON object from token text to integer id) and "merges.txt" (one merge rule
    // "left right" per line, lowest rank first; empty lines and lines beginning with "#" are skipped)
    // from `directory`. Throws Failure when a file cannot be read or "vocab.json" is not such an object.
    explicit NativeCLAPTokenizer(const std::filesystem::path& directory);
    ~NativeCLAPTokenizer();
    NativeCLAPTokenizer(NativeCLAPTokenizer&&) noexcept;
    NativeCLAPTokenizer& operator=(NativeCLAPTokenizer&&) noexcept;

    // The ids and the mask, 77 values each: the start id, at most 75 text token ids (3 for a token the
    // vocabulary lacks), the end id, then padding ids with mask 0. The text is used as it stands (no
    // case folding); ill-formed UTF-8 is read as U+FFFD. Never fails.
    std::pair<std::vector<std::int32_t>, std::vector<std::int32_t>> encode(std::string_view text);

    // The tokens of one pre-tokenized, byte-mapped word (see `byteEncode`), from the merge rules. Uses
    // and fills the word cache (at most 4,096 words, never evicted).
    std::vector<std::string> bpe(const std::string& word);

    // The byte-mapped form of `piece`: each UTF-8 byte replaced by its one-character symbol of the byte
    // table, joined (as UTF-8).
    std::string byteEncode(std::string_view piece) const;

    // The symbol that stands for each byte value, as UTF-8.
    static const std::array<std::string, 256>& byteTable();

    // The pieces the pre-tokenizer pattern splits `text` into, in order.
    std::vector<std::string> pretokenize(std::string_view text) const;

    // The vocabulary id of `token`, or none.
    std::optional<std::int32_t> id(const std::string& token) const;

    std::size_t cachedWordCount() const { return cache_.size(); }

private:
    struct Pattern;
    std::unordered_map<std::string, std::int32_t> vocabulary_;
    std::unordered_map<std::string, std::size_t> ranks_;
    std::unique_ptr<Pattern> pattern_;
    std::unordered_map<std::string, std::vector<std::string>> cache_;
};

} // namespace zav
