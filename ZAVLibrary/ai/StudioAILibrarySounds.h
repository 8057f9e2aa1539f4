#pragma once

#include "ai/StudioAIFrames.h"
#include "composition/model/StudioSource.h"
#include "storage/library/LibrarySnapshot.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The person's library sounds and the reference video's pictures as the AI sees them: the word test of
// the library search, the object that stands for one sound in a search reply, the decoding of a sound
// for a new layer, and the picture items with their time labels. Main thread.
namespace zav {

class StudioAIHost;

// The words of a library query: lower-cased, split at blanks, empty pieces dropped.
std::vector<std::string> librarySearchWords(std::string_view query);

// Whether the sound's display name, a blank and its path in the library, lower-cased, contain every
// word as a substring (no words: every sound matches).
bool librarySoundMatches(const StudioAIHost& host, const LibrarySnapshot::Item& sound,
                         const std::vector<std::string>& words);

// {"name": display name, "seconds": stored length rounded to 0.01 (0 without peaks), "sound_id"}.
nlohmann::json librarySoundForAI(const StudioAIHost& host, const LibrarySnapshot::Item& sound);
// The same with "folder": the folders that hold the file, joined by "/" ("" at the top of the library).
nlohmann::json foundSoundForAI(const StudioAIHost& host, const LibrarySnapshot::Item& sound);

// The sound's file: `root` joined with its `rel` as a relative path (a leading "/" does not leave the root).
std::filesystem::path librarySoundFile(const std::filesystem::path& root, const LibrarySnapshot::Item& sound);

// A library sound decoded for a layer, with the path of its file.
struct DecodedLibrarySound {
    StudioSource source;
    std::string path;
};

// The file at `root` joined with the sound's `rel`, decoded as a layer plays it (at most its first 30 s,
// channels averaged to mono); none when it is missing or not a sound. The caller holds the access to
// `root` around the call.
std::optional<DecodedLibrarySound> loadLibrarySoundSource(const std::filesystem::path& root,
                                                         const LibrarySnapshot::Item& sound);

// One MCP image item per frame, in order: {"data": Base64 of the JPEG bytes, "mimeType": "image/jpeg",
// "type": "image"}.
nlohmann::json frameImagesForAI(const std::vector<StudioAIFrame>& frames);
// One label per frame, in order: its time with "%.2f s".
std::vector<std::string> frameTimeLabels(const std::vector<StudioAIFrame>& frames);

} // namespace zav
