/*
 * Computes multi-head attention inside square windows of side × side tokens, with a learned bias
 * for each relative position and an optional mask. The constructor spreads the bias table into one
 * padded token-by-token matrix per head, and shiftMask prepares the mask for windows over a
 * cyclically shifted grid. apply takes queries, keys and values interleaved per token, turns each
 * token's scores into softmax weights and writes the weighted values to the context. Where AVX2
 * runs, applyAvx2 does the same as two matrix products through productAvx2, which cuts them into
 * tiles that fit the registers.
 */
#include "inference/WindowAttention.h"

#include "inference/Tensor.h"
#include "inference/VectorMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif
#include <stdexcept>

namespace zav::inference {
namespace {

// Gives the row length that whole eight-lane loads need: 49 becomes 56, while 64 stays 64.
std::size_t roundUpToEight(std::size_t count) {
    return (count + 7) / 8 * 8;
}

// One small product, c = start + a · b: `rows` rows of a (each `inner` values, `aStride` apart) times b
// (`inner` rows of `vectors` × 8 values, `bStride` apart), begun from the rows of `start` (or zeros).
struct Product {
    const float* a = nullptr;
    // Strides count floats, not bytes. a is read one float at a time, so its rows need no padding.
    std::size_t aStride = 0;
    // Rows of b are loaded in whole vectors, so each needs vectors × 8 readable floats.
    const float* b = nullptr;
    std::size_t bStride = 0;
    std::size_t inner = 0;
    // Null means the sums begin from zero.
    const float* start = nullptr;
    std::size_t startStride = 0;
    // Stored in whole vectors, and tile by tile while a and b are still being read, so it must not
    // overlap them.
    float* c = nullptr;
    std::size_t cStride = 0;
};

#if defined(__x86_64__) || defined(__i386__)

// Lets single functions use these instructions in a build for plain x86; they may be entered only
// after hasVectorUnits() has said yes.
#define ZAV_AVX2 __attribute__((target("avx2,fma")))

// Rows × Vectors sums held in registers for the whole inner loop (at most 12 of the 16), as the dense
// layers' kernel does.
template <std::size_t Rows, std::size_t Vectors>
ZAV_AVX2 void tileAvx2(const Product& p) {
    // Six rows of two vectors take 12 registers for the sums, 2 for b and 1 for a; four rows of
    // three take 12, 3 and 1, which is all 16.
    __m256 sums[Rows][Vectors];
#pragma GCC unroll 6
    for (std::size_t r = 0; r < Rows; ++r) {
#pragma GCC unroll 3
        for (std::size_t v = 0; v < Vectors; ++v) {
            sums[r][v] = p.start != nullptr ? _mm256_loadu_ps(p.start + r * p.startStride + 8 * v) : _mm256_setzero_ps();
        }
    }
    for (std::size_t k = 0; k < p.inner; ++k) {
        __m256 b[Vectors];
#pragma GCC unroll 3
        for (std::size_t v = 0; v < Vectors; ++v) {
            b[v] = _mm256_loadu_ps(p.b + k * p.bStride + 8 * v);
        }
#pragma GCC unroll 6
        for (std::size_t r = 0; r < Rows; ++r) {
            // Row r of c gathers a[r][k] times the whole row k of b, so no sum across lanes is
            // needed, and the loaded row of b serves every row of the tile.
            const __m256 a = _mm256_broadcast_ss(p.a + r * p.aStride + k);
#pragma GCC unroll 3
            for (std::size_t v = 0; v < Vectors; ++v) {
                sums[r][v] = _mm256_fmadd_ps(a, b[v], sums[r][v]);
            }
        }
    }
#pragma GCC unroll 6
    for (std::size_t r = 0; r < Rows; ++r) {
#pragma GCC unroll 3
        for (std::size_t v = 0; v < Vectors; ++v) {
            _mm256_storeu_ps(p.c + r * p.cStride + 8 * v, sums[r][v]);
        }
    }
}

// The last `rows` (fewer than a block) rows.
template <std::size_t Rows, std::size_t Vectors>
ZAV_AVX2 void fewRowsAvx2(std::size_t rows, const Product& p) {
    // Turns a run-time row count into a template argument by counting down from Rows. With one row
    // left after blocks of four, it tries 3, then 2, then 1; with none left it reaches 0 and does
    // nothing.
    if constexpr (Rows > 0) {
        if (rows == Rows) {
            tileAvx2<Rows, Vectors>(p);
        } else {
            fewRowsAvx2<Rows - 1, Vectors>(rows, p);
        }
    }
}

// All `rows` rows of `Vectors` × 8 columns, in blocks of rows.
template <std::size_t Vectors>
ZAV_AVX2 void columnsAvx2(std::size_t rows, Product p) {
    // Four rows for three vectors and six for two. One vector would allow twelve, but six is the
    // cap, which also matches the unroll count of the tile.
    constexpr std::size_t block = 12 / Vectors > 6 ? 6 : 12 / Vectors;
    std::size_t r = 0;
    for (; r + block <= rows; r += block) {
        tileAvx2<block, Vectors>(p);
        p.a += block * p.aStride;
        // Null has to stay null here, since a moved null pointer would no longer mean zeros.
        p.start = p.start != nullptr ? p.start + block * p.startStride : nullptr;
        p.c += block * p.cStride;
    }
    fewRowsAvx2<block - 1, Vectors>(rows - r, p);
}

// The whole product, `vectors` × 8 columns of it, three vectors at a time where they divide, else two.
ZAV_AVX2 void productAvx2(std::size_t rows, std::size_t vectors, Product p) {
    // Seven vectors go as 2, 2, 2, 1 and three go as one group of 3.
    const std::size_t group = vectors % 3 == 0 ? 3 : 2;
    for (std::size_t v = 0; v < vectors;) {
        const std::size_t count = std::min(group, vectors - v);
        if (count == 3) {
            columnsAvx2<3>(rows, p);
        } else if (count == 2) {
            columnsAvx2<2>(rows, p);
        } else {
            columnsAvx2<1>(rows, p);
        }
        // Each group moves right along the columns of b, start and c; a stays, because every group
        // needs its full rows.
        p.b += 8 * count;
        p.start = p.start != nullptr ? p.start + 8 * count : nullptr;
        p.c += 8 * count;
        v += count;
    }
}

#endif

} // namespace

// table holds (2·side − 1)² rows of `heads` values, one row per relative offset. It is copied into
// bias_, so it is not needed after construction.
WindowAttention::WindowAttention(std::size_t side, std::size_t heads, std::size_t width, const float* table)
    : side_(side)
    , heads_(heads)
    , width_(width) {
    // The test for zero heads has to come before the remainder, which would divide by it. An even
    // split gives every head width / heads values.
    if (side == 0 || heads == 0 || width % heads != 0) {
        throw std::invalid_argument("window attention of no size");
    }
    const std::size_t tokens = side * side;
    const std::size_t stride = roundUpToEight(tokens);
    const std::size_t span = 2 * side - 1;
    // The padding columns let a row be loaded in whole vectors as the start of the scores.
    bias_.assign(heads * tokens * stride, 0.0f);
    for (std::size_t i = 0; i < tokens; ++i) {
        for (std::size_t j = 0; j < tokens; ++j) {
            // The offset from token j to token i, each axis moved into 0 … 2·side − 2.
            const std::size_t dy = i / side + side - 1 - j / side;
            // side − 1 is added before the subtraction so that the unsigned value cannot wrap.
            const std::size_t dx = i % side + side - 1 - j % side;
            // With side 7 there are 13 offsets per axis: a token paired with itself has dy = dx =
            // 6 and reads row 84, and the pair i = 48, j = 0 reads the last row, 168.
            const float* row = table + (dy * span + dx) * heads;
            for (std::size_t h = 0; h < heads; ++h) {
                // The head is the outermost index, so each head's matrix lies in one piece and can
                // be passed on as it is.
                bias_[(h * tokens + i) * stride + j] = row[h];
            }
        }
    }
}
// Returns one tokens × tokens matrix per window, windows in row order: 0 where two tokens may
// attend to each other, −100 where the shift brought together parts that are not neighbours. It
// needs extents of at least side and a shift of at most side, or the unsigned subtractions wrap.
std::vector<float> WindowAttention::shiftMask(std::size_t height, std::size_t width, std::size_t side,
                                              std::size_t shift) {
    const auto region = [&](std::size_t position, std::size_t extent) {
        // For extent 14, side 7 and shift 3, positions 0–6 are region 0, 7–10 region 1 and 11–13
        // region 2. With shift 0, region 2 never occurs and the whole mask is zero.
        return (position >= extent - side ? 1 : 0) + (position >= extent - shift ? 1 : 0);
    };
    const std::size_t across = width / side;
    const std::size_t windows = (height / side) * across;
    const std::size_t tokens = side * side;
    std::vector<float> mask(windows * tokens * tokens);
    std::vector<int> regions(tokens);
    for (std::size_t w = 0; w < windows; ++w) {
        for (std::size_t t = 0; t < tokens; ++t) {
            // With two windows across and side 7, window 3 and token 8 give y = 8 and x = 8.
            const std::size_t y = (w / across) * side + t / side;
            const std::size_t x = (w % across) * side + t % side;
            // Joins the two axis regions, each 0 to 2, into one number from 0 to 8.
            regions[t] = region(y, height) * 3 + region(x, width);
        }
        float* out = mask.data() + w * tokens * tokens;
        for (std::size_t i = 0; i < tokens; ++i) {
            for (std::size_t j = 0; j < tokens; ++j) {
                // Added before the softmax, −100 scales a weight by about 4e-44. A token always
                // shares its own region, so no row is masked out entirely.
                out[i * tokens + j] = regions[i] == regions[j] ? 0.0f : -100.0f;
            }
        }
    }
    return mask;
}

void WindowAttention::apply(const float* qkv, std::size_t windows, float* context, const float* mask) const {
#if defined(__x86_64__) || defined(__i386__)
    if (hasVectorUnits()) {
        applyAvx2(qkv, windows, context, mask);
        return;
    }
#endif
    const std::size_t tokens = side_ * side_;
    const std::size_t biasStride = roundUpToEight(tokens);
    const std::size_t d = width_ / heads_;
    // Each token has width_ queries, then width_ keys, then width_ values; head h owns d floats at
    // h · d within each third.
    const std::size_t stride = 3 * width_;
    const float scale = 1.0f / std::sqrt(static_cast<float>(d));
    std::vector<float> scores(tokens);
    for (std::size_t w = 0; w < windows; ++w) {
        const float* base = qkv + w * tokens * stride;
        // One matrix per window, shared by all heads, so a mask must cover as many windows as are
        // passed in.
        const float* windowMask = mask != nullptr ? mask + w * tokens * tokens : nullptr;
        for (std::size_t h = 0; h < heads_; ++h) {
            const float* bias = bias_.data() + h * tokens * biasStride;
            for (std::size_t i = 0; i < tokens; ++i) {
                const float* q = base + i * stride + h * d;
                for (std::size_t j = 0; j < tokens; ++j) {
                    scores[j] = dot(q, base + j * stride + width_ + h * d, d) * scale + bias[i * biasStride + j];
                }
                if (windowMask != nullptr) {
                    addInPlace(windowMask + i * tokens, scores.data(), tokens);
                }
                // For finite scores the sum is at least 1, so the division is well defined.
                const float inverse = 1.0f / expBelowLargest(scores.data(), tokens);
                float* out = context + (w * tokens + i) * width_ + h * d;
                // addScaled adds to what is there, so the output is cleared first; the caller need
                // not initialise context.
                std::memset(out, 0, d * sizeof(float));
                for (std::size_t j = 0; j < tokens; ++j) {
                    addScaled(scores[j] * inverse, base + j * stride + 2 * width_ + h * d, out, d);
                }
            }
        }
    }
}

#if defined(__x86_64__) || defined(__i386__)

// Each window and head as two small products with register-blocked tiles: the scores, begun from the
// position bias, from the queries as they lie and the scaled keys laid out column by column; then, after
// the softmax of each row, the context from the scores and the values. Heads of whole vectors (the
// model's, 24 wide) read their values and write their context in place; others through padded copies.
void WindowAttention::applyAvx2(const float* qkv, std::size_t windows, float* context, const float* mask) const {
    const std::size_t tokens = side_ * side_;
    const std::size_t d = width_ / heads_;
    const std::size_t stride = 3 * width_;
    // Rows padded to whole vectors: the padding columns of the keys and the values are zeros, those of
    // the scores never read.
    const std::size_t tokenStride = roundUpToEight(tokens);
    const std::size_t headStride = roundUpToEight(d);
    // Tiles store whole vectors. A head of 20 would write 24 columns and run 4 into its neighbour,
    // so such heads go through the padded copies.
    const bool inPlace = headStride == d;
    const float scale = 1.0f / std::sqrt(static_cast<float>(d));
    // Each thread keeps its own block between calls, and it grows only when a larger size is asked
    // for.
    thread_local FloatBuffer scratch;
    // Side 7 with heads of 24 takes 24 · 56 + 49 · 56 = 4088 floats.
    scratch.resize(d * tokenStride + tokens * tokenStride + (inPlace ? 0 : 2 * tokens * headStride));
    float* keys = scratch.data();                 // [d][tokenStride], scaled
    float* scores = keys + d * tokenStride;       // [tokens][tokenStride]
    float* values = scores + tokens * tokenStride; // [tokens][headStride], unless in place
    float* out = values + tokens * headStride;     // [tokens][headStride], unless in place
    // The block may hold numbers from an earlier call of another size. One clearing is enough,
    // since the loops below write only the first `tokens` columns and the padding stays zero.
    std::memset(keys, 0, d * tokenStride * sizeof(float));
    if (!inPlace) {
        std::memset(values, 0, tokens * headStride * sizeof(float));
    }
    for (std::size_t w = 0; w < windows; ++w) {
        const float* base = qkv + w * tokens * stride;
        const float* windowMask = mask != nullptr ? mask + w * tokens * tokens : nullptr;
        float* windowContext = context + w * tokens * width_;
        for (std::size_t h = 0; h < heads_; ++h) {
            for (std::size_t j = 0; j < tokens; ++j) {
                const float* key = base + j * stride + width_ + h * d;
                for (std::size_t c = 0; c < d; ++c) {
                    // Transposed so that one vector holds the same component of eight keys, which
                    // yields eight scores at once. Scaling here costs one multiplication per key
                    // component and spares a pass over the scores.
                    keys[c * tokenStride + j] = key[c] * scale;
                }
            }
            Product scoring;
            scoring.a = base + h * d;
            scoring.aStride = stride;
            scoring.b = keys;
            scoring.bStride = tokenStride;
            scoring.inner = d;
            // Beginning from the bias adds it without a separate pass; its rows use the same
            // rounded stride as the scores.
            scoring.start = bias_.data() + h * tokens * tokenStride;
            scoring.startStride = tokenStride;
            scoring.c = scores;
            scoring.cStride = tokenStride;
            productAvx2(tokens, tokenStride / 8, scoring);
            for (std::size_t i = 0; i < tokens; ++i) {
                float* row = scores + i * tokenStride;
                if (windowMask != nullptr) {
                    addInPlace(windowMask + i * tokens, row, tokens);
                }
                // Only the real tokens enter the softmax, as a padding column would take a share
                // of the weight. The argument is evaluated first, so the row already holds the
                // exponentials when it is scaled.
                scaleInPlace(row, tokens, 1.0f / expBelowLargest(row, tokens));
            }
            Product mixing;
            // start stays null, so the context begins from zero; inner stops at `tokens`, short of
            // the padding of the scores.
            mixing.a = scores;
            mixing.aStride = tokenStride;
            mixing.inner = tokens;
            if (inPlace) {
                mixing.b = base + 2 * width_ + h * d;
                mixing.bStride = stride;
                mixing.c = windowContext + h * d;
                mixing.cStride = width_;
            } else {
                for (std::size_t j = 0; j < tokens; ++j) {
                    // Copies d floats per row and leaves the zeros cleared above in the padding.
                    std::memcpy(values + j * headStride, base + j * stride + 2 * width_ + h * d, d * sizeof(float));
                }
                mixing.b = values;
                mixing.bStride = headStride;
                mixing.c = out;
                mixing.cStride = headStride;
            }
            productAvx2(tokens, headStride / 8, mixing);
            if (!inPlace) {
                for (std::size_t i = 0; i < tokens; ++i) {
                    // Drops the padding columns, so the neighbouring heads' part of the context
                    // stays untouched.
                    std::memcpy(windowContext + i * width_ + h * d, out + i * headStride, d * sizeof(float));
                }
            }
        }
    }
}

#endif

} // namespace zav::inference
