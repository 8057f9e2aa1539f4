/*
 * Reads the shape of a windowed audio transformer from its JSON, loads its weights, and turns a
 * log-mel spectrogram into one pooled vector. HtsatConfig::read must come first, because load and
 * encode divide, shift and index by its sizes without checking them again. load walks the stages
 * as the config describes them, halving the grid and doubling the width from one to the next, and
 * leaves the last stage without a merge. encode then normalizes, stretches and folds the
 * spectrogram, embeds its patches, and passes a single token tensor through runBlock and the
 * merges. The tensor stays in grid order between blocks, and scratch memory lives in a Workspace
 * made for each call.
 */
#include "inference/HtsatEncoder.h"

#include "inference/ModelError.h"
#include "inference/ModelFiles.h"
#include "inference/Pooling.h"
#include "inference/VectorMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace zav::inference {
namespace {

// Accepts one to eight entries, each from 1 to 4096. The cap on the length also bounds the stage
// number by which the embedding width is later shifted left.
std::vector<std::size_t> sizes(const nlohmann::json& config, const char* key, const std::filesystem::path& file) {
    const auto found = config.find(key);
    if (found == config.end() || !found->is_array() || found->empty() || found->size() > 8) {
        throw damagedModelFile(file.string(), std::string("no ") + key);
    }
    std::vector<std::size_t> result;
    for (const auto& value : *found) {
        // The range is tested on the signed value, before the conversion to an unsigned size could
        // turn a negative number into a huge one.
        if (!value.is_number_integer() || value.get<std::int64_t>() <= 0 || value.get<std::int64_t>() > 4096) {
            throw damagedModelFile(file.string(), std::string(key) + " holds something other than counts");
        }
        result.push_back(value.get<std::size_t>());
    }
    return result;
}

// Takes a size written either as a number or as a pair of equal numbers: [4, 4] is read as 4. A
// missing key gives `otherwise`; an unequal pair goes on to positiveConfigNumber as it stands.
std::size_t single(const nlohmann::json& config, const char* key, const std::filesystem::path& file,
                   std::size_t otherwise) {
    const auto found = config.find(key);
    if (found == config.end()) {
        return otherwise;
    }
    if (found->is_array() && found->size() == 2 && (*found)[0] == (*found)[1]) {
        // The pair's first value is wrapped in an object of its own under the same key, so that it
        // passes the same check as a plain number.
        return static_cast<std::size_t>(positiveConfigNumber(nlohmann::json{{key, (*found)[0]}}, key, file));
    }
    return static_cast<std::size_t>(positiveConfigNumber(config, key, file));
}

// The MLP's hidden values of one chunk of rows: 64 K values, 256 KB, half of a core's second-level cache.
constexpr std::size_t kMlpChunkValues = 65536;
// The floor under a chunk's rows. A hidden width of 384 gives 65536 / 384 = 170, rounded down to
// 168 as a multiple of six, while a hidden width of 3072 gives only 18, which this raises to 64.
constexpr std::size_t kMlpChunkRows = 64;

// The cubic convolution kernel for a sample at distance 0 to 1: it is 1 at distance 0 and 0 at
// distance 1, so a position that falls on a row returns that row unchanged.
float cubicNear(float x, float a) {
    return ((a + 2) * x - (a + 3)) * x * x + 1;
}

// The same kernel for distances 1 to 2, zero at both ends. With a = -0.75 it gives -0.09375 at
// 1.5, against 0.59375 from cubicNear at 0.5; two of each sum to 1.
float cubicFar(float x, float a) {
    return ((a * x - 5 * a) * x + 8 * a) * x - 4 * a;
}

} // namespace

HtsatConfig HtsatConfig::read(const nlohmann::json& audioConfig, const std::filesystem::path& file) {
    if (!audioConfig.is_object()) {
        throw damagedModelFile(file.string(), "no audio_config");
    }
    // Only builds the error, and the caller throws it. It serves configs that are well formed but
    // outside what the encoder computes; contradictory or malformed ones go through
    // damagedModelFile.
    const auto unsupported = [&](const std::string& what) {
        return ModelError("The model in " + file.parent_path().string() +
                          " is of a kind this program does not run (" + what + ").");
    };
    HtsatConfig config;
    config.melBins = single(audioConfig, "num_mel_bins", file, 64);
    config.imageSide = single(audioConfig, "spec_size", file, 256);
    config.patch = single(audioConfig, "patch_size", file, 4);
    // The default is the patch size just read, so a config without a stride passes the overlap
    // check below.
    const std::size_t stride = single(audioConfig, "patch_stride", file, config.patch);
    config.embedding = single(audioConfig, "patch_embeds_hidden_size", file, 96);
    config.window = single(audioConfig, "window_size", file, 8);
    config.depths = sizes(audioConfig, "depths", file);
    config.heads = sizes(audioConfig, "num_attention_heads", file);
    const auto ratio = audioConfig.find("mlp_ratio");
    if (ratio != audioConfig.end()) {
        // Anything but a number becomes 0 and so fails the range test, whose negated form turns
        // away a NaN as well.
        const double value = ratio->is_number() ? ratio->get<double>() : 0;
        if (!(value >= 1 && value <= 16) || value != std::floor(value)) {
            throw unsupported("an MLP ratio that is not a whole number");
        }
        config.mlpRatio = static_cast<std::size_t>(value);
    }
    if (const auto epsilon = audioConfig.find("layer_norm_eps"); epsilon != audioConfig.end() && epsilon->is_number()) {
        config.epsilon = epsilon->get<float>();
    }
    // A missing key and a value that is not a string both give the fallback, so a config silent
    // about its activation counts as gelu.
    const auto text = [&](const char* key, const char* otherwise) {
        const auto found = audioConfig.find(key);
        return found != audioConfig.end() && found->is_string() ? found->get<std::string>() : std::string(otherwise);
    };
    if (text("hidden_act", "gelu") != "gelu") {
        throw unsupported("activation " + text("hidden_act", ""));
    }
    if (text("fusion_type", "aff_2d") == "channel_map") {
        throw unsupported("fusion by channel map");
    }
    // Equal stride and patch size are what let the patch embedding be a dense layer over separate
    // patches.
    if (stride != config.patch) {
        throw unsupported("overlapping patches");
    }
    if (config.depths.size() != config.heads.size()) {
        throw damagedModelFile(file.string(), "depths and num_attention_heads differ in length");
    }
    // A side smaller than the mel bins or the patch also leaves a remainder, so both quotients are
    // at least 1 from here on and encode can divide by them.
    if (config.imageSide % config.melBins != 0 || config.imageSide % config.patch != 0) {
        throw unsupported("a spectrogram image that does not fold evenly");
    }
    // Follows the grid as load will build it. A side of 256 with patch 4 and window 8 gives 64,
    // 32, 16 and 8 over four stages; a fifth would have side 4, less than a window, and is
    // refused.
    std::size_t side = config.imageSide / config.patch;
    for (std::size_t stage = 0; stage < config.depths.size(); ++stage) {
        const std::size_t width = config.embedding << stage;
        if (width % config.heads[stage] != 0) {
            throw damagedModelFile(file.string(), "heads do not divide a stage's width");
        }
        // The side must be even only where a merge follows, since merging takes tokens two by two
        // in each direction.
        if (side < config.window || side % config.window != 0 ||
            (stage + 1 < config.depths.size() && side % 2 != 0)) {
            throw unsupported("windows that do not tile a stage");
        }
        side /= 2;
    }
    return config;
}

// Expects a config that passed HtsatConfig::read. The lambdas hold `precision` by reference, so a
// dense layer gets whatever it is set to at the moment of the call; it has to be assigned before
// the layers it governs are read.
HtsatEncoder HtsatEncoder::load(const SafetensorsFile& file, const HtsatConfig& config, const std::string& prefix,
                                Precision wanted) {
    // The precision of the layers being read: `wanted` for the last stage and the merge into it, single
    // before (see the header).
    Precision precision = Precision::single;
    const auto take = [&](const std::string& name, const Tensor::Shape& shape) { return file.read(prefix + name, shape); };
    // The weights that are packed are read in place, not copied first.
    Tensor copy;
    const auto view = [&](const std::string& name, const Tensor::Shape& shape) {
        return file.view(prefix + name, shape, copy);
    };
    // The file keeps a weight as [out, in], the reverse of the argument order here. Without a
    // bias, none is looked up and the layer is given a null pointer.
    const auto dense = [&](const std::string& name, std::size_t in, std::size_t out, bool bias = true) {
        const auto i = static_cast<std::int64_t>(in);
        const auto o = static_cast<std::int64_t>(out);
        const Tensor biases = bias ? take(name + ".bias", {o}) : Tensor();
        DenseLayer layer(view(name + ".weight", {o, i}).data(), bias ? biases.data() : nullptr, in, out, precision);
        // Once the layer is built the backing tensor is emptied, so it does not stay allocated
        // while other weights load.
        copy = Tensor();
        return layer;
    };
    const auto norm = [&](const std::string& name, std::size_t width, float epsilon) {
        const auto w = static_cast<std::int64_t>(width);
        return LayerNorm(take(name + ".weight", {w}), take(name + ".bias", {w}), epsilon);
    };
    HtsatEncoder encoder;
    encoder.config_ = config;
    {
        const auto bins = static_cast<std::int64_t>(config.melBins);
        const Tensor gain = take("batch_norm.weight", {bins});
        const Tensor bias = take("batch_norm.bias", {bins});
        const Tensor mean = take("batch_norm.running_mean", {bins});
        const Tensor variance = take("batch_norm.running_var", {bins});
        for (std::size_t b = 0; b < config.melBins; ++b) {
            // Written as a negation so that a NaN variance is rejected too.
            if (!(variance.data()[b] >= 0)) {
                throw damagedModelFile(file.path().string(), "a negative variance in the batch norm");
            }
            // BatchNorm2d's own epsilon, whatever the layers use.
            const float scale = gain.data()[b] / std::sqrt(variance.data()[b] + 1e-5f);
            // Folds (x - mean) / sqrt(variance + epsilon) * gain + bias into one multiply and one
            // add. With gain 2, bias 1, mean 3 and variance 4, the scale is about 1 and the shift
            // about -2, so x = 5 gives 3, as the long form does.
            encoder.bandScale_.push_back(scale);
            encoder.bandShift_.push_back(bias.data()[b] - mean.data()[b] * scale);
        }
    }
    const auto p = static_cast<std::int64_t>(config.patch);
    const auto e = static_cast<std::int64_t>(config.embedding);
    {
        // A convolution whose step equals its kernel sees each pixel once, so it is a dense layer
        // over flattened patches: [96, 1, 4, 4] becomes [96, 16]. encode must lay a patch's pixels
        // out row by row to match this order.
        Tensor kernel = take("patch_embed.proj.weight", {e, 1, p, p});
        kernel.reshape({e, p * p});
        encoder.patchEmbedding_ = DenseLayer(kernel, take("patch_embed.proj.bias", {e}));
    }
    encoder.patchNorm_ = norm("patch_embed.norm", config.embedding, 1e-5f);
    std::size_t side = config.imageSide / config.patch;
    for (std::size_t s = 0; s < config.depths.size(); ++s) {
        // Set again for each stage, because the merge at the end of the previous one may have
        // changed it.
        precision = s + 1 == config.depths.size() ? wanted : Precision::single;
        Stage stage;
        stage.side = side;
        stage.width = config.embedding << s;
        stage.window = config.window;
        const std::string stageName = "layers." + std::to_string(s) + ".";
        // Two tokens of a window differ by -(window - 1) to window - 1 in each direction: for
        // window 8 that is 15 offsets each way and 225 rows, with one column per head.
        const std::size_t tableRows = (2 * config.window - 1) * (2 * config.window - 1);
        for (std::size_t b = 0; b < config.depths[s]; ++b) {
            const std::string name = stageName + "blocks." + std::to_string(b) + ".";
            Block block;
            // A grid no larger than a window is one window, never shifted.
            block.shift = (b % 2 == 1 && side > config.window) ? config.window / 2 : 0;
            block.before = norm(name + "layernorm_before", stage.width, config.epsilon);
            const auto w = static_cast<std::int64_t>(stage.width);
            // The three projections stacked, packed from the file in place.
            Tensor copies[3];
            // These pointers may refer to `copies`, which therefore has to live until the stacked
            // layer has been built.
            const float* weights[3];
            Tensor biases({3 * w});
            std::size_t part = 0;
            for (const char* which : {"query", "key", "value"}) {
                weights[part] = file.view(prefix + name + "attention.self." + which + ".weight", {w, w}, copies[part]).data();
                const Tensor bias = take(name + "attention.self." + which + ".bias", {w});
                // The biases follow the weights' order of query, key, value: at width 96 they
                // start at 0, 96 and 192.
                std::memcpy(biases.data() + part * bias.size(), bias.data(), bias.size() * sizeof(float));
                ++part;
            }
            block.queryKeyValue = DenseLayer(weights, stage.width, biases.data(), stage.width, precision);
            const Tensor table = take(name + "attention.self.relative_position_bias_table",
                                      {static_cast<std::int64_t>(tableRows), static_cast<std::int64_t>(config.heads[s])});
            block.attention = WindowAttention(config.window, config.heads[s], stage.width, table.data());
            block.attentionOutput = dense(name + "attention.output.dense", stage.width, stage.width);
            block.after = norm(name + "layernorm_after", stage.width, config.epsilon);
            block.intermediate = dense(name + "intermediate.dense", stage.width, stage.width * config.mlpRatio);
            block.output = dense(name + "output.dense", stage.width * config.mlpRatio, stage.width);
            // One mask serves the whole stage, since its shifted blocks share the same grid,
            // window and shift. Stages without shifted blocks keep it empty.
            if (block.shift > 0 && stage.mask.empty()) {
                stage.mask = WindowAttention::shiftMask(side, side, config.window, block.shift);
            }
            stage.blocks.push_back(std::move(block));
        }
        // The last stage keeps a default mergeReduction, and encode recognizes the end of the
        // merging by its zero outputs.
        if (s + 1 < config.depths.size()) {
            stage.mergeNorm = norm(stageName + "downsample.norm", 4 * stage.width, 1e-5f);
            // The merge's output is the next stage's input, and read by as few tokens.
            precision = s + 2 == config.depths.size() ? wanted : Precision::single;
            stage.mergeReduction = dense(stageName + "downsample.reduction", 4 * stage.width, 2 * stage.width, false);
            // Halved only after a merge, so that the next Stage's side is the grid encode will
            // hand it.
            side /= 2;
        }
        encoder.stages_.push_back(std::move(stage));
    }
    encoder.finalNorm_ = norm("norm", config.width(), 1e-5f);
    return encoder;
}

// Counts the weights, the folded batch norm and the attention masks; the buffers of a running
// encode are not included.
std::size_t HtsatEncoder::bytes() const {
    std::size_t total = patchEmbedding_.bytes() + patchNorm_.bytes() + finalNorm_.bytes() +
                        (bandScale_.size() + bandShift_.size()) * sizeof(float);
    for (const Stage& stage : stages_) {
        total += stage.mask.size() * sizeof(float) + stage.mergeNorm.bytes() + stage.mergeReduction.bytes();
        for (const Block& block : stage.blocks) {
            total += block.before.bytes() + block.queryKeyValue.bytes() + block.attention.bytes() +
                     block.attentionOutput.bytes() + block.after.bytes() + block.intermediate.bytes() +
                     block.output.bytes();
        }
    }
    return total;
}

// Stretching 3 rows to 5 gives a scale of 0.5. Output row 1 then lies at 0.5, between rows 0 and
// 1, and reads rows 0, 0, 1 and 2 with weights -0.09375, 0.59375, 0.59375 and -0.09375.
std::vector<float> HtsatEncoder::stretchRows(std::span<const float> values, std::size_t rows, std::size_t width,
                                             std::size_t outRows) {
    std::vector<float> out(outRows * width);
    constexpr float a = -0.75f;
    // First and last rows map onto each other. A single output row would divide by zero, so it
    // takes scale 0 and copies row 0; a single input row also gives scale 0 and is repeated.
    const float scale = outRows > 1 ? static_cast<float>(rows - 1) / static_cast<float>(outRows - 1) : 0.0f;
    for (std::size_t y = 0; y < outRows; ++y) {
        const float real = scale * static_cast<float>(y);
        // The limits here and on `t` keep a position that rounding pushed past the end on the last
        // row.
        const auto below = std::min(static_cast<std::int64_t>(std::floor(real)), static_cast<std::int64_t>(rows) - 1);
        const float t = std::clamp(real - static_cast<float>(below), 0.0f, 1.0f);
        // The four rows lie at distances 1 + t, t, 1 - t and 2 - t from the wanted position.
        const float weights[4] = {cubicFar(t + 1, a), cubicNear(t, a), cubicNear(1 - t, a), cubicFar(2 - t, a)};
        const float* source[4];
        for (std::int64_t k = 0; k < 4; ++k) {
            // Signed arithmetic is needed, because at the top `below - 1` is -1 before the clamp
            // brings it to row 0.
            const std::int64_t row = std::clamp<std::int64_t>(below - 1 + k, 0, static_cast<std::int64_t>(rows) - 1);
            source[k] = values.data() + static_cast<std::size_t>(row) * width;
        }
        float* target = out.data() + y * width;
        for (std::size_t c = 0; c < width; ++c) {
            target[c] = source[0][c] * weights[0] + source[1][c] * weights[1] + source[2][c] * weights[2] +
                        source[3][c] * weights[3];
        }
    }
    return out;
}

// Later stages need less room than the first: a merge leaves a quarter of the tokens at twice the
// width, so 4096 × 96 values become 1024 × 192.
struct HtsatEncoder::Workspace {
    FloatBuffer windows; // the normed tokens window by window, then the attention's context
    FloatBuffer qkv;
    FloatBuffer projected; // the context through the output projection, window by window
    FloatBuffer normed;    // a chunk of rows before the MLP
    FloatBuffer inner;     // the same chunk's hidden values
    // The grid index of the token in each row of `windows`.
    std::vector<std::uint32_t> origin;
};

// Updates `x` in place: attention first, then the MLP, each normed before and added to what it
// started from. Only the attention half works in window order; `x` itself keeps its grid order.
void HtsatEncoder::runBlock(const Stage& stage, const Block& block, Tensor& x, Workspace& work) const {
    const std::size_t side = stage.side;
    const std::size_t width = stage.width;
    const std::size_t tokens = side * side;
    const std::size_t window = stage.window;
    const std::size_t across = side / window;
    // The tokens gathered window by window from the grid rolled back by the shift, and normed there;
    // `origin` keeps where each came from, so that the attention's output goes back to its own token.
    work.windows.resize(tokens * width);
    work.qkv.resize(tokens * 3 * width);
    work.projected.resize(tokens * width);
    work.origin.resize(tokens);
    std::size_t row = 0;
    for (std::size_t wy = 0; wy < across; ++wy) {
        for (std::size_t wx = 0; wx < across; ++wx) {
            for (std::size_t ty = 0; ty < window; ++ty) {
                for (std::size_t tx = 0; tx < window; ++tx, ++row) {
                    // The modulo wraps the shifted grid around. With side 16, window 8 and shift
                    // 4, row 4 of the second window is (8 + 4 + 4) % 16 = 0, so windows at the
                    // edge mix tokens from opposite sides, which is why shifted blocks need the
                    // mask.
                    const std::size_t y = (wy * window + ty + block.shift) % side;
                    const std::size_t xPosition = (wx * window + tx + block.shift) % side;
                    work.origin[row] = static_cast<std::uint32_t>(y * side + xPosition);
                    std::memcpy(work.windows.data() + row * width, x.data() + work.origin[row] * width,
                                width * sizeof(float));
                }
            }
        }
    }
    // Norms the gathered copy, leaving `x` as it was for the residual add.
    block.before.apply(work.windows.data(), tokens);
    block.queryKeyValue.apply(work.windows.data(), tokens, work.qkv.data());
    // The context can overwrite `windows`, because its tokens have already been projected into
    // `qkv`.
    block.attention.apply(work.qkv.data(), across * across, work.windows.data(),
                          block.shift > 0 ? stage.mask.data() : nullptr);
    block.attentionOutput.apply(work.windows.data(), tokens, work.projected.data());
    for (std::size_t t = 0; t < tokens; ++t) {
        // The source comes first and the target second. `origin` names each grid token exactly
        // once, so every token receives one addition.
        addInPlace(work.projected.data() + t * width, x.data() + work.origin[t] * width, width);
    }
    // The MLP a chunk of rows at a time, its hidden values kept in the core's cache between the two
    // layers, the second adding to the residual as it goes.
    const std::size_t hidden = width * config_.mlpRatio;
    // Never fewer rows than a dense layer widens a half-precision panel for: widened once per chunk,
    // the last stage's panels would be widened again chunk after chunk.
    const std::size_t chunk = std::max<std::size_t>(kMlpChunkRows, kMlpChunkValues / hidden / 6 * 6);
    work.normed.resize(chunk * width);
    work.inner.resize(chunk * hidden);
    for (std::size_t first = 0; first < tokens; first += chunk) {
        const std::size_t count = std::min(chunk, tokens - first);
        float* rows = x.data() + first * width;
        // The normed rows go to a separate buffer, because `rows` must still hold the residual to
        // which the second layer adds.
        block.after.apply(rows, work.normed.data(), count);
        block.intermediate.apply(work.normed.data(), count, work.inner.data(), Activation::gelu);
        block.output.applyAdding(work.inner.data(), count, rows);
    }
}

// Takes one to config_.frames() whole frames, with the mel bins of a frame lying together.
std::vector<float> HtsatEncoder::encode(std::span<const float> features) const {
    const std::size_t bins = config_.melBins;
    const std::size_t frames = features.size() / bins;
    const std::size_t imageFrames = config_.frames();
    // Empty input, a broken last frame and too many frames all end here; the stretching below only
    // lengthens.
    if (frames == 0 || features.size() % bins != 0 || frames > imageFrames) {
        throw std::invalid_argument("spectrogram frames that the audio encoder's image does not hold");
    }
    std::vector<float> normalized(features.begin(), features.end());
    for (std::size_t f = 0; f < frames; ++f) {
        for (std::size_t b = 0; b < bins; ++b) {
            float& value = normalized[f * bins + b];
            value = value * bandScale_[b] + bandShift_[b];
        }
    }
    // Stretched after the batch norm, and only when short; from here on there are exactly
    // `imageFrames` frames.
    if (frames < imageFrames) {
        normalized = stretchRows(normalized, frames, bins, imageFrames);
    }
    // The image: the frames in `ratio` runs of `columns`, each run a band of `bins` rows, the bins down
    // and the frames across.
    const std::size_t side = config_.imageSide;
    // With 1024 frames, side 256 and 64 bins there are four bands of 256 columns, so a band is as
    // wide as the image.
    const std::size_t columns = imageFrames / (side / bins);
    const std::size_t p = config_.patch;
    const std::size_t grid = side / p;
    const std::size_t tokens = grid * grid;
    // Pixel (70, 5) lies in band 1 at bin 6: its frame is 256 + 5 = 261 and its index 261 * 64 + 6
    // = 16710.
    const auto pixel = [&](std::size_t r, std::size_t c) { return normalized[((r / bins) * columns + c) * bins + r % bins]; };
    FloatBuffer patches(tokens * p * p, false);
    for (std::size_t i = 0; i < grid; ++i) {
        for (std::size_t j = 0; j < grid; ++j) {
            float* out = patches.data() + (i * grid + j) * p * p;
            for (std::size_t ki = 0; ki < p; ++ki) {
                for (std::size_t kj = 0; kj < p; ++kj) {
                    // Row by row within the patch, the order in which load flattened the kernel.
                    out[ki * p + kj] = pixel(i * p + ki, j * p + kj);
                }
            }
        }
    }
    Tensor x({static_cast<std::int64_t>(tokens), static_cast<std::int64_t>(config_.embedding)});
    patchEmbedding_.apply(patches.data(), tokens, x.data());
    patchNorm_.apply(x.data(), tokens);
    // One set of buffers for all stages, local to the call because encode is const.
    Workspace work;
    for (const Stage& stage : stages_) {
        for (const Block& block : stage.blocks) {
            runBlock(stage, block, x, work);
        }
        // True only after the last stage, whose tokens go straight to the final norm.
        if (stage.mergeReduction.outputs() == 0) {
            continue;
        }
        // Each 2 × 2 square of tokens side by side (top left, bottom left, top right, bottom right).
        const std::size_t half = stage.side / 2;
        const std::size_t w = stage.width;
        // Borrows the block buffer, whose contents are spent between blocks. The merge gathers a
        // quarter as many rows, each four times as wide, so it needs the same size as the stage
        // did.
        FloatBuffer& merged = work.windows;
        merged.resize(half * half * 4 * w);
        for (std::size_t i = 0; i < half; ++i) {
            for (std::size_t j = 0; j < half; ++j) {
                float* out = merged.data() + (i * half + j) * 4 * w;
                // Offsets are (row, column), and the reduction's weights depend on this order. For
                // i = 1, j = 2 and k = 1 the source is row 3, column 4, which is token 196 on a
                // grid of side 64.
                const std::size_t corners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
                for (std::size_t k = 0; k < 4; ++k) {
                    const std::size_t y = 2 * i + corners[k][0];
                    const std::size_t xPosition = 2 * j + corners[k][1];
                    std::memcpy(out + k * w, x.data() + (y * stage.side + xPosition) * w, w * sizeof(float));
                }
            }
        }
        stage.mergeNorm.apply(merged.data(), half * half);
        // A new tensor, since both extents change: 64 × 64 tokens of width 96 become 32 × 32 of
        // width 192.
        Tensor next({static_cast<std::int64_t>(half * half), static_cast<std::int64_t>(2 * w)});
        stage.mergeReduction.apply(merged.data(), half * half, next.data());
        x = std::move(next);
    }
    // The count comes from the tensor, which the merges have shrunk: 64 × 64 tokens are 8 × 8
    // after three of them.
    const std::size_t last = static_cast<std::size_t>(x.extent(0));
    finalNorm_.apply(x.data(), last);
    std::vector<float> pooled(config_.width());
    meanPool(x.data(), last, config_.width(), pooled.data());
    return pooled;
}

} // namespace zav::inference
