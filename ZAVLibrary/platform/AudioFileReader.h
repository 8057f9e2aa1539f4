#pragma once

#include "platform/Failure.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// Reading sound files: one interface, a provider per decoder, and `openAudioFile`, the one place that
// decides which decoder reads a file. Callers never ask which format a file is in.
namespace zav {

// Why a sound file could not be opened or decoded. `message()` is one sentence for the user that names
// the file ("This sound file could not be opened: /sounds/hit.wav"); `detail()` is the decoder's own
// words, for the log.
class AudioFileError : public Failure {
public:
    AudioFileError(std::string_view sentence, const std::filesystem::path& path, std::string detail);

    const std::filesystem::path& path() const noexcept { return path_; }
    const std::string& detail() const noexcept { return detail_; }

private:
    std::filesystem::path path_;
    std::string detail_;
};

// The shape of the decoded sound, known once the file is open.
struct AudioFileFormat {
    double sampleRate = 0;          // frames per second of the decoded samples: the file's own rate
    std::uint32_t channelCount = 0; // 1 to `AudioFileLimits::maxChannels`
    // The length in frames as the file states it before decoding; none when the container does not say.
    // Compressed files may decode a few frames more or fewer than stated.
    std::optional<std::int64_t> frameCount;

    bool operator==(const AudioFileFormat&) const = default;
};

// What a reader knows, once the file is open, of whether the file holds all the sound it states.
struct AudioFileCompleteness {
    // True when `AudioFileFormat::frameCount` is exact, as the uncompressed containers and FLAC state
    // it: such a file that decodes fewer frames is damaged. False where the stated length is an
    // estimate (compressed streams), or unknown.
    bool exactLength = false;
    // True when the header promises more sound data than the file holds (a copy cut inside its data);
    // `AudioFileFormat::frameCount` is then what the file holds.
    bool cutShort = false;
};

// What a reader accepts from a file before decoding anything; a file that claims more is refused, so
// no allocation ever follows an untrusted number.
struct AudioFileLimits {
    static constexpr std::uint32_t maxChannels = 256;
    static constexpr double maxSampleRate = 1'536'000;
    static constexpr std::int64_t maxFrames = std::int64_t{1} << 40; // about 290 days at 44.1 kHz
    // The largest read the providers decode in one piece; larger requests are served in several.
    static constexpr std::size_t readChunkFrames = 8192;
};

// A sound file opened for decoding to 32-bit float samples, one buffer per channel, at the file's own
// sample rate (no resampling, no channel mixing). Integer formats come scaled to -1 … 1.
// Contract:
// - A reader belongs to one thread at a time; separate readers, even of the same file, are independent.
// - Memory stays bounded whatever the file's length: readers hold at most a few chunks of samples.
// - Every failure is an `AudioFileError`; nothing is printed.
class AudioFileReader {
public:
    virtual ~AudioFileReader() = default;

    virtual const AudioFileFormat& format() const = 0;

    // Known when the file was opened; nothing known by default.
    virtual AudioFileCompleteness completeness() const { return {}; }

    // Decodes up to `frameCount` frames from the current position into `channels`: exactly
    // `format().channelCount` pointers, each with room for `frameCount` floats. Returns the frames
    // decoded — fewer only at the end of the data, 0 once there is nothing more. Throws `AudioFileError`
    // when the data cannot be decoded; the reader may then go on after the damaged part on the next call,
    // or report the end.
    virtual std::size_t read(std::span<float* const> channels, std::size_t frameCount) = 0;

    // Moves to `frame` (0 is the first frame), so that the next read starts there. Throws
    // `AudioFileError` when the position cannot be reached; the position is then unspecified.
    virtual void seek(std::int64_t frame) = 0;

    // The frame the next read starts at.
    virtual std::int64_t position() const = 0;

    // The decoder behind this reader ("libsndfile", "ffmpeg"), for logs and tests.
    virtual std::string_view decoderName() const = 0;
};

// Opens `path` with the first decoder that can read it: libsndfile (wav, aiff, caf, flac, ogg, mp3 …),
// then the FFmpeg libraries (m4a and the rest). Throws `AudioFileError` naming the file when none can:
// a missing or unreadable file, an empty one, one that holds no sound, or one whose header states
// an impossible shape (see `AudioFileLimits`). Any thread.
std::unique_ptr<AudioFileReader> openAudioFile(const std::filesystem::path& path);

} // namespace zav
