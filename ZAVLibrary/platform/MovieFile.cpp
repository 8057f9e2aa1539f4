/*
 * `openMovie` checks a path, opens it with FFmpeg and picks one video and one sound stream, and
 * both public readers start from it. `readMovieFacts` passes its failures on as exceptions, while
 * `readMovieSoundMono` turns them into false and otherwise sends packets through decoder and
 * resampler to the caller's sink. `storedFit` and `turnedPixels` deal with pictures stored on
 * their side, using the same clockwise quarter turns that `openMovie` works out.
 */
#include "platform/MovieFile.h"

#include "platform/Failure.h"
#include "platform/FfmpegLibrary.h"
#include "platform/FfmpegMovieInput.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/display.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
}

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace zav {

namespace {

constexpr const char* kNotLocalMovie = "Studio opens only movie files on this computer. Choose a movie file.";
constexpr const char* kMovieNotOpened =
    "This file couldn't be opened. Check that it is still there and choose it again.";
constexpr const char* kNotAMovie = "This file isn't a movie Studio can read. Choose a movie file.";
constexpr const char* kNoVideo = "This file has no video Studio can show. Choose a movie file.";

// The demuxers a reference video may come through (FFmpeg's names; "mov" covers MP4, M4V and 3GP).
constexpr const char* kMovieContainers = "mov,matroska,webm,avi,mpegts,mpeg,asf,flv,ogg,mxf,dv";
// Given to FFmpeg as its own limit and checked again after probing, since streams can turn up
// while packets are read.
constexpr unsigned kMostMovieStreams = 256;
// Rates above this are a time base's tick rather than frames (some containers report 90,000).
constexpr double kMostSensibleFrameRate = 1000;

// Gives 0 for a rate that is missing or not believable, which callers take as unknown: 30000/1001
// gives about 29.97, but 90000/1 gives 0.
double positiveRate(AVRational rate) {
    if (rate.num <= 0 || rate.den <= 0) {
        return 0;
    }
    const double value = av_q2d(rate);
    return std::isfinite(value) && value > 0 && value <= kMostSensibleFrameRate ? value : 0;
}

// FFmpeg's free functions take the address of a pointer so they can clear it; here that is the
// by-value parameter.
struct DictionaryFree {
    void operator()(AVDictionary* dictionary) const { av_dict_free(&dictionary); }
};

struct ResamplerFree {
    void operator()(SwrContext* context) const { swr_free(&context); }
};

} // namespace

namespace ffmpeg {

// A file without video is not a failure here: `videoStream` stays negative and, apart from
// `hasAudio`, the facts are not filled in. Callers must check the stream indexes before using
// them.
OpenedMovie openMovie(const std::filesystem::path& file) {
    // A web address has no leading slash, so it counts as a relative path and is refused here too.
    if (!file.is_absolute()) {
        throw Failure(kNotLocalMovie);
    }
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || ::access(file.c_str(), R_OK) != 0) {
        throw Failure(kMovieNotOpened);
    }
    if (info.st_size == 0) {
        throw Failure(kNotAMovie);
    }
    // Asked before the first FFmpeg call, so a problem with the library ends as an ordinary
    // failure.
    if (const auto problem = loadProblem()) {
        throw Failure(kNotAMovie);
    }
    AVFormatContext* context = avformat_alloc_context();
    if (context == nullptr) {
        throw Failure(kNotAMovie);
    }
    // The context frees these strings itself, so they must be copies from FFmpeg's allocator. They
    // limit it to the listed demuxers and to local files, also for anything a container refers to.
    context->format_whitelist = av_strdup(kMovieContainers);
    context->protocol_whitelist = av_strdup("file");
    context->max_streams = static_cast<int>(kMostMovieStreams);
    AVDictionary* rawOptions = nullptr;
    av_dict_set(&rawOptions, "protocol_whitelist", "file", 0);
    // The prefix names the protocol outright instead of leaving FFmpeg to work it out from the
    // path.
    const std::string url = "file:" + file.string();
    // On failure the library frees the context itself.
    const int opened = avformat_open_input(&context, url.c_str(), nullptr, &rawOptions);
    // FFmpeg leaves the options it did not use in the dictionary. It is taken over before the
    // result is checked, so it is freed on both paths.
    std::unique_ptr<AVDictionary, DictionaryFree> options(rawOptions);
    if (opened < 0) {
        throw Failure(kNotAMovie);
    }
    OpenedMovie movie;
    // From here the movie owns the context, so the throws below release it. Doing this before the
    // check above would free it twice.
    movie.format.reset(context);
    if (avformat_find_stream_info(context, nullptr) < 0 || context->nb_streams > kMostMovieStreams) {
        throw Failure(kNotAMovie);
    }
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* stream = context->streams[i];
        const AVMediaType type = stream->codecpar->codec_type;
        // The first match of each kind wins. Cover art is stored as a video stream with one
        // picture, so it is passed over.
        if (type == AVMEDIA_TYPE_VIDEO && movie.videoStream < 0 && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            movie.videoStream = static_cast<int>(i);
        } else if (type == AVMEDIA_TYPE_AUDIO && movie.audioStream < 0) {
            movie.audioStream = static_cast<int>(i);
        }
    }
    MovieFacts& facts = movie.facts;
    facts.hasAudio = movie.audioStream >= 0;
    if (movie.videoStream < 0) {
        return movie;
    }
    AVStream* video = context->streams[movie.videoStream];
    // The container's length is in microseconds, so 12,500,000 is 12.5 s. Failing that, the
    // stream's own length counts in its time base: 1,125,000 ticks of 1/90,000 s are also 12.5 s.
    if (context->duration != AV_NOPTS_VALUE && context->duration > 0) {
        facts.duration = static_cast<double>(context->duration) / AV_TIME_BASE;
    } else if (video->duration != AV_NOPTS_VALUE && video->duration > 0) {
        facts.duration = static_cast<double>(video->duration) * av_q2d(video->time_base);
    }
    if (!std::isfinite(facts.duration) || facts.duration < 0) {
        facts.duration = 0;
    }
    // The average rate comes first and FFmpeg's base rate is the fallback. If neither is usable
    // the rate stays 0.
    facts.frameRate = positiveRate(video->avg_frame_rate);
    if (facts.frameRate == 0) {
        facts.frameRate = positiveRate(video->r_frame_rate);
    }
    if (const auto* matrix =
            reinterpret_cast<const std::int32_t*>(av_stream_get_side_data(video, AV_PKT_DATA_DISPLAYMATRIX, nullptr))) {
        // The matrix's angle is counter-clockwise; upright needs that many degrees clockwise.
        const double degrees = -av_display_rotation_get(matrix);
        // The angle is NaN when the matrix is degenerate, and the picture is then left unturned.
        if (std::isfinite(degrees)) {
            const long quarters = std::lround(degrees / 90.0);
            // C++ keeps the sign in a remainder, so 4 is added to land in 0 to 3: −90 degrees is
            // −1 quarter and becomes 3.
            facts.quarterTurns = static_cast<int>(((quarters % 4) + 4) % 4);
        }
    }
    const int storedWidth = std::max(video->codecpar->width, 0);
    const int storedHeight = std::max(video->codecpar->height, 0);
    // An odd number of quarter turns swaps the sides: 1920×1080 stored with one turn is shown as
    // 1080×1920.
    const bool swaps = facts.quarterTurns % 2 != 0;
    facts.width = swaps ? storedHeight : storedWidth;
    facts.height = swaps ? storedWidth : storedHeight;
    return movie;
}

// Fits the picture as shown into the box, then gives the size in stored orientation, for scaling
// before turning. Stored 1920×1080 with one turn and a box of 540×960 is shown as 1080×1920,
// scales by 0.5 and gives 960×540.
StoredFit storedFit(int storedWidth, int storedHeight, int quarterTurns, int boxWidth, int boxHeight) {
    const bool swaps = quarterTurns % 2 != 0;
    const int shownWidth = swaps ? storedHeight : storedWidth;
    const int shownHeight = swaps ? storedWidth : storedHeight;
    // The 1.0 keeps a picture smaller than the box at its own size.
    const double scale = std::min({1.0, static_cast<double>(boxWidth) / shownWidth,
                                   static_cast<double>(boxHeight) / shownHeight});
    // A very thin picture could round to nothing: 4000×2 in a box of 100×100 would be 0 high, so
    // each side is at least 1.
    const int fittedWidth = std::max(1, static_cast<int>(std::lround(shownWidth * scale)));
    const int fittedHeight = std::max(1, static_cast<int>(std::lround(shownHeight * scale)));
    return swaps ? StoredFit{fittedHeight, fittedWidth} : StoredFit{fittedWidth, fittedHeight};
}

// Turns clockwise. The rows must be packed without padding, `width` × `channels` bytes each,
// because positions are computed from those numbers alone.
std::vector<std::uint8_t> turnedPixels(const std::vector<std::uint8_t>& pixels, int width, int height, int channels,
                                       int quarterTurns) {
    // Folds any count into 0 to 3, so −1 means three turns clockwise.
    const int turns = ((quarterTurns % 4) + 4) % 4;
    if (turns == 0) {
        return pixels;
    }
    const int turnedWidth = turns % 2 != 0 ? height : width;
    std::vector<std::uint8_t> turned(pixels.size());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int nx = x;
            int ny = y;
            switch (turns) {
            // One turn: the top-left pixel goes to the top right. In a 3×2 picture, the pixel at x
            // 2, y 0 lands at x 1, y 2.
            case 1:
                nx = height - 1 - y;
                ny = x;
                break;
            case 2:
                nx = width - 1 - x;
                ny = height - 1 - y;
                break;
            // Three turns clockwise are one counter-clockwise, so the top-left pixel goes to the
            // bottom left.
            default:
                nx = y;
                ny = width - 1 - x;
                break;
            }
            const auto from = pixels.begin() + (static_cast<std::ptrdiff_t>(y) * width + x) * channels;
            std::copy_n(from, channels, turned.begin() + (static_cast<std::ptrdiff_t>(ny) * turnedWidth + nx) * channels);
        }
    }
    return turned;
}

} // namespace ffmpeg

MovieFacts readMovieFacts(const std::filesystem::path& file) {
    const ffmpeg::OpenedMovie movie = ffmpeg::openMovie(file);
    // A movie whose length is unknown has a duration of 0 and is refused like one without video.
    if (movie.videoStream < 0 || !(movie.facts.duration > 0)) {
        throw Failure(kNoVideo);
    }
    return movie.facts;
}

// The sink is called on this thread, in playing order, and may already have received sound when
// the result is false. Each span points into a buffer that the next call reuses, so the sink must
// copy what it wants to keep.
bool readMovieSoundMono(const std::filesystem::path& file, int rate, std::stop_token stop,
                        const std::function<void(std::span<const float>)>& sink) {
    if (rate <= 0) {
        return false;
    }
    ffmpeg::OpenedMovie movie;
    try {
        movie = ffmpeg::openMovie(file);
    } catch (const Failure&) {
        return false;
    }
    if (movie.audioStream < 0) {
        return false;
    }
    AVStream* stream = movie.format->streams[movie.audioStream];
    const AVCodecParameters* parameters = stream->codecpar;
    const AVCodec* decoder = avcodec_find_decoder(parameters->codec_id);
    if (decoder == nullptr || parameters->sample_rate <= 0 || parameters->sample_rate > 1'000'000) {
        return false;
    }
    ffmpeg::CodecContextPointer codec(avcodec_alloc_context3(decoder));
    if (!codec || avcodec_parameters_to_context(codec.get(), parameters) < 0 || avcodec_open2(codec.get(), decoder, nullptr) < 0) {
        return false;
    }
    std::unique_ptr<SwrContext, ResamplerFree> resampler;
    AVChannelLayout mono;
    av_channel_layout_default(&mono, 1);
    AVChannelLayout inputLayout{};
    std::vector<float> output;
    // Resamples one frame and hands on the result; a null frame flushes what the resampler still
    // holds. The resampler is made at the first frame, whose real format, rate and layout are
    // known only once it is decoded.
    const auto convert = [&](const AVFrame* frame) -> bool {
        if (!resampler) {
            // No frame was ever decoded, so there is nothing to flush.
            if (frame == nullptr) {
                return true;
            }
            av_channel_layout_uninit(&inputLayout);
            // Some sources give only a channel count. The usual layout for that count stands in,
            // because mixing down to mono needs to know which channels there are.
            if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || frame->ch_layout.nb_channels <= 0) {
                av_channel_layout_default(&inputLayout, std::max(frame->ch_layout.nb_channels, 1));
            } else if (av_channel_layout_copy(&inputLayout, &frame->ch_layout) < 0) {
                return false;
            }
            SwrContext* made = nullptr;
            if (swr_alloc_set_opts2(&made, &mono, AV_SAMPLE_FMT_FLT, rate, &inputLayout,
                                    static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr) < 0) {
                swr_free(&made);
                return false;
            }
            // Owned before it is initialised, so a failure in `swr_init` still frees it.
            resampler.reset(made);
            if (swr_init(made) < 0) {
                return false;
            }
        }
        const int inputCount = frame != nullptr ? frame->nb_samples : 0;
        // An upper bound that includes samples held back from earlier frames. For 1024 samples
        // going from 48,000 to 16,000 Hz, about 342 come out besides those.
        const int room = swr_get_out_samples(resampler.get(), inputCount);
        if (room < 0) {
            return false;
        }
        output.resize(static_cast<std::size_t>(room) + 16);
        auto* outputData = reinterpret_cast<std::uint8_t*>(output.data());
        const int made = swr_convert(resampler.get(), &outputData, room + 16,
                                     frame != nullptr ? const_cast<const std::uint8_t**>(frame->extended_data) : nullptr,
                                     inputCount);
        if (made < 0) {
            return false;
        }
        // The resampler may hold everything back at first, and the sink is not called with an
        // empty span.
        if (made > 0) {
            sink(std::span<const float>(output.data(), static_cast<std::size_t>(made)));
        }
        return true;
    };
    ffmpeg::PacketPointer packet(av_packet_alloc());
    ffmpeg::FramePointer frame(av_frame_alloc());
    bool draining = false;
    bool fine = true;
    while (fine) {
        // Checked once per packet, so a stop takes effect after the frames of the current one.
        if (stop.stop_requested()) {
            fine = false;
            break;
        }
        if (!draining) {
            const int read = av_read_frame(movie.format.get(), packet.get());
            // The end of the file and a read error are treated alike: the null packet tells the
            // decoder to give out the frames it still holds, so a file cut short yields the sound
            // read so far.
            if (read < 0) {
                draining = true;
                avcodec_send_packet(codec.get(), nullptr);
            } else {
                if (packet->stream_index == movie.audioStream) {
                    // A damaged packet is skipped, as players skip it.
                    avcodec_send_packet(codec.get(), packet.get());
                }
                // Needed for packets of other streams too, since each read fills the same packet
                // with a new reference.
                av_packet_unref(packet.get());
            }
        }
        // One packet may give no frame or several. All are taken before the next packet is sent,
        // because a decoder with waiting output can refuse more input.
        while (fine) {
            const int received = avcodec_receive_frame(codec.get(), frame.get());
            if (received == AVERROR(EAGAIN)) {
                break;
            }
            // The end of the stream or a frame that can't be decoded ends only this inner loop,
            // and reading goes on unless the decoder is being drained.
            if (received < 0) {
                break;
            }
            fine = convert(frame.get());
            av_frame_unref(frame.get());
        }
        if (draining) {
            break;
        }
    }
    // The filter delays the sound a little, and without this last call the final samples would be
    // lost.
    if (fine && resampler) {
        fine = convert(nullptr);
    }
    av_channel_layout_uninit(&inputLayout);
    av_channel_layout_uninit(&mono);
    // A stop requested during the flush also gives false, so true means the sound was delivered
    // without a stop.
    return fine && !stop.stop_requested();
}

} // namespace zav
