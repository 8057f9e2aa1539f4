#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

// Still pictures of a video file as JPEG: the decoded frame nearest a time (see VideoReader), turned
// upright by the stream's display matrix and scaled down (never up) to fit a box with its proportions
// kept. One reader per file and per thread; pictures are taken one at a time.
namespace zav {

class VideoReader;

class VideoStills {
public:
    // None when the file does not open as a movie (MovieFile.h), has no video stream its decoder can
    // read, or its frames are larger than any still needs to be decoded from (more than 16,384 pixels on
    // a side or 40 million pixels).
    static std::optional<VideoStills> open(const std::filesystem::path& file);

    ~VideoStills();
    VideoStills(VideoStills&&) noexcept;
    VideoStills& operator=(VideoStills&&) noexcept;
    VideoStills(const VideoStills&) = delete;
    VideoStills& operator=(const VideoStills&) = delete;

    // The JPEG bytes (quality 1…100) of the frame nearest `seconds` from the start, fitted into
    // `longestWidth` × `longestHeight`; none when no frame can be decoded there.
    std::optional<std::string> jpegAt(double seconds, int longestWidth, int longestHeight, int quality);

    // The picture's size as shown (after rotation), before any scaling.
    int displayWidth() const;
    int displayHeight() const;

private:
    explicit VideoStills(std::unique_ptr<VideoReader> reader);
    std::unique_ptr<VideoReader> reader_;
};

} // namespace zav
