#pragma once

#include "inference/Tensor.h"

#include <cstddef>

namespace zav::inference {

// Layer normalisation over the last axis: each row less its mean, over the root of its variance plus
// epsilon, times the gain, plus the bias (PyTorch's LayerNorm).
class LayerNorm {
public:
    LayerNorm() = default;
    // `gain` and `bias` of shape [width]. Throws std::invalid_argument otherwise.
    LayerNorm(Tensor gain, Tensor bias, float epsilon);

    // Each of `rows` rows of `rows[width]`, in place.
    void apply(float* values, std::size_t rows) const;
    // The same from `in` to `out` (the same rows, or rows apart).
    void apply(const float* in, float* out, std::size_t rows) const;
    // values = norm(values + residual), row by row: the residual connection and its norm in one pass.
    void applyWithResidual(float* values, const float* residual, std::size_t rows) const;

    std::size_t width() const { return gain_.size(); }
    float epsilon() const { return epsilon_; }
    std::size_t bytes() const { return (gain_.size() + bias_.size()) * sizeof(float); }

private:
    Tensor gain_;
    Tensor bias_;
    float epsilon_ = 1e-12f;
};

} // namespace zav::inference
