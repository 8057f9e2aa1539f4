#include "search/HalfPrecisionWindows.h"

#include "platform/Task.h"
#include "platform/ThreadPool.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#endif
#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>

namespace zav {

namespace {

constexpr std::size_t kHalfWindowValues = HalfPrecisionWindows::kDimensions;
constexpr float kLargestHalf = 65504.0f;

// How far a single-precision dot product of 512 terms may lie from the real one, as a fraction of the
// sum of the terms' magnitudes: γ(512) = 512u / (1 − 512u), for any order of the sums, with or without
// fused multiply-adds.
constexpr double kHalfDotError = 512.0 * 0x1p-24 / (1.0 - 512.0 * 0x1p-24);

// ---- Estimating -----------------------------------------------------------------------------------

using BestOfHalves = float (*)(const float* const* queries, std::size_t queryCount, const HalfBits* windows,
                               std::size_t count);

float bestOfHalvesPortable(const float* const* queries, std::size_t queryCount, const HalfBits* windows,
                           std::size_t count) {
    float best = -1;
    for (std::size_t w = 0; w < count; ++w) {
        const HalfBits* window = windows + w * kHalfWindowValues;
        for (std::size_t q = 0; q < queryCount; ++q) {
            constexpr std::size_t kLanes = 16;
            float sums[kLanes] = {};
            for (std::size_t i = 0; i < kHalfWindowValues; i += kLanes) {
#pragma GCC unroll 16
                for (std::size_t lane = 0; lane < kLanes; ++lane) {
                    sums[lane] += queries[q][i + lane] * widenFiniteHalf(window[i + lane]);
                }
            }
            float total = 0;
            for (const float sum : sums) {
                total += sum;
            }
            best = std::max(best, total);
        }
    }
    return best;
}

// The F16C kernels and their processor check exist on x86 only; elsewhere the portable loops run.
#if defined(__x86_64__) || defined(__i386__)

// Eight halves at a time widened by the processor (F16C) and summed by fused multiply-adds in four
// running sums.
[[gnu::target("avx2,fma,f16c")]] float bestOfHalvesAVX2(const float* const* queries, std::size_t queryCount,
                                                        const HalfBits* windows, std::size_t count) {
    float best = -1;
    for (std::size_t w = 0; w < count; ++w) {
        const HalfBits* window = windows + w * kHalfWindowValues;
        for (std::size_t q = 0; q < queryCount; ++q) {
            const float* query = queries[q];
            __m256 s0 = _mm256_setzero_ps();
            __m256 s1 = _mm256_setzero_ps();
            __m256 s2 = _mm256_setzero_ps();
            __m256 s3 = _mm256_setzero_ps();
            for (std::size_t i = 0; i < kHalfWindowValues; i += 32) {
                const auto* h = reinterpret_cast<const __m128i*>(window + i);
                s0 = _mm256_fmadd_ps(_mm256_loadu_ps(query + i), _mm256_cvtph_ps(_mm_loadu_si128(h)), s0);
                s1 = _mm256_fmadd_ps(_mm256_loadu_ps(query + i + 8), _mm256_cvtph_ps(_mm_loadu_si128(h + 1)), s1);
                s2 = _mm256_fmadd_ps(_mm256_loadu_ps(query + i + 16), _mm256_cvtph_ps(_mm_loadu_si128(h + 2)), s2);
                s3 = _mm256_fmadd_ps(_mm256_loadu_ps(query + i + 24), _mm256_cvtph_ps(_mm_loadu_si128(h + 3)), s3);
            }
            const __m256 sum = _mm256_add_ps(_mm256_add_ps(s0, s1), _mm256_add_ps(s2, s3));
            __m128 half = _mm_add_ps(_mm256_castps256_ps128(sum), _mm256_extractf128_ps(sum, 1));
            half = _mm_hadd_ps(half, half);
            half = _mm_hadd_ps(half, half);
            best = std::max(best, _mm_cvtss_f32(half));
        }
    }
    return best;
}

bool hasHalfInstructions() {
    // F16C is read from the processor itself: not every compiler's __builtin_cpu_supports knows its name.
    unsigned eax = 0;
    unsigned ebx = 0;
    unsigned ecx = 0;
    unsigned edx = 0;
    const bool f16c = __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (ecx & bit_F16C) != 0;
    return f16c && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

#endif

BestOfHalves bestOfHalves() {
#if defined(__x86_64__) || defined(__i386__)
    static const BestOfHalves chosen = hasHalfInstructions() ? bestOfHalvesAVX2 : bestOfHalvesPortable;
    return chosen;
#else
    return bestOfHalvesPortable;
#endif
}

// ---- Making the copy ------------------------------------------------------------------------------

// What converting one window tells of it: the squared lengths its bound is made from, and whether a half
// holds every value (none is beyond the largest half or not finite).
struct WindowNorms {
    double exact = 0;    // ‖w‖²
    double half = 0;     // ‖h‖²
    double residual = 0; // ‖w − h‖²
    bool fits = true;
};

WindowNorms convertPortable(const float* window, HalfBits* out) {
    WindowNorms norms;
    for (std::size_t i = 0; i < kHalfWindowValues; ++i) {
        const float value = window[i];
        if (!(std::fabs(value) <= kLargestHalf)) {
            norms.fits = false;
        }
        out[i] = halfFromFloat(value);
        const double wide = floatFromHalf(out[i]);
        norms.exact += static_cast<double>(value) * value;
        norms.half += wide * wide;
        norms.residual += (value - wide) * (value - wide);
    }
    return norms;
}

#if defined(__x86_64__) || defined(__i386__)
[[gnu::target("avx2,fma,f16c")]] WindowNorms convertAVX2(const float* window, HalfBits* out) {
    WindowNorms norms;
    __m256d exact = _mm256_setzero_pd();
    __m256d half = _mm256_setzero_pd();
    __m256d residual = _mm256_setzero_pd();
    const __m256 limit = _mm256_set1_ps(kLargestHalf);
    const __m256 signless = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
    int fits = 0xFF;
    for (std::size_t i = 0; i < kHalfWindowValues; i += 8) {
        const __m256 value = _mm256_loadu_ps(window + i);
        // An ordered comparison: NaN fails it as well.
        fits &= _mm256_movemask_ps(_mm256_cmp_ps(_mm256_and_ps(value, signless), limit, _CMP_LE_OQ));
        const __m128i halves = _mm256_cvtps_ph(value, _MM_FROUND_TO_NEAREST_INT);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), halves);
        const __m256 wide = _mm256_cvtph_ps(halves);
        for (int part = 0; part < 2; ++part) {
            const __m256d v = _mm256_cvtps_pd(part == 0 ? _mm256_castps256_ps128(value) : _mm256_extractf128_ps(value, 1));
            const __m256d h = _mm256_cvtps_pd(part == 0 ? _mm256_castps256_ps128(wide) : _mm256_extractf128_ps(wide, 1));
            const __m256d r = _mm256_sub_pd(v, h);
            exact = _mm256_fmadd_pd(v, v, exact);
            half = _mm256_fmadd_pd(h, h, half);
            residual = _mm256_fmadd_pd(r, r, residual);
        }
    }
    alignas(32) double lanes[3][4];
    _mm256_store_pd(lanes[0], exact);
    _mm256_store_pd(lanes[1], half);
    _mm256_store_pd(lanes[2], residual);
    norms.exact = (lanes[0][0] + lanes[0][1]) + (lanes[0][2] + lanes[0][3]);
    norms.half = (lanes[1][0] + lanes[1][1]) + (lanes[1][2] + lanes[1][3]);
    norms.residual = (lanes[2][0] + lanes[2][1]) + (lanes[2][2] + lanes[2][3]);
    norms.fits = fits == 0xFF;
    return norms;
}
#endif

// |q·h − q·w| ≤ ‖q‖‖w − h‖, and each of the two single-precision sums lies within kHalfDotError·‖q‖‖x‖ of
// its real value (Cauchy–Schwarz on the terms' magnitudes). The double sums of squares are exact to far
// better than the margin added.
double windowBound(const WindowNorms& norms) {
    if (!norms.fits || !std::isfinite(norms.exact) || !std::isfinite(norms.half)) {
        return std::numeric_limits<double>::infinity();
    }
    const double bound =
        std::sqrt(norms.residual) + kHalfDotError * (std::sqrt(norms.exact) + std::sqrt(norms.half));
    return bound * 1.001 + 1e-30;
}

} // namespace

// Anonymous memory asked to use huge pages: the copy is streamed through on every query, and 4 KiB
// pages would cost a page fault each while it is made and a translation miss each while it is read.
struct HalfPrecisionWindows::Block {
    HalfBits* data = nullptr;
    std::size_t bytes = 0;

    explicit Block(std::size_t count)
        : bytes(std::max<std::size_t>(1, count) * sizeof(HalfBits)) {
        void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) {
            throw std::bad_alloc();
        }
        ::madvise(memory, bytes, MADV_HUGEPAGE);
        data = static_cast<HalfBits*>(memory);
    }
    ~Block() { ::munmap(data, bytes); }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
};

HalfPrecisionWindows::HalfPrecisionWindows(std::size_t records, const WindowsOf& windowsOf,
                                           ThreadPool& pool) {
    layOut(records, windowsOf);
    convertRecords(0, records, windowsOf, pool, TaskPriority::userInitiated);
    collectUnbounded();
}

void HalfPrecisionWindows::layOut(std::size_t records, const WindowsOf& windowsOf) {
    firstWindow_.resize(records + 1, 0);
    for (std::size_t i = 0; i < records; ++i) {
        const std::size_t count = windowsOf(i).size() / kHalfWindowValues;
        firstWindow_[i + 1] = firstWindow_[i] + static_cast<std::uint32_t>(count);
    }
    halves_ = std::make_unique<Block>(std::size_t{firstWindow_.back()} * kHalfWindowValues);
    bounds_.assign(records, 0.0f);
}

void HalfPrecisionWindows::convertRecords(std::size_t begin, std::size_t end, const WindowsOf& windowsOf,
                                          ThreadPool& pool, TaskPriority priority) {
#if defined(__x86_64__) || defined(__i386__)
    const auto convert = hasHalfInstructions() ? convertAVX2 : convertPortable;
#else
    const auto convert = convertPortable;
#endif
    // Small enough that a slice of a few thousand records still spreads over every thread.
    constexpr std::size_t kChunk = 256;
    const std::size_t count = end > begin ? end - begin : 0;
    pool.parallelFor(
        (count + kChunk - 1) / kChunk,
        [&](std::size_t chunk) {
            const std::size_t last = std::min(end, begin + (chunk + 1) * kChunk);
            for (std::size_t i = begin + chunk * kChunk; i < last; ++i) {
                const float* windows = windowsOf(i).data();
                double bound = 0;
                for (std::uint32_t w = firstWindow_[i]; w < firstWindow_[i + 1]; ++w) {
                    const std::size_t within = w - firstWindow_[i];
                    bound = std::max(
                        bound, windowBound(convert(windows + within * kHalfWindowValues,
                                                   halves_->data + std::size_t{w} * kHalfWindowValues)));
                }
                // Rounded up into single precision; anything past the largest bound is scored exactly.
                const auto single = static_cast<float>(bound);
                bounds_[i] = static_cast<double>(single) >= bound
                                 ? single
                                 : std::nextafter(single, std::numeric_limits<float>::infinity());
                if (!(bounds_[i] <= kLargestBound)) {
                    bounds_[i] = std::numeric_limits<float>::infinity();
                }
            }
        },
        priority);
}

void HalfPrecisionWindows::collectUnbounded() {
    unbounded_.clear();
    for (std::size_t i = 0; i < bounds_.size(); ++i) {
        if (!isBounded(i)) {
            unbounded_.push_back(static_cast<std::uint32_t>(i));
        }
    }
}

// ---- Making a slice at a time -----------------------------------------------------------------------

HalfPrecisionWindows::Making::Making(std::size_t records, const WindowsOf& windowsOf)
    : windows_(new HalfPrecisionWindows()) {
    windows_->layOut(records, windowsOf);
}

HalfPrecisionWindows::Making::~Making() = default;
HalfPrecisionWindows::Making::Making(Making&&) noexcept = default;
HalfPrecisionWindows::Making& HalfPrecisionWindows::Making::operator=(Making&&) noexcept = default;

void HalfPrecisionWindows::Making::convert(std::size_t count, const WindowsOf& windowsOf, ThreadPool& pool,
                                           TaskPriority priority) {
    const std::size_t end = std::min(windows_->size(), converted_ + count);
    windows_->convertRecords(converted_, end, windowsOf, pool, priority);
    converted_ = end;
}

bool HalfPrecisionWindows::Making::done() const {
    return converted_ == windows_->size();
}

std::unique_ptr<HalfPrecisionWindows> HalfPrecisionWindows::Making::finish() && {
    if (!done()) {
        throw std::logic_error("The half-precision copy is not finished.");
    }
    windows_->collectUnbounded();
    return std::move(windows_);
}

HalfPrecisionWindows::~HalfPrecisionWindows() = default;

std::size_t HalfPrecisionWindows::bytes() const {
    return halves_->bytes + firstWindow_.size() * sizeof(std::uint32_t) + bounds_.size() * sizeof(float) +
           unbounded_.size() * sizeof(std::uint32_t);
}

void HalfPrecisionWindows::estimate(std::span<const float* const> queries, const std::uint64_t* scope,
                                    float* scores, std::size_t begin, std::size_t end,
                                    const std::stop_token& stop) const {
    const BestOfHalves best = bestOfHalves();
    for (std::size_t i = begin; i < end; ++i) {
        if (((scope[i / 64] >> (i % 64)) & 1u) == 0 || !isBounded(i)) {
            continue;
        }
        if (stop.stop_requested()) {
            throw CancellationError();
        }
        scores[i] = best(queries.data(), queries.size(), halves_->data + std::size_t{firstWindow_[i]} * kHalfWindowValues,
                         firstWindow_[i + 1] - firstWindow_[i]);
    }
}

} // namespace zav
