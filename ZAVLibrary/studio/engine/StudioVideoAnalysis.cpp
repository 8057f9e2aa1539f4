/*
 * Finds the moments where a sound's level jumps, from samples in memory or from a file. Both ways
 * reduce the sound to RMS windows through HitWindowLevels and end in hitsOfLevels, which picks the
 * hits. The file way works in pieces: read a chunk, mix it to mono, resample what the input so far
 * allows, drop the input no longer needed, and finish the tail once the length is known. A stop
 * request or a standard exception there gives an empty list, not the hits found so far.
 */
#include "studio/engine/StudioVideoAnalysis.h"

#include "platform/AudioFileReader.h"
#include "studio/engine/SeparationResampler.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <optional>

namespace zav::StudioVideoAnalysis {

namespace {

constexpr std::size_t kHitLookBack = 5;
constexpr std::size_t kHitSpacingWindows = 12; // 0.12 s at 100 windows a second
constexpr double kHitMedianFactor = 8;
constexpr double kHitLevelShare = 0.15;

// Needs at least one value, which hitsOfLevels ensures, and takes a copy because nth_element
// reorders it. For an even count the lower middle is the largest value left of the middle: 1, 4,
// 2, 3 has upper 3 and lower 2, so 2.5.
double medianOfHitRises(std::vector<double> values) {
    const std::size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle), values.end());
    const double upper = values[middle];
    if (values.size() % 2 == 1) {
        return upper;
    }
    const double lower = *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle));
    return (lower + upper) / 2;
}

// Sums squares into back-to-back windows as samples arrive.
class HitWindowLevels {
public:
    // A window of 0 is raised to 1, because count_ is incremented before the comparison and would
    // step past 0.
    explicit HitWindowLevels(std::size_t window)
        : window_(std::max<std::size_t>(window, 1)) {}

    // An unfinished window carries over to the next call, so cutting a signal into pieces does not
    // change its levels.
    void add(std::span<const float> samples) {
        for (const float sample : samples) {
            const double value = std::isfinite(sample) ? static_cast<double>(sample) : 0.0;
            sum_ += value * value;
            if (++count_ == window_) {
                levels_.push_back(std::sqrt(sum_ / static_cast<double>(window_)));
                sum_ = 0;
                count_ = 0;
            }
        }
    }

    std::vector<double> take() && { return std::move(levels_); }

private:
    std::size_t window_;
    std::size_t count_ = 0;
    double sum_ = 0;
    std::vector<double> levels_;
};

} // namespace

std::vector<double> hitsOfLevels(std::span<const double> levels) {
    if (levels.size() < 4) {
        return {};
    }
    std::vector<double> rises(levels.size(), 0.0);
    std::vector<double> positive;
    double loudest = 0;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const double level = std::isfinite(levels[i]) ? levels[i] : 0.0;
        loudest = std::max(loudest, level);
        double before = 0;
        // The start is held at 0 because i − 5 would wrap around for the first windows. Window 0
        // has nothing before it, so its rise is its whole level and a sound that starts abruptly
        // can hit at 0 s.
        for (std::size_t j = i >= kHitLookBack ? i - kHitLookBack : 0; j < i; ++j) {
            before = std::max(before, std::isfinite(levels[j]) ? levels[j] : 0.0);
        }
        rises[i] = std::max(0.0, level - before);
        if (rises[i] > 0) {
            positive.push_back(rises[i]);
        }
    }
    if (positive.empty()) {
        return {};
    }
    // Only positive rises enter the median, so silence and decay do not pull it to 0. With a
    // median of 0.02 and a loudest level of 0.8 the candidates are 0.16 and 0.12, and a rise must
    // reach 0.16.
    const double threshold = std::max(kHitMedianFactor * medianOfHitRises(positive), kHitLevelShare * loudest);
    std::vector<double> hits;
    std::optional<std::size_t> previous;
    for (std::size_t i = 0; i < rises.size(); ++i) {
        const double rise = rises[i];
        if (rise <= 0 || rise < threshold) {
            continue;
        }
        // Equal neighbours both pass this test; the spacing test below then keeps only the first
        // of them.
        if ((i > 0 && rise < rises[i - 1]) || (i + 1 < rises.size() && rise < rises[i + 1])) {
            continue;
        }
        // Distance counts from the last accepted hit, and the earlier one wins even if the later
        // is stronger. After a hit at window 100, a peak at 108 is dropped and one at 112 is kept.
        if (previous && i - *previous < kHitSpacingWindows) {
            continue;
        }
        previous = i;
        hits.push_back(static_cast<double>(i) / 100.0);
    }
    return hits;
}

std::vector<double> windowLevels(std::span<const float> samples, std::size_t window) {
    HitWindowLevels levels(window);
    levels.add(samples);
    return std::move(levels).take();
}

std::vector<double> audioHits(std::span<const float> samples, double sampleRate) {
    // 44,100 Hz gives windows of 441 samples and 11,025 Hz gives 110, the window used for files. A
    // rate below 100 or not finite falls back to 1 sample, and the cap keeps the conversion to an
    // integer in range.
    const double perWindow = std::isfinite(sampleRate) ? std::floor(sampleRate / 100) : 1.0;
    const std::size_t window = perWindow >= 1 ? static_cast<std::size_t>(std::min(perWindow, 1e9)) : 1;
    const std::vector<double> levels = windowLevels(samples, window);
    return hitsOfLevels(levels);
}

std::vector<double> audioHitsOfFile(const std::filesystem::path& file, std::stop_token stop) {
    try {
        const std::unique_ptr<AudioFileReader> reader = openAudioFile(file);
        const AudioFileFormat format = reader->format();
        const double rate = std::round(format.sampleRate);
        // Written as a negated comparison so that a NaN rate is refused too.
        if (!(rate >= 1) || rate > AudioFileLimits::maxSampleRate || format.channelCount == 0) {
            return {};
        }
        const SeparationResampler resampler(static_cast<int>(rate), kStudioHitFileRate);
        // The length passed while the end is not known yet: no output before the end reaches it.
        constexpr std::size_t unknownLength = std::numeric_limits<std::size_t>::max() / 4;
        const std::size_t chunk = AudioFileLimits::readChunkFrames;
        std::vector<std::vector<float>> channels(format.channelCount, std::vector<float>(chunk));
        std::vector<float*> pointers;
        for (auto& channel : channels) {
            pointers.push_back(channel.data());
        }
        std::vector<float> input;     // mono samples from `inputStart` on
        std::size_t inputStart = 0;   // the index of input[0] in the whole signal
        std::size_t produced = 0;     // resampled samples made so far
        std::vector<float> resampled;
        HitWindowLevels levels(kStudioHitFileWindow);
        // Makes the outputs from `produced` up to `end`, then discards input before the first tap
        // of the next output. `produced` must advance before firstTap is asked, and inputStart
        // must move with the erase, or later indices would point at the wrong samples.
        const auto resampleUpTo = [&](std::size_t end, std::size_t length) {
            if (end <= produced) {
                return;
            }
            resampled.resize(end - produced);
            resampler.resample(input, inputStart, length, produced, resampled);
            levels.add(resampled);
            produced = end;
            const std::size_t keep = std::max(inputStart, resampler.firstTap(produced));
            input.erase(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(keep - inputStart));
            inputStart = keep;
        };
        const double channelShare = 1.0 / static_cast<double>(format.channelCount);
        while (true) {
            if (stop.stop_requested()) {
                return {};
            }
            const std::size_t frames = reader->read(pointers, chunk);
            if (frames == 0) {
                break;
            }
            for (std::size_t i = 0; i < frames; ++i) {
                double sum = 0;
                for (const auto& channel : channels) {
                    sum += std::isfinite(channel[i]) ? channel[i] : 0.0f;
                }
                input.push_back(static_cast<float>(sum * channelShare));
            }
            const std::size_t available = inputStart + input.size();
            std::size_t end = produced;
            if (available > 32) {
                // A first estimate only: at 44,100 Hz, 4,032 available samples suggest 1,000
                // outputs. The loop below lowers it until the last output's taps all lie within
                // the input read so far.
                end = static_cast<std::size_t>(static_cast<double>(available - 32) * kStudioHitFileRate / rate);
            }
            while (end > produced && resampler.endTap(end - 1, unknownLength) > available) {
                --end;
            }
            resampleUpTo(end, unknownLength);
        }
        const std::size_t length = inputStart + input.size();
        // With the true length known, the outputs held back for want of input can be made.
        resampleUpTo(resampler.outputLength(length), length);
        const std::vector<double> found = std::move(levels).take();
        return hitsOfLevels(found);
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace zav::StudioVideoAnalysis
