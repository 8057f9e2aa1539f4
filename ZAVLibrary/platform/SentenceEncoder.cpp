/*
 * Runs a BERT-type model on the CPU to turn a text into a vector of unit length, or of zeros if
 * the pooled sum is zero. `load` checks the configuration, reads vocabulary and tensors, and
 * gathers them in one `Weights` object that is constant from then on. `encode` tokenizes a text,
 * adds up its embeddings, sends the rows through the layers and pools them, using only local
 * buffers beside those weights. The shape checks in `load` matter to `encode`, which indexes the
 * tables without checking again. Unsupported or damaged model files end in a `Failure` while
 * loading.
 */
#include "platform/SentenceEncoder.h"

#include "platform/Failure.h"
#include "platform/MappedFile.h"

#include <cblas.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <unordered_map>

namespace zav {
namespace {

constexpr std::uint64_t kFnvOffset = 0xCBF29CE484222325ull;

// FNV-1a over the bytes, starting from `hash`. Passing the previous result in chains several
// inputs into one fingerprint, so the order of the calls is part of the result. The multiplication
// wraps modulo 2^64 by design of the hash.
std::uint64_t fingerprintBytes(std::string_view bytes, std::uint64_t hash) {
    for (const unsigned char c : bytes) {
        hash ^= c;
        hash *= 0x100000001B3ull;
    }
    return hash;
}

std::string readText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw Failure("The model file " + file.string() + " could not be read.");
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Only JSON errors are translated here; the `Failure` of an unreadable file passes through with
// its own message.
nlohmann::json readJSON(const std::filesystem::path& file) {
    try {
        return nlohmann::json::parse(readText(file));
    } catch (const nlohmann::json::exception&) {
        throw Failure("The model file " + file.string() + " is damaged (not readable JSON).");
    }
}

// Only an absent file gives `nullopt`. One that exists but cannot be parsed still throws, so a
// damaged setting is not mistaken for a default.
std::optional<nlohmann::json> readOptionalJSON(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::exists(file, error)) {
        return std::nullopt;
    }
    return readJSON(file);
}

// One tensor of the safetensors file, copied out in single precision.
struct Tensor {
    std::vector<std::int64_t> shape;
    std::vector<float> values;
};

// The single-precision tensors of a safetensors file by name: an 8-byte little-endian header length, a
// JSON header (name to dtype, shape and byte range) and the data.
std::unordered_map<std::string, Tensor> readSafetensors(const std::filesystem::path& file,
                                                        std::uint64_t& fingerprint) {
    // Builds the exception without throwing it. It is a `Failure`, so the handlers for JSON errors
    // below do not catch it.
    const auto damaged = [&](const std::string& why) {
        return Failure("The model file " + file.string() + " is damaged (" + why + ").");
    };
    const std::shared_ptr<const MappedFile> mapped = MappedFile::read(file);
    if (!mapped) {
        throw Failure("The model file " + file.string() + " could not be read.");
    }
    const std::span<const std::uint8_t> bytes = mapped->bytes();
    if (bytes.size() < 8) {
        throw damaged("too short");
    }
    std::uint64_t headerLength = 0;
    // Goes from the highest byte down, so the result does not depend on the machine's byte order.
    // Bytes 10 02 followed by six zeros (hex) give 0x210, or 528.
    for (int k = 7; k >= 0; --k) {
        headerLength = (headerLength << 8) | bytes[static_cast<std::size_t>(k)];
    }
    // The size is known to be at least 8, so the subtraction cannot wrap. Adding 8 to an untested
    // `headerLength` could.
    if (headerLength > bytes.size() - 8) {
        throw damaged("its header runs past the end");
    }
    const std::string_view header(reinterpret_cast<const char*>(bytes.data() + 8), headerLength);
    // The fingerprint takes in the file's size and its header, which lists names, types, shapes
    // and offsets. The tensor data is not hashed.
    fingerprint = fingerprintBytes(header, fingerprintBytes(std::to_string(bytes.size()), fingerprint));
    nlohmann::json entries;
    try {
        entries = nlohmann::json::parse(header);
    } catch (const nlohmann::json::exception&) {
        throw damaged("its header is not readable JSON");
    }
    if (!entries.is_object()) {
        throw damaged("its header is not a table of tensors");
    }
    const std::size_t dataStart = 8 + headerLength;
    const std::size_t dataLength = bytes.size() - dataStart;
    std::unordered_map<std::string, Tensor> tensors;
    for (const auto& [name, entry] : entries.items()) {
        if (name == "__metadata__") {
            continue;
        }
        try {
            const std::string dtype = entry.at("dtype").get<std::string>();
            const auto shape = entry.at("shape").get<std::vector<std::int64_t>>();
            const auto range = entry.at("data_offsets").get<std::vector<std::uint64_t>>();
            // Offsets count from the end of the header, not from the start of the file, hence the
            // comparison with `dataLength` and the `dataStart` added when copying.
            if (range.size() != 2 || range[0] > range[1] || range[1] > dataLength) {
                throw damaged("the tensor " + name + " lies outside the file");
            }
            if (dtype != "F32") {
                continue; // position ids and the like; a weight of another type is reported when it is asked for
            }
            // Starting at 1 makes an empty shape a scalar of one value. Shape [2, 3] gives 6
            // values, which must span 24 bytes.
            std::uint64_t count = 1;
            for (const std::int64_t extent : shape) {
                if (extent < 0) {
                    throw damaged("the tensor " + name + " has a negative extent");
                }
                count *= static_cast<std::uint64_t>(extent);
            }
            if (count * 4 != range[1] - range[0]) {
                throw damaged("the tensor " + name + " does not fill its bytes");
            }
            Tensor tensor;
            tensor.shape = shape;
            tensor.values.resize(count);
            // Copying places the floats at a proper alignment and lets the mapping go when this
            // function returns.
            std::memcpy(tensor.values.data(), bytes.data() + dataStart + range[0], count * 4);
            for (const float value : tensor.values) {
                // Infinities are refused as well as NaN. A single one would spread through the
                // sums of attention and normalisation into the finished vector.
                if (!std::isfinite(value)) {
                    throw damaged("the tensor " + name + " holds a value that is not a number");
                }
            }
            tensors.emplace(name, std::move(tensor));
        } catch (const nlohmann::json::exception&) {
            throw damaged("the entry of " + name + " is incomplete");
        }
    }
    return tensors;
}

// One linear map. The weight has a row per output, the order in which `load` asks for the tensor's
// shape.
struct Dense {
    std::vector<float> weight; // [out × in], row-major
    std::vector<float> bias;   // [out]
    int in = 0;
    int out = 0;
};

// Scale and shift of a layer normalisation, one value per column.
struct Norm {
    std::vector<float> gain;
    std::vector<float> bias;
};

// The parts stand in the order `encode` applies them: attention, its projection and norm, then the
// widening map, the narrowing map and their norm.
struct Layer {
    Dense queryKeyValue; // the three projections stacked: [3 × hidden, hidden]
    Dense attentionOutput;
    Norm attentionNorm;
    Dense intermediate;
    Dense output;
    Norm outputNorm;
};

// out[n × d.out] = in[n × d.in] · weightᵀ + bias
void applyDense(const Dense& d, const float* in, int n, float* out) {
    // Each output row starts as the bias, and the product is then added on top because the factor
    // before `out` is 1. `in` and `out` must not overlap.
    for (int row = 0; row < n; ++row) {
        std::memcpy(out + static_cast<std::size_t>(row) * d.out, d.bias.data(), sizeof(float) * d.out);
    }
    cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, n, d.out, d.in, 1.0f, in, d.in, d.weight.data(), d.in,
                1.0f, out, d.out);
}

// Normalises each row in place to mean 0 and variance 1, then applies gain and bias. With gain 1
// and bias 0 the row [1, 3] has mean 2 and variance 1 and becomes about [-1, 1]. The sums run in
// double precision to limit rounding, and a positive epsilon keeps a row of equal values from
// dividing by zero.
void applyNorm(const Norm& norm, float epsilon, float* rows, int n, int width) {
    for (int row = 0; row < n; ++row) {
        float* x = rows + static_cast<std::size_t>(row) * width;
        double mean = 0;
        for (int i = 0; i < width; ++i) {
            mean += x[i];
        }
        mean /= width;
        double variance = 0;
        for (int i = 0; i < width; ++i) {
            const double centred = x[i] - mean;
            variance += centred * centred;
        }
        variance /= width;
        const auto scale = static_cast<float>(1.0 / std::sqrt(variance + epsilon));
        const auto centre = static_cast<float>(mean);
        for (int i = 0; i < width; ++i) {
            x[i] = (x[i] - centre) * scale * norm.gain[static_cast<std::size_t>(i)] +
                   norm.bias[static_cast<std::size_t>(i)];
        }
    }
}

enum class Pooling { mean, classToken };

// The setting belongs to OpenBLAS as a whole, so it also holds for other code in the process that
// uses the library.
void limitBlasToOneThread() {
    static std::once_flag once;
    // Each text runs on its caller's thread; parallel work spreads texts over threads instead.
    std::call_once(once, [] { openblas_set_num_threads(1); });
}

} // namespace

// Filled by `load`, then held through a pointer to const.
struct SentenceEncoder::Weights {
    explicit Weights(WordPieceTokenizer vocabulary)
        : tokenizer(std::move(vocabulary)) {}

    WordPieceTokenizer tokenizer;
    int hidden = 0;
    int heads = 0;
    int positions = 0;
    float epsilon = 1e-12f;
    // The most tokens a text may take. It is not larger than `positions`, so tokens within this
    // limit have a row in the position table.
    std::size_t maximumLength = 0;
    Pooling pooling = Pooling::mean;
    std::vector<float> wordEmbeddings;     // [vocabulary × hidden]
    std::vector<float> positionEmbeddings; // [positions × hidden]
    std::vector<float> typeEmbedding;      // [hidden], the first segment's
    Norm embeddingNorm;
    std::vector<Layer> layers;
    std::uint64_t fingerprint = kFnvOffset;
    // Size of the tensors taken from the file, in bytes.
    std::size_t bytes = 0;
};

SentenceEncoder SentenceEncoder::load(const std::filesystem::path& folder) {
    const std::filesystem::path configFile = folder / "config.json";
    const nlohmann::json config = readJSON(configFile);
    const auto unsupported = [&](const std::string& what) {
        return Failure("The model in " + folder.string() + " is of a kind this program does not run (" + what +
                       ").");
    };
    // Demands a positive integer. This also rules out a head count of zero before it is used as a
    // divisor.
    const auto number = [&](const char* key) {
        const auto found = config.find(key);
        if (found == config.end() || !found->is_number_integer() || found->get<int>() <= 0) {
            throw Failure("The model file " + configFile.string() + " is damaged (no " + key + ").");
        }
        return found->get<int>();
    };
    if (config.value("model_type", std::string()) != "bert") {
        throw unsupported("model type " + config.value("model_type", std::string("none")));
    }
    if (config.value("hidden_act", std::string("gelu")) != "gelu") {
        throw unsupported("activation " + config.value("hidden_act", std::string()));
    }
    if (config.value("position_embedding_type", std::string("absolute")) != "absolute") {
        throw unsupported("relative positions");
    }
    const int hidden = number("hidden_size");
    const int heads = number("num_attention_heads");
    const int positions = number("max_position_embeddings");
    const int layerCount = number("num_hidden_layers");
    const int intermediate = number("intermediate_size");
    // `encode` cuts each row into `heads` slices of equal width, which fill the row only if the
    // division leaves no remainder.
    if (hidden % heads != 0) {
        throw Failure("The model file " + configFile.string() + " is damaged (heads do not divide the width).");
    }

    // The limit starts at the size of the position table and can only be lowered from there. A
    // `model_max_length` too big for a 64-bit integer is parsed as a floating-point number, fails
    // the integer test and changes nothing.
    std::size_t maximumLength = static_cast<std::size_t>(positions);
    bool lowerCase = true;
    if (const auto tokenizerConfig = readOptionalJSON(folder / "tokenizer_config.json")) {
        lowerCase = tokenizerConfig->value("do_lower_case", true);
        if (const auto longest = tokenizerConfig->find("model_max_length");
            longest != tokenizerConfig->end() && longest->is_number_integer() && longest->get<std::int64_t>() > 0) {
            maximumLength = std::min<std::size_t>(maximumLength, longest->get<std::size_t>());
        }
    }
    if (const auto sentenceConfig = readOptionalJSON(folder / "sentence_bert_config.json")) {
        if (const auto longest = sentenceConfig->find("max_seq_length");
            longest != sentenceConfig->end() && longest->is_number_integer() && longest->get<std::int64_t>() > 1) {
            // Replaces the tokenizer's limit instead of combining with it. With 512 positions, a
            // tokenizer limit of 128 and `max_seq_length` 256, the result is 256.
            maximumLength = std::min<std::size_t>(static_cast<std::size_t>(positions), longest->get<std::size_t>());
        }
    }
    Pooling pooling = Pooling::mean;
    if (const auto poolingConfig = readOptionalJSON(folder / "1_Pooling" / "config.json")) {
        // The class token wins when both flags are set. Without the file, or without either flag,
        // the mean is used.
        if (poolingConfig->value("pooling_mode_cls_token", false)) {
            pooling = Pooling::classToken;
        } else if (!poolingConfig->value("pooling_mode_mean_tokens", true)) {
            throw unsupported("pooling other than the mean or the class token");
        }
    }

    const std::filesystem::path vocabularyFile = folder / "vocab.txt";
    auto weights = std::make_unique<Weights>(WordPieceTokenizer::load(vocabularyFile, lowerCase));
    weights->hidden = hidden;
    weights->heads = heads;
    weights->positions = positions;
    weights->maximumLength = maximumLength;
    weights->pooling = pooling;
    if (const auto epsilon = config.find("layer_norm_eps"); epsilon != config.end() && epsilon->is_number()) {
        weights->epsilon = epsilon->get<float>();
    }
    weights->fingerprint = fingerprintBytes(readText(configFile), weights->fingerprint);
    weights->fingerprint = fingerprintBytes(readText(vocabularyFile), weights->fingerprint);
    // The optional files enter through the settings derived from them, not through their text. A
    // limit of 256 with lower-casing and mean pooling adds "256lm".
    weights->fingerprint = fingerprintBytes(std::to_string(maximumLength) + (lowerCase ? "l" : "c") +
                                     (weights->pooling == Pooling::mean ? "m" : "c"),
                                 weights->fingerprint);

    const std::filesystem::path weightFile = folder / "model.safetensors";
    std::unordered_map<std::string, Tensor> tensors = readSafetensors(weightFile, weights->fingerprint);
    // Finds a tensor under its plain name or with "bert." in front, checks its shape and moves the
    // values out. Each tensor can be taken once, since the move leaves an empty vector behind, and
    // its size is counted before that.
    const auto take = [&](const std::string& name, std::vector<std::int64_t> shape) {
        auto found = tensors.find(name);
        if (found == tensors.end()) {
            found = tensors.find("bert." + name);
        }
        if (found == tensors.end()) {
            throw Failure("The model file " + weightFile.string() + " is damaged (no tensor " + name + ").");
        }
        if (found->second.shape != shape) {
            throw Failure("The model file " + weightFile.string() + " is damaged (the tensor " + name +
                          " has the wrong shape).");
        }
        weights->bytes += found->second.values.size() * sizeof(float);
        return std::move(found->second.values);
    };
    // The word table must have exactly one row per vocabulary entry, so a vocabulary that belongs
    // to another model is refused when the sizes differ.
    const auto vocabulary = static_cast<std::int64_t>(weights->tokenizer.vocabularySize());
    weights->wordEmbeddings = take("embeddings.word_embeddings.weight", {vocabulary, hidden});
    weights->positionEmbeddings = take("embeddings.position_embeddings.weight", {weights->positions, hidden});
    // Models of one segment may keep a single type row; the first row is the one every text uses.
    std::int64_t typeRows = 0;
    // `take` compares whole shapes, so the row count has to be read from the tensor first. If
    // neither name is found, `typeRows` stays 0 and `take` reports the missing tensor. A table of
    // zero rows is raised to 1 and fails the shape check, so the copy of the first row stays in
    // bounds.
    for (const char* name : {"embeddings.token_type_embeddings.weight", "bert.embeddings.token_type_embeddings.weight"}) {
        if (const auto found = tensors.find(name); found != tensors.end() && !found->second.shape.empty()) {
            typeRows = std::max<std::int64_t>(1, found->second.shape[0]);
        }
    }
    const std::vector<float> types = take("embeddings.token_type_embeddings.weight", {typeRows, hidden});
    weights->typeEmbedding.assign(types.begin(), types.begin() + hidden);
    const auto norm = [&](const std::string& prefix) {
        return Norm{take(prefix + ".weight", {hidden}), take(prefix + ".bias", {hidden})};
    };
    const auto dense = [&](const std::string& prefix, int in, int out) {
        return Dense{take(prefix + ".weight", {out, in}), take(prefix + ".bias", {out}), in, out};
    };
    weights->embeddingNorm = norm("embeddings.LayerNorm");
    for (int index = 0; index < layerCount; ++index) {
        const std::string prefix = "encoder.layer." + std::to_string(index) + ".";
        Layer layer;
        const Dense query = dense(prefix + "attention.self.query", hidden, hidden);
        const Dense key = dense(prefix + "attention.self.key", hidden, hidden);
        const Dense value = dense(prefix + "attention.self.value", hidden, hidden);
        layer.queryKeyValue.in = hidden;
        layer.queryKeyValue.out = 3 * hidden;
        // Appending the row-major matrices one after another stacks them, so a single
        // multiplication yields all three projections. The order of query, key and value must
        // match the offsets used in `encode`.
        for (const Dense* part : {&query, &key, &value}) {
            layer.queryKeyValue.weight.insert(layer.queryKeyValue.weight.end(), part->weight.begin(),
                                              part->weight.end());
            layer.queryKeyValue.bias.insert(layer.queryKeyValue.bias.end(), part->bias.begin(), part->bias.end());
        }
        layer.attentionOutput = dense(prefix + "attention.output.dense", hidden, hidden);
        layer.attentionNorm = norm(prefix + "attention.output.LayerNorm");
        // The only place where the width differs from `hidden`: up to `intermediate` here and back
        // again in `output`.
        layer.intermediate = dense(prefix + "intermediate.dense", hidden, intermediate);
        layer.output = dense(prefix + "output.dense", intermediate, hidden);
        layer.outputNorm = norm(prefix + "output.LayerNorm");
        weights->layers.push_back(std::move(layer));
    }
    // Done before the encoder is handed out, so its first text already runs under the limit.
    limitBlasToOneThread();
    return SentenceEncoder(std::move(weights));
}

SentenceEncoder::SentenceEncoder(std::unique_ptr<const Weights> weights)
    : weights_(std::move(weights)) {}
// Defaulted here, where `Weights` is a complete type, as the `unique_ptr` needs for deleting it. A
// moved-from encoder holds no weights and must not be asked for anything.
SentenceEncoder::SentenceEncoder(SentenceEncoder&&) noexcept = default;
SentenceEncoder& SentenceEncoder::operator=(SentenceEncoder&&) noexcept = default;
SentenceEncoder::~SentenceEncoder() = default;

// The length of the vectors that `encode` returns.
std::size_t SentenceEncoder::dimension() const {
    return static_cast<std::size_t>(weights_->hidden);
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
    return weights_->bytes;
}

// Handles one text at a time, so there is no padding and attention needs no mask.
std::vector<float> SentenceEncoder::encode(std::string_view text) const {
    const Weights& w = *weights_;
    const std::vector<std::int32_t> ids = w.tokenizer.encode(text, w.maximumLength);
    const int n = static_cast<int>(ids.size());
    const int h = w.hidden;
    const int headWidth = h / w.heads;
    const auto size = [](int rows, int columns) { return static_cast<std::size_t>(rows) * columns; };

    std::vector<float> x(size(n, h));
    for (int t = 0; t < n; ++t) {
        const float* word = w.wordEmbeddings.data() + size(ids[static_cast<std::size_t>(t)], h);
        const float* position = w.positionEmbeddings.data() + size(t, h);
        float* row = x.data() + size(t, h);
        for (int i = 0; i < h; ++i) {
            // Token, position and segment embeddings are summed. The segment row is the same for
            // every token, as a text forms a single segment.
            row[i] = word[i] + position[i] + w.typeEmbedding[static_cast<std::size_t>(i)];
        }
    }
    applyNorm(w.embeddingNorm, w.epsilon, x.data(), n, h);

    // These buffers are allocated once and overwritten by each layer.
    std::vector<float> qkv(size(n, 3 * h));
    std::vector<float> scores(size(n, n));
    std::vector<float> context(size(n, h));
    std::vector<float> projected(size(n, h));
    std::vector<float> inner;
    const float scale = 1.0f / std::sqrt(static_cast<float>(headWidth));
    for (const Layer& layer : w.layers) {
        applyDense(layer.queryKeyValue, x.data(), n, qkv.data());
        for (int head = 0; head < w.heads; ++head) {
            // A row of `qkv` holds h query, h key and h value columns, so the stride is 3h. With h
            // = 384 and 12 heads a slice is 32 wide, and head 1 starts at 32 for the query, 416
            // for the key and 800 for the value.
            const float* q = qkv.data() + head * headWidth;
            const float* k = qkv.data() + h + head * headWidth;
            const float* v = qkv.data() + 2 * h + head * headWidth;
            // Scores each token against every other by scaled dot product. The factor 0 before the
            // result discards what the previous head left in `scores`.
            cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, n, n, headWidth, scale, q, 3 * h, k, 3 * h, 0.0f,
                        scores.data(), n);
            for (int row = 0; row < n; ++row) {
                float* s = scores.data() + size(row, n);
                // Subtracting the largest score leaves the quotients unchanged but makes the
                // biggest exponent 0, so `exp` cannot overflow and the sum is at least about 1.
                // Scores 1000 and 998 become 1 and 0.135, then 0.881 and 0.119.
                const float largest = *std::max_element(s, s + n);
                float sum = 0;
                for (int c = 0; c < n; ++c) {
                    s[c] = std::exp(s[c] - largest);
                    sum += s[c];
                }
                for (int c = 0; c < n; ++c) {
                    s[c] /= sum;
                }
            }
            // Each head writes its own band of columns in `context`. Together the bands cover all
            // h columns, so nothing old remains and the buffer needs no clearing.
            cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, n, headWidth, n, 1.0f, scores.data(), n, v, 3 * h,
                        0.0f, context.data() + head * headWidth, h);
        }
        applyDense(layer.attentionOutput, context.data(), n, projected.data());
        // The layer's input is added back before normalising. Swapping these two steps would
        // compute a different network from the one the weights belong to.
        for (std::size_t i = 0; i < x.size(); ++i) {
            x[i] += projected[i];
        }
        applyNorm(layer.attentionNorm, w.epsilon, x.data(), n, h);
        inner.resize(size(n, layer.intermediate.out));
        applyDense(layer.intermediate, x.data(), n, inner.data());
        for (float& value : inner) {
            // The exact GELU, with 0.7071 as 1/√2, and not the tanh approximation. An input of 1
            // gives about 0.841. `load` refuses other activations.
            value = 0.5f * value * (1.0f + std::erf(value * 0.70710678118654752f));
        }
        applyDense(layer.output, inner.data(), n, projected.data());
        for (std::size_t i = 0; i < x.size(); ++i) {
            x[i] += projected[i];
        }
        applyNorm(layer.outputNorm, w.epsilon, x.data(), n, h);
    }

    std::vector<float> pooled(static_cast<std::size_t>(h), 0.0f);
    if (w.pooling == Pooling::classToken) {
        std::copy(x.begin(), x.begin() + h, pooled.begin());
    } else {
        // The rows are summed without dividing by their number, because scaling to unit length
        // cancels that factor. Rows [1, 2] and [2, 2] sum to [3, 4] and end as [0.6, 0.8], just as
        // their mean [1.5, 2] would.
        for (int t = 0; t < n; ++t) {
            for (int i = 0; i < h; ++i) {
                pooled[static_cast<std::size_t>(i)] += x[size(t, h) + static_cast<std::size_t>(i)];
            }
        }
    }
    double squares = 0;
    for (const float value : pooled) {
        squares += static_cast<double>(value) * value;
    }
    // A zero vector has no direction and is returned as it is. Otherwise the length becomes 1, so
    // the dot product of two such results is their cosine similarity.
    if (squares > 0) {
        const auto inverse = static_cast<float>(1.0 / std::sqrt(squares));
        for (float& value : pooled) {
            value *= inverse;
        }
    }
    return pooled;
}

} // namespace zav
