/*
 * Calls the sound-changing tools by name with one argument at a time swapped for an awkward value,
 * then checks the reply, the open sound and the undo history. A table holds a base call for each
 * tool, and three nested loops walk the tools, their arguments and the values, so add_block with 3
 * arguments and 22 values makes 66 calls. The host is shared by the whole run, so its sound and
 * undo steps are put back after each call; the layer and effect ids in the table depend on that.
 */
#include "helpers/AISoundFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zav {
namespace {

using nlohmann::json;

// Every argument of every tool that changes the sound, with values of every JSON type and at the edges
// of the number range: each call ends with a well-formed result, a refusal changes nothing, and the sound
// stays within its limits.
class StudioAIHostileInput : public testing::AISoundFixture {
protected:
    static std::vector<json> hostileValues() {
        json numbers = json::array();
        json pairs = json::array();
        json notes = json::array();
        // Far past every cap (the readers' own tests take 100,000); every call copies them twice.
        for (int i = 0; i < 5000; ++i) {
            numbers.push_back(i * 0.01);
            pairs.push_back(json::array({i / 5000.0, 0.5}));
            notes.push_back(json{{"pitch", 60}, {"start", i * 0.001}, {"length", 0.1}});
        }
        std::string marks = "a";
        // U+0301 is a combining accent, so this is one visible character built from 10,001 code
        // points. A limit counted in visible characters would see a length of 1, while the text
        // takes about 20,000 bytes in UTF-8.
        for (int i = 0; i < 10000; ++i) {
            marks += "\u0301";
        }
        // The numbers near 1e308 are finite, but doubling one overflows to infinity.
        // 18446744073709551616 is one past the largest unsigned 64-bit integer, so the parser
        // turns it into a double, while the value after it still fits as an integer. The text with
        // a nul needs its length of 13 spelled out, because a plain C string would end after
        // "nul".
        return {json(nullptr),
                json(true),
                json(false),
                json(0),
                json::parse("-0.0"),
                json::parse("1e308"),
                json::parse("-1e308"),
                json::parse("18446744073709551616"),
                json(std::uint64_t{18446744073709551615u}),
                json(std::numeric_limits<std::int64_t>::min()),
                json(""),
                json(std::string("nul\0and\nbreak", 13)),
                json(marks),
                json::array(),
                json::array({1}),
                json::array({json::array({1})}),
                json::array({json::array({0.5, 0.5}), json::array({json::parse("1e308"), json::parse("-1e308")})}),
                json::object(),
                json{{"semitones", json::parse("-1e308")}, {"mix", "x"}, {"", 1}},
                numbers,
                pairs,
                notes};
    }
};

TEST_F(StudioAIHostileInput, everyArgumentWithEveryValueIsReadOrRefusedCleanly) {
    const std::string block = StudioKind::blocks().front().id;
    const std::string effectID = layer(0).effects.front().id;
    host.items.push_back(testing::aiLibrarySound("s1", "Slam", "slam.wav"));
    // Layer 0 is a block with an effect, layer 1 an instrument and layer 2 a recording, so each
    // tool is aimed at a kind of layer it accepts. No file is written for s1, so add_library_sound
    // is exercised on its refusals.
    const std::vector<std::pair<std::string, json>> tools = {
        {"add_block", {{"block_id", block}, {"at", 1}, {"level", 0.5}}},
        {"add_instrument", {{"instrument_id", "piano"}, {"at", 1}, {"notes", json::array()}}},
        {"set_notes", {{"layer_id", layerID(1)}, {"notes", json::array()}}},
        {"add_library_sound", {{"sound_id", "s1"}, {"at", 1}}},
        {"duplicate_layer", {{"layer_id", layerID(2)}, {"at", 1}}},
        {"try_another", {{"layer_id", layerID(0)}}},
        {"set_layer",
         {{"layer_id", layerID(2)}, {"start", 1},        {"level", 1},        {"muted", false},     {"name", "N"},
          {"length", 1},            {"fade_in", 0.1},    {"fade_out", 0.1},   {"space", 0.1},       {"pitch_curve", 0},
          {"loudness_curve", 0},    {"level_curve", 0},  {"pan", 0},          {"pan_curve", 0},     {"reverse", false},
          {"tone", 0.5},            {"punch", 0},        {"weight", 0},       {"tape_pitch", 0},    {"trim_start", 0},
          {"use_seconds", 1}}},
        {"add_effect", {{"layer_id", layerID(0)}, {"effect", "motion path"}, {"settings", json::object()},
                        {"path_shape", "circle"}, {"path", json::array()}, {"on", true}}},
        {"set_effect", {{"layer_id", layerID(0)}, {"effect_id", effectID}, {"settings", json::object()},
                        {"path_shape", "circle"}, {"path", json::array()}, {"on", true}}},
        {"remove_effect", {{"layer_id", layerID(0)}, {"effect_id", effectID}}},
        {"set_tempo", {{"bpm", 100}}},
        {"set_mix", {{"match_loudness", -14}}},
        {"add_markers", {{"times", json::array({1})}, {"names", json::array({"a"})}}},
        {"play", {{"stop", false}, {"from", 1}}},
    };
    const std::vector<json> values = hostileValues();
    const StudioMix start = host.mix();
    for (const auto& [tool, base] : tools) {
        for (const auto& [key, ignored] : base.items()) {
            for (const json& value : values) {
                // A fresh copy keeps the other arguments at their base values, so a refusal can be
                // traced to the one that was swapped.
                json arguments = base;
                arguments[key] = value;
                const std::string dumped = value.dump();
                SCOPED_TRACE(tool + " " + key + " = " + dumped.substr(0, 80));
                const StudioMix before = host.mix();
                const std::size_t steps = host.undoStepCount();
                const json result = call(tool, arguments);
                // These two are assertions because the lines below index into the reply; a
                // malformed one ends the test at once. The later expectations let the remaining
                // cases run.
                ASSERT_TRUE(result.is_object() && result.contains("isError") && result["isError"].is_boolean());
                ASSERT_EQ(result["content"].size(), 1u);
                if (testing::aiReplyFailed(result)) {
                    EXPECT_EQ(host.mix(), before);
                    EXPECT_EQ(host.undoStepCount(), steps);
                }
                expectSoundWithinLimits();
                // Each case starts from the same three layers.
                host.open = start;
                host.undoSteps.clear();
            }
        }
    }
}

} // namespace
} // namespace zav
