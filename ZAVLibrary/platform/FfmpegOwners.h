#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <memory>

// Owners of the FFmpeg objects the readers of sound and video files hold: each frees its object with
// the library's own call.
namespace zav::ffmpeg {

struct FormatContextClose {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecContextFree {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct PacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameFree {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

using FormatContextPointer = std::unique_ptr<AVFormatContext, FormatContextClose>;
using CodecContextPointer = std::unique_ptr<AVCodecContext, CodecContextFree>;
using PacketPointer = std::unique_ptr<AVPacket, PacketFree>;
using FramePointer = std::unique_ptr<AVFrame, FrameFree>;

} // namespace zav::ffmpeg
