#pragma once

#include "model/DeliveryServices.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// The rules of the Storage section that need no widget: which files a filter shows, the summary lines,
// each file's title and detail line, and the texts of moving files to the Trash and of removing expired
// CapCut copies. Counts use the user's grouping, sizes decimal units.
namespace zav {

struct NativeFXCacheSize;

// The Storage list's filter, in the order of its popup.
enum class StorageFilter : int { all = 0, versions = 1, copies = 2, temporary = 3, earlier = 4 };

// The filter of popup item `index`; all for any index outside the five.
StorageFilter storageFilterAt(int index);

bool passesStorageFilter(const NativeSentAudioEntry& entry, StorageFilter filter);

// "None" without entries passing `filter`, else "3 files · 1.2 MB".
std::string storageSummary(const std::vector<NativeSentAudioEntry>& entries, StorageFilter filter);

// "Empty" for a cache without files, else "12 files · 40 MB".
std::string previewCacheSummary(const NativeFXCacheSize& cache);

// The size of every entry and the cache together.
std::string storageTotal(const std::vector<NativeSentAudioEntry>& entries, const NativeFXCacheSize& cache);

// "Edited sound from an earlier version" for an untracked file, else the title and " — " with the edit.
std::string storageEntryTitle(const NativeSentAudioEntry& entry);

// The usage, the age, the size and the removal time (or "voiceover, kept"), joined by " · ", the first
// letter upper-cased.
std::string storageEntryDetail(const NativeSentAudioEntry& entry, std::chrono::system_clock::time_point now,
                               NativeCopyCleanup period);

// The applications a project may still link the files from, each once, sorted.
std::vector<std::string> linkingApplications(const std::vector<NativeSentAudioEntry>& entries);

// "Move 2 files to the Trash?"
std::string trashQuestion(std::int64_t count);
// What the question adds: the linking applications by name, or that the files can be put back.
std::string trashInformation(const std::vector<std::string>& applications);
// "1 file could not be moved to the Trash."
std::string trashFailureText(std::int64_t count);

// "Removed 3 CapCut copies", "Removed 1 CapCut copy", or that none were old enough.
std::string removedCopiesStatus(std::int64_t count);

} // namespace zav
