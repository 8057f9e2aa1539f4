#pragma once

#include <nlohmann/json.hpp>

// The tools that change the open Studio sound. Each reads its arguments leniently, makes every check
// that can refuse before the first change, makes its change through the host as one undo step and
// answers with its text reply or one error sentence; none suspends. Main thread.
namespace zav {

class StudioAIHost;

// Layers: add, copy, replace and remove.
nlohmann::json aiAddBlock(StudioAIHost& host, const nlohmann::json& arguments);
nlohmann::json aiAddInstrument(StudioAIHost& host, const nlohmann::json& arguments);
nlohmann::json aiSetNotes(StudioAIHost& host, const nlohmann::json& arguments);
nlohmann::json aiAddLibrarySound(StudioAIHost& host, const nlohmann::json& arguments);
nlohmann::json aiDuplicateLayer(StudioAIHost& host, const nlohmann::json& arguments);
nlohmann::json aiTryAnother(StudioAIHost& host, const nlohmann::json& arguments);
nlohmann::json aiRemoveLayer(StudioAIHost& host, const nlohmann::json& arguments);

// One layer's fields.
nlohmann::json aiSetLayer(StudioAIHost& host, const nlohmann::json& arguments);

// Effects.
nlohmann::json aiAddEffect(StudioAIHost& host, const nlohmann::json& arguments);
nlohmann::json aiSetEffect(StudioAIHost& host, const nlohmann::json& arguments);
nlohmann::json aiRemoveEffect(StudioAIHost& host, const nlohmann::json& arguments);

// The whole sound: tempo, loudness target, markers and playback.
nlohmann::json aiSetTempo(StudioAIHost& host, const nlohmann::json& arguments);
nlohmann::json aiSetMix(StudioAIHost& host, const nlohmann::json& arguments);
nlohmann::json aiAddMarkers(StudioAIHost& host, const nlohmann::json& arguments);
nlohmann::json aiPlay(StudioAIHost& host, const nlohmann::json& arguments);

} // namespace zav
