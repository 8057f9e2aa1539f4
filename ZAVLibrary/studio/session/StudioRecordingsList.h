#pragma once

#include <cstddef>
#include <filesystem>
#include <vector>

// The sounds kept in Studio's recordings folder, as the sources column lists them. Any thread.
namespace zav {

// The WAV files (".wav" in any letter case; folders and other non-files are skipped) directly in `folder`,
// newest first by content modification date (a date that cannot be read counts as the distant past;
// equal dates keep the listing's order), at most `limit` of them. A folder that is missing or cannot be
// listed gives none; nothing is created.
std::vector<std::filesystem::path> listStudioRecordings(const std::filesystem::path& folder, std::size_t limit);

// The sources column shows at most this many recordings.
inline constexpr std::size_t kStudioRecordingTiles = 24;

} // namespace zav
