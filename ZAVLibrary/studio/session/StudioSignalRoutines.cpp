/*
 * Works on plain sample arrays and hands failure back as an empty result; the two file routines
 * catch standard exceptions inside for that reason. Lengths are cut to what the input holds before
 * the loops index into it. findHitTime is the involved one: it sums energy per block, sums blocks
 * into sliding windows, then takes a weighted centre of the loudest windows.
 */
#include "studio/session/StudioSignalRoutines.h"

#include "platform/AudioFileReader.h"
#include "platform/MonoWav16.h"
#include "platform/Uuid.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <string>
#include <system_error>

namespace zav {

namespace {

constexpr double kSourceSeconds = 30.0;
constexpr std::int64_t kHitBlock = 48;       // 1 ms at 48 kHz
constexpr std::size_t kHitWindowBlocks = 20; // 20 ms
constexpr double kHitRate = 48000.0;
constexpr int kRecordingNameAttempts = 8;

} // namespace

std::optional<StudioSource> loadStudioSource(const std::filesystem::path& file) {
    try {
        const auto reader = openAudioFile(file);
        const AudioFileFormat format = reader->format();
        // At 44,100 Hz the limit is 1,323,000 frames. A rate that is zero, negative or not a
        // number ends up as 0 frames and so as no source.
        const double limit = std::trunc(kSourceSeconds * format.sampleRate);
        std::int64_t frames = limit > 0 ? static_cast<std::int64_t>(limit) : 0;
        // A declared length can only shorten the read; a file that does not state one is read up
        // to the limit.
        if (format.frameCount) {
            frames = std::min(frames, *format.frameCount);
        }
        frames = std::min<std::int64_t>(frames, std::numeric_limits<std::uint32_t>::max());
        if (frames <= 0) {
            return std::nullopt;
        }
        const std::uint32_t channels = format.channelCount;
        // Scaling each channel before adding keeps the sum at the level of one channel: two
        // channels at 1.0 give 1.0.
        const auto scale = 1.0f / static_cast<float>(channels);
        std::vector<float> mono;
        mono.reserve(static_cast<std::size_t>(frames));
        std::vector<std::vector<float>> buffers(channels,
                                                std::vector<float>(AudioFileLimits::readChunkFrames));
        // These point into the buffers, which are not resized afterwards, so the addresses hold
        // for every read.
        std::vector<float*> pointers;
        for (auto& buffer : buffers) {
            pointers.push_back(buffer.data());
        }
        while (static_cast<std::int64_t>(mono.size()) < frames) {
            const auto want = static_cast<std::size_t>(
                std::min<std::int64_t>(frames - static_cast<std::int64_t>(mono.size()),
                                       static_cast<std::int64_t>(AudioFileLimits::readChunkFrames)));
            const std::size_t got = reader->read(pointers, want);
            // A file that ends before its declared length keeps the frames already read instead of
            // failing.
            if (got == 0) {
                break;
            }
            for (std::size_t i = 0; i < got; ++i) {
                float sum = 0;
                for (std::uint32_t c = 0; c < channels; ++c) {
                    sum += buffers[c][i] * scale;
                }
                mono.push_back(std::isfinite(sum) ? sum : 0.0f);
            }
        }
        if (mono.empty()) {
            return std::nullopt;
        }
        return StudioSource{std::move(mono), format.sampleRate};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<double> findHitTime(std::span<const float> left, std::span<const float> right,
                                  std::optional<std::int64_t> frameLimit, double offset) {
    auto n = static_cast<std::int64_t>(std::min(left.size(), right.size()));
    if (frameLimit) {
        n = std::min(n, *frameLimit);
    }
    if (n <= 0) {
        return std::nullopt;
    }
    // An offset that is not finite is treated as 0, which only shifts the grid and still finds a
    // hit.
    const double startSample = std::isfinite(offset) ? std::round(offset * kHitRate) : 0.0;
    // Only the position on the millisecond grid matters, so a far offset is reduced first.
    const auto s = static_cast<std::int64_t>(std::fmod(startSample, static_cast<double>(kHitBlock)));
    // The remainder keeps the sign of s, and both signs lead to a start d from 0 to 47. An offset
    // of 0.0105 s is 504 samples, r = 24, d = 24; at −0.0105 s, r = −24 and d is 24 again.
    const std::int64_t r = s % kHitBlock;
    const std::int64_t d = r > 0 ? kHitBlock - r : -r;
    // The signal ends before the first grid line, so there is no block to measure.
    if (d >= n) {
        return std::nullopt;
    }
    // Rounded up, so a partial last block counts: n = 100 and d = 24 give 123 / 48 = 2 blocks, the
    // second with 28 samples.
    const std::size_t blocks = static_cast<std::size_t>((n - d + kHitBlock - 1) / kHitBlock);
    std::vector<double> energy(blocks, 0.0);
    for (std::size_t k = 0; k < blocks; ++k) {
        const std::int64_t first = d + static_cast<std::int64_t>(k) * kHitBlock;
        const std::int64_t last = std::min(first + kHitBlock, n);
        double sum = 0;
        for (std::int64_t i = first; i < last; ++i) {
            const float l = left[static_cast<std::size_t>(i)];
            const float q = right[static_cast<std::size_t>(i)];
            sum += static_cast<double>(l * l + q * q);
        }
        energy[k] = sum;
    }
    // Each window summed on its own, so that equal windows compare equal.
    std::vector<double> windows(blocks, 0.0);
    double loudest = 0;
    std::size_t firstLoudest = 0;
    for (std::size_t k = 0; k < blocks; ++k) {
        double sum = 0;
        // Windows near the end cover fewer blocks than the others rather than reading past the
        // array.
        const std::size_t end = std::min(blocks, k + kHitWindowBlocks);
        for (std::size_t j = k; j < end; ++j) {
            sum += energy[j];
        }
        windows[k] = sum;
        // A strict comparison keeps the earliest of several equally loud windows.
        if (sum > loudest) {
            loudest = sum;
            firstLoudest = k;
        }
    }
    if (!(loudest > 0)) {
        return std::nullopt;
    }
    const double threshold = 0.9 * loudest;
    double weights = 0;
    double weighted = 0;
    for (std::size_t k = 0; k < blocks; ++k) {
        // The weight is the excess over the threshold. Windows of 10 and 9.5 at k = 4 and 5 give a
        // threshold of 9, weights of 1 and 0.5, and a centre of 6.5 / 1.5 = 4.33.
        if (windows[k] > threshold) {
            const double w = windows[k] - threshold;
            weights += w;
            weighted += w * static_cast<double>(k);
        }
    }
    // If no window exceeds the threshold, as with an infinite sum, the first loudest one stands in
    // and nothing is divided by zero.
    const double centre = weights > 0 ? weighted / weights : static_cast<double>(firstLoudest);
    const double half = static_cast<double>(kHitBlock * kHitWindowBlocks) / 2.0;
    // Half a window, 480 samples, moves the result from the window's start to its middle: 4.33 ×
    // 48 + 24 + 480 = 712 samples, about 14.8 ms. Shortened windows could place it past the end,
    // hence the cap at n.
    const double hit = std::min(centre * static_cast<double>(kHitBlock) + static_cast<double>(d) + half,
                                static_cast<double>(n));
    return hit / kHitRate;
}

std::vector<float> stereoPeaks(std::span<const float> left, std::span<const float> right,
                               std::int64_t frameCount, std::size_t columns) {
    auto frames = frameCount > 0 ? frameCount : static_cast<std::int64_t>(left.size());
    frames = std::min(frames, static_cast<std::int64_t>(std::min(left.size(), right.size())));
    if (frames <= 0 || columns == 0) {
        return {};
    }
    std::vector<float> peaks(columns, 0.0f);
    const auto count = static_cast<std::int64_t>(columns);
    for (std::int64_t i = 0; i < count; ++i) {
        // Integer division spreads the remainder and leaves no gap: 10 frames in 4 columns give
        // 0–2, 2–5, 5–7 and 7–10.
        const std::int64_t start = frames * i / count;
        // With more columns than frames the computed end can equal the start; start + 1 gives such
        // a column one frame, shared with its neighbour.
        const std::int64_t end = std::min(std::max(start + 1, frames * (i + 1) / count), frames);
        float peak = 0;
        // Counting begins anew at each column's start, so a column is never left without a sample,
        // but a short peak between the steps is passed over.
        for (std::int64_t j = start; j < end; j += 4) {
            const auto at = static_cast<std::size_t>(j);
            // Written as comparisons so that a sample that is not a number is passed over.
            if (std::abs(left[at]) > peak) {
                peak = std::abs(left[at]);
            }
            if (std::abs(right[at]) > peak) {
                peak = std::abs(right[at]);
            }
        }
        peaks[static_cast<std::size_t>(i)] = peak;
    }
    return peaks;
}

std::optional<std::filesystem::path> storeStudioRecording(std::span<const float> samples, double sampleRate,
                                                          const std::filesystem::path& folder) {
    const double rate = std::trunc(sampleRate);
    // Written as a negation so that a rate that is not a number is refused as well; the conversion
    // to an integer further down relies on this range.
    if (!(rate >= 1) || rate > static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        return std::nullopt;
    }
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        return std::nullopt;
    }
    try {
        // Any result other than moved leads to a new name, up to eight tries; an exception ends
        // the attempts at once.
        for (int attempt = 0; attempt < kRecordingNameAttempts; ++attempt) {
            const auto path = folder / ("Recording " + newUuidText().substr(0, 8) + ".wav");
            if (writeMonoWAV16(path, samples, static_cast<std::uint32_t>(rate)) == NoReplaceMove::moved) {
                return path;
            }
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return std::nullopt;
}

std::vector<float> averageToMono(std::span<const float> left, std::span<const float> right,
                                 std::int64_t count) {
    std::size_t n = count > 0 ? static_cast<std::size_t>(count) : left.size();
    // The smallest of the three lengths wins: a count of 0 with 5 left and 3 right samples gives
    // 3.
    n = std::min({n, left.size(), right.size()});
    std::vector<float> mono(n);
    for (std::size_t i = 0; i < n; ++i) {
        mono[i] = (left[i] + right[i]) * 0.5f;
    }
    return mono;
}

} // namespace zav
