/*
 * Copies a rectangular block out of a strided array into packed floats, whatever element type the
 * array holds, and builds packed arrays of zeros. Shape, strides and offsets are checked before
 * the first write, so a refused read leaves the output as it was.
 */
#include "composition/engine/SeparationModel.h"

#include <algorithm>
#include <utility>

namespace zav {
namespace {

// Offsets are summed in 128 bits so that no stride a model reports can overflow the bounds check.
__extension__ typedef __int128 Wide;

// The lowest and highest offsets of index i·stride for i = 0 … count − 1.
std::pair<Wide, Wide> offsetRange(std::size_t count, std::ptrdiff_t stride) {
    // `count` must be at least 1, or the subtraction wraps around. Four steps of stride −2 give −6
    // to 0.
    const Wide last = static_cast<Wide>(count - 1) * stride;
    return {std::min<Wide>(0, last), std::max<Wide>(0, last)};
}

template <typename T>
bool readBlock(const std::vector<T>& values, const SeparationArray& array, std::size_t rank,
               std::size_t plane, std::size_t rows, std::size_t cols, std::span<float> out) {
    const std::vector<std::size_t>& shape = array.shape;
    // The test of the shape's size against `rank` must come before the indexing that follows it.
    // An array read at rank 3 has no column axis, so it gives one column with stride 0.
    if (rows == 0 || cols == 0 || out.size() != rows * cols || shape.size() < rank ||
        array.strides.size() != shape.size() || plane >= shape[1] || shape[2] < rows ||
        (rank == 3 && cols != 1) || (rank >= 4 && shape[3] < cols)) {
        return false;
    }
    if (std::any_of(shape.begin(), shape.end(), [](std::size_t extent) { return extent == 0; })) {
        return false;
    }
    const std::ptrdiff_t rowStride = array.strides[2];
    const std::ptrdiff_t colStride = rank >= 4 ? array.strides[3] : 0;
    // The first axis is read at index 0 and adds no offset.
    const Wide base = static_cast<Wide>(plane) * array.strides[1];
    const auto [rowLow, rowHigh] = offsetRange(rows, rowStride);
    const auto [colLow, colHigh] = offsetRange(cols, colStride);
    // For shape {1, 2, 3, 4} in packed order, plane 1 starts at 12 and its last element is at 12 +
    // 8 + 3 = 23, just inside the 24 values.
    if (base + rowLow + colLow < 0 || base + rowHigh + colHigh >= static_cast<Wide>(values.size())) {
        return false;
    }
    // Both ranges include 0, so the check has also shown that `base` lies inside the values and
    // fits the narrower type.
    const T* origin = values.data() + static_cast<std::ptrdiff_t>(base);
    for (std::size_t r = 0; r < rows; ++r) {
        const T* row = origin + static_cast<std::ptrdiff_t>(r) * rowStride;
        float* target = out.data() + r * cols;
        for (std::size_t c = 0; c < cols; ++c) {
            target[c] = static_cast<float>(row[static_cast<std::ptrdiff_t>(c) * colStride]);
        }
    }
    return true;
}

} // namespace

// Works from the last axis back, so that the last one is contiguous: {1, 2, 3, 4} gives {24, 12,
// 4, 1}.
std::vector<std::ptrdiff_t> SeparationArray::packedStrides(std::span<const std::size_t> shape) {
    std::vector<std::ptrdiff_t> strides(shape.size());
    std::ptrdiff_t stride = 1;
    for (std::size_t k = shape.size(); k-- > 0;) {
        strides[k] = stride;
        stride *= static_cast<std::ptrdiff_t>(shape[k]);
    }
    return strides;
}

SeparationArray SeparationArray::zeros(std::vector<std::size_t> shape) {
    std::size_t count = 1;
    for (const std::size_t extent : shape) {
        count *= extent;
    }
    SeparationArray array;
    // The strides are computed before `shape` is moved away.
    array.strides = packedStrides(shape);
    array.shape = std::move(shape);
    array.values = std::vector<float>(count);
    return array;
}

bool readSeparationBlock(const SeparationArray& array, std::size_t rank, std::size_t plane, std::size_t rows,
                         std::size_t cols, std::span<float> out) {
    // `readBlock` indexes axes 1 and 2 after comparing the shape only with `rank`, so a smaller
    // rank must stop here.
    if (rank < 3) {
        return false;
    }
    return std::visit(
        [&](const auto& values) { return readBlock(values, array, rank, plane, rows, cols, out); },
        array.values);
}

} // namespace zav
