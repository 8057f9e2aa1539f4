#pragma once

#include "platform/Task.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

// The AI tool executor's common part: the steps before every tool, the undo checkpoint, the dispatch by
// name and the reply forms every tool answers with. The tools themselves come in families; a name that
// is not in the table answers "Unknown tool <name>.". Main thread only.
namespace zav {

class StudioAIHost;

// One tool: runs on the main thread and gives the MCP tool result; it may suspend. The host outlives
// the call (the bridge holds the Studio page while it awaits).
using StudioAITool = Task<nlohmann::json> (*)(StudioAIHost& host, nlohmann::json arguments);

struct StudioAIToolEntry {
    std::string_view name;
    bool changesSound = false;
    StudioAITool run = nullptr;
};

// The 27 tools in the order of the dispatch table.
const std::vector<StudioAIToolEntry>& studioAIToolTable();
// The entry named exactly `name` (case-sensitive, no trimming); none for an unknown name.
const StudioAIToolEntry* findStudioAITool(std::string_view name);

// Runs one tool call: starts a new sound when Studio was never built, prunes the AI frames, then
// dispatches. Never throws: every failure is a result with `isError` true.
Task<nlohmann::json> runAITool(StudioAIHost& host, std::string name, nlohmann::json arguments);

// Keeps the open sound as the checkpoint unless one of the same sound is kept already.
void ensureAICheckpoint(StudioAIHost& host);
// Whether the open sound differs from the checkpoint of the same sound.
bool aiChangedSound(const StudioAIHost& host);

// --- Replies and the errors several tools share.

// The most layers a sound holds, and whether `layerCount` leaves room for one more.
inline constexpr std::size_t kStudioAILayerLimit = 256;
bool studioAIHasRoomForLayer(std::size_t layerCount);
// "Studio holds 256 layers and this sound has them all. Remove one (remove_layer) first."
std::string studioAILayerCapMessage();
inline constexpr std::string_view kStudioAINoSuchLayer = "No layer with that id. Use get_project.";

// A text reply (isError false).
nlohmann::json studioAITextReply(std::string_view text);
// A JSON reply: `value` encoded by studioMCPJSONData ("{}" when it cannot be), isError false.
nlohmann::json studioAIJSONReply(const nlohmann::json& value);
// An error reply (isError true).
nlohmann::json studioAIErrorReply(std::string_view text);
// A time as reply texts write it: in the host's units, with fixed precision ("1.20 s").
std::string studioAITimeText(const StudioAIHost& host, double seconds);

} // namespace zav
