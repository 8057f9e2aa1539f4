#pragma once

#include "storage/library/LibrarySnapshot.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The duplicates window's texts and keep choice as plain functions. Sizes are written as a file manager
// writes them (`formatByteCount`, decimal units). Pure; any thread.
namespace zav::duplicates {

using Group = std::vector<LibrarySnapshot::Item>;
using Groups = std::vector<Group>;
// Group index to the id of the sound kept in it.
using Keepers = std::map<std::size_t, std::string>;

// "3 copies · 2.50 s · frees 2.4 MB" (the duration part empty without a stored waveform).
std::string groupHeader(std::size_t copies, std::optional<double> duration, std::int64_t freedKb);

// The line under the title: what the groups free, with no-break spaces inside the extra-copies and the
// space parts, or how sounds are compared when there are none.
std::string summaryLine(const Groups& groups, const Keepers& keepers);

// "mono", "stereo", else "<n> channels".
std::string channelText(std::int64_t channels);

// "WAV · 48.0 kHz · stereo · 1.2 MB · Foley/door.wav": the parts that are present.
std::string detailLine(const LibrarySnapshot::Item& item, const PeakSnapshot* peaks);

// "Move 2 duplicate copies to Trash?"
std::string confirmMessage(std::size_t count);
inline constexpr const char* kConfirmInformative =
    "The copy marked Keep stays in your library. You can restore the others from the Trash in your file manager.";
inline constexpr const char* kEmptySummary = "Sounds are compared by their audio, not their names.";
inline constexpr const char* kEmptyList = "No duplicates found. Every sound in your library is unique.";

// The first sound of every group.
Keepers firstKeepers(const Groups& groups);

// The sounds of group `index` other than its keeper (all when it has none); none for a bad index.
Group itemsToTrash(const Groups& groups, const Keepers& keepers, std::size_t index);
std::int64_t trashedKb(const Groups& groups, const Keepers& keepers, std::size_t index);

// The groups once `removedIDs` left the library: groups of fewer than two dropped, each keeper the first
// sound of its group that was a keeper before, else its first sound.
struct Remaining {
    Groups groups;
    Keepers keepers;
};
Remaining afterRemoval(const Groups& groups, const Keepers& keepers, const std::vector<std::string>& removedIDs);

// The sent sounds the batch finished: those whose path `completed` lists. A batch that finished none
// (the library folder could not be opened, every move refused) removed none.
std::vector<std::string> removedIDs(const Group& sent, const std::vector<std::string>& completed);

} // namespace zav::duplicates
