#pragma once

#include "composition/engine/StudioRenderer.h"
#include "composition/model/StudioMarker.h"
#include "composition/model/StudioMix.h"
#include "composition/store/StudioStoredTexts.h"
#include "studio/session/StudioMacros.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// The orders Studio's lists come out in and the filters that trim its per-layer and per-marker
// dictionaries, with the export options of a rendered sound. Every sort is stable: equal keys keep their
// order. Pure; any thread.
namespace zav {

// ---- Signal helpers

// The WAV export's options on a render: mono first (both channels become their average over the shorter
// channel), then normalising (every sample × 0.8912509 / the peak of both channels, so the loudest lands at
// −1 dBFS), skipped when the peak is not above 0.0001. `body` passes through.
StudioRenderer::Output applyExportOptions(StudioRenderer::Output output, bool mono, bool normalise);

// True when `key` begins with the text of none of `layerIDs` (exact, case-sensitive); an empty set gives
// true.
bool keyBelongsToNoLayer(std::string_view key, const std::set<std::string>& layerIDs);

// ---- Orders

// A file's content modification time; none when it cannot be read.
using StudioFileDate = std::function<std::optional<std::filesystem::file_time_type>(const std::filesystem::path&)>;
std::optional<std::filesystem::file_time_type> studioFileModificationDate(const std::filesystem::path& file);

// Newest first by modification date; files whose date cannot be read go last, in the order given. Each
// date is read once, before sorting, so a file changing meanwhile cannot upset the order.
void sortRecordingsNewestFirst(std::vector<std::filesystem::path>& files,
                               const StudioFileDate& date = studioFileModificationDate);
// Newest first by `closed`.
void sortRecoveredNewestFirst(std::vector<StudioRecovered>& entries);
// Newest first by `modified`.
void sortDraftsNewestFirst(std::vector<StudioMix>& drafts);

// ---- Keep-filters

// The remembered macro positions of every layer not in `removedIDs` (written as upper-case UUID texts).
StudioMacroPositions keepMacroPositions(const StudioMacroPositions& positions, const std::set<std::string>& removedIDs);

// The marker notes whose key is one of `times` written with "%.3f".
std::map<std::string, StudioMarker> keepMarkerNotes(const std::map<std::string, StudioMarker>& notes,
                                                    const std::vector<double>& times);

} // namespace zav
