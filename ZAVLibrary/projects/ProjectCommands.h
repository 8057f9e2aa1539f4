#pragma once

#include "model/ProjectValues.h"
#include "storage/library/LibrarySnapshot.h"

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// What the commands of an open project compute: the cue table's texts, the sound paths of a project
// (playlist and copied paths), the lines of "Paths…", removal by position and the split of files to add
// into sounds the library knows and files to copy. Pure functions over values; any thread.
namespace zav {

// ---- Cue table texts ------------------------------------------------------------------------------

// The status column's text: empty for "id" and "rel", "Confirm match", "Ambiguous", "Missing".
std::string cueStatusText(CueResolution::Match match);
// The status column's tool tip and accessibility label.
std::string cueStatusHelp(CueResolution::Match match);
// Whether the status is drawn in semibold primary colour: a guess, or no sound found.
bool cueStatusIsHighlighted(const CueResolution& resolution);
// "%.2f s" of the sound's stored length, else of the cue's "dur" when it is a number; "—" without either.
std::string cueDurationText(std::optional<double> storedSeconds, const nlohmann::json& cue);
// The resolved sound's display name; else the cue's "name"; else "Missing sound".
std::string cueNameText(const std::optional<std::string>& displayName, const nlohmann::json& cue);

// ---- Sound paths of a project ---------------------------------------------------------------------

// The absolute path of every cue that resolved to a library sound, in cue order (a sound listed twice
// gives two lines).
std::vector<std::string> availableCuePaths(const std::filesystem::path& root,
                                           const std::vector<CueResolution>& resolutions);
// The M3U playlist: "#EXTM3U", one line per path, a final line feed.
std::string projectPlaylistText(const std::vector<std::string>& paths);
// The copied paths: joined with line feeds, no final one.
std::string projectPathsText(const std::vector<std::string>& paths);
// The proposed playlist file name: the safe stem of the project's name (else "Project") and ".m3u".
std::string projectPlaylistFileName(const nlohmann::json& project);

// ---- Adding sounds --------------------------------------------------------------------------------

// The files of the "Paths…" answer: one per non-empty trimmed line, in order. "/…" is absolute, "~" and
// "~/…" lie in `home`; every other line is relative to `root` (a "~name" line included: the home
// folders of other users are not looked up).
std::vector<std::filesystem::path> soundPathLines(std::string_view text, const std::filesystem::path& root,
                                                  const std::filesystem::path& home);

// The files to add, split: those the library index holds (by their path relative to `root`) and the
// others to copy in, both in input order. A file the library scan would not take (its extension is not
// a sound's) is neither: copying it would only leave a stray file in the library.
struct SoundsToAdd {
    std::vector<LibrarySnapshot::Item> known;
    std::vector<std::filesystem::path> copies;
};
SoundsToAdd splitSoundsToAdd(const std::vector<std::filesystem::path>& files, const std::filesystem::path& root,
                             const std::function<const LibrarySnapshot::Item*(const std::string& rel)>& byRel);

// "Added 1 sound to the project", "Added 1,234 sounds to the project" (the user's grouping).
std::string addedSoundsMessage(std::int64_t count);

// ---- Cue list changes -----------------------------------------------------------------------------

// The cues whose positions are not in `rows`, in order (anything but an array counts as empty).
nlohmann::json cuesWithoutRows(const nlohmann::json& cues, const std::set<int>& rows);

} // namespace zav
