#pragma once

#include "platform/AudioFileReader.h"

#include <filesystem>
#include <memory>

// The decoders behind `openAudioFile`, reachable one by one for tests and for the chooser. Each opens
// the file itself and checks the shape its header states against `AudioFileLimits` before decoding.
namespace zav {

// libsndfile: wav, aiff, caf, flac, ogg (vorbis, opus), mp3 and the other formats it knows.
// Throws `AudioFileError` when libsndfile cannot open the file.
std::unique_ptr<AudioFileReader> openWithLibsndfile(const std::filesystem::path& path);

// The FFmpeg libraries, restricted to local audio containers (no network, no playlists, no references
// to other files). Throws `AudioFileError` when they cannot open the file or it holds no audio stream.
std::unique_ptr<AudioFileReader> openWithFfmpeg(const std::filesystem::path& path);

namespace audio_file_detail {

// An open file descriptor for reading `path`, refused unless it names a regular, non-empty file (so a
// named pipe never blocks and a folder never reaches a decoder). Throws `AudioFileError`.
int openRegularFile(const std::filesystem::path& path);

// Throws `AudioFileError` for `path` unless `format` lies within `AudioFileLimits`.
void checkFormat(const AudioFileFormat& format, const std::filesystem::path& path);

// The sentences of `AudioFileError`.
inline constexpr std::string_view cannotOpen = "This sound file could not be opened";
inline constexpr std::string_view cannotDecode = "This sound file could not be decoded";

} // namespace audio_file_detail

} // namespace zav
