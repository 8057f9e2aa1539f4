#pragma once

#include "inference/DenseLayer.h"
#include "inference/HalfPrecision.h"
#include "inference/LayerNorm.h"
#include "inference/Safetensors.h"
#include "inference/Tensor.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace zav::inference {

// The shape of a BERT-family encoder, from its config.json.
struct BertConfig {
    std::string modelType; // "bert" or "roberta"
    std::size_t hidden = 0;
    std::size_t heads = 0;
    std::size_t layers = 0;
    std::size_t intermediate = 0;
    std::size_t positions = 0;   // rows of the position table
    std::size_t positionOffset = 0; // the first token's position row (RoBERTa counts from its padding id + 1)
    float epsilon = 1e-12f;

    // Reads config.json: model_type "bert" (or "roberta", whose positions start after its padding id),
    // the gelu activation, absolute positions and the sizes. Throws ModelError naming the file when the
    // model is of another kind or a size is missing or inconsistent.
    static BertConfig read(const std::filesystem::path& configFile);
};

// The encoder of a BERT-family model over its own weights: embeddings (word, position and the first
// segment's type) and their norm, then the layers (self-attention with a fused query-key-value
// projection, its output and norm, the GELU intermediate, the output and its norm). Tokens of a batch of
// sequences are stacked for every dense layer; attention runs per sequence.
class BertEncoder {
public:
    // The weights of `file` for `config`, named as the model hub serves them ("embeddings.…",
    // "encoder.layer.N.…", with or without a "bert.", "roberta." or "text_model." prefix), for a vocabulary of
    // `vocabulary` tokens. In half precision the layers' dense weights and the word table are kept as
    // binary16 (the norms, positions and biases stay single). Throws ModelError naming the file when a
    // tensor is missing or of another shape.
    static BertEncoder load(const SafetensorsFile& file, const BertConfig& config, std::size_t vocabulary,
                            Precision precision = Precision::single);

    // The last layer's states of every token, the sequences stacked [Σ lengths × hidden]. Ids must be
    // below the vocabulary and a sequence at most the positions (less the offset) long: otherwise
    // std::out_of_range, before anything is read. Any thread; the call runs on its caller's thread.
    Tensor encode(std::span<const std::vector<std::int32_t>> sequences) const;

    const BertConfig& config() const { return config_; }
    std::size_t vocabulary() const { return vocabulary_; }
    // The longest sequence the position table covers.
    std::size_t longestSequence() const { return config_.positions - config_.positionOffset; }
    // Bytes held for the weights.
    std::size_t bytes() const;

private:
    struct Layer {
        DenseLayer queryKeyValue; // the three projections stacked: [3 × hidden, hidden]
        DenseLayer attentionOutput;
        LayerNorm attentionNorm;
        DenseLayer intermediate;
        DenseLayer output;
        LayerNorm outputNorm;
    };

    BertConfig config_;
    std::size_t vocabulary_ = 0;
    Tensor wordEmbeddings_;     // [vocabulary × hidden], or
    HalfBuffer wordHalves_;     // the same in half precision, widened row by row as a text reads it
    Tensor positionEmbeddings_; // [positions × hidden]
    Tensor typeEmbedding_;      // [hidden], the first segment's
    LayerNorm embeddingNorm_;
    std::vector<Layer> layers_;
};

} // namespace zav::inference
