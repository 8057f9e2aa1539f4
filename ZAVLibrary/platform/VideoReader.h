#pragma once

#include "platform/MovieFile.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

struct AVFrame;

// The frames of a movie's video (see MovieFile.h for how it is opened), decoded in order. One reader
// serves a whole pass over a movie: the cut scan's coarse frames and its refinement, film-strip
// thumbnails and the AI's stills.
//
// A requested time gets the decoded frame nearest to it; at equal distance the earlier frame; before the
// first frame, the first; past the last, the last. Times count from the video stream's first stamp.
// Decoding goes forward from the frames already decoded when no key frame lies between them and the time
// asked for, else it seeks to the key frame before that time. Small grey frames of everything decoded are
// kept (up to 36,000 of them, some 21 MB), so asking again inside a stretch that was decoded decodes
// nothing. One thread at a time.
namespace zav {

class VideoReader {
public:
    // None when the file does not open as a movie (MovieFile.h), has no video its decoder can read, or
    // is larger than any frame needs to be decoded from (above 16,384 pixels on a side or 40 million
    // pixels).
    static std::optional<VideoReader> open(const std::filesystem::path& file);

    ~VideoReader();
    VideoReader(VideoReader&&) noexcept;
    VideoReader& operator=(VideoReader&&) noexcept;
    VideoReader(const VideoReader&) = delete;
    VideoReader& operator=(const VideoReader&) = delete;

    const MovieFacts& facts() const;

    static constexpr int kGreySide = 24;
    // A frame shrunk (each pixel the average of the part it covers, the picture stretched to a square)
    // to 24 × 24 pixels of 8-bit grey, upright, rows top to bottom.
    struct GreyFrame {
        double time = 0; // the frame's own time, seconds
        std::array<std::uint8_t, kGreySide * kGreySide> pixels{};
    };
    std::optional<GreyFrame> greyNear(double seconds);

    // A frame upright in 8-bit RGBA, shrunk (never enlarged) to fit `boxWidth` × `boxHeight` with its
    // proportions kept; none when no frame decodes there or the box is empty.
    struct Picture {
        double time = 0;
        int width = 0;
        int height = 0;
        std::vector<std::uint8_t> rgba;
    };
    std::optional<Picture> pictureNear(double seconds, int boxWidth, int boxHeight);

    // The decoded frame itself, as stored (not turned); valid until the next call on this reader. None
    // when nothing decodes.
    const AVFrame* frameNear(double seconds);

private:
    struct Decoder;
    explicit VideoReader(std::unique_ptr<Decoder> decoder);
    std::unique_ptr<Decoder> decoder_;
};

} // namespace zav
