#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

// IEEE binary16 ("half") storage for the weights of the big models: half the memory of single precision,
// widened back to single precision where it is read, so that all arithmetic stays in single precision.
namespace zav::inference {

// How a layer or a table keeps its weights.
enum class Precision { single, half };

// The binary16 value nearest `value`, ties to even (as the processor's conversion rounds): below 2⁻¹⁴ a
// subnormal half or a signed zero, from 65520 on an infinity, a NaN a quiet NaN of the same sign.
std::uint16_t narrowToHalf(float value);
// The single-precision value of a binary16 value; exact for every value but a NaN's payload.
float widenHalf(std::uint16_t bits);

// The same over many values, with the processor's conversion instructions (F16C) where it has them and
// the vector paths are not narrowed to the portable one; the results are those of the scalar conversions.
void narrowToHalves(const float* values, std::uint16_t* halves, std::size_t count);
void widenHalves(const std::uint16_t* halves, float* values, std::size_t count);

// Binary16 values in one block aligned for the vector units (64 bytes); contents not set unless asked.
class HalfBuffer {
public:
    HalfBuffer() = default;
    explicit HalfBuffer(std::size_t count, bool zeroed = true);

    std::uint16_t* data() { return values_.get(); }
    const std::uint16_t* data() const { return values_.get(); }
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    std::span<const std::uint16_t> span() const { return {data(), count_}; }

private:
    struct Free {
        void operator()(std::uint16_t* values) const;
    };
    std::unique_ptr<std::uint16_t[], Free> values_;
    std::size_t count_ = 0;
};

} // namespace zav::inference
