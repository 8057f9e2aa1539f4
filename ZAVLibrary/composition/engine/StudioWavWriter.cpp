// 48 kHz 24-bit stereo WAV: the header, the sample packing and the file export.
#include "composition/engine/StudioRenderer.h"

#include "platform/StateFiles.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace zav {
namespace {

constexpr std::uint32_t kFrameRate = 48000;
constexpr std::uint16_t kChannels = 2;
constexpr std::uint16_t kBytesPerSample = 3;
constexpr std::uint16_t kBytesPerFrame = kChannels * kBytesPerSample;
constexpr std::size_t kExportChunkFrames = 48000;
constexpr std::int32_t kFullScale = 8'388'607;
// Samples below this magnitude at the end of an export count as silence; it is the float just above the
// float epsilon, so a sample of exactly the epsilon is silent.
constexpr float kExportSilence = 1.192093e-7f;

void put16(std::uint8_t* at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

void put32(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// trunc(v) with v = 8,388,607 for x ≥ 1 and max(x, −1) × 8,388,607 otherwise; a sample that is not a
// number packs as 0. Written without branches so that the packing loop stays fast.
inline std::uint32_t sample24(float x) {
    const double v = std::min(std::max(static_cast<double>(x), -1.0), 1.0) * kFullScale;
    return static_cast<std::uint32_t>(x == x ? static_cast<std::int32_t>(v) : 0);
}

[[noreturn]] void fail(const char* what, const std::filesystem::path& path, int error) {
    throw std::filesystem::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

// An open file descriptor that is closed once: explicitly, with its error reported, or by the destructor
// after a failure, with its error dropped.
class FileHandle {
public:
    FileHandle(const std::filesystem::path& path, int flags)
        : path_(path)
        , fd_(::open(path.c_str(), flags | O_CLOEXEC, 0644)) {
        if (fd_ < 0) {
            fail("cannot open file", path_, errno);
        }
    }
    ~FileHandle() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    void seekToEnd() {
        if (::lseek(fd_, 0, SEEK_END) < 0) {
            fail("cannot seek in file", path_, errno);
        }
    }

    void write(const std::uint8_t* bytes, std::size_t size) {
        while (size > 0) {
            const ssize_t written = ::write(fd_, bytes, size);
            if (written < 0) {
                if (errno == EINTR) {
                    continue;
                }
                fail("cannot write file", path_, errno);
            }
            bytes += written;
            size -= static_cast<std::size_t>(written);
        }
    }

    void sync() {
        if (::fsync(fd_) != 0) {
            fail("cannot write file", path_, errno);
        }
    }

    void close() {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) {
            fail("cannot close file", path_, errno);
        }
    }

private:
    std::filesystem::path path_;
    int fd_;
};

} // namespace

void packStereo24(std::uint8_t* out, std::size_t first, std::size_t end, std::span<const float> left,
                  std::span<const float> right) {
    const float* const l = left.data();
    const float* const r = right.data();
    for (std::size_t i = first; i < end; ++i) {
        const std::uint32_t a = sample24(l[i]);
        const std::uint32_t b = sample24(r[i]);
        out[0] = static_cast<std::uint8_t>(a);
        out[1] = static_cast<std::uint8_t>(a >> 8);
        out[2] = static_cast<std::uint8_t>(a >> 16);
        out[3] = static_cast<std::uint8_t>(b);
        out[4] = static_cast<std::uint8_t>(b >> 8);
        out[5] = static_cast<std::uint8_t>(b >> 16);
        out += kBytesPerFrame;
    }
}

namespace StudioRenderer {

std::array<std::uint8_t, kWavHeaderBytes> wavHeader(std::size_t frames) {
    const auto dataBytes = static_cast<std::uint32_t>(frames * kBytesPerFrame);
    std::array<std::uint8_t, kWavHeaderBytes> header{};
    std::uint8_t* const h = header.data();
    std::memcpy(h, "RIFF", 4);
    put32(h + 4, 36 + dataBytes);
    std::memcpy(h + 8, "WAVE", 4);
    std::memcpy(h + 12, "fmt ", 4);
    put32(h + 16, 16);
    put16(h + 20, 1); // integer PCM
    put16(h + 22, kChannels);
    put32(h + 24, kFrameRate);
    put32(h + 28, kFrameRate * kBytesPerFrame);
    put16(h + 32, kBytesPerFrame);
    put16(h + 34, kBytesPerSample * 8);
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, dataBytes);
    return header;
}

std::vector<std::uint8_t> appendWavSamples(const Output& output, std::size_t first, std::size_t end) {
    if (end <= first) {
        return {};
    }
    std::vector<std::uint8_t> bytes((end - first) * kBytesPerFrame);
    packStereo24(bytes.data(), first, end, output.left, output.right);
    return bytes;
}

std::size_t audibleFrames(const Output& output) {
    std::size_t kept = std::min(output.left.size(), output.right.size());
    while (kept > 0 && std::abs(output.left[kept - 1]) < kExportSilence &&
           std::abs(output.right[kept - 1]) < kExportSilence) {
        --kept;
    }
    return kept;
}

double exportWav(const Output& output, const std::filesystem::path& destination) {
    const std::size_t count = std::min(output.left.size(), output.right.size());
    std::size_t kept = count;
    while (kept > 0 && std::abs(output.left[kept - 1]) < kExportSilence &&
           std::abs(output.right[kept - 1]) < kExportSilence) {
        --kept;
    }
    if (kept == 0 && count > 0) {
        kept = 1;
    }

    // The hidden ".zav-wav-" and a new UUID beside the destination, locked and noted in the journal of
    // partial files, whose sweep at the next start removes one a kill cut short.
    LockedPartialFile partial(destination.has_parent_path() ? destination.parent_path() : std::filesystem::path("."),
                              ".zav-wav-", "");
    const std::filesystem::path& temporary = partial.path();
    {
        FileHandle headerFile(temporary, O_WRONLY | O_CREAT | O_TRUNC);
        const auto header = wavHeader(kept);
        headerFile.write(header.data(), header.size());
        headerFile.close();
    }
    {
        FileHandle file(temporary, O_WRONLY);
        file.seekToEnd();
        for (std::size_t first = 0; first < kept; first += kExportChunkFrames) {
            const auto bytes = appendWavSamples(output, first, std::min(first + kExportChunkFrames, kept));
            file.write(bytes.data(), bytes.size());
        }
        file.sync();
        file.close();
    }
    // The user's file, readable as their other files are; only the partial was theirs alone.
    partial.giveUserFileMode();
    // A rename replaces an existing destination in one step and moves the file otherwise.
    std::filesystem::rename(temporary, destination);
    partial.release();
    return static_cast<double>(kept) / kFrameRate;
}

} // namespace StudioRenderer
} // namespace zav
