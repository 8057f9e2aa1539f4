/*
 * Loads a sentence model from its folder and turns texts into unit-length vectors. load settles
 * the longest input, the casing and the pooling from the configuration files, then reads the
 * vocabulary and the weights and mixes a fingerprint along the way. The result is held in one
 * Weights object that is const from then on, so encode changes no member of it. encode runs the
 * token ids of all texts through the encoder together, then pools and scales the rows of each text
 * on its own.
 */
#include "inference/SentenceEncoder.h"

#include "inference/BertEncoder.h"
#include "inference/ModelError.h"
#include "inference/ModelFiles.h"
#include "inference/Pooling.h"
#include "inference/Safetensors.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace zav {
namespace {

using inference::ModelError;

constexpr std::uint64_t kFnvOffset = 0xCBF29CE484222325ull;

// FNV-1a: each byte is mixed in before the multiplication. The running hash is a parameter, so
// calls can be chained, and their order affects the result.
std::uint64_t fingerprintBytes(std::string_view bytes, std::uint64_t hash) {
    // Read as unsigned char: a negative char would be sign-extended and flip the upper bits of the
    // hash too.
    for (const unsigned char c : bytes) {
        hash ^= c;
        hash *= 0x100000001B3ull;
    }
    return hash;
}

enum class Pooling { mean, classToken };

} // namespace

struct SentenceEncoder::Weights {
    Weights(WordPieceTokenizer vocabulary, inference::BertEncoder model)
        : tokenizer(std::move(vocabulary))
        , encoder(std::move(model)) {}

    WordPieceTokenizer tokenizer;
    inference::BertEncoder encoder;
    std::size_t maximumLength = 0;
    Pooling pooling = Pooling::mean;
    std::uint64_t fingerprint = kFnvOffset;
};

SentenceEncoder SentenceEncoder::load(const std::filesystem::path& folder) {
    const std::filesystem::path configFile = folder / "config.json";
    const inference::BertConfig config = inference::BertConfig::read(configFile);
    const auto unsupported = [&](const std::string& what) {
        return ModelError("The model in " + folder.string() + " is of a kind this program does not run (" + what +
                          ").");
    };
    // RoBERTa reads byte-pair pieces, not a WordPiece vocabulary.
    if (config.modelType != "bert") {
        throw unsupported("model type " + config.modelType);
    }

    // The optional files can only shorten this, since a token past the position table would have
    // no position.
    std::size_t maximumLength = config.positions;
    bool lowerCase = true;
    if (const auto tokenizerConfig = inference::readOptionalModelJSON(folder / "tokenizer_config.json");
        tokenizerConfig && tokenizerConfig->is_object()) {
        if (const auto lower = tokenizerConfig->find("do_lower_case");
            lower != tokenizerConfig->end() && lower->is_boolean()) {
            lowerCase = lower->get<bool>();
        }
        // JSON keeps a whole number too large for 64 bits as floating point, so such a value is
        // ignored and the limit stays.
        if (const auto longest = tokenizerConfig->find("model_max_length");
            longest != tokenizerConfig->end() && longest->is_number_integer() && longest->get<std::int64_t>() > 0) {
            maximumLength = std::min<std::size_t>(maximumLength, longest->get<std::size_t>());
        }
    }
    if (const auto sentenceConfig = inference::readOptionalModelJSON(folder / "sentence_bert_config.json");
        sentenceConfig && sentenceConfig->is_object()) {
        // When present this replaces the tokenizer's limit and is not combined with it: 512
        // positions, model_max_length 128 and max_seq_length 256 give 256. A value of 1 or less is
        // ignored.
        if (const auto longest = sentenceConfig->find("max_seq_length");
            longest != sentenceConfig->end() && longest->is_number_integer() && longest->get<std::int64_t>() > 1) {
            maximumLength = std::min<std::size_t>(config.positions, longest->get<std::size_t>());
        }
    }
    // Every input holds the class token and the separator: a table of fewer positions would be read past.
    if (std::max<std::size_t>(maximumLength, 2) > config.positions) {
        throw inference::damagedModelFile(configFile.string(),
                                          "its position table of " + std::to_string(config.positions) +
                                              " is shorter than the longest input of " +
                                              std::to_string(std::max<std::size_t>(maximumLength, 2)) + " tokens");
    }
    Pooling pooling = Pooling::mean;
    if (const auto poolingConfig = inference::readOptionalModelJSON(folder / "1_Pooling" / "config.json");
        poolingConfig && poolingConfig->is_object()) {
        // A key that is missing or not a boolean takes the fallback.
        const auto flag = [&](const char* key, bool otherwise) {
            const auto found = poolingConfig->find(key);
            return found != poolingConfig->end() && found->is_boolean() ? found->get<bool>() : otherwise;
        };
        // The class token wins when both flags are set. With neither flag in the file the mean is
        // used; only an explicit false for the mean, without the class token, is refused.
        if (flag("pooling_mode_cls_token", false)) {
            pooling = Pooling::classToken;
        } else if (!flag("pooling_mode_mean_tokens", true)) {
            throw unsupported("pooling other than the mean or the class token");
        }
    }

    const std::filesystem::path vocabularyFile = folder / "vocab.txt";
    WordPieceTokenizer tokenizer = WordPieceTokenizer::load(vocabularyFile, lowerCase);
    std::uint64_t fingerprint = kFnvOffset;
    // Hashes the raw bytes, so even a change of spacing in the configuration gives another
    // fingerprint.
    fingerprint = fingerprintBytes(inference::readModelText(configFile), fingerprint);
    fingerprint = fingerprintBytes(inference::readModelText(vocabularyFile), fingerprint);
    // The settings taken from the optional files enter as their outcome, such as "256lm" for 256
    // tokens, lower case and mean. Edits to those files that leave the outcome alone keep the
    // fingerprint.
    fingerprint = fingerprintBytes(std::to_string(maximumLength) + (lowerCase ? "l" : "c") +
                                       (pooling == Pooling::mean ? "m" : "c"),
                                   fingerprint);

    // Local to this call: the mapping goes when load returns, so a view taken from it must not be
    // kept beyond that.
    const inference::SafetensorsFile weightsFile = inference::SafetensorsFile::open(folder / "model.safetensors");
    // Only the header and the file size are hashed, which spares a pass over the weights. New
    // values in the same layout and size leave the fingerprint as it was.
    fingerprint = fingerprintBytes(weightsFile.header(),
                                   fingerprintBytes(std::to_string(weightsFile.fileSize()), fingerprint));
    // Must come before the tokenizer is moved into Weights, as it asks for the vocabulary size.
    inference::BertEncoder encoder = inference::BertEncoder::load(weightsFile, config, tokenizer.vocabularySize());
    auto weights = std::make_unique<Weights>(std::move(tokenizer), std::move(encoder));
    weights->maximumLength = maximumLength;
    weights->pooling = pooling;
    weights->fingerprint = fingerprint;
    return SentenceEncoder(std::move(weights));
}

SentenceEncoder::SentenceEncoder(std::unique_ptr<const Weights> weights)
    : weights_(std::move(weights)) {}
SentenceEncoder::SentenceEncoder(SentenceEncoder&&) noexcept = default;
SentenceEncoder& SentenceEncoder::operator=(SentenceEncoder&&) noexcept = default;
SentenceEncoder::~SentenceEncoder() = default;

std::size_t SentenceEncoder::dimension() const {
    return weights_->encoder.config().hidden;
}
std::size_t SentenceEncoder::maximumLength() const {
    return weights_->maximumLength;
}
const WordPieceTokenizer& SentenceEncoder::tokenizer() const {
    return weights_->tokenizer;
}
std::uint64_t SentenceEncoder::fingerprint() const {
    return weights_->fingerprint;
}
std::size_t SentenceEncoder::weightBytes() const {
    return weights_->encoder.bytes();
}

std::vector<float> SentenceEncoder::encode(std::string_view text) const {
    const std::string one(text);
    // A batch of one, so both overloads share a single path. The span points at the local string,
    // which outlives the call.
    return std::move(encode(std::span<const std::string>(&one, 1)).front());
}

std::vector<std::vector<float>> SentenceEncoder::encode(std::span<const std::string> texts) const {
    const Weights& w = *weights_;
    std::vector<std::vector<std::int32_t>> ids;
    ids.reserve(texts.size());
    for (const std::string& text : texts) {
        ids.push_back(w.tokenizer.encode(text, w.maximumLength));
    }
    // One row of h floats per token, with the texts' rows joined end to end and no padding between
    // them.
    const inference::Tensor states = w.encoder.encode(ids);
    const std::size_t h = dimension();
    std::vector<std::vector<float>> vectors;
    vectors.reserve(texts.size());
    std::size_t first = 0;
    for (const std::vector<std::int32_t>& sequence : ids) {
        std::vector<float> pooled(h, 0.0f);
        // For texts of 5 and 7 tokens the second starts at row 5, which is float 5 * h.
        const float* rows = states.data() + first * h;
        if (w.pooling == Pooling::classToken) {
            // The class token is the first of its text, so its state is the first row.
            std::memcpy(pooled.data(), rows, h * sizeof(float));
        } else {
            inference::meanPool(rows, sequence.size(), h, pooled.data());
        }
        // With vectors of unit length a plain dot product is their cosine similarity.
        inference::normalizeToUnitLength(pooled.data(), h);
        vectors.push_back(std::move(pooled));
        // Has to advance by the token count of this very text, or each later text would be pooled
        // from its neighbour's rows.
        first += sequence.size();
    }
    return vectors;
}

} // namespace zav
