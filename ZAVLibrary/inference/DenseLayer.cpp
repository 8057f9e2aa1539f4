#include "inference/DenseLayer.h"

#include "inference/VectorMath.h"

#include <algorithm>
#include <cstring>
#include <immintrin.h>
#include <stdexcept>

namespace zav::inference {
namespace {

constexpr std::size_t kPanel = DenseLayer::kPanelWidth;
// Rows per block of the AVX2 kernel: 6 rows × 16 outputs keep 12 sums and two weight vectors in the 16
// registers. Blocks of rows share each panel while it is in the core's cache.
constexpr std::size_t kBlockRows = 6;
constexpr std::size_t kChunkRows = 192;

#define ZAV_AVX2 __attribute__((target("avx2,fma")))

// out[rows × columns] (rows ≤ kBlockRows, columns ≤ 16) of one panel, from `bias` and the full sum over
// the inputs.
template <std::size_t Rows>
ZAV_AVX2 void panelBlockAvx2(const float* in, std::size_t inStride, const float* panel, std::size_t inputs,
                             const float* bias, float* out, std::size_t outStride, std::size_t columns) {
    __m256 sums[Rows][2];
    const __m256 bias0 = _mm256_load_ps(bias);
    const __m256 bias1 = _mm256_load_ps(bias + 8);
#pragma GCC unroll 8
    for (std::size_t r = 0; r < Rows; ++r) {
        sums[r][0] = bias0;
        sums[r][1] = bias1;
    }
    for (std::size_t k = 0; k < inputs; ++k) {
        const __m256 w0 = _mm256_load_ps(panel + k * kPanel);
        const __m256 w1 = _mm256_load_ps(panel + k * kPanel + 8);
#pragma GCC unroll 8
        for (std::size_t r = 0; r < Rows; ++r) {
            const __m256 x = _mm256_broadcast_ss(in + r * inStride + k);
            sums[r][0] = _mm256_fmadd_ps(x, w0, sums[r][0]);
            sums[r][1] = _mm256_fmadd_ps(x, w1, sums[r][1]);
        }
    }
    if (columns == kPanel) {
#pragma GCC unroll 8
        for (std::size_t r = 0; r < Rows; ++r) {
            _mm256_storeu_ps(out + r * outStride, sums[r][0]);
            _mm256_storeu_ps(out + r * outStride + 8, sums[r][1]);
        }
        return;
    }
    alignas(32) float row[kPanel];
    for (std::size_t r = 0; r < Rows; ++r) {
        _mm256_store_ps(row, sums[r][0]);
        _mm256_store_ps(row + 8, sums[r][1]);
        std::memcpy(out + r * outStride, row, columns * sizeof(float));
    }
}

ZAV_AVX2 void blockAvx2(std::size_t rows, const float* in, std::size_t inStride, const float* panel,
                        std::size_t inputs, const float* bias, float* out, std::size_t outStride,
                        std::size_t columns) {
    switch (rows) {
    case 6:
        panelBlockAvx2<6>(in, inStride, panel, inputs, bias, out, outStride, columns);
        break;
    case 5:
        panelBlockAvx2<5>(in, inStride, panel, inputs, bias, out, outStride, columns);
        break;
    case 4:
        panelBlockAvx2<4>(in, inStride, panel, inputs, bias, out, outStride, columns);
        break;
    case 3:
        panelBlockAvx2<3>(in, inStride, panel, inputs, bias, out, outStride, columns);
        break;
    case 2:
        panelBlockAvx2<2>(in, inStride, panel, inputs, bias, out, outStride, columns);
        break;
    default:
        panelBlockAvx2<1>(in, inStride, panel, inputs, bias, out, outStride, columns);
        break;
    }
}

void blockPortable(std::size_t rows, const float* in, std::size_t inStride, const float* panel,
                   std::size_t inputs, const float* bias, float* out, std::size_t outStride,
                   std::size_t columns) {
    for (std::size_t r = 0; r < rows; ++r) {
        float sums[kPanel];
        std::copy(bias, bias + kPanel, sums);
        const float* x = in + r * inStride;
        for (std::size_t k = 0; k < inputs; ++k) {
            const float* w = panel + k * kPanel;
            for (std::size_t c = 0; c < kPanel; ++c) {
                sums[c] += x[k] * w[c];
            }
        }
        std::memcpy(out + r * outStride, sums, columns * sizeof(float));
    }
}

} // namespace

DenseLayer::DenseLayer(const Tensor& weight, const Tensor& bias) {
    if (weight.rank() != 2 || (!bias.empty() && (bias.rank() != 1 || bias.extent(0) != weight.extent(0)))) {
        throw std::invalid_argument("a dense layer's weight is not [outputs, inputs] or its bias not [outputs]");
    }
    *this = DenseLayer(weight.data(), bias.empty() ? nullptr : bias.data(),
                       static_cast<std::size_t>(weight.extent(1)), static_cast<std::size_t>(weight.extent(0)));
}

DenseLayer::DenseLayer(const float* weight, const float* bias, std::size_t inputs, std::size_t outputs)
    : inputs_(inputs)
    , outputs_(outputs) {
    const std::size_t panels = (outputs + kPanel - 1) / kPanel;
    packed_ = FloatBuffer(panels * inputs * kPanel, true);
    bias_ = FloatBuffer(panels * kPanel, true);
    for (std::size_t o = 0; o < outputs; ++o) {
        float* panel = packed_.data() + (o / kPanel) * inputs * kPanel;
        const std::size_t lane = o % kPanel;
        const float* source = weight + o * inputs;
        for (std::size_t k = 0; k < inputs; ++k) {
            panel[k * kPanel + lane] = source[k];
        }
        if (bias != nullptr) {
            bias_[o] = bias[o];
        }
    }
}

void DenseLayer::apply(const float* in, std::size_t rows, float* out, Activation activation) const {
    apply(in, inputs_, rows, out, outputs_, activation);
}

void DenseLayer::apply(const float* in, std::size_t inStride, std::size_t rows, float* out, std::size_t outStride,
                       Activation activation) const {
    const std::size_t panels = (outputs_ + kPanel - 1) / kPanel;
    const bool vector = hasVectorUnits();
    for (std::size_t chunk = 0; chunk < rows; chunk += kChunkRows) {
        const std::size_t chunkEnd = std::min(rows, chunk + kChunkRows);
        for (std::size_t p = 0; p < panels; ++p) {
            const float* panel = packed_.data() + p * inputs_ * kPanel;
            const float* bias = bias_.data() + p * kPanel;
            const std::size_t columns = std::min(kPanel, outputs_ - p * kPanel);
            for (std::size_t r = chunk; r < chunkEnd; r += kBlockRows) {
                const std::size_t count = std::min(kBlockRows, chunkEnd - r);
                if (vector) {
                    blockAvx2(count, in + r * inStride, inStride, panel, inputs_, bias, out + r * outStride + p * kPanel,
                              outStride, columns);
                } else {
                    blockPortable(count, in + r * inStride, inStride, panel, inputs_, bias,
                                  out + r * outStride + p * kPanel, outStride, columns);
                }
            }
        }
        if (activation == Activation::gelu) {
            for (std::size_t r = chunk; r < chunkEnd; ++r) {
                geluInPlace(out + r * outStride, outputs_);
            }
        }
    }
}

} // namespace zav::inference
