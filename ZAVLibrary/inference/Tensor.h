#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

namespace zav::inference {

// Single-precision values in one block aligned for the vector units (64 bytes), moved rather than copied
// by accident. Its contents are not set unless asked for.
class FloatBuffer {
public:
    FloatBuffer() = default;
    explicit FloatBuffer(std::size_t count, bool zeroed = true);

    float* data() { return values_.get(); }
    const float* data() const { return values_.get(); }
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    float& operator[](std::size_t i) { return values_[i]; }
    float operator[](std::size_t i) const { return values_[i]; }
    std::span<float> span() { return {data(), count_}; }
    std::span<const float> span() const { return {data(), count_}; }

    // Makes room for `count` values; keeps none of the old ones. Never shrinks the block.
    void resize(std::size_t count);
    FloatBuffer clone() const;

private:
    struct Free {
        void operator()(float* values) const;
    };
    std::unique_ptr<float[], Free> values_;
    std::size_t count_ = 0;
    std::size_t capacity_ = 0;
};

// A dense single-precision tensor, row-major: its shape (outermost extent first) and its values.
class Tensor {
public:
    using Shape = std::vector<std::int64_t>;

    Tensor() = default;
    // Zeros of `shape`. Throws std::invalid_argument for a negative extent.
    explicit Tensor(Shape shape);
    Tensor(Shape shape, std::span<const float> values);

    const Shape& shape() const { return shape_; }
    std::size_t rank() const { return shape_.size(); }
    std::int64_t extent(std::size_t axis) const { return shape_.at(axis); }
    std::size_t size() const { return values_.size(); }
    bool empty() const { return values_.empty(); }

    float* data() { return values_.data(); }
    const float* data() const { return values_.data(); }
    std::span<float> values() { return values_.span(); }
    std::span<const float> values() const { return values_.span(); }
    // The values of row `index` of the outermost axis.
    std::span<const float> row(std::size_t index) const;
    std::span<float> row(std::size_t index);

    // Another shape of the same number of values. Throws std::invalid_argument otherwise.
    void reshape(Shape shape);

    // The number of values of a shape; none (SIZE_MAX) when an extent is negative or the count overflows.
    static std::size_t count(const Shape& shape);

private:
    Shape shape_;
    FloatBuffer values_;
};

} // namespace zav::inference
