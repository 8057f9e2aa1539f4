#pragma once

#include <filesystem>
#include <vector>

namespace zav {

// Asks the desktop's file manager to show `file` selected in its folder (the freedesktop.org
// FileManager1 service over the session bus). Returns whether the request could be sent; the file
// manager's answer is not awaited. Any thread.
bool revealInFileManager(const std::filesystem::path& file);

// The same for several files at once, shown selected together. An empty list asks nothing (false).
bool revealFilesInFileManager(const std::vector<std::filesystem::path>& files);

} // namespace zav
