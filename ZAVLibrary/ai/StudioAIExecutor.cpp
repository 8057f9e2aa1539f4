/*
 * Takes a tool call from its name to its function and turns the outcome into an MCP result.
 * runAITool prepares the host, looks the name up in the table, awaits the tool and replaces an
 * exception or a non-object result with an error reply. Tools that answer at once are wrapped as
 * tasks, so the table holds a single function type. The checkpoint functions compare the open
 * sound with a kept copy, matched by id.
 */
#include "ai/StudioAIExecutor.h"

#include "ai/StudioAIFrames.h"
#include "ai/StudioAIHost.h"
#include "ai/StudioAIQuestionTools.h"
#include "ai/StudioAIReadingTools.h"
#include "ai/StudioAISoundTools.h"
#include "ai/StudioMCPJSON.h"
#include "composition/model/StudioTimeUnits.h"

#include <algorithm>
#include <exception>

namespace zav {

using nlohmann::json;

namespace {

// A tool that answers at once, as a task the dispatch can await.
template <json (*Body)(StudioAIHost&, const json&)>
Task<json> studioAISyncTool(StudioAIHost& host, json arguments) {
    // `arguments` is taken by value and lives in the coroutine's frame, so the reference given to
    // Body stays valid even if the task starts later; `host` is only referenced and must outlive
    // the task.
    co_return Body(host, arguments);
}

} // namespace

const std::vector<StudioAIToolEntry>& studioAIToolTable() {
    // Built once and never changed, so the entry pointers that findStudioAITool gives out stay
    // valid. The middle value fills changesSound, which runAITool does not consult.
    static const std::vector<StudioAIToolEntry> table = {
        {"get_project", false, aiGetProject},
        {"list_blocks", false, aiListBlocks},
        {"list_instruments", false, aiListInstruments},
        {"add_block", true, studioAISyncTool<aiAddBlock>},
        {"add_instrument", true, studioAISyncTool<aiAddInstrument>},
        {"set_notes", true, studioAISyncTool<aiSetNotes>},
        {"set_layer", true, studioAISyncTool<aiSetLayer>},
        {"try_another", true, studioAISyncTool<aiTryAnother>},
        {"remove_layer", true, studioAISyncTool<aiRemoveLayer>},
        {"set_tempo", true, studioAISyncTool<aiSetTempo>},
        {"add_markers", true, studioAISyncTool<aiAddMarkers>},
        {"search_library", false, aiSearchLibrary},
        {"add_library_sound", true, studioAISyncTool<aiAddLibrarySound>},
        {"video_frames", false, aiVideoFrames},
        {"play", false, studioAISyncTool<aiPlay>},
        {"ask_user", false, aiAskUser},
        {"set_mix", true, studioAISyncTool<aiSetMix>},
        {"duplicate_layer", true, studioAISyncTool<aiDuplicateLayer>},
        {"list_effects", false, aiListEffects},
        {"add_effect", true, studioAISyncTool<aiAddEffect>},
        {"set_effect", true, studioAISyncTool<aiSetEffect>},
        {"remove_effect", true, studioAISyncTool<aiRemoveEffect>},
        {"find_sounds", false, aiFindSounds},
        {"describe_sound", false, aiDescribeSound},
        {"check_mix", false, aiCheckMix},
        {"show_plan", false, aiShowPlan},
        {"step", false, aiStep},
    };
    return table;
}

const StudioAIToolEntry* findStudioAITool(std::string_view name) {
    const auto& table = studioAIToolTable();
    const auto found =
        std::find_if(table.begin(), table.end(), [&](const StudioAIToolEntry& entry) { return entry.name == name; });
    return found == table.end() ? nullptr : &*found;
}

void ensureAICheckpoint(StudioAIHost& host) {
    const auto& checkpoint = host.aiCheckpoint();
    // A checkpoint of the same sound is left alone, so it still holds the state from before the
    // first of several changes; one of another sound is replaced.
    if (!checkpoint || checkpoint->id != host.mix().id) {
        host.setAICheckpoint(host.mix());
    }
}

bool aiChangedSound(const StudioAIHost& host) {
    const auto& checkpoint = host.aiCheckpoint();
    // Without a checkpoint, or with one of another sound, the answer is false: there is nothing to
    // compare with.
    return checkpoint && checkpoint->id == host.mix().id && !(*checkpoint == host.mix());
}

Task<json> runAITool(StudioAIHost& host, std::string name, json arguments) {
    // Comes before the name is looked up, so even an unknown tool name starts a new sound here.
    if (!host.composed()) {
        host.startNewSound();
    }
    pruneAIFrames(kStudioAIFrameAge);
    const StudioAIToolEntry* tool = findStudioAITool(name);
    if (tool == nullptr) {
        co_return studioAIErrorReply("Unknown tool " + name + ".");
    }
    // Null, an array or a plain value becomes an empty object, so tools can look up keys without
    // testing the type; the call then runs as if it had no arguments.
    if (!arguments.is_object()) {
        arguments = json::object();
    }
    json result;
    bool failed = false;
    try {
        // Both the call and the await sit inside the try, so a failure in either becomes the error
        // reply below.
        Task<json> running = tool->run(host, std::move(arguments));
        result = co_await running;
    } catch (const CancellationError&) {
        failed = true;
    } catch (const std::exception&) {
        failed = true;
    }
    // A tool that gives no object is handled like one that threw, so the caller gets a proper
    // result in either case.
    if (failed || !result.is_object()) {
        co_return studioAIErrorReply("Studio could not finish " + name + ". Try again.");
    }
    co_return result;
}

bool studioAIHasRoomForLayer(std::size_t layerCount) {
    // The count is taken before the new layer is added: 255 leaves room for one, 256 for none.
    return layerCount < kStudioAILayerLimit;
}

std::string studioAILayerCapMessage() {
    return "Studio holds " + std::to_string(kStudioAILayerLimit) +
           " layers and this sound has them all. Remove one (remove_layer) first.";
}

json studioAITextReply(std::string_view text) {
    return studioMCPToolResult(text, false);
}

json studioAIJSONReply(const json& value) {
    return studioMCPToolResult(studioMCPJSONData(value), false);
}

json studioAIErrorReply(std::string_view text) {
    return studioMCPToolResult(text, true);
}

std::string studioAITimeText(const StudioAIHost& host, double seconds) {
    return StudioTimeUnits::formatTime(true, host.timeUnitsRate(), seconds);
}

} // namespace zav
