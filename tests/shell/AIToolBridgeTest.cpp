/*
 * Checks the bridge that lets an outside AI call Studio's tools: when calls are refused, when the
 * sound is saved for undo, what the panel shows and when windows and pages change. Most tests open
 * a life with the fixture's fake studio and panel, send tool calls through call(), and read what
 * the fakes recorded. The changed flag and nextResult steer what the fake studio reports, and
 * whileRunning runs test code in the middle of a tool. The adapter test and the last one use an
 * in-memory host instead, so a checkpoint is really taken and put back.
 */
#include "ShellLifeFixture.h"
#include "ai/StudioAIFrames.h"
#include "ai/StudioAIQuestionTools.h"
#include "ai/helpers/FakeStudioAIHost.h"
#include "platform/ManualMainQueue.h"
#include "shell/StudioAIAdapter.h"

namespace zav {
namespace {

using testing::ShellLifeFixture;

class AIToolBridgeTest : public ShellLifeFixture {
protected:
    nlohmann::json call(WorkspaceLife& life, const std::string& name,
                        nlohmann::json arguments = nlohmann::json::object()) {
        // Starts the call as a job and turns the queue until it is done, since the result can be
        // read only then. Code in whileRunning therefore runs inside this method, before it
        // returns.
        Job<nlohmann::json> job = spawn(queue, life.ai.handleAIToolCall(name, std::move(arguments)));
        EXPECT_TRUE(queue.runUntil([&job] { return job.isDone(); }));
        return job.result();
    }
};

TEST_F(AIToolBridgeTest, withStudioOffEveryCallIsRefusedAndNothingChanges) {
    WorkspaceLife& life = openLife({{"native:setup-version", 2}, {"native:studio-beta-enabled", false}});
    for (const char* tool : {"_hello", "add_layer", "get_project"}) {
        const nlohmann::json result = call(life, tool);
        EXPECT_EQ(
            result,
            studioMCPToolResult(
                "Studio is turned off in ZAV Vorlek (Settings ▸ General). Ask the person to turn it on.",
                true));
    }
    // The refusal comes before any effect: Studio is not shown and no tool reaches it.
    EXPECT_EQ(controller->screen(), "explorer");
    EXPECT_TRUE(studio.ran.empty());
}

TEST_F(AIToolBridgeTest, withStudioOnButNoStudioPageTheAIIsAskedToOpenStudio) {
    studioPresent = false;
    WorkspaceLife& life = openLife();
    for (const char* tool : {"_hello", "add_block", "get_project"}) {
        EXPECT_EQ(call(life, tool), studioMCPToolResult("Open Studio in ZAV Vorlek, then try again.", true)) << tool;
    }
    // Even the greeting is refused, so the panel is not marked connected.
    EXPECT_TRUE(panel->connected.empty());
}

TEST(StudioAIAdapter, aFirstChangingCallWithNoSoundOpenIsTakenBackByUndoAIChanges) {
    testing::FakeStudioAIHost host;
    // No sound is open at the start, so taking the checkpoint has to make one first.
    host.isComposed = false;
    StudioAIAdapter adapter;
    adapter.setHost(host);
    adapter.ensureAICheckpoint();
    EXPECT_EQ(host.newSounds, 1);
    ManualMainQueue queue;
    // The block lands in the empty sound the checkpoint already holds. Had the call made a second
    // sound, undo would have had the wrong one to go back to.
    Job<nlohmann::json> job = spawn(queue, adapter.runAITool("add_block", {{"block_id", "tone"}, {"at", 0}}));
    ASSERT_TRUE(queue.runUntil([&job] { return job.isDone(); }));
    EXPECT_EQ(job.result()["isError"], false);
    EXPECT_EQ(host.newSounds, 1) << "the call works on the sound its checkpoint holds";
    ASSERT_EQ(host.open.layers.size(), 1u);
    EXPECT_TRUE(adapter.aiChangedSound());
    // Goes back to the checkpoint, which is the new, empty sound and not the state without a
    // sound.
    adapter.revertAIChanges();
    EXPECT_TRUE(host.open.layers.empty());
    EXPECT_EQ(host.open.name, "Untitled");
}

TEST_F(AIToolBridgeTest, theGreetingNamesTheClientAndShowsStudio) {
    WorkspaceLife& life = openLife();
    // The bell character is removed from the client's name before it reaches the panel.
    EXPECT_EQ(call(life, "_hello", {{"client", "Claude\x07 Desktop"}}), studioMCPToolResult("Hello.", false));
    EXPECT_EQ(controller->screen(), "studio");
    // A name that is not text still connects the client, but without a name.
    EXPECT_EQ(call(life, "_hello", {{"client", 42}}), studioMCPToolResult("Hello.", false));
    EXPECT_EQ(panel->connected, (std::vector<std::optional<std::string>>{"Claude Desktop", std::nullopt}));
    // A greeting is no work: it leaves no activity line and no running count.
    EXPECT_EQ(panel->working, 0);
    EXPECT_TRUE(panel->lines.empty());
}

TEST_F(AIToolBridgeTest, readOnlyToolsTakeNoCheckpointAndWriteTheirLines) {
    WorkspaceLife& life = openLife();
    // Takes the names from the program's own list, so a tool added there is tested here as well,
    // and the expected lines below must then follow it.
    for (const std::string& tool : readOnlyAITools()) {
        call(life, tool, {{"query", std::string(80, 'q')}});
    }
    EXPECT_EQ(studio.checkpoints, 0);
    std::vector<std::string> texts;
    for (const auto& line : panel->lines) {
        texts.push_back(line.text);
        EXPECT_TRUE(line.succeeded);
    }
    // The query of 80 letters is shortened to 60 for the line.
    const std::string searched = "Searched your library for “" + std::string(60, 'q') + "”.";
    EXPECT_EQ(texts, (std::vector<std::string>{searched, searched, "Listened to a sound.", "Checked the mix.",
                                               "Watched the video."}));
    // This tool is not on the read-only list, so the checkpoint is taken.
    call(life, "set_volume");
    EXPECT_EQ(studio.checkpoints, 1);
    EXPECT_EQ(panel->lines.back().text, "Done.");
}

TEST_F(AIToolBridgeTest, activityLinesFollowTheResult) {
    struct Case {
        std::string tool;
        nlohmann::json arguments;
        nlohmann::json result;
        // No value means that the call writes no line at all.
        std::optional<AIActivityLine> line;
    };
    // A well-formed UUID; the cases also try an id that is not one.
    const std::string id = "0F8FAD5B-D9CB-469F-A165-70867728950E";
    // The layer id is taken when the tool makes a layer and the id is a UUID; set_pan names the
    // same id and gets none. A failed call hides its own text behind one fixed sentence. An empty
    // result falls back to the tool's name, a query that is no text is shown as empty, and a plan
    // writes no line.
    const std::vector<Case> cases = {
        {"add_layer",
         {},
         studioMCPToolResult("Added a whoosh. Layer id: " + id, false),
         AIActivityLine{"Added a whoosh. Layer id: " + id, id, true}},
        {"duplicate_layer",
         {},
         studioMCPToolResult("Copied. Layer id: not-a-uuid", false),
         AIActivityLine{"Copied. Layer id: not-a-uuid", std::nullopt, true}},
        {"set_pan",
         {},
         studioMCPToolResult("Panned. Layer id: " + id, false),
         AIActivityLine{"Panned. Layer id: " + id, std::nullopt, true}},
        {"add_layer",
         {},
         studioMCPToolResult("No such block.", true),
         AIActivityLine{"A step didn't work; your AI was told why.", std::nullopt, false}},
        {"get_project",
         {},
         studioMCPToolResult("{}", true),
         AIActivityLine{"A step didn't work; your AI was told why.", std::nullopt, false}},
        {"set_tempo",
         {},
         nlohmann::json{{"content", nlohmann::json::array()}, {"isError", false}},
         AIActivityLine{"set_tempo", std::nullopt, true}},
        {"search_library",
         {{"query", 7}},
         studioMCPToolResult("ok", false),
         AIActivityLine{"Searched your library for “”.", std::nullopt, true}},
        {"show_plan", {}, studioMCPToolResult("plan", false), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(aiActivityLine(c.tool, c.arguments, c.result), c.line) << c.tool;
    }
}

TEST_F(AIToolBridgeTest, thePersonsMessagesReachTheAIAsOneMoreTextAndTheDecisionFollowsTheSound) {
    WorkspaceLife& life = openLife();
    // Makes the fake studio report that the sound differs from its checkpoint, which is what
    // brings up the decision row.
    studio.changed = true;
    panel->outbox = {"a", "b"};
    nlohmann::json result = call(life, "add_layer");
    ASSERT_EQ(result["content"].size(), 2u);
    // The tool's own text stays first; the waiting messages follow together in one extra text, in
    // the order they were written.
    EXPECT_EQ(result["content"][1],
              (nlohmann::json{{"type", "text"}, {"text", "The person wrote to you in Studio: “a” “b”"}}));
    EXPECT_TRUE(panel->hasChanges);
    EXPECT_TRUE(panel->decisionVisible);
    EXPECT_EQ(panel->idleRestarts, 1);
    // A result of another shape keeps its form; the messages are taken all the same.
    panel->outbox = {"c"};
    // There is no list to append to, so the result passes through unchanged, yet the outbox is
    // emptied.
    studio.nextResult = {{"content", "text"}, {"isError", false}};
    result = call(life, "add_layer");
    EXPECT_EQ(result["content"], "text");
    EXPECT_TRUE(panel->outbox.empty());

    std::vector<std::string> removed;
    // Replaces the deletion of frames, so the test sees which sound's frames would go without
    // touching the disk.
    life.ai.removeAIFrames = [&](const std::string& mix) { removed.push_back(mix); };
    // Keeping drops the checkpoint and the sound's frames, and the decision row goes with them.
    life.ai.keepAIChanges();
    EXPECT_EQ(studio.clears, 1);
    EXPECT_EQ(removed, std::vector<std::string>{"mix-1"});
    EXPECT_FALSE(panel->decisionVisible);
    life.ai.undoAIChanges();
    EXPECT_EQ(studio.reverts, 1);
    // Two clients are still there, so the panel stays connected; it disconnects when the count
    // reaches zero.
    life.ai.aiClientsChanged(2);
    EXPECT_EQ(panel->disconnects, 0);
    life.ai.aiClientsChanged(0);
    EXPECT_EQ(panel->disconnects, 1);
}

// What the person is to see comes forward: a plan, a step or a question brings the editor before the
// tool runs; a call that changed the sound brings it after; reading calls leave the page in front as it is.
TEST_F(AIToolBridgeTest, theEditorComesForwardForWhatThePersonIsToSeeAndForTheAIsChanges) {
    WorkspaceLife& life = openLife();
    // Copies the counter while the tool runs, which separates what was brought forward before from
    // what came after. The -1 would show in the first case if the tool had not run.
    int shownWhileRunning = -1;
    studio.whileRunning = [&] { shownWhileRunning = studio.editorShown; };
    struct Case {
        const char* tool;
        bool changed;    // the open sound differs from its checkpoint after the call
        int before;      // times the editor was brought forward before the tool ran
        int after;       // and in all, after it
    };
    // A changed sound brings the editor forward after add_block and play, but not after
    // get_project or check_mix; set_layer without a change leaves it alone too.
    for (const Case& c : {Case{"ask_user", false, 1, 1}, Case{"show_plan", false, 1, 1}, Case{"step", false, 1, 1},
                          Case{"get_project", false, 0, 0}, Case{"get_project", true, 0, 0},
                          Case{"check_mix", true, 0, 0}, Case{"add_block", true, 0, 1},
                          Case{"set_layer", false, 0, 0}, Case{"play", true, 0, 1}}) {
        SCOPED_TRACE(std::string(c.tool) + (c.changed ? " changed" : " unchanged"));
        // All cases share one life, so the count starts over for each.
        studio.editorShown = 0;
        studio.changed = c.changed;
        call(life, c.tool);
        EXPECT_EQ(shownWhileRunning, c.before);
        EXPECT_EQ(studio.editorShown, c.after);
        EXPECT_EQ(controller->screen(), "studio");
    }
}

// A question left unanswered is told to be still on the person's screen: the window brings it back there
// if the person went elsewhere while it waited; an answered one leaves the window where it is.
TEST_F(AIToolBridgeTest, anUnansweredQuestionIsOnScreenWhenTheAIIsToldItIs) {
    WorkspaceLife& life = openLife();
    // Plays a person who leaves for the explorer while the question waits.
    studio.whileRunning = [&] { controller->showScreen(QStringLiteral("explorer")); };
    studio.nextResult = studioMCPToolResult(kAIStillDeciding, false);
    call(life, "ask_user", {{"question", "Left or right?"}});
    EXPECT_EQ(controller->screen(), "studio");
    EXPECT_EQ(studio.editorShown, 2) << "before the question and after its wait";
    studio.editorShown = 0;
    // With a real answer nothing brings Studio back, so the person stays in the explorer and the
    // editor was shown just once, before the question.
    studio.nextResult = studioMCPToolResult("The person answered: Left", false);
    call(life, "ask_user", {{"question", "Left or right?"}});
    EXPECT_EQ(controller->screen(), "explorer");
    EXPECT_EQ(studio.editorShown, 1);
}

// A relay that outlived a restart of the program does not greet it again: its first call marks the panel
// connected (once), so that what the person types is kept for the AI.
TEST_F(AIToolBridgeTest, aFirstCallWithoutGreetingMarksThePanelConnectedOnce) {
    WorkspaceLife& life = openLife();
    ASSERT_FALSE(panel->isConnected());
    call(life, "get_project");
    // Without a greeting the client's name is not known, so none is recorded.
    EXPECT_EQ(panel->connected, (std::vector<std::optional<std::string>>{std::nullopt}));
    call(life, "add_block");
    EXPECT_EQ(panel->connected.size(), 1u) << "already connected";
    // After the last client has gone the greeting connects the panel again, and the call after it
    // adds no further entry.
    life.ai.aiClientsChanged(0);
    call(life, "_hello", {{"client", "Claude"}});
    call(life, "get_project");
    EXPECT_EQ(panel->connected, (std::vector<std::optional<std::string>>{std::nullopt, "Claude"}));
}

// The decision row follows the open sound: opening a sound asks again whether it has AI changes to take
// back, and Undo AI Changes answers whether it put anything back.
TEST_F(AIToolBridgeTest, theDecisionRowFollowsTheSoundOpenedAndUndoSaysWhetherItPutTheSoundBack) {
    WorkspaceLife& life = openLife();
    // The callback is set by the first tool call, so it must not be called before then.
    EXPECT_FALSE(studio.onOpened) << "nothing is watched before the AI's first call";
    studio.changed = true;
    call(life, "add_block");
    ASSERT_TRUE(panel->decisionVisible);
    ASSERT_TRUE(studio.onOpened);
    // Changing the flag and calling onOpened stands in for opening a sound; the row takes its new
    // state from the flag at that moment.
    studio.changed = false; // another sound opened
    studio.onOpened();
    EXPECT_FALSE(panel->decisionVisible);
    EXPECT_FALSE(panel->hasChanges);
    studio.changed = true; // the AI's sound again, its checkpoint kept
    studio.onOpened();
    EXPECT_TRUE(panel->decisionVisible);
    EXPECT_TRUE(panel->hasChanges);
    // The first undo has something to put back and answers true; the second finds nothing and
    // answers false.
    EXPECT_TRUE(life.ai.undoAIChanges());
    EXPECT_FALSE(panel->decisionVisible);
    EXPECT_FALSE(life.ai.undoAIChanges()) << "nothing left to put back";
    // The callback can still arrive when no Studio is present; the row then stays hidden.
    studioPresent = false;
    studio.onOpened();
    EXPECT_FALSE(panel->decisionVisible);
}

TEST_F(AIToolBridgeTest, theStudioPageIsRebuiltAfterItsTabClosedUnlessStudioShows) {
    WorkspaceLife& life = openLife();
    int rebuilds = 0;
    life.ai.rebuildStudioPage = [&] { ++rebuilds; };
    controller->showScreen("studio");
    // Studio is the screen in front, so its page must not be replaced under the person.
    life.ai.recycleStudioPage();
    EXPECT_EQ(rebuilds, 0);
    controller->showScreen("explorer");
    life.ai.recycleStudioPage();
    EXPECT_EQ(rebuilds, 1);
    // The memory is returned after a delay, not with the rebuild itself. The count of one in the
    // end also shows that the skipped request above added none.
    EXPECT_EQ(life.ai.memoryReturns(), 0);
    queue.advance(0.6);
    EXPECT_EQ(life.ai.memoryReturns(), 1);
}

TEST_F(AIToolBridgeTest, aStudioTabClosedWhileAToolRunsRebuildsThePageOnlyAfterTheCall) {
    WorkspaceLife& life = openLife();
    int rebuilds = 0;
    life.ai.rebuildStudioPage = [&] { ++rebuilds; };
    int rebuildsDuringCall = -1;
    // Leaves Studio and asks for a new page while the tool is still at work; the count is copied
    // at once to show that the request was put off.
    studio.whileRunning = [&] {
        controller->showScreen("explorer");
        life.ai.recycleStudioPage();
        rebuildsDuringCall = rebuilds;
    };
    EXPECT_EQ(call(life, "ask_user")["isError"], false);
    EXPECT_EQ(rebuildsDuringCall, 0) << "the page the call works on stays";
    EXPECT_EQ(rebuilds, 1) << "and is made anew once the call ended";
}

TEST_F(AIToolBridgeTest, closingStudiosLastTabMakesItsPageAnew) {
    openLife();
    controller->showScreen("studio");
    ASSERT_GE(controller->tabs().size(), 1u);
    // Studio keeps its own tab while the new one moves to the explorer, so closing Studio's tab
    // later leaves a tab open.
    controller->newTab();
    controller->showScreen("explorer");
    const WorkspacePage* before = controller->page("studio");
    int studioTab = -1;
    // Looks the tab up by its screen, so the test does not depend on where a new tab is placed.
    for (int i = 0; i < static_cast<int>(controller->tabs().size()); ++i) {
        if (controller->tabs()[static_cast<std::size_t>(i)].screen == QStringLiteral("studio")) {
            studioTab = i;
        }
    }
    ASSERT_GE(studioTab, 0);
    controller->closeTab(studioTab);
    // A different page shows that the old one was replaced, and the next check that the
    // replacement was made at once.
    EXPECT_NE(controller->page("studio"), before);
    EXPECT_NE(controller->page("studio"), nullptr);
}

} // namespace
} // namespace zav

namespace zav {
namespace {

// A Studio page whose session is the in-memory AI host.
class HostingStudioPage final : public StudioPage {
public:
    // The page borrows the host, so the host has to live as long as the page is used.
    explicit HostingStudioPage(testing::FakeStudioAIHost& host)
        : host_(host) {}
    QWidget& view() override { return view_; }
    bool isViewLoaded() const override { return true; }
    void studioDidHide() override {}
    void studioDidShow() override {}
    bool handleKeyDown(QKeyEvent&) override { return false; }
    void leaveStudio() override {}
    // This is the way from the page to its session: the bridge uses it when no studio was given.
    StudioAIHost* aiHost() override { return &host_; }

private:
    testing::FakeStudioAIHost& host_;
    QWidget view_;
};

TEST_F(AIToolBridgeTest, withoutAGivenStudioTheBridgeWorksOnTheStudioPagesSession) {
    testing::FakeStudioAIHost host;
    // Set before open(), so that the Studio page is built by this factory.
    adjustServices = [&host](ApplicationServices& services) {
        services.pages.studio = [&host](NativeLibraryModel&) { return std::make_unique<HostingStudioPage>(host); };
    };
    open({{"native:setup-version", 2}});
    environment = makeEnvironment();
    // Clearing it makes the bridge turn to the page's session; it must happen before the life is
    // built from this environment.
    environment.studioAI = nullptr;
    life = std::make_unique<WorkspaceLife>(*controller, environment);

    // The name is unknown, but a checkpoint is taken all the same, because every name outside the
    // read-only list gets one before it is tried.
    EXPECT_EQ(call(*life, "no_such_tool"), studioMCPToolResult("Unknown tool no_such_tool.", true));
    EXPECT_TRUE(host.checkpoint) << "only the read-only tools go without a checkpoint";
    // Without steps the plan is refused, and the error text tells the AI what to send.
    EXPECT_EQ(call(*life, "show_plan"), studioMCPToolResult("Give the steps, in order (up to 12).", true));
    EXPECT_EQ(call(*life, "get_project").at("isError"), false) << "the page's sound is read";

    // A changing call keeps the sound before it; Undo puts it back through the session.
    host.checkpoint.reset();
    // With the old checkpoint cleared above, this call has to take a new one, which belongs to the
    // sound now open.
    call(*life, "add_block", {{"kind", "whoosh"}});
    ASSERT_TRUE(host.checkpoint);
    EXPECT_EQ(host.checkpoint->id, host.mix().id);
    // Changes the open sound behind the bridge's back. Undo brings back the tempo of 120 held in
    // the checkpoint, which shows that the whole sound is restored and not just the added block.
    host.open.tempo = 90;
    life->ai.undoAIChanges();
    EXPECT_EQ(host.reverts, 1);
    EXPECT_EQ(host.mix().tempo, 120);

    // Keeping the changes ends the checkpoint and deletes the sound's frames.
    const auto frames = studioAIFrameRoot() / host.mix().id;
    // Makes the folder by hand so that there is something to delete; the bridge's own removal is
    // left in place here and must clear it from the disk.
    std::filesystem::create_directories(frames);
    life->ai.keepAIChanges();
    EXPECT_FALSE(host.checkpoint);
    EXPECT_FALSE(std::filesystem::exists(frames));
}

} // namespace
} // namespace zav
