#pragma once

#include "inference/Tensor.h"

#include <cstddef>

namespace zav::inference {

// What a dense layer does to its outputs after the bias.
enum class Activation { none, gelu };

// A dense (linear) layer, y = x·Wᵀ + b, over many rows at once. The weights are packed once, when the layer
// is made, into the layout the product kernel reads: panels of 32 outputs (16 without AVX-512), each
// holding, input by input, the panel's weights of that input (the last panel padded with zeros), so that a
// product streams every weight once per block of rows and never repacks. The kernel is our own (AVX-512,
// else AVX2 with FMA, else a portable loop, chosen by the processor); a call runs on the calling thread
// alone, so any number of threads may share one layer.
class DenseLayer {
public:
    DenseLayer() = default;
    // `weight` of shape [outputs, inputs] (the layout of PyTorch's Linear), `bias` of [outputs] or empty.
    // Throws std::invalid_argument when the shapes do not agree.
    DenseLayer(const Tensor& weight, const Tensor& bias);
    DenseLayer(const float* weight, const float* bias, std::size_t inputs, std::size_t outputs);

    // out[rows × outputs] = activation(in[rows × inputs] · Wᵀ + b); rows contiguous, `in` and `out` apart.
    void apply(const float* in, std::size_t rows, float* out, Activation activation = Activation::none) const;
    // The same with rows `inStride` and `outStride` floats apart.
    void apply(const float* in, std::size_t inStride, std::size_t rows, float* out, std::size_t outStride,
               Activation activation = Activation::none) const;

    std::size_t inputs() const { return inputs_; }
    std::size_t outputs() const { return outputs_; }
    // Bytes held for the packed weights and the bias.
    std::size_t bytes() const { return (packed_.size() + bias_.size()) * sizeof(float); }

    // Panels of this many outputs without AVX-512 (with it, twice as many).
    static constexpr std::size_t kPanelWidth = 16;

private:
    std::size_t inputs_ = 0;
    std::size_t outputs_ = 0;
    std::size_t panelWidth_ = kPanelWidth;
    FloatBuffer packed_; // [panels][inputs][panel width]
    FloatBuffer bias_;   // [panels × panel width], zeros past the outputs
};

} // namespace zav::inference
