/*
 * Makes a mono WAV copy of one channel of an audio file and keeps it in a folder for reuse. The
 * copy's name is a hash of the source's path, size and modification time and the channel, so a
 * changed source leads to a new name. When there is no channel to separate, the source itself is
 * the answer; an existing copy is returned as it is. Otherwise the channel is written to a partial
 * file that gets its final name only when finished, and a failure gives none.
 */
#include "player/ChannelCopy.h"

#include "platform/Sha256.h"
#include "platform/StateFiles.h"
#include "platform/WavFile.h"
#include "storage/app/ApplicationFolders.h"
#include "storage/files/FormatBridge.h"

#include <sys/stat.h>

#include <algorithm>
#include <system_error>
#include <vector>

namespace zav {

namespace {

// Frames per read, and the length of each channel's buffer, so no request may exceed it. For a
// stereo source the buffers take 8192 × 2 × 4 bytes, 64 KiB.
constexpr std::size_t kChunkFrames = 8192;

// Writes `channel` of `source` to `destination` through a temporary file beside it; none on any failure.
std::optional<std::filesystem::path> writeChannelCopy(const std::filesystem::path& source, int channel,
                                                      const std::filesystem::path& destination,
                                                      const AudioFileOpener& open) {
    std::unique_ptr<AudioFileReader> reader;
    try {
        reader = open(source);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const AudioFileFormat format = reader->format();
    // Channels count from 0, so a stereo source has 0 and 1. The caller does not check the range;
    // a channel outside it ends here with none.
    if (format.channelCount == 0 || channel < 0 ||
        static_cast<std::uint32_t>(channel) >= format.channelCount) {
        return std::nullopt;
    }
    // A new UUID and ".wav" beside the copy, locked and noted in the journal of partial files, whose sweep
    // at the next start removes it when a kill cut the copy short.
    std::optional<LockedPartialFile> partial;
    try {
        partial.emplace(destination.parent_path(), "", ".wav");
    } catch (const std::filesystem::filesystem_error&) {
        return std::nullopt;
    }
    const std::filesystem::path& temporary = partial->path();
    try {
        WavFileWriter writer(temporary, format.sampleRate, 1, WavSampleFormat::float32);
        // The reader fills one buffer per channel, so all are read though one is written.
        // `pointers` refers into these vectors, which must not be resized afterwards.
        std::vector<std::vector<float>> input(format.channelCount, std::vector<float>(kChunkFrames));
        std::vector<float*> pointers;
        for (auto& buffer : input) {
            pointers.push_back(buffer.data());
        }
        const float* output[1] = {nullptr};
        const std::optional<std::int64_t> length = format.frameCount;
        std::int64_t position = 0;
        // Without a stated length the loop runs until a read delivers nothing.
        while (!length || position < *length) {
            std::size_t request = length ? static_cast<std::size_t>(std::min<std::int64_t>(
                                               static_cast<std::int64_t>(kChunkFrames), *length - position))
                                         : kChunkFrames;
            std::size_t got = 0;
            // A read that fails or delivers nothing before the stated end is tried again with half as many
            // frames, down to one; when that fails too, the copy ends with what was read.
            while (true) {
                // Suppose reads fail whenever they reach a bad frame 100 frames ahead. Requests of
                // 8192 down to 128 fail and 64 succeeds; the next rounds get 32 and 4, so all 100
                // good frames are kept before the copy ends.
                try {
                    got = reader->read(pointers, request);
                } catch (const AudioFileError&) {
                    got = 0;
                    try {
                        // A failed read may have moved the reader, so it goes back to the last
                        // good frame. If that fails too, a request of 1 ends the retries.
                        reader->seek(position);
                    } catch (const AudioFileError&) {
                        request = 1;
                    }
                }
                if (got > 0 || request <= 1 || !length) {
                    break;
                }
                request /= 2;
            }
            if (got == 0) {
                break;
            }
            output[0] = input[static_cast<std::size_t>(channel)].data();
            writer.write(output, got);
            position += static_cast<std::int64_t>(got);
        }
        // Closed before the move, so the final name never shows an unfinished file, and inside the
        // try, so a `Failure` here also gives none.
        writer.close();
    } catch (const Failure&) {
        return std::nullopt;
    }
    if (moveWithoutReplacing(temporary, destination) != NoReplaceMove::moved) {
        return std::nullopt;
    }
    // Reached only once the file has left its temporary name; on the earlier returns `partial` is
    // destroyed unreleased.
    partial->release();
    return destination;
}

} // namespace

std::filesystem::path channelCopiesFolder() {
    return cachesFolder() / "com.zavlib.mac" / "channels";
}

// For channel 1 of an unreadable "/a/b.wav" this gives "ch1|/a/b.wav|0|0.0". Any change to the
// layout changes the hash, and existing copies are no longer found.
std::string channelCopyKey(const std::filesystem::path& source, int channel) {
    struct stat info {};
    const bool readable = ::stat(source.c_str(), &info) == 0;
    const long long size = readable ? static_cast<long long>(info.st_size) : 0;
    const std::string seconds =
        readable ? FormatBridge::cacheSecondsText(static_cast<double>(info.st_mtim.tv_sec) +
                                                  static_cast<double>(info.st_mtim.tv_nsec) / 1e9)
                 : "0.0";
    return "ch" + std::to_string(channel) + "|" + source.string() + "|" + std::to_string(size) + "|" +
           seconds;
}

std::optional<std::filesystem::path> makeChannelCopy(const std::filesystem::path& source,
                                                     std::optional<int> channel,
                                                     const std::filesystem::path& folder,
                                                     const AudioFileOpener& open) {
    if (!channel) {
        return source;
    }
    std::uint32_t channels = 0;
    try {
        channels = open(source)->format().channelCount;
    } catch (const std::exception&) {
        // A source that cannot be opened is handed back rather than none, which is left to mean
        // that a copy failed.
        return source;
    }
    if (channels < 2) {
        return source;
    }
    // The key holds slashes and can be long; its digest in hex makes a valid file name of fixed
    // length.
    const Sha256Digest digest = sha256(channelCopyKey(source, *channel));
    const std::filesystem::path destination = folder / (hexEncodeDigest(digest) + ".wav");
    std::error_code ignored;
    // An error is not reported here: if the partial file then cannot be made in the folder,
    // `writeChannelCopy` returns none.
    std::filesystem::create_directories(folder, ignored);
    if (std::filesystem::exists(std::filesystem::symlink_status(destination, ignored))) {
        return destination;
    }
    return writeChannelCopy(source, *channel, destination, open);
}

} // namespace zav
