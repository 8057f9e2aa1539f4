#pragma once

#include "platform/Task.h"

#include <nlohmann/json.hpp>

// The tools that change the open Studio sound. Each reads its arguments leniently, makes every check
// that can refuse before the first change, makes its change through the host as one undo step and
// answers with its text reply or one error sentence. Main thread.
namespace zav {

class StudioAIHost;

// Layers: add, copy, replace and remove.
Task<nlohmann::json> aiAddBlock(StudioAIHost& host, nlohmann::json arguments);
Task<nlohmann::json> aiAddInstrument(StudioAIHost& host, nlohmann::json arguments);
Task<nlohmann::json> aiSetNotes(StudioAIHost& host, nlohmann::json arguments);
Task<nlohmann::json> aiAddLibrarySound(StudioAIHost& host, nlohmann::json arguments);
Task<nlohmann::json> aiDuplicateLayer(StudioAIHost& host, nlohmann::json arguments);
Task<nlohmann::json> aiTryAnother(StudioAIHost& host, nlohmann::json arguments);
Task<nlohmann::json> aiRemoveLayer(StudioAIHost& host, nlohmann::json arguments);

// One layer's fields.
Task<nlohmann::json> aiSetLayer(StudioAIHost& host, nlohmann::json arguments);

// Effects.
Task<nlohmann::json> aiAddEffect(StudioAIHost& host, nlohmann::json arguments);
Task<nlohmann::json> aiSetEffect(StudioAIHost& host, nlohmann::json arguments);
Task<nlohmann::json> aiRemoveEffect(StudioAIHost& host, nlohmann::json arguments);

// The whole sound: tempo, loudness target, markers and playback.
Task<nlohmann::json> aiSetTempo(StudioAIHost& host, nlohmann::json arguments);
Task<nlohmann::json> aiSetMix(StudioAIHost& host, nlohmann::json arguments);
Task<nlohmann::json> aiAddMarkers(StudioAIHost& host, nlohmann::json arguments);
Task<nlohmann::json> aiPlay(StudioAIHost& host, nlohmann::json arguments);

} // namespace zav
