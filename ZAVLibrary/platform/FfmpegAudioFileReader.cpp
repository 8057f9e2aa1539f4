/*
 * Reads the best audio stream of a file through FFmpeg and hands it out as planar float at the
 * decoder's rate and channel count. The constructor goes from descriptor to I/O context,
 * container, stream and decoder, and throws if a step fails. read() copies pending samples and
 * calls decodeMore() when they run out; that feeds packets to the decoder, and take() stores the
 * resulting frame, through a resampler if its format differs. seek() restarts decoding early, and
 * take() works out from the first frame's timestamp how much to drop.
 */
#include "platform/AudioFileProviders.h"
#include "platform/FfmpegLibrary.h"
#include "platform/FfmpegOwners.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavformat/avio.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zav {
namespace {

using audio_file_detail::cannotDecode;
using audio_file_detail::cannotOpen;

// The demuxers a sound file may be read with: audio containers only. Playlists (hls, concat) and
// anything else that reads other files or the network stays out.
constexpr const char* kAllowedContainers =
    "mov,mp4,m4a,3gp,3g2,mj2,aac,mp3,ogg,flac,wav,w64,aiff,caf,matroska,webm,asf,au,ac3,eac3,wv,ape,amr";
constexpr int kIoBufferSize = 64 * 1024;
constexpr std::int64_t kProbeSize = 1 << 20;
// A decoded frame larger than this (frames, or samples over all channels) is taken as damage rather
// than allocated for.
constexpr std::int64_t kMaxFrameFrames = std::int64_t{1} << 22;
constexpr std::int64_t kMaxFrameSamples = std::int64_t{1} << 24;
// Damaged packets are skipped like a player would; this many in a row end the decoding.
constexpr int kMaxConsecutiveFailures = 64;

std::string ffmpegMessage(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// The file as FFmpeg sees it: reads and seeks on our own descriptor, so no protocol handler runs.
struct FileSource {
    int fd = -1;
    std::int64_t size = 0;
    std::int64_t offset = 0;

    static int read(void* opaque, std::uint8_t* buffer, int size) {
        auto* self = static_cast<FileSource*>(opaque);
        while (true) {
            // pread takes its position from `offset` and leaves the descriptor's own alone, so
            // seek() needs no system call.
            const ssize_t got = ::pread(self->fd, buffer, static_cast<std::size_t>(size), self->offset);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                return AVERROR(errno);
            }
            if (got == 0) {
                // FFmpeg expects AVERROR_EOF from a read callback at the end of the file, not a
                // plain 0.
                return AVERROR_EOF;
            }
            self->offset += got;
            return static_cast<int>(got);
        }
    }

    static std::int64_t seek(void* opaque, std::int64_t offset, int whence) {
        auto* self = static_cast<FileSource*>(opaque);
        // AVSEEK_FORCE is a flag mixed into `whence`; left in, it would keep the value from
        // matching the cases below.
        whence &= ~AVSEEK_FORCE;
        std::int64_t target = 0;
        switch (whence) {
        case AVSEEK_SIZE:
            return self->size;
        case SEEK_SET:
            target = offset;
            break;
        case SEEK_CUR:
            target = self->offset + offset;
            break;
        case SEEK_END:
            // In a 1,000-byte file an offset of -128 gives 872.
            target = self->size + offset;
            break;
        default:
            return AVERROR(EINVAL);
        }
        // Positions before the file are refused; one past the end is accepted, and the next read
        // reports the end.
        if (target < 0) {
            return AVERROR(EINVAL);
        }
        self->offset = target;
        return target;
    }
};

// A container must not open other files or addresses named inside it.
int refuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
    return AVERROR(EPERM);
}

// Owns the descriptor and closes it once; copying is off because a copy would close it again.
struct Descriptor {
    explicit Descriptor(int value)
        : fd(value) {}
    ~Descriptor() { ::close(fd); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int fd;
};

struct IoContextFree {
    void operator()(AVIOContext* io) const {
        // FFmpeg may have replaced the buffer given to avio_alloc_context, so the current one is
        // freed here, and before the context, which does not free it itself.
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
};
struct ResamplerFree {
    void operator()(SwrContext* context) const { swr_free(&context); }
};

// A layout with a custom channel order owns heap memory, so the old value is released before it is
// overwritten, and plain copying is off.
struct ChannelLayout {
    ChannelLayout() = default;
    ~ChannelLayout() { av_channel_layout_uninit(&value); }
    ChannelLayout(const ChannelLayout&) = delete;
    ChannelLayout& operator=(const ChannelLayout&) = delete;
    void assign(const AVChannelLayout& other) {
        av_channel_layout_uninit(&value);
        av_channel_layout_copy(&value, &other);
    }
    AVChannelLayout value{};
};

class FfmpegReader final : public AudioFileReader {
public:
    // When a step throws, the members set up so far release what they hold, since finished members
    // are destroyed even if the constructor does not complete.
    explicit FfmpegReader(const std::filesystem::path& path)
        : path_(path)
        , descriptor_(audio_file_detail::openRegularFile(path)) {
        if (const auto problem = ffmpeg::loadProblem()) {
            fail(cannotOpen, *problem);
        }
        struct stat info {};
        if (::fstat(descriptor_.fd, &info) != 0) {
            fail(cannotOpen, std::strerror(errno));
        }
        source_.fd = descriptor_.fd;
        source_.size = info.st_size;

        auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
        if (buffer == nullptr) {
            fail(cannotOpen, "out of memory");
        }
        // The I/O context keeps the address of `source_`, so the reader must stay where it was
        // built.
        io_.reset(avio_alloc_context(buffer, kIoBufferSize, 0, &source_, &FileSource::read, nullptr,
                                     &FileSource::seek));
        if (!io_) {
            av_free(buffer);
            fail(cannotOpen, "out of memory");
        }

        AVFormatContext* context = avformat_alloc_context();
        if (context == nullptr) {
            fail(cannotOpen, "out of memory");
        }
        // With pb set beforehand FFmpeg reads through `source_`, and the path passed below does
        // not make it open the file. The flag keeps it from closing our I/O context.
        context->pb = io_.get();
        context->flags |= AVFMT_FLAG_CUSTOM_IO;
        context->io_open = &refuseNestedOpen;
        context->format_whitelist = av_strdup(kAllowedContainers);
        context->protocol_whitelist = av_strdup("file");
        context->probesize = kProbeSize;
        // On failure avformat_open_input frees the context (not our I/O context).
        if (const int code = avformat_open_input(&context, path_.c_str(), nullptr, nullptr); code < 0) {
            fail(cannotOpen, ffmpegMessage(code));
        }
        format_context_.reset(context);
        if (const int code = avformat_find_stream_info(context, nullptr); code < 0) {
            fail(cannotOpen, ffmpegMessage(code));
        }

        const AVCodec* codec = nullptr;
        streamIndex_ = av_find_best_stream(context, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
        if (streamIndex_ < 0 || codec == nullptr) {
            fail(cannotOpen, "the file holds no audio stream that can be decoded");
        }
        stream_ = context->streams[streamIndex_];
        for (unsigned i = 0; i < context->nb_streams; ++i) {
            if (static_cast<int>(i) != streamIndex_) {
                // The demuxer may drop packets of these streams; decodeMore() still checks the
                // index of those that arrive.
                context->streams[i]->discard = AVDISCARD_ALL;
            }
        }

        codec_.reset(avcodec_alloc_context3(codec));
        if (!codec_) {
            fail(cannotOpen, "out of memory");
        }
        if (const int code = avcodec_parameters_to_context(codec_.get(), stream_->codecpar); code < 0) {
            fail(cannotOpen, ffmpegMessage(code));
        }
        // Files are decoded side by side by the callers; one thread per decoder is enough.
        codec_->thread_count = 1;
        // The decoder needs the unit of the packet timestamps to shift them when it trims samples.
        codec_->pkt_timebase = stream_->time_base;
        if (const int code = avcodec_open2(codec_.get(), codec, nullptr); code < 0) {
            fail(cannotOpen, ffmpegMessage(code));
        }

        const int channels = codec_->ch_layout.nb_channels;
        rate_ = codec_->sample_rate;
        format_.sampleRate = rate_;
        format_.channelCount = channels > 0 ? static_cast<std::uint32_t>(channels) : 0;
        // Checked before statedLength() computes with `rate_`, and again below with the frame
        // count filled in.
        audio_file_detail::checkFormat(format_, path_);
        format_.frameCount = statedLength();
        completeness_.exactLength = hasExactLength();
        audio_file_detail::checkFormat(format_, path_);
        if (codec_->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC) {
            outLayout_.assign(codec_->ch_layout);
        } else {
            // The resampler needs a definite output layout, so the default one for this channel
            // count is taken.
            av_channel_layout_default(&outLayout_.value, channels);
        }
        // Timestamps need not begin at zero. Frame 0 lies at this stamp, so seek() adds it and
        // take() subtracts it.
        startTime_ = stream_->start_time != AV_NOPTS_VALUE ? stream_->start_time : 0;

        packet_.reset(av_packet_alloc());
        frame_.reset(av_frame_alloc());
        if (!packet_ || !frame_) {
            fail(cannotOpen, "out of memory");
        }
    }

    const AudioFileFormat& format() const override { return format_; }
    AudioFileCompleteness completeness() const override { return completeness_; }

    // Returns fewer frames than asked at the end of the stream or when decoding fails after some
    // were copied, and 0 once nothing is left.
    std::size_t read(std::span<float* const> channels, std::size_t frameCount) override {
        if (channels.size() != format_.channelCount) {
            fail(cannotDecode, "the caller gave buffers for another channel count");
        }
        std::size_t done = 0;
        while (done < frameCount) {
            if (pendingOffset_ == pendingFrames_) {
                bool more = false;
                try {
                    more = decodeMore();
                } catch (const AudioFileError&) {
                    if (done > 0) {
                        break; // hand out what was decoded; the next call reports the damage
                    }
                    throw;
                }
                if (!more) {
                    break;
                }
                continue;
            }
            const std::size_t count = std::min(frameCount - done, pendingFrames_ - pendingOffset_);
            for (std::size_t c = 0; c < channels.size(); ++c) {
                // Channels lie `pendingCapacity_` floats apart, not `pendingFrames_`: with a
                // capacity of 1,024 and 576 frames pending, channel 1 still starts at 1,024.
                const float* from = pending_.data() + c * pendingCapacity_ + pendingOffset_;
                std::copy(from, from + count, channels[c] + done);
            }
            pendingOffset_ += count;
            done += count;
        }
        position_ += static_cast<std::int64_t>(done);
        return done;
    }

    void seek(std::int64_t frame) override {
        if (frame < 0) {
            fail(cannotDecode, "cannot seek to frame " + std::to_string(frame));
        }
        // Lossy coders need the frames before the target to rebuild it (and the first packets of a file
        // carry the encoder's priming), so decoding restarts early and the frames before the target go.
        const std::int64_t preroll = std::max<std::int64_t>(
            {stream_->codecpar->seek_preroll, std::int64_t{2} * stream_->codecpar->frame_size, 0});
        // With a coder frame of 1,024 and no larger stated preroll, the preroll is 2,048, so a
        // seek to 48,000 aims at 45,952.
        const std::int64_t early =
            av_rescale_q(frame - preroll, AVRational{1, rate_}, stream_->time_base) + startTime_;
        const std::int64_t exact = av_rescale_q(frame, AVRational{1, rate_}, stream_->time_base) + startTime_;
        int code = av_seek_frame(format_context_.get(), streamIndex_, early, AVSEEK_FLAG_BACKWARD);
        if (code < 0) {
            // Close to the start `early` can lie before the first packet; if the demuxer refuses
            // it, the target itself is tried.
            code = av_seek_frame(format_context_.get(), streamIndex_, exact, AVSEEK_FLAG_BACKWARD);
        }
        if (code < 0) {
            fail(cannotDecode, "cannot seek to frame " + std::to_string(frame) + ": " + ffmpegMessage(code));
        }
        // Drops frames of the old position and also ends draining, so a reader that has reached
        // the end of the file can go back.
        avcodec_flush_buffers(codec_.get());
        // It may still hold samples from before the seek.
        resampler_.reset();
        pendingFrames_ = pendingOffset_ = 0;
        draining_ = ended_ = false;
        consecutiveFailures_ = 0;
        // Where decoding really restarted is unknown until the first frame arrives, so take()
        // completes the seek.
        seekTarget_ = frame;
        skipFrames_ = 0;
        position_ = frame;
    }

    std::int64_t position() const override { return position_; }

    std::string_view decoderName() const override { return "ffmpeg"; }

private:
    [[noreturn]] void fail(std::string_view sentence, std::string detail) const {
        throw AudioFileError(sentence, path_, std::move(detail));
    }

    // Uncompressed samples and FLAC state their length in frames of their own rate; a compressed
    // stream's length is an estimate.
    bool hasExactLength() const {
        // The range of codec ids covers the PCM formats. The time base must also be one over the
        // rate, since a coarser unit such as milliseconds would round the length.
        const AVCodecID id = codec_->codec_id;
        const bool lossless = (id >= AV_CODEC_ID_FIRST_AUDIO && id < AV_CODEC_ID_ADPCM_IMA_QT) ||
                              id == AV_CODEC_ID_FLAC;
        return lossless && stream_->duration != AV_NOPTS_VALUE && stream_->duration > 0 &&
               stream_->time_base.num == 1 && stream_->time_base.den == rate_;
    }

    std::optional<std::int64_t> statedLength() const {
        // The stream's own duration is preferred: 3,000 in units of 1/1,000 s at 48,000 Hz is
        // 144,000 frames. The container's is in microseconds: 2,500,000 at 44,100 Hz is 110,250
        // frames.
        if (stream_->duration != AV_NOPTS_VALUE && stream_->duration > 0) {
            return av_rescale_q(stream_->duration, stream_->time_base, AVRational{1, rate_});
        }
        if (format_context_->duration != AV_NOPTS_VALUE && format_context_->duration > 0) {
            return av_rescale(format_context_->duration, rate_, AV_TIME_BASE);
        }
        return std::nullopt;
    }

    // Decodes until some frames are pending or the stream has ended; false at the end.
    bool decodeMore() {
        // Asks the decoder for a frame first and feeds it a packet when it answers EAGAIN, because
        // one packet may give several frames or none.
        while (!ended_) {
            const int received = avcodec_receive_frame(codec_.get(), frame_.get());
            if (received == 0) {
                consecutiveFailures_ = 0;
                take(*frame_);
                av_frame_unref(frame_.get());
                // Nothing is pending if the frame lay wholly before a seek target or the resampler
                // kept it back.
                if (pendingFrames_ > pendingOffset_) {
                    return true;
                }
                continue;
            }
            if (received == AVERROR_EOF) {
                // The decoder is empty now, but a resampler may still hold the last frames.
                flushResampler();
                ended_ = true;
                return pendingFrames_ > pendingOffset_;
            }
            if (received != AVERROR(EAGAIN)) {
                noteFailure(received);
                continue;
            }
            if (draining_) {
                ended_ = true;
                return false;
            }
            if (av_read_frame(format_context_.get(), packet_.get()) < 0) {
                // The end of the file, or a container too damaged to go on: decode what is buffered.
                draining_ = true;
                // A null packet tells the decoder that no more follow; it then gives out its
                // delayed frames and finally AVERROR_EOF.
                avcodec_send_packet(codec_.get(), nullptr);
                continue;
            }
            if (packet_->stream_index != streamIndex_) {
                av_packet_unref(packet_.get());
                continue;
            }
            const int sent = avcodec_send_packet(codec_.get(), packet_.get());
            av_packet_unref(packet_.get());
            if (sent < 0 && sent != AVERROR(EAGAIN)) {
                noteFailure(sent);
            }
        }
        return false;
    }

    void noteFailure(int code) {
        // Counts failures since the last decoded frame, from sending and receiving alike: after 63
        // of them, one good frame sets the count back to 0.
        if (++consecutiveFailures_ >= kMaxConsecutiveFailures) {
            ended_ = true;
            fail(cannotDecode, ffmpegMessage(code));
        }
    }

    void reservePending(std::int64_t frames) {
        // The frame limit is tested first and keeps the product from overflowing. 4,194,304 frames
        // pass with 4 channels, which is exactly 16,777,216 samples, and fail with 5. The capacity
        // also stays small enough for the int that convert() passes on.
        if (frames <= 0 || frames > kMaxFrameFrames || frames * format_.channelCount > kMaxFrameSamples) {
            fail(cannotDecode, "a decoded frame of " + std::to_string(frames) + " samples");
        }
        // Discards what is pending, so this may run only after all of it was handed out. The
        // capacity grows but never shrinks.
        pendingFrames_ = pendingOffset_ = 0;
        if (static_cast<std::size_t>(frames) > pendingCapacity_) {
            pendingCapacity_ = static_cast<std::size_t>(frames);
            pending_.assign(pendingCapacity_ * format_.channelCount, 0.0f);
        }
    }

    // Moves one decoded frame into the pending samples, as planar float at the stream's rate.
    void take(const AVFrame& frame) {
        if (frame.nb_samples <= 0) {
            return;
        }
        if (seekTarget_) {
            // The first frame after a seek tells where decoding restarted; frames before the target go.
            std::int64_t stamp =
                frame.best_effort_timestamp != AV_NOPTS_VALUE ? frame.best_effort_timestamp : frame.pts;
            std::int64_t start = 0;
            if (stamp != AV_NOPTS_VALUE) {
                // Turns the stamp into a frame number counted from the stream's start. Without a
                // stamp, only a seek to 0 can go on, with `start` left at 0.
                start = av_rescale_q(stamp - startTime_, stream_->time_base, AVRational{1, rate_});
            } else if (*seekTarget_ != 0) {
                ended_ = true;
                fail(cannotDecode, "cannot find the position after seeking");
            }
            // If decoding restarts at 45,056 for a target of 48,000, 2,944 frames must go: two
            // whole frames of 1,024 and 896 of the third, which then hands out 128.
            skipFrames_ = std::max<std::int64_t>(0, *seekTarget_ - start);
            seekTarget_.reset();
        }
        const std::uint32_t channels = format_.channelCount;
        // Matching planar float is copied directly, but not once a resampler exists: it may hold
        // earlier samples that must come out first.
        if (!resampler_ && frame.format == AV_SAMPLE_FMT_FLTP && frame.sample_rate == rate_ &&
            frame.ch_layout.nb_channels == static_cast<int>(channels)) {
            reservePending(frame.nb_samples);
            for (std::uint32_t c = 0; c < channels; ++c) {
                const auto* plane = reinterpret_cast<const float*>(frame.extended_data[c]);
                std::copy(plane, plane + frame.nb_samples, pending_.data() + c * pendingCapacity_);
            }
            pendingFrames_ = static_cast<std::size_t>(frame.nb_samples);
        } else {
            prepareResampler(frame);
            // An upper bound that includes samples the resampler holds back; convert() returns the
            // count really written.
            reservePending(swr_get_out_samples(resampler_.get(), frame.nb_samples));
            const int converted =
                convert(const_cast<const std::uint8_t**>(frame.extended_data), frame.nb_samples);
            if (converted < 0) {
                fail(cannotDecode, ffmpegMessage(converted));
            }
            pendingFrames_ = static_cast<std::size_t>(converted);
        }
        dropSkippedFrames();
    }

    void dropSkippedFrames() {
        // `skipFrames_` carries over what this buffer could not cover, so a drop can span several
        // decoded frames.
        const auto dropped = std::min<std::int64_t>(skipFrames_, static_cast<std::int64_t>(pendingFrames_));
        pendingOffset_ = static_cast<std::size_t>(dropped);
        skipFrames_ -= dropped;
    }

    void prepareResampler(const AVFrame& frame) {
        // Keeping the resampler between frames preserves its filter history; a new one is built
        // when format, rate or layout changes in mid-stream.
        if (resampler_ && frame.format == inFormat_ && frame.sample_rate == inRate_ &&
            av_channel_layout_compare(&frame.ch_layout, &inLayout_.value) == 0) {
            return;
        }
        inLayout_.assign(frame.ch_layout);
        SwrContext* raw = nullptr;
        int code =
            swr_alloc_set_opts2(&raw, &outLayout_.value, AV_SAMPLE_FMT_FLTP, rate_, &inLayout_.value,
                                static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr);
        resampler_.reset(raw);
        if (code >= 0) {
            code = swr_init(raw);
        }
        if (code < 0) {
            resampler_.reset();
            fail(cannotDecode, ffmpegMessage(code));
        }
        // Recorded only after success; after a failure the empty `resampler_` makes the next call
        // build a new one.
        inFormat_ = frame.format;
        inRate_ = frame.sample_rate;
    }

    // Writes at most `pendingCapacity_` frames per channel, so reservePending() must run first.
    // Null input with 0 frames drains the resampler.
    int convert(const std::uint8_t** input, int inputFrames) {
        std::vector<std::uint8_t*> planes(format_.channelCount);
        for (std::size_t c = 0; c < planes.size(); ++c) {
            planes[c] = reinterpret_cast<std::uint8_t*>(pending_.data() + c * pendingCapacity_);
        }
        return swr_convert(resampler_.get(), planes.data(), static_cast<int>(pendingCapacity_), input,
                           inputFrames);
    }

    // Hands out what a rate-converting resampler still holds at the end of the stream.
    void flushResampler() {
        // Without a rate change there is no filter delay to drain.
        if (!resampler_ || inRate_ == rate_) {
            return;
        }
        const int tail = swr_get_out_samples(resampler_.get(), 0);
        if (tail <= 0) {
            return;
        }
        reservePending(tail);
        const int converted = convert(nullptr, 0);
        pendingFrames_ = converted > 0 ? static_cast<std::size_t>(converted) : 0;
        dropSkippedFrames();
    }

    std::filesystem::path path_;
    // The order of declaration matters: members are destroyed in reverse, so the container closes
    // before the I/O context it reads through, and that before the descriptor. `stream_` points
    // into the container and owns nothing.
    Descriptor descriptor_;
    FileSource source_;
    std::unique_ptr<AVIOContext, IoContextFree> io_;
    ffmpeg::FormatContextPointer format_context_;
    ffmpeg::CodecContextPointer codec_;
    ffmpeg::PacketPointer packet_;
    ffmpeg::FramePointer frame_;
    std::unique_ptr<SwrContext, ResamplerFree> resampler_;
    AVStream* stream_ = nullptr;
    int streamIndex_ = -1;
    int rate_ = 0;
    std::int64_t startTime_ = 0;
    ChannelLayout outLayout_;
    ChannelLayout inLayout_;
    int inFormat_ = -1;
    int inRate_ = 0;
    AudioFileFormat format_;
    AudioFileCompleteness completeness_;

    // Decoded samples not yet handed out: planar, `pendingCapacity_` floats per channel.
    std::vector<float> pending_;
    std::size_t pendingCapacity_ = 0;
    std::size_t pendingFrames_ = 0;
    std::size_t pendingOffset_ = 0;

    bool draining_ = false;
    bool ended_ = false;
    int consecutiveFailures_ = 0;
    std::optional<std::int64_t> seekTarget_;
    std::int64_t skipFrames_ = 0;
    std::int64_t position_ = 0;
};

} // namespace

// Never returns null: a file that cannot be opened ends in an exception from the constructor.
std::unique_ptr<AudioFileReader> openWithFfmpeg(const std::filesystem::path& path) {
    return std::make_unique<FfmpegReader>(path);
}

} // namespace zav
