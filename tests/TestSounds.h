#pragma once

// Small sounds that tests make themselves: sine, noise, silence and clicks, written with libsndfile
// (wav, aiff, caf, flac, ogg, mp3) or with FFmpeg's AAC encoder (m4a), plus raw bytes for damaged files.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
}
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace zav::test_sounds {

// One list of samples per channel.
using Channels = std::vector<std::vector<float>>;

inline constexpr double kPi = 3.14159265358979323846;

inline Channels sine(std::size_t channels, std::int64_t frames, double rate, double hz, float amplitude) {
    Channels result(channels, std::vector<float>(static_cast<std::size_t>(frames)));
    for (std::size_t c = 0; c < channels; ++c) {
        for (std::int64_t i = 0; i < frames; ++i) {
            result[c][static_cast<std::size_t>(i)] =
                amplitude * static_cast<float>(std::sin(2 * kPi * hz * static_cast<double>(i) / rate));
        }
    }
    return result;
}

inline Channels noise(std::size_t channels, std::int64_t frames, float amplitude, unsigned seed = 7) {
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> uniform(-amplitude, amplitude);
    Channels result(channels, std::vector<float>(static_cast<std::size_t>(frames)));
    for (auto& channel : result) {
        for (float& sample : channel) {
            sample = uniform(generator);
        }
    }
    return result;
}

inline Channels silence(std::size_t channels, std::int64_t frames) {
    return Channels(channels, std::vector<float>(static_cast<std::size_t>(frames), 0.0f));
}

// Silence with a single-sample click of `amplitude` at each of `positions`.
inline Channels clicks(std::size_t channels, std::int64_t frames, const std::vector<std::int64_t>& positions,
                       float amplitude) {
    Channels result = silence(channels, frames);
    for (auto& channel : result) {
        for (const std::int64_t position : positions) {
            channel[static_cast<std::size_t>(position)] = amplitude;
        }
    }
    return result;
}

// Writes the samples with libsndfile in `format` (SF_FORMAT_WAV | SF_FORMAT_PCM_16 and so on). False when
// this libsndfile cannot write that format.
inline bool writeSound(const std::filesystem::path& file, const Channels& channels, int rate, int format) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = static_cast<int>(channels.size());
    info.format = format;
    if (!sf_format_check(&info)) {
        return false;
    }
    std::filesystem::create_directories(file.parent_path());
    SNDFILE* sound = sf_open(file.c_str(), SFM_WRITE, &info);
    if (sound == nullptr) {
        return false;
    }
    const std::size_t frames = channels.empty() ? 0 : channels[0].size();
    std::vector<float> interleaved(frames * channels.size());
    for (std::size_t i = 0; i < frames; ++i) {
        for (std::size_t c = 0; c < channels.size(); ++c) {
            interleaved[i * channels.size() + c] = channels[c][i];
        }
    }
    const sf_count_t written = sf_writef_float(sound, interleaved.data(), static_cast<sf_count_t>(frames));
    sf_close(sound);
    return written == static_cast<sf_count_t>(frames);
}

// Writes AAC in an MP4 container with FFmpeg's own encoder. False when no AAC encoder is available.
inline bool writeM4a(const std::filesystem::path& file, const Channels& channels, int rate) {
    av_log_set_level(AV_LOG_QUIET);
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (codec == nullptr) {
        return false;
    }
    std::filesystem::create_directories(file.parent_path());
    AVFormatContext* output = nullptr;
    if (avformat_alloc_output_context2(&output, nullptr, "ipod", file.c_str()) < 0 || output == nullptr) {
        return false;
    }
    AVCodecContext* encoder = avcodec_alloc_context3(codec);
    AVStream* stream = avformat_new_stream(output, nullptr);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    bool ok = encoder != nullptr && stream != nullptr && frame != nullptr && packet != nullptr;
    if (ok) {
        encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
        encoder->sample_rate = rate;
        av_channel_layout_default(&encoder->ch_layout, static_cast<int>(channels.size()));
        encoder->bit_rate = 256000;
        encoder->time_base = AVRational{1, rate};
        if ((output->oformat->flags & AVFMT_GLOBALHEADER) != 0) {
            encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        }
        ok = avcodec_open2(encoder, codec, nullptr) >= 0 &&
             avcodec_parameters_from_context(stream->codecpar, encoder) >= 0;
    }
    if (ok) {
        stream->time_base = AVRational{1, rate};
        ok = avio_open(&output->pb, file.c_str(), AVIO_FLAG_WRITE) >= 0 &&
             avformat_write_header(output, nullptr) >= 0;
    }
    const auto drain = [&] {
        while (avcodec_receive_packet(encoder, packet) == 0) {
            av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            ok = ok && av_interleaved_write_frame(output, packet) >= 0;
        }
    };
    if (ok) {
        const std::size_t total = channels.empty() ? 0 : channels[0].size();
        const std::size_t size =
            static_cast<std::size_t>(encoder->frame_size > 0 ? encoder->frame_size : 1024);
        for (std::size_t start = 0; ok && start < total; start += size) {
            const std::size_t count = std::min(size, total - start);
            av_frame_unref(frame);
            frame->nb_samples = static_cast<int>(count);
            frame->format = AV_SAMPLE_FMT_FLTP;
            frame->sample_rate = rate;
            av_channel_layout_copy(&frame->ch_layout, &encoder->ch_layout);
            ok = av_frame_get_buffer(frame, 0) >= 0;
            for (std::size_t c = 0; ok && c < channels.size(); ++c) {
                auto* plane = reinterpret_cast<float*>(frame->extended_data[c]);
                std::copy(channels[c].begin() + static_cast<std::ptrdiff_t>(start),
                          channels[c].begin() + static_cast<std::ptrdiff_t>(start + count), plane);
            }
            frame->pts = static_cast<std::int64_t>(start);
            ok = ok && avcodec_send_frame(encoder, frame) >= 0;
            drain();
        }
        avcodec_send_frame(encoder, nullptr);
        drain();
        ok = ok && av_write_trailer(output) >= 0;
    }
    if (output->pb != nullptr) {
        avio_closep(&output->pb);
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&encoder);
    avformat_free_context(output);
    return ok;
}

inline void writeBytes(const std::filesystem::path& file, std::string_view bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Cuts a file down to its first `keep` bytes.
inline void truncateTo(const std::filesystem::path& file, std::size_t keep) {
    std::filesystem::resize_file(file, keep);
}

// The damage most often met: a sound copied or downloaded only in part. Writes one second of a 440 Hz
// tone as `format` (a WAV, AIFF or FLAC type) and cuts the file inside its sound data: a WAV or AIFF
// keeps its header and half its samples, a FLAC its metadata and the first 64 bytes of its frames, so
// that the header still states the whole length. False when the file could not be written.
inline bool writeCutSound(const std::filesystem::path& file, int format) {
    constexpr int kRate = 44100;
    if (!writeSound(file, sine(1, kRate, kRate, 440, 0.5f), kRate, format)) {
        return false;
    }
    const std::string bytes = readBytes(file);
    std::size_t keep = bytes.size() / 2;
    if (bytes.compare(0, 4, "fLaC") == 0) {
        // Metadata blocks: one byte of last-block flag and type, then a 24-bit big-endian length.
        std::size_t offset = 4;
        bool last = false;
        while (!last && offset + 4 <= bytes.size()) {
            const auto flag = static_cast<unsigned char>(bytes[offset]);
            last = (flag & 0x80) != 0;
            const std::size_t length = (std::size_t(static_cast<unsigned char>(bytes[offset + 1])) << 16) |
                                       (std::size_t(static_cast<unsigned char>(bytes[offset + 2])) << 8) |
                                       std::size_t(static_cast<unsigned char>(bytes[offset + 3]));
            offset += 4 + length;
        }
        keep = offset + 64;
    }
    if (keep >= bytes.size()) {
        return false;
    }
    std::filesystem::resize_file(file, keep);
    return true;
}

inline void putLE(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

// A 16-bit PCM WAV header stating `channels`, `rate` and a data chunk of `dataBytes`, followed by
// `actualDataBytes` bytes of a quiet pattern: for files whose header lies.
inline std::string wavBytes(std::uint32_t channels, std::uint32_t rate, std::uint32_t dataBytes,
                            std::size_t actualDataBytes) {
    std::string out = "RIFF";
    putLE(out, 36 + static_cast<std::uint64_t>(dataBytes), 4);
    out += "WAVEfmt ";
    putLE(out, 16, 4);
    putLE(out, 1, 2); // PCM
    putLE(out, channels, 2);
    putLE(out, rate, 4);
    putLE(out, static_cast<std::uint64_t>(rate) * channels * 2, 4);
    putLE(out, channels * 2, 2);
    putLE(out, 16, 2);
    out += "data";
    putLE(out, dataBytes, 4);
    for (std::size_t i = 0; i < actualDataBytes; ++i) {
        out.push_back(static_cast<char>(i % 2 == 0 ? 0x10 : 0x00));
    }
    return out;
}

} // namespace zav::test_sounds
