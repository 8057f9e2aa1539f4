#pragma once

#include <optional>
#include <string>

// FFmpeg is loaded when a file first needs it, not when the program starts: its four libraries pull in
// some 130 shared objects (every codec's own library), whose loading would otherwise be paid by each
// start of the program, of its helper processes and of every test. The functions we call are defined
// in FfmpegLibrary.cpp under their own names, each forwarding to the loaded library, so callers include
// FFmpeg's headers and call it as usual. A function called for the first time must be added there.
namespace zav::ffmpeg {

// Loads the libraries on the first call. Nothing when they are ready, else the reason they cannot be
// used (a sentence's detail, such as the loader's message for a missing library).
std::optional<std::string> loadProblem();

} // namespace zav::ffmpeg
