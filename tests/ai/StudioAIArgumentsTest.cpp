/*
 * Pins down how loosely typed JSON arguments become checked values, and how the filter and look-up
 * helpers treat lists. The tests call the helpers directly on small values, with no host and no
 * state shared between tests, so they can run in any order. Three answers to bad input recur: a
 * number out of range is pulled to the nearest bound, an unreadable entry is skipped, and an
 * argument that cannot be read at all gives no value or an empty list. Very long and very large
 * inputs check that the caps and the saturation hold.
 */
#include "ai/StudioAIArguments.h"
#include "ai/StudioAIFilters.h"
#include "composition/model/StudioMix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace zav {
namespace {

using nlohmann::json;

// A JSON number too large for any integer type: parsed, as a request line would be.
json hugeNumber(const char* text) {
    // The parser falls back to double when an integer fits neither 64-bit type, so
    // "18446744073709551616" (2^64) arrives as a floating-point value, one step past the largest
    // unsigned integer in the table below.
    return json::parse(text);
}

TEST(StudioAIArguments, numbersAndTimesReadEveryJSONTypeLikePlatformNumbers) {
    // nullopt marks a value that must not be read as a number. The time column is held to 0–600
    // and rounded to hundredths, so 700 gives 600 and 1.235 gives 1.24. The integer column drops
    // the fraction toward zero, so -2.9 gives -2, and saturates at the 64-bit limits.
    struct Case {
        json value;
        std::optional<double> number;
        std::optional<double> time;
        std::optional<std::int64_t> integer;
    };
    // Infinity and NaN are stored as JSON numbers yet count as unreadable, while 1e308 is finite
    // and therefore clamped. The string "1.5" is not converted either.
    const std::vector<Case> cases = {
        {json(true), 1, 1, 1},
        {json(false), 0, 0, 0},
        {json(-3), -3, 0, -3},
        {json(700), 700, 600, 700},
        {json(1.234), 1.234, 1.23, 1},
        {json(1.235), 1.235, 1.24, 1},
        {json(-2.9), -2.9, 0, -2},
        {json(std::uint64_t{18446744073709551615u}), 18446744073709551615.0, 600, std::numeric_limits<std::int64_t>::max()},
        {hugeNumber("18446744073709551616"), 18446744073709551616.0, 600, std::numeric_limits<std::int64_t>::max()},
        {hugeNumber("1e308"), 1e308, 600, std::numeric_limits<std::int64_t>::max()},
        {hugeNumber("-1e308"), -1e308, 0, std::numeric_limits<std::int64_t>::min()},
        {hugeNumber("-0.0"), -0.0, 0, 0},
        {json("1.5"), std::nullopt, std::nullopt, std::nullopt},
        {json(nullptr), std::nullopt, std::nullopt, std::nullopt},
        {json::array({1}), std::nullopt, std::nullopt, std::nullopt},
        {json::object({{"v", 1}}), std::nullopt, std::nullopt, std::nullopt},
        {json(std::numeric_limits<double>::infinity()), std::nullopt, std::nullopt, std::nullopt},
        {json(std::numeric_limits<double>::quiet_NaN()), std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        // dump() writes infinity and NaN as null, so a failure in one of those rows shows the same
        // trace as the nullptr row.
        SCOPED_TRACE(c.value.dump());
        const json args = {{"k", c.value}};
        EXPECT_EQ(aiNumberArgument(args, "k"), c.number);
        EXPECT_EQ(aiTimeArgument(args, "k"), c.time);
        EXPECT_EQ(aiIntegerArgument(args, "k"), c.integer);
        // The result is an optional, so EXPECT_FALSE checks that it is empty. A present 0 would
        // fail here.
        EXPECT_FALSE(aiNumberArgument(args, "other"));
    }
    // -0.0 == 0 holds in floating point, so the table cannot see the sign of a zero. signbit is
    // needed to tell the two apart.
    const auto zero = aiTimeArgument(json{{"k", hugeNumber("-0.0")}}, "k");
    ASSERT_TRUE(zero);
    EXPECT_FALSE(std::signbit(*zero)) << "−0 reads as 0";
    EXPECT_FALSE(aiNumberArgument(json::array({1}), "0")) << "arguments that are no object hold nothing";
    // Casting NaN or an out-of-range double to an integer is undefined behaviour in C++, so
    // aiIntegerValue has to settle these inputs before it converts: NaN gives 0, the others the
    // nearest limit.
    EXPECT_EQ(aiIntegerValue(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(aiIntegerValue(-1e300), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(aiIntegerValue(1e300), std::numeric_limits<std::int64_t>::max());
}

// The two readers differ on purpose in strictness: aiBooleanValue goes by the JSON type, so even 1
// is refused, while aiBoolArgument also takes a number equal to 0 or 1, whether integer or
// floating point. 2 and "yes" are refused by both rules.
TEST(StudioAIArguments, onlyJSONBooleansAreBooleansWhileBooleanArgumentsAcceptZeroAndOne) {
    EXPECT_EQ(aiBooleanValue(json(true)), true);
    EXPECT_EQ(aiBooleanValue(json(false)), false);
    for (const json& other : {json(1), json(0), json(1.0), json("true"), json(nullptr), json::array()}) {
        EXPECT_FALSE(aiBooleanValue(other)) << other.dump();
    }
    EXPECT_EQ(aiBoolArgument(json{{"on", 1}}, "on"), true);
    EXPECT_EQ(aiBoolArgument(json{{"on", 0.0}}, "on"), false);
    EXPECT_FALSE(aiBoolArgument(json{{"on", 2}}, "on"));
    EXPECT_FALSE(aiBoolArgument(json{{"on", "yes"}}, "on"));
}

TEST(StudioAIArguments, layerIdsParseInEitherCaseAndNothingElseFindsALayer) {
    StudioMix mix;
    // The known id sits in the middle, so a look-up that falls back to the first or last layer
    // would show.
    mix.layers.resize(3);
    mix.layers[1].id = "0A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D3";
    const std::string id = mix.layers[1].id;
    std::string lower = id;
    for (char& c : lower) {
        // std::tolower is undefined for negative values other than EOF, and char may be signed,
        // hence the detour through unsigned char.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    EXPECT_EQ(aiLayerIndex(mix, json{{"layer_id", id}}), 1u);
    EXPECT_EQ(aiLayerIndex(mix, json{{"layer_id", lower}}), 1u);
    // Near misses of a real id: wrapped in braces, without the first hyphen, with a trailing
    // space, and with a NUL in place of that hyphen, which keeps the length at 36. The newly made
    // id is well formed but belongs to no layer, and the rest have the wrong JSON type.
    const std::vector<json> unreadable = {
        json("{" + id + "}"),
        json(std::string(id).erase(8, 1)),
        json(id + " "),
        json(std::string(id.data(), 8) + std::string(1, '\0') + id.substr(9)),
        json(newUuidText()),
        json(1),
        json(nullptr),
        json::array({id}),
    };
    for (const auto& value : unreadable) {
        EXPECT_FALSE(aiLayerIndex(mix, json{{"layer_id", value}})) << value.dump();
    }
    EXPECT_FALSE(aiLayerIndex(mix, json::object()));
    mix.layers.erase(mix.layers.begin() + 1);
    EXPECT_FALSE(aiLayerIndex(mix, json{{"layer_id", id}})) << "a removed layer";
}

TEST(StudioAIArguments, notesAreClampedAndOnlyTheFirst512Read) {
    // Out-of-range fields are clamped one by one instead of refusing the note: pitch 130 becomes
    // 127, start -1 becomes 0 and length 90 becomes 60. The missing velocity falls back to 96.
    const auto note = aiNote(json{{"pitch", 130}, {"start", -1}, {"length", 90}});
    ASSERT_TRUE(note);
    EXPECT_EQ(note->pitch, 127);
    EXPECT_EQ(note->start, 0);
    EXPECT_EQ(note->length, 60);
    EXPECT_EQ(note->velocity, 96);
    EXPECT_EQ(note->id.size(), 36u);
    // Pitch drops its fraction and does not round, so 60.9 stays 60.
    EXPECT_EQ(aiNote(json{{"pitch", 60.9}, {"start", 0}, {"length", 1}})->pitch, 60);
    EXPECT_EQ(aiNote(json{{"pitch", 60}, {"start", 0}, {"length", 1}, {"velocity", 0}})->velocity, 1);
    EXPECT_EQ(aiNote(json{{"pitch", 60}, {"start", 0}, {"length", 1}, {"velocity", 1e300}})->velocity, 127);
    // true reads as 1, so this note has a usable length, and the huge pitch must be limited before
    // it is narrowed to a small integer.
    EXPECT_EQ(aiNote(json{{"pitch", -1e308}, {"start", 1e308}, {"length", true}})->pitch, 0);
    EXPECT_EQ(aiNote(json{{"pitch", 60}, {"start", 1e308}, {"length", 1}})->start, 600);
    // A length of zero or less refuses the note instead of being raised to a minimum, and so does
    // a missing or non-numeric field. Only velocity may be left out.
    for (const json& bad : {json{{"pitch", 60}, {"start", 0}, {"length", 0}},
                            json{{"pitch", 60}, {"start", 0}, {"length", -1}},
                            json{{"pitch", 60}, {"start", 0}},
                            json{{"pitch", "60"}, {"start", 0}, {"length", 1}},
                            json::object()}) {
        EXPECT_FALSE(aiNote(bad)) << bad.dump();
    }

    json many = json::array();
    for (int i = 0; i < 100000; ++i) {
        many.push_back({{"pitch", 60}, {"start", i * 0.01}, {"length", 0.1}});
    }
    const auto read = aiNotesArgument(json{{"notes", many}});
    ASSERT_EQ(read.size(), 512u);
    // The 512th note has index 511 and starts at 511 × 0.01 = 5.11. The comparison allows for the
    // last bits lost in that product.
    EXPECT_DOUBLE_EQ(read.back().start, 5.11);
    // The cap counts entries looked at, not notes accepted: with one of the first 512 unreadable,
    // 511 remain and entry 512 does not move up to fill the gap.
    many[1] = json{{"pitch", 60}}; // unreadable: skipped
    EXPECT_EQ(aiNotesArgument(json{{"notes", many}}).size(), 511u);
    many[2] = 5; // not an object: the whole list reads as empty
    EXPECT_TRUE(aiNotesArgument(json{{"notes", many}}).empty());
    EXPECT_TRUE(aiNotesArgument(json{{"notes", "x"}}).empty());
}

TEST(StudioAIArguments, curvesNeedTwoReadablePointsOfTheFirst64) {
    // The later point comes first in the input, so this also checks the sorting by time. Points
    // from a call get the smooth ease.
    const auto sorted = aiCurveArgument(json{{"c", {{0.8, 1}, {0.2, 0.5}}}}, "c");
    ASSERT_TRUE(sorted);
    ASSERT_EQ(sorted->size(), 2u);
    EXPECT_EQ((*sorted)[0], (StudioKey{0.2, 0.5, StudioKey::Ease::smooth}));
    EXPECT_EQ((*sorted)[1], (StudioKey{0.8, 1, StudioKey::Ease::smooth}));
    // Both coordinates are held to 0–1 and a third number is ignored: {-1, 2, 7} becomes (0, 1),
    // and {1e308, -0.0} becomes (1, 0).
    const auto clamped = aiCurveArgument(json{{"c", {{-1, 2, 7}, {1e308, -0.0}}}}, "c");
    ASSERT_TRUE(clamped);
    EXPECT_EQ((*clamped)[0], (StudioKey{0, 1, StudioKey::Ease::smooth}));
    EXPECT_EQ((*clamped)[1], (StudioKey{1, 0, StudioKey::Ease::smooth}));
    // Each of these leaves fewer than two readable points, and the answer is then no curve at all,
    // not a curve with one point.
    for (const json& bad : {json{{0.5, 0.5}}, json{{-1, 2}, {0.5}}, json{{0.1, 0.1}, {0.2, "x"}}, json{{0.1, 0.1}, 3},
                            json("curve"), json::array()}) {
        EXPECT_FALSE(aiCurveArgument(json{{"c", bad}}, "c")) << bad.dump();
    }
    json long_ = json::array();
    for (int i = 0; i < 100000; ++i) {
        // Times fall from 1.0, so the capped points still have to be put in ascending order.
        long_.push_back({1.0 - i * 0.00001, 0.5});
    }
    const auto capped = aiCurveArgument(json{{"c", long_}}, "c");
    ASSERT_TRUE(capped);
    EXPECT_EQ(capped->size(), 64u);
    EXPECT_LT(capped->front().t, capped->back().t);
    // Index 64 is the 65th entry, the first one beyond the cap, so spoiling it must not cost a
    // point.
    long_[64] = json::array({0.5});
    EXPECT_EQ(aiCurveArgument(json{{"c", long_}}, "c")->size(), 64u) << "entries past the cap are not read";
}

TEST(StudioAIArguments, textsAreCutByWhatThePersonSeesAsCharacters) {
    std::string accented;
    for (int i = 0; i < 70; ++i) {
        accented += "e\u0301"; // e with a combining acute accent: one character
    }
    const auto choices = clipChoicesForAI({accented, "short", ""});
    ASSERT_EQ(choices.size(), 3u);
    // One character here is three UTF-8 bytes, one for the letter and two for the mark. Sixty of
    // the 70 characters stay, 180 bytes, and no letter is parted from its accent.
    EXPECT_EQ(choices[0].size(), 60u * 3u);
    EXPECT_EQ(choices[1], "short");
    EXPECT_EQ(choices[2], "");
    // The limits differ by kind of text: 60 characters for a choice, 80 for a plan step, 140 for a
    // step note.
    EXPECT_EQ(clipPlanStepsForAI({std::string(100, 'a')})[0], std::string(80, 'a'));
    EXPECT_EQ(clipStepNote(std::string(150, 'n')), std::string(140, 'n'));
    EXPECT_EQ(clipStepNote(""), "");
    // Two visible characters in 20,002 bytes. A limit of 140 counted in bytes or code points would
    // cut this text.
    const std::string heavy = "a" + [] {
        std::string marks;
        for (int i = 0; i < 10000; ++i) {
            marks += "\u0301";
        }
        return marks;
    }() + "b";
    EXPECT_EQ(clipStepNote(heavy), heavy) << "10,000 marks on one letter are one character";
}

TEST(StudioAIArguments, lookUpsMatchIdsKeysAndNamesByTheirRules) {
    StudioEffect first = StudioEffect::make(StudioEffect::Kind::reverb);
    StudioEffect second = StudioEffect::make(StudioEffect::Kind::echo);
    // A copy keeps the id, so the list holds the same id at positions 0 and 2. The look-up must
    // return the first, and removal must take both.
    StudioEffect again = first;
    std::vector<StudioEffect> effects = {first, second, again};
    std::string lower = first.id;
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    EXPECT_EQ(effectIndexWithID(effects, first.id), 0u);
    EXPECT_EQ(effectIndexWithID(effects, second.id), 1u);
    // Effect ids are compared exactly, unlike layer ids, which match in either case.
    EXPECT_FALSE(effectIndexWithID(effects, lower));
    EXPECT_FALSE(containsEffectWithID(effects, lower));
    removeEffectsWithID(effects, lower);
    EXPECT_EQ(effects.size(), 3u);
    removeEffectsWithID(effects, first.id);
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(effects[0], second);

    const auto copies = effectsWithNewIDs({first, second});
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_NE(copies[0].id, first.id);
    EXPECT_EQ(copies[0].id.size(), 36u);
    // Putting the old id back makes the copy equal to its source, which proves that nothing but
    // the id was changed.
    auto sameButID = copies[1];
    sameButID.id = second.id;
    EXPECT_EQ(sameButID, second);

    const auto& parameters = StudioEffect::parameters(StudioEffect::Kind::reverb);
    ASSERT_FALSE(parameters.empty());
    // The result points into the list passed in, so it is valid no longer than that list. nullptr
    // means no match.
    EXPECT_EQ(effectParameterWithKey(parameters, parameters[0].key), &parameters[0]);
    std::string upper = parameters[0].key;
    upper[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[0])));
    EXPECT_EQ(effectParameterWithKey(parameters, upper), nullptr);

    const auto& presets = StudioEffect::motionPresets();
    // Preset names ignore case, whereas the parameter keys above do not.
    const auto* circle = pathPresetNamed(presets, "circle");
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->name, "Circle");
    EXPECT_EQ(pathPresetNamed(presets, "FLY BY")->name, "Fly By");
    EXPECT_EQ(pathPresetNamed(presets, "spiral"), nullptr);

    std::vector<LibrarySnapshot::Item> sounds(2);
    sounds[0].id = "abc";
    sounds[1].id = "ABC";
    EXPECT_EQ(librarySoundWithID(sounds, "ABC"), &sounds[1]);
    EXPECT_EQ(librarySoundWithID(sounds, "ab"), nullptr);
}

TEST(StudioAIArguments, listOperationsKeepOrderAndBounds) {
    // Values are shifted and held at 1, so 0.9 + 0.25 ends at 1 and 0.1 + 0.25 at 0.35. Times and
    // eases stay as they are.
    const auto shifted = shiftKeyValues({{0, 0.9, StudioKey::Ease::hold}, {1, 0.1, StudioKey::Ease::linear}}, 0.25);
    EXPECT_EQ(shifted[0], (StudioKey{0, 1, StudioKey::Ease::hold}));
    EXPECT_EQ(shifted[1], (StudioKey{1, 0.35, StudioKey::Ease::linear}));
    std::vector<StudioKey> keys = {{0.5, 0.1}, {0.2, 0.2}, {0.5, 0.3}, {0.1, 0.4}};
    sortKeysByTime(keys);
    EXPECT_EQ(keys[0].v, 0.4);
    EXPECT_EQ(keys[1].v, 0.2);
    EXPECT_EQ(keys[2].v, 0.1) << "equal times keep their order";
    EXPECT_EQ(keys[3].v, 0.3);
    StudioNote a;
    a.start = 1;
    a.length = 0.5;
    StudioNote b;
    b.start = 0;
    b.length = 2;
    // Ends are start plus length in the order of the input: 1 + 0.5, then 0 + 2.
    EXPECT_EQ(noteEnds(std::vector<StudioNote>{a, b}), (std::vector<double>{1.5, 2}));
    EXPECT_EQ(doubleValues(json{1, true, 2.5}), (std::vector<double>{1, 1, 2.5}));
    // One string empties the whole list of numbers, while the list of points below merely loses
    // its bad entries.
    EXPECT_TRUE(doubleValues(json{1, "2"}).empty());
    EXPECT_EQ(motionPathPoints(json{{-0.2, 1.7}, {0.5}, {0.3, 0.4, 9}, "x"}),
              (std::vector<StudioEffect::Point>{{0, 1}, {0.3, 0.4}}));
}

TEST(StudioAIFilters, effectKindsAreNamedByTheirLetters) {
    using Kind = StudioEffect::Kind;
    // Case, spaces, digits and punctuation do not count, so "reverb 2" is reverb, and "12 34" has
    // no letters left to match. Some kinds answer to two names, such as "Remove noise" and
    // "denoise".
    const std::vector<std::pair<std::string, std::optional<Kind>>> cases = {
        {"Pitch shift", Kind::pitch},     {"PITCH_SHIFT", Kind::pitch},       {"pitch", Kind::pitch},
        {"reverb 2", Kind::reverb},       {"Remove noise", Kind::denoise},    {"denoise", Kind::denoise},
        {"isolate-voice", Kind::isolateVoice}, {"ISOLATE SOUNDS", Kind::isolateSounds},
        {"Lo-fi", Kind::lofi},            {"Stereo width", Kind::width},      {"EQ", Kind::eq},
        {"Motion path", Kind::motionPath}, {"motion_path", Kind::motionPath}, {"motionPath", Kind::motionPath},
        {"Filter pad", Kind::filterPad},  {"filter", Kind::filter},           {"", std::nullopt},
        {"fuzz", std::nullopt},           {"12 34", std::nullopt},
    };
    for (const auto& [text, kind] : cases) {
        EXPECT_EQ(effectKindNamed(std::string_view(text)), kind) << text;
    }
    EXPECT_FALSE(effectKindNamed(std::nullopt));
    // The length is given because a view built from the bare literal would end at the NUL and hold
    // just "R".
    EXPECT_EQ(effectKindNamed(std::string_view("R\0everb", 7)), Kind::reverb) << "a NUL is no letter";
}

TEST(StudioAIFilters, catalogueAndListFiltersKeepOrder) {
    const auto& all = StudioEffect::allKinds();
    const auto without = availableEffectKinds(all, false);
    // Passing false takes two kinds out of the catalogue, and isolateVoice is one of them.
    EXPECT_EQ(without.size(), all.size() - 2);
    EXPECT_EQ(std::count(without.begin(), without.end(), StudioEffect::Kind::isolateVoice), 0);
    EXPECT_EQ(availableEffectKinds(all, true), all);

    const auto& kinds = StudioKind::all();
    // No group means no filtering, while a group that matches nothing gives an empty list.
    EXPECT_EQ(catalogueKindsInGroup(kinds, std::nullopt).size(), kinds.size());
    const auto motion = catalogueKindsInGroup(kinds, std::string("motion"));
    ASSERT_FALSE(motion.empty());
    bool sawPresets = false;
    for (const auto& kind : motion) {
        EXPECT_TRUE(kind.section == StudioKind::Section::motion || kind.section == StudioKind::Section::presets);
        sawPresets = sawPresets || kind.section == StudioKind::Section::presets;
    }
    EXPECT_TRUE(sawPresets) << "\"motion\" also finds \"Motion presets\"";
    EXPECT_TRUE(catalogueKindsInGroup(kinds, std::string("drums")).empty());
    // Part of a section's name is enough: "spark" finds sparkle.
    const auto sparkle = catalogueKindsInGroup(kinds, std::string("spark"));
    ASSERT_FALSE(sparkle.empty());
    EXPECT_EQ(sparkle.front().section, StudioKind::Section::sparkle);

    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Both ends of the range count as inside. Times beyond it are dropped here, not clamped as
    // aiTimeArgument does, and NaN goes too.
    EXPECT_EQ(markerTimesInRange(std::vector<double>{-1, 0, 12.5, 600, 600.01, nan}), (std::vector<double>{0, 12.5, 600}));
    EXPECT_EQ(finiteValues(std::vector<double>{1, inf, 2, nan, -inf}), (std::vector<double>{1, 2}));
    EXPECT_FALSE(motionPathPoint(json{0.5}));
    EXPECT_EQ(motionPathPoint(json{-0.2, 1.7}), (StudioEffect::Point{0, 1}));
    EXPECT_EQ(motionPathPoint(json{0.3, 0.4, 9}), (StudioEffect::Point{0.3, 0.4}));
}

} // namespace
} // namespace zav
