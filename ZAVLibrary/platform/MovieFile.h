#pragma once

#include <filesystem>
#include <functional>
#include <span>
#include <stop_token>

// Movie files as Studio's reference videos read them, through the FFmpeg libraries. Only an absolute
// path to a regular file reaches FFmpeg, opened as "file:" + path with the file protocol alone allowed
// and a fixed list of movie containers (QuickTime and MP4, Matroska and WebM, AVI, MPEG programme and
// transport streams, ASF, FLV, Ogg, MXF, DV): a path of a document can name no other protocol, device,
// list of files or image sequence. Functions; any thread.
namespace zav {

// What a movie's container says of it.
struct MovieFacts {
    // The picture as shown: the stored size turned by the stream's display matrix (quarter turns).
    int width = 0;
    int height = 0;
    int quarterTurns = 0;  // clockwise quarter turns that make the stored picture upright
    double duration = 0;   // seconds; 0 when not known
    double frameRate = 0;  // the average rate, else the real base rate; 0 when neither is known or sensible
    bool hasAudio = false; // at least one audio stream
};

// The facts of the movie at `file`: its video is the first video stream that is not an attached picture.
// Throws Failure with one of these sentences:
// - "Studio opens only movie files on this computer. Choose a movie file." for a path that is not
//   absolute (a web address, "concat:…");
// - "This file couldn't be opened. Check that it is still there and choose it again." when no
//   readable regular file is there (missing, a folder, a FIFO, no permission);
// - "This file isn't a movie Studio can read. Choose a movie file." for another container, an empty,
//   damaged or truncated file, or more than 256 streams;
// - "This file has no video Studio can show. Choose a movie file." without a video stream or a
//   positive, finite duration.
MovieFacts readMovieFacts(const std::filesystem::path& file);

// Decodes the movie's first audio stream from the start, mixed to one channel and resampled to `rate`
// Hz (32-bit floats), handing the samples to `sink` piece by piece. `stop` is looked at between packets.
// False when there is no such stream, it cannot be decoded, or `stop` was requested; the pieces handed
// over until then stay handed over.
bool readMovieSoundMono(const std::filesystem::path& file, int rate, std::stop_token stop,
                        const std::function<void(std::span<const float>)>& sink);

} // namespace zav
