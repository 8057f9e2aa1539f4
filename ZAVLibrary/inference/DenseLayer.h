#pragma once

#include "inference/HalfPrecision.h"
#include "inference/Tensor.h"

#include <cstddef>
#include <span>

namespace zav::inference {

// What a dense layer does to its outputs after the bias.
enum class Activation { none, gelu };

// A dense (linear) layer, y = x·Wᵀ + b, over many rows at once. The weights are packed once, when the layer
// is made, into the layout the product kernel reads: panels of 32 outputs (16 without AVX-512), each
// holding, input by input, the panel's weights of that input (the last panel padded with zeros), so that a
// product streams every weight once per block of rows and never repacks. The kernel is our own (AVX-512,
// else AVX2 with FMA, else a portable loop, chosen by the processor); a call runs on the calling thread
// alone, so any number of threads may share one layer. In half precision the panels hold binary16 weights
// (F16C widens them, or the portable path value by value): for a few rows the kernel widens as it reads,
// for many a panel is widened once into the thread's scratch for all of them. Half the memory and, for a
// few rows, half the bytes streamed; the sums and the bias stay in single precision.
class DenseLayer {
public:
    DenseLayer() = default;
    // `weight` of shape [outputs, inputs] (the layout of PyTorch's Linear), `bias` of [outputs] or empty.
    // Throws std::invalid_argument when the shapes do not agree.
    DenseLayer(const Tensor& weight, const Tensor& bias, Precision precision = Precision::single);
    DenseLayer(const float* weight, const float* bias, std::size_t inputs, std::size_t outputs,
               Precision precision = Precision::single);
    // Several layers over the same inputs as one, their outputs side by side: `parts` weights of
    // [partOutputs, inputs] each, `bias` of [parts × partOutputs] or none. Packed straight from the parts.
    DenseLayer(std::span<const float* const> parts, std::size_t partOutputs, const float* bias, std::size_t inputs,
               Precision precision = Precision::single);

    // out[rows × outputs] = activation(in[rows × inputs] · Wᵀ + b); rows contiguous, `in` and `out` apart.
    void apply(const float* in, std::size_t rows, float* out, Activation activation = Activation::none) const;
    // The same with rows `inStride` and `outStride` floats apart.
    void apply(const float* in, std::size_t inStride, std::size_t rows, float* out, std::size_t outStride,
               Activation activation = Activation::none) const;
    // out[rows × outputs] += in[rows × inputs] · Wᵀ + b: a residual connection taken in the same pass.
    void applyAdding(const float* in, std::size_t rows, float* out) const;

    std::size_t inputs() const { return inputs_; }
    std::size_t outputs() const { return outputs_; }
    Precision precision() const { return precision_; }
    // Bytes held for the packed weights and the bias.
    std::size_t bytes() const {
        return (packed_.size() + bias_.size()) * sizeof(float) + halves_.size() * sizeof(std::uint16_t);
    }

    // Panels of this many outputs without AVX-512 (with it, twice as many).
    static constexpr std::size_t kPanelWidth = 16;

private:
    void run(const float* in, std::size_t inStride, std::size_t rows, float* out, std::size_t outStride,
             Activation activation, bool adding) const;

    std::size_t inputs_ = 0;
    std::size_t outputs_ = 0;
    std::size_t panelWidth_ = kPanelWidth;
    Precision precision_ = Precision::single;
    FloatBuffer packed_; // [panels][inputs][panel width], in single precision
    HalfBuffer halves_;  // the same in half precision (then `packed_` is empty)
    FloatBuffer bias_;   // [panels × panel width], zeros past the outputs
};

} // namespace zav::inference
