/*
 * Drives the editing tools the way a model would: a test sends a tool name with JSON arguments
 * through the fixture's call, then compares the reply text, the host's mix and the number of undo
 * steps. expectRefusal covers calls that must be turned down with an exact message. Calls within a
 * test build on each other, because the host keeps its mix between them, so their order matters.
 * The last tests check the library search helpers and the encoding of frame pictures directly,
 * without going through a tool.
 */
#include "ai/StudioAILibrarySounds.h"
#include "composition/model/StudioCoding.h"
#include "helpers/AISoundFixture.h"
#include "platform/Uuid.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zav {
namespace {

using nlohmann::json;
using testing::aiReplyFailed;
using testing::aiReplyText;
using testing::idAfter;

// TEST_F takes the suite's name from the fixture class, so an empty subclass gives these tests a
// suite of their own on the shared fixture.
class StudioAISetLayer : public testing::AISoundFixture {};

TEST_F(StudioAISetLayer, keysApplyInOrderWithTheirClampsAndOneUndoStep) {
    const std::string id = layerID(0);
    const std::size_t steps = host.undoStepCount();
    // nlohmann::json keeps object keys sorted, so the order written here does not reach the tool,
    // and fade_in comes before length in the object. The tool must apply settings in its own fixed
    // order for the fade to be limited by the new length of 1.
    const json result = call("set_layer", json{{"layer_id", id},
                                               {"start", 1.234},
                                               {"level", 3},
                                               {"muted", true},
                                               {"name", "  \n Big whoosh \t"},
                                               {"length", 1},
                                               {"fade_in", 5},
                                               {"fade_out", -1},
                                               {"space", 0.25},
                                               {"reverse", 1},
                                               {"tone", -2},
                                               {"punch", 0.5},
                                               {"weight", "heavy"}});
    // The reply already uses the new name, with the white space and line break around it trimmed.
    EXPECT_EQ(aiReplyText(result), "Updated Big whoosh. Check it with describe_sound or check_mix.");
    // The whole call is one commit, so a single undo takes back all of its changes.
    EXPECT_EQ(host.undoStepCount(), steps + 1);
    EXPECT_EQ(host.renders.back(), id);
    const StudioLayer& changed = layer(0);
    EXPECT_EQ(changed.offset, 1.23);
    EXPECT_EQ(changed.level, 1);
    EXPECT_TRUE(changed.muted);
    EXPECT_EQ(changed.sound.length, 1);
    EXPECT_EQ(changed.fadeIn, 1) << "the fade limit is taken after the new length";
    EXPECT_EQ(changed.fadeOut, 0);
    EXPECT_EQ(changed.sound.space, 0.25);
    EXPECT_TRUE(changed.sound.reverse);
    EXPECT_EQ(changed.sound.tone, 0);
    EXPECT_EQ(changed.sound.punch, 0.5);
    EXPECT_EQ(changed.sound.weight, 0) << "a string is skipped";

    // Lengths are held to 0.05–30 seconds. The string row relies on the row before it: "2" is
    // skipped, so the 30 set by 1e308 is still there.
    const std::vector<std::pair<json, double>> lengths = {{0.01, 0.05}, {45, 30}, {1e308, 30}, {"2", 30}};
    for (const auto& [value, expected] : lengths) {
        call("set_layer", json{{"layer_id", id}, {"length", value}});
        EXPECT_EQ(layer(0).sound.length, expected) << value.dump();
    }
}

TEST_F(StudioAISetLayer, namesAreTrimmedAndCutAndBlankNamesIgnored) {
    const std::string id = layerID(0);
    call("set_layer", json{{"layer_id", id}, {"name", "   "}});
    EXPECT_EQ(layer(0).sound.name, "Whoosh");
    call("set_layer", json{{"layer_id", id}, {"name", std::string(100, 'x')}});
    EXPECT_EQ(layer(0).sound.name, std::string(60, 'x'));
    // Three visible characters in 20,003 bytes, well under the limit of 60 characters that cut the
    // run of x above.
    std::string marks = "a";
    for (int i = 0; i < 10000; ++i) {
        marks += "\u0300";
    }
    call("set_layer", json{{"layer_id", id}, {"name", marks + "bc"}});
    EXPECT_EQ(layer(0).sound.name, marks + "bc") << "a letter with its marks is one character";
    // The length of 14 is passed because the constructor for C strings would stop at the NUL.
    // Control characters inside a name survive, as trimming touches just its ends.
    call("set_layer", json{{"layer_id", id}, {"name", std::string("Line\0NUL\nbreak", 14)}});
    EXPECT_EQ(layer(0).sound.name, std::string("Line\0NUL\nbreak", 14));
}

TEST_F(StudioAISetLayer, panCurvesAndTapePitch) {
    const std::string id = layerID(0);
    call("set_layer", json{{"layer_id", id}, {"pan_curve", {{0, 0}, {1, 1}}}});
    ASSERT_TRUE(layer(0).panKeys);
    call("set_layer", json{{"layer_id", id}, {"pan", 0.5}});
    EXPECT_EQ(layer(0).pan, 0.5);
    EXPECT_FALSE(layer(0).panKeys) << "a constant pan removes the curve";
    // A constant pan clears the curve, so pan has to be applied before pan_curve. The other way
    // round, the curve from the same call would be lost.
    call("set_layer", json{{"layer_id", id}, {"pan", -4}, {"pan_curve", {{0, 1}, {1, 0}}}});
    EXPECT_EQ(layer(0).pan, -1);
    EXPECT_EQ(layer(0).panKeys->size(), 2u) << "given together, both are set";

    call("set_layer", json{{"layer_id", id}, {"pitch_curve", {{0, 0.5}, {1, 0.5}}}, {"level_curve", {{0.5, 0.2}}}});
    EXPECT_FALSE(layer(0).levelKeys) << "one point leaves the curve as it was";
    // Twelve semitones move a key by 0.25, so 0.5 becomes 0.75 here, and the same call again
    // brings it to 1.
    call("set_layer", json{{"layer_id", id}, {"tape_pitch", 12}});
    for (const auto& key : layer(0).sound.pitchKeys) {
        EXPECT_EQ(key.v, 0.75);
    }
    call("set_layer", json{{"layer_id", id}, {"tape_pitch", 12}});
    EXPECT_EQ(layer(0).sound.pitchKeys.front().v, 1) << "the shift accumulates";
    // The curve is set first and then shifted by -24 semitones, which is -0.5: 0.5 lands on 0, and
    // 0.25 would be -0.25 and is held at 0.
    call("set_layer", json{{"layer_id", id}, {"pitch_curve", {{0, 0.5}, {1, 0.25}}}, {"tape_pitch", -30}});
    EXPECT_EQ(layer(0).sound.pitchKeys.front().v, 0) << "-30 reads as -24 and shifts the given curve";
    EXPECT_EQ(layer(0).sound.pitchKeys.back().v, 0);
    json many = json::array();
    for (int i = 0; i < 100000; ++i) {
        many.push_back({i / 100000.0, 0.5});
    }
    call("set_layer", json{{"layer_id", id}, {"loudness_curve", many}, {"level_curve", many}});
    EXPECT_EQ(layer(0).sound.loudKeys.size(), 64u);
    EXPECT_EQ(layer(0).levelKeys->size(), 64u);
}

TEST_F(StudioAISetLayer, trimAndUsedSecondsApplyOnlyToALoadedFile) {
    const std::string file = layerID(2);
    // The source lasts 10 seconds, so a trim of 12 is pulled back to 9.99. That leaves 0.01
    // seconds, less than the shortest length of 0.02, which therefore applies. use_seconds also
    // overrides the length of 3 from the same call.
    call("set_layer", json{{"layer_id", file}, {"trim_start", 12}, {"use_seconds", 5}, {"length", 3}});
    EXPECT_NEAR(layer(2).sound.trimStart, 9.99, 1e-12);
    EXPECT_EQ(layer(2).sound.length, 0.02) << "10 − 9.99 is below the shortest";
    // 2 + 5 ends inside the 10 seconds, so both values are taken as given.
    call("set_layer", json{{"layer_id", file}, {"trim_start", 2}, {"use_seconds", 5}});
    EXPECT_EQ(layer(2).sound.trimStart, 2);
    EXPECT_EQ(layer(2).sound.length, 5);

    // This layer is not backed by a file. Comparing the whole sound shows that neither key leaves
    // a trace on it.
    const StudioSound block = layer(0).sound;
    call("set_layer", json{{"layer_id", layerID(0)}, {"trim_start", 1}, {"use_seconds", 0.5}});
    EXPECT_EQ(layer(0).sound, block);
    // Emptying the sources makes the file layer's audio unavailable while the layer itself stays
    // in the mix.
    host.sources.clear();
    const StudioSound unloaded = layer(2).sound;
    call("set_layer", json{{"layer_id", file}, {"trim_start", 1}, {"use_seconds", 0.5}});
    EXPECT_EQ(layer(2).sound, unloaded) << "audio not loaded: both are ignored";
}

TEST_F(StudioAISetLayer, onlyAnUnknownLayerIsRefusedAndAnEmptyCallChangesNothing) {
    expectRefusal("set_layer", json{{"level", 0.5}}, "No layer with that id. Use get_project.");
    // The braces make a real id unreadable, and the reply is the same as for a missing id.
    expectRefusal("set_layer", json{{"layer_id", "{" + layerID(0) + "}"}}, "No layer with that id. Use get_project.");
    const std::size_t steps = host.undoStepCount();
    const StudioMix before = host.mix();
    // A call with nothing but the id still gets the usual success reply, so the reply does not
    // prove that something changed.
    EXPECT_EQ(aiReplyText(call("set_layer", json{{"layer_id", layerID(0)}})),
              "Updated Whoosh. Check it with describe_sound or check_mix.");
    EXPECT_EQ(host.mix(), before);
    EXPECT_EQ(host.undoStepCount(), steps) << "an identical commit adds no undo step";
}

// GoogleTest builds a new fixture for each test, so layer 0 starts out with a single reverb every
// time. The tests below count on that.
class StudioAIEffectTools : public testing::AISoundFixture {};

TEST_F(StudioAIEffectTools, addingAnEffectReadsItsNameSettingsAndSwitch) {
    const std::string id = layerID(0);
    // The effect name is matched by its letters. Among the settings, an unknown key and a value
    // that is no number are dropped without refusing the call.
    const json result = call("add_effect", json{{"layer_id", id},
                                                {"effect", "Pitch_Shift"},
                                                {"settings", {{"semitones", 99}, {"bogus", 1}, {"mix", "x"}}},
                                                {"on", false}});
    ASSERT_FALSE(aiReplyFailed(result)) << aiReplyText(result);
    const StudioEffect& added = layer(0).effects.back();
    EXPECT_EQ(aiReplyText(result), "Added Pitch shift on Whoosh. Effect id: " + added.id);
    // The new id is already in canonical form. That matters because later calls must repeat it
    // exactly.
    EXPECT_EQ(canonicalUuid(added.id), added.id);
    EXPECT_EQ(added.kind, StudioEffect::Kind::pitch);
    EXPECT_TRUE(added.bypassed);
    EXPECT_FALSE(added.values.contains("bogus"));
    EXPECT_FALSE(added.values.contains("mix"));
    // The map holds just what the call set. Parameters left out get no entry.
    EXPECT_EQ(added.values, (std::map<std::string, double>{{"semitones", 12}})) << "99 is held at the upper bound";
}

TEST_F(StudioAIEffectTools, motionPathsTakeAShapeOrPointsAndPointsWin) {
    const std::string id = layerID(0);
    const auto& presets = StudioEffect::motionPresets();
    // With neither a shape nor points, the path comes from the first preset.
    call("add_effect", json{{"layer_id", id}, {"effect", "motion path"}});
    EXPECT_EQ(layer(0).effects.back().path, presets.front().points);
    // A single point is not a path, so the shape is used instead.
    call("add_effect", json{{"layer_id", id}, {"effect", "motionPath"}, {"path_shape", "circle"}, {"path", {{0.5, 0.5}}}});
    EXPECT_EQ(layer(0).effects.back().path, pathPresetNamed(presets, "Circle")->points);
    // Two of the three entries can be read, which is enough to override the shape. They are held
    // to 0–1, giving (0, 0.2) and (0.5, 1), and the one-number entry is skipped.
    call("add_effect", json{{"layer_id", id}, {"effect", "motionPath"}, {"path_shape", "circle"},
                            {"path", {{-1, 0.2}, {0.5, 9}, {0.3}}}});
    EXPECT_EQ(layer(0).effects.back().path, (std::vector<StudioEffect::Point>{{0, 0.2}, {0.5, 1}}));
    call("add_effect", json{{"layer_id", id}, {"effect", "reverb"}, {"path_shape", "Circle"}});
    EXPECT_FALSE(layer(0).effects.back().path) << "only a motion path takes a path";
}

TEST_F(StudioAIEffectTools, settingAnEffectFindsItByItsExactIdAndKeepsItsPlace) {
    const std::string id = layerID(0);
    const StudioEffect first = layer(0).effects.front();
    // A second effect is needed to see later that changing the first does not move it.
    call("add_effect", json{{"layer_id", id}, {"effect", "echo"}});
    std::string lower = first.id;
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // The same refusal covers an id in the wrong case, an id of the wrong type and a real id that
    // sits on another layer.
    const std::string missing = "No effect with that id on this layer. get_project lists each layer's effects.";
    expectRefusal("set_effect", json{{"layer_id", id}, {"effect_id", lower}}, missing);
    expectRefusal("set_effect", json{{"layer_id", id}, {"effect_id", 4}}, missing);
    expectRefusal("set_effect", json{{"layer_id", layerID(1)}, {"effect_id", first.id}}, missing);
    expectRefusal("set_effect", json{{"layer_id", "x"}, {"effect_id", first.id}}, "No layer with that id. Use get_project.");

    // The argument says on while the model stores bypassed, so the value is inverted on the way
    // in.
    EXPECT_EQ(aiReplyText(call("set_effect", json{{"layer_id", id}, {"effect_id", first.id}, {"on", false}})),
              "Set Reverb on Whoosh. Effect id: " + first.id);
    EXPECT_TRUE(layer(0).effects.front().bypassed);
    EXPECT_EQ(layer(0).effects.back().kind, StudioEffect::Kind::echo) << "the order stays";
    call("set_effect", json{{"layer_id", id}, {"effect_id", first.id}});
    EXPECT_TRUE(layer(0).effects.front().bypassed) << "without on the state stays";
    call("set_effect", json{{"layer_id", id}, {"effect_id", first.id}, {"on", true}});
    EXPECT_FALSE(layer(0).effects.front().bypassed);
}

TEST_F(StudioAIEffectTools, aLayerHoldsTwelveAndRemovalNeedsTheExactId) {
    const std::string id = layerID(0);
    expectRefusal("add_effect", json{{"layer_id", id}, {"effect", "fuzz"}}, "No such effect. Use list_effects.");
    expectRefusal("add_effect", json{{"layer_id", id}}, "No such effect. Use list_effects.");
    // The count starts at 1 for the reverb already there: eleven more make twelve, and the next
    // one is refused.
    for (int i = 1; i < 12; ++i) {
        ASSERT_FALSE(aiReplyFailed(call("add_effect", json{{"layer_id", id}, {"effect", "eq"}})));
    }
    EXPECT_EQ(layer(0).effects.size(), 12u);
    expectRefusal("add_effect", json{{"layer_id", id}, {"effect", "eq"}}, "A layer holds up to 12 effects.");

    const std::string reverb = layer(0).effects.front().id;
    // remove_effect has one message for both failures, while set_effect tells a missing layer from
    // a missing effect.
    const std::string nothing = "No such layer or effect. Use get_project.";
    expectRefusal("remove_effect", json{{"layer_id", layerID(1)}, {"effect_id", reverb}}, nothing);
    expectRefusal("remove_effect", json{{"layer_id", id}}, nothing);
    expectRefusal("remove_effect", json{{"effect_id", reverb}}, nothing);
    // Noted before the removal, because afterwards this effect has moved up to the front.
    const std::string second = layer(0).effects[1].id;
    EXPECT_EQ(aiReplyText(call("remove_effect", json{{"layer_id", id}, {"effect_id", reverb}})), "Removed the effect.");
    EXPECT_EQ(layer(0).effects.size(), 11u);
    EXPECT_EQ(layer(0).effects.front().id, second);
}

class StudioAIMixTools : public testing::AISoundFixture {};

TEST_F(StudioAIMixTools, tempoIsClampedAndRounded) {
    // Tempo is held to 60–180 and rounded to whole beats, so 97.6 gives 98. true counts as the
    // number 1 and ends at the lower bound.
    const std::vector<std::pair<json, std::string>> cases = {
        {200, "Tempo is 180 BPM."}, {97.6, "Tempo is 98 BPM."}, {1, "Tempo is 60 BPM."}, {true, "Tempo is 60 BPM."},
        {-1e308, "Tempo is 60 BPM."}};
    for (const auto& [bpm, text] : cases) {
        EXPECT_EQ(aiReplyText(call("set_tempo", json{{"bpm", bpm}})), text) << bpm.dump();
    }
    EXPECT_EQ(host.mix().tempo, 60);
    expectRefusal("set_tempo", json{{"bpm", "120"}}, "Give bpm.");
    expectRefusal("set_tempo", json::object(), "Give bpm.");
}

TEST_F(StudioAIMixTools, loudnessTellsBooleansFromNumbers) {
    const std::string matched = "The finished sound is matched to ";
    // The fixed text has the typographic minus U+2212, but the number put in front of it has a
    // plain hyphen. The comparison is byte by byte, so the two must not be swapped.
    const std::string peaks = " LUFS, peaks kept below \u22121 dB.";
    EXPECT_EQ(aiReplyText(call("set_mix", json{{"match_loudness", true}})), matched + "-14" + peaks);
    EXPECT_EQ(host.mix().loudness, -14);
    // true picks the default of -14, while 1 is a target in LUFS and is held to the upper bound of
    // -8. Reading booleans as numbers would mix the two up.
    EXPECT_EQ(aiReplyText(call("set_mix", json{{"match_loudness", 1}})), matched + "-8" + peaks);
    EXPECT_EQ(aiReplyText(call("set_mix", json{{"match_loudness", -40}})), matched + "-30" + peaks);
    // The reply rounds to a whole number, while the mix keeps -14.4.
    EXPECT_EQ(aiReplyText(call("set_mix", json{{"match_loudness", -14.4}})), matched + "-14" + peaks);
    EXPECT_EQ(host.mix().loudness, -14.4);
    EXPECT_EQ(aiReplyText(call("set_mix", json{{"match_loudness", false}})), "Match loudness is off.");
    EXPECT_FALSE(host.mix().loudness);
    EXPECT_EQ(aiReplyText(call("set_mix", json{{"match_loudness", false}})), "Match loudness is off.");
    const std::string give = "Give match_loudness: a target in LUFS (\u221214 for streaming and social, \u221216 voice, "
                             "\u221223 broadcast), true for \u221214, or false.";
    expectRefusal("set_mix", json{{"match_loudness", "loud"}}, give);
    expectRefusal("set_mix", json::object(), give);
    // With no layers, even the unusable "x" gets the layer message, so that check comes before the
    // argument is judged.
    host.open.layers.clear();
    for (const json& value : {json(true), json(false), json(-14), json("x")}) {
        expectRefusal("set_mix", json{{"match_loudness", value}}, "Add a layer first.");
    }
}

TEST_F(StudioAIMixTools, markersAreTakenInRangeFirstHundredAndNamedUpTo60) {
    // -1 and 700 lie outside the range and are dropped, and 12.3456 is rounded to 12.35. The one
    // name goes to the first marker, and the second stays unnamed.
    const json result = call("add_markers", json{{"times", {5, -1, 700, 12.3456}}, {"names", {"Logo lands"}}});
    EXPECT_EQ(aiReplyText(result), "Added 2 markers.");
    EXPECT_EQ(host.mix().markers, (std::vector<double>{5, 12.35}));
    EXPECT_EQ(host.mix().markerNote(5)->name, "Logo lands");
    EXPECT_EQ(host.mix().markerNote(5)->kind, StudioMarker::Kind::ai);
    EXPECT_EQ(host.mix().markerNote(12.35)->name, "");
    const std::size_t steps = host.undoStepCount();
    // 12.3456 rounds to the stored 12.35, so both times are already present. The reply still
    // counts two, although the list does not grow.
    EXPECT_EQ(aiReplyText(call("add_markers", json{{"times", {5, 12.3456}}, {"names", {"Logo lands"}}})),
              "Added 2 markers.");
    EXPECT_EQ(host.mix().markers.size(), 2u);
    EXPECT_EQ(host.undoStepCount(), steps) << "nothing new: no undo step";

    json times = json::array();
    json names = json::array();
    // The first hundred times run from 100 to 100.99. With the two markers from before that makes
    // 102, and the names of 70 letters are cut to 60.
    for (int i = 0; i < 100000; ++i) {
        times.push_back(100 + i * 0.01);
        names.push_back(std::string(70, 'n'));
    }
    EXPECT_EQ(aiReplyText(call("add_markers", json{{"times", times}, {"names", names}})), "Added 100 markers.");
    EXPECT_EQ(host.mix().markers.size(), 102u);
    EXPECT_EQ(host.mix().markerNote(100.99)->name, std::string(60, 'n'));
    // Unreadable times are no refusal but a normal reply with a count of 0. One string spoils the
    // whole list, so the valid 1 beside it is not added either.
    for (const json& bad : {json{{"times", {1, "2"}}}, json{{"times", "1"}}, json::object()}) {
        EXPECT_EQ(aiReplyText(call("add_markers", bad)), "Added 0 markers.") << bad.dump();
    }
    call("add_markers", json{{"times", {1}}, {"names", {"a", 2}}});
    EXPECT_EQ(host.mix().markerNote(1)->name, "") << "names that are not all strings count as none";
}

TEST_F(StudioAIMixTools, playStartsFromATimeOrStops) {
    EXPECT_EQ(aiReplyText(call("play", json{{"stop", true}})), "Stopped.");
    EXPECT_FALSE(host.playing);
    EXPECT_EQ(aiReplyText(call("play", json{{"from", -5}})), "Playing from 0.00 s.");
    EXPECT_TRUE(host.playing);
    EXPECT_EQ(aiReplyText(call("play", json{{"stop", true}})), "Stopped.");
    EXPECT_FALSE(host.playing);
    // A false stop counts as no stop, and from is honoured.
    EXPECT_EQ(aiReplyText(call("play", json{{"stop", false}, {"from", 2.5}})), "Playing from 2.50 s.");
    EXPECT_EQ(aiReplyText(call("play", json{{"from", 1e308}})), "Playing from 30.0 s.") << "the page clamps";
    // With a frame rate set, the time is written as seconds and frames: 1.5 s at 24 frames per
    // second is 1 second and 12 frames.
    host.rate = 24;
    EXPECT_EQ(aiReplyText(call("play", json{{"from", 1.5}})), "Playing from 1:12f.");
}

class StudioAILibrarySounds : public testing::AISoundFixture {};

TEST_F(StudioAILibrarySounds, wordsMatchTheDisplayNameAndPath) {
    const auto slam = testing::aiLibrarySound("a", "Slam", "Doors/slam 01.wav");
    const auto creak = testing::aiLibrarySound("b", "Door creak", "Foley/creak.wav");
    // Every word must occur, ignoring case, but not in one place or in order: "door" and "slam"
    // are both in the first sound's path, while the second has just "door" in its name.
    EXPECT_TRUE(librarySoundMatches(host, slam, librarySearchWords("door  SLAM")));
    EXPECT_FALSE(librarySoundMatches(host, creak, librarySearchWords("door slam")));
    // An empty search has no words to fail on, so it matches.
    EXPECT_TRUE(librarySoundMatches(host, creak, librarySearchWords("")));
    EXPECT_EQ(librarySearchWords("  Big  Ö "), (std::vector<std::string>{"big", "ö"}));
    // The host's name for a sound takes the place of the library's own, and the search follows it.
    host.names["b"] = "Renamed Slam";
    EXPECT_TRUE(librarySoundMatches(host, creak, librarySearchWords("slam")));
    host.peaks["b"] = 2.345;
    // The seconds come from the host's peaks, rounded to hundredths. The sound below has no entry
    // there and reports 0.
    EXPECT_EQ(librarySoundForAI(host, creak), (json{{"name", "Renamed Slam"}, {"seconds", 2.35}, {"sound_id", "b"}}));
    EXPECT_EQ(foundSoundForAI(host, slam),
              (json{{"folder", "Doors"}, {"name", "Slam"}, {"seconds", 0}, {"sound_id", "a"}}));
    EXPECT_EQ(foundSoundForAI(host, testing::aiLibrarySound("c", "Top", "top.wav"))["folder"], "");
    // The folder is the path up to its last slash, so nested folders stay whole, and a file at the
    // top has an empty one.
    EXPECT_EQ(foundSoundForAI(host, testing::aiLibrarySound("d", "Air", "Whooshes/Big/air 01.wav"))["folder"],
              "Whooshes/Big");
}

TEST(StudioAIFramePictures, picturesCarryTheExactBytesAndTimeLabels) {
    std::string bytes;
    // All 256 byte values, including NUL and those above 127, must survive the trip. 256 is no
    // multiple of three, so the base64 padding is exercised as well.
    for (int i = 0; i < 256; ++i) {
        bytes.push_back(static_cast<char>(i));
    }
    const std::vector<StudioAIFrame> frames = {{12.5, bytes}, {0.004, "\xff\xd8"}};
    const json items = frameImagesForAI(frames);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]["type"], "image");
    // The type is fixed: these bytes are no real picture and are labelled image/jpeg all the same.
    EXPECT_EQ(items[0]["mimeType"], "image/jpeg");
    const auto decoded = decodeBase64(items[0]["data"].get<std::string>());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(std::string(decoded->begin(), decoded->end()), bytes);
    // Labels have two decimals, so 0.004 shows as 0.00.
    EXPECT_EQ(frameTimeLabels(frames), (std::vector<std::string>{"12.50 s", "0.00 s"}));
}

} // namespace
} // namespace zav
