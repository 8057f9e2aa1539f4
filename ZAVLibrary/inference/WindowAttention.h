#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zav::inference {

// Self-attention inside the windows of a Swin layer: the tokens of each window of `side` × `side` attend to
// one another only, each score plus a learned bias for the offset between the two tokens (one table of
// (2·side − 1)² rows of `heads` values) and, in a shifted layer, the mask that keeps tokens of different
// regions of the rolled image apart.
//
// qkv[token × 3·width]: the queries, keys and values of every token, the windows one after another (window
// w holds tokens w·side² … (w + 1)·side² − 1, row by row). context[token × width]: the heads side by side.
// Runs on the calling thread.
class WindowAttention {
public:
    WindowAttention() = default;
    // `table` holds (2·side − 1)² × heads values, row after row (PyTorch's relative_position_bias_table).
    WindowAttention(std::size_t side, std::size_t heads, std::size_t width, const float* table);

    // `mask` (none: no shift): windows × side² × side² values added to the scores, as `shiftMask` gives.
    void apply(const float* qkv, std::size_t windows, float* context, const float* mask = nullptr) const;

    std::size_t side() const { return side_; }
    std::size_t bytes() const { return bias_.size() * sizeof(float); }

    // The mask of a layer shifted by `shift` over a grid of `height` × `width` tokens in windows of `side`:
    // 0 between tokens of the same region of the rolled grid, −100 between others (PyTorch's Swin).
    static std::vector<float> shiftMask(std::size_t height, std::size_t width, std::size_t side, std::size_t shift);

private:
    void applyAvx2(const float* qkv, std::size_t windows, float* context, const float* mask) const;

    std::size_t side_ = 0;
    std::size_t heads_ = 0;
    std::size_t width_ = 0;
    std::vector<float> bias_; // [heads][side²][side² rounded up to a multiple of 8], read from the table once
};

} // namespace zav::inference
