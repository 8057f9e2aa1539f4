/*
 * Checks how a tool call is looked up by name, run against a host and answered. Tests that need a
 * host build their own FakeStudioAIHost, then read the reply or the host's fields, such as the
 * open mix, the checkpoint and the count of new sounds. The checkpoint test edits the mix by hand
 * between calls, so its steps depend on their order. The pruning test also works on disk, through
 * an environment variable that moves the frames folder.
 */
#include "ScopedVariable.h"
#include "TemporaryFolder.h"
#include "ai/StudioAIExecutor.h"
#include "ai/StudioAIFrames.h"
#include "ai/StudioMCPJSON.h"
#include "ai/StudioMCPTools.h"
#include "helpers/AIToolCall.h"
#include "helpers/FakeStudioAIHost.h"
#include "platform/AtomicFile.h"
#include "platform/ManualMainQueue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

namespace zav {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::FakeStudioAIHost;

using testing::aiReplyText;
using testing::callAITool;

TEST(StudioAIExecutor, theDispatchTableNamesTheCatalogueToolsExactly) {
    const auto& table = studioAIToolTable();
    std::set<std::string> names;
    std::set<std::string> reading;
    for (const auto& entry : table) {
        names.emplace(entry.name);
        EXPECT_NE(entry.run, nullptr) << entry.name << " has nothing that runs it";
        // Collects the tools that leave the sound alone. A new tool with changesSound false must
        // also join the list of 13 below, which leaves 14 of the 27 that change it.
        if (!entry.changesSound) {
            reading.emplace(entry.name);
        }
    }
    std::set<std::string> catalogue;
    for (const auto& tool : studioMCPTools()) {
        catalogue.insert(tool.at("name").get<std::string>());
    }
    // The sets swallow duplicates, so the row count is checked separately: a second entry for an
    // existing name would leave the names equal to the catalogue but make 28 rows.
    EXPECT_EQ(table.size(), 27u);
    EXPECT_EQ(names, catalogue);
    EXPECT_EQ(reading, (std::set<std::string>{"get_project", "list_blocks", "list_instruments", "list_effects",
                                              "search_library", "find_sounds", "describe_sound", "check_mix",
                                              "video_frames", "show_plan", "step", "ask_user", "play"}));
    EXPECT_EQ(findStudioAITool("get_project")->name, "get_project");
    EXPECT_FALSE(findStudioAITool("_hello")) << "the bridge answers it";
}

TEST(StudioAIExecutor, namesAreComparedExactly) {
    FakeStudioAIHost host;
    // Case and surrounding spaces count, and the name is echoed unchanged, so the empty name gives
    // "Unknown tool ." with the space kept.
    for (const std::string name : {"Get_Project", "get_project ", " add_block", "", "ADD_BLOCK", "nothing"}) {
        const json result = callAITool(host, name);
        EXPECT_EQ(aiReplyText(result), "Unknown tool " + name + ".");
        EXPECT_EQ(result.at("isError"), true);
    }
}

TEST(StudioAIExecutor, aCallBeforeStudioWasBuiltOpensAnUntitledSoundOnce) {
    FakeStudioAIHost host;
    // Starts from a host with no sound composed, so the first tool call has to open one before it
    // can run.
    host.isComposed = false;
    callAITool(host, "add_block", json{{"kind", "whoosh"}});
    EXPECT_EQ(host.newSounds, 1);
    EXPECT_EQ(host.mix().name, "Untitled");
    EXPECT_EQ(host.mix().tempo, 120);
    EXPECT_EQ(host.mix().bars, 2);
    EXPECT_EQ(host.mix().compositionDuration, 30);
    EXPECT_TRUE(host.mix().layers.empty());
    // The second call finds the sound already open, so the count stays at 1.
    callAITool(host, "get_project");
    EXPECT_EQ(host.newSounds, 1);
}

TEST(StudioAIExecutor, everyCallPrunesOldFramesEvenWhenItFails) {
    FakeStudioAIHost host;
    // Every tool call of every process of the user prunes the shared frames folder, and the parallel
    // tests do so too: this test's calls work in a runtime folder of its own, so no other process
    // is halfway through removing the old folder when the test looks.
    const testing::TemporaryFolder runtime("runtime");
    // Must be set before studioAIFrameRoot is asked, since the root is taken from it. Declared
    // after the folder, it is also destroyed before it.
    const ScopedVariable runtimeVariable("XDG_RUNTIME_DIR", runtime.path().string());
    const fs::path root = studioAIFrameRoot();
    // Stops the test here if the root is elsewhere, before anything is written or pruned there.
    ASSERT_EQ(root, runtime / "zav-ai-frames");
    const fs::path old = root / "11111111-2222-4333-8444-555555555555";
    const fs::path fresh = root / "21111111-2222-4333-8444-555555555555";
    writeFileAtomically(old / studioAIFrameFileName(0), "x");
    writeFileAtomically(fresh / studioAIFrameFileName(0), "x");
    // The age is set on the folder itself and after the file is written, because creating a file
    // inside would refresh the folder's time.
    fs::last_write_time(old, fs::file_time_type::clock::now() - std::chrono::seconds(700));
    // An unknown name is enough: pruning does not depend on the tool being found.
    callAITool(host, "no_such_tool");
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::exists(fresh));
}

TEST(StudioAIExecutor, theCheckpointKeepsTheSoundBeforeTheFirstChangeOfEachSound) {
    FakeStudioAIHost host;
    EXPECT_FALSE(aiChangedSound(host)) << "no checkpoint";
    ensureAICheckpoint(host);
    // A copy taken before any edit, to compare with the checkpoint after the tempo has gone to 90
    // and then 100.
    const StudioMix before = host.mix();
    EXPECT_FALSE(aiChangedSound(host));
    host.open.tempo = 90;
    EXPECT_TRUE(aiChangedSound(host));
    // The checkpoint already belongs to this sound, so this call must leave it alone; replacing it
    // would store tempo 90 and lose the state before the first change.
    ensureAICheckpoint(host);
    host.open.tempo = 100;
    EXPECT_EQ(host.checkpoint, before) << "a second change keeps the first checkpoint";

    host.open = StudioMix{}; // another sound opened
    EXPECT_FALSE(aiChangedSound(host)) << "the checkpoint is another sound's";
    // With a different sound open, the old checkpoint no longer applies and is replaced by one
    // carrying the new id.
    ensureAICheckpoint(host);
    EXPECT_EQ(host.checkpoint->id, host.mix().id);
}

TEST(StudioAIExecutor, repliesHaveTheirSharedForms) {
    EXPECT_EQ(studioAILayerCapMessage(),
              "Studio holds 256 layers and this sound has them all. Remove one (remove_layer) first.");
    EXPECT_TRUE(studioAIHasRoomForLayer(255));
    EXPECT_FALSE(studioAIHasRoomForLayer(256));

    EXPECT_EQ(studioAITextReply("Done."), studioMCPToolResult("Done.", false));
    EXPECT_EQ(studioAIErrorReply(kStudioAINoSuchLayer), studioMCPToolResult(kStudioAINoSuchLayer, true));
    // Shows the written form: keys sorted, the slash escaped and the whole number 2.0 written as
    // 2.
    EXPECT_EQ(aiReplyText(studioAIJSONReply(json{{"tempo", 120}, {"name", "a/b"}, {"bars", 2.0}})),
              R"({"bars":2,"name":"a\/b","tempo":120})");
    // JSON has no NaN, so the member is left out rather than written as null.
    EXPECT_EQ(aiReplyText(studioAIJSONReply(json{{"peak", std::numeric_limits<double>::quiet_NaN()}})), "{}");
    EXPECT_EQ(studioAIJSONReply(json::object()).at("isError"), false);

    FakeStudioAIHost host;
    // Without a frame rate set, 1.2 gets two decimals and 12.34 only one.
    EXPECT_EQ(studioAITimeText(host, 1.2), "1.20 s");
    EXPECT_EQ(studioAITimeText(host, 12.34), "12.3 s");
    // With a rate, the part after the whole seconds is counted in frames: 0.5 s × 24 = 12, hence
    // 1:12f.
    host.rate = 24;
    EXPECT_EQ(studioAITimeText(host, 1.5), "1:12f");
}

} // namespace
} // namespace zav
