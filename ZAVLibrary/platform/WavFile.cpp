/*
 * Turns separate float channels into one interleaved WAV stream through libsndfile, and moves a
 * finished file without overwriting another. The constructor checks the shape and opens the file,
 * write sends blocks through one reused buffer, and close reports a late failure. Once the handle
 * is gone, write throws and close does nothing. The move works on paths alone.
 */
#include "platform/WavFile.h"

#include "platform/Failure.h"

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace zav {

struct WavFileWriter::File {
    explicit File(SNDFILE* h)
        : handle(h) {}
    ~File() {
        if (handle != nullptr) {
            sf_close(handle);
        }
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    // Closes now; false when libsndfile reports a failure.
    bool close() {
        // The handle is gone after sf_close whatever it returns, so the pointer is cleared at
        // once; otherwise the destructor would close it again.
        const int status = sf_close(handle);
        handle = nullptr;
        return status == 0;
    }
    SNDFILE* handle = nullptr;
};

namespace {

constexpr std::size_t kInterleaveFrames = 4096;

std::string cannotWrite(const std::filesystem::path& path) {
    return "The sound file could not be written: " + path.string();
}

} // namespace

WavFileWriter::WavFileWriter(const std::filesystem::path& path, double sampleRate, std::uint32_t channels,
                             WavSampleFormat format)
    : path_(path)
    , channels_(channels) {
    const double rounded = std::round(sampleRate);
    // Both numbers are cast to int below, so they are bounded first. A NaN rate survives the
    // rounding and fails isfinite; 0.4 rounds to 0 and is refused.
    if (channels == 0 || channels > 1024 || !std::isfinite(rounded) || rounded < 1 || rounded > 4'000'000) {
        throw Failure(cannotWrite(path));
    }
    SF_INFO info{};
    info.samplerate = static_cast<int>(rounded);
    info.channels = static_cast<int>(channels);
    info.format = SF_FORMAT_WAV | (format == WavSampleFormat::pcm16 ? SF_FORMAT_PCM_16 : SF_FORMAT_FLOAT);
    SNDFILE* handle = sf_open(path.c_str(), SFM_WRITE, &info);
    if (handle == nullptr) {
        throw Failure(cannotWrite(path));
    }
    if (format == WavSampleFormat::pcm16) {
        // Float to 16-bit: clamp rather than wrap.
        sf_command(handle, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    }
    file_ = std::make_unique<File>(handle);
    interleaved_.resize(kInterleaveFrames * channels);
}

WavFileWriter::~WavFileWriter() = default;

void WavFileWriter::write(std::span<const float* const> channels, std::size_t frames) {
    if (file_ == nullptr || channels.size() != channels_) {
        throw Failure(cannotWrite(path_));
    }
    std::size_t done = 0;
    while (done < frames) {
        // 10,000 frames go out as blocks of 4096, 4096 and 1808.
        const std::size_t count = std::min(kInterleaveFrames, frames - done);
        for (std::size_t i = 0; i < count; ++i) {
            for (std::uint32_t c = 0; c < channels_; ++c) {
                const float value = channels[c][done + i];
                // With 2 channels, frame 5 of channel 1 lands at index 11. A NaN becomes 0 in both
                // sample formats.
                interleaved_[i * channels_ + c] = std::isnan(value) ? 0.0f : value;
            }
        }
        if (sf_writef_float(file_->handle, interleaved_.data(), static_cast<sf_count_t>(count)) !=
            static_cast<sf_count_t>(count)) {
            throw Failure(cannotWrite(path_));
        }
        done += count;
        // Counted per finished block, so after a failed write it covers only the blocks before the
        // failing one.
        framesWritten_ += static_cast<std::int64_t>(count);
    }
}

void WavFileWriter::close() {
    if (file_ == nullptr) {
        return;
    }
    const bool closed = file_->close();
    // Dropped before the throw, so a repeated close returns quietly even after a failure.
    file_.reset();
    if (!closed) {
        throw Failure(cannotWrite(path_));
    }
}

NoReplaceMove moveWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return NoReplaceMove::moved;
    }
    if (errno == EEXIST) {
        return NoReplaceMove::destinationExists;
    }
    // Only these two errors, given when the flag or the call is unsupported, lead on to the hard
    // link.
    if (errno != EINVAL && errno != ENOSYS) {
        return NoReplaceMove::failed;
    }
    // File systems without the flag: a hard link fails just as well when the name is taken.
    if (::link(from.c_str(), to.c_str()) != 0) {
        return errno == EEXIST ? NoReplaceMove::destinationExists : NoReplaceMove::failed;
    }
    ::unlink(from.c_str());
    return NoReplaceMove::moved;
}

} // namespace zav
