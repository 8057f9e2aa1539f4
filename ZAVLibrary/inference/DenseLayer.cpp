#include "inference/DenseLayer.h"

#include "inference/VectorMath.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace zav::inference {
namespace {

constexpr std::size_t kPanel = DenseLayer::kPanelWidth;
constexpr std::size_t kWidePanel = 2 * kPanel;
// Rows per block of the AVX2 kernel: 6 rows × 16 outputs keep 12 sums and two weight vectors in the 16
// registers; of the AVX-512 kernel 12 rows × 32 outputs, 24 sums of the 32 registers. Blocks of rows share
// each panel while it is in the core's cache; chunks of rows keep their inputs there.
constexpr std::size_t kBlockRows = 6;
constexpr std::size_t kWideBlockRows = 12;
constexpr std::size_t kChunkRows = 192;
// Chunks of at least this many blocks of rows widen a half-precision panel once for all of them.
constexpr std::size_t kWidenedBlocks = 4;

// The AVX-512 and AVX2 kernels exist on x86 only; elsewhere the layers pack narrow panels and take the
// portable kernel.
#if defined(__x86_64__) || defined(__i386__)

// F16C comes with the AVX2 kernels' target so that one template serves both weight types; the kernels of
// half-precision panels run only where the processor has it (hasHalfConversion).
#define ZAV_AVX2_F16C __attribute__((target("avx2,fma,f16c")))
#define ZAV_AVX512 __attribute__((target("avx512f")))

// Sixteen weights of a panel in single precision, as they are kept or widened from binary16.
ZAV_AVX512 inline __m512 loadSixteen(const float* weights) {
    return _mm512_load_ps(weights);
}
ZAV_AVX512 inline __m512 loadSixteen(const std::uint16_t* weights) {
    // The zero-masked form with every lane chosen: GCC 12 warns of the plain form's undefined source.
    return _mm512_maskz_cvtph_ps(0xFFFF, _mm256_load_si256(reinterpret_cast<const __m256i*>(weights)));
}
ZAV_AVX2_F16C inline __m256 loadEight(const float* weights) {
    return _mm256_load_ps(weights);
}
ZAV_AVX2_F16C inline __m256 loadEight(const std::uint16_t* weights) {
    return _mm256_cvtph_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(weights)));
}

// out[rows × columns] (rows ≤ kWideBlockRows, columns ≤ 32) of one wide panel, as panelBlockAvx2.
template <std::size_t Rows, class Weight>
ZAV_AVX512 void panelBlockAvx512(const float* in, std::size_t inStride, const Weight* panel, std::size_t inputs,
                                 const float* bias, float* out, std::size_t outStride, std::size_t columns,
                                 bool adding) {
    // The last panel's outputs past the layer's width are padding, masked off.
    const std::size_t low = std::min<std::size_t>(columns, 16);
    const std::size_t high = columns - low;
    const auto lowMask = static_cast<__mmask16>((std::uint32_t{1} << low) - 1);
    const auto highMask = static_cast<__mmask16>((std::uint32_t{1} << high) - 1);
    __m512 sums[Rows][2];
    const __m512 bias0 = _mm512_load_ps(bias);
    const __m512 bias1 = _mm512_load_ps(bias + 16);
#pragma GCC unroll 16
    for (std::size_t r = 0; r < Rows; ++r) {
        sums[r][0] = bias0;
        sums[r][1] = bias1;
        if (adding) {
            sums[r][0] = _mm512_add_ps(sums[r][0], _mm512_maskz_loadu_ps(lowMask, out + r * outStride));
            sums[r][1] = _mm512_add_ps(sums[r][1], _mm512_maskz_loadu_ps(highMask, out + r * outStride + 16));
        }
    }
    for (std::size_t k = 0; k < inputs; ++k) {
        const __m512 w0 = loadSixteen(panel + k * kWidePanel);
        const __m512 w1 = loadSixteen(panel + k * kWidePanel + 16);
#pragma GCC unroll 16
        for (std::size_t r = 0; r < Rows; ++r) {
            const __m512 x = _mm512_set1_ps(in[r * inStride + k]);
            sums[r][0] = _mm512_fmadd_ps(x, w0, sums[r][0]);
            sums[r][1] = _mm512_fmadd_ps(x, w1, sums[r][1]);
        }
    }
#pragma GCC unroll 16
    for (std::size_t r = 0; r < Rows; ++r) {
        _mm512_mask_storeu_ps(out + r * outStride, lowMask, sums[r][0]);
        _mm512_mask_storeu_ps(out + r * outStride + 16, highMask, sums[r][1]);
    }
}

template <class Weight>
ZAV_AVX512 void blockAvx512(std::size_t rows, const float* in, std::size_t inStride, const Weight* panel,
                            std::size_t inputs, const float* bias, float* out, std::size_t outStride,
                            std::size_t columns, bool adding) {
    switch (rows) {
    case 12: panelBlockAvx512<12, Weight>(in, inStride, panel, inputs, bias, out, outStride, columns, adding); break;
    case 11: panelBlockAvx512<11, Weight>(in, inStride, panel, inputs, bias, out, outStride, columns, adding); break;
    case 10: panelBlockAvx512<10, Weight>(in, inStride, panel, inputs, bias, out, outStride, columns, adding); break;
    case 9: panelBlockAvx512<9, Weight>(in, inStride, panel, inputs, bias, out, outStride, columns, adding); break;
    case 8: panelBlockAvx512<8, Weight>(in, inStride, panel, inputs, bias, out, outStride, columns, adding); break;
    case 7: panelBlockAvx512<7, Weight>(in, inStride, panel, inputs, bias, out, outStride, columns, adding); break;
    case 6: panelBlockAvx512<6, Weight>(in, inStride, panel, inputs, bias, out, outStride, columns, adding); break;
    case 5: panelBlockAvx512<5, Weight>(in, inStride, panel, inputs, bias, out, outStride, columns, adding); break;
    case 4: panelBlockAvx512<4, Weight>(in, inStride, panel, inputs, bias, out, outStride, columns, adding); break;
    case 3: panelBlockAvx512<3, Weight>(in, inStride, panel, inputs, bias, out, outStride, columns, adding); break;
    case 2: panelBlockAvx512<2, Weight>(in, inStride, panel, inputs, bias, out, outStride, columns, adding); break;
    default: panelBlockAvx512<1, Weight>(in, inStride, panel, inputs, bias, out, outStride, columns, adding); break;
    }
}

// out[rows × columns] (rows ≤ kBlockRows, columns ≤ 16) of one panel, from `bias` and the full sum over
// the inputs.
template <std::size_t Rows, class Weight>
ZAV_AVX2_F16C void panelBlockAvx2(const float* in, std::size_t inStride, const Weight* panel, std::size_t inputs,
                             const float* bias, float* out, std::size_t outStride, std::size_t columns,
                             bool adding) {
    __m256 sums[Rows][2];
    const __m256 bias0 = _mm256_load_ps(bias);
    const __m256 bias1 = _mm256_load_ps(bias + 8);
    // What the outputs hold already, when the products are added to them: the last panel's through a tile
    // of zeros, so that nothing past the layer's width is read.
    alignas(32) float tile[Rows][kPanel];
    if (adding && columns != kPanel) {
        for (std::size_t r = 0; r < Rows; ++r) {
            std::fill(tile[r], tile[r] + kPanel, 0.0f);
            std::memcpy(tile[r], out + r * outStride, columns * sizeof(float));
        }
    }
#pragma GCC unroll 8
    for (std::size_t r = 0; r < Rows; ++r) {
        sums[r][0] = bias0;
        sums[r][1] = bias1;
        if (adding) {
            const float* held = columns == kPanel ? out + r * outStride : tile[r];
            sums[r][0] = _mm256_add_ps(sums[r][0], _mm256_loadu_ps(held));
            sums[r][1] = _mm256_add_ps(sums[r][1], _mm256_loadu_ps(held + 8));
        }
    }
    for (std::size_t k = 0; k < inputs; ++k) {
        const __m256 w0 = loadEight(panel + k * kPanel);
        const __m256 w1 = loadEight(panel + k * kPanel + 8);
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
    // The last panel's outputs past the layer's width are padding: through a tile, so that they are not
    // written.
#pragma GCC unroll 8
    for (std::size_t r = 0; r < Rows; ++r) {
        _mm256_store_ps(tile[r], sums[r][0]);
        _mm256_store_ps(tile[r] + 8, sums[r][1]);
    }
    for (std::size_t r = 0; r < Rows; ++r) {
        std::memcpy(out + r * outStride, tile[r], columns * sizeof(float));
    }
}

template <class Weight>
ZAV_AVX2_F16C void blockAvx2(std::size_t rows, const float* in, std::size_t inStride, const Weight* panel,
                        std::size_t inputs, const float* bias, float* out, std::size_t outStride,
                        std::size_t columns, bool adding) {
    switch (rows) {
    case 6:
        panelBlockAvx2<6, Weight>(in, inStride, panel, inputs, bias, out, outStride, columns, adding);
        break;
    case 5:
        panelBlockAvx2<5, Weight>(in, inStride, panel, inputs, bias, out, outStride, columns, adding);
        break;
    case 4:
        panelBlockAvx2<4, Weight>(in, inStride, panel, inputs, bias, out, outStride, columns, adding);
        break;
    case 3:
        panelBlockAvx2<3, Weight>(in, inStride, panel, inputs, bias, out, outStride, columns, adding);
        break;
    case 2:
        panelBlockAvx2<2, Weight>(in, inStride, panel, inputs, bias, out, outStride, columns, adding);
        break;
    default:
        panelBlockAvx2<1, Weight>(in, inStride, panel, inputs, bias, out, outStride, columns, adding);
        break;
    }
}

#endif

void blockPortable(std::size_t rows, const float* in, std::size_t inStride, const float* panel,
                   std::size_t inputs, const float* bias, float* out, std::size_t outStride,
                   std::size_t columns, bool adding) {
    for (std::size_t r = 0; r < rows; ++r) {
        float sums[kPanel];
        std::copy(bias, bias + kPanel, sums);
        for (std::size_t c = 0; adding && c < columns; ++c) {
            sums[c] += out[r * outStride + c];
        }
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

// The portable kernel over a half-precision panel: each input's weights widened once for the whole block
// of rows, the sums in the same order as blockPortable's.
void blockPortableHalves(std::size_t rows, const float* in, std::size_t inStride, const std::uint16_t* panel,
                         std::size_t inputs, const float* bias, float* out, std::size_t outStride,
                         std::size_t columns, bool adding) {
    float sums[kBlockRows][kPanel];
    for (std::size_t r = 0; r < rows; ++r) {
        std::copy(bias, bias + kPanel, sums[r]);
        for (std::size_t c = 0; adding && c < columns; ++c) {
            sums[r][c] += out[r * outStride + c];
        }
    }
    float w[kPanel];
    for (std::size_t k = 0; k < inputs; ++k) {
        for (std::size_t c = 0; c < kPanel; ++c) {
            w[c] = widenHalf(panel[k * kPanel + c]);
        }
        for (std::size_t r = 0; r < rows; ++r) {
            const float x = in[r * inStride + k];
            for (std::size_t c = 0; c < kPanel; ++c) {
                sums[r][c] += x * w[c];
            }
        }
    }
    for (std::size_t r = 0; r < rows; ++r) {
        std::memcpy(out + r * outStride, sums[r], columns * sizeof(float));
    }
}

// One block of rows over a single- or half-precision panel (half-precision panels widened as they are
// read), on the widest path the layer packed for and the processor runs.
template <class Weight>
void block(bool wide, std::size_t rows, const float* in, std::size_t inStride, const Weight* panel,
           std::size_t inputs, const float* bias, float* out, std::size_t outStride, std::size_t columns,
           bool adding) {
    constexpr bool single = std::is_same_v<Weight, float>;
#if defined(__x86_64__) || defined(__i386__)
    if (wide) {
        blockAvx512(rows, in, inStride, panel, inputs, bias, out, outStride, columns, adding);
        return;
    }
    if (single ? hasVectorUnits() : hasHalfConversion()) {
        blockAvx2(rows, in, inStride, panel, inputs, bias, out, outStride, columns, adding);
        return;
    }
#else
    static_cast<void>(wide);
#endif
    if constexpr (single) {
        blockPortable(rows, in, inStride, panel, inputs, bias, out, outStride, columns, adding);
    } else {
        blockPortableHalves(rows, in, inStride, panel, inputs, bias, out, outStride, columns, adding);
    }
}

} // namespace

DenseLayer::DenseLayer(const Tensor& weight, const Tensor& bias, Precision precision) {
    if (weight.rank() != 2 || (!bias.empty() && (bias.rank() != 1 || bias.extent(0) != weight.extent(0)))) {
        throw std::invalid_argument("a dense layer's weight is not [outputs, inputs] or its bias not [outputs]");
    }
    *this = DenseLayer(weight.data(), bias.empty() ? nullptr : bias.data(),
                       static_cast<std::size_t>(weight.extent(1)), static_cast<std::size_t>(weight.extent(0)), precision);
}

DenseLayer::DenseLayer(const float* weight, const float* bias, std::size_t inputs, std::size_t outputs,
                       Precision precision)
    : DenseLayer(std::span<const float* const>(&weight, 1), outputs, bias, inputs, precision) {}

DenseLayer::DenseLayer(std::span<const float* const> parts, std::size_t partOutputs, const float* bias,
                       std::size_t inputs, Precision precision)
    : inputs_(inputs)
    , outputs_(parts.size() * partOutputs)
    , panelWidth_(hasWideVectorUnits() ? kWidePanel : kPanel)
    , precision_(precision) {
    const std::size_t outputs = outputs_;
    const std::size_t width = panelWidth_;
    const std::size_t panels = (outputs + width - 1) / width;
    bias_ = FloatBuffer(panels * width, true);
    if (bias != nullptr) {
        std::copy(bias, bias + outputs, bias_.data());
    }
    // Output o's weights go to lane o % width of its panel, input after input.
    const auto pack = [&](auto* packed, auto&& row) {
        for (std::size_t o = 0; o < outputs; ++o) {
            auto* panel = packed + (o / width) * inputs * width;
            const std::size_t lane = o % width;
            const auto* source = row(o);
            for (std::size_t k = 0; k < inputs; ++k) {
                panel[k * width + lane] = source[k];
            }
        }
    };
    if (precision == Precision::half) {
        // Narrowed a row at a time, so that no single-precision copy of the panels is ever made.
        halves_ = HalfBuffer(panels * inputs * width, true);
        std::vector<std::uint16_t> narrowed(inputs);
        pack(halves_.data(), [&](std::size_t o) {
            narrowToHalves(parts[o / partOutputs] + (o % partOutputs) * inputs, narrowed.data(), inputs);
            return narrowed.data();
        });
    } else {
        packed_ = FloatBuffer(panels * inputs * width, true);
        pack(packed_.data(), [&](std::size_t o) { return parts[o / partOutputs] + (o % partOutputs) * inputs; });
    }
}

void DenseLayer::apply(const float* in, std::size_t rows, float* out, Activation activation) const {
    run(in, inputs_, rows, out, outputs_, activation, false);
}

void DenseLayer::apply(const float* in, std::size_t inStride, std::size_t rows, float* out, std::size_t outStride,
                       Activation activation) const {
    run(in, inStride, rows, out, outStride, activation, false);
}

void DenseLayer::applyAdding(const float* in, std::size_t rows, float* out) const {
    run(in, inputs_, rows, out, outputs_, Activation::none, true);
}

void DenseLayer::run(const float* in, std::size_t inStride, std::size_t rows, float* out, std::size_t outStride,
                     Activation activation, bool adding) const {
    const std::size_t width = panelWidth_;
    const std::size_t panels = (outputs_ + width - 1) / width;
    const bool wide = width == kWidePanel;
    const bool half = precision_ == Precision::half;
    const std::size_t blockRows = wide ? kWideBlockRows : kBlockRows;
    // A half-precision panel that many blocks of rows read is widened once per chunk into the thread's
    // scratch (in its core's cache) and read as single precision, so that the conversions are not repeated
    // block after block; a chunk of a few blocks (a text's tokens) converts as it reads.
    const std::size_t panelSize = inputs_ * width;
    thread_local FloatBuffer scratch;
    for (std::size_t chunk = 0; chunk < rows; chunk += kChunkRows) {
        const std::size_t chunkEnd = std::min(rows, chunk + kChunkRows);
        const bool widen = half && (chunkEnd - chunk + blockRows - 1) / blockRows >= kWidenedBlocks;
        if (widen) {
            scratch.resize(panelSize);
        }
        for (std::size_t p = 0; p < panels; ++p) {
            const float* panel = half ? nullptr : packed_.data() + p * panelSize;
            const std::uint16_t* halfPanel = nullptr;
            if (widen) {
                widenHalves(halves_.data() + p * panelSize, scratch.data(), panelSize);
                panel = scratch.data();
            } else if (half) {
                halfPanel = halves_.data() + p * panelSize;
            }
            const float* bias = bias_.data() + p * width;
            const std::size_t columns = std::min(width, outputs_ - p * width);
            for (std::size_t r = chunk; r < chunkEnd; r += blockRows) {
                const std::size_t count = std::min(blockRows, chunkEnd - r);
                const float* from = in + r * inStride;
                float* to = out + r * outStride + p * width;
                if (halfPanel != nullptr) {
                    block(wide, count, from, inStride, halfPanel, inputs_, bias, to, outStride, columns, adding);
                } else {
                    block(wide, count, from, inStride, panel, inputs_, bias, to, outStride, columns, adding);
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
