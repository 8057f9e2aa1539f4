#pragma once

#include <filesystem>

// Folders of Studio's own files. Not created here.
namespace zav {

// The application folder's "Studio recordings": microphone takes and the sounds packages bring.
std::filesystem::path studioRecordingsFolder();
// "Studio Videos" directly in Application Support: 1080p copies of reference videos.
std::filesystem::path studioVideosFolder();

} // namespace zav
