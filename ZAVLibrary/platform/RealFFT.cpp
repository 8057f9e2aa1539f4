/*
 * Computes real-to-complex transforms and their inverses with FFTW on buffers that each `RealFFT`
 * owns. The constructor checks the length, takes the pair of plans for it from a process-wide
 * cache and allocates its arrays. Callers then fill one span, run a direction and read the other
 * span. Only planning takes the lock; execution goes straight to FFTW with the object's own
 * arrays.
 */
#include "platform/RealFFT.h"

#include <fftw3.h>
#include <map>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

namespace zav {
namespace {

struct FFTWDeleter {
    void operator()(void* memory) const { fftwf_free(memory); }
};

// Memory is left uninitialised, so callers write a buffer before they read it.
template <class T>
std::unique_ptr<T[], FFTWDeleter> fftwArray(std::size_t count) {
    void* memory = fftwf_malloc(sizeof(T) * count);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    return std::unique_ptr<T[], FFTWDeleter>(static_cast<T*>(memory));
}

struct Plans {
    fftwf_plan forward = nullptr;
    fftwf_plan inverse = nullptr;
};

// The plans of every length, made on first use under the planner's lock and kept for the process. Plans
// are made on arrays from fftwf_malloc, so every `RealFFT` buffer (also from fftwf_malloc) has the
// alignment they assume. At exit the plans and FFTW's planner memory are given back.
class PlanCache {
public:
    ~PlanCache() {
        std::lock_guard lock(planner_);
        for (auto& [size, made] : plans_) {
            fftwf_destroy_plan(made.forward);
            fftwf_destroy_plan(made.inverse);
        }
        plans_.clear();
        // Has to follow the destruction of the plans: FFTW leaves plans that outlive its cleanup
        // undefined.
        fftwf_cleanup();
    }

    Plans plansFor(std::size_t size) {
        std::lock_guard lock(planner_);
        if (const auto found = plans_.find(size); found != plans_.end()) {
            return found->second;
        }
        // Scratch arrays, freed on return. FFTW_ESTIMATE plans without running trial transforms,
        // and the plans are later executed on other arrays.
        auto real = fftwArray<float>(size);
        auto spectrum = fftwArray<fftwf_complex>(size / 2 + 1);
        const int n = static_cast<int>(size);
        Plans made;
        made.forward = fftwf_plan_dft_r2c_1d(n, real.get(), spectrum.get(), FFTW_ESTIMATE);
        made.inverse = fftwf_plan_dft_c2r_1d(n, spectrum.get(), real.get(), FFTW_ESTIMATE);
        if (made.forward == nullptr || made.inverse == nullptr) {
            throw std::runtime_error("FFTW could not plan a transform of length " + std::to_string(size));
        }
        plans_.emplace(size, made);
        return made;
    }

private:
    std::mutex planner_;
    std::map<std::size_t, Plans> plans_;
};

Plans plansFor(std::size_t size) {
    static PlanCache cache;
    return cache.plansFor(size);
}

} // namespace

// Holds copies of the plan handles; the cache owns the plans, so destroying a `RealFFT` frees just
// its two arrays.
struct RealFFT::Buffers {
    std::unique_ptr<float[], FFTWDeleter> real;
    std::unique_ptr<fftwf_complex[], FFTWDeleter> spectrum;
    Plans plans;
};

RealFFT::RealFFT(std::size_t size)
    : size_(size) {
    if (size < 2 || size % 2 != 0) {
        throw std::invalid_argument("RealFFT: the length must be even and at least 2");
    }
    buffers_ = std::make_unique<Buffers>();
    buffers_->plans = plansFor(size);
    buffers_->real = fftwArray<float>(size);
    // The remaining bins of a real signal's spectrum are complex conjugates of these: length 8
    // stores 5 bins, 0 to 4.
    buffers_->spectrum = fftwArray<fftwf_complex>(size / 2 + 1);
}

RealFFT::~RealFFT() = default;

std::span<float> RealFFT::real() {
    return {buffers_->real.get(), size_};
}

std::span<std::complex<float>> RealFFT::spectrum() {
    // fftwf_complex is float[2], laid out exactly as std::complex<float>.
    return {reinterpret_cast<std::complex<float>*>(buffers_->spectrum.get()), size_ / 2 + 1};
}

void RealFFT::forward() {
    // The new-array execute call lets one shared plan work on this object's buffers, which must
    // match the planning arrays in alignment and be distinct, as those were.
    fftwf_execute_dft_r2c(buffers_->plans.forward, buffers_->real.get(), buffers_->spectrum.get());
}

void RealFFT::inverse() {
    fftwf_execute_dft_c2r(buffers_->plans.inverse, buffers_->spectrum.get(), buffers_->real.get());
}

} // namespace zav
