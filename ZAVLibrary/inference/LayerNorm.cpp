#include "inference/LayerNorm.h"

#include "inference/VectorMath.h"

#include <cmath>
#include <stdexcept>

namespace zav::inference {

LayerNorm::LayerNorm(Tensor gain, Tensor bias, float epsilon)
    : gain_(std::move(gain))
    , bias_(std::move(bias))
    , epsilon_(epsilon) {
    if (gain_.rank() != 1 || bias_.shape() != gain_.shape()) {
        throw std::invalid_argument("a layer norm's gain and bias are not both [width]");
    }
}

void LayerNorm::apply(float* values, std::size_t rows) const {
    const std::size_t n = width();
    const float* gain = gain_.data();
    const float* bias = bias_.data();
    for (std::size_t row = 0; row < rows; ++row) {
        float* x = values + row * n;
        const float mean = sum(x, n) / static_cast<float>(n);
        // The variance from the centred values, as the reference computes it (no cancellation).
        double variance = 0;
        for (std::size_t i = 0; i < n; ++i) {
            x[i] -= mean;
        }
        variance = static_cast<double>(dot(x, x, n)) / static_cast<double>(n);
        const auto scale = static_cast<float>(1.0 / std::sqrt(variance + epsilon_));
        for (std::size_t i = 0; i < n; ++i) {
            x[i] = x[i] * scale * gain[i] + bias[i];
        }
    }
}

void LayerNorm::applyWithResidual(float* values, const float* residual, std::size_t rows) const {
    addInPlace(residual, values, rows * width());
    apply(values, rows);
}

} // namespace zav::inference
