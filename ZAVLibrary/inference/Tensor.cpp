/*
 * Keeps float arrays in 64-byte aligned blocks and lays shapes over them. A tensor first turns its
 * shape into a number of values through count, then has its buffer allocate and clear that many;
 * reshape swaps the shape alone and leaves the values where they are. count reports a bad shape as
 * SIZE_MAX, which the constructor turns into an exception.
 */
#include "inference/Tensor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace zav::inference {

namespace {
constexpr std::size_t kAlignment = 64;
}

// Blocks come from std::aligned_alloc, so they must go back through std::free; delete[] would not
// match.
void FloatBuffer::Free::operator()(float* values) const {
    std::free(values);
}

FloatBuffer::FloatBuffer(std::size_t count, bool zeroed) {
    resize(count);
    if (zeroed && count > 0) {
        std::memset(values_.get(), 0, count * sizeof(float));
    }
}

void FloatBuffer::resize(std::size_t count) {
    if (count > capacity_) {
        // Leaves room for the rounding below, so that the byte count cannot wrap to a small
        // number.
        if (count > std::numeric_limits<std::size_t>::max() / sizeof(float) - kAlignment) {
            throw std::bad_alloc();
        }
        // Rounds up to whole 64-byte units: 20 floats are 80 bytes and take 128.
        const std::size_t bytes = (count * sizeof(float) + kAlignment - 1) / kAlignment * kAlignment;
        void* block = std::aligned_alloc(kAlignment, bytes);
        if (block == nullptr) {
            throw std::bad_alloc();
        }
        values_.reset(static_cast<float*>(block));
        capacity_ = count;
    }
    count_ = count;
}

FloatBuffer FloatBuffer::clone() const {
    FloatBuffer copy(count_, false);
    if (count_ > 0) {
        std::memcpy(copy.data(), data(), count_ * sizeof(float));
    }
    return copy;
}

std::size_t Tensor::count(const Shape& shape) {
    // Starting from 1, an empty shape counts one value.
    std::size_t total = 1;
    for (const std::int64_t extent : shape) {
        if (extent < 0) {
            return std::numeric_limits<std::size_t>::max();
        }
        const auto e = static_cast<std::uint64_t>(extent);
        // Dividing first keeps the product from wrapping; a zero extent skips the test, as it
        // cannot be divided by.
        if (e != 0 && total > std::numeric_limits<std::size_t>::max() / sizeof(float) / e) {
            return std::numeric_limits<std::size_t>::max();
        }
        total *= static_cast<std::size_t>(e);
    }
    return total;
}

Tensor::Tensor(Shape shape)
    : shape_(std::move(shape)) {
    const std::size_t total = count(shape_);
    if (total == std::numeric_limits<std::size_t>::max()) {
        throw std::invalid_argument("a tensor's shape has a negative or too large extent");
    }
    values_ = FloatBuffer(total, true);
}

Tensor::Tensor(Shape shape, std::span<const float> values)
    : Tensor(std::move(shape)) {
    if (values.size() != values_.size()) {
        throw std::invalid_argument("a tensor's values do not fill its shape");
    }
    std::copy(values.begin(), values.end(), values_.data());
}

std::span<const float> Tensor::row(std::size_t index) const {
    // Shape {3, 4} has 12 values in rows of 4, so row 2 covers values 8 to 11. A leading extent of
    // 0 gives width 0 instead of a division by zero.
    const std::size_t width = shape_.empty() || shape_[0] == 0 ? 0 : size() / static_cast<std::size_t>(shape_[0]);
    return values().subspan(index * width, width);
}

std::span<float> Tensor::row(std::size_t index) {
    const std::size_t width = shape_.empty() || shape_[0] == 0 ? 0 : size() / static_cast<std::size_t>(shape_[0]);
    return values().subspan(index * width, width);
}

void Tensor::reshape(Shape shape) {
    if (count(shape) != size()) {
        throw std::invalid_argument("a tensor's new shape holds another number of values");
    }
    shape_ = std::move(shape);
}

} // namespace zav::inference
