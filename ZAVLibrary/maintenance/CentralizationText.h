#pragma once

#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

// Text helpers the centralization engine shares between its steps. Pure; any thread.
namespace zav {
class Fs;
}

namespace zav::centralization {

// The system's existence test (links followed). An item that cannot be examined for any other reason
// than being absent counts as existing, so that nothing is ever overwritten on a guess.
bool itemExists(const Fs& fs, const std::filesystem::path& path);

// The lower-cased (ASCII) extension of the last path component, without the dot; "" for none.
std::string lowerExtension(const std::filesystem::path& path);
bool isAudioExtension(std::string_view lowerExtension);
bool isProjectExtension(std::string_view lowerExtension);
// A file name that marks a video editor's project folder (compared lower-cased).
bool isMarkerFileName(std::string_view name);
// A folder the desktop would show as one item (an application, a plug-in, a project package).
bool isPackageName(std::string_view name);
// The canonically composed form (NFC); bytes that are not UTF-8 are kept as they are.
std::string composed(std::string_view text);
// Composed, then lower-cased: equal keys name the same item on a case-insensitive volume.
std::string nameKey(std::string_view path);
// At most `characters` user-perceived characters and `bytes` bytes of UTF-8, cut between characters.
std::string cutText(std::string_view text, std::size_t characters, std::size_t bytes);
// The one sentence shown for a failed step: a refusal's message, or the system's text of a file error.
std::string describe(const std::exception& error);

} // namespace zav::centralization
