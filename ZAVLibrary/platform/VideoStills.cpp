/*
 * Makes JPEG stills from a movie at requested times. `jpegAt` takes the stored frame from the
 * reader, converts it to 8-bit RGB, shrinks it, turns it upright and compresses it in memory. The
 * size is fitted in the stored orientation, and turning comes after shrinking so that fewer pixels
 * are moved. A step that cannot do its work ends the request with no picture. The reader's frame
 * lasts only until the next call on the reader, so its pixels are copied out first.
 */
#include "platform/VideoStills.h"

#include "platform/FfmpegMovieInput.h"
#include "platform/VideoReader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/log.h>
#include <libavutil/pixdesc.h>
}

#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace zav {

namespace {

constexpr int kLongestStillSide = 16384;
constexpr std::int64_t kMostStillPixels = 40'000'000;

// A picture in 8-bit RGB, rows top to bottom.
struct StillImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
};

// Rounds to the nearest whole number and then limits it: 127.5 gives 128, 300.2 gives 255 and -3
// gives 0. Colour conversion can overshoot at both ends.
std::uint8_t clampedByte(double value) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

// The frame as RGB, whatever its pixel format (read component by component through the format's
// descriptor); none for palette and hardware formats.
std::optional<StillImage> rgbOfFrame(const AVFrame& frame) {
    const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame.format));
    // Palette samples are indices rather than colours, and hardware frames hold no pixels that can
    // be read here.
    if (format == nullptr || (format->flags & (AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_BITSTREAM)) ||
        frame.width <= 0 || frame.height <= 0) {
        return std::nullopt;
    }
    const bool isRGB = (format->flags & AV_PIX_FMT_FLAG_RGB) != 0;
    const int components = format->nb_components;
    // Fewer than three components means grey, perhaps with alpha; only the first is read.
    const bool gray = !isRGB && components < 3;
    const int width = frame.width;
    // Shifting the negated width rounds up instead of down: 5 pixels with halved chroma need 3
    // samples, where 5 >> 1 would give 2.
    const int chromaWidth = -((-width) >> format->log2_chroma_w);
    StillImage image{width, frame.height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * frame.height * 3)};
    // One row of samples for each component, 16 bits wide so that deeper formats fit.
    std::vector<std::uint16_t> lines[3];
    for (auto& line : lines) {
        line.resize(static_cast<std::size_t>(width));
    }
    const std::uint8_t* data[4] = {frame.data[0], frame.data[1], frame.data[2], frame.data[3]};
    // Y'CbCr to R'G'B': BT.709 for HD material that says so, BT.601 otherwise; limited or full range.
    const bool bt709 = frame.colorspace == AVCOL_SPC_BT709;
    const double kr = bt709 ? 0.2126 : 0.299;
    const double kb = bt709 ? 0.0722 : 0.114;
    // The yuvj formats are full range by definition, so they count as such even when the frame
    // carries no range.
    const bool full = frame.color_range == AVCOL_RANGE_JPEG || format->name == std::string_view("yuvj420p") ||
                      format->name == std::string_view("yuvj422p") || format->name == std::string_view("yuvj444p");
    for (int y = 0; y < frame.height; ++y) {
        for (int c = 0; c < (gray ? 1 : 3); ++c) {
            const bool chroma = !isRGB && c > 0;
            // Rows share chroma where it is stored at a lower height: with 4:2:0, picture rows 6
            // and 7 both read chroma row 3.
            const int lineY = chroma ? (y >> format->log2_chroma_h) : y;
            av_read_image_line2(lines[c].data(), data, frame.linesize, format, 0, lineY, c,
                                chroma ? chromaWidth : width, 0, 2);
        }
        std::uint8_t* out = image.rgb.data() + static_cast<std::size_t>(y) * width * 3;
        for (int x = 0; x < width; ++x) {
            double v[3];
            for (int c = 0; c < 3; ++c) {
                const int depth = format->comp[gray ? 0 : c].depth;
                const bool chroma = !isRGB && c > 0;
                // Grey has no chroma, so the midpoint stands in for it: 128 at 8 bits, which
                // becomes zero below and leaves red, green and blue equal to the luma. In colour
                // pictures neighbouring pixels share a chroma sample, as rows do.
                const std::uint16_t raw =
                    gray && c > 0 ? static_cast<std::uint16_t>(1u << (depth - 1))
                                  : lines[c][static_cast<std::size_t>(chroma ? (x >> format->log2_chroma_w) : x)];
                // Brings any depth to the 8-bit scale but keeps the fraction: 10-bit 940 becomes
                // 235.
                v[c] = raw / static_cast<double>(1u << depth) * 256.0; // as 8-bit
            }
            if (isRGB) {
                out[0] = clampedByte(v[0]);
                out[1] = clampedByte(v[1]);
                out[2] = clampedByte(v[2]);
            } else {
                // Limited range puts black at 16 and white at 235, which this stretches to 0 and
                // 255; chroma spans 224 steps around 128.
                const double luma = full ? v[0] : (v[0] - 16) * 255.0 / 219.0;
                const double cb = (full ? v[1] - 128 : (v[1] - 128) * 255.0 / 224.0);
                const double cr = (full ? v[2] - 128 : (v[2] - 128) * 255.0 / 224.0);
                const double red = luma + 2 * (1 - kr) * cr;
                const double blue = luma + 2 * (1 - kb) * cb;
                // Luma is the weighted sum of red, green and blue with weights adding up to 1, so
                // green is what remains after red and blue are taken out. With cb and cr at zero
                // all three equal the luma.
                const double green = (luma - kr * red - kb * blue) / (1 - kr - kb);
                out[0] = clampedByte(red);
                out[1] = clampedByte(green);
                out[2] = clampedByte(blue);
            }
            out += 3;
        }
    }
    return image;
}

// Scaled to `width` × `height` (each no larger than the source) by averaging the source pixels each
// new pixel covers.
StillImage scaledDown(const StillImage& source, int width, int height) {
    if (width == source.width && height == source.height) {
        return source;
    }
    StillImage image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3)};
    for (int y = 0; y < height; ++y) {
        // Integer bounds make the boxes meet without gap or overlap: 10 rows shrunk to 4 are split
        // at 0, 2, 5, 7 and 10.
        const int y0 = static_cast<int>(static_cast<std::int64_t>(y) * source.height / height);
        // At least one source row and column go into each pixel, so `count` is never zero.
        const int y1 = std::max(y0 + 1, static_cast<int>(static_cast<std::int64_t>(y + 1) * source.height / height));
        for (int x = 0; x < width; ++x) {
            const int x0 = static_cast<int>(static_cast<std::int64_t>(x) * source.width / width);
            const int x1 =
                std::max(x0 + 1, static_cast<int>(static_cast<std::int64_t>(x + 1) * source.width / width));
            std::uint64_t sum[3] = {0, 0, 0};
            for (int sy = y0; sy < y1; ++sy) {
                const std::uint8_t* row = source.rgb.data() + (static_cast<std::size_t>(sy) * source.width + x0) * 3;
                for (int sx = x0; sx < x1; ++sx, row += 3) {
                    sum[0] += row[0];
                    sum[1] += row[1];
                    sum[2] += row[2];
                }
            }
            const std::uint64_t count = static_cast<std::uint64_t>(y1 - y0) * static_cast<std::uint64_t>(x1 - x0);
            std::uint8_t* out = image.rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3;
            for (int c = 0; c < 3; ++c) {
                // Adding half the count rounds to nearest: a sum of 10 over 4 pixels gives 3, not
                // 2.
                out[c] = static_cast<std::uint8_t>((sum[c] + count / 2) / count);
            }
        }
    }
    return image;
}

struct JpegFailure {
    // Has to stay the first member: libjpeg hands back a pointer to the manager, and `jpegFailed`
    // casts it to the whole struct.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// Replaces libjpeg's default handler, which ends the process. An error_exit handler must not
// return, so this jumps back to the setjmp in `jpegOf`.
void jpegFailed(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegFailure*>(info->err)->jump, 1);
}

std::optional<std::string> jpegOf(const StillImage& image, int quality) {
    jpeg_compress_struct info{};
    JpegFailure failure{};
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = jpegFailed;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // The jump back skips C++ destructors, so no object that needs one may be created between here
    // and the last libjpeg call that can fail; `bytes` is therefore built after compression has
    // finished.
    if (setjmp(failure.jump) != 0) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return std::nullopt;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(image.width);
    info.image_height = static_cast<JDIMENSION>(image.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so that is set first; the quality follows
    // because the defaults would overwrite it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, std::clamp(quality, 1, 100), TRUE);
    jpeg_start_compress(&info, TRUE);
    // libjpeg advances `next_scanline` itself as it takes rows, which ends the loop.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(image.rgb.data() + static_cast<std::size_t>(info.next_scanline) * image.width * 3);
        jpeg_write_scanlines(&info, &row, 1);
    }
    // Finishing flushes the remaining output and settles `buffer` and `size`, so the copy has to
    // wait for it.
    jpeg_finish_compress(&info);
    std::string bytes(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&info);
    // libjpeg allocated this buffer with malloc and leaves freeing it to the caller.
    std::free(buffer);
    return bytes;
}

} // namespace

std::optional<VideoStills> VideoStills::open(const std::filesystem::path& file) {
    auto reader = VideoReader::open(file);
    if (!reader) {
        return std::nullopt;
    }
    return VideoStills(std::make_unique<VideoReader>(std::move(*reader)));
}

VideoStills::VideoStills(std::unique_ptr<VideoReader> reader)
    : reader_(std::move(reader)) {}
VideoStills::~VideoStills() = default;
VideoStills::VideoStills(VideoStills&&) noexcept = default;
VideoStills& VideoStills::operator=(VideoStills&&) noexcept = default;

int VideoStills::displayWidth() const {
    return reader_->facts().width;
}

int VideoStills::displayHeight() const {
    return reader_->facts().height;
}

std::optional<std::string> VideoStills::jpegAt(double seconds, int longestWidth, int longestHeight, int quality) {
    if (!std::isfinite(seconds) || longestWidth <= 0 || longestHeight <= 0) {
        return std::nullopt;
    }
    const AVFrame* frame = reader_->frameNear(seconds);
    if (frame == nullptr) {
        return std::nullopt;
    }
    // Tests the decoded frame's own size, which can differ from the one the reader checked at
    // opening, before the RGB copy is allocated.
    if (frame->width > kLongestStillSide || frame->height > kLongestStillSide ||
        static_cast<std::int64_t>(frame->width) * frame->height > kMostStillPixels) {
        return std::nullopt;
    }
    const auto rgb = rgbOfFrame(*frame);
    if (!rgb) {
        return std::nullopt;
    }
    const int turns = reader_->facts().quarterTurns;
    const bool swaps = turns % 2 != 0;
    // The limits apply to the upright picture, hence the turns are passed along with the stored
    // size.
    const auto fit = ffmpeg::storedFit(rgb->width, rgb->height, turns, longestWidth, longestHeight);
    const StillImage small = scaledDown(*rgb, fit.width, fit.height);
    // After one or three quarter turns width and height change places: a shrunk 960 × 540 picture
    // becomes 540 × 960.
    StillImage upright{swaps ? small.height : small.width, swaps ? small.width : small.height,
                       ffmpeg::turnedPixels(small.rgb, small.width, small.height, 3, turns)};
    return jpegOf(upright, quality);
}

} // namespace zav
