/*
 * Decodes the opening stretch of a sound file into one float buffer per channel and mixes it down
 * to mono for analysis. A caller opens a reader, reads the start either in chunks that are retried
 * at smaller sizes or as one read that fails whole, then mixes the channels or asks for the file's
 * length. Reading moves the reader's position, so the length has to be asked for right after the
 * start, before anything else reads. An AudioFileError is caught here and becomes a null, empty or
 * shortened result.
 */
#include "storage/analysis/AudioFileStart.h"

#include <algorithm>

namespace zav {
namespace {

constexpr std::size_t kChunkFrames = 8192;

// The pointers go stale once a channel reallocates, so the two start readers build them anew after
// growing their buffers. Each channel must hold at least `offset` samples.
std::vector<float*> pointersInto(std::vector<std::vector<float>>& channels, std::size_t offset) {
    std::vector<float*> pointers;
    pointers.reserve(channels.size());
    for (auto& channel : channels) {
        pointers.push_back(channel.data() + offset);
    }
    return pointers;
}

} // namespace

AudioFileStart readAudioStartInChunks(AudioFileReader& reader, std::size_t wanted) {
    AudioFileStart start;
    start.format = reader.format();
    const std::size_t channelCount = start.format.channelCount;
    // Buffers grow with what arrives, so that a header that overstates the length costs nothing; room
    // for the usual 30 s at up to 48 kHz is taken at once for files of up to eight channels.
    start.channels.assign(channelCount, {});
    if (channelCount <= 8) {
        for (auto& channel : start.channels) {
            channel.reserve(std::min<std::size_t>(wanted, std::size_t{1} << 21));
        }
    }
    std::size_t request = std::min(wanted, kChunkFrames);
    while (start.frames < wanted && request > 0) {
        for (auto& channel : start.channels) {
            if (channel.size() < start.frames + request) {
                // Doubling keeps reallocations few. The cap at `wanted` cannot undercut the
                // request, because `request` never exceeds `wanted - start.frames`.
                channel.resize(std::min(wanted, std::max(start.frames + request, channel.size() * 2)));
            }
        }
        std::size_t got = 0;
        bool failed = false;
        try {
            got = reader.read(pointersInto(start.channels, start.frames), request);
        } catch (const AudioFileError&) {
            failed = true;
        }
        if (failed || got == 0) {
            // A failure clears `clean` for good, even when a smaller retry then succeeds; an empty
            // read leaves it as it was. `start.frames` has not moved, so the retry writes over the
            // same place. From 8192 it takes thirteen halvings to reach the last try of one frame.
            start.clean = start.clean && !failed;
            if (request == 1) {
                break;
            }
            request /= 2;
            continue;
        }
        start.frames += std::min(got, request);
        // Progress restores the full chunk size; once everything wanted is there this gives 0 and
        // the loop ends.
        request = std::min(wanted - start.frames, kChunkFrames);
    }
    for (auto& channel : start.channels) {
        channel.resize(start.frames);
        channel.shrink_to_fit();
    }
    return start;
}

std::optional<AudioFileStart> readAudioStartOnce(AudioFileReader& reader, std::size_t wanted) {
    AudioFileStart start;
    start.format = reader.format();
    start.channels.assign(start.format.channelCount, {});
    // One read in meaning (any failure fails it all), served in pieces so that the buffers grow only
    // with the frames that really arrive.
    try {
        while (start.frames < wanted) {
            // For 384000 wanted frames (8 s at 48000 Hz), full deliveries make five requests of
            // 65536 and one of 56320.
            const std::size_t request = std::min(wanted - start.frames, kChunkFrames * 8);
            for (auto& channel : start.channels) {
                channel.resize(start.frames + request);
            }
            const std::size_t got =
                std::min(reader.read(pointersInto(start.channels, start.frames), request), request);
            // The end of the data is no failure: the frames so far are kept, and the resize after
            // the loop cuts off the unfilled tail.
            if (got == 0) {
                break;
            }
            start.frames += got;
        }
    } catch (const AudioFileError&) {
        return std::nullopt;
    }
    for (auto& channel : start.channels) {
        channel.resize(start.frames);
    }
    return start;
}

std::optional<std::int64_t> countRemainingFrames(AudioFileReader& reader) {
    const std::size_t channelCount = reader.format().channelCount;
    std::vector<std::vector<float>> scratch(channelCount, std::vector<float>(kChunkFrames));
    const std::vector<float*> pointers = pointersInto(scratch, 0);
    std::int64_t total = 0;
    try {
        // The limit bounds the work on endless data. It is tested before each read, so the total
        // may pass it by part of a chunk.
        while (total < AudioFileLimits::maxFrames) {
            const std::size_t got = reader.read(pointers, kChunkFrames);
            if (got == 0) {
                break;
            }
            total += static_cast<std::int64_t>(got);
        }
    } catch (const AudioFileError&) {
        return std::nullopt;
    }
    return total;
}

std::vector<float> mixToMonoByMean(const std::vector<std::vector<float>>& channels, std::size_t frames) {
    std::vector<float> mono(frames, 0.0f);
    if (channels.empty()) {
        return mono;
    }
    const float count = static_cast<float>(channels.size());
    for (std::size_t i = 0; i < frames; ++i) {
        float sum = 0.0f;
        for (const auto& channel : channels) {
            sum += channel[i];
        }
        mono[i] = sum / count;
    }
    return mono;
}

std::vector<float> mixToMonoByScaledSum(const std::vector<std::vector<float>>& channels, std::size_t frames) {
    if (channels.empty()) {
        return std::vector<float>(frames, 0.0f);
    }
    std::vector<float> mono(channels[0].begin(), channels[0].begin() + static_cast<std::ptrdiff_t>(frames));
    for (std::size_t c = 1; c < channels.size(); ++c) {
        const float* source = channels[c].data();
        for (std::size_t i = 0; i < frames; ++i) {
            mono[i] += source[i];
        }
    }
    // The reciprocal is itself rounded, as 1 ÷ 3 is for three channels, before it multiplies the
    // sum. That is why this mix and the mean are not interchangeable.
    const float scale = 1.0f / static_cast<float>(channels.size());
    for (float& sample : mono) {
        sample *= scale;
    }
    return mono;
}

std::span<const float> monoByMean(const std::vector<std::vector<float>>& channels, std::size_t frames,
                                  std::vector<float>& storage) {
    // The result views the caller's channel here and `storage` otherwise, so both must stay alive
    // and unchanged while it is used.
    if (channels.size() == 1) {
        return std::span<const float>(channels[0]).first(std::min(frames, channels[0].size()));
    }
    storage = mixToMonoByMean(channels, frames);
    return storage;
}

std::span<const float> monoByScaledSum(const std::vector<std::vector<float>>& channels, std::size_t frames,
                                       std::vector<float>& storage) {
    if (channels.size() == 1) {
        return std::span<const float>(channels[0]).first(std::min(frames, channels[0].size()));
    }
    storage = mixToMonoByScaledSum(channels, frames);
    return storage;
}

std::unique_ptr<AudioFileReader> openAudioFileForAnalysis(const std::filesystem::path& file) {
    try {
        return openAudioFile(file);
    } catch (const AudioFileError&) {
        return nullptr;
    }
}

std::int64_t wholeFrameCount(AudioFileReader& reader, const AudioFileStart& start, std::size_t wanted) {
    if (const std::optional<std::int64_t> stated = reader.format().frameCount) {
        return *stated;
    }
    // Fewer frames than wanted means reading already stopped, so nothing is counted. With 1000
    // wanted and read and 500 still to decode, the result is 1500.
    const std::int64_t rest = start.frames == wanted ? countRemainingFrames(reader).value_or(0) : 0;
    return static_cast<std::int64_t>(start.frames) + rest;
}

} // namespace zav
