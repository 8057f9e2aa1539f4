/*
 * Runs StudioSessionSend against a scripted editor and checks the WAV files written, what the
 * editor receives, what the library stores and which messages are shown. The fixture's service
 * callbacks lead to one shared SendTestEditor, to a scripted output host and to plain counters, so
 * a test can read every effect from its own members. Sends and comp reads are queued work: a test
 * sets the editor's answer or readings, makes the call, drains the harness and then looks. Render
 * state such as mixHit, compAnchors and renderTasks is often written by hand, so that the expected
 * numbers are known or a send is made to wait. The groups go from sending to reopening a sent
 * sound to fitting a sound to a comp.
 */
#include "StudioSessionTestSupport.h"
#include "studio/session/StudioOutputTestSupport.h"

#include "platform/Workspace.h"
#include "studio/session/StudioSentFiles.h"
#include "studio/session/StudioSessionSend.h"

#include <gtest/gtest.h>

#include <fstream>
#include <tuple>

namespace zav::studio_session_test {
namespace {

namespace fs = std::filesystem;

// What the fake editor was handed, and what it answers.
struct SendTestEditor {
    struct Sent {
        std::string target;
        fs::path file;
        std::optional<SpotAnchor> anchor;
    };
    std::vector<Sent> sent;
    // The message has no subject because the send puts the sound's name in front of it: for a
    // sound named Door the log reads "Door placed in “Main”".
    SpotResult answer{true, "placed in \u201CMain\u201D", false};
    std::vector<SpotCompReading> readings; // answered in turn; the last one again and again
    // Counts the reads and also picks the next reading. A test that replaces readings after a read
    // sets this back to 0, so that the new list starts at its front.
    int reads = 0;
    bool running = true;
};

// The parameters are taken by value because a coroutine copies them into its frame. References
// could dangle once the lambda that called it has returned.
Task<SpotResult> sendTestEditorSend(std::shared_ptr<SendTestEditor> editor, SpotTarget target, fs::path file,
                          std::optional<SpotAnchor> anchor) {
    editor->sent.push_back({target.id, std::move(file), std::move(anchor)});
    co_return editor->answer;
}

Task<SpotCompReading> sendTestCompRead(std::shared_ptr<SendTestEditor> editor) {
    // Holds the index at the last entry: with two readings, reads 0, 1, 2 give entries 0, 1, 1. At
    // least one reading must be set before a read, because size() - 1 wraps round on an empty
    // list.
    const std::size_t index = std::min<std::size_t>(static_cast<std::size_t>(editor->reads), editor->readings.size() - 1);
    ++editor->reads;
    co_return editor->readings[index];
}

// Channels, rate and bits of a plain WAV file's header; zeros when it has none.
std::tuple<int, int, int> sentWavFormat(const fs::path& file) {
    // A file that is missing or shorter than 44 bytes fails the read below and gives the zeros, so
    // a failed write shows up as a wrong format and not as an exception.
    std::ifstream in(file, std::ios::binary);
    std::string bytes(44, '\0');
    if (!in.read(bytes.data(), 44)) {
        return {0, 0, 0};
    }
    // Goes through unsigned char because a byte of 0x80 or more would turn negative where char is
    // signed, and the OR below would then spread its sign bits.
    const auto at = [&bytes](std::size_t i) { return static_cast<int>(static_cast<unsigned char>(bytes[i])); };
    // The fields are little-endian, lowest byte first. A rate of 48000 is stored as 0x80 0xBB 0 0,
    // which gives 128 + 187 * 256 = 48000.
    return {at(22) | at(23) << 8, at(24) | at(25) << 8 | at(26) << 16 | at(27) << 24, at(34) | at(35) << 8};
}

// The body returns at once. What the tests use is the spawned task's place in renderTasks, where
// it stands for a layer still rendering until the test clears the map.
Task<void> sendTestNeverDone() {
    co_return;
}

class StudioSessionSendTest : public ::testing::Test {
protected:
    StudioSessionSendTest() {
        harness.session.realDrafts = true;
        StudioSessionSend::Services services;
        services.sendsDirectory = sends;
        services.host = host;
        // The callbacks that use the editor capture their own shared_ptr to it, so a send or read
        // still queued keeps the editor alive whatever happens to the fixture.
        services.editorSender = [editor = editor](SpotTarget target, fs::path file, std::optional<SpotAnchor> anchor) {
            return sendTestEditorSend(editor, std::move(target), std::move(file), std::move(anchor));
        };
        services.compReader = [editor = editor](SpotTarget) { return sendTestCompRead(editor); };
        services.afterEffectsRunning = [editor = editor] { return editor->running; };
        // This callback and the next capture the fixture itself and write to its members, so they
        // must not be called once the fixture is gone.
        services.open = [this](const StudioMix& mix) { opened.push_back(mix.id); };
        services.showTemplates = [this] { ++templatesShown; };
        send = std::make_unique<StudioSessionSend>(harness.session, harness.queue, harness.background,
                                                   std::move(services));
    }
    ~StudioSessionSendTest() override {
        // The send object goes first and the queue is drained after it, so work it left behind
        // runs out while the harness, the host and the lists still exist.
        send.reset();
        harness.drain();
    }

    // A sound of short layers named `name`, opened in the session and mixed.
    StudioMix openSound(const std::string& name, std::size_t layers = 2) {
        StudioMix mix = soundOfLayers(layers, 0.3);
        mix.name = name;
        harness.session.openMix(mix, false);
        harness.drain();
        // Hands back the session's own mix after the drain, not the local one, so tests compare
        // against what the session really holds, including its id.
        return harness.session.mix();
    }
    // at() throws when nothing is stored under the key, so this is for use after a send that has
    // written its record.
    const nlohmann::json& record() const { return harness.library.values.at(kStudioSentFilesKey); }
    std::string lastMessage() const {
        return harness.activity.log().empty() ? std::string() : harness.activity.log().back().message;
    }
    // The record of sent files is keyed by the sound's id in capitals, while StudioMix::id may
    // hold small letters.
    static std::string upper(std::string id) {
        for (char& c : id) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        return id;
    }

    // Comes before sends, whose initializer needs the harness's temporary folder, and before send,
    // which works on its session. Members are built in this order and destroyed in reverse.
    SessionHarness harness;
    fs::path sends = harness.folder.path() / "Studio Sends";
    std::shared_ptr<testing::ScriptedOutputHost> host = std::make_shared<testing::ScriptedOutputHost>();
    std::shared_ptr<SendTestEditor> editor = std::make_shared<SendTestEditor>();
    std::vector<std::string> opened;
    int templatesShown = 0;
    std::unique_ptr<StudioSessionSend> send;
};

// ---- Sending

TEST_F(StudioSessionSendTest, aSoundWithNothingAudibleBeepsAndSendsNothing) {
    StudioMix mix = openSound("Door", 2);
    for (StudioLayer& layer : mix.layers) {
        layer.muted = true;
    }
    harness.session.replaceMix(mix);
    send->sendSound();
    harness.drain();
    EXPECT_EQ(host->beeps, 1);
    EXPECT_TRUE(editor->sent.empty());
    // The refusal comes before the target is remembered and before the folder is made, so a send
    // with nothing to hear leaves no trace but the beep.
    EXPECT_FALSE(harness.library.values.contains(StudioSessionSend::kSendTargetKey));
    EXPECT_FALSE(fs::exists(sends));

    // One layer heard is enough.
    mix.layers[1].muted = false;
    harness.session.replaceMix(mix);
    send->sendSound();
    harness.drain();
    EXPECT_EQ(host->beeps, 1);
    EXPECT_EQ(editor->sent.size(), 1u);
}

// A file belongs to the sound's id and not to its name. That is why a renamed sound still writes
// Door.wav: a layer already placed in the editor keeps pointing at the same path.
TEST_F(StudioSessionSendTest, sendingTwiceRewritesOneFileAndTellsTheEditorToUpdateIt) {
    const StudioMix door = openSound("Door");
    send->sendSound();
    harness.drain();
    ASSERT_EQ(editor->sent.size(), 1u);
    const fs::path file = sends / "Door.wav";
    EXPECT_EQ(editor->sent[0].file, file);
    EXPECT_EQ(editor->sent[0].target, "after-effects");
    EXPECT_EQ(sentWavFormat(file), std::make_tuple(2, 48000, 24));
    EXPECT_EQ(lastMessage(), "Door placed in \u201CMain\u201D");
    EXPECT_EQ(harness.library.values.at(StudioSessionSend::kSendTargetKey), "after-effects");

    // Renamed, and sent again: the same file, one record entry.
    StudioMix renamed = harness.session.mix();
    renamed.name = "Slam";
    harness.session.replaceMix(renamed);
    send->sendSound();
    harness.drain();
    ASSERT_EQ(editor->sent.size(), 2u);
    EXPECT_EQ(editor->sent[1].file, file);
    EXPECT_EQ(record(), (nlohmann::json{{upper(door.id), "Door.wav"}}));

    // Two more sounds named Door, with a foreign Door 2.wav in the folder.
    std::ofstream(sends / "Door 2.wav") << "not ours";
    openSound("Door");
    send->sendSound();
    harness.drain();
    openSound("Door");
    send->sendSound();
    harness.drain();
    ASSERT_EQ(editor->sent.size(), 4u);
    // Door.wav still belongs to the sound now called Slam, and Door 2.wav is on disk without being
    // in the record. The next free number is therefore 3, and the sound after that gets 4.
    EXPECT_EQ(editor->sent[2].file.filename(), "Door 3.wav");
    EXPECT_EQ(editor->sent[3].file.filename(), "Door 4.wav");
    // Three entries for three sounds: the second send of the first one added none, and the foreign
    // file is not taken into the record.
    EXPECT_EQ(record().size(), 3u);
}

// A stored choice is a preference that may be out of date, so an id that cannot be used falls back
// to After Effects and does not block the send.
TEST_F(StudioSessionSendTest, aStoredTargetThatTakesNoSoundsSendsToAfterEffects) {
    openSound("Door");
    for (const char* stored : {"premiere", "final-cut", "no-such-editor"}) {
        harness.library.values[StudioSessionSend::kSendTargetKey] = stored;
        EXPECT_EQ(send->sendTarget().id, "after-effects") << stored;
    }
    // A value of another type, here a number where an id is expected, must fall back in the same
    // way and not throw.
    harness.library.values[StudioSessionSend::kSendTargetKey] = 42;
    send->sendSound();
    harness.drain();
    ASSERT_EQ(editor->sent.size(), 1u);
    EXPECT_EQ(editor->sent[0].target, "after-effects");
}

TEST_F(StudioSessionSendTest, theAnchorCarriesTheFittedCompOnlyToAfterEffects) {
    const StudioMix mix = openSound("Door");
    harness.session.mutableRenderWork().mixHit = 0.25;
    // Never fitted: no comp, time 0, the hit as the lead.
    send->sendSound();
    harness.drain();
    ASSERT_EQ(editor->sent.size(), 1u);
    EXPECT_EQ(editor->sent[0].anchor, (SpotAnchor{std::nullopt, 0, 0.25, std::nullopt, 0}));

    // The stored anchor has 0 as its lead, yet 0.25 is sent: comp and time come from the last fit,
    // while the lead is the mix's hit at the moment of sending.
    harness.session.mutableRenderWork().compAnchors[mix.id] = SpotAnchor{std::string("Main"), 3.5, 0, 12, 0};
    harness.session.mutableRenderWork().mixHit = 0.25;
    send->sendSound();
    harness.drain();
    EXPECT_EQ(editor->sent.back().anchor, (SpotAnchor{std::string("Main"), 3.5, 0.25, 12, 0}));

    harness.session.mutableRenderWork().mixHit = 0.25;
    // The mix still has its After Effects anchor stored, so this shows that it is left out for
    // another editor: the target gets the same bare anchor as a sound that was never fitted.
    send->sendSound(SpotTarget::premiere());
    harness.drain();
    EXPECT_EQ(editor->sent.back().target, "premiere");
    EXPECT_EQ(editor->sent.back().anchor, (SpotAnchor{std::nullopt, 0, 0.25, std::nullopt, 0}));
    // A target passed to sendSound becomes the remembered one, just like the default choice in the
    // tests above.
    EXPECT_EQ(harness.library.values.at(StudioSessionSend::kSendTargetKey), "premiere");
}

TEST_F(StudioSessionSendTest, aSendWaitsForRendersAndGivesUpWhenStudioMovesOnOrTheyTakeTooLong) {
    openSound("Door");
    harness.session.mutableRenderWork().renderTasks["x"] = spawn(harness.background, sendTestNeverDone());
    send->sendSound();
    // The queue is stepped by hand from here, because the test has to look at the send while it is
    // still waiting.
    harness.queue.runPending();
    harness.queue.advance(1);
    EXPECT_TRUE(editor->sent.empty());
    openSound("Window");
    // Opening Window and raising the session number together stand for Studio moving on during the
    // wait. The waiting send finds out when the clock next advances and gives up.
    harness.session.mutableRenderWork().session += 1;
    harness.queue.advance(0.1);
    // The message names Door although Window is now open: the send speaks of the sound it was
    // asked for, not of the current one.
    EXPECT_EQ(lastMessage(), "Not sent: Studio moved on before Door was ready. Send it again.");
    EXPECT_TRUE(harness.activity.log().back().outcome == NativeActivityCenter::LogEntry::Outcome::failed);

    harness.session.mutableRenderWork().renderTasks["x"] = spawn(harness.background, sendTestNeverDone());
    send->sendSound();
    harness.queue.runPending();
    // At 59 the send is still waiting and the old message stands. Two more make 61 and it has
    // given up, so the limit lies between the two.
    harness.queue.advance(59);
    EXPECT_EQ(lastMessage(), "Not sent: Studio moved on before Door was ready. Send it again.");
    harness.queue.advance(2);
    EXPECT_EQ(lastMessage(), "Not sent: Window is still being prepared. Send it again in a moment.");
    EXPECT_TRUE(editor->sent.empty());
    harness.session.mutableRenderWork().renderTasks.clear();
}

TEST_F(StudioSessionSendTest, theEditorsRefusalIsTheMessageAndAFolderThatCannotBeMadeIsShown) {
    openSound("Door");
    editor->answer = SpotResult::failure(SpotTarget::afterEffects().notRunning);
    send->sendSound();
    harness.drain();
    EXPECT_EQ(lastMessage(), SpotTarget::afterEffects().notRunning);
    EXPECT_TRUE(fs::exists(sends / "Door.wav")); // the written file stays

    // A file where the folder should be.
    fs::remove_all(sends);
    // With a plain file holding the folder's name, the directory cannot be created, whatever
    // rights the test runs with.
    std::ofstream(sends) << "in the way";
    send->sendSound();
    harness.drain();
    EXPECT_EQ(host->errors.size(), 1u);
    // The one entry is from the refused send above. The second send ended at the folder and did
    // not reach the editor.
    EXPECT_EQ(editor->sent.size(), 1u);
}

TEST_F(StudioSessionSendTest, theDefaultSenderSaysWhenTheEditorIsNotRunningOrNotAvailable) {
    auto workspace = std::make_shared<FakeWorkspace>();
    const auto sender = StudioSessionSend::defaultEditorSender(workspace, harness.queue, harness.background);
    const auto answer = [&](const SpotTarget& target) {
        // The job is read after the drain because its result is there only once the coroutine has
        // run to its end on the queue.
        auto job = spawn(harness.queue, sender(target, sends / "Door.wav", std::nullopt));
        harness.drain();
        return job.result();
    };
    EXPECT_EQ(answer(SpotTarget::afterEffects()).message, SpotTarget::afterEffects().notRunning);
    // Premiere's own reason wins even though no application is listed at all, so this target does
    // not answer that it is not running.
    EXPECT_EQ(answer(SpotTarget::premiere()).message, *SpotTarget::premiere().unavailable);
    // With an entry of that name listed under a prohibited activation policy, the answer changes
    // from not running to not available.
    workspace->applications.push_back({"Adobe After Effects 2026", std::nullopt, 7, ActivationPolicy::prohibited, false, std::nullopt});
    EXPECT_EQ(answer(SpotTarget::afterEffects()).message, "After Effects is not available");

    const auto reader = StudioSessionSend::defaultCompReader(std::make_shared<FakeWorkspace>(), harness.queue,
                                                             harness.background);
    auto job = spawn(harness.queue, reader(SpotTarget::afterEffects()));
    harness.drain();
    const SpotCompReading reading = job.result();
    // A reading holds either a comp or a SpotResult that says why there is none, so callers must
    // check which one they have before using it.
    ASSERT_TRUE(std::holds_alternative<SpotResult>(reading));
    EXPECT_EQ(std::get<SpotResult>(reading).message, SpotTarget::afterEffects().notRunning);
}

// ---- Reopening

TEST_F(StudioSessionSendTest, aLayerSentFromStudioReopensItsSoundFromEitherFolder) {
    const StudioMix door = openSound("Door");
    send->sendSound();
    harness.drain();
    // The sound has to be among the stored drafts before another is opened, because reopening
    // looks it up there by the id in the record.
    harness.session.storeDraft();
    openSound("Other");

    const auto reopened = send->reopenSentSound((sends / "Door.wav").string());
    EXPECT_TRUE(reopened.opened);
    EXPECT_EQ(reopened.message, "\u201CDoor\u201D is open. Press Ctrl+Return to update it in After Effects");
    EXPECT_EQ(opened, (std::vector<std::string>{door.id}));
    // This path is outside the test's own sends folder, so the match rests on the folder's name
    // and the file's name. The next check has the right file name in an ordinary folder and is
    // turned down.
    EXPECT_TRUE(send->reopenSentSound("/Volumes/Job/ZAV Vorlek Sounds/Door.wav").opened);

    EXPECT_EQ(send->reopenSentSound("/home/me/Desktop/Door.wav").message, StudioSessionSend::kNotSentFromStudio);
    EXPECT_EQ(send->reopenSentSound(std::nullopt).message, StudioSessionSend::kSelectLayerFirst);
    EXPECT_EQ(send->reopenSentSound("").message, StudioSessionSend::kSelectLayerFirst);

    // Deleted from the stored sounds: its entry stays but there is nothing to reopen.
    harness.session.writeDrafts({});
    EXPECT_EQ(send->reopenSentSound((sends / "Door.wav").string()).message, StudioSessionSend::kNotSentFromStudio);
    // Two for the two successful calls above. None of the refusals reached the open callback.
    EXPECT_EQ(opened.size(), 2u);
}

TEST_F(StudioSessionSendTest, editSelectedLayerReadsTheCompAndReportsAsTheActivity) {
    editor->readings = {SpotResult::failure(SpotTarget::afterEffects().notRunning)};
    send->reopenSelectedLayer();
    harness.drain();
    EXPECT_EQ(postedNotices(harness.activity).back(), std::make_pair(SpotTarget::afterEffects().notRunning, true));

    // The read succeeds here but the comp has no selected layer, which ends in the same message as
    // reopenSentSound without a path.
    SpotComp noLayer = compNamed("Main");
    editor->readings = {noLayer};
    editor->reads = 0;
    send->reopenSelectedLayer();
    harness.drain();
    EXPECT_EQ(postedNotices(harness.activity).back(),
              std::make_pair(std::string(StudioSessionSend::kSelectLayerFirst), true));
    EXPECT_TRUE(opened.empty());
}

// ---- The comp

TEST_F(StudioSessionSendTest, matchingWithAfterEffectsClosedChangesNothing) {
    harness.session.realPlaceOnComp = true;
    const StudioMix before = openSound("Door");
    editor->readings = {SpotResult::failure(SpotTarget::afterEffects().notRunning)};
    send->matchComp();
    harness.drain();
    EXPECT_EQ(postedNotices(harness.activity).back(), std::make_pair(SpotTarget::afterEffects().notRunning, true));
    EXPECT_TRUE(harness.session.placedComps.empty());
    // The whole mix is compared, so a failed read may not leave even a marker or a changed length
    // behind.
    EXPECT_EQ(harness.session.mix(), before);
}

TEST_F(StudioSessionSendTest, matchingFitsTheSoundAsOneUndoStep) {
    harness.session.realPlaceOnComp = true;
    openSound("Door");
    SpotComp intro = compNamed("Intro");
    intro.fps = 25;
    intro.time = 2;
    intro.workDuration = 10;
    intro.markers = {3};
    intro.id = 4;
    editor->readings = {intro};
    send->matchComp();
    harness.drain();
    // Comp times become sound times by taking off the playhead at 2: the marker at 3 lands on 1,
    // and the end of the work area at 10 lands on 8 as a marker of its own.
    EXPECT_EQ(harness.session.mix().markers, (std::vector<double>{1, 8}));
    EXPECT_EQ(harness.session.document().unitsRate, 25.0);
    EXPECT_EQ(harness.session.renderWork().matchedComps.at(harness.session.mix().id), intro);
    EXPECT_EQ(harness.session.renderWork().compAnchors.at(harness.session.mix().id).time, 2);
    // The notice counts the comp's own marker and gives the end separately, so it says 1 marker
    // although the mix now has two.
    EXPECT_EQ(postedNotices(harness.activity).back(),
              std::make_pair(std::string("From \u201CIntro\u201D: 25 fps, ends at 8:00f, 1 marker"), false));
    // One undo takes away everything the fit put in. If markers and the rest were separate steps,
    // some would still be there.
    harness.session.undo();
    EXPECT_TRUE(harness.session.mix().markers.empty());
}

TEST_F(StudioSessionSendTest, aCompForTheNextSoundIsKeptAndTheTemplatesShown) {
    SpotComp nameless = compNamed("");
    editor->readings = {nameless};
    send->startFromComp();
    harness.drain();
    EXPECT_EQ(templatesShown, 1);
    ASSERT_TRUE(harness.session.renderWork().compForNext);
    // The comp is kept without a mix id because it is not yet tied to a sound.
    EXPECT_FALSE(harness.session.renderWork().compForNext->mixID);
    // An unnamed comp is called "the comp", so that the notice does not show an empty pair of
    // quotes.
    EXPECT_EQ(postedNotices(harness.activity).back().first,
              "Pick a sound for the comp: it opens fitted to it, with its markers and frame rate.");

    SpotComp keyed = compNamed("Intro");
    keyed.keyframe = 1;
    editor->readings = {keyed};
    editor->reads = 0;
    send->startFromComp();
    harness.drain();
    // A second read replaces the comp that was waiting; they do not queue up.
    EXPECT_EQ(harness.session.renderWork().compForNext->comp, keyed);
    EXPECT_EQ(postedNotices(harness.activity).back().first,
              "Pick a sound for \u201CIntro\u201D: it opens fitted to it, its hit on the selected keyframe.");
}

TEST_F(StudioSessionSendTest, comingBackRefitsOnlyWhenTheFollowedCompChanged) {
    harness.session.realPlaceOnComp = true;
    const StudioMix mix = openSound("Door");
    SpotComp followed = compNamed("Main");
    followed.fps = 25;
    followed.workDuration = 4;
    followed.markers = {1};
    editor->readings = {followed};
    send->matchComp();
    harness.drain();
    const std::size_t fits = harness.session.placedComps.size();
    ASSERT_EQ(fits, 1u);

    // Following off: the comp is sendTestNeverDone read.
    const int reads = editor->reads;
    send->refitCompOnActivation(true);
    harness.drain();
    EXPECT_EQ(editor->reads, reads);

    send->toggleFollowComp();
    EXPECT_TRUE(send->followsComp());
    struct Step {
        const char* story;
        std::function<void(SpotComp&)> change;
        bool refits;
    } steps[] = {
        {"the playhead moved", [](SpotComp& c) { c.time = 3; }, false},
        {"another comp is open", [](SpotComp& c) { c.name = "Other"; c.markers = {2}; }, false},
        {"a marker was added", [](SpotComp& c) { c.markers = {1, 2}; }, true},
        {"the work area changed", [](SpotComp& c) { c.markers = {1, 2}; c.workDuration = 6; }, true},
        {"another keyframe was selected", [](SpotComp& c) { c.markers = {1, 2}; c.workDuration = 6; c.keyframe = 2; }, true},
    };
    for (const Step& step : steps) {
        // Starts from the comp the session last matched, not from a fixed one. Later cases repeat
        // the earlier changes, so that each differs from the one before just in what its story
        // names.
        SpotComp now = harness.session.renderWork().matchedComps.at(mix.id);
        step.change(now);
        editor->readings = {now};
        editor->reads = 0;
        const std::size_t before = harness.session.placedComps.size();
        send->refitCompOnActivation(true);
        // following() is true between the call and the end of the queued read, so it tells that a
        // check is under way. followsComp() is the lasting on or off choice.
        EXPECT_TRUE(send->following()) << step.story;
        harness.drain();
        EXPECT_FALSE(send->following()) << step.story;
        EXPECT_EQ(editor->reads, 1) << step.story;
        EXPECT_EQ(harness.session.placedComps.size(), before + (step.refits ? 1 : 0)) << step.story;
        if (step.refits) {
            const std::string notice = postedNotices(harness.activity).back().first;
            EXPECT_EQ(notice.rfind("Fitted again to the changed comp. From \u201CMain\u201D: ", 0), 0u) << notice;
            EXPECT_TRUE(notice.ends_with(". Undo (Ctrl+Z) goes back.")) << notice;
            // The placement stays where it was: the followed comp's playhead.
            EXPECT_EQ(harness.session.placedComps.back().time, followed.time) << step.story;
        }
    }
    // The markers at 1 and 2 and the end of the work area at 6. Selecting a keyframe caused a
    // refit but added no marker.
    EXPECT_EQ(harness.session.mix().markers, (std::vector<double>{1, 2, 6}));

    // The editor hidden, or After Effects gone: nothing is read.
    editor->reads = 0;
    // Two separate conditions are tried: first the flag is false with After Effects running, then
    // the flag is true with After Effects closed.
    send->refitCompOnActivation(false);
    editor->running = false;
    send->refitCompOnActivation(true);
    harness.drain();
    EXPECT_EQ(editor->reads, 0);
}

TEST_F(StudioSessionSendTest, aCompReadWithTimesThatAreNotNumbersIsTheSameCompNextTime) {
    harness.session.realPlaceOnComp = true;
    openSound("Door");
    SpotComp odd = compNamed("Odd");
    odd.workStart = std::numeric_limits<double>::quiet_NaN();
    odd.markers = {std::numeric_limits<double>::quiet_NaN()};
    editor->readings = {odd};
    send->matchComp();
    harness.drain();
    send->toggleFollowComp();
    send->refitCompOnActivation(true);
    harness.drain();
    // NaN is not equal to itself, so a plain comparison would see a change at every activation and
    // fit again and again. The count stays at the one fit made by matchComp.
    EXPECT_EQ(harness.session.placedComps.size(), 1u);
}

TEST_F(StudioSessionSendTest, theMixHitIsNoneForASoundNeverMixedAndFreshWhileLayersRender) {
    // The mix is replaced without a drain, so nothing has been mixed yet and there is no hit to
    // report.
    harness.session.replaceMix(soundOfLayers(2, 0.3));
    EXPECT_FALSE(harness.session.currentMixHit());
    // A layer still rendering: the hit of a finished mix made now.
    harness.session.mutableRenderWork().renderTasks["x"] = spawn(harness.background, sendTestNeverDone());
    EXPECT_TRUE(harness.session.currentMixHit());
    harness.session.mutableRenderWork().renderTasks.clear();
}

} // namespace
} // namespace zav::studio_session_test
