#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

// Writing WAV files piece by piece, and putting a finished file in its place.
namespace zav {

enum class WavSampleFormat {
    pcm16,   // 16-bit integer; samples are clamped to -1 … 1, a NaN is written as 0
    float32, // 32-bit IEEE float, samples as they are
};

// A WAV file being written through libsndfile. The file is created (or emptied) at construction and is
// complete once `close` has returned; a writer destroyed without `close` leaves a file that may lack
// its header's lengths, so callers write to a temporary name and move it in place after `close`.
// Memory stays at one interleaving buffer whatever the length. One thread at a time.
class WavFileWriter {
public:
    // Throws `Failure` when the file cannot be created or the shape is not one a WAV file can hold.
    WavFileWriter(const std::filesystem::path& path, double sampleRate, std::uint32_t channels,
                  WavSampleFormat format);
    ~WavFileWriter();
    WavFileWriter(const WavFileWriter&) = delete;
    WavFileWriter& operator=(const WavFileWriter&) = delete;

    // Appends `frames` frames: one pointer per channel, exactly `channels()` of them. Throws `Failure`
    // when the write fails (a full disk).
    void write(std::span<const float* const> channels, std::size_t frames);

    // Finishes the header and closes the file. Throws `Failure` when that fails. Idempotent.
    void close();

    std::uint32_t channels() const { return channels_; }
    std::int64_t framesWritten() const { return framesWritten_; }

private:
    struct File;
    std::filesystem::path path_;
    std::uint32_t channels_ = 0;
    std::int64_t framesWritten_ = 0;
    std::vector<float> interleaved_;
    std::unique_ptr<File> file_; // closed by `close` or the destructor
};

// The outcome of `moveWithoutReplacing`.
enum class NoReplaceMove {
    moved,
    destinationExists, // something is already at the destination; the source stays where it was
    failed,            // any other failure; the source stays where it was
};

// Moves `from` to `to` on the same file system in one step, unless something is already at `to`: an
// ordinary rename would replace it silently. Uses renameat2 with RENAME_NOREPLACE, and a hard link
// followed by unlinking the source where the file system does not offer that.
NoReplaceMove moveWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace zav
