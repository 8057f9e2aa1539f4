/*
 * Opens the FFmpeg shared libraries at run time and defines C functions under FFmpeg's own names
 * that pass each call on to them. A function-local static does the loading once and keeps the open
 * handles and, after a failure, its reason. Each forwarder holds its own static pointer: the first
 * call fills it through `ffmpegFunction` and `ffmpegSymbol`, which search the handles, and later
 * calls go straight through it. `loadProblem` has to come back empty before a forwarder is used,
 * because a forwarder cannot report a failed load and ends the process instead.
 */
#include "platform/FfmpegLibrary.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/version.h>
#include <libavformat/avformat.h>
#include <libavformat/avio.h>
#include <libavformat/version.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/display.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
#include <libavutil/version.h>
#include <libswresample/swresample.h>
#include <libswresample/version.h>
#include <libswscale/swscale.h>
#include <libswscale/version.h>
}

#include <dlfcn.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace zav::ffmpeg {
namespace {

// Adjacent literals are joined into one soname: with a major version of 59, "avutil" gives
// "libavutil.so.59". `AV_STRINGIFY` expands its argument before quoting it, so the number ends up
// in the name and not the name of the version macro. Taking the major from the headers ties the
// loaded library to the binary interface this code is compiled against; another major may lay out
// structs such as AVFrame differently.
#define ZAV_FFMPEG_SONAME(library, major) "lib" library ".so." AV_STRINGIFY(major)

// Loaded in the order of their dependencies; the handles stay open for the life of the process.
struct LoadedFfmpeg {
    // In the order of opening, so a library stands after those it depends on. After a failure it
    // holds just the libraries opened before the one that failed.
    std::vector<void*> handles;
    // Empty means that every library opened; the handles are searched for functions only in that
    // case.
    std::optional<std::string> problem;
};

// The static is initialised by the first caller, and the language makes threads that arrive
// meanwhile wait for it, so the loading runs once without a lock here. A failure is kept like a
// success: later calls return the same reason and do not try again, even if the library has been
// installed since.
const LoadedFfmpeg& loadedFfmpeg() {
    static const LoadedFfmpeg loaded = [] {
        LoadedFfmpeg result;
        // The literals differ in length but decay to `const char*`, from which the array deduces
        // its element type and size. A library added here belongs after those it needs, and
        // becomes searchable by `ffmpegSymbol` without further change.
        constexpr std::array sonames{
            ZAV_FFMPEG_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR),
            ZAV_FFMPEG_SONAME("swresample", LIBSWRESAMPLE_VERSION_MAJOR),
            ZAV_FFMPEG_SONAME("swscale", LIBSWSCALE_VERSION_MAJOR),
            ZAV_FFMPEG_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR),
            ZAV_FFMPEG_SONAME("avformat", LIBAVFORMAT_VERSION_MAJOR),
        };
        for (const char* soname : sonames) {
            // RTLD_NOW resolves the library's undefined functions at once, so an incompatible
            // dependency fails here, where it can be reported, and not in the middle of a later
            // call. RTLD_LOCAL keeps the library's names out of the global scope; they are reached
            // through the handle with `dlsym`.
            void* handle = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
            if (handle == nullptr) {
                // `dlerror` may return null, and its text lives in a buffer that later loader
                // calls can overwrite, hence the fallback and the copy into a string.
                const char* message = ::dlerror();
                result.problem =
                    message != nullptr ? std::string(message) : std::string(soname) + " was not found";
                // The first failure ends the loading, so the reason names the root cause and not
                // the libraries that would fail after it. Handles already opened are not closed.
                return result;
            }
            result.handles.push_back(handle);
        }
        return result;
    }();
    return loaded;
}

} // namespace

// Cheap to call before each use of FFmpeg: after the first call it only copies the stored result.
std::optional<std::string> loadProblem() {
    const LoadedFfmpeg& loaded = loadedFfmpeg();
    // The log level can be set only after a successful load: `av_log_set_level` is itself one of
    // the forwarders below, and it would abort the process if the libraries were missing.
    if (!loaded.problem) {
        // FFmpeg writes its complaints about damaged files to stderr unless told not to.
        static const bool quiet = [] {
            // This call comes back into `loadedFfmpeg` through `ffmpegSymbol`. That works because
            // the static there is complete by now; made from inside its initialiser, the same call
            // would re-enter an initialisation still in progress, which is undefined behaviour.
            av_log_set_level(AV_LOG_QUIET);
            return true;
        }();
        (void)quiet;
    }
    return loaded.problem;
}

namespace detail {

// The address of an FFmpeg function. A caller that did not check `loadProblem` first, or a function
// this FFmpeg lacks, ends the process with the reason: there is no sound way to go on.
void* ffmpegSymbol(const char* name) {
    const LoadedFfmpeg& loaded = loadedFfmpeg();
    if (loaded.problem) {
        // The name printed is that of the FFmpeg function whose forwarder was called, which leads
        // to the caller that skipped the check.
        std::fprintf(stderr, "FFmpeg could not be loaded (%s) but %s was called\n", loaded.problem->c_str(),
                     name);
        std::abort();
    }
    // Searched from the last library opened to the first, so from avformat down to avutil. `dlsym`
    // on a handle also looks through that library's own dependencies, but not through the program,
    // so it finds FFmpeg's function and not the forwarder of the same name defined below. A
    // forwarder that found itself would call itself without end.
    for (auto handle = loaded.handles.rbegin(); handle != loaded.handles.rend(); ++handle) {
        if (void* address = ::dlsym(*handle, name)) {
            return address;
        }
    }
    // Reached when the headers declare a function that the loaded libraries do not export. It
    // shows up on the first call of that function, not at loading.
    std::fprintf(stderr, "The FFmpeg libraries have no function %s\n", name);
    std::abort();
}

// The forwarders pass `decltype(&::name)` as `Function`, so the pointer has the exact type
// declared in FFmpeg's header and the compiler checks the arguments passed through it. The address
// itself carries no type: the name and the declaration have to belong to the same function.
template <typename Function>
Function ffmpegFunction(const char* name) {
    void* address = ffmpegSymbol(name);
    Function function = nullptr;
    // The copy below is meaningful only where function and data pointers have the same size; a
    // platform where they differ stops at compile time.
    static_assert(sizeof function == sizeof address);
    // Copies the bits because C++ does not guarantee a cast from `void*` to a function pointer on
    // every platform. `address` is not null here, since `ffmpegSymbol` returns only when it has
    // found something.
    std::memcpy(&function, &address, sizeof function);
    return function;
}

} // namespace detail
} // namespace zav::ffmpeg

// Each function forwards to the loaded library's own, found on its first call.
#define ZAV_FFMPEG_FORWARD(result, name, parameters, arguments)                                              \
    extern "C" result name parameters {                                                                      \
        static const auto real = zav::ffmpeg::detail::ffmpegFunction<decltype(&::name)>(#name);              \
        return real arguments;                                                                               \
    }

// libavformat
ZAV_FFMPEG_FORWARD(int, av_find_best_stream,
                   (AVFormatContext * ic, enum AVMediaType type, int wanted_stream_nb, int related_stream,
                    const AVCodec** decoder_ret, int flags),
                   (ic, type, wanted_stream_nb, related_stream, decoder_ret, flags))
ZAV_FFMPEG_FORWARD(int, av_interleaved_write_frame, (AVFormatContext * s, AVPacket* pkt), (s, pkt))
ZAV_FFMPEG_FORWARD(int, av_read_frame, (AVFormatContext * s, AVPacket* pkt), (s, pkt))
ZAV_FFMPEG_FORWARD(int, av_seek_frame, (AVFormatContext * s, int stream_index, int64_t timestamp, int flags),
                   (s, stream_index, timestamp, flags))
ZAV_FFMPEG_FORWARD(uint8_t*, av_stream_get_side_data,
                   (const AVStream* stream, enum AVPacketSideDataType type, size_t* size),
                   (stream, type, size))
ZAV_FFMPEG_FORWARD(int, av_write_trailer, (AVFormatContext * s), (s))
ZAV_FFMPEG_FORWARD(AVFormatContext*, avformat_alloc_context, (void), ())
ZAV_FFMPEG_FORWARD(int, avformat_alloc_output_context2,
                   (AVFormatContext * *ctx, const AVOutputFormat* oformat, const char* format_name,
                    const char* filename),
                   (ctx, oformat, format_name, filename))
ZAV_FFMPEG_FORWARD(void, avformat_close_input, (AVFormatContext * *s), (s))
ZAV_FFMPEG_FORWARD(int, avformat_find_stream_info, (AVFormatContext * ic, AVDictionary** options),
                   (ic, options))
ZAV_FFMPEG_FORWARD(void, avformat_free_context, (AVFormatContext * s), (s))
ZAV_FFMPEG_FORWARD(const AVIndexEntry*, avformat_index_get_entry_from_timestamp,
                   (AVStream * st, int64_t wanted_timestamp, int flags), (st, wanted_timestamp, flags))
ZAV_FFMPEG_FORWARD(AVStream*, avformat_new_stream, (AVFormatContext * s, const AVCodec* c), (s, c))
ZAV_FFMPEG_FORWARD(int, avformat_open_input,
                   (AVFormatContext * *ps, const char* url, const AVInputFormat* fmt, AVDictionary** options),
                   (ps, url, fmt, options))
ZAV_FFMPEG_FORWARD(int, avformat_write_header, (AVFormatContext * s, AVDictionary** options), (s, options))
ZAV_FFMPEG_FORWARD(AVIOContext*, avio_alloc_context,
                   (unsigned char* buffer, int buffer_size, int write_flag, void* opaque,
                    int (*read_packet)(void* opaque, uint8_t* buf, int buf_size),
                    int (*write_packet)(void* opaque, uint8_t* buf, int buf_size),
                    int64_t (*seek)(void* opaque, int64_t offset, int whence)),
                   (buffer, buffer_size, write_flag, opaque, read_packet, write_packet, seek))
ZAV_FFMPEG_FORWARD(int, avio_closep, (AVIOContext * *s), (s))
ZAV_FFMPEG_FORWARD(void, avio_context_free, (AVIOContext * *s), (s))
ZAV_FFMPEG_FORWARD(int, avio_open, (AVIOContext * *s, const char* url, int flags), (s, url, flags))

// libavcodec
ZAV_FFMPEG_FORWARD(AVPacket*, av_packet_alloc, (void), ())
ZAV_FFMPEG_FORWARD(void, av_packet_free, (AVPacket * *pkt), (pkt))
ZAV_FFMPEG_FORWARD(void, av_packet_rescale_ts, (AVPacket * pkt, AVRational tb_src, AVRational tb_dst),
                   (pkt, tb_src, tb_dst))
ZAV_FFMPEG_FORWARD(void, av_packet_unref, (AVPacket * pkt), (pkt))
ZAV_FFMPEG_FORWARD(AVCodecContext*, avcodec_alloc_context3, (const AVCodec* codec), (codec))
ZAV_FFMPEG_FORWARD(const AVCodec*, avcodec_find_decoder, (enum AVCodecID id), (id))
ZAV_FFMPEG_FORWARD(const AVCodec*, avcodec_find_encoder, (enum AVCodecID id), (id))
ZAV_FFMPEG_FORWARD(void, avcodec_flush_buffers, (AVCodecContext * avctx), (avctx))
ZAV_FFMPEG_FORWARD(void, avcodec_free_context, (AVCodecContext * *avctx), (avctx))
ZAV_FFMPEG_FORWARD(int, avcodec_open2, (AVCodecContext * avctx, const AVCodec* codec, AVDictionary** options),
                   (avctx, codec, options))
ZAV_FFMPEG_FORWARD(int, avcodec_parameters_from_context,
                   (AVCodecParameters * par, const AVCodecContext* codec), (par, codec))
ZAV_FFMPEG_FORWARD(int, avcodec_parameters_to_context, (AVCodecContext * codec, const AVCodecParameters* par),
                   (codec, par))
ZAV_FFMPEG_FORWARD(int, avcodec_receive_frame, (AVCodecContext * avctx, AVFrame* frame), (avctx, frame))
ZAV_FFMPEG_FORWARD(int, avcodec_receive_packet, (AVCodecContext * avctx, AVPacket* avpkt), (avctx, avpkt))
ZAV_FFMPEG_FORWARD(int, avcodec_send_frame, (AVCodecContext * avctx, const AVFrame* frame), (avctx, frame))
ZAV_FFMPEG_FORWARD(int, avcodec_send_packet, (AVCodecContext * avctx, const AVPacket* avpkt), (avctx, avpkt))

// libswresample
ZAV_FFMPEG_FORWARD(int, swr_alloc_set_opts2,
                   (struct SwrContext * *ps, AVChannelLayout* out_ch_layout,
                    enum AVSampleFormat out_sample_fmt, int out_sample_rate, AVChannelLayout* in_ch_layout,
                    enum AVSampleFormat in_sample_fmt, int in_sample_rate, int log_offset, void* log_ctx),
                   (ps, out_ch_layout, out_sample_fmt, out_sample_rate, in_ch_layout, in_sample_fmt,
                    in_sample_rate, log_offset, log_ctx))
ZAV_FFMPEG_FORWARD(int, swr_convert,
                   (struct SwrContext * s, uint8_t** out, int out_count, const uint8_t** in, int in_count),
                   (s, out, out_count, in, in_count))
ZAV_FFMPEG_FORWARD(void, swr_free, (struct SwrContext * *s), (s))
ZAV_FFMPEG_FORWARD(int, swr_get_out_samples, (struct SwrContext * s, int in_samples), (s, in_samples))
ZAV_FFMPEG_FORWARD(int, swr_init, (struct SwrContext * s), (s))

// libswscale
ZAV_FFMPEG_FORWARD(void, sws_freeContext, (struct SwsContext * context), (context))
ZAV_FFMPEG_FORWARD(struct SwsContext*, sws_getCachedContext,
                   (struct SwsContext * context, int srcW, int srcH, enum AVPixelFormat srcFormat, int dstW,
                    int dstH, enum AVPixelFormat dstFormat, int flags, SwsFilter* srcFilter,
                    SwsFilter* dstFilter, const double* param),
                   (context, srcW, srcH, srcFormat, dstW, dstH, dstFormat, flags, srcFilter, dstFilter, param))
ZAV_FFMPEG_FORWARD(int, sws_scale,
                   (struct SwsContext * c, const uint8_t* const srcSlice[], const int srcStride[], int srcSliceY,
                    int srcSliceH, uint8_t* const dst[], const int dstStride[]),
                   (c, srcSlice, srcStride, srcSliceY, srcSliceH, dst, dstStride))

// libavutil
ZAV_FFMPEG_FORWARD(int, av_dict_set, (AVDictionary * *pm, const char* key, const char* value, int flags),
                   (pm, key, value, flags))
ZAV_FFMPEG_FORWARD(void, av_dict_free, (AVDictionary * *m), (m))
ZAV_FFMPEG_FORWARD(int, av_channel_layout_compare, (const AVChannelLayout* chl, const AVChannelLayout* chl1),
                   (chl, chl1))
ZAV_FFMPEG_FORWARD(int, av_channel_layout_copy, (AVChannelLayout * dst, const AVChannelLayout* src),
                   (dst, src))
ZAV_FFMPEG_FORWARD(void, av_channel_layout_default, (AVChannelLayout * ch_layout, int nb_channels),
                   (ch_layout, nb_channels))
ZAV_FFMPEG_FORWARD(void, av_channel_layout_uninit, (AVChannelLayout * channel_layout), (channel_layout))
ZAV_FFMPEG_FORWARD(double, av_display_rotation_get, (const int32_t matrix[9]), (matrix))
ZAV_FFMPEG_FORWARD(AVFrame*, av_frame_alloc, (void), ())
ZAV_FFMPEG_FORWARD(AVFrame*, av_frame_clone, (const AVFrame* src), (src))
ZAV_FFMPEG_FORWARD(void, av_frame_free, (AVFrame * *frame), (frame))
ZAV_FFMPEG_FORWARD(int, av_frame_get_buffer, (AVFrame * frame, int align), (frame, align))
ZAV_FFMPEG_FORWARD(void, av_frame_unref, (AVFrame * frame), (frame))
ZAV_FFMPEG_FORWARD(void, av_free, (void* ptr), (ptr))
ZAV_FFMPEG_FORWARD(void, av_freep, (void* ptr), (ptr))
ZAV_FFMPEG_FORWARD(void, av_log_set_level, (int level), (level))
ZAV_FFMPEG_FORWARD(void*, av_malloc, (size_t size), (size))
ZAV_FFMPEG_FORWARD(const AVPixFmtDescriptor*, av_pix_fmt_desc_get, (enum AVPixelFormat pix_fmt), (pix_fmt))
ZAV_FFMPEG_FORWARD(void, av_read_image_line2,
                   (void* dst, const uint8_t* data[4], const int linesize[4], const AVPixFmtDescriptor* desc,
                    int x, int y, int c, int w, int read_pal_component, int dst_element_size),
                   (dst, data, linesize, desc, x, y, c, w, read_pal_component, dst_element_size))
ZAV_FFMPEG_FORWARD(int64_t, av_rescale, (int64_t a, int64_t b, int64_t c), (a, b, c))
ZAV_FFMPEG_FORWARD(int64_t, av_rescale_q, (int64_t a, AVRational bq, AVRational cq), (a, bq, cq))
ZAV_FFMPEG_FORWARD(char*, av_strdup, (const char* s), (s))
ZAV_FFMPEG_FORWARD(int, av_strerror, (int errnum, char* errbuf, size_t errbuf_size),
                   (errnum, errbuf, errbuf_size))

#undef ZAV_FFMPEG_FORWARD
#undef ZAV_FFMPEG_SONAME
