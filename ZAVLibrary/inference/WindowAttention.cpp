#include "inference/WindowAttention.h"

#include "inference/VectorMath.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace zav::inference {

WindowAttention::WindowAttention(std::size_t side, std::size_t heads, std::size_t width, const float* table)
    : side_(side)
    , heads_(heads)
    , width_(width) {
    if (side == 0 || heads == 0 || width % heads != 0) {
        throw std::invalid_argument("window attention of no size");
    }
    const std::size_t tokens = side * side;
    const std::size_t span = 2 * side - 1;
    bias_.resize(heads * tokens * tokens);
    for (std::size_t i = 0; i < tokens; ++i) {
        for (std::size_t j = 0; j < tokens; ++j) {
            // The offset from token j to token i, each axis moved into 0 … 2·side − 2.
            const std::size_t dy = i / side + side - 1 - j / side;
            const std::size_t dx = i % side + side - 1 - j % side;
            const float* row = table + (dy * span + dx) * heads;
            for (std::size_t h = 0; h < heads; ++h) {
                bias_[(h * tokens + i) * tokens + j] = row[h];
            }
        }
    }
}

std::vector<float> WindowAttention::shiftMask(std::size_t height, std::size_t width, std::size_t side,
                                              std::size_t shift) {
    const auto region = [&](std::size_t position, std::size_t extent) {
        return (position >= extent - side ? 1 : 0) + (position >= extent - shift ? 1 : 0);
    };
    const std::size_t across = width / side;
    const std::size_t windows = (height / side) * across;
    const std::size_t tokens = side * side;
    std::vector<float> mask(windows * tokens * tokens);
    std::vector<int> regions(tokens);
    for (std::size_t w = 0; w < windows; ++w) {
        for (std::size_t t = 0; t < tokens; ++t) {
            const std::size_t y = (w / across) * side + t / side;
            const std::size_t x = (w % across) * side + t % side;
            regions[t] = region(y, height) * 3 + region(x, width);
        }
        float* out = mask.data() + w * tokens * tokens;
        for (std::size_t i = 0; i < tokens; ++i) {
            for (std::size_t j = 0; j < tokens; ++j) {
                out[i * tokens + j] = regions[i] == regions[j] ? 0.0f : -100.0f;
            }
        }
    }
    return mask;
}

void WindowAttention::apply(const float* qkv, std::size_t windows, float* context, const float* mask) const {
    const std::size_t tokens = side_ * side_;
    const std::size_t d = width_ / heads_;
    const std::size_t stride = 3 * width_;
    const float scale = 1.0f / std::sqrt(static_cast<float>(d));
    std::vector<float> scores(tokens);
    for (std::size_t w = 0; w < windows; ++w) {
        const float* base = qkv + w * tokens * stride;
        const float* windowMask = mask != nullptr ? mask + w * tokens * tokens : nullptr;
        for (std::size_t h = 0; h < heads_; ++h) {
            const float* bias = bias_.data() + h * tokens * tokens;
            for (std::size_t i = 0; i < tokens; ++i) {
                const float* q = base + i * stride + h * d;
                for (std::size_t j = 0; j < tokens; ++j) {
                    scores[j] = dot(q, base + j * stride + width_ + h * d, d) * scale + bias[i * tokens + j];
                }
                if (windowMask != nullptr) {
                    addInPlace(windowMask + i * tokens, scores.data(), tokens);
                }
                const float top = largest(scores.data(), tokens);
                for (std::size_t j = 0; j < tokens; ++j) {
                    scores[j] -= top;
                }
                expInPlace(scores.data(), tokens);
                const float inverse = 1.0f / sum(scores.data(), tokens);
                float* out = context + (w * tokens + i) * width_ + h * d;
                std::memset(out, 0, d * sizeof(float));
                for (std::size_t j = 0; j < tokens; ++j) {
                    addScaled(scores[j] * inverse, base + j * stride + 2 * width_ + h * d, out, d);
                }
            }
        }
    }
}

} // namespace zav::inference
