/*
 * Drives the tools that add, copy, vary, fill and remove layers, and compares their exact reply
 * texts with the sound the host holds afterwards. The fixture supplies a block layer with one
 * effect, an instrument layer and a recording, reached as layers 0, 1 and 2. A new layer goes to
 * the end of the list, so tests read it from the back and match it with the id in the reply. Steps
 * within a test build on one another, so their order matters; the refusal texts also show which
 * check runs first.
 */
#include "TemporaryFolder.h"
#include "TestSounds.h"
#include "ai/StudioAIExecutor.h"
#include "composition/model/StudioCoding.h"
#include "helpers/AISoundFixture.h"
#include "platform/Uuid.h"

#include <gtest/gtest.h>

namespace zav {
namespace {

using nlohmann::json;
using testing::aiReplyFailed;
using testing::aiReplyText;
using testing::idAfter;

class StudioAILayerTools : public testing::AISoundFixture {};

// Leaves out the optional arguments first, to pin the defaults, then passes values out of range
// and of the wrong type. Numbers out of range are clamped and a level that is not a number falls
// back to the default; neither is refused.
TEST_F(StudioAILayerTools, addBlockBuildsANewLayerFromTheDefaults) {
    const StudioKind& kind = StudioKind::blocks().at(3);
    // With no "at" given, the new layer lands at the cue position, which is why 2.5 comes back as
    // both the offset and the "2.50 s" in the reply.
    host.cueSeconds = 2.5;
    const std::size_t steps = host.undoStepCount();
    const json result = call("add_block", json{{"block_id", kind.id}});
    ASSERT_FALSE(aiReplyFailed(result)) << aiReplyText(result);
    // The id is random, so it is cut out of the reply first and then used to build the full
    // expected text. Anything after the id would become part of it and fail the canonical form
    // check below.
    const std::string id = idAfter(aiReplyText(result), ". Layer id: ");
    EXPECT_EQ(aiReplyText(result), "Added " + kind.name + " at 2.50 s. Layer id: " + id);
    EXPECT_EQ(canonicalUuid(id), id) << "36 upper-case characters";
    EXPECT_EQ(host.undoStepCount(), steps + 1);
    const StudioLayer& added = host.mix().layers.back();
    EXPECT_EQ(added.id, id);
    EXPECT_EQ(added.sound.kind, kind.id);
    EXPECT_EQ(added.sound.name, kind.name);
    EXPECT_EQ(added.offset, 2.5);
    EXPECT_EQ(added.level, 0.8);
    EXPECT_EQ(added.duckAmount, 0.6);
    EXPECT_EQ(added.clipIn, 0);
    EXPECT_EQ(added.clipOut, 1);
    EXPECT_TRUE(added.effects.empty());
    EXPECT_FALSE(added.sourcePath);
    EXPECT_FALSE(added.levelKeys);
    EXPECT_FALSE(added.pattern);

    // 601 is cut to 600 and level 7 to 1. The reply gives the clamped time, with one decimal here
    // where 2.50 had two.
    const json again = call("add_block", json{{"block_id", kind.id}, {"at", 601}, {"level", 7}});
    const StudioLayer& second = host.mix().layers.back();
    EXPECT_EQ(aiReplyText(again), "Added " + kind.name + " at 600.0 s. Layer id: " + second.id);
    EXPECT_EQ(second.offset, 600);
    EXPECT_EQ(second.level, 1);
    EXPECT_EQ(second.sound.name, added.sound.name);
    EXPECT_NE(second.sound.seed, added.sound.seed) << "every call is a new take";
    // A level given as text yields the default 0.8, not an error, and a negative time is raised to
    // 0.
    call("add_block", json{{"block_id", kind.id}, {"level", "loud"}, {"at", -3}});
    EXPECT_EQ(host.mix().layers.back().level, 0.8);
    EXPECT_EQ(host.mix().layers.back().offset, 0);
}

TEST_F(StudioAILayerTools, addingToolsRefuseBeforeAnyChange) {
    const std::string block = StudioKind::blocks().front().id;
    const std::string instrument = StudioInstrumentInfo::all().front().id;
    // Ids are matched exactly: a trailing space makes a real id unknown, and a number or null gets
    // the same text as a wrong id.
    for (const json& id : {json("no-such-block"), json(5), json(nullptr), json(block + " ")}) {
        expectRefusal("add_block", json{{"block_id", id}}, "No block with that id. Use list_blocks.");
    }
    expectRefusal("add_block", json::object(), "No block with that id. Use list_blocks.");
    expectRefusal("add_instrument", json{{"instrument_id", "kazoo"}}, "No instrument with that id. Use list_instruments.");
    expectRefusal("add_library_sound", json{{"sound_id", "nothing"}}, "No sound with that id. Use search_library.");
    expectRefusal("duplicate_layer", json{{"layer_id", newUuidText()}}, "No layer with that id. Use get_project.");

    // With the sound full, the calls below use ids that do exist, so the layer cap is what refuses
    // them.
    fillLayers(256);
    host.items.push_back(testing::aiLibrarySound("s1", "Slam", "Doors/slam.wav"));
    const std::string cap = studioAILayerCapMessage();
    // Pins the full wording once; the four refusals below then compare against the function's
    // result.
    EXPECT_EQ(cap, "Studio holds 256 layers and this sound has them all. Remove one (remove_layer) first.");
    expectRefusal("add_block", json{{"block_id", block}}, cap);
    expectRefusal("add_instrument", json{{"instrument_id", instrument}}, cap);
    expectRefusal("add_library_sound", json{{"sound_id", "s1"}}, cap);
    expectRefusal("duplicate_layer", json{{"layer_id", layerID(0)}}, cap);
    EXPECT_EQ(host.access.grantedCount(), 0) << "the cap comes before the folder is opened";
    // Dropping one layer directly takes the sound to 255, which tests the exact edge of the cap:
    // the next layer is still accepted as number 256.
    host.open.layers.pop_back();
    EXPECT_FALSE(aiReplyFailed(call("add_block", json{{"block_id", block}}))) << "255 layers leave room for one";
}

// The length is at least 8 s and otherwise runs one second past the end of the last note. Notes
// ending at 2.5 s give 8, and a note from 8 to 9 s gives 10.
TEST_F(StudioAILayerTools, instrumentsGrowToTheirNotesAndReadAtMost512) {
    const auto& info = StudioInstrumentInfo::all().front();
    json three = json::array();
    for (double start : {0.0, 1.0, 2.0}) {
        three.push_back({{"pitch", 60}, {"start", start}, {"length", 0.5}});
    }
    const json result = call("add_instrument", json{{"instrument_id", info.id}, {"notes", three}, {"at", 1},
                                                    {"level", 0.1}});
    const StudioLayer& kept = host.mix().layers.back();
    EXPECT_EQ(aiReplyText(result), "Added " + info.name + " with 3 notes at 1.00 s. Layer id: " + kept.id);
    EXPECT_EQ(kept.sound.length, 8) << "notes ending at 2.5 s keep 8 s";
    EXPECT_EQ(kept.level, 0.8) << "level is not read";
    EXPECT_EQ(kept.sound.notes().size(), 3u);

    const json late = json::array({{{"pitch", 60}, {"start", 8}, {"length", 1}}});
    call("add_instrument", json{{"instrument_id", info.id}, {"notes", late}});
    EXPECT_EQ(host.mix().layers.back().sound.length, 10);

    // 600 notes are sent and 512 are kept. The call still succeeds, and the count in the reply is
    // the only sign there that some were left out.
    json many = json::array();
    for (int i = 0; i < 600; ++i) {
        many.push_back({{"pitch", 40 + i % 40}, {"start", i * 0.01}, {"length", 0.1}});
    }
    const json full = call("add_instrument", json{{"instrument_id", info.id}, {"notes", many}});
    EXPECT_NE(aiReplyText(full).find(" with 512 notes at "), std::string::npos);
    EXPECT_EQ(host.mix().layers.back().sound.notes().size(), 512u);

    // Text in place of a list counts as no notes, so an empty instrument of the minimum length is
    // added. set_notes differs here: it refuses anything but a list.
    const json none = call("add_instrument", json{{"instrument_id", info.id}, {"notes", "C D E"}});
    EXPECT_FALSE(aiReplyFailed(none));
    EXPECT_NE(aiReplyText(none).find(" with 0 notes at "), std::string::npos);
    EXPECT_EQ(host.mix().layers.back().sound.length, 8);
}

TEST_F(StudioAILayerTools, setNotesChecksTheNotesFirstThenTheLayer) {
    // Both arguments are wrong, and the reply speaks of the notes, which shows they are checked
    // before the layer id.
    expectRefusal("set_notes", json{{"layer_id", "bad"}, {"notes", "x"}}, "Give notes (an empty list clears them).");
    expectRefusal("set_notes", json{{"layer_id", layerID(1)}}, "Give notes (an empty list clears them).");
    // A block layer's id and an id that belongs to no layer get the same text.
    expectRefusal("set_notes", json{{"layer_id", layerID(0)}, {"notes", json::array()}},
                  "That isn't an instrument layer's id. Use get_project.");
    expectRefusal("set_notes", json{{"layer_id", newUuidText()}, {"notes", json::array()}},
                  "That isn't an instrument layer's id. Use get_project.");

    const std::string name = layer(1).sound.name;
    // The second note has no usable pitch and is dropped without failing the call, hence "Set 1
    // notes". The first ends at 12 s, so the layer grows to 13 s.
    const json notes = json::array({{{"pitch", 64}, {"start", 11}, {"length", 1}}, {{"pitch", "x"}}});
    EXPECT_EQ(aiReplyText(call("set_notes", json{{"layer_id", layerID(1)}, {"notes", notes}})),
              "Set 1 notes on " + name + ".");
    EXPECT_EQ(layer(1).sound.length, 13);
    EXPECT_EQ(host.noteEditorShows, 1);
    EXPECT_EQ(host.renders.back(), layerID(1));
    // An empty list is a valid request to clear the notes, unlike a missing one. The 13 s from the
    // call before must survive it.
    EXPECT_EQ(aiReplyText(call("set_notes", json{{"layer_id", layerID(1)}, {"notes", json::array()}})),
              "Set 0 notes on " + name + ".");
    EXPECT_TRUE(layer(1).sound.notes().empty());
    EXPECT_EQ(layer(1).sound.length, 13) << "the length only grows";
}

TEST_F(StudioAILayerTools, librarySoundsAreDecodedUpTo30SecondsAndTheFolderAccessEndsOnEveryPath) {
    testing::TemporaryFolder library("ai-library");
    std::filesystem::create_directories(library.path() / "Doors");
    // 35 seconds at 8,000 Hz is 280,000 frames, five seconds more than a library sound may bring
    // into a layer.
    ASSERT_TRUE(test_sounds::writeSound(library.path() / "Doors" / "slam.wav",
                                        test_sounds::sine(2, 8000 * 35, 8000, 440, 0.5f), 8000,
                                        SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    // s1 has a file on disk and s2 has none. The display name set for s1 must replace "slam" in
    // both the reply and the layer.
    host.items = {testing::aiLibrarySound("s1", "slam", "Doors/slam.wav"), testing::aiLibrarySound("s2", "gone", "gone.wav")};
    host.names["s1"] = "Big Slam";
    host.cueSeconds = 4;

    // Three causes share one text: no library folder is set, the folder does not exist, and the
    // folder exists but the file does not.
    expectRefusal("add_library_sound", json{{"sound_id", "s1"}},
                  "That sound couldn't be opened (missing or not a sound file).");
    host.root = library.path() / "missing";
    expectRefusal("add_library_sound", json{{"sound_id", "s1"}},
                  "That sound couldn't be opened (missing or not a sound file).");
    host.root = library.path();
    expectRefusal("add_library_sound", json{{"sound_id", "s2"}},
                  "That sound couldn't be opened (missing or not a sound file).");
    // Of the three failures only the last had a folder that could be opened, so access was granted
    // once. The open count of 0 shows it was given back although the file was missing.
    EXPECT_EQ(host.access.grantedCount(), 1);
    EXPECT_EQ(host.access.openCount(), 0);

    const json result = call("add_library_sound", json{{"sound_id", "s1"}});
    EXPECT_EQ(host.access.openCount(), 0);
    const StudioLayer& added = host.mix().layers.back();
    EXPECT_EQ(aiReplyText(result), "Added Big Slam at 4.00 s. Layer id: " + added.id);
    EXPECT_EQ(added.level, 0.85);
    EXPECT_EQ(added.sound.kind, "recording");
    EXPECT_EQ(added.sound.name, "Big Slam");
    EXPECT_EQ(added.sound.length, 30);
    EXPECT_EQ(added.sourcePath, (library.path() / "Doors" / "slam.wav").string());
    const auto source = host.source(added.id);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->sampleRate, 8000);
    // 240,000 samples are 30 s at the file's own rate, so nothing was resampled. There is one
    // sample per frame, although the file was written with two channels.
    EXPECT_EQ(source->samples.size(), 8000u * 30u);
}

TEST_F(StudioAILayerTools, aCopyGetsNewIdsAndSharesItsSourcesAudio) {
    const json result = call("duplicate_layer", json{{"layer_id", layerID(2)}});
    const StudioLayer& copy = host.mix().layers.back();
    EXPECT_EQ(aiReplyText(result), "Copied Door to 0.00 s. Layer id: " + copy.id);
    EXPECT_NE(copy.id, layerID(2));
    EXPECT_EQ(host.source(copy.id), host.source(layerID(2))) << "the same decoded audio, not a copy";

    // The start is rounded to hundredths of a second, so 3.333 is stored as 3.33.
    call("duplicate_layer", json{{"layer_id", layerID(0)}, {"at", 3.333}});
    const StudioLayer& copied = host.mix().layers.back();
    EXPECT_EQ(copied.offset, 3.33);
    ASSERT_EQ(copied.effects.size(), 1u);
    EXPECT_NE(copied.effects[0].id, layer(0).effects[0].id);
    // Only the fields that may differ are set back: the ids, the start and the colour. Comparing
    // the whole layer then catches any other field the copy loses, including fields added to its
    // comparison later.
    StudioLayer same = copied;
    same.id = layerID(0);
    same.offset = layer(0).offset;
    same.colour = layer(0).colour;
    same.effects[0].id = layer(0).effects[0].id;
    EXPECT_EQ(same, layer(0)) << "everything else is copied";
    call("duplicate_layer", json{{"layer_id", layerID(0)}});
    EXPECT_EQ(host.mix().layers.back().offset, 1.5) << "without at, the copy starts where its layer does";
}

TEST_F(StudioAILayerTools, anotherTakeKeepsTheLayersOwnFields) {
    // A recording, an instrument and an id that is not text all get the same refusal, because only
    // a block can be made again from a new seed.
    expectRefusal("try_another", json{{"layer_id", layerID(2)}}, "That isn't a block layer's id. Use get_project.");
    expectRefusal("try_another", json{{"layer_id", layerID(1)}}, "That isn't a block layer's id. Use get_project.");
    expectRefusal("try_another", json{{"layer_id", 7}}, "That isn't a block layer's id. Use get_project.");
    // Taken by value, since the tool changes the layer in place and a reference would show the new
    // take on both sides.
    const StudioLayer before = layer(0);
    EXPECT_EQ(aiReplyText(call("try_another", json{{"layer_id", before.id}})), "Gave Whoosh another take.");
    const StudioLayer& after = layer(0);
    EXPECT_EQ(after.sound.name, "Whoosh");
    EXPECT_EQ(after.sound.kind, before.sound.kind);
    EXPECT_NE(after.sound.seed, before.sound.seed);
    EXPECT_EQ(after.offset, before.offset);
    EXPECT_EQ(after.level, before.level);
    EXPECT_EQ(after.effects, before.effects);
    EXPECT_EQ(host.inspectorRebuilds, 1);
    EXPECT_EQ(host.renders.back(), before.id);
}

TEST_F(StudioAILayerTools, removingGoesThroughThePage) {
    // The id is kept as text so that it can be sent again once the layer is gone; the second
    // removal must be refused like any unknown id.
    const std::string id = layerID(2);
    expectRefusal("remove_layer", json{{"layer_id", newUuidText()}}, "No layer with that id. Use get_project.");
    EXPECT_EQ(aiReplyText(call("remove_layer", json{{"layer_id", id}})), "Removed Door. The person can undo it.");
    EXPECT_EQ(host.removals, 1);
    EXPECT_EQ(host.mix().layers.size(), 2u);
    expectRefusal("remove_layer", json{{"layer_id", id}}, "No layer with that id. Use get_project.");
}

} // namespace
} // namespace zav
