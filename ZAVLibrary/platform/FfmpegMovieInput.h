#pragma once

#include "platform/FfmpegOwners.h"
#include "platform/MovieFile.h"

#include <cstdint>
#include <filesystem>
#include <vector>

// The one way movies are opened for reading (see MovieFile.h), shared by the facts, the sound, the
// frame reader and the AI's stills. Platform-internal.
namespace zav::ffmpeg {

struct OpenedMovie {
    FormatContextPointer format;
    int videoStream = -1; // the first video stream that is not an attached picture; -1 when none
    int audioStream = -1; // the first audio stream; -1 when none
    MovieFacts facts;
};

// Opens and probes `file`, or throws Failure with the sentences of `readMovieFacts` (a movie without
// video opens, with `videoStream` -1).
OpenedMovie openMovie(const std::filesystem::path& file);

// The stored size (`storedWidth` × `storedHeight`, before `quarterTurns`) that a picture shrinks to, never
// enlarged and proportions kept, so that once turned upright it fits `boxWidth` × `boxHeight`; at least
// 1 × 1. Worked out on the upright size and applied before turning: fewer pixels to turn.
struct StoredFit {
    int width = 1;
    int height = 1;
};
StoredFit storedFit(int storedWidth, int storedHeight, int quarterTurns, int boxWidth, int boxHeight);

// `pixels` (`width` × `height`, `channels` bytes each, rows top to bottom) turned clockwise by
// `quarterTurns`; the width and height swap for an odd number.
std::vector<std::uint8_t> turnedPixels(const std::vector<std::uint8_t>& pixels, int width, int height, int channels,
                                       int quarterTurns);

} // namespace zav::ffmpeg
