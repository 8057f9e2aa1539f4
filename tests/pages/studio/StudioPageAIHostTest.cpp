#include "StudioPageFixture.h"
#include "TestSounds.h"

#include "ai/StudioAIExecutor.h"
#include "ai/StudioAIHost.h"
#include "composition/model/StudioTimeUnits.h"
#include "pages/studio/StudioTimelineWidgets.h"
#include "platform/AudioDevice.h"
#include "platform/NullAudioDevice.h"
#include "storage/app/NativeActivityCenter.h"
#include "studio/views/timeline/NativeStudioLane.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sndfile.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

// The AI's tools on the real Studio page: the page's host, its session's history and the library model.
namespace zav::testing {
namespace {

using nlohmann::json;

class StudioPageAIHostTest : public StudioPageFixture {
protected:
    StudioAIHost& host() {
        StudioAIHost* host = page->aiHost();
        EXPECT_NE(host, nullptr);
        return *host;
    }

    // One tool call to its end, renders and all; the bridge's checkpoint first for a changing tool.
    json call(const std::string& name, json arguments = json::object()) {
        const StudioAIToolEntry* tool = findStudioAITool(name);
        if (tool != nullptr && tool->changesSound) {
            ensureAICheckpoint(host());
        }
        Job<json> job = spawn(queue, runAITool(host(), name, std::move(arguments)));
        EXPECT_TRUE(queue.runUntil([&] {
            drain();
            return job.isDone();
        }));
        drain();
        test::runPostedEvents();
        return job.result();
    }
    static std::string text(const json& result) { return result.at("content").at(0).at("text"); }
    static bool failed(const json& result) { return result.at("isError").get<bool>(); }

    std::vector<std::string> laneIDs() const {
        std::vector<std::string> ids;
        for (const auto& lane : page->timeline().laneViews) {
            if (lane && !lane->isHidden()) {
                ids.push_back(lane->item().id);
            }
        }
        return ids;
    }
    std::vector<std::string> layerIDs() const {
        std::vector<std::string> ids;
        for (const StudioLayer& layer : page->session().mix().layers) {
            ids.push_back(layer.id);
        }
        return ids;
    }
};

// Until the page is first built, the first call, a reading one too, starts an empty sound with the next
// free untitled name and shows it in the editor; the calls after it work on that sound.
TEST_F(StudioPageAIHostTest, aPageNeverBuiltStartsTheNextUntitledSoundOnTheFirstCallAndKeepsItAfterwards) {
    NativeStudioController& studio = make();
    EXPECT_NE(studio.aiHost(), nullptr) << "before the page is even built";
    EXPECT_FALSE(host().composed());
    StudioMix kept;
    kept.name = "Untitled 1";
    StudioMix other = kept;
    other.name = "Untitled 2";
    studio.session().writeDrafts({kept, other});

    const json effects = call("list_effects");
    ASSERT_FALSE(failed(effects)) << text(effects);
    EXPECT_TRUE(studio.composed());
    EXPECT_TRUE(host().composed());
    EXPECT_FALSE(studio.editPage()->isHidden()) << "the editor shows the new sound";
    EXPECT_EQ(studio.session().mix().name, "Untitled 3");
    EXPECT_TRUE(studio.session().mix().layers.empty());
    EXPECT_EQ(studio.session().mix().compositionDuration, 30);
    const std::string started = studio.session().mix().id;

    const json added = call("add_block", {{"block_id", "tone"}, {"at", 0.5}});
    ASSERT_FALSE(failed(added)) << text(added);
    const std::string at = StudioTimeUnits::formatTime(true, page->session().document().unitsRate, 0.5);
    EXPECT_TRUE(text(added).starts_with("Added Tone at " + at + ". Layer id: ")) << text(added);
    EXPECT_EQ(studio.session().mix().id, started) << "the sound the first call started";
    ASSERT_EQ(studio.session().mix().layers.size(), 1u);
    EXPECT_EQ(laneIDs(), layerIDs()) << "the timeline shows the AI's layer";
    EXPECT_FALSE(studio.session().renderWork().renders.empty()) << "the layer was rendered";

    // A second call works on the same sound; one undo takes back that call only.
    ASSERT_FALSE(failed(call("add_block", {{"block_id", "tone"}, {"at", 1}})));
    ASSERT_EQ(layerIDs().size(), 2u);
    EXPECT_EQ(laneIDs(), layerIDs());
    ASSERT_TRUE(studio.canUndo());
    studio.undo();
    drain();
    test::runPostedEvents();
    EXPECT_EQ(layerIDs().size(), 1u);
    EXPECT_EQ(laneIDs(), layerIDs());
}

// Once the page is built every call works on the open sound, with the editor in front or the start page:
// reading and changing calls alike, and nothing new falls into the stored sounds.
TEST_F(StudioPageAIHostTest, aBuiltPageWorksOnTheOpenSoundWhicheverViewIsInFront) {
    struct Case {
        const char* name;
        bool opened;    // a sound was opened in the editor
        bool leftAfter; // and the person went back to the start page
    };
    const Case cases[] = {
        {"the editor in front", true, false},
        {"back on the start page", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reduceMotion = true;
        page.reset();
        window.reset();
        shown();
        ASSERT_TRUE(page->composed());
        if (c.opened) {
            openOneLayerSound();
        }
        if (c.leftAfter) {
            page->backToAllSounds();
            drain();
            test::runPostedEvents();
        }
        const bool editorInFront = c.opened && !c.leftAfter;
        ASSERT_EQ(page->editPage()->isHidden(), !editorInFront);
        EXPECT_TRUE(host().composed());
        const StudioMix open = page->session().mix();
        const auto storedIDs = [&] {
            std::set<std::string> ids;
            for (const auto& draft : page->session().storedDrafts()) {
                ids.insert(draft->id);
            }
            ids.insert(open.id);
            return ids;
        };
        const std::set<std::string> stored = storedIDs();

        for (const char* reading : {"list_effects", "get_project", "list_blocks"}) {
            ASSERT_FALSE(failed(call(reading))) << reading;
            EXPECT_EQ(page->session().mix(), open) << reading << " reads the open sound and changes nothing";
        }
        const json added = call("add_block", {{"block_id", "tone"}, {"at", 0.25}});
        ASSERT_FALSE(failed(added)) << text(added);
        EXPECT_EQ(page->session().mix().id, open.id);
        EXPECT_EQ(page->session().mix().name, open.name);
        EXPECT_EQ(page->session().mix().layers.size(), open.layers.size() + 1);
        EXPECT_EQ(page->editPage()->isHidden(), !editorInFront) << "the view in front stays";
        EXPECT_EQ(storedIDs(), stored) << "no new sound was started";
        ASSERT_TRUE(page->session().aiCheckpoint());
        EXPECT_EQ(*page->session().aiCheckpoint(), open) << "the checkpoint is the open sound";
    }
}

// A page built long before the first call, with nothing opened in its editor, holds only its placeholder:
// the first call, a reading one too, starts a new empty sound and shows it in the editor, and nothing
// lands on the placeholder. What decides is whether a sound was opened, never how long the page has stood.
TEST_F(StudioPageAIHostTest, aBuiltPageWithNothingOpenedStartsANewSoundForTheFirstCall) {
    for (const char* first : {"get_project", "add_block"}) {
        SCOPED_TRACE(first);
        reduceMotion = true;
        page.reset();
        window.reset();
        shown();
        ASSERT_TRUE(page->composed());
        queue.advance(5); // the person reads the start page; the AI thinks
        drain();
        const StudioMix placeholder = page->session().mix();
        ASSERT_FALSE(placeholder.layers.empty()) << "the page's placeholder has its default layer";
        EXPECT_FALSE(host().composed());

        const json result = call(first, {{"block_id", "tone"}, {"at", 0.5}});
        ASSERT_FALSE(failed(result)) << text(result);
        EXPECT_TRUE(host().composed());
        EXPECT_NE(page->session().mix().id, placeholder.id);
        EXPECT_TRUE(page->session().mix().name.starts_with("Untitled")) << page->session().mix().name;
        EXPECT_TRUE(page->editorInFront()) << "the editor shows the new sound";
        if (std::string(first) == "add_block") {
            ASSERT_EQ(layerIDs(), std::vector<std::string>{text(result).substr(text(result).size() - 36)})
                << "the sound holds the AI's layer only";
        } else {
            EXPECT_TRUE(layerIDs().empty());
        }
        // The next call works on the same sound.
        const std::string started = page->session().mix().id;
        ASSERT_FALSE(failed(call("add_block", {{"block_id", "tone"}, {"at", 1}})));
        EXPECT_EQ(page->session().mix().id, started);
    }
}

// The editor comes forward on the open sound when the start page is in front, and stays when it shows;
// every sound opened in the editor is announced to the AI side, by the person's opening or the AI's.
TEST_F(StudioPageAIHostTest, theEditorComesForwardOnTheOpenSoundAndOpeningsAreAnnounced) {
    reduceMotion = true;
    shown();
    int opened = 0;
    host().setOnSoundOpened([&] { ++opened; });
    openOneLayerSound();
    EXPECT_EQ(opened, 1);
    const std::string sound = page->session().mix().id;
    page->backToAllSounds();
    test::runPostedEvents();
    ASSERT_FALSE(page->editorInFront());
    host().showEditor();
    test::runPostedEvents();
    EXPECT_TRUE(page->editorInFront());
    EXPECT_EQ(page->session().mix().id, sound) << "the same sound, not a new one";
    host().showEditor();
    EXPECT_TRUE(page->editorInFront());
    EXPECT_EQ(opened, 1) << "showing the editor opens nothing";
    host().startNewSound();
    EXPECT_EQ(opened, 2);
    host().setOnSoundOpened(nullptr);
    openOneLayerSound();
    EXPECT_EQ(opened, 2);
}

// Undo AI Changes follows the sound: opened again unchanged, the sound the AI changed keeps its
// checkpoint (also after another sound was open in between), and Undo puts it back; changed by something
// else in the meantime, or another sound open, Undo has nothing to put back and says so.
TEST_F(StudioPageAIHostTest, theSoundTheAIChangedKeepsItsCheckpointWhenOpenedAgainUnchanged) {
    struct Case {
        const char* name;
        bool otherInBetween; // another sound opened before going back
        bool changedInBetween; // the stored sound changed while it was not open
        bool revertedOnTheOther; // the AI's Undo asked for while the other sound was open
    };
    for (const Case& c : {Case{"straight back", false, false, false}, Case{"after another sound", true, false, false},
                          Case{"changed in between", false, true, false},
                          Case{"reverted on another sound", true, false, true}}) {
        SCOPED_TRACE(c.name);
        reduceMotion = true;
        page.reset();
        window.reset();
        shown();
        openOneLayerSound();
        const StudioMix before = page->session().mix();
        ASSERT_FALSE(failed(call("add_block", {{"block_id", "tone"}, {"at", 0.25}})));
        const StudioMix changed = page->session().mix();
        ASSERT_TRUE(aiChangedSound(host()));

        page->backToAllSounds();
        drain();
        if (c.otherInBetween) {
            openOneLayerSound();
            EXPECT_FALSE(aiChangedSound(host())) << "another sound: nothing of the AI's to take back";
            if (c.revertedOnTheOther) {
                const StudioMix other = page->session().mix();
                EXPECT_FALSE(host().revertAIChanges());
                EXPECT_EQ(page->session().mix(), other) << "the open sound is left alone";
            }
            page->backToAllSounds();
            drain();
        }
        if (c.changedInBetween) {
            std::vector<StudioMix> stored;
            for (const auto& draft : page->session().storedDrafts()) {
                stored.push_back(*draft);
                if (draft->id == changed.id) {
                    stored.back().tempo = 90;
                }
            }
            page->session().writeDrafts(stored);
        }
        page->openDraftWithID(changed.id);
        drain();
        test::runPostedEvents();
        ASSERT_EQ(page->session().mix().id, changed.id);
        ASSERT_TRUE(page->editorInFront());
        if (c.changedInBetween) {
            EXPECT_FALSE(aiChangedSound(host()));
            EXPECT_FALSE(host().revertAIChanges());
            EXPECT_EQ(page->session().mix().tempo, 90) << "nothing was put back";
            continue;
        }
        if (c.revertedOnTheOther) {
            EXPECT_FALSE(aiChangedSound(host())) << "the Undo on the other sound dropped the checkpoint";
            EXPECT_FALSE(host().revertAIChanges());
            EXPECT_EQ(page->session().mix().layers, changed.layers) << "nothing was put back";
            continue;
        }
        EXPECT_TRUE(aiChangedSound(host()));
        EXPECT_TRUE(host().revertAIChanges());
        drain();
        EXPECT_EQ(page->session().mix().layers, before.layers) << "the sound as before the AI";
        EXPECT_FALSE(host().revertAIChanges()) << "once put back there is nothing more";
    }
}

// With no output device Studio's Play says so, as the library's player does, and runs no clock over
// silence; the AI's play is told the same sentence as an error. With a device both play.
TEST_F(StudioPageAIHostTest, playWithoutAnOutputDeviceSaysSoToThePersonAndToTheAI) {
    reduceMotion = true;
    shown();
    audio.setDevices({}); // a machine without any output
    openOneLayerSound();
    drain();
    page->togglePlayback();
    EXPECT_FALSE(page->session().transport().isPlaying()) << "no playhead runs over silence";
    ASSERT_TRUE(model->activity().notice());
    EXPECT_EQ(model->activity().notice()->message, kNoOutputDeviceMessage);
    const json played = call("play", {{"from", 0}});
    EXPECT_TRUE(failed(played));
    EXPECT_EQ(text(played), kNoOutputDeviceMessage);
    EXPECT_FALSE(page->session().transport().isPlaying());

    NullAudioDevice withOutput; // its default devices: one output
    audio.setDevices(withOutput.devices());
    const json playing = call("play", {{"from", 0}});
    EXPECT_FALSE(failed(playing)) << text(playing);
    EXPECT_EQ(text(playing), "Playing from " + StudioTimeUnits::formatTime(true, page->session().document().unitsRate, 0) + ".");
    EXPECT_TRUE(page->session().transport().isPlaying());
    page->togglePlayback();
}

// The layer ids the AI holds go on working after the person goes back to the start page.
TEST_F(StudioPageAIHostTest, aLayerTheAIAddedInTheEditorStillAnswersAfterGoingBackToTheStartPage) {
    reduceMotion = true;
    shown();
    openOneLayerSound();
    const json added = call("add_block", {{"block_id", "tone"}, {"at", 0.25}});
    ASSERT_FALSE(failed(added)) << text(added);
    const std::string tone = text(added).substr(text(added).size() - 36);
    const std::string sound = page->session().mix().id;

    page->backToAllSounds();
    drain();
    test::runPostedEvents();
    ASSERT_FALSE(page->startPage()->isHidden());
    const json changed = call("set_layer", {{"layer_id", tone}, {"level", 0.5}, {"name", "Soft"}});
    ASSERT_FALSE(failed(changed)) << text(changed);
    EXPECT_EQ(page->session().mix().id, sound);
    const auto index = page->session().document().indexOf(tone);
    ASSERT_TRUE(index);
    EXPECT_DOUBLE_EQ(page->session().mix().layers[*index].level, 0.5);
    const json project = json::parse(text(call("get_project")));
    EXPECT_NE(project.dump().find(tone), std::string::npos) << "the project still lists the layer";
    ASSERT_FALSE(failed(call("remove_layer", {{"layer_id", tone}})));
    EXPECT_FALSE(page->session().document().indexOf(tone));
    EXPECT_EQ(page->session().mix().id, sound);
}

TEST_F(StudioPageAIHostTest, everyChangingCallIsOneUndoStepAndTheAIsUndoGoesBackToTheCheckpoint) {
    shown();
    openOneLayerSound();
    const StudioMix opened = page->session().mix();
    const std::string hum = opened.layers.at(0).id;
    std::vector<StudioMix> states{opened};

    const json added = call("add_block", {{"block_id", "tone"}, {"at", 0.25}});
    ASSERT_FALSE(failed(added)) << text(added);
    const std::string tone = text(added).substr(text(added).size() - 36);
    states.push_back(page->session().mix());
    const std::vector<std::pair<std::string, json>> calls = {
        {"set_layer", {{"layer_id", tone}, {"name", "Soft"}, {"level", 0.5}, {"fade_in", 0.1}}},
        {"add_effect", {{"layer_id", tone}, {"effect", "reverb"}}},
        {"set_tempo", {{"bpm", 96}}},
        {"add_markers", {{"times", {0.5, 1.5}}, {"names", {"Logo", "Door"}}}},
        {"set_mix", {{"match_loudness", true}}},
        {"duplicate_layer", {{"layer_id", tone}, {"at", 2}}},
        {"remove_layer", {{"layer_id", hum}}},
    };
    for (const auto& [name, arguments] : calls) {
        const json result = call(name, arguments);
        ASSERT_FALSE(failed(result)) << name << ": " << text(result);
        EXPECT_FALSE(page->session().mix() == states.back()) << name << " changed the sound";
        states.push_back(page->session().mix());
        EXPECT_EQ(laneIDs(), layerIDs()) << name;
    }
    EXPECT_EQ(page->session().mix().tempo, 96);
    EXPECT_EQ(page->session().mix().markers, (std::vector<double>{0.5, 1.5}));
    ASSERT_TRUE(page->session().aiCheckpoint());
    EXPECT_EQ(*page->session().aiCheckpoint(), opened) << "the checkpoint is the sound before the first call";

    // Undo walks back one call at a time.
    for (std::size_t step = states.size() - 1; step > 0; --step) {
        ASSERT_TRUE(page->canUndo()) << step;
        page->undo();
        drain();
        EXPECT_EQ(page->session().mix(), states[step - 1]) << "undo " << states.size() - step;
    }
    // Redone, the AI's Undo puts back the sound before its first change as one more step.
    while (page->canRedo()) {
        page->redo();
    }
    drain();
    ASSERT_EQ(page->session().mix(), states.back());
    EXPECT_TRUE(aiChangedSound(host()));
    host().revertAIChanges();
    drain();
    test::runPostedEvents();
    EXPECT_EQ(page->session().mix(), opened);
    EXPECT_EQ(laneIDs(), layerIDs());
    EXPECT_FALSE(page->session().aiCheckpoint());
    page->undo();
    EXPECT_EQ(page->session().mix(), states.back()) << "the AI's Undo is itself undoable";
}

TEST_F(StudioPageAIHostTest, refusedCallsLeaveTheSoundAndItsHistoryAlone) {
    shown();
    openOneLayerSound();
    const StudioMix opened = page->session().mix();
    const json calls[] = {
        {{"name", "set_layer"}, {"arguments", {{"layer_id", "0F8FAD5B-D9CB-469F-A165-70867728950E"}, {"level", 1}}}},
        {{"name", "set_layer"}, {"arguments", {{"layer_id", std::string(10000, 'x')}}}},
        {{"name", "add_block"}, {"arguments", {{"block_id", 7}, {"at", "soon"}}}},
        {{"name", "add_effect"}, {"arguments", {{"layer_id", opened.layers[0].id}, {"effect", std::string(10000, 'e')}}}},
        {{"name", "set_tempo"}, {"arguments", {{"bpm", nullptr}}}},
        {{"name", "add_library_sound"}, {"arguments", {{"sound_id", "nope"}}}},
        {{"name", "Add_Block"}, {"arguments", json::object()}},
    };
    for (const json& c : calls) {
        const json result = call(c["name"], c["arguments"]);
        EXPECT_TRUE(failed(result)) << c.dump().substr(0, 120);
        EXPECT_EQ(page->session().mix(), opened) << c.dump().substr(0, 120);
    }
    EXPECT_FALSE(page->canUndo());
}

TEST_F(StudioPageAIHostTest, theLibraryToolsAnswerFromTheModelsSoundsAndSayWhenTheFolderIsGone) {
    ASSERT_TRUE(test_sounds::writeSound(folder / "library" / "Doors" / "Door slam.wav",
                                        test_sounds::sine(1, 8000, 8000, 180, 0.6f), 8000,
                                        SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    ASSERT_TRUE(test_sounds::writeSound(folder / "library" / "Rain.wav", test_sounds::sine(1, 16000, 8000, 440, 0.3f),
                                        8000, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    LibrarySnapshot::Item door = itemAt("Doors/Door slam.wav");
    door.id = "door-1";
    LibrarySnapshot::Item rain = itemAt("Rain.wav");
    rain.id = "rain-1";
    model->content().setItems({rain, door});
    shown();
    openOneLayerSound();

    const json found = json::parse(text(call("search_library", {{"query", "SLAM  door"}})));
    ASSERT_EQ(found.at("sounds").size(), 1u) << found.dump();
    EXPECT_EQ(found["sounds"][0].at("sound_id"), "door-1");

    const json added = call("add_library_sound", {{"sound_id", "door-1"}, {"at", 1}});
    ASSERT_FALSE(failed(added)) << text(added);
    const std::string layer = text(added).substr(text(added).size() - 36);
    ASSERT_EQ(page->session().mix().layers.size(), 2u);
    EXPECT_TRUE(page->session().document().sources.contains(layer)) << "the file's audio is loaded for the layer";
    EXPECT_EQ(laneIDs(), layerIDs());

    const json sound = json::parse(text(call("describe_sound", {{"sound_id", "rain-1"}})));
    EXPECT_NEAR(sound.at("seconds").get<double>(), 2.0, 0.05) << sound.dump();
    const json layerSound = call("describe_sound", {{"layer_id", layer}});
    ASSERT_FALSE(failed(layerSound)) << text(layerSound);
    EXPECT_TRUE(json::parse(text(layerSound)).contains("hits_in_sound"));

    // The library's folder is gone: the sound cannot be opened, and nothing changes.
    std::filesystem::remove_all(folder / "library");
    const StudioMix before = page->session().mix();
    EXPECT_EQ(call("describe_sound", {{"sound_id", "rain-1"}}),
              studioAIErrorReply("That sound couldn't be opened."));
    EXPECT_TRUE(failed(call("add_library_sound", {{"sound_id", "rain-1"}, {"at", 0}})));
    EXPECT_EQ(page->session().mix(), before);
}

} // namespace
} // namespace zav::testing
