/*
 * Turns the rows of an encoder's output into one vector by averaging them, and scales a vector to
 * length one.
 */
#include "inference/Pooling.h"

#include "inference/VectorMath.h"

#include <cmath>
#include <vector>

namespace zav::inference {

void meanPool(const float* values, std::size_t rows, std::size_t width, float* out, const std::uint8_t* mask) {
    // Summed in double to keep rounding small over many rows. `out` is written only after the last
    // row is read.
    std::vector<double> sums(width, 0.0);
    std::size_t counted = 0;
    for (std::size_t r = 0; r < rows; ++r) {
        if (mask != nullptr && mask[r] == 0) {
            continue;
        }
        const float* row = values + r * width;
        for (std::size_t i = 0; i < width; ++i) {
            sums[i] += row[i];
        }
        ++counted;
    }
    for (std::size_t i = 0; i < width; ++i) {
        // With no row kept this avoids 0/0. Rows [1, 2], [3, 4], [9, 9] under mask 1, 1, 0 give
        // [2, 3].
        out[i] = counted == 0 ? 0.0f : static_cast<float>(sums[i] / static_cast<double>(counted));
    }
}

void normalizeToUnitLength(float* values, std::size_t width) {
    double squares = 0;
    for (std::size_t i = 0; i < width; ++i) {
        squares += static_cast<double>(values[i]) * values[i];
    }
    // Zero would divide by zero. [3, 4] has squares 25, is scaled by 0.2 and becomes [0.6, 0.8].
    if (squares > 0) {
        scaleInPlace(values, width, static_cast<float>(1.0 / std::sqrt(squares)));
    }
}

} // namespace zav::inference
