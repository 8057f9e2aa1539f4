/*
 * Widens a region by searching the decoded samples around each bound for a sign change. The length
 * is settled first, since both searches clamp their frames to it; then a short window is read
 * around each bound and walked one pair at a time, outward from the bound. The two searches share
 * the reader but not their results, and each read seeks first, so neither depends on where the
 * reader stood. A search that finds nothing leaves its bound as given.
 */
#include "player/ZeroCrossings.h"

#include "platform/AudioFileReader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace zav {

namespace {

// The length in frames: as the file states it, else counted by decoding.
std::int64_t statedOrDecodedLength(AudioFileReader& reader) {
    // Counting by decoding leaves the reader at the end of the sound, which is harmless because
    // `frameValues` seeks before it reads.
    if (const auto stated = reader.format().frameCount) {
        return *stated;
    }
    const std::size_t channels = reader.format().channelCount;
    std::vector<std::vector<float>> buffers(channels, std::vector<float>(AudioFileLimits::readChunkFrames));
    std::vector<float*> pointers;
    for (auto& buffer : buffers) {
        pointers.push_back(buffer.data());
    }
    std::int64_t total = 0;
    while (const std::size_t got = reader.read(pointers, AudioFileLimits::readChunkFrames)) {
        total += static_cast<std::int64_t>(got);
    }
    return total;
}

// The frame values (first channel, plus the second when there is one) of [from, to).
std::vector<double> frameValues(AudioFileReader& reader, std::int64_t from, std::int64_t to) {
    const std::size_t channels = reader.format().channelCount;
    const auto count = static_cast<std::size_t>(std::max<std::int64_t>(0, to - from));
    std::vector<std::vector<float>> buffers(channels, std::vector<float>(count));
    std::vector<float*> pointers;
    for (auto& buffer : buffers) {
        pointers.push_back(buffer.data());
    }
    reader.seek(from);
    std::size_t filled = 0;
    // One read may deliver fewer frames than asked for, so reading goes on behind what is already
    // there until the range is full or the sound ends.
    while (filled < count) {
        std::vector<float*> at;
        for (float* pointer : pointers) {
            at.push_back(pointer + filled);
        }
        const std::size_t got = reader.read(at, count - filled);
        if (got == 0) {
            break;
        }
        filled += got;
    }
    // Sized by what was really read, so the result can be shorter than the range; callers must
    // check indices against its size.
    std::vector<double> values(filled);
    for (std::size_t i = 0; i < filled; ++i) {
        values[i] = buffers[0][i] + (channels > 1 ? buffers[1][i] : 0.0f);
    }
    return values;
}

// Zero counts as the positive side: -0.2 to 0 crosses, 0 to 0.2 does not.
bool crosses(double a, double b) {
    return a != b && (a < 0) != (b < 0);
}

} // namespace

ZeroCrossingRegion expandToZeroCrossings(const std::filesystem::path& file, double start, double end) {
    const ZeroCrossingRegion unchanged{start, end};
    const auto reader = openAudioFile(file);
    const double rate = reader->format().sampleRate;
    const std::int64_t length = statedOrDecodedLength(*reader);
    // These checks come before any conversion to frames: `std::clamp` needs a length of at least
    // 1, and a not-a-number cannot be cast to an integer.
    if (length <= 0 || !(rate > 0) || !std::isfinite(start) || !std::isfinite(end)) {
        return unchanged;
    }
    const std::int64_t window = std::max<std::int64_t>(1, static_cast<std::int64_t>(0.05 * rate));
    const auto clampedFrame = [&](double seconds) {
        const double frame = std::floor(seconds * rate);
        return static_cast<std::int64_t>(std::clamp(frame, 0.0, static_cast<double>(length - 1)));
    };
    // Tests the unclamped frame, because clamping would move a start past the end onto the last
    // frame and search there.
    if (std::floor(start * rate) >= static_cast<double>(length)) {
        return unchanged;
    }

    ZeroCrossingRegion result = unchanged;

    // The start: backwards from its frame, each frame against the one before it.
    const std::int64_t startFrame = clampedFrame(start);
    const std::int64_t startFrom = std::max<std::int64_t>(0, startFrame - window);
    // The upper bound is exclusive. At 48,000 Hz the window is 2,400 frames, so a start at 1 s
    // reads from frame 45,600 and has index 2,400.
    const std::vector<double> before =
        frameValues(*reader, startFrom, std::min(length, startFrame + window + 1));
    for (std::int64_t step = 0; step < window; ++step) {
        const std::int64_t frame = startFrame - step;
        const std::int64_t index = frame - startFrom;
        if (index - 1 < 0 || index >= static_cast<std::int64_t>(before.size())) {
            break;
        }
        if (crosses(before[static_cast<std::size_t>(index - 1)], before[static_cast<std::size_t>(index)])) {
            // The later frame of the pair becomes the start, so the cut begins on the new side of
            // zero. `std::min` keeps rounding in the division from moving the start later.
            result.start = std::min(start, static_cast<double>(frame) / rate);
            break;
        }
    }

    // The end: forwards from its frame, each frame against the next one.
    const std::int64_t endFrame = clampedFrame(end);
    const std::int64_t endFrom = std::max<std::int64_t>(0, endFrame - window);
    const std::vector<double> after = frameValues(*reader, endFrom, std::min(length, endFrame + window + 1));
    for (std::int64_t step = 0; step < window; ++step) {
        const std::int64_t index = endFrame + step - endFrom;
        if (index < 0 || index + 1 >= static_cast<std::int64_t>(after.size())) {
            break;
        }
        if (crosses(after[static_cast<std::size_t>(index)], after[static_cast<std::size_t>(index + 1)])) {
            // The frame was rounded down, so it can lie before `end`: at 1,000 Hz, an end of
            // 0.5005 s with a crossing between frames 500 and 501 would give 0.500, and `std::max`
            // keeps 0.5005.
            result.end = std::max(end, static_cast<double>(endFrame + step) / rate);
            break;
        }
    }
    return result;
}

} // namespace zav
