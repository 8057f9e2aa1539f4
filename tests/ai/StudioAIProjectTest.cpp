/*
 * Sends get_project, list_blocks, list_instruments and list_effects through callAITool to a
 * FakeStudioAIHost and compares the JSON that comes back. A test first shapes the host, through
 * its open sound or its decoded sources, then calls the tool and reads the reply. Some replies are
 * compared as exact text, so key order and number format count there; others are parsed first, so
 * they don't. Block and instrument expectations are computed from the program's own catalogues and
 * follow changes to them, while the effect order is written out by hand and has to be edited along
 * with the list.
 */
#include "ai/StudioAIProject.h"
#include "ai/StudioMCPJSON.h"
#include "ai/StudioMCPTools.h"
#include "composition/model/StudioInstrumentInfo.h"
#include "composition/model/StudioKind.h"
#include "helpers/AIToolCall.h"
#include "helpers/FakeStudioAIHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <set>

namespace zav {
namespace {

using nlohmann::json;
using testing::aiReplyText;
using testing::callAITool;
using testing::FakeStudioAIHost;

// The isError check doesn't stop the function, so a refused call goes on to json::parse. If the
// error text isn't JSON, the parse throws and the test framework reports that as a failure as
// well.
json replyJSON(FakeStudioAIHost& host, const std::string& tool, json arguments = json::object()) {
    const json result = callAITool(host, tool, std::move(arguments));
    EXPECT_FALSE(result.at("isError").get<bool>());
    return json::parse(aiReplyText(result));
}

TEST(StudioAIProject, aNewSoundReadsExactly) {
    FakeStudioAIHost host;
    host.isComposed = false; // the first call opens a new sound
    const json result = callAITool(host, "get_project");
    // Compared as text, not as parsed JSON, so this also pins the alphabetical key order and that
    // whole numbers are written as 30 and not 30.0.
    EXPECT_EQ(aiReplyText(result),
              R"({"layers":[],"markers":[],"max_layers":256,"name":"Untitled","seconds":30,"tempo":120})");
    EXPECT_FALSE(host.checkpoint) << "a reading takes no checkpoint";
}

TEST(StudioAIProject, theSoundsLengthIsItsContentEndOrCompositionAtMost600) {
    FakeStudioAIHost host;
    // The marker lies past the 10 s composition, so the marker sets the length: 12.345 is reported
    // to the hundredth as 12.35.
    host.open.compositionDuration = 10;
    host.open.addMarker(12.345);
    EXPECT_EQ(replyJSON(host, "get_project").at("seconds"), 12.35);

    // A muted layer that ends last still counts; past 600 s the length stops there.
    host.open.markers.clear();
    StudioLayer muted;
    muted.sound = StudioSound::recording("Long", 101);
    // The recording would run from 599 to 700 s, so the expected 600 can come only from the cap,
    // and only if the muted layer is counted.
    muted.offset = 599;
    muted.muted = true;
    host.open.layers = {muted};
    EXPECT_EQ(replyJSON(host, "get_project").at("seconds"), 600);
    host.open.layers[0].offset = 20.004;
    // The end is worked out with playedDuration, the model's own rule: with all 101 s played it is
    // 121.004, reported as 121. The check against 30 makes sure the end lies well beyond the 10 s
    // composition, so the composition can't be what sets the length.
    const double end = 20.004 + host.open.layers[0].playedDuration(host.open);
    EXPECT_GT(end, 30);
    EXPECT_EQ(replyJSON(host, "get_project").at("seconds"), std::round(end * 100) / 100);
}

TEST(StudioAIProject, layersShowWhatTheyAreAndLeaveOutWhatIsDefault) {
    FakeStudioAIHost host;
    const StudioKind& kind = StudioKind::blocks().front();
    StudioLayer block;
    block.sound = kind.makeSound(1, 7);
    block.sound.name = "Whoosh";
    // Close enough to zero to be treated as centred, so the key is expected to be absent; the
    // second layer's -0.3 is expected to be present.
    block.pan = 0.0005;
    block.effects = {StudioEffect::make(StudioEffect::Kind::reverb)};
    // Leaves the effect with no known setting and one key that reverb doesn't have. The reply then
    // has to get every real setting from the parameter table and drop the stray one.
    block.effects[0].values.clear();
    block.effects[0].values["unknown"] = 3;
    StudioEffect bypassed = StudioEffect::make(StudioEffect::Kind::echo);
    bypassed.bypassed = true;
    block.effects.push_back(bypassed);

    StudioLayer instrument;
    instrument.sound = StudioSound::makeInstrument(StudioInstrumentInfo::all().front().id);
    StudioNote note;
    note.pitch = 64;
    note.start = 0.25;
    note.length = 0.5;
    note.velocity = 100;
    instrument.sound.setNotes({note});
    instrument.pan = -0.3;
    instrument.fadeIn = 0.1;

    StudioLayer loaded;
    loaded.sound = StudioSound::recording("Door", 10);
    loaded.sound.trimStart = 1.5;
    loaded.sound.reverse = true;
    loaded.sourcePath = "/library/door.wav";
    loaded.fadeOut = 0.2;
    StudioLayer waiting = loaded;
    // A copied layer carries the same id. Without a new one, the source stored below under
    // loaded.id would be found for both layers, and this one wouldn't count as still decoding.
    waiting.id = newUuidText();
    waiting.sound.reverse = false;
    waiting.fadeOut = 0;
    host.open.layers = {block, instrument, loaded, waiting};
    // Ten samples at three per second last 3.333 s, which is the 3.33 expected as file_seconds.
    // The small numbers keep the source tiny and differ from the layer's own 10 s, so the two
    // lengths can't be confused.
    auto source = std::make_shared<StudioSource>();
    source->sampleRate = 3;
    source->samples.assign(10, 0.1f);
    host.sources[loaded.id] = source;

    const json layers = replyJSON(host, "get_project").at("layers");
    // Stops the test here if a layer is missing, because the indexing below would otherwise read
    // past the end of a constant array.
    ASSERT_EQ(layers.size(), 4u);
    const std::regex uuid("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
    for (const json& layer : layers) {
        EXPECT_TRUE(std::regex_match(layer.at("layer_id").get<std::string>(), uuid));
    }

    const json& first = layers[0];
    EXPECT_EQ(first.at("block"), kind.id);
    EXPECT_FALSE(first.contains("pan")) << "0.0005 is centred";
    EXPECT_FALSE(first.contains("instrument") || first.contains("notes") || first.contains("recording"));
    ASSERT_EQ(first.at("effects").size(), 2u);
    const json& reverb = first.at("effects")[0];
    EXPECT_EQ(reverb.at("effect"), "reverb");
    EXPECT_EQ(reverb.at("on"), true);
    EXPECT_TRUE(std::regex_match(reverb.at("effect_id").get<std::string>(), uuid));
    // Expected settings are collected from the reverb's parameter table, so a changed default
    // needs no edit here. Comparing the whole object also rejects extra keys, which is how the
    // unknown one is caught.
    json defaults = json::object();
    for (const auto& parameter : StudioEffect::parameters(StudioEffect::Kind::reverb)) {
        defaults[parameter.key] = parameter.defaultValue;
    }
    EXPECT_EQ(reverb.at("settings"), defaults) << "defaults filled in, unknown keys left out";
    EXPECT_EQ(first.at("effects")[1].at("on"), false);

    const json& second = layers[1];
    EXPECT_EQ(second.at("instrument"), StudioInstrumentInfo::all().front().id);
    // Parsed before comparing, so key order in the literal doesn't matter; the values and the
    // absence of further keys do.
    EXPECT_EQ(second.at("notes"), json::parse(R"([{"length":0.5,"pitch":64,"start":0.25,"velocity":100}])"));
    EXPECT_FALSE(second.contains("block"));
    EXPECT_EQ(second.at("pan"), -0.3);
    EXPECT_EQ(second.at("fade_in"), 0.1);

    // A file layer whose audio is loaded, and one still decoding, written exactly.
    EXPECT_EQ(studioMCPJSONData(layers[2]),
              R"({"fade_out":0.2,"file_seconds":3.33,"layer_id":")" + loaded.id +
                  R"(","level":0.85,"muted":false,"name":"Door","recording":true,"reverse":true,"seconds":10,)"
                  R"("start":0,"trim_start":1.5})");
    // at() throws on a missing key, so the key has to be there with a null value: a file still
    // being decoded is reported as unknown length, not left out.
    EXPECT_TRUE(layers[3].at("file_seconds").is_null());
    EXPECT_EQ(layers[3].at("recording"), true);
}

TEST(StudioAIProject, theReferenceVideoIsListedOnItsOwnTimeWithoutItsPath) {
    FakeStudioAIHost host;
    StudioVideo video;
    video.name = "Trailer";
    video.path = "/home/person/trailer.mov";
    video.duration = 12;
    video.frameRate = 25;
    video.cuts = {2.0};
    video.hits = {3.25};
    video.analysed = true;
    video.offset = 1.5;
    host.open.video = video;
    // The whole object is compared as text, so adding the path or any other field to the reply
    // fails here. Whole numbers lose their fraction: the cut at 2.0 is written as 2.
    EXPECT_EQ(studioMCPJSONData(replyJSON(host, "get_project").at("video")),
              R"({"analysed":true,"cuts":[2],"fps":25,"has_sound":true,"hits":[3.25],"name":"Trailer",)"
              R"("seconds":12,"starts_at":1.5})");
}

TEST(StudioAIListings, everyGroupTheToolDescriptionNamesListsBlocks) {
    std::string description;
    for (const json& tool : studioMCPTools()) {
        if (tool.at("name") == "list_blocks") {
            description = tool.at("description").get<std::string>();
        }
    }
    // The group names are cut out of the tool's prose: they start right after this lead and end at
    // the first full stop followed by a blank. Rewording that sentence in the description breaks
    // this test even when the groups are unchanged.
    const std::string lead = "by group: ";
    const auto from = description.find(lead);
    const auto to = description.find(". ", from);
    // Both positions have to be valid before substr uses them, since npos would give a meaningless
    // range or make it throw.
    ASSERT_NE(from, std::string::npos) << description;
    ASSERT_NE(to, std::string::npos) << description;
    const std::string list = description.substr(from + lead.size(), to - from - lead.size());
    FakeStudioAIHost host;
    std::size_t named = 0;
    // Walks a list separated by a comma and a blank. For "A, B", of size 4, start goes 0, 3, 6:
    // the last name ends at the list's size, and adding 2 moves start past it, which ends the
    // loop.
    for (std::size_t start = 0; start <= list.size();) {
        const auto end = std::min(list.find(", ", start), list.size());
        const std::string group = list.substr(start, end - start);
        EXPECT_FALSE(replyJSON(host, "list_blocks", {{"group", group}}).at("blocks").empty()) << group;
        ++named;
        start = end + 2;
    }
    // Complements the check inside the loop: a section that exists but isn't named in the
    // description makes the two counts differ.
    EXPECT_EQ(named, allSections().size());
}

TEST(StudioAIListings, blocksByGroupTextInCatalogueOrder) {
    FakeStudioAIHost host;
    const json all = replyJSON(host, "list_blocks").at("blocks");
    ASSERT_EQ(all.size(), StudioKind::all().size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].at("id"), StudioKind::all()[i].id);
    }
    EXPECT_EQ(all.back().at("group"), "Motion presets");
    // A group of the wrong type is ignored and gives the full list, whereas an unknown group text,
    // as on the next line, gives an empty list and no error.
    EXPECT_EQ(replyJSON(host, "list_blocks", {{"group", 5}}).at("blocks"), all) << "a number is no group";
    EXPECT_EQ(replyJSON(host, "list_blocks", {{"group", "drums"}}).at("blocks"), json::array());

    // The text matches without regard to case and as part of a group's name, so one word brings
    // back two groups.
    const json motion = replyJSON(host, "list_blocks", {{"group", "MOTION"}}).at("blocks");
    std::set<std::string> groups;
    std::vector<std::string> ids;
    for (const json& block : motion) {
        groups.insert(block.at("group").get<std::string>());
        ids.push_back(block.at("id").get<std::string>());
    }
    EXPECT_EQ(groups, (std::set<std::string>{"Motion", "Motion presets"}));
    std::vector<std::string> expected;
    // Built by walking the catalogue in order, so the comparison covers the order of the filtered
    // blocks as well as which ones are there.
    for (const StudioKind& kind : StudioKind::all()) {
        if (kind.section == StudioKind::Section::motion || kind.section == StudioKind::Section::presets) {
            expected.push_back(kind.id);
        }
    }
    EXPECT_EQ(ids, expected);

    // Works on a copy, so the shared catalogue stays as it is. The block goes straight to
    // blockForAI, and 0.125 s has to round up to 0.13.
    StudioKind short_ = StudioKind::all().front();
    short_.sound.length = 0.125;
    EXPECT_EQ(blockForAI(short_).at("seconds"), 0.13);
}

TEST(StudioAIListings, instrumentsAndKitsWithTheTempo) {
    FakeStudioAIHost host;
    // Differs from the 120 of a new sound, so the reply can't pass by giving the default.
    host.open.tempo = 96;
    const json reply = replyJSON(host, "list_instruments");
    EXPECT_EQ(reply.at("tempo"), 96);
    const auto& catalogue = StudioInstrumentInfo::all();
    ASSERT_EQ(reply.at("instruments").size(), catalogue.size());
    // These two flags prove that both branches of the loop ran. A catalogue holding just one sort
    // of entry would otherwise pass without testing the other.
    bool sawKit = false;
    bool sawInstrument = false;
    for (std::size_t i = 0; i < catalogue.size(); ++i) {
        const json& entry = reply.at("instruments")[i];
        EXPECT_EQ(entry.at("id"), catalogue[i].id);
        if (catalogue[i].isKit()) {
            sawKit = true;
            EXPECT_EQ(entry.at("kit"), true);
            EXPECT_FALSE(entry.contains("lowest") || entry.contains("highest"));
            ASSERT_EQ(entry.at("drums").size(), catalogue[i].lanes.size());
            EXPECT_EQ(entry.at("drums")[0].at("pitch"), catalogue[i].lanes[0].pitch);
        } else {
            sawInstrument = true;
            EXPECT_EQ(entry.at("lowest"), catalogue[i].low);
            EXPECT_EQ(entry.at("highest"), catalogue[i].high);
            EXPECT_FALSE(entry.contains("kit") || entry.contains("drums"));
        }
    }
    EXPECT_TRUE(sawKit && sawInstrument);
}

TEST(StudioAIListings, effectsInTheirOrderWithoutSeparationAndAPathOnlyForMotion) {
    FakeStudioAIHost host;
    const json effects = replyJSON(host, "list_effects").at("effects");
    ASSERT_EQ(effects.size(), 18u);
    // Written out by hand because the order itself is under test. Adding, moving or removing a
    // listed effect means changing this list and the count above it.
    const std::vector<std::string> order{"filterPad", "motionPath", "bounce",  "eq",      "filter",  "compressor",
                                         "reverb",    "echo",       "distortion", "pitch", "chorus",  "stretch",
                                         "tremolo",   "flanger",    "stutter", "lofi",    "width",   "denoise"};
    for (std::size_t i = 0; i < effects.size(); ++i) {
        const json& effect = effects[i];
        EXPECT_EQ(effect.at("effect"), order[i]);
        EXPECT_EQ(effect.contains("path"), order[i] == "motionPath") << order[i];
        // The optional is dereferenced without a check, so every name in the list above has to be
        // one that kindFromRawValue knows.
        const auto kind = *StudioEffect::kindFromRawValue(order[i]);
        ASSERT_EQ(effect.at("settings").size(), StudioEffect::parameters(kind).size());
        for (std::size_t j = 0; j < effect.at("settings").size(); ++j) {
            const auto& parameter = StudioEffect::parameters(kind)[j];
            // Compares the complete object for each parameter, so a missing, renamed or additional
            // key in the reply fails, as does a parameter out of table order.
            EXPECT_EQ(effect.at("settings")[j],
                      (json{{"about", parameter.tip}, {"default", parameter.defaultValue}, {"highest", parameter.upper},
                            {"key", parameter.key}, {"lowest", parameter.lower}, {"name", parameter.name}}));
        }
    }
    EXPECT_EQ(effects[1].at("path"),
              "Optional: points [across 0 left\u20131 right, near 0 far\u20131 near] in time order; ready-made: "
              "Left to Right, Right to Left, Fly By, Approach, Circle");
    // Asked with true, the function gives two more kinds than the 18 that the tool lists, with
    // isolateSounds in last place.
    EXPECT_EQ(listedEffectKinds(true).size(), 20u);
    EXPECT_EQ(listedEffectKinds(true).back(), StudioEffect::Kind::isolateSounds);
}

} // namespace
} // namespace zav
