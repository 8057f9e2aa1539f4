#pragma once

#include "platform/ChildProcess.h"

#include <jpeglib.h>

#include <csetjmp>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Small videos the tests make with the ffmpeg tool, and the JPEG pictures read back as RGB.
namespace zav::testing {

// Writes `file` from the lavfi filter graph `graph` with `codec` (mpeg4 unless given); with
// `rotation`, the stream's display matrix says to turn it that many degrees ("rotate" tag). False when
// the ffmpeg tool cannot make it.
inline bool makeTestVideo(const std::filesystem::path& file, const std::string& graph, std::optional<int> rotation = {},
                          const std::string& codec = "mpeg4") {
    const auto plain = rotation ? file.parent_path() / ("plain-" + file.filename().string()) : file;
    std::vector<std::string> arguments{"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i", graph,
                                       "-c:v", codec, "-pix_fmt", "yuv420p"};
    if (codec == "mpeg4") {
        arguments.insert(arguments.end(), {"-q:v", "2"});
    }
    arguments.push_back(plain.string());
    if (!runChildProcess("ffmpeg", arguments).succeeded()) {
        return false;
    }
    if (!rotation) {
        return true;
    }
    return runChildProcess("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-i", plain.string(), "-c", "copy",
                                      "-metadata:s:v:0", "rotate=" + std::to_string(*rotation), file.string()})
        .succeeded();
}

struct TestPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
    // The colour at (x, y) as {r, g, b}.
    std::vector<int> at(int x, int y) const {
        const auto* p = rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3;
        return {p[0], p[1], p[2]};
    }
};

namespace detail {
struct TestJpegFailure {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};
inline void testJpegFailed(j_common_ptr info) {
    std::longjmp(reinterpret_cast<TestJpegFailure*>(info->err)->jump, 1);
}
} // namespace detail

// The JPEG `bytes` decoded to RGB; none when they are not a JPEG picture.
inline std::optional<TestPicture> decodeTestJpeg(const std::string& bytes) {
    jpeg_decompress_struct info{};
    detail::TestJpegFailure failure{};
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = detail::testJpegFailed;
    if (setjmp(failure.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return std::nullopt;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    TestPicture picture;
    picture.width = static_cast<int>(info.output_width);
    picture.height = static_cast<int>(info.output_height);
    picture.rgb.resize(static_cast<std::size_t>(picture.width) * picture.height * 3);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = picture.rgb.data() + static_cast<std::size_t>(info.output_scanline) * picture.width * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return picture;
}

} // namespace zav::testing
