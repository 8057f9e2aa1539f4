#pragma once

#include <cstddef>

// The few vector loops the layers run over and over, with an AVX2 path chosen once at run time where an
// x86 processor has it (the build itself targets plain x86-64) and a portable path elsewhere, on other
// processors always.
namespace zav::inference {

// Whether the AVX2 and FMA paths run on this processor.
bool hasVectorUnits();
// Whether the AVX-512 paths run (dense layers made from now on pack for them).
bool hasWideVectorUnits();
// Whether the F16C conversions between half and single precision run (on x86 with the AVX2 paths; the
// portable path converts value by value).
bool hasHalfConversion();

// The widest vector units the paths use: the processor's best, or narrower ones, so that a test checks
// every path on one machine. Any thread; layers made before keep the panels they packed.
enum class VectorUnits { automatic, avx2, portable };
void useVectorUnitsForTesting(VectorUnits units);

// Σ a[i]·b[i]
float dot(const float* a, const float* b, std::size_t count);
// y[i] += alpha·x[i]
void addScaled(float alpha, const float* x, float* y, std::size_t count);
// y[i] += x[i]
void addInPlace(const float* x, float* y, std::size_t count);
// values[i] = e^values[i] (single-precision accuracy; arguments below −88 give 0)
void expInPlace(float* values, std::size_t count);
// values[i] = GELU(values[i]) = x·Φ(x), the error-function form (not the tanh approximation)
void geluInPlace(float* values, std::size_t count);
// values[i] = e^(values[i] − the largest of them), count ≥ 1; returns the sum of the new values (a
// softmax but for the division).
float expBelowLargest(float* values, std::size_t count);
// The largest of values[0..count), count ≥ 1.
float largest(const float* values, std::size_t count);
// Σ values[i]
float sum(const float* values, std::size_t count);
// values[i] *= factor
void scaleInPlace(float* values, std::size_t count, float factor);

} // namespace zav::inference
