#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace zav::inference {

// Where the queries, keys and values of a batch lie: the tokens of every sequence stacked row after row
// (the first sequence's tokens, then the second's…), each token's row `stride` floats after the one before;
// within a row, head h's width of values begins at h·headWidth. A fused projection's output [tokens ×
// 3·width] gives queries = out, keys = out + width, values = out + 2·width, stride = 3·width.
struct AttentionInput {
    const float* queries = nullptr;
    const float* keys = nullptr;
    const float* values = nullptr;
    std::size_t stride = 0;
    std::size_t heads = 0;
    std::size_t headWidth = 0;
};

// Scaled dot-product self-attention of every sequence of `lengths` on its own: each token of a sequence
// attends to that sequence's tokens only, and among them only to those `keyMask` keeps (one byte a token
// of the whole batch, 0: padding, not attended to; none: all). The scale is 1/√headWidth unless given.
// context[token × contextStride + h·headWidth + c]: the heads' outputs side by side. A query all of whose
// keys are masked gets zeros. Runs on the calling thread.
void attend(const AttentionInput& input, std::span<const std::size_t> lengths, float* context,
            std::size_t contextStride, const std::uint8_t* keyMask = nullptr, float scale = 0.0f);

} // namespace zav::inference
