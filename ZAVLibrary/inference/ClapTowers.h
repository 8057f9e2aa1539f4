#pragma once

#include "inference/BertEncoder.h"
#include "inference/DenseLayer.h"
#include "inference/HtsatEncoder.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

// The two towers of a CLAP model (contrastive language-audio pretraining) in the model hub's layout: a
// folder with config.json (a "clap" configuration with its "audio_config" and "text_config") and
// model.safetensors. Each tower loads on its own, so that a process holds only the one it uses. By default
// the text tower keeps its encoder's dense weights and its word table in half precision, the audio tower
// its last stage's (see HtsatEncoder::load): half the pair's memory, the embeddings within a cosine of
// 0.9999 of single precision's. The projections and the pooler, small and last, stay in single precision.
namespace zav::inference {

// CLAP's projection into the shared space: a dense layer, ReLU, a dense layer.
class ClapProjection {
public:
    ClapProjection() = default;
    ClapProjection(DenseLayer first, DenseLayer second);
    // The projected vector of `input`, scaled to unit length (all zeros stay zeros).
    std::vector<float> apply(std::span<const float> input) const;
    std::size_t dimension() const { return second_.outputs(); }
    std::size_t bytes() const { return first_.bytes() + second_.bytes(); }

private:
    DenseLayer first_;
    DenseLayer second_;
};

// The audio tower: HTSAT and the audio projection.
class ClapAudioTower {
public:
    // Throws ModelError naming the file at fault when a file is missing, damaged or of a kind this runtime
    // does not run.
    static ClapAudioTower load(const std::filesystem::path& folder, Precision precision = Precision::half);

    // The unit-length embedding of one window's log-mel features (frames × mel bins, frame after frame).
    // Any thread, also several at once.
    std::vector<float> embed(std::span<const float> features) const;

    const HtsatConfig& config() const { return encoder_.config(); }
    std::size_t dimension() const { return projection_.dimension(); }
    std::size_t bytes() const { return encoder_.bytes() + projection_.bytes(); }

private:
    HtsatEncoder encoder_;
    ClapProjection projection_;
};

// The text tower: RoBERTa, its pooler (the first token through a dense layer and tanh) and the text
// projection.
class ClapTextTower {
public:
    static ClapTextTower load(const std::filesystem::path& folder, Precision precision = Precision::half);

    // The unit-length embedding of a text's token ids, start and end ids included, padding left out (the
    // padding is masked out of attention, so it changes nothing of the first token's state). Throws
    // std::out_of_range for an id outside the vocabulary or a sequence longer than the positions.
    std::vector<float> embed(std::span<const std::int32_t> ids) const;

    std::size_t dimension() const { return projection_.dimension(); }
    std::size_t bytes() const { return encoder_.bytes() + pooler_.bytes() + projection_.bytes(); }

private:
    BertEncoder encoder_;
    DenseLayer pooler_;
    ClapProjection projection_;
};

} // namespace zav::inference
