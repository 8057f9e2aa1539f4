/*
 * Samples are turned into 16-bit values and written in chunks to a temporary file beside the
 * destination, which is then moved into place if the name is free. A guard object removes the
 * temporary file on every other way out, exceptions included.
 */
#include "platform/MonoWav16.h"

#include "platform/Failure.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace zav {

namespace {

constexpr std::size_t kMonoWavChunk = 8192;

// Removes the temporary file unless it was moved in place.
struct MonoWavTemporary {
    std::filesystem::path path;
    bool keep = false;
    ~MonoWavTemporary() {
        if (!keep && !path.empty()) {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
    }
};

std::string monoWavCannotWrite(const std::filesystem::path& path) {
    return "The sound file could not be written: " + path.string();
}

} // namespace

std::int16_t monoWav16Sample(float sample) {
    // Tested first because a NaN fails every comparison below and its conversion to an integer
    // would be undefined.
    if (std::isnan(sample)) {
        return 0;
    }
    if (sample >= 1.0f) {
        return 32767;
    }
    // For example, 0.5 gives 16383.5, which rounds to 16384, and −3 is first raised to −1 and
    // gives −32767.
    const double scaled = std::max(static_cast<double>(sample), -1.0) * 32767.0;
    return static_cast<std::int16_t>(std::round(scaled)); // std::round takes halves away from zero
}

NoReplaceMove writeMonoWAV16(const std::filesystem::path& destination, std::span<const float> samples,
                             std::uint32_t sampleRate) {
    if (sampleRate == 0 ||
        sampleRate > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
        throw Failure(monoWavCannotWrite(destination));
    }
    // Staying in the destination's folder keeps both names on one file system, which a move in one
    // step needs.
    std::string pattern =
        (destination.parent_path() / ("." + destination.filename().string() + ".tmp-XXXXXX")).string();
    // Creates the file and replaces the X's in `pattern` with the name it chose, so `pattern` is
    // the real path afterwards.
    const int descriptor = ::mkstemp(pattern.data());
    if (descriptor < 0) {
        throw Failure(monoWavCannotWrite(destination));
    }
    ::close(descriptor);
    // Declared outside the writer's block, so the writer is gone before the guard removes the
    // file.
    MonoWavTemporary temporary{pattern};
    {
        WavFileWriter writer(temporary.path, sampleRate, 1, WavSampleFormat::pcm16);
        // The writer scales by 32768; handing it each stored value over 32768 (exact in a float) makes
        // the file hold exactly the values `monoWav16Sample` gives.
        std::vector<float> chunk;
        chunk.reserve(std::min(kMonoWavChunk, samples.size()));
        for (std::size_t first = 0; first < samples.size(); first += kMonoWavChunk) {
            // The last chunk may be shorter: 20,000 samples go out as 8192, 8192 and 3616. With no
            // samples the loop does not run at all.
            const std::size_t count = std::min(kMonoWavChunk, samples.size() - first);
            chunk.resize(count);
            for (std::size_t i = 0; i < count; ++i) {
                chunk[i] = static_cast<float>(monoWav16Sample(samples[first + i])) / 32768.0f;
            }
            const float* channels[] = {chunk.data()};
            writer.write(channels, count);
        }
        // Finished before the move, so the final name never shows a file still being written.
        writer.close();
    }
    const NoReplaceMove moved = moveWithoutReplacing(temporary.path, destination);
    if (moved == NoReplaceMove::failed) {
        throw Failure(monoWavCannotWrite(destination));
    }
    // When the destination already exists the guard still deletes the temporary file, and the
    // caller learns of it from the result, not from an exception.
    temporary.keep = moved == NoReplaceMove::moved;
    return moved;
}

} // namespace zav
