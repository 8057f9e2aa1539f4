/*
 * Checks both directions of the exchange with After Effects and Premiere Pro: the script text that
 * goes out and the JSON that comes back. Going out, escaping and number formatting feed the anchor
 * literal, and fillSpotTemplate puts the job's values in place of the template's markers. Coming
 * back, one parser turns an answer into a success flag and a sentence, the other into a comp
 * reading. Both parsers take malformed fields as missing instead of throwing, so much of the
 * testing is about fallbacks.
 */
#include "delivery/SpotScript.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace zav {
namespace {

using Json = nlohmann::json;

TEST(SpotScript, escapesExactlyTheCharactersThatWouldEndOrBendAString) {
    struct Case {
        std::string text;
        std::string escaped;
    };
    // U+2028 and U+2029 count as line ends in older JavaScript, so left raw they would break a
    // string literal just as a newline does. Other multi-byte text must pass through untouched,
    // even when it shares its first bytes with them, as the ellipsis does.
    const std::vector<Case> cases{
        {"plain name.wav", "plain name.wav"},
        {"a\tb\nc\rd", "a\\tb\\nc\\rd"},
        {"say \"hi\"", "say \\\"hi\\\""},
        {"C:\\sounds\\", "C:\\\\sounds\\\\"},
        {"line\u2028break\u2029end", "line\\u2028break\\u2029end"},
        {"it's \x01\x1f", "it's \x01\x1f"}, // single quotes and other controls stay
        {"\xF0\x9F\x94\x8A boom \xE2\x80\xA6", "\xF0\x9F\x94\x8A boom \xE2\x80\xA6"}, // emoji, ellipsis
        {"\xE2\x80", "\xE2\x80"}, // a cut sequence is copied as it is
        {"\\\"", "\\\\\\\""},
    };
    // In the last case a backslash and a quote, two characters, become four. Escaping quotes first
    // and backslashes in a second pass would double the backslash just added and give five.
    for (const Case& c : cases) {
        EXPECT_EQ(escapeForScript(c.text), c.escaped) << c.text;
    }
}

TEST(SpotScript, numbersAreWrittenInTheirShortestExactForm) {
    struct Case {
        double value;
        std::string text;
    };
    // Whole numbers keep a ".0". Exponents begin below 0.0001 and at 1e16, so 0.0001 and 1e15 are
    // still written out, and an exponent has at least two digits, as in 1e-05.
    const std::vector<Case> cases{
        {3, "3.0"},
        {3.5, "3.5"},
        {0.25, "0.25"},
        {0, "0.0"},
        {-0.5, "-0.5"},
        {0.1, "0.1"},
        {1e-05, "1e-05"},
        {0.0001, "0.0001"},
        {1.5e-07, "1.5e-07"},
        {1e16, "1e+16"},
        {1e15, "1000000000000000.0"},
        {1.0 / 3.0, "0.3333333333333333"},
        {-2e300, "-2e+300"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scriptNumber(c.value), c.text) << c.value;
        if (std::isfinite(c.value)) {
            EXPECT_EQ(std::stod(scriptNumber(c.value)), c.value); // reads back as the same double
        }
    }
}

TEST(SpotScript, anchorLiterals) {
    const double infinity = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto literal = [](std::optional<std::string> comp, double time, double lead,
                            std::optional<std::int64_t> compID, double offset) {
        SpotAnchor anchor;
        anchor.comp = std::move(comp);
        anchor.time = time;
        anchor.lead = lead;
        anchor.compID = compID;
        anchor.offset = offset;
        return anchor.scriptLiteral();
    };
    // A missing comp or compId is written as null, but an offset of zero is left out altogether.
    EXPECT_EQ(literal(std::nullopt, 3.5, 0.25, std::nullopt, 0),
              "{comp: null, compId: null, time: 3.5, lead: 0.25}");
    EXPECT_EQ(literal("Main", 2, 0, 12, -0.5),
              "{comp: \"Main\", compId: 12, time: 2.0, lead: 0.0, offset: -0.5}");
    // Infinity and NaN become 0.0, so the literal still holds ordinary numbers.
    EXPECT_EQ(literal(std::nullopt, infinity, nan, std::nullopt, 0),
              "{comp: null, compId: null, time: 0.0, lead: 0.0}");
    // An offset that is not finite is treated like zero and left out, as is the NaN in the next
    // case.
    EXPECT_EQ(literal(std::nullopt, 1, 1, std::nullopt, infinity),
              "{comp: null, compId: null, time: 1.0, lead: 1.0}");
    EXPECT_EQ(literal(std::nullopt, 1e-05, 0, -3, nan), "{comp: null, compId: -3, time: 1e-05, lead: 0.0}");
    // The comp name goes through the same escaping as other text: its quotes, backslash and
    // newline all arrive escaped inside the literal.
    EXPECT_EQ(literal("Say \"hi\"\\\n", 0, 0, std::nullopt, 0),
              "{comp: \"Say \\\"hi\\\"\\\\\\n\", compId: null, time: 0.0, lead: 0.0}");
    EXPECT_EQ((SpotAnchor{"A", 1, 2, 3, 4}), (SpotAnchor{"A", 1, 2, 3, 4}));
    EXPECT_NE((SpotAnchor{"A", 1, 2, 3, 4}), (SpotAnchor{std::nullopt, 1, 2, 3, 4}));
    // A missing compId must differ from a present one, just as a missing comp does above.
    EXPECT_NE((SpotAnchor{"A", 1, 2, 3, 4}), (SpotAnchor{"A", 1, 2, std::nullopt, 4}));
}

TEST(SpotScript, placeholdersAreFilledEverywhereTheyOccur) {
    const std::string templateText = "var out = \"###OUT###\"; var again = \"###OUT###\";\n"
                                     "var update = /*###UPDATE###*/false; var keep = /*###KEEP###*/false;\n"
                                     "var edit = /*###EDIT###*/null; var at = /*###AT###*/null;\n"
                                     "var path = \"###PATH###\"; // ###PATH###\n";
    SpotJob job;
    job.fileURL = "/sounds/Big \"Hit\"\\1.wav";
    job.keepAs = "Hit \"A\" \\ B";
    job.edit = NativeAdobeEdit{0.5, 2.0, 1.25, true, -3, 0.01};
    job.anchor = SpotAnchor{"Main", 3.5, 0.25, std::nullopt, 0};
    const std::string filled = fillSpotTemplate(templateText, job, true, "/run/zavlib-spot-X.json");
    // The edit is compared with editJSON() itself, so this checks where it is inserted and not its
    // format. Without quotes in the template, the keep name has to bring its own.
    EXPECT_EQ(filled,
              "var out = \"/run/zavlib-spot-X.json\"; var again = \"/run/zavlib-spot-X.json\";\n"
              "var update = true; var keep = \"Hit \\\"A\\\" \\\\ B\";\n"
              "var edit = " +
                  job.edit->editJSON() +
                  "; var at = {comp: \"Main\", compId: null, time: 3.5, lead: 0.25};\n"
                  "var path = \"/sounds/Big \\\"Hit\\\"\\\\1.wav\"; // /sounds/Big \\\"Hit\\\"\\\\1.wav\n");

    // An empty job falls back to the template's defaults: keep is false, edit and at are null. The
    // quoted markers become empty strings.
    const std::string empty = fillSpotTemplate(templateText, SpotJob{}, false, "");
    EXPECT_EQ(empty, "var out = \"\"; var again = \"\";\nvar update = false; var keep = false;\n"
                     "var edit = null; var at = null;\nvar path = \"\"; // \n");
}

TEST(SpotScript, aValueHoldingAPlaceholderArrivesAsItIs) {
    // Were the inserted name searched again, the anchor literal's raw quotes would end its string early.
    const std::string templateText = "var keep = /*###KEEP###*/false; var at = /*###AT###*/null; "
                                     "var out = \"###OUT###\";";
    SpotJob job;
    // The name holds three markers, two of which also occur in the template. They must survive as
    // text while the template's own are filled.
    job.keepAs = "x /*###AT###*/null ###OUT### /*###EDIT###*/null";
    job.anchor = SpotAnchor{"Main", 1, 0, std::nullopt, 0};
    const std::string filled = fillSpotTemplate(templateText, job, false, "/r.json");
    EXPECT_EQ(filled,
              "var keep = \"x /*###AT###*/null ###OUT### /*###EDIT###*/null\"; var at = {comp: \"Main\", "
              "compId: null, time: 1.0, lead: 0.0}; var out = \"/r.json\";");

    SpotJob sneaky;
    sneaky.fileURL = "/s/###OUT###.wav";
    // The path is inserted ahead of the real ###OUT###. Replacing one marker after another over
    // the whole text could fill the copy inside the path too, so inserted text must not be
    // searched again.
    EXPECT_EQ(fillSpotTemplate("\"###PATH###\" \"###OUT###\"", sneaky, false, "/r.json"),
              "\"/s/###OUT###.wav\" \"/r.json\"");
}

TEST(SpotScript, resultSentences) {
    // The target supplies the program's name for the sentence used when a failure brings no error
    // text of its own.
    const SpotTarget& ae = SpotTarget::afterEffects();
    const SpotTarget& pr = SpotTarget::premiere();
    // An empty message in result marks a case whose exact text is not compared; the loop below
    // handles it separately.
    struct Case {
        const SpotTarget* target;
        std::string output;
        SpotResult result;
    };
    // At 24 frames a second, 1.5 s is 36 frames: one second and 12 frames, shown as 1:12f. At
    // 29.97, one second rounds to 30 frames and reads 1:00f. A rate that is zero, negative or text
    // gives seconds instead, with two decimals for 2.5 and one for 12.34.
    const std::vector<Case> cases{
        {&ae,
         R"({"ok": true, "comp": "Main", "hitAt": 1.5, "fps": 24})",
         {true, "placed in \u201CMain\u201D with its hit on 1:12f", false}},
        {&ae, R"({"ok": true, "updated": true})", {true, "updated where it was", false}},
        {&pr, R"({"ok": false})", {false, "Premiere Pro failed", false}},
        {&ae, R"({})", {false, "After Effects failed", false}},
        {&ae, R"({"ok": true})", {true, "placed at the playhead", false}},
        {&ae,
         R"({"ok": true, "comp": "Main", "matched": true})",
         {true, "placed in \u201CMain\u201D at the playhead, where it was matched", false}},
        {&ae,
         R"({"ok": true, "comp": "Main", "updated": true, "matched": true, "hitAt": 2.5})",
         {true, "updated in \u201CMain\u201D with its hit on 2.50 s", false}},
        {&ae, R"({"ok": true, "hitAt": 12.34, "fps": 0})", {true, "placed with its hit on 12.3 s", false}},
        {&ae, R"({"ok": true, "hitAt": 1, "fps": 29.97})", {true, "placed with its hit on 1:00f", false}},
        {&ae, R"({"ok": true, "hitAt": 1, "fps": -24})", {true, "placed with its hit on 1.00 s", false}},
        {&ae, R"({"ok": true, "hitAt": 2, "fps": "24"})", {true, "placed with its hit on 2.00 s", false}},
        {&ae, R"({"ok": true, "hitAt": 1e300, "fps": 1e300})", {true, "", false}},
        {&ae, R"({"ok": true, "late": 0.0005})", {true, "placed at the playhead", false}},
        {&ae,
         R"({"ok": true, "late": 0.0006})",
         {true, "placed at the playhead, its hit 0.00 s late (the sequence starts too soon)", false}},
        {&ae,
         R"({"ok": true, "late": 0.1234, "error": "Layer locked"})",
         {true, "Layer locked, its hit 0.12 s late (the sequence starts too soon)", false}},
        {&ae, R"({"ok": false, "late": 0.5, "error": "No comp"})", {false, "No comp", false}},
        {&ae, R"({"ok": "true", "unsupported": true})", {false, "After Effects failed", true}},
        {&ae, R"({"ok": false, "error": ""})", {false, "After Effects failed", false}},
        {&ae, R"([{"ok": true}])", {false, "After Effects failed", false}},
    };
    // The late note needs success and more than 0.0005 s, so 0.0006 is mentioned even though it
    // prints as 0.00. An error text replaces the sentence even when ok is true. ok must be a real
    // boolean: the text "true" counts as failure.
    for (const Case& c : cases) {
        const SpotResult result = parseSpotResult(Json::parse(c.output), *c.target);
        if (c.result.message.empty()) { // a time too large for frames falls back to seconds
            EXPECT_TRUE(result.ok);
            // 1e300 times 1e300 overflows to infinity, so no frame count exists. The colon would
            // show that the frame form was used all the same.
            EXPECT_EQ(result.message.find(':'), std::string::npos) << result.message;
            // Searching backwards from position 0 tests for a prefix. The hundreds of digits that
            // follow the 1 are left unchecked.
            EXPECT_EQ(result.message.rfind("placed with its hit on 1", 0), 0u) << result.message;
            continue;
        }
        EXPECT_EQ(result, c.result) << c.output << " gave " << result.message;
    }
}

TEST(SpotScript, compReadings) {
    const SpotComp bare = parseSpotComp(Json::parse(R"({"ok": true})"));
    // Having ok and nothing else equals a default reading, so absent fields leave no mark.
    EXPECT_EQ(bare, SpotComp{});
    EXPECT_EQ(bare.name, "");
    EXPECT_FALSE(bare.keyframe.has_value());
    EXPECT_FALSE(bare.layerFile.has_value());

    const SpotComp full = parseSpotComp(Json::parse(
        R"({"ok": true, "comp": "Main", "fps": 30, "duration": 12, "time": 1.5, "workStart": 2, "workDuration": 4,
            "compId": 7, "markers": [3, 1.5], "keyframe": 2, "keyframes": [1, 2, 2.001],
            "layerFile": "/v/clip.mov"})"));
    EXPECT_EQ(full.name, "Main");
    EXPECT_EQ(full.fps, 30.0);
    EXPECT_EQ(full.duration, 12.0);
    EXPECT_EQ(full.time, 1.5);
    EXPECT_EQ(full.workStart, 2.0);
    EXPECT_EQ(full.workDuration, 4.0);
    EXPECT_EQ(full.id, 7);
    // Markers keep the order they arrive in, unlike the derived keyframes further down, which come
    // out sorted.
    EXPECT_EQ(full.markers, (std::vector<double>{3, 1.5}));
    EXPECT_EQ(full.keyframe, 2.0);
    // The 2 is the keyframe itself and is taken out, but 2.001 is far enough away to count as
    // another one.
    EXPECT_EQ(full.otherKeyframes, (std::vector<double>{1, 2.001}));
    EXPECT_EQ(full.layerFile, "/v/clip.mov");

    const SpotComp derived =
        parseSpotComp(Json::parse(R"({"ok": true, "duration": 12, "keyframes": [3, 1, 1.0003, 2]})"));
    // With no workDuration given, the full duration of 12 stands in for it.
    EXPECT_EQ(derived.workDuration, 12.0);
    // With no keyframe given, the earliest in the list is taken, here 1. 1.0003 is so close to it
    // that it counts as the same one, which leaves 2 and 3.
    EXPECT_EQ(derived.keyframe, 1.0);
    EXPECT_EQ(derived.otherKeyframes, (std::vector<double>{2, 3}));

    const SpotComp malformed = parseSpotComp(Json::parse(
        R"({"ok": true, "comp": 5, "fps": "30", "markers": [1, "two", 3], "keyframes": "1,2", "compId": 1e300,
            "layerFile": null, "keyframe": true})"));
    // One text among the markers voids the whole list, not just that entry. Likewise 1e300 does
    // not fit an id, and true is not taken as the number 1.
    EXPECT_EQ(malformed, SpotComp{});

    EXPECT_EQ(parseSpotComp(Json::parse(R"({"compId": 4.9})")).id, 4);
    // This is the largest unsigned 64-bit value, too big for a signed id. It gives no id instead
    // of wrapping to -1, whereas 4.9 above is cut to 4.
    EXPECT_EQ(parseSpotComp(Json::parse(R"({"compId": 18446744073709551615})")).id, std::nullopt);
    EXPECT_EQ(parseSpotComp(Json::parse(R"([1, 2])")), SpotComp{});

    // Readings compare by every field.
    const Json base = Json::parse(R"({"comp": "Main", "time": 1, "markers": [1, 2], "layerFile": "/a.mov"})");
    EXPECT_EQ(parseSpotComp(base), parseSpotComp(base));
    // Each round changes one field and expects a difference. A time off by just 0.04 must count,
    // and compId is absent from base, so it also sets a present id against a missing one.
    for (const auto& [key, value] : std::vector<std::pair<std::string, Json>>{
             {"markers", Json::array({1, 2.5})}, {"time", 1.04}, {"layerFile", "/b.mov"}, {"compId", 3}}) {
        Json changed = base;
        changed[key] = value;
        EXPECT_NE(parseSpotComp(changed), parseSpotComp(base)) << key;
    }
}

} // namespace
} // namespace zav
