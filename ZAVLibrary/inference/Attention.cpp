/*
 * Computes softmax attention one sequence at a time over stacked rows. For each sequence it lists
 * the unmasked keys once; then, for every head and query, it scores those keys, turns the scores
 * into weights and adds the weighted values into the output row. The score and key buffers are
 * sized for the longest sequence and reused by the others.
 */
#include "inference/Attention.h"

#include "inference/VectorMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace zav::inference {

void attend(const AttentionInput& input, std::span<const std::size_t> lengths, float* context,
            std::size_t contextStride, const std::uint8_t* keyMask, float scale) {
    const std::size_t d = input.headWidth;
    // The negated test catches NaN as well as zero; a head width of 64 then gives 1/8.
    if (!(scale > 0)) {
        scale = 1.0f / std::sqrt(static_cast<float>(d));
    }
    std::size_t longest = 0;
    for (const std::size_t length : lengths) {
        longest = std::max(longest, length);
    }
    std::vector<float> scores(longest);
    std::vector<std::uint32_t> kept(longest);
    std::size_t first = 0;
    for (const std::size_t n : lengths) {
        // The keys this sequence attends to.
        std::size_t keys = 0;
        for (std::size_t j = 0; j < n; ++j) {
            if (keyMask == nullptr || keyMask[first + j] != 0) {
                // Stored relative to the sequence's start, so `first` is added back at each use.
                kept[keys++] = static_cast<std::uint32_t>(j);
            }
        }
        for (std::size_t h = 0; h < input.heads; ++h) {
            const std::size_t offset = h * d;
            for (std::size_t i = 0; i < n; ++i) {
                float* out = context + (first + i) * contextStride + offset;
                // The weighted values are added onto this row, so it must start at zero; with no
                // kept key it stays that way.
                std::memset(out, 0, d * sizeof(float));
                if (keys == 0) {
                    continue;
                }
                const float* q = input.queries + (first + i) * input.stride + offset;
                for (std::size_t k = 0; k < keys; ++k) {
                    scores[k] = scale * dot(q, input.keys + (first + kept[k]) * input.stride + offset, d);
                }
                // Once the top score is moved to 0 its exponential is 1, so nothing overflows and
                // the sum cannot be zero. Scores 1000 and 999 become 0 and -1, then weights of
                // about 0.73 and 0.27.
                const float top = largest(scores.data(), keys);
                for (std::size_t k = 0; k < keys; ++k) {
                    scores[k] -= top;
                }
                expInPlace(scores.data(), keys);
                const float inverse = 1.0f / sum(scores.data(), keys);
                for (std::size_t k = 0; k < keys; ++k) {
                    addScaled(scores[k] * inverse, input.values + (first + kept[k]) * input.stride + offset, out, d);
                }
            }
        }
        first += n;
    }
}

} // namespace zav::inference
