#pragma once

#include <cstddef>
#include <cstdint>

namespace zav::inference {

// out[width] = the mean of `rows` rows of values[rows × width], over those `mask` keeps (one byte a row,
// 0: left out; none: all). Zeros when none is kept.
void meanPool(const float* values, std::size_t rows, std::size_t width, float* out,
              const std::uint8_t* mask = nullptr);

// Scales values[width] to unit length; leaves all zeros as they are.
void normalizeToUnitLength(float* values, std::size_t width);

} // namespace zav::inference
