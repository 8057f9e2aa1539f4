#pragma once

#include "inference/WordPieceTokenizer.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A trained sentence model of the BERT family (such as all-MiniLM-L6-v2), run in this process on the
// CPU: WordPiece ids, the encoder's layers over the model's own weights (a safetensors file, single
// precision) and the mean (or class-token) pooling of the sentence-transformers layout, scaled to unit
// length. The folder holds what the model hub serves for such a model: config.json, vocab.txt,
// model.safetensors, and where present sentence_bert_config.json (the longest input),
// tokenizer_config.json (lower-casing) and 1_Pooling/config.json.
namespace zav {

class SentenceEncoder {
public:
    // Reads the model. Throws inference::ModelError with a sentence naming the file at fault when one is
    // missing, unreadable, damaged or of a kind this runtime does not run (another architecture,
    // activation, pooling or tensor type, weights of the wrong shape, a position table shorter than the
    // longest input).
    static SentenceEncoder load(const std::filesystem::path& folder);

    // The unit-length vector of `text`; all zeros only if the encoder's output was zero. Any thread, also
    // several at once; each call runs on the calling thread alone.
    std::vector<float> encode(std::string_view text) const;
    // The vectors of many texts at once, in their order: the tokens of all of them go through each dense
    // layer together (the weights streamed once for the batch), attention and pooling text by text. The
    // same vectors as one text at a time, to rounding.
    std::vector<std::vector<float>> encode(std::span<const std::string> texts) const;

    std::size_t dimension() const;
    // The longest input in tokens, class token and separator included.
    std::size_t maximumLength() const;
    const WordPieceTokenizer& tokenizer() const;
    // Changes when the model's configuration, vocabulary or weights' layout and size change.
    std::uint64_t fingerprint() const;
    // Bytes held for the weights.
    std::size_t weightBytes() const;

    SentenceEncoder(SentenceEncoder&&) noexcept;
    SentenceEncoder& operator=(SentenceEncoder&&) noexcept;
    ~SentenceEncoder();

private:
    struct Weights;
    explicit SentenceEncoder(std::unique_ptr<const Weights> weights);
    std::unique_ptr<const Weights> weights_;
};

} // namespace zav
