#include "platform/AudioFileProviders.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zav {
namespace {

using audio_file_detail::cannotDecode;
using audio_file_detail::cannotOpen;

struct SndfileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};

// The containers whose stated length is the length of their data: uncompressed chunks, and FLAC's
// count of samples. (MPEG and Ogg lengths are estimated from the stream.)
bool hasExactLength(int format) {
    switch (format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX:
    case SF_FORMAT_AIFF:
    case SF_FORMAT_AU:
    case SF_FORMAT_CAF:
    case SF_FORMAT_W64:
    case SF_FORMAT_RF64:
    case SF_FORMAT_FLAC:
        return true;
    default:
        return false;
    }
}

std::uint32_t numberAt(const unsigned char* bytes, bool bigEndian) {
    return bigEndian ? (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
                           (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]}
                     : (std::uint32_t{bytes[3]} << 24) | (std::uint32_t{bytes[2]} << 16) |
                           (std::uint32_t{bytes[1]} << 8) | std::uint32_t{bytes[0]};
}

// Whether the sound chunk of a WAVE ("RIFF", "RIFX") or AIFF ("FORM") file states more bytes than the
// file holds after it: a copy cut inside its data. libsndfile then reads what is there and says
// nothing. A size of 0 or 0xFFFFFFFF is a writer's "unknown" and counts as whole; so does any other
// container, and a file whose chunks cannot be walked up to the sound chunk. Reads with `pread`, so the
// descriptor's position stays where it was.
bool dataChunkCutShort(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return false;
    }
    const auto fileSize = static_cast<std::uint64_t>(info.st_size);
    unsigned char head[12];
    if (::pread(fd, head, sizeof head, 0) != static_cast<ssize_t>(sizeof head)) {
        return false;
    }
    const std::string_view form(reinterpret_cast<const char*>(head), 4);
    const std::string_view kind(reinterpret_cast<const char*>(head) + 8, 4);
    bool bigEndian = false;
    std::string_view soundChunk;
    if ((form == "RIFF" || form == "RIFX") && kind == "WAVE") {
        bigEndian = form == "RIFX";
        soundChunk = "data";
    } else if (form == "FORM" && (kind == "AIFF" || kind == "AIFC")) {
        bigEndian = true;
        soundChunk = "SSND";
    } else {
        return false;
    }
    std::uint64_t offset = sizeof head;
    for (int chunks = 0; chunks < 4096 && offset + 8 <= fileSize; ++chunks) {
        unsigned char chunk[8];
        if (::pread(fd, chunk, sizeof chunk, static_cast<off_t>(offset)) != static_cast<ssize_t>(sizeof chunk)) {
            return false;
        }
        const std::uint32_t size = numberAt(chunk + 4, bigEndian);
        if (std::string_view(reinterpret_cast<const char*>(chunk), 4) == soundChunk) {
            return size != 0 && size != 0xFFFFFFFFu && offset + 8 + size > fileSize;
        }
        offset += 8 + std::uint64_t{size} + (size & 1u);
    }
    return false;
}

class SndfileReader final : public AudioFileReader {
public:
    explicit SndfileReader(const std::filesystem::path& path)
        : path_(path) {
        const int fd = audio_file_detail::openRegularFile(path);
        const bool cutShort = dataChunkCutShort(fd);
        SF_INFO info{};
        std::string failure;
        {
            // A failed open writes its reason into libsndfile's process-wide buffers, so opens take
            // turns; reading the samples afterwards runs in parallel.
            static std::mutex openMutex;
            std::lock_guard lock(openMutex);
            // libsndfile owns the descriptor from here on: it closes it in sf_close and also when
            // opening fails (even when told not to), so it is never closed here.
            file_.reset(sf_open_fd(fd, SFM_READ, &info, SF_TRUE));
            if (!file_) {
                failure = sf_strerror(nullptr);
            }
        }
        if (!file_) {
            throw AudioFileError(cannotOpen, path_, failure);
        }
        format_.sampleRate = info.samplerate;
        format_.channelCount = info.channels > 0 ? static_cast<std::uint32_t>(info.channels) : 0;
        if (info.frames != SF_COUNT_MAX) {
            format_.frameCount = info.frames;
        }
        completeness_.exactLength = hasExactLength(info.format);
        completeness_.cutShort = cutShort;
        audio_file_detail::checkFormat(format_, path_);
    }

    const AudioFileFormat& format() const override { return format_; }
    AudioFileCompleteness completeness() const override { return completeness_; }

    std::size_t read(std::span<float* const> channels, std::size_t frameCount) override {
        const std::size_t channelCount = format_.channelCount;
        if (channels.size() != channelCount) {
            throw AudioFileError(cannotDecode, path_, "the caller gave buffers for another channel count");
        }
        std::size_t done = 0;
        while (done < frameCount) {
            const std::size_t request = std::min(frameCount - done, AudioFileLimits::readChunkFrames);
            interleaved_.resize(request * channelCount);
            const sf_count_t got =
                sf_readf_float(file_.get(), interleaved_.data(), static_cast<sf_count_t>(request));
            const std::size_t count = got > 0 ? static_cast<std::size_t>(got) : 0;
            for (std::size_t c = 0; c < channelCount; ++c) {
                float* out = channels[c] + done;
                const float* in = interleaved_.data() + c;
                for (std::size_t i = 0; i < count; ++i) {
                    out[i] = in[i * channelCount];
                }
            }
            done += count;
            position_ += static_cast<std::int64_t>(count);
            if (count < request) {
                // Short: the end of the data, or damage. Damage is reported once nothing was read.
                if (done == 0 && sf_error(file_.get()) != SF_ERR_NO_ERROR) {
                    throw AudioFileError(cannotDecode, path_, sf_strerror(file_.get()));
                }
                break;
            }
        }
        return done;
    }

    void seek(std::int64_t frame) override {
        if (frame < 0 || sf_seek(file_.get(), frame, SEEK_SET) < 0) {
            throw AudioFileError(cannotDecode, path_, "cannot seek to frame " + std::to_string(frame));
        }
        position_ = frame;
    }

    std::int64_t position() const override { return position_; }

    std::string_view decoderName() const override { return "libsndfile"; }

private:
    std::filesystem::path path_;
    std::unique_ptr<SNDFILE, SndfileCloser> file_;
    AudioFileFormat format_;
    AudioFileCompleteness completeness_;
    std::vector<float> interleaved_;
    std::int64_t position_ = 0;
};

} // namespace

std::unique_ptr<AudioFileReader> openWithLibsndfile(const std::filesystem::path& path) {
    return std::make_unique<SndfileReader>(path);
}

} // namespace zav
