/*
 * Loads a BERT-family encoder and runs batches of token ids through it. The configuration is read
 * and checked first, because its sizes decide the tensor shapes asked of the weights file and the
 * row arithmetic used when encoding. Loading fills one set of embedding tables and a list of
 * layers; encoding only reads them. A batch becomes one matrix of stacked token rows, which each
 * layer updates in turn, and the sequence lengths travel beside it so that attention can keep the
 * sequences apart.
 */
#include "inference/BertEncoder.h"

#include "inference/Attention.h"
#include "inference/ModelError.h"
#include "inference/ModelFiles.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace zav::inference {

// Settings that name a kind of model are checked before the sizes, so a model of another kind is
// reported as unsupported rather than as damaged.
BertConfig BertConfig::read(const std::filesystem::path& configFile) {
    const nlohmann::json config = readModelJSON(configFile);
    if (!config.is_object()) {
        throw damagedModelFile(configFile.string(), "not a table of settings");
    }
    const std::filesystem::path folder = configFile.parent_path();
    // A value that is not a string counts as missing. A missing model type becomes "none" and is
    // refused below, while a missing activation or position type takes the supported default.
    const auto text = [&](const char* key, const char* otherwise) {
        const auto found = config.find(key);
        return found != config.end() && found->is_string() ? found->get<std::string>() : std::string(otherwise);
    };
    const auto unsupported = [&](const std::string& what) {
        return ModelError("The model in " + folder.string() + " is of a kind this program does not run (" + what +
                          ").");
    };
    const std::string type = text("model_type", "none");
    if (type != "bert" && type != "roberta") {
        throw unsupported("model type " + type);
    }
    if (const std::string activation = text("hidden_act", "gelu"); activation != "gelu") {
        throw unsupported("activation " + activation);
    }
    if (text("position_embedding_type", "absolute") != "absolute") {
        throw unsupported("relative positions");
    }
    BertConfig result;
    result.modelType = type;
    result.hidden = static_cast<std::size_t>(positiveConfigNumber(config, "hidden_size", configFile));
    result.heads = static_cast<std::size_t>(positiveConfigNumber(config, "num_attention_heads", configFile));
    result.positions = static_cast<std::size_t>(positiveConfigNumber(config, "max_position_embeddings", configFile));
    result.layers = static_cast<std::size_t>(positiveConfigNumber(config, "num_hidden_layers", configFile, 4096));
    result.intermediate = static_cast<std::size_t>(positiveConfigNumber(config, "intermediate_size", configFile));
    // Encoding gives each head hidden / heads columns; a remainder would leave columns of the
    // attention output unwritten.
    if (result.hidden % result.heads != 0) {
        throw damagedModelFile(configFile.string(), "heads do not divide the width");
    }
    if (type == "roberta") {
        const auto padding = config.find("pad_token_id");
        // Without an integer padding id, 1 is assumed. With 514 position rows that gives an offset
        // of 2 and a longest sequence of 512 tokens.
        const std::int64_t id = padding != config.end() && padding->is_number_integer() ? padding->get<std::int64_t>() : 1;
        // The sign is tested before the cast, and the sum is unsigned so that the largest id
        // cannot overflow. At least one position row must remain, or the longest sequence would be
        // zero or wrap around.
        if (id < 0 || static_cast<std::uint64_t>(id) + 1 >= result.positions) {
            throw damagedModelFile(configFile.string(), "its padding id leaves no positions");
        }
        result.positionOffset = static_cast<std::size_t>(id) + 1;
    }
    if (const auto epsilon = config.find("layer_norm_eps"); epsilon != config.end() && epsilon->is_number()) {
        const auto value = epsilon->get<double>();
        // Written as a negated range so that NaN fails too. A missing or non-numeric setting skips
        // this block and keeps the default epsilon.
        if (!(value >= 0 && value < 1)) {
            throw damagedModelFile(configFile.string(), "its layer_norm_eps is not a small positive number");
        }
        result.epsilon = static_cast<float>(value);
    }
    return result;
}

// Builds the encoder tensor by tensor, stating the expected shape with every read. The caller
// supplies the vocabulary size because the configuration does not hold it; it must equal the row
// count of the word table.
BertEncoder BertEncoder::load(const SafetensorsFile& file, const BertConfig& config, std::size_t vocabulary,
                              Precision precision) {
    const auto h = static_cast<std::int64_t>(config.hidden);
    std::string prefix;
    // The word table serves as the probe: the first prefix under which it is found applies to
    // every later name. If none matches, the prefix stays empty and the reads go on with the bare
    // names.
    for (const char* candidate : {"", "bert.", "roberta.", "text_model."}) {
        if (file.find(std::string(candidate) + "embeddings.word_embeddings.weight") != nullptr) {
            prefix = candidate;
            break;
        }
    }
    const auto take = [&](const std::string& name, const Tensor::Shape& shape) {
        return file.read(prefix + name, shape);
    };
    // The weights that are packed or narrowed are read in place, not copied first.
    Tensor copy;
    // Every view made here shares `copy` as its backing tensor, so one view must be used up before
    // the next is requested.
    const auto view = [&](const std::string& name, const Tensor::Shape& shape) {
        return file.view(prefix + name, shape, copy);
    };
    BertEncoder encoder;
    encoder.config_ = config;
    encoder.vocabulary_ = vocabulary;
    const Tensor::Shape wordShape{static_cast<std::int64_t>(vocabulary), h};
    if (precision == Precision::half) {
        const std::span<const float> words = view("embeddings.word_embeddings.weight", wordShape);
        encoder.wordHalves_ = HalfBuffer(words.size(), false);
        narrowToHalves(words.data(), encoder.wordHalves_.data(), words.size());
        // Released only after narrowing, since the span may point into it.
        copy = Tensor();
    } else {
        encoder.wordEmbeddings_ = take("embeddings.word_embeddings.weight", wordShape);
    }
    encoder.positionEmbeddings_ =
        take("embeddings.position_embeddings.weight", {static_cast<std::int64_t>(config.positions), h});
    // Models of one segment may keep a single type row; the first row is the one every text uses.
    const std::string typeName = prefix + "embeddings.token_type_embeddings.weight";
    const SafetensorsFile::Entry* types = file.find(typeName);
    // The file's own row count goes into the expected shape, so tables of one or two rows both
    // load. An absent entry or one without dimensions counts as one row, which leaves the
    // complaint to the read below.
    const std::int64_t typeRows = types != nullptr && !types->shape.empty() ? std::max<std::int64_t>(1, types->shape[0]) : 1;
    const Tensor allTypes = take("embeddings.token_type_embeddings.weight", {typeRows, h});
    encoder.typeEmbedding_ = Tensor({h}, allTypes.values().subspan(0, config.hidden));
    const auto norm = [&](const std::string& name) {
        return LayerNorm(take(name + ".weight", {h}), take(name + ".bias", {h}), config.epsilon);
    };
    const auto dense = [&](const std::string& name, std::size_t in, std::size_t out) {
        const auto i = static_cast<std::int64_t>(in);
        const auto o = static_cast<std::int64_t>(out);
        const Tensor bias = take(name + ".bias", {o});
        // The constructor gets bare pointers, so the bias tensor and the viewed weights have to
        // live until it returns; only then is `copy` emptied.
        DenseLayer layer(view(name + ".weight", {o, i}).data(), bias.data(), in, out, precision);
        copy = Tensor();
        return layer;
    };
    encoder.embeddingNorm_ = norm("embeddings.LayerNorm");
    for (std::size_t index = 0; index < config.layers; ++index) {
        const std::string layerName = "encoder.layer." + std::to_string(index) + ".";
        Layer layer;
        {
            // The three projections stacked, so that one pass over the rows makes queries, keys and values;
            // each read in place (and checked against the file) and packed from there.
            Tensor copies[3];
            // All three views are needed at once by the fused layer, so each has its own backing
            // tensor instead of the shared `copy`.
            const float* weights[3];
            Tensor biases({3 * h});
            std::size_t part = 0;
            for (const char* which : {"query", "key", "value"}) {
                const std::string name = layerName + "attention.self." + which;
                weights[part] = file.view(prefix + name + ".weight", {h, h}, copies[part]).data();
                const Tensor b = take(name + ".bias", {h});
                // Biases follow the same order as the weights: for a width of 768, query starts at
                // 0, key at 768 and value at 1536. Encoding relies on this order when it splits
                // the fused output.
                std::memcpy(biases.data() + part * b.size(), b.data(), b.size() * sizeof(float));
                ++part;
            }
            layer.queryKeyValue = DenseLayer(weights, config.hidden, biases.data(), config.hidden, precision);
        }
        layer.attentionOutput = dense(layerName + "attention.output.dense", config.hidden, config.hidden);
        layer.attentionNorm = norm(layerName + "attention.output.LayerNorm");
        layer.intermediate = dense(layerName + "intermediate.dense", config.hidden, config.intermediate);
        layer.output = dense(layerName + "output.dense", config.intermediate, config.hidden);
        layer.outputNorm = norm(layerName + "output.LayerNorm");
        encoder.layers_.push_back(std::move(layer));
    }
    return encoder;
}

std::size_t BertEncoder::bytes() const {
    // Loading fills only one of the two word tables, so adding both counts the one in use.
    std::size_t total = (wordEmbeddings_.size() + positionEmbeddings_.size() + typeEmbedding_.size()) * sizeof(float) +
                        wordHalves_.size() * sizeof(std::uint16_t) + embeddingNorm_.bytes();
    for (const Layer& layer : layers_) {
        total += layer.queryKeyValue.bytes() + layer.attentionOutput.bytes() + layer.attentionNorm.bytes() +
                 layer.intermediate.bytes() + layer.output.bytes() + layer.outputNorm.bytes();
    }
    return total;
}

// Works in three passes: check all ids and count tokens, sum the embeddings into one row per
// token, then run the layers over all rows together. Since the object is only read and the work
// buffers are local, calls do not disturb each other.
Tensor BertEncoder::encode(std::span<const std::vector<std::int32_t>> sequences) const {
    const std::size_t h = config_.hidden;
    std::vector<std::size_t> lengths;
    lengths.reserve(sequences.size());
    std::size_t tokens = 0;
    for (const std::vector<std::int32_t>& ids : sequences) {
        if (ids.size() > longestSequence()) {
            throw std::out_of_range("a sequence is longer than the model's position table");
        }
        for (const std::int32_t id : ids) {
            // The id is used below as a bare row index into the word table, so this check is what
            // keeps that read in bounds. The sign comes first because a negative id would turn
            // huge in the cast.
            if (id < 0 || static_cast<std::size_t>(id) >= vocabulary_) {
                throw std::out_of_range("a token id lies outside the model's vocabulary");
            }
        }
        lengths.push_back(ids.size());
        tokens += ids.size();
    }
    Tensor x({static_cast<std::int64_t>(tokens), static_cast<std::int64_t>(h)});
    const bool halfWords = !wordHalves_.empty();
    std::vector<float> widened(halfWords ? h : 0);
    std::size_t row = 0;
    for (const std::vector<std::int32_t>& ids : sequences) {
        for (std::size_t t = 0; t < ids.size(); ++t, ++row) {
            const std::size_t at = static_cast<std::size_t>(ids[t]) * h;
            // In half precision this pointer stays on the scratch row, which is refilled for every
            // token; otherwise it is moved to the table row itself.
            const float* word = widened.data();
            if (halfWords) {
                widenHalves(wordHalves_.data() + at, widened.data(), h);
            } else {
                word = wordEmbeddings_.data() + at;
            }
            // `t` restarts with each sequence while `row` runs on. With lengths 3 and 2, the
            // fourth row of the batch is again position 0 plus the offset.
            const float* position = positionEmbeddings_.data() + (t + config_.positionOffset) * h;
            const float* type = typeEmbedding_.data();
            float* out = x.data() + row * h;
            for (std::size_t i = 0; i < h; ++i) {
                out[i] = word[i] + position[i] + type[i];
            }
        }
    }
    // An empty batch, or one of empty sequences only, ends here with no rows.
    if (tokens == 0) {
        return x;
    }
    embeddingNorm_.apply(x.data(), tokens);

    // The work buffers are made once and overwritten by each layer, so their size follows the
    // token count and not the number of layers.
    FloatBuffer qkv(tokens * 3 * h, false);
    FloatBuffer context(tokens * h, false);
    FloatBuffer projected(tokens * h, false);
    FloatBuffer inner(tokens * config_.intermediate, false);
    // Holds pointers into `qkv`, which stay good for all layers because each projection writes
    // into the same buffer.
    const AttentionInput attention{qkv.data(), qkv.data() + h, qkv.data() + 2 * h, 3 * h, config_.heads,
                                   h / config_.heads};
    for (const Layer& layer : layers_) {
        layer.queryKeyValue.apply(x.data(), tokens, qkv.data());
        // This is the only step that mixes tokens, and so the only one that needs the lengths; the
        // others treat each row alone.
        attend(attention, lengths, context.data(), h);
        layer.attentionOutput.apply(context.data(), tokens, projected.data());
        // `x` carries the running state: it enters here as the residual, and the feed-forward half
        // then reads the result from it. `projected` is free again afterwards and takes that
        // half's output.
        layer.attentionNorm.applyWithResidual(x.data(), projected.data(), tokens);
        layer.intermediate.apply(x.data(), tokens, inner.data(), Activation::gelu);
        layer.output.apply(inner.data(), tokens, projected.data());
        layer.outputNorm.applyWithResidual(x.data(), projected.data(), tokens);
    }
    return x;
}

} // namespace zav::inference
