/*
 * Changes a sound's sample rate by a whole-number ratio `up`/`down`, using a windowed sinc filter
 * stored as one row of taps per phase. `between` reduces the two rates and hands out a filter
 * shared by all resamplers of that ratio. `convert` treats a complete sound at once, while a
 * `Stream` keeps recent input per channel so that blocks can be pushed one after another and then
 * finished. Both place output n at n × down / up: the quotient picks the input samples, the
 * remainder the row.
 */
#include "search/WindowResampler.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <numbers>
#include <numeric>
#include <utility>

namespace zav {

struct WindowResampler::Filter {
    std::size_t up = 1;   // output phases per input sample step
    std::size_t down = 1; // input samples per `up` output samples
    std::size_t half = 0; // taps on each side of the output time
    std::size_t stride = 0; // taps per phase, a multiple of 8 (zeros at the end)
    std::vector<float> coefficients; // phase p at [p × stride, (p + 1) × stride)
};

namespace {

constexpr double kResamplerAttenuationDB = 90;
constexpr double kResamplerPassShare = 0.8; // of the lower rate's half band

// Sums the power series of the modified Bessel function of order zero, the core of the Kaiser
// window. Each term is the last one times (x / 2k)², and the sum stops once a term is too small to
// change a double. For x = 0 the result is 1.
double kaiserBessel(double x) {
    double sum = 1;
    double term = 1;
    for (int k = 1; k < 64; ++k) {
        const double factor = x / (2.0 * k);
        term *= factor * factor;
        sum += term;
        if (term < sum * 1e-17) {
            break;
        }
    }
    return sum;
}

std::shared_ptr<const WindowResampler::Filter> designedFilter(std::size_t up, std::size_t down) {
    auto filter = std::make_shared<WindowResampler::Filter>();
    filter->up = up;
    filter->down = down;
    // In cycles per input sample: the lower rate's half band, the cutoff in the middle of the transition.
    const double lowerHalf = 0.5 * std::min(1.0, static_cast<double>(up) / static_cast<double>(down));
    const double transition = (1 - kResamplerPassShare) * lowerHalf;
    const double cutoff = lowerHalf - transition / 2;
    const double beta = 0.1102 * (kResamplerAttenuationDB - 8.7);
    // Kaiser's length estimate: a narrower transition needs more taps. When the rate does not
    // fall, the transition is 0.1, the length 58, `half` 29 and `stride` 64; halving the rate
    // gives 115, 58 and 120.
    const auto length = static_cast<std::size_t>(
        std::ceil((kResamplerAttenuationDB - 7.95) / (2.285 * 2 * std::numbers::pi * transition)));
    filter->half = (length + 1) / 2;
    filter->stride = (2 * filter->half + 7) / 8 * 8;
    filter->coefficients.assign(up * filter->stride, 0.0f);
    const double window = kaiserBessel(beta);
    for (std::size_t phase = 0; phase < up; ++phase) {
        const double fraction = static_cast<double>(phase) / static_cast<double>(up);
        for (std::size_t tap = 0; tap < 2 * filter->half; ++tap) {
            // The distance in input samples from the output time to input sample (base − half + 1 + tap).
            const double distance = static_cast<double>(tap) - static_cast<double>(filter->half) + 1 - fraction;
            const double r = distance / static_cast<double>(filter->half);
            // The window ends here, and the square root below needs r² of at most 1. At phase 0
            // the last tap lies exactly `half` away and stays zero.
            if (std::abs(r) >= 1) {
                continue;
            }
            const double x = 2 * cutoff * distance;
            const double sinc = x == 0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
            const double kaiser = kaiserBessel(beta * std::sqrt(1 - r * r)) / window;
            // The factor 2 × cutoff makes each row add up to about 1, so slow signals keep their
            // level.
            filter->coefficients[phase * filter->stride + tap] = static_cast<float>(2 * cutoff * sinc * kaiser);
        }
    }
    return filter;
}

} // namespace

WindowResampler::WindowResampler(std::shared_ptr<const Filter> filter)
    : filter_(std::move(filter)) {}

std::optional<WindowResampler> WindowResampler::between(double fromRate, double toRate) {
    // Written as a negated "in range" so that NaN is refused too. Rates must be whole for the
    // common divisor to exist.
    if (!(fromRate >= 1 && toRate >= 1 && fromRate <= 1e7 && toRate <= 1e7) || fromRate != std::floor(fromRate) ||
        toRate != std::floor(toRate)) {
        return std::nullopt;
    }
    const auto from = static_cast<std::size_t>(fromRate);
    const auto to = static_cast<std::size_t>(toRate);
    // From 44100 to 48000 the divisor is 300, which gives `up` 160 and `down` 147.
    const std::size_t common = std::gcd(from, to);
    const std::size_t up = to / common;
    const std::size_t down = from / common;
    if (up > kMostPhases) {
        return std::nullopt;
    }
    // A few pairs of rates are met over and over; each filter is made once.
    static std::mutex lock;
    static std::map<std::pair<std::size_t, std::size_t>, std::shared_ptr<const Filter>> made;
    const std::lock_guard guard(lock);
    // The key is the reduced ratio, so 48000 to 24000 and 96000 to 48000 share one filter. The
    // lock is held during the design, so no filter is made twice at once; if the design throws,
    // the empty entry is filled by a later call.
    auto& filter = made[{up, down}];
    if (!filter) {
        filter = designedFilter(up, down);
    }
    return WindowResampler(filter);
}

std::size_t WindowResampler::phases() const {
    return filter_->up;
}

std::size_t WindowResampler::taps() const {
    return 2 * filter_->half;
}

namespace {

// One output sample: the phase's row of taps against the input from `input` on.
float polyphaseSample(const float* row, const float* input, std::size_t stride) {
    using Four = float __attribute__((vector_size(16)));
    Four a = {0, 0, 0, 0};
    Four b = {0, 0, 0, 0};
    // Works in steps of eight, so `stride` must be a multiple of 8 and `stride` floats must be
    // readable at `input`, even where the taps are padding. The copies through `memcpy` allow any
    // alignment.
    for (std::size_t tap = 0; tap < stride; tap += 8) {
        Four h0, h1, x0, x1;
        std::memcpy(&h0, row + tap, sizeof h0);
        std::memcpy(&h1, row + tap + 4, sizeof h1);
        std::memcpy(&x0, input + tap, sizeof x0);
        std::memcpy(&x1, input + tap + 4, sizeof x1);
        a += h0 * x0;
        b += h1 * x1;
    }
    a += b;
    return (a[0] + a[1]) + (a[2] + a[3]);
}

} // namespace

std::vector<float> WindowResampler::convert(std::span<const float> samples, std::size_t capacity) const {
    const Filter& filter = *filter_;
    // Rounded down: 441 samples at 160/147 give 480. An empty sound or a `capacity` of 0 returns
    // at once.
    const auto wanted = static_cast<std::size_t>(static_cast<std::uint64_t>(samples.size()) * filter.up / filter.down);
    std::vector<float> output(std::min(wanted, capacity));
    if (output.empty()) {
        return output;
    }
    // Silence around the sound, so every output reads whole rows of taps.
    const std::size_t margin = filter.stride + filter.half;
    std::vector<float> padded(samples.size() + 2 * margin, 0.0f);
    std::copy(samples.begin(), samples.end(), padded.begin() + static_cast<std::ptrdiff_t>(margin));
    const float* const coefficients = filter.coefficients.data();
    for (std::size_t n = 0; n < output.size(); ++n) {
        // Computed from n in whole numbers, so no error builds up over a long sound. At 160/147, n
        // = 2 gives position 294, base 1 and phase 134.
        const std::uint64_t position = static_cast<std::uint64_t>(n) * filter.down;
        const auto base = static_cast<std::size_t>(position / filter.up);
        const auto phase = static_cast<std::size_t>(position % filter.up);
        output[n] = polyphaseSample(coefficients + phase * filter.stride, padded.data() + margin + base + 1 - filter.half,
                             filter.stride);
    }
    return output;
}

// ---- A stream ---------------------------------------------------------------------------------------

WindowResampler::Stream::Stream(const WindowResampler& resampler, std::size_t channels)
    : filter_(resampler.filter_)
    , buffered_(channels, std::vector<float>(resampler.filter_->half, 0.0f))
    , bufferStart_(-static_cast<std::int64_t>(resampler.filter_->half)) {}

// Needs one plane per channel with `frames` samples each. Appends interleaved the outputs whose
// whole row of input has arrived; a short block may give none.
void WindowResampler::Stream::push(std::span<const float* const> planes, std::size_t frames,
                                   std::vector<float>& output) {
    for (std::size_t c = 0; c < buffered_.size(); ++c) {
        buffered_[c].insert(buffered_[c].end(), planes[c], planes[c] + frames);
    }
    pushed_ += frames;
    // Output n reads input frames from base(n) + 1 − half to base(n) − half + stride.
    const Filter& filter = *filter_;
    const auto lastRead = [&](std::uint64_t n) {
        return static_cast<std::int64_t>(n * filter.down / filter.up) - static_cast<std::int64_t>(filter.half) +
               static_cast<std::int64_t>(filter.stride);
    };
    std::uint64_t until = produced_;
    // With `half` 29 and `stride` 64, output 0 reads up to frame 35 and so waits for 36 frames.
    while (lastRead(until) < static_cast<std::int64_t>(pushed_)) {
        ++until;
    }
    produce(until, output);
}

// To be called once, after the last push: the silence added here is not counted in `pushed_`, so
// later input would land behind it. The total is the rounded-down length that `convert` aims for,
// and `max` keeps the subtraction in `produce` from wrapping.
void WindowResampler::Stream::finish(std::vector<float>& output) {
    const Filter& filter = *filter_;
    for (auto& channel : buffered_) {
        channel.insert(channel.end(), filter.stride + filter.half, 0.0f);
    }
    produce(std::max(produced_, pushed_ * filter.up / filter.down), output);
}

void WindowResampler::Stream::produce(std::uint64_t until, std::vector<float>& output) {
    const Filter& filter = *filter_;
    const std::size_t channels = buffered_.size();
    const std::size_t first = output.size();
    output.resize(first + static_cast<std::size_t>(until - produced_) * channels);
    for (std::uint64_t n = produced_; n < until; ++n) {
        const std::uint64_t position = n * filter.down;
        const auto base = static_cast<std::int64_t>(position / filter.up);
        const auto phase = static_cast<std::size_t>(position % filter.up);
        const float* row = filter.coefficients.data() + phase * filter.stride;
        // `bufferStart_` is the frame number of the first buffered sample. It begins at −`half`,
        // so output 0 reads from index 1, within the initial silence.
        const auto from = static_cast<std::size_t>(base + 1 - static_cast<std::int64_t>(filter.half) - bufferStart_);
        for (std::size_t c = 0; c < channels; ++c) {
            output[first + static_cast<std::size_t>(n - produced_) * channels + c] =
                polyphaseSample(row, buffered_[c].data() + from, filter.stride);
        }
    }
    produced_ = until;
    // What no later output reads is let go.
    const std::int64_t needed = static_cast<std::int64_t>(produced_ * filter.down / filter.up) + 1 -
                                static_cast<std::int64_t>(filter.half);
    // Erasing at the front moves all that remains, so it waits until more than 65,536 frames are
    // spent. All channels drop the same number, and `bufferStart_` must move with them or later
    // reads would be shifted.
    if (needed - bufferStart_ > 65'536) {
        const auto dropped = static_cast<std::size_t>(needed - bufferStart_);
        for (auto& channel : buffered_) {
            channel.erase(channel.begin(), channel.begin() + static_cast<std::ptrdiff_t>(dropped));
        }
        bufferStart_ = needed;
    }
}

} // namespace zav
