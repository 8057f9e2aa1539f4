/*
 * Opens a sound file by checking the path first and then trying two decoders in a fixed order,
 * gathering their complaints until one succeeds. The helpers in `audio_file_detail` hold the
 * checks on the file itself and on the shape its header states. Failures found here leave as
 * `AudioFileError`, with the user's sentence in the message and the technical reason in `detail`.
 */
#include "platform/AudioFileReader.h"

#include "platform/AudioFileProviders.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace zav {

AudioFileError::AudioFileError(std::string_view sentence, const std::filesystem::path& path,
                               std::string detail)
    : Failure(std::string(sentence) + ": " + path.string())
    , path_(path)
    , detail_(std::move(detail)) {}

namespace audio_file_detail {

// The checks use the open descriptor, not the path, so they describe the very file that is
// returned. The caller owns the descriptor and must close it.
int openRegularFile(const std::filesystem::path& path) {
    // Non-blocking so that opening a named pipe returns at once; the flag is cleared again below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        throw AudioFileError(cannotOpen, path, std::strerror(errno));
    }
    struct stat info {};
    std::string problem;
    if (::fstat(fd, &info) != 0) {
        // The error text is copied at once, because the later `close` may change `errno`.
        problem = std::strerror(errno);
    } else if (!S_ISREG(info.st_mode)) {
        problem = "not a regular file";
    } else if (info.st_size <= 0) {
        problem = "the file is empty";
    } else if (const int flags = ::fcntl(fd, F_GETFL);
               flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
        problem = std::strerror(errno);
    }
    // Every refusal after a successful open comes through here, so the descriptor is closed before
    // the throw.
    if (!problem.empty()) {
        ::close(fd);
        throw AudioFileError(cannotOpen, path, problem);
    }
    return fd;
}

void checkFormat(const AudioFileFormat& format, const std::filesystem::path& path) {
    if (format.channelCount == 0 || format.channelCount > AudioFileLimits::maxChannels) {
        throw AudioFileError(cannotOpen, path,
                             "the file states " + std::to_string(format.channelCount) + " channels");
    }
    // NaN compares false with everything and would slip through both range tests, hence the
    // `isfinite` check.
    if (!std::isfinite(format.sampleRate) || format.sampleRate <= 0 ||
        format.sampleRate > AudioFileLimits::maxSampleRate) {
        throw AudioFileError(cannotOpen, path,
                             "the file states a sample rate of " + std::to_string(format.sampleRate));
    }
    // An unstated length passes, and so does a stated 0; only negative counts and those above the
    // limit are refused.
    if (format.frameCount && (*format.frameCount < 0 || *format.frameCount > AudioFileLimits::maxFrames)) {
        throw AudioFileError(cannotOpen, path,
                             "the file states a length of " + std::to_string(*format.frameCount) + " frames");
    }
}

} // namespace audio_file_detail

std::unique_ptr<AudioFileReader> openAudioFile(const std::filesystem::path& path) {
    // A path that is no readable regular file goes to no decoder at all.
    ::close(audio_file_detail::openRegularFile(path));
    std::string details;
    // Only `AudioFileError` leads on to the next decoder; any other exception, such as
    // `std::bad_alloc`, goes straight to the caller.
    try {
        return openWithLibsndfile(path);
    } catch (const AudioFileError& error) {
        details = "libsndfile: " + error.detail();
    }
    try {
        return openWithFfmpeg(path);
    } catch (const AudioFileError& error) {
        // When both decoders fail, the detail reads "libsndfile: …; ffmpeg: …", so neither reason
        // hides the other.
        details += "; ffmpeg: " + error.detail();
    }
    throw AudioFileError(audio_file_detail::cannotOpen, path, details);
}

} // namespace zav
