/*
 * Measures and empties a folder of rendered files, and finds the loudest sample in an audio file
 * or a stretch of it. The two folder functions list direct entries and swallow errors, so an entry
 * that vanishes meanwhile does not stop them. The peak search turns seconds into a clamped frame
 * range, then reads that range block by block through one reader. No state is kept between calls.
 */
#include "delivery/RenderedFXCache.h"

#include "platform/AudioFileReader.h"
#include "storage/app/ApplicationFolders.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace zav {
namespace {

constexpr std::size_t kPeakBlockFrames = 65'536;

// A frame number from seconds × rate, the fraction dropped; out-of-range products are clamped.
std::int64_t wholeFrames(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    // Half the integer range still fits after rounding to a double, while the full maximum would
    // round up past it and make the cast undefined. 1.5 s at 44,100 Hz gives frame 66,150.
    constexpr double limit = static_cast<double>(std::numeric_limits<std::int64_t>::max() / 2);
    return static_cast<std::int64_t>(std::trunc(std::clamp(value, -limit, limit)));
}

} // namespace

std::filesystem::path nativeFXCacheFolder() {
    return cachesFolder() / "com.zavlib.mac" / "NativeFX";
}

NativeFXCacheSize nativeFXCacheSize(const std::filesystem::path& folder) {
    NativeFXCacheSize size;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) {
        return {};
    }
    for (; entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        if (error) {
            break;
        }
        ++size.entries;
        // Kept apart from `error`, which steers the loop: an entry without a readable size still
        // counts as an entry and adds no bytes.
        std::error_code sizeError;
        const std::uintmax_t bytes = std::filesystem::file_size(entries->path(), sizeError);
        if (!sizeError) {
            size.bytes += static_cast<std::int64_t>(bytes);
        }
    }
    return size;
}

void clearNativeFXCache(const std::filesystem::path& folder) {
    std::error_code error;
    // The paths are gathered before anything is deleted, because whether a running directory
    // iterator notices removals is unspecified.
    std::vector<std::filesystem::path> entries;
    for (std::filesystem::directory_iterator it(folder, error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        entries.push_back(it->path());
    }
    for (const std::filesystem::path& entry : entries) {
        std::error_code removeError;
        std::filesystem::remove_all(entry, removeError);
    }
}

std::optional<float> peakLevel(const std::filesystem::path& file, double start, double end, bool wholeFile) {
    std::unique_ptr<AudioFileReader> reader;
    try {
        reader = openAudioFile(file);
    } catch (const AudioFileError&) {
        return std::nullopt;
    }
    const AudioFileFormat& format = reader->format();
    // A file that does not state its length is read to its end.
    const std::int64_t length = format.frameCount.value_or(AudioFileLimits::maxFrames);
    std::int64_t first = 0;
    std::int64_t last = length;
    if (!wholeFile) {
        first = std::max<std::int64_t>(0, wholeFrames(start * format.sampleRate));
        last = std::min(length, wholeFrames(end * format.sampleRate));
    }
    // At 44,100 Hz a start of 10 s in an 8 s file gives first 441,000 and last 352,800, so there
    // is no range to measure.
    if (last <= first) {
        return std::nullopt;
    }
    std::vector<std::vector<float>> buffers(
        format.channelCount,
        std::vector<float>(static_cast<std::size_t>(std::min<std::int64_t>(kPeakBlockFrames, last - first))));
    std::vector<float*> channels;
    for (std::vector<float>& buffer : buffers) {
        channels.push_back(buffer.data());
    }
    float peak = 0;
    try {
        if (first > 0) {
            reader->seek(first);
        }
        std::int64_t position = first;
        while (position < last) {
            // The last block is cut to what remains: 150,000 frames are read as 65,536, 65,536 and
            // 18,928.
            const auto wanted =
                static_cast<std::size_t>(std::min<std::int64_t>(kPeakBlockFrames, last - position));
            const std::size_t read = reader->read(channels, wanted);
            if (read == 0) {
                break;
            }
            // Only the first `read` frames are fresh; the rest of a buffer may still hold the
            // previous block. A NaN sample leaves the peak alone, since `std::max` keeps its first
            // argument then.
            for (const std::vector<float>& buffer : buffers) {
                for (std::size_t frame = 0; frame < read; ++frame) {
                    peak = std::max(peak, std::abs(buffer[frame]));
                }
            }
            position += static_cast<std::int64_t>(read);
        }
    } catch (const AudioFileError&) {
        // The loudest sample found before the damage stands.
    }
    return peak;
}

} // namespace zav
