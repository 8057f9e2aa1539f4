/*
 * Opens a movie's video stream and answers requests for a time with the nearest decoded frame, as
 * it is, as a small grey square or as an RGBA picture. Each request goes through
 * `Decoder::frameNear`, which either decodes on from the frames it kept or seeks back to a key
 * frame and starts a new run. Frames pass through `decoded` on the way, which files their grey
 * copies by time once `greyNear` has been called. Those copies outlive a seek, and each remembers
 * which frame was decoded just before it, so a later grey request can tell a fully decoded stretch
 * from a gap. The raw frame handed out belongs to the reader and is replaced by later requests.
 */
#include "platform/VideoReader.h"

#include "platform/Failure.h"
#include "platform/FfmpegMovieInput.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace zav {

namespace {

constexpr int kLongestDecodedSide = 16384;
constexpr std::int64_t kMostDecodedPixels = 40'000'000;
// At 25 frames a second this covers 24 minutes of video.
constexpr std::size_t kMostKeptGreys = 36'000;

using ffmpeg::FramePointer;

struct ScalerFree {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};

// Both limits apply: 7680 × 4320 is about 33.2 million pixels and passes, while 8192 × 8192 has
// allowed sides but about 67.1 million pixels and fails.
bool decodableSize(int width, int height) {
    return width > 0 && height > 0 && width <= kLongestDecodedSide && height <= kLongestDecodedSide &&
           static_cast<std::int64_t>(width) * height <= kMostDecodedPixels;
}

// A grey frame kept from decoding, and how it joins the frames decoded before it.
struct KeptGrey {
    std::array<std::uint8_t, VideoReader::kGreySide * VideoReader::kGreySide> pixels{};
    std::optional<double> previous; // the frame decoded just before it, in the same run
    bool first = false;             // the stream's first frame
    bool last = false;              // the stream's last frame
};

} // namespace

// The state behind one reader: the open movie and codec, where the current run of decoding stands,
// and the grey frames, which are kept across runs.
struct VideoReader::Decoder {
    ffmpeg::OpenedMovie movie;
    ffmpeg::CodecContextPointer codec;
    int stream = -1;
    AVRational timeBase{1, 1};
    // The stream's first stamp in `timeBase` ticks; subtracted from stamps on the way out and
    // added on the way in, so callers see times counted from zero.
    std::int64_t start = 0;
    std::unique_ptr<SwsContext, ScalerFree> scaler;

    // Frames kept between calls: the last one before the previous time asked for and the first one at or
    // past it, so that later times continue forward.
    FramePointer before;
    FramePointer after;
    // Owns the frame last returned to a caller, apart from `before` and `after`, which move on as
    // decoding does.
    FramePointer chosen;
    bool ended = false;
    bool runFromStart = true; // the current run of decoding began at the stream's start
    // Time of the latest frame of this run; empty right after a seek, so the next frame is not
    // linked to one from before the jump.
    std::optional<double> lastDecoded;

    bool keepGreys = false;
    std::map<double, KeptGrey> greys;

    // Seconds from the stream's start. With a time base of 1/90000 and a start of 3600, stamp
    // 93600 gives 1.0. A frame without any stamp counts as time 0.
    double secondsOf(const AVFrame& frame) const {
        std::int64_t stamp = frame.best_effort_timestamp;
        if (stamp == AV_NOPTS_VALUE) {
            stamp = frame.pts;
        }
        if (stamp == AV_NOPTS_VALUE) {
            return 0;
        }
        return static_cast<double>(stamp - start) * av_q2d(timeBase);
    }

    // The inverse of `secondsOf`, for seeking. The clamp comes before the rounding because a huge
    // request would not fit a 64-bit integer; 9e15 ticks also leaves room for adding `start`.
    std::int64_t stampOf(double seconds) const {
        const double ticks = std::clamp(seconds / av_q2d(timeBase), -9e15, 9e15);
        return start + static_cast<std::int64_t>(std::llround(ticks));
    }

    // Whether going on from the frames kept is no slower than seeking to the key frame before `seconds`.
    bool continuesTo(double seconds) {
        const AVFrame* latest = after ? after.get() : before.get();
        // Going on needs a kept `before` no later than the request; a time behind it can be
        // reached only by seeking back.
        if (!latest || !before || secondsOf(*before) > seconds) {
            return false;
        }
        const AVIndexEntry* key = avformat_index_get_entry_from_timestamp(movie.format->streams[stream],
                                                                          stampOf(seconds), AVSEEK_FLAG_BACKWARD);
        if (key == nullptr) {
            return seconds - secondsOf(*latest) < 2.0; // no index: a short way forward only
        }
        // With the latest frame at 3.0 and a request for 5.0, a key frame at 2.0 means decoding
        // on, since a seek would land behind what is already decoded. A key frame at 4.0 means
        // seeking, which skips the frames from 3.0 to 4.0.
        return static_cast<double>(key->timestamp - start) * av_q2d(timeBase) <= secondsOf(*latest);
    }

    // The nearer of the kept frames around `seconds`, the earlier one at equal distance.
    FramePointer nearer(double seconds) const {
        const AVFrame* picked = after.get();
        // With frames at 1.0 and 1.5, a request for 1.25 is a tie and takes 1.0. When only one of
        // the two is there, that one is taken.
        if (before && (!after || seconds - secondsOf(*before) <= secondsOf(*after) - seconds)) {
            picked = before.get();
        }
        // The clone is a new reference to the same picture data, so the result stays valid when
        // `before` and `after` are moved or reset. Null when no frame is kept.
        return FramePointer(picked ? av_frame_clone(picked) : nullptr);
    }

    std::optional<std::array<std::uint8_t, kGreySide * kGreySide>> greyOf(const AVFrame& frame) {
        // Checked for each frame, since a frame's own size can differ from the size the container
        // declared at opening.
        if (!decodableSize(frame.width, frame.height)) {
            return std::nullopt;
        }
        // sws_getCachedContext takes over the old context: it returns it when the sizes and format
        // still match, else frees it and makes another. Hence `release()`, without which the old
        // context could be freed twice.
        scaler.reset(sws_getCachedContext(scaler.release(), frame.width, frame.height,
                                          static_cast<AVPixelFormat>(frame.format), kGreySide, kGreySide,
                                          AV_PIX_FMT_GRAY8, SWS_AREA, nullptr, nullptr, nullptr));
        if (!scaler) {
            return std::nullopt;
        }
        // Rows padded: the scaler may write whole vectors past a row's last pixel.
        constexpr int stride = 64;
        // 25 rows of 64 bytes for a 24 × 24 picture; the spare row takes writes past the end of
        // the last one.
        std::vector<std::uint8_t> padded(static_cast<std::size_t>(stride) * (kGreySide + 1));
        std::uint8_t* planes[4] = {padded.data(), nullptr, nullptr, nullptr};
        const int strides[4] = {stride, 0, 0, 0};
        if (sws_scale(scaler.get(), frame.data, frame.linesize, 0, frame.height, planes, strides) <= 0) {
            return std::nullopt;
        }
        // The padding is dropped here because the turning below is given a width and a height but
        // no stride.
        std::vector<std::uint8_t> square(static_cast<std::size_t>(kGreySide) * kGreySide);
        for (int y = 0; y < kGreySide; ++y) {
            std::copy_n(padded.begin() + static_cast<std::ptrdiff_t>(y) * stride, kGreySide,
                        square.begin() + static_cast<std::ptrdiff_t>(y) * kGreySide);
        }
        // Turned after shrinking, so just 576 bytes are moved; the picture being square, its sides
        // stay the same for any number of quarter turns.
        square = ffmpeg::turnedPixels(square, kGreySide, kGreySide, 1, movie.facts.quarterTurns);
        std::array<std::uint8_t, kGreySide * kGreySide> pixels{};
        std::copy(square.begin(), square.end(), pixels.begin());
        return pixels;
    }

    // Every frame decoded passes here, in decoding order.
    void decoded(const AVFrame& frame) {
        // The grey copy is stored with its link to the frame before it, and `lastDecoded` moves on
        // last. Updating it earlier would link each frame to itself.
        const double time = secondsOf(frame);
        if (keepGreys) {
            if (const auto pixels = greyOf(frame)) {
                KeptGrey kept;
                kept.pixels = *pixels;
                kept.previous = lastDecoded;
                // True for the opening frame of a run that began at the stream's start.
                // `keptGreyNear` relies on it to answer times before that frame.
                kept.first = runFromStart && !lastDecoded;
                greys.insert_or_assign(time, kept);
                if (greys.size() > kMostKeptGreys) {
                    // The frames farthest behind go first: decoding moves forward.
                    greys.erase(greys.begin());
                }
            }
        }
        lastDecoded = time;
    }

    // Marks the run as finished and, if the final frame's grey copy is kept, flags it as the
    // stream's last, so that times past it can be answered without decoding.
    void reachedEnd() {
        ended = true;
        if (lastDecoded) {
            if (const auto found = greys.find(*lastDecoded); found != greys.end()) {
                found->second.last = true;
            }
        }
    }

    // Leaves `before` as the latest frame ahead of `seconds` and `after` as the first one at or
    // past it, then returns the nearer. Past the end `after` stays empty and the last frame is the
    // answer; null when nothing was decoded.
    FramePointer frameNear(double seconds) {
        if (!continuesTo(seconds)) {
            const bool fromStart = seconds <= 0;
            // A failed seek is tried again at the stream's start, from where decoding forward can
            // still reach the time.
            if (av_seek_frame(movie.format.get(), stream, stampOf(std::max(seconds, 0.0)), AVSEEK_FLAG_BACKWARD) < 0) {
                av_seek_frame(movie.format.get(), stream, start, AVSEEK_FLAG_BACKWARD);
            }
            // The decoder still holds frames from the old position. Without the flush they would
            // come out as part of the new run and be linked to its frames.
            avcodec_flush_buffers(codec.get());
            before.reset();
            after.reset();
            ended = false;
            runFromStart = fromStart;
            lastDecoded.reset();
        }
        // A request that `after` already covers needs no decoding: with frames at 1.0 and 1.5
        // kept, 1.2 is answered here, while 1.7 turns 1.5 into `before` and decodes on.
        if (after) {
            if (secondsOf(*after) >= seconds) {
                return nearer(seconds);
            }
            before = std::move(after);
        }
        ffmpeg::PacketPointer packet(av_packet_alloc());
        bool draining = false;
        while (!ended) {
            // A new frame for each round, because a decoded one is moved into `before` or `after`.
            FramePointer current(av_frame_alloc());
            const int received = avcodec_receive_frame(codec.get(), current.get());
            if (received == 0) {
                decoded(*current);
                if (secondsOf(*current) >= seconds) {
                    after = std::move(current);
                    return nearer(seconds);
                }
                before = std::move(current);
                continue;
            }
            // EAGAIN means the decoder wants more input, so a packet is read below. While draining
            // there is no more to give, so EAGAIN ends the run like any other result that is not a
            // frame.
            if (received != AVERROR(EAGAIN) || draining) {
                reachedEnd();
                break;
            }
            const int read = av_read_frame(movie.format.get(), packet.get());
            if (read < 0) {
                // Decoders hold frames back for reordering. The null packet asks for them, and the
                // loop goes on receiving until none are left; without it the stream's last frames
                // would be missing.
                draining = true;
                avcodec_send_packet(codec.get(), nullptr);
                continue;
            }
            if (packet->stream_index == stream) {
                avcodec_send_packet(codec.get(), packet.get());
            }
            // The codec keeps its own reference to the data, so the packet is emptied for the next
            // read, including packets of other streams.
            av_packet_unref(packet.get());
        }
        return nearer(seconds);
    }

    // The kept grey frame nearest `seconds` when the frames kept around it were decoded one after the
    // other (nothing decoded could lie between them).
    std::optional<GreyFrame> keptGreyNear(double seconds) const {
        // The first kept frame at or past `seconds`; the one before it in the map is the other
        // candidate.
        const auto following = greys.lower_bound(seconds);
        const auto answer = [](const std::map<double, KeptGrey>::const_iterator& entry) {
            return GreyFrame{entry->first, entry->second.pixels};
        };
        if (following != greys.end()) {
            // An exact hit needs no neighbour, and nothing can be nearer to a time ahead of the
            // stream's first frame than that frame.
            if (following->first == seconds || (following == greys.begin() && following->second.first)) {
                return answer(following);
            }
            if (following == greys.begin()) {
                return std::nullopt;
            }
            const auto preceding = std::prev(following);
            // Neighbours in the map need not be neighbours in the video. With 1.0 and 5.0 kept
            // from separate runs, the link of 5.0 does not name 1.0, so a request for 2.0 has to
            // be decoded.
            if (following->second.previous != preceding->first) {
                return std::nullopt;
            }
            return answer(seconds - preceding->first <= following->first - seconds ? preceding : following);
        }
        // Past all kept frames, the latest one is the answer only if it is known to end the
        // stream; otherwise a nearer one may still be undecoded.
        if (!greys.empty() && std::prev(greys.end())->second.last) {
            return answer(std::prev(greys.end()));
        }
        return std::nullopt;
    }
};

// Gives none for a movie that fails to open, a missing video stream, a size over the limits or a
// codec that cannot be found or started.
std::optional<VideoReader> VideoReader::open(const std::filesystem::path& file) {
    auto decoder = std::make_unique<Decoder>();
    try {
        decoder->movie = ffmpeg::openMovie(file);
    } catch (const Failure&) {
        return std::nullopt;
    }
    decoder->stream = decoder->movie.videoStream;
    if (decoder->stream < 0) {
        return std::nullopt;
    }
    AVStream* stream = decoder->movie.format->streams[decoder->stream];
    const AVCodecParameters* parameters = stream->codecpar;
    // The declared size is checked before a decoder is set up for it.
    if (!decodableSize(parameters->width, parameters->height)) {
        return std::nullopt;
    }
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (codec == nullptr) {
        return std::nullopt;
    }
    decoder->codec.reset(avcodec_alloc_context3(codec));
    // The stream's parameters have to be in the context before avcodec_open2, as decoders read
    // their setup data from it when opening.
    if (!decoder->codec || avcodec_parameters_to_context(decoder->codec.get(), parameters) < 0) {
        return std::nullopt;
    }
    decoder->codec->thread_count = 0; // as many as the decoder likes
    if (avcodec_open2(decoder->codec.get(), codec, nullptr) < 0) {
        return std::nullopt;
    }
    decoder->timeBase = stream->time_base;
    decoder->start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
    return VideoReader(std::move(decoder));
}

VideoReader::VideoReader(std::unique_ptr<Decoder> decoder)
    : decoder_(std::move(decoder)) {}
// Defaulted here, where `Decoder` is complete; the header only declares it, and unique_ptr needs
// the full type to destroy it. A moved-from reader has no decoder left and may only be assigned to
// or destroyed.
VideoReader::~VideoReader() = default;
VideoReader::VideoReader(VideoReader&&) noexcept = default;
VideoReader& VideoReader::operator=(VideoReader&&) noexcept = default;

const MovieFacts& VideoReader::facts() const {
    return decoder_->movie.facts;
}

const AVFrame* VideoReader::frameNear(double seconds) {
    // NaN compares false with every frame time, so the search would run to the end of the movie.
    if (!std::isfinite(seconds)) {
        return nullptr;
    }
    decoder_->chosen = decoder_->frameNear(seconds);
    return decoder_->chosen.get();
}

// Looks among the kept copies first, then decodes and looks again, since decoding has usually
// filed the copy by then.
std::optional<VideoReader::GreyFrame> VideoReader::greyNear(double seconds) {
    if (!std::isfinite(seconds)) {
        return std::nullopt;
    }
    decoder_->keepGreys = true;
    if (auto kept = decoder_->keptGreyNear(seconds)) {
        return kept;
    }
    const AVFrame* frame = frameNear(seconds);
    if (frame == nullptr) {
        return std::nullopt;
    }
    if (auto kept = decoder_->keptGreyNear(seconds)) {
        return kept;
    }
    // Reached when the kept copies cannot settle the answer, for example when the frames around
    // `seconds` were decoded before grey copies were being kept.
    const auto pixels = decoder_->greyOf(*frame);
    if (!pixels) {
        return std::nullopt;
    }
    return GreyFrame{decoder_->secondsOf(*frame), *pixels};
}

std::optional<VideoReader::Picture> VideoReader::pictureNear(double seconds, int boxWidth, int boxHeight) {
    if (boxWidth <= 0 || boxHeight <= 0) {
        return std::nullopt;
    }
    const AVFrame* frame = frameNear(seconds);
    if (frame == nullptr || !decodableSize(frame->width, frame->height)) {
        return std::nullopt;
    }
    const int turns = decoder_->movie.facts.quarterTurns;
    // The box is meant for the upright picture but scaling happens before turning, so the size is
    // worked out for the stored orientation.
    const auto [storedWidth, storedHeight] = ffmpeg::storedFit(frame->width, frame->height, turns, boxWidth, boxHeight);
    const bool swaps = turns % 2 != 0;
    std::unique_ptr<SwsContext, ScalerFree> scaler(
        sws_getCachedContext(nullptr, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                             storedWidth, storedHeight, AV_PIX_FMT_RGBA, SWS_AREA, nullptr, nullptr, nullptr));
    if (!scaler) {
        return std::nullopt;
    }
    // Rows are rounded up to a multiple of 64 bytes: 100 pixels take 400 bytes and get 448.
    const int stride = (storedWidth * 4 + 63) / 64 * 64;
    std::vector<std::uint8_t> padded(static_cast<std::size_t>(stride) * (storedHeight + 1));
    std::uint8_t* planes[4] = {padded.data(), nullptr, nullptr, nullptr};
    const int strides[4] = {stride, 0, 0, 0};
    if (sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, planes, strides) <= 0) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(storedWidth) * storedHeight * 4);
    for (int y = 0; y < storedHeight; ++y) {
        std::copy_n(padded.begin() + static_cast<std::ptrdiff_t>(y) * stride, storedWidth * 4,
                    rgba.begin() + static_cast<std::ptrdiff_t>(y) * storedWidth * 4);
    }
    // An odd number of quarter turns swaps the sides: a stored 320 × 180 picture comes out as 180
    // × 320.
    return Picture{decoder_->secondsOf(*frame), swaps ? storedHeight : storedWidth, swaps ? storedWidth : storedHeight,
                   ffmpeg::turnedPixels(rgba, storedWidth, storedHeight, 4, turns)};
}

} // namespace zav
