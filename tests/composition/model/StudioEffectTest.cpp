/*
 * Pins down the effect model: its tables of kinds and parameters, the reading of stored numbers,
 * the display texts and the JSON form. Effects are built through StudioEffect::make, then changed
 * directly through their values map or path. Two readings of a stored number are kept apart:
 * value() gives it back as stored, while boundedValue() and boundedPath() hold it to what the
 * processing can take. The JSON tests send effects through text and back, then feed documents that
 * must raise StudioDecodeError. The tests share no state, so they can run in any order.
 */
#include "StudioModelTestSupport.h"
#include "composition/model/StudioCoding.h"
#include "composition/model/StudioEffect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace zav {
namespace {

using Kind = StudioEffect::Kind;
using nlohmann::json;

using studio_model_test::keysOf;

// The raw names are also what an effect's JSON carries under "kind", so renaming one here would
// stop existing documents from reading.
TEST(StudioEffectKinds, twentyKindsInDeclarationOrder) {
    const std::vector<std::string> raw{
        "eq",      "filter",  "compressor",   "reverb",        "echo",       "distortion", "pitch",
        "chorus",  "denoise", "isolateVoice", "isolateSounds", "tremolo",    "lofi",       "stutter",
        "flanger", "width",   "stretch",      "filterPad",     "motionPath", "bounce"};
    const auto& kinds = StudioEffect::allKinds();
    // Asserted rather than expected, because the loop indexes raw by the size of kinds and would
    // run past its end if the two differed.
    ASSERT_EQ(kinds.size(), raw.size());
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        EXPECT_EQ(rawValue(kinds[i]), raw[i]);
        EXPECT_EQ(StudioEffect::kindFromRawValue(raw[i]), kinds[i]);
        // Asking for a kind's info must give the row of that same kind; a table row out of step
        // with the enumeration shows up here.
        EXPECT_EQ(StudioEffect::info(kinds[i]).kind, kinds[i]);
        EXPECT_FALSE(StudioEffect::info(kinds[i]).tip.empty());
    }
    // Names match exactly, case included: "echo" is a kind and "Echo" is none.
    EXPECT_FALSE(StudioEffect::kindFromRawValue("Echo"));
    EXPECT_FALSE(StudioEffect::kindFromRawValue("reverse"));
    EXPECT_EQ(StudioEffect::info(Kind::pitch).name, "Pitch shift");
    EXPECT_EQ(StudioEffect::info(Kind::denoise).symbol, "zav.voice");
    EXPECT_EQ(StudioEffect::info(Kind::width).name, "Stereo width");

    // Collects the rack's kinds first, so that inserting a pad kind already among them reports
    // false. With 17 rack entries and 3 pad entries, a final count of 20 proves that no kind is
    // listed twice and that none of the twenty is left out.
    std::set<Kind> grouped;
    for (const Kind kind : StudioEffect::rackKinds()) {
        grouped.insert(kind);
    }
    for (const Kind kind : StudioEffect::padKinds()) {
        EXPECT_TRUE(grouped.insert(kind).second) << "a kind is on a pad or in the rack, not both";
    }
    EXPECT_EQ(StudioEffect::rackKinds().size(), 17u);
    // The rack has an order of its own: stretch is at index 8 here but at index 16 in the
    // declaration order.
    EXPECT_EQ(StudioEffect::rackKinds()[8], Kind::stretch);
    EXPECT_EQ(StudioEffect::padKinds(), (std::vector<Kind>{Kind::filterPad, Kind::motionPath, Kind::bounce}));
    EXPECT_EQ(grouped.size(), 20u);
}

// Key order is part of the contract, since parameters are also picked by index, as further down
// where index 1 of echo is its feedback.
TEST(StudioEffectKinds, parameterTables) {
    struct Row {
        Kind kind;
        std::vector<std::string> keys;
    };
    const Row rows[] = {
        {Kind::eq, {"low", "mid", "high"}},
        {Kind::filter, {"lowCut", "highCut"}},
        {Kind::compressor, {"amount", "speed"}},
        {Kind::reverb, {"size", "mix"}},
        {Kind::echo, {"time", "feedback", "mix"}},
        {Kind::distortion, {"drive", "mix"}},
        {Kind::pitch, {"semitones"}},
        {Kind::chorus, {"depth", "mix"}},
        {Kind::denoise, {"amount"}},
        {Kind::isolateVoice, {"amount"}},
        {Kind::isolateSounds, {"amount"}},
        {Kind::tremolo, {"rate", "depth"}},
        {Kind::lofi, {"bits", "crush", "mix"}},
        {Kind::stutter, {"slice", "repeats", "mix"}},
        {Kind::flanger, {"rate", "depth", "mix"}},
        {Kind::width, {"width"}},
        {Kind::stretch, {"speed"}},
        {Kind::filterPad, {"x", "y"}},
        {Kind::motionPath, {"depth"}},
        {Kind::bounce, {"drop", "bounciness"}},
    };
    for (const Row& row : rows) {
        const auto& parameters = StudioEffect::parameters(row.kind);
        ASSERT_EQ(parameters.size(), row.keys.size()) << rawValue(row.kind);
        for (std::size_t i = 0; i < parameters.size(); ++i) {
            const auto& p = parameters[i];
            EXPECT_EQ(p.key, row.keys[i]);
            // The range must have some width, while the default may sit on either end of it.
            EXPECT_LT(p.lower, p.upper) << p.key;
            EXPECT_GE(p.defaultValue, p.lower) << p.key;
            EXPECT_LE(p.defaultValue, p.upper) << p.key;
            // A logarithmic scale has no place for zero or negative numbers, so such a parameter
            // needs a lower end above zero.
            EXPECT_TRUE(!p.logarithmic || p.lower > 0) << p.key;
            // The formatter is a pointer that the next line calls, so a null one has to end the
            // test here.
            ASSERT_NE(p.format, nullptr);
            EXPECT_FALSE(p.format(p.defaultValue).empty());
            EXPECT_FALSE(p.tip.empty());
        }
    }
    // The display name and the stored key differ: this is the parameter stored as "feedback" and
    // shown as "Repeats". Documents depend on the key, not on the name.
    const auto& echo = StudioEffect::parameters(Kind::echo)[1];
    EXPECT_EQ(echo.name, "Repeats");
    EXPECT_EQ(echo.upper, 0.9);
    EXPECT_EQ(echo.defaultValue, 0.35);
    const auto& filter = StudioEffect::parameters(Kind::filter)[1];
    EXPECT_TRUE(filter.logarithmic);
    EXPECT_EQ(filter.defaultValue, 20000);
    // An untouched filter reads "Off" instead of showing its 20000 as a frequency.
    EXPECT_EQ(filter.format(filter.defaultValue), "Off");
}

// value() looks in three places in turn: the effect's own stored values, then the default in the
// kind's parameter table, then plain 0.
TEST(StudioEffect, valuesReadTheirDefaultsAndKeepWhatIsStored) {
    const StudioEffect reverb = StudioEffect::make(Kind::reverb);
    EXPECT_EQ(reverb.value("mix"), 0.3);
    // An equalizer has no "mix" parameter and nothing is stored under that key, so the last
    // resort, 0, is returned.
    EXPECT_EQ(StudioEffect::make(Kind::eq).value("mix"), 0);
    StudioEffect stutter = StudioEffect::make(Kind::stutter);
    stutter.values["repeats"] = 12;
    EXPECT_EQ(stutter.value("repeats"), 12) << "stored values are not clamped";
    EXPECT_EQ(stutter.value("slice"), 0.06);
    // A key that is in no table is still kept and read back.
    stutter.values["private"] = 4;
    EXPECT_EQ(stutter.value("private"), 4);
    EXPECT_TRUE(canonicalUuid(reverb.id));
    EXPECT_NE(reverb.id, StudioEffect::make(Kind::reverb).id);
    EXPECT_FALSE(reverb.bypassed);
    // Defaults are not copied into a new effect. They are looked up on reading, so changing a
    // default in the table changes what effects without a stored value return.
    EXPECT_TRUE(reverb.values.empty());
}

// Finite numbers go to the nearest limit: a highCut of 30000 becomes 23000 and one of -5 becomes
// 1, while 22000 stays. Non-finite ones are replaced instead: minus infinity as tremolo rate gives
// 6, not the lowest rate. Echo feedback stops at 0.99 because at 1.0 the repeats would never die
// away. A key without limits, such as "unknown", passes through.
TEST(StudioEffect, boundedValuesKeepTheProcessingStable) {
    struct Case {
        Kind kind;
        const char* key;
        double stored;
        double bounded;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Held only where the processing would turn unstable or run without end; elsewhere a stored value
    // plays as stored, outside the rack's range too.
    const Case cases[] = {
        {Kind::pitch, "semitones", 24, 24},       {Kind::pitch, "semitones", -36, -36},
        {Kind::pitch, "semitones", 1e308, 48},    {Kind::eq, "low", 18, 18},
        {Kind::eq, "high", -30, -30},             {Kind::eq, "mid", 1e308, 60},
        {Kind::eq, "low", -1e308, -60},           {Kind::eq, "low", 3.5, 3.5},
        {Kind::filter, "highCut", 22000, 22000},  {Kind::filter, "highCut", 30000, 23000},
        {Kind::filter, "highCut", -5, 1},         {Kind::filter, "lowCut", 5, 5},
        {Kind::echo, "feedback", 1.0, 0.99},      {Kind::echo, "feedback", 25, 0.99},
        {Kind::echo, "time", 2, 2},               {Kind::echo, "time", 0, 0},
        {Kind::echo, "time", 1e308, 30},          {Kind::stutter, "repeats", 12, 12},
        {Kind::stutter, "slice", 1e-9, 1e-9},     {Kind::stutter, "slice", -1, 0},
        {Kind::stretch, "speed", 1000, 2},        {Kind::stretch, "speed", 0.1, 0.5},
        {Kind::lofi, "bits", 0, 2},               {Kind::lofi, "bits", 20, 20},
        {Kind::tremolo, "rate", -inf, 6},         {Kind::tremolo, "rate", 40, 40},
        {Kind::flanger, "mix", -1, 0},            {Kind::chorus, "mix", 1.5, 1},
        {Kind::reverb, "size", nan, 0.5},         {Kind::reverb, "size", 3, 1},
        {Kind::bounce, "bounciness", 1, 0.99},    {Kind::bounce, "drop", 2, 2},
        {Kind::width, "width", 3, 3},             {Kind::distortion, "drive", 5, 5},
        {Kind::eq, "unknown", 7, 7},
    };
    for (const Case& c : cases) {
        StudioEffect effect = StudioEffect::make(c.kind);
        effect.values[c.key] = c.stored;
        EXPECT_EQ(effect.boundedValue(c.key), c.bounded)
            << rawValue(c.kind) << "." << c.key << " = " << c.stored;
    }
    // With nothing stored, the default takes the same way through the limits and comes out
    // unchanged.
    EXPECT_EQ(StudioEffect::make(Kind::echo).boundedValue("feedback"), 0.35);
}

// Rounding differs by formatter. Whole numbers round halves away from zero, so 7.5 gives "8" and
// -2.5 gives "-3", but the one-decimal -6.25 dB is an exact tie that goes to the even digit,
// "-6.2". The unit is chosen before rounding: 999.5 is below 1000, so it prints as "1000 Hz" and
// not as kilohertz. Values that round to nothing lose their sign, as -0.04 dB does.
TEST(StudioEffect, formats) {
    struct Case {
        std::string (*format)(double);
        double value;
        const char* text;
    };
    // Several rows sit at or near a limit between words, and the limits do not all fall on the
    // same side: 0.7 is already "Fast" as a speed but still "Studio" as a room size, which turns
    // to "Hall" by 0.71.
    const Case cases[] = {
        {StudioEffect::formatDecibels, -0.04, "0 dB"},    {StudioEffect::formatDecibels, 3, "+3.0 dB"},
        {StudioEffect::formatDecibels, -6.25, "-6.2 dB"}, {StudioEffect::formatPercent, 0.35, "35%"},
        {StudioEffect::formatPercent, 0.005, "1%"},       {StudioEffect::formatPercent, -0.004, "0%"},
        {StudioEffect::formatLowCut, 21, "Off"},          {StudioEffect::formatLowCut, 21.5, "22 Hz"},
        {StudioEffect::formatLowCut, 1200, "1.2 kHz"},    {StudioEffect::formatHighCut, 1500, "1.5 kHz"},
        {StudioEffect::formatHighCut, 19900, "Off"},      {StudioEffect::formatFrequency, 999.5, "1000 Hz"},
        {StudioEffect::formatSpeedWord, 0.2, "Slow"},     {StudioEffect::formatSpeedWord, 0.34, "Medium"},
        {StudioEffect::formatSpeedWord, 0.7, "Fast"},     {StudioEffect::formatRoomSize, 0.3, "Room"},
        {StudioEffect::formatRoomSize, 0.7, "Studio"},    {StudioEffect::formatRoomSize, 0.71, "Hall"},
        {StudioEffect::formatSemitones, 0.04, "0 st"},    {StudioEffect::formatSemitones, -12, "-12.0 st"},
        {StudioEffect::formatSemitones, 7, "+7.0 st"},    {StudioEffect::formatHertz, 6, "6.0 Hz"},
        {StudioEffect::formatFineHertz, 0.4, "0.40 Hz"},  {StudioEffect::formatWholeNumber, 7.5, "8"},
        {StudioEffect::formatWholeNumber, -2.5, "-3"},    {StudioEffect::formatMilliseconds, 0.06, "60 ms"},
        {StudioEffect::formatTimes, 3, "3\u00D7"},        {StudioEffect::formatWidth, 0.04, "Mono"},
        {StudioEffect::formatWidth, 1.4, "140%"},         {StudioEffect::formatStretch, 1.004, "As is"},
        {StudioEffect::formatStretch, 1.5, "1.50\u00D7"}, {StudioEffect::formatSeconds, 0.25, "0.25 s"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.format(c.value), c.text) << c.value;
    }
}

// The order of the presets matters, because the first one stands in wherever a motion path has no
// points of its own. The circle has 17 points for 16 equal steps, so index 4 is a quarter turn and
// index 16 meets index 0 again.
TEST(StudioEffect, motionPresetsAndANewMotionPath) {
    const auto& presets = StudioEffect::motionPresets();
    ASSERT_EQ(presets.size(), 5u);
    const std::pair<const char*, std::size_t> expected[] = {
        {"Left to Right", 9}, {"Right to Left", 9}, {"Fly By", 9}, {"Approach", 9}, {"Circle", 17}};
    for (std::size_t i = 0; i < presets.size(); ++i) {
        EXPECT_EQ(presets[i].name, expected[i].first);
        EXPECT_EQ(presets[i].points.size(), expected[i].second);
    }
    const StudioEffect path = StudioEffect::make(Kind::motionPath);
    // The path is optional and is dereferenced from here on, so its absence must stop the test.
    ASSERT_TRUE(path.path);
    ASSERT_EQ(path.path->size(), 9u);
    EXPECT_NEAR(path.path->front()[0], 0, 1e-12);
    EXPECT_NEAR(path.path->front()[1], 0.55, 1e-12);
    EXPECT_NEAR(path.path->back()[0], 1, 1e-12);
    EXPECT_NEAR(path.path->back()[1], 0.55, 1e-12);
    EXPECT_NEAR((*path.path)[4][1], 0.9, 1e-12);
    EXPECT_NEAR(presets[4].points[4][0], 0.92, 1e-12) << "a quarter round the circle";
    EXPECT_NEAR(presets[4].points[16][1], 0.92, 1e-12) << "the circle closes";
    EXPECT_FALSE(StudioEffect::make(Kind::bounce).path);
}

// boundedPath() cleans the points one by one. {2, -1, 9} is cut to two coordinates and clamped to
// {1, 0}; {0.1} lacks a second coordinate and the point with a NaN cannot be clamped, so both are
// dropped.
TEST(StudioEffect, boundedPath) {
    StudioEffect effect = StudioEffect::make(Kind::motionPath);
    effect.path = std::vector<StudioEffect::Point>{{0.5, 0.5}, {2, -1, 9}, {0.1}, {std::nan(""), 0.3}};
    EXPECT_EQ(effect.boundedPath(), (std::vector<StudioEffect::Point>{{0.5, 0.5}, {1, 0}}));
    // Without a path the first preset is used, so an effect read from a document with a null path
    // still has a way to move.
    effect.path.reset();
    EXPECT_EQ(effect.boundedPath(), StudioEffect::motionPresets().front().points);
}

TEST(StudioEffect, loudnessTargets) {
    const auto& targets = loudnessTargets();
    ASSERT_EQ(targets.size(), 3u);
    // The label is written with the true minus sign, U+2212, not with a hyphen, so searching for
    // "-14" would not find it.
    EXPECT_EQ(targets[0].label, "Streaming and social (\u221214 LUFS)");
    EXPECT_EQ(targets[0].lufs, -14);
    EXPECT_EQ(targets[1].lufs, -16);
    EXPECT_EQ(targets[2].label, "Broadcast (\u221223 LUFS)");
}

// toJson() keeps its members in a fixed order, which the plain json type would sort by name.
// Reading goes through that plain type, so it must not depend on the order. "path" is written
// last, and is left out when the effect has none.
TEST(StudioEffect, jsonForm) {
    StudioEffect echo = StudioEffect::make(Kind::echo);
    // 1.5 lies above the table's upper end of 0.9, so an equal result proves that neither writing
    // nor reading clamps.
    echo.values["feedback"] = 1.5;
    echo.bypassed = true;
    const auto written = echo.toJson();
    EXPECT_EQ(keysOf(written), (std::vector<std::string>{"id", "kind", "values", "bypassed"}));
    EXPECT_EQ(written["kind"], "echo");
    const StudioEffect read = StudioEffect::fromJson(json::parse(written.dump()));
    EXPECT_EQ(read, echo);
    EXPECT_EQ(read.value("feedback"), 1.5) << "values outside the range read back unchanged";

    const StudioEffect path = StudioEffect::make(Kind::motionPath);
    EXPECT_EQ(keysOf(path.toJson()).back(), "path");
    EXPECT_EQ(StudioEffect::fromJson(json::parse(path.toJson().dump())), path);
}

// Each text is well-formed JSON and wrong in one respect, so the error comes from fromJson() and
// not from the parser.
TEST(StudioEffect, readingIsStrict) {
    const std::string id = R"("id":"1B4E28BA-2FA1-11D2-883F-0016D3CCA427")";
    const std::string cases[] = {
        "{" + id + R"(,"kind":"reverse","values":{},"bypassed":false})",
        "{" + id + R"(,"kind":"echo","bypassed":false})",
        "{" + id + R"(,"kind":"echo","values":{}})",
        "{" + id + R"(,"kind":"echo","values":{"mix":"loud"},"bypassed":false})",
        "{" + id + R"(,"kind":"echo","values":[0.3],"bypassed":false})",
        "{" + id + R"(,"kind":"echo","values":{},"bypassed":"no"})",
        "{" + id + R"(,"kind":"motionPath","values":{},"bypassed":false,"path":[[0.1,"x"]]})",
        "{" + id + R"(,"kind":"motionPath","values":{},"bypassed":false,"path":{"x":1}})",
        R"({"id":"echo-1","kind":"echo","values":{},"bypassed":false})",
        R"({"kind":"echo","values":{},"bypassed":false})",
    };
    for (const std::string& text : cases) {
        EXPECT_THROW((void)StudioEffect::fromJson(json::parse(text)), StudioDecodeError) << text;
    }
    // A null path counts as no path, and reading does not fill in the preset that make() would
    // supply.
    const auto pathless = StudioEffect::fromJson(
        json::parse("{" + id + R"(,"kind":"motionPath","values":{},"bypassed":false,"path":null})"));
    EXPECT_FALSE(pathless.path);

    json longPath = json::parse("{" + id + R"(,"kind":"motionPath","values":{},"bypassed":false})");
    longPath["path"] = json::array();
    // The points are all valid, so the list is refused for its length alone.
    for (int i = 0; i < 1025; ++i) {
        longPath["path"].push_back({0.5, 0.5});
    }
    EXPECT_THROW((void)StudioEffect::fromJson(longPath), StudioDecodeError);
}

} // namespace
} // namespace zav
