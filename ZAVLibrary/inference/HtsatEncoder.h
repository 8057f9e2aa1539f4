#pragma once

#include "inference/DenseLayer.h"
#include "inference/LayerNorm.h"
#include "inference/Safetensors.h"
#include "inference/Tensor.h"
#include "inference/WindowAttention.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace zav::inference {

// The shape of an HTSAT audio encoder (the Swin transformer over a log-mel spectrogram that CLAP's audio
// tower is), from the "audio_config" of a CLAP config.json.
struct HtsatConfig {
    std::size_t melBins = 64;
    std::size_t imageSide = 256;  // spec_size: the spectrogram is folded into an image this many pixels square
    std::size_t patch = 4;        // patch_size = patch_stride: the patch embedding's kernel and step
    std::size_t embedding = 96;   // patch_embeds_hidden_size: the first stage's width
    std::size_t window = 8;
    std::vector<std::size_t> depths;
    std::vector<std::size_t> heads;
    std::size_t mlpRatio = 4;
    float epsilon = 1e-5f;

    // The width after the last stage.
    std::size_t width() const { return embedding << (depths.empty() ? 0 : depths.size() - 1); }
    // The spectrogram frames the image is made of (imageSide × imageSide ÷ melBins).
    std::size_t frames() const { return imageSide * (imageSide / melBins); }

    // Throws ModelError naming `file` when a size is missing, inconsistent or of a kind this runtime does
    // not run (overlapping patches, a window that does not tile a stage, another activation).
    static HtsatConfig read(const nlohmann::json& audioConfig, const std::filesystem::path& file);
};

// The HTSAT encoder over its own weights: the spectrogram's batch norm over mel bins, the spectrogram
// stretched (bicubic, corners aligned) to the image's frames and folded into the square image, the patch
// embedding and its norm, the Swin stages (windowed attention with the relative position bias, every
// second layer shifted by half a window; patch merging between stages), the last norm, and the mean over
// the tokens, which is what CLAP's audio projection takes. The fusion branch that a "fused" model keeps
// for clips longer than its window is never run: the windows given here are never longer.
class HtsatEncoder {
public:
    // The tensors under `prefix` ("audio_model.audio_encoder." in a CLAP file). In half precision the dense
    // weights of the last stage and of the merge into it are kept as binary16: they are half of all the
    // weights (HTSAT-tiny: 15 of 28 million) and read by the fewest tokens. The earlier stages, read by
    // hundreds or thousands of tokens, stay single: there the widening would cost more time than it saves
    // memory. So do the patch embedding, norms, biases and position tables. Throws ModelError naming the
    // file when a tensor is missing or of another shape.
    static HtsatEncoder load(const SafetensorsFile& file, const HtsatConfig& config, const std::string& prefix,
                             Precision precision = Precision::single);

    // The pooled output [width] of `frames` frames of `melBins` log-mel values, frame after frame. Throws
    // std::invalid_argument when there are more frames than the image holds or the count is not whole.
    std::vector<float> encode(std::span<const float> features) const;

    const HtsatConfig& config() const { return config_; }
    std::size_t bytes() const;

    // The steps, for the layers' own tests.
    // `rows` rows of `width` values stretched to `outRows` rows, each column on its own, by PyTorch's
    // bicubic interpolation with aligned corners (A = −0.75, the edge rows repeated beyond the ends).
    static std::vector<float> stretchRows(std::span<const float> values, std::size_t rows, std::size_t width,
                                          std::size_t outRows);

private:
    struct Block {
        LayerNorm before;
        DenseLayer queryKeyValue;
        WindowAttention attention;
        DenseLayer attentionOutput;
        LayerNorm after;
        DenseLayer intermediate;
        DenseLayer output;
        std::size_t shift = 0;
    };
    struct Stage {
        std::size_t side = 0; // tokens along each side of the grid
        std::size_t width = 0;
        std::size_t window = 0;
        std::vector<Block> blocks;
        std::vector<float> mask; // for the shifted blocks
        LayerNorm mergeNorm;     // patch merging, none after the last stage
        DenseLayer mergeReduction;
    };

    // The buffers of one encode, sized by the first stage and used by every block.
    struct Workspace;
    void runBlock(const Stage& stage, const Block& block, Tensor& x, Workspace& work) const;

    HtsatConfig config_;
    std::vector<float> bandScale_; // the batch norm, folded: x · scale + shift, per mel bin
    std::vector<float> bandShift_;
    DenseLayer patchEmbedding_;
    LayerNorm patchNorm_;
    std::vector<Stage> stages_;
    LayerNorm finalNorm_;
};

} // namespace zav::inference
