/*
 * Reduces an audio file's decoded samples to bar heights from 1 to 100, for all channels together
 * and, with two or more channels, for each one. The path overloads open the file and pass the
 * reader to the other `readPeaks`, which reads it in blocks, has `Slicer` cut each block into runs
 * and keeps the maximum `loudest` finds per slice. Heights follow after the last block, since they
 * are relative to the loudest slice. Slices need the length beforehand, so a file that states none
 * is decoded twice. Positions count from 0 without a seek, so the reader must arrive at its first
 * frame.
 */
#include "storage/library/WaveformPeaks.h"

#include "platform/AudioFileReader.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

namespace zav {
namespace {

constexpr std::size_t kBufferFrames = 4096;
// Floor for the divisor in `height`: it prevents a division by zero on pure silence and keeps
// near-silent noise from being drawn at full height.
constexpr float kSmallestReference = 0.0001f;

// The loudest absolute value of `count` samples; infinities and NaNs count as silence so that one bad
// sample cannot make every other slice flat. Eight lanes, so that the compiler vectorises the loop.
float loudest(const float* samples, std::size_t count) {
    float lanes[8] = {};
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        for (std::size_t k = 0; k < 8; ++k) {
            const float a = std::fabs(samples[i + k]);
            const float finite = a <= FLT_MAX ? a : 0.0f;
            lanes[k] = finite > lanes[k] ? finite : lanes[k];
        }
    }
    float result = 0;
    for (; i < count; ++i) {
        const float a = std::fabs(samples[i]);
        if (a <= FLT_MAX && a > result) {
            result = a;
        }
    }
    for (const float lane : lanes) {
        result = std::max(result, lane);
    }
    return result;
}

std::uint8_t height(float maximum, float reference) {
    const float value = std::trunc(maximum / reference * 100.0f);
    if (!(value >= 1.0f)) {
        return 1;
    }
    return static_cast<std::uint8_t>(std::min(value, 100.0f));
}

// Maps frames to slices exactly as (frame ÷ length × bins) in double precision, integer part, capped at
// the last slice. The mapping only grows with the frame, so each slice is one run of frames.
class Slicer {
public:
    Slicer(std::int64_t length, std::size_t bins)
        : length_(static_cast<double>(length))
        , bins_(bins) {}

    // Needs a positive length and at least one bin, which `readPeaks` checks first. With length 10
    // and 4 bins, frame 2 gives 0.8, slice 0, and frame 3 gives 1.2, slice 1.
    std::size_t sliceOf(std::int64_t frame) const {
        const double slice = static_cast<double>(frame) / length_ * static_cast<double>(bins_);
        return slice >= static_cast<double>(bins_ - 1) ? bins_ - 1 : static_cast<std::size_t>(slice);
    }

    // The first frame after `frame` that falls into a later slice than `slice` (= sliceOf(frame)).
    std::int64_t nextSliceStart(std::int64_t frame, std::size_t slice) const {
        // A first estimate that rounding can put slightly off from `sliceOf`; the two loops below
        // move it until both agree. For length 10, 4 bins and slice 0 it is 2.5, rounded up to 3.
        std::int64_t next = static_cast<std::int64_t>(
            std::ceil(static_cast<double>(slice + 1) * length_ / static_cast<double>(bins_)));
        // Guarantees progress when there are fewer frames than bins. With 2 frames and 4 bins,
        // frame 0 falls into slice 0 and frame 1 into slice 2; slices 1 and 3 receive nothing.
        next = std::max(next, frame + 1);
        while (next > frame + 1 && sliceOf(next - 1) > slice) {
            --next;
        }
        // Ends only for a slice before the last: `sliceOf` is capped, so no frame lies beyond the
        // last one. The caller must handle that slice itself.
        while (sliceOf(next) <= slice) {
            ++next;
        }
        return next;
    }

    std::size_t bins() const { return bins_; }

private:
    double length_;
    std::size_t bins_;
};

// Frames of a reader whose container states no length, counted by decoding it once; then back to the
// start. Nothing when that fails.
std::optional<std::int64_t> countFrames(AudioFileReader& reader, const std::stop_token& stop) {
    const std::size_t channels = reader.format().channelCount;
    std::vector<float> buffer(kBufferFrames * channels);
    std::vector<float*> pointers(channels);
    for (std::size_t c = 0; c < channels; ++c) {
        pointers[c] = buffer.data() + c * kBufferFrames;
    }
    std::int64_t total = 0;
    try {
        while (total < AudioFileLimits::maxFrames) {
            if (stop.stop_requested()) {
                return std::nullopt;
            }
            const std::size_t got = reader.read(pointers, kBufferFrames);
            if (got == 0) {
                break;
            }
            total += static_cast<std::int64_t>(got);
        }
        // Inside the try block because a count is useless without the rewind: the caller reads the
        // same reader again from frame 0.
        reader.seek(0);
    } catch (const AudioFileError&) {
        return std::nullopt;
    }
    return total;
}

} // namespace

PeakReading readPeaks(AudioFileReader& reader, std::size_t bins, std::stop_token stop) {
    PeakReading reading;
    if (bins == 0) {
        return reading;
    }
    const AudioFileFormat format = reader.format();
    const std::size_t channels = format.channelCount;
    // Written as a negation so that a NaN sample rate is refused too.
    if (!(format.sampleRate > 0) || channels == 0) {
        return reading;
    }
    const std::optional<std::int64_t> stated =
        format.frameCount ? format.frameCount : countFrames(reader, stop);
    if (!stated || *stated <= 0) {
        return reading;
    }
    const std::int64_t length = *stated;

    const bool perChannel = channels >= 2;
    std::vector<float> overall(bins, 0.0f);
    // One run of `bins` values per channel, indexed c * bins + slice. Mono leaves it empty, as its
    // only channel equals `overall`.
    std::vector<float> channelMaxima(perChannel ? bins * channels : 0, 0.0f);
    std::vector<float> buffer(kBufferFrames * channels);
    std::vector<float*> pointers(channels);
    for (std::size_t c = 0; c < channels; ++c) {
        pointers[c] = buffer.data() + c * kBufferFrames;
    }
    const Slicer slicer(length, bins);

    std::int64_t position = 0;
    const AudioFileCompleteness completeness = reader.completeness();
    bool damaged = completeness.cutShort;
    while (position < length) {
        if (stop.stop_requested()) {
            // Cancelling drops the maxima gathered so far, as `reading` is filled only at the end.
            return reading;
        }
        // A failed or empty read is tried again with half the size, down to one frame.
        std::size_t request =
            static_cast<std::size_t>(std::min<std::int64_t>(length - position, kBufferFrames));
        std::size_t count = 0;
        while (true) {
            try {
                // The clamp keeps `position` from passing `length` and the slicing within the
                // frames asked for.
                count = std::min(reader.read(pointers, request), request);
            } catch (const AudioFileError&) {
                count = 0;
                // Stays set even if a smaller retry succeeds, so one failed read is enough to keep
                // the result from counting as whole.
                damaged = true;
            }
            if (count > 0 || request < 2) {
                break;
            }
            request /= 2;
        }
        // Not even one frame could be read. The peaks are still built from what came before, and
        // the slices not reached get height 1.
        if (count == 0) {
            break;
        }

        std::size_t i = 0;
        while (i < count) {
            const std::int64_t frame = position + static_cast<std::int64_t>(i);
            const std::size_t slice = slicer.sliceOf(frame);
            // The run ends at the block's end or at the next slice, whichever comes first; the
            // last slice takes the whole rest.
            const std::size_t end =
                slice + 1 == bins
                    ? count
                    : static_cast<std::size_t>(std::min<std::int64_t>(
                          static_cast<std::int64_t>(count), slicer.nextSliceStart(frame, slice) - position));
            for (std::size_t c = 0; c < channels; ++c) {
                const float value = loudest(pointers[c] + i, end - i);
                // Compared with the stored value because a slice can span several blocks.
                overall[slice] = std::max(overall[slice], value);
                if (perChannel) {
                    float& channelMaximum = channelMaxima[c * bins + slice];
                    channelMaximum = std::max(channelMaximum, value);
                }
            }
            i = end;
        }
        position += static_cast<std::int64_t>(count);
    }

    const float loudestSlice = *std::max_element(overall.begin(), overall.end());
    // One reference serves the overall and the channel heights, so channels stay comparable: peaks
    // of 0.8 on the left and 0.4 on the right give 100 and 50.
    const float reference = loudestSlice > kSmallestReference ? loudestSlice : kSmallestReference;

    PeakSnapshot peaks;
    // Duration comes from the stated or counted length, even if reading stopped earlier.
    peaks.d = static_cast<double>(length) / format.sampleRate;
    peaks.r = static_cast<std::int64_t>(format.sampleRate);
    peaks.c = static_cast<std::int64_t>(channels);
    peaks.p.reserve(bins);
    for (const float maximum : overall) {
        peaks.p.push_back(height(maximum, reference));
    }
    if (perChannel) {
        auto& lists = peaks.pc.emplace(channels);
        for (std::size_t c = 0; c < channels; ++c) {
            lists[c].reserve(bins);
            for (std::size_t s = 0; s < bins; ++s) {
                lists[c].push_back(height(channelMaxima[c * bins + s], reference));
            }
        }
    }
    // A length that is exact must be reached; an estimated one may be missed by what the encoder padded.
    reading.whole = !damaged && position > 0 && (position >= length || !completeness.exactLength);
    // Peaks are delivered even when `whole` is false, for example after 900 of exactly 1000
    // frames.
    reading.peaks = std::move(peaks);
    return reading;
}

// Drops the `whole` flag, so a caller that must tell partial peaks from complete ones needs
// `readPeaks`.
std::optional<PeakSnapshot> computePeaks(AudioFileReader& reader, std::size_t bins, std::stop_token stop) {
    return readPeaks(reader, bins, std::move(stop)).peaks;
}

PeakReading readPeaks(const std::filesystem::path& file, std::size_t bins, std::stop_token stop) {
    std::unique_ptr<AudioFileReader> reader;
    try {
        reader = openAudioFile(file);
    } catch (const AudioFileError&) {
        // A file that cannot be opened gives an empty reading, not an exception.
        return {};
    }
    return readPeaks(*reader, bins, std::move(stop));
}

std::optional<PeakSnapshot> computePeaks(const std::filesystem::path& file, std::size_t bins,
                                         std::stop_token stop) {
    return readPeaks(file, bins, std::move(stop)).peaks;
}

} // namespace zav
