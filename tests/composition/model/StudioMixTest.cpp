/*
 * Covers a whole mix as a document: writing it, reading it back, the defaults for absent members,
 * and the limits put on bars, length and layer count. Two entry points are exercised: fromJson
 * takes parsed JSON and throws StudioDecodeError, while readStudioJson takes raw text and returns
 * either a value or a failure message. The latter also guards size, nesting depth and number of
 * values. Most tests start from a mix with its optional members filled in, or from a minimal JSON
 * text with one thing changed. The remaining tests cover where content ends and which changes
 * count as a change of content.
 */
#include "StudioModelTestSupport.h"
#include "composition/model/StudioCoding.h"
#include "composition/model/StudioMix.h"
#include "platform/Uuid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace zav {
namespace {

using nlohmann::json;

using studio_model_test::keysOf;

// A layer that ends `end` seconds into the mix.
StudioLayer layerEndingAt(double end, bool muted = false) {
    StudioLayer layer;
    // The length is fixed at one second and the offset makes up the rest, so an end of 4 gives an
    // offset of 3.
    layer.sound.length = 1;
    layer.offset = end - 1;
    layer.muted = muted;
    return layer;
}

StudioMix fullMix() {
    StudioMix mix;
    mix.name = "Door slam / take 3";
    mix.layers = {layerEndingAt(2), layerEndingAt(4, true)};
    // This seed is close to the top of the unsigned 64-bit range and far above 2^53, so a round
    // trip through a double would change it and break the equality check.
    mix.layers[0].sound.seed = 18446744073709551557ull;
    mix.modified = StudioDate{784111777.123456};
    mix.savedPath = "/music/Imports/Made in Studio/Door slam.wav";
    mix.tempo = 96;
    mix.bars = 3;
    mix.complete = true;
    // One marker has a note and the next has none, so the list holds two times while the note map
    // holds a single entry.
    mix.addMarker(1.5, StudioMarker{"Hit", "door closes", StudioMarker::Kind::person});
    mix.addMarker(3);
    mix.loudness = -16;
    mix.compositionDuration = 12;
    StudioVideo video;
    video.name = "Door";
    video.path = "/videos/Door.mov";
    video.duration = 10;
    video.cuts = {2.5};
    mix.video = video;
    return mix;
}

TEST(StudioMix, writesThirteenKeysInOrderAndReadsBackEqual) {
    const StudioMix mix = fullMix();
    const auto written = mix.toJson();
    EXPECT_EQ(keysOf(written),
              (std::vector<std::string>{"id", "name", "layers", "modified", "savedPath", "tempo", "bars",
                                        "complete", "markers", "markerNotes", "loudness",
                                        "compositionDuration", "video"}));
    EXPECT_TRUE(written["modified"].is_number_float());
    EXPECT_EQ(written["markerNotes"].begin().key(), "1.500");
    for (const auto style : {StudioJsonStyle::compact, StudioJsonStyle::pretty}) {
        const std::string text = studioJsonText(written, style, true);
        EXPECT_NE(text.find("Door slam / take 3"), std::string::npos) << "slashes are not escaped";
        // The text was written with its keys sorted, so reading back equal also shows that the
        // reader does not depend on the order in which toJson lists them.
        EXPECT_EQ(StudioMix::fromJson(parseStudioJson(text)), mix);
    }

    StudioMix bare = mix;
    bare.savedPath.reset();
    bare.loudness.reset();
    bare.video.reset();
    // Unset optionals are left out, not written as null: 13 keys less savedPath, loudness and
    // video leaves 10.
    EXPECT_EQ(keysOf(bare.toJson()).size(), 10u);
}

TEST(StudioMix, sortedTextListsKeysInByteOrder) {
    // In byte order "complete" comes before "compositionDuration", because the names first differ
    // at 'l' against 'o'.
    const std::string text = studioJsonText(fullMix().toJson(), StudioJsonStyle::compact, true);
    const auto first = text.find("\"bars\"");
    const auto second = text.find("\"complete\"");
    const auto third = text.find("\"compositionDuration\"");
    const auto fourth = text.find("\"id\"", third);
    ASSERT_NE(first, std::string::npos);
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    EXPECT_LT(third, fourth);
}

TEST(StudioMix, aMixWithNameAndLayersOnlyTakesTheDefaults) {
    // The default modification time is the moment of reading, so it can only be bracketed by clock
    // readings taken just before and just after.
    const StudioDate before = StudioDate::now();
    const StudioMix mix = StudioMix::fromJson(json::parse(R"({"name":"Whoosh","layers":[]})"));
    const StudioDate after = StudioDate::now();
    EXPECT_TRUE(canonicalUuid(mix.id));
    EXPECT_EQ(mix.name, "Whoosh");
    EXPECT_GE(mix.modified, before);
    EXPECT_LE(mix.modified, after);
    EXPECT_EQ(mix.tempo, 120);
    EXPECT_EQ(mix.bars, 2);
    EXPECT_FALSE(mix.complete);
    EXPECT_TRUE(mix.markers.empty());
    EXPECT_TRUE(mix.markerNotes.empty());
    EXPECT_FALSE(mix.loudness || mix.savedPath || mix.video);
    EXPECT_EQ(mix.compositionDuration, 30);
}

TEST(StudioMix, compositionDurationIsReadLastAndFitsTheContent) {
    struct Case {
        const char* name;
        const char* duration; // JSON text, or nullptr for absent
        double layerEnd;
        double read;
    };
    // The stored length is raised to where the content ends and then capped at 600, in that order:
    // 12 with content to 20 reads as 20, and 30 with content to 700 reads as 600. Absent, null or
    // text values count as 30 before the same fitting, so an absent length with content to 45
    // reads as 45.
    const Case cases[] = {
        {"shorter than the content", "12", 20, 20},
        {"longer than the limit", "900", 5, 600},
        {"content past the limit", "30", 700, 600},
        {"absent", nullptr, 5, 30},
        {"absent, long content", nullptr, 45, 45},
        {"null", "null", 5, 30},
        {"a string", "\"long\"", 5, 30},
        {"negative", "-5", 3, 3},
        {"kept", "42.5", 10, 42.5},
    };
    for (const Case& c : cases) {
        json mix = {{"name", "Mix"}, {"layers", json::array({layerEndingAt(c.layerEnd).toJson()})}};
        // A null pointer leaves the member out altogether, whereas the text "null" stores a JSON
        // null. Both cases are wanted.
        if (c.duration != nullptr) {
            mix["compositionDuration"] = json::parse(c.duration);
        }
        EXPECT_DOUBLE_EQ(StudioMix::fromJson(mix).compositionDuration, c.read) << c.name;
    }
}

TEST(StudioMix, readingIsStrict) {
    // The smallest layer that reads. Placed ahead of a bad one, it shows that a single faulty
    // layer fails the whole mix instead of being dropped.
    const std::string layer = R"({"sound":{}})";
    // Name and layers are required, and the other members may be absent but not of the wrong type.
    // Nothing is converted: 2.5 bars is not truncated and the text "-14" is not taken as a number.
    // This differs from compositionDuration, which falls back to its default.
    const std::string cases[] = {
        R"({"layers":[]})",
        R"({"name":"Mix"})",
        R"({"name":7,"layers":[]})",
        R"({"name":"Mix","layers":{}})",
        R"({"name":"Mix","layers":[{"offset":1}]})",
        R"({"name":"Mix","layers":[)" + layer + R"(,{"sound":{},"level":"high"}]})",
        R"({"name":"Mix","layers":[],"tempo":"fast"})",
        R"({"name":"Mix","layers":[],"bars":2.5})",
        R"({"name":"Mix","layers":[],"complete":"yes"})",
        R"({"name":"Mix","layers":[],"markers":[1,"two"]})",
        R"({"name":"Mix","layers":[],"markerNotes":{"1.000":{"name":"a","note":"b","kind":"robot"}}})",
        R"({"name":"Mix","layers":[],"markerNotes":{"1.000":{"name":"a","kind":"ai"}}})",
        R"({"name":"Mix","layers":[],"loudness":"-14"})",
        R"({"name":"Mix","layers":[],"id":"mix-1"})",
        R"({"name":"Mix","layers":[],"modified":"2024-01-01"})",
        R"({"name":"Mix","layers":[],"savedPath":false})",
        R"({"name":"Mix","layers":[],"video":{"path":"/v.mov","duration":3}})",
        R"(["name","layers"])",
    };
    for (const std::string& text : cases) {
        EXPECT_THROW((void)StudioMix::fromJson(json::parse(text)), StudioDecodeError) << text;
    }
}

TEST(StudioMix, aFailureSaysWhereItSits) {
    const auto result = readStudioJson<StudioMix>(
        R"({"name":"Mix","layers":[{"sound":{}},{"sound":{},"effects":[{"id":"1B4E28BA-2FA1-11D2-883F-0016D3CCA427","kind":"warp","values":{},"bypassed":false}]}]})");
    ASSERT_FALSE(result);
    // The path counts from zero and goes down to the member at fault: second layer, first effect,
    // its kind. The first layer is valid, so the index proves that the position is tracked.
    EXPECT_EQ(result.failure, "layers[1].effects[0].kind: not an effect kind");
}

TEST(StudioMix, barsAreHeldWithinWhatTheEditorOffers) {
    struct Case {
        std::int64_t stored;
        std::int64_t read;
    };
    // Bars are held within 1 to 4. The value 2^62 has 32 zero low bits, so narrowing it to 32 bits
    // before clamping would give 0 and then 1 instead of 4.
    for (const Case c : {Case{0, 1}, Case{1, 1}, Case{3, 3}, Case{4, 4}, Case{9, 4}, Case{-3, 1},
                         Case{std::int64_t{1} << 62, 4}}) {
        const json mix = {{"name", "Mix"}, {"layers", json::array()}, {"bars", c.stored}};
        EXPECT_EQ(StudioMix::fromJson(mix).bars, c.read) << c.stored;
    }
    // A patterned layer runs bars × 16 sixteenths: with the bars held the content stays bounded.
    StudioLayer patterned;
    patterned.pattern = std::vector<bool>{true};
    const json mix = {{"name", "Mix"}, {"layers", json::array({patterned.toJson()})}, {"bars", 1000000000}};
    // A billion bars become 4, which is 64 sixteenths. At the default tempo of 120 a sixteenth
    // lasts 0.125 s, so the content ends at 8.
    EXPECT_DOUBLE_EQ(StudioMix::fromJson(mix).contentEnd(), 8);
}

TEST(StudioMix, contentAndAudibleEnds) {
    StudioMix mix;
    mix.layers = {layerEndingAt(5, true)};
    mix.markers = {7};
    // Muted layers and markers both count as content, so the marker at 7 outlasts the layer ending
    // at 5. The audible end ignores both and is 0 until an unmuted layer is added.
    EXPECT_DOUBLE_EQ(mix.contentEnd(), 7);
    EXPECT_EQ(mix.audibleEnd(), 0);
    mix.layers.push_back(layerEndingAt(3));
    EXPECT_DOUBLE_EQ(mix.audibleEnd(), 3);
    mix.layers.clear();
    mix.markers.clear();
    EXPECT_EQ(mix.contentEnd(), 0);
    EXPECT_EQ(mix.audibleEnd(), 0);
}

TEST(StudioMix, sameContentIgnoresWhatIsNotContent) {
    const StudioMix base = fullMix();
    struct Case {
        const char* name;
        void (*change)(StudioMix&);
        bool sameContent;
    };
    // Each entry must really alter the base mix, or the inequality check below would fail:
    // complete is true there, bars is 3 and loudness is -16. The lambdas capture nothing, which
    // lets them convert to plain function pointers.
    const Case cases[] = {
        {"markers", [](StudioMix& m) { m.addMarker(9); }, true},
        {"marker notes", [](StudioMix& m) { m.markerNotes.clear(); }, true},
        {"modified", [](StudioMix& m) { m.modified = StudioDate{1}; }, true},
        {"saved path", [](StudioMix& m) { m.savedPath.reset(); }, true},
        {"complete", [](StudioMix& m) { m.complete = false; }, true},
        {"id", [](StudioMix& m) { m.id = newUuidText(); }, true},
        {"video", [](StudioMix& m) { m.video.reset(); }, true},
        {"name", [](StudioMix& m) { m.name = "Other"; }, false},
        {"a layer's level", [](StudioMix& m) { m.layers[0].level = 0.2; }, false},
        {"layer order", [](StudioMix& m) { std::swap(m.layers[0], m.layers[1]); }, false},
        {"tempo", [](StudioMix& m) { m.tempo = 97; }, false},
        {"bars", [](StudioMix& m) { m.bars = 1; }, false},
        {"loudness removed", [](StudioMix& m) { m.loudness.reset(); }, false},
        {"loudness changed", [](StudioMix& m) { m.loudness = -14; }, false},
        {"composition length", [](StudioMix& m) { m.compositionDuration = 13; }, false},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case keeps the changes from adding up.
        StudioMix changed = base;
        c.change(changed);
        EXPECT_EQ(StudioMix::sameContent(base, changed), c.sameContent) << c.name;
        EXPECT_NE(base, changed) << c.name << ": every change breaks equality";
    }
}

// Bad input at the level of text: every document either reads or gives a reason; none crashes.
TEST(StudioMixDocument, hostileTextIsRefusedWithAReason) {
    struct Case {
        const char* name;
        std::string text;
        const char* failure;
    };
    const std::string deepArrays = std::string(100000, '[') + std::string(100000, ']');
    const std::string deepObjects = [] {
        std::string text;
        for (int i = 0; i < 5000; ++i) {
            text += R"({"a":)";
        }
        text += "1";
        text += std::string(5000, '}');
        return text;
    }();
    // The messages also show which check comes first. 33 MiB of spaces is reported as too large,
    // not as invalid JSON, so size is tested before parsing. Nesting is limited anywhere in the
    // text, even under a member the mix knows. 1e400 is beyond the largest double, about 1.8e308,
    // and is refused, not read as infinity.
    const Case cases[] = {
        {"deeply nested arrays", deepArrays, "document nested too deeply"},
        {"deeply nested objects", deepObjects, "document nested too deeply"},
        {"deep nesting under a known key", R"({"name":"Mix","layers":[],"video":)" + deepArrays + "}",
         "document nested too deeply"},
        {"truncated", R"({"name":"Mix","layers":[{"sound":{)", "not valid json"},
        {"a number past the double range", R"({"name":"Mix","layers":[],"tempo":1e400})", "not valid json"},
        {"NaN", R"({"name":"Mix","layers":[],"tempo":NaN})", "not valid json"},
        {"empty", "", "not valid json"},
        {"an array", "[]", "not an object"},
        {"far too large", std::string(33u * 1024u * 1024u, ' '), "document too large"},
    };
    for (const Case& c : cases) {
        const auto result = readStudioJson<StudioMix>(c.text);
        EXPECT_FALSE(result) << c.name;
        EXPECT_EQ(result.failure, c.failure) << c.name;
    }
    std::string manyValues = R"({"name":"Mix","layers":[],"markers":[0)";
    // This comes to only about 4.2 MB, less than the ten-megabyte name that reads without trouble
    // in the next test, so it is the count of values that is refused here and not the size.
    for (int i = 0; i < 2'100'000; ++i) {
        manyValues += ",0";
    }
    manyValues += "]}";
    EXPECT_EQ(readStudioJson<StudioMix>(manyValues).failure, "document holds too many values");

    const std::string bracketsInAString = R"({"name":")" + std::string(1000, '[') + R"(","layers":[]})";
    EXPECT_TRUE(readStudioJson<StudioMix>(bracketsInAString)) << "brackets inside strings are no nesting";
}

TEST(StudioMixDocument, tenMegabyteDocuments) {
    // A long name is only text: it reads.
    const std::string longName(10u * 1024u * 1024u, 'x');
    const auto named = readStudioJson<StudioMix>(R"({"name":")" + longName + R"(","layers":[]})");
    ASSERT_TRUE(named);
    EXPECT_EQ(named.value->name.size(), longName.size());

    // Ten megabytes of notes: the part keeps the first 512.
    std::string notes;
    while (notes.size() < 10u * 1024u * 1024u) {
        notes += R"({"pitch":60,"start":1,"length":0.5},)";
    }
    // JSON allows no comma after the last element, so the final one is dropped.
    notes.pop_back();
    const auto part = readStudioJson<StudioMix>(
        R"({"name":"Part","layers":[{"sound":{"kind":"instrument","instrumentSequence":{"notes":[)" + notes +
        "]}}}]}");
    ASSERT_TRUE(part);
    // Some 291,000 notes went in. Surplus notes are cut off silently, unlike surplus layers, which
    // fail the read.
    EXPECT_EQ(part.value->layers[0].sound.notes().size(), 512u);

    // Ten megabytes of layers: refused whole before it is parsed (it would build millions of values).
    std::string layers;
    while (layers.size() < 10u * 1024u * 1024u) {
        layers += R"({"sound":{}},)";
    }
    layers.pop_back();
    const auto crowded = readStudioJson<StudioMix>(R"({"name":"Crowd","layers":[)" + layers + "]}");
    EXPECT_FALSE(crowded);
    EXPECT_EQ(crowded.failure, "document holds too many values");

    // Ten megabytes of pitch keys in one sound: the sound keeps its default curve.
    std::string keys;
    while (keys.size() < 10u * 1024u * 1024u) {
        keys += R"({"t":0.5,"v":0.5,"ease":"hold"},)";
    }
    keys.pop_back();
    const auto curved =
        readStudioJson<StudioMix>(R"({"name":"Curve","layers":[{"sound":{"pitchKeys":[)" + keys + "]}}]}");
    ASSERT_TRUE(curved);
    // An oversized curve is replaced as a whole by the default, not shortened like the notes.
    EXPECT_EQ(curved.value->layers[0].sound.pitchKeys, StudioSound::defaultPitchKeys());
}

TEST(StudioMixDocument, theLayerCapIsAllowedExactly) {
    json mix = {{"name", "Full"}, {"layers", json::array()}};
    for (int i = 0; i < 256; ++i) {
        mix["layers"].push_back(json::parse(R"({"sound":{}})"));
    }
    EXPECT_EQ(StudioMix::fromJson(mix).layers.size(), 256u);
    // Layer 257 is one over the cap. The mix is passed to fromJson directly, so the cap is
    // enforced while decoding and does not rely on the checks made on raw text.
    mix["layers"].push_back(json::parse(R"({"sound":{}})"));
    EXPECT_THROW((void)StudioMix::fromJson(mix), StudioDecodeError);
}

TEST(StudioMixDocument, writingTextThatIsNotUtf8DoesNotFail) {
    StudioMix mix;
    // The byte 0xFF cannot occur in UTF-8, and the JSON library by default throws when asked to
    // dump such a string.
    mix.name = "bad \xff byte";
    const std::string text = studioJsonText(mix.toJson(), StudioJsonStyle::pretty, true);
    const auto read = readStudioJson<StudioMix>(text);
    ASSERT_TRUE(read);
    // The bad byte comes back as the three bytes of U+FFFD, the replacement character. The text
    // around it is kept, but the original byte is lost.
    EXPECT_EQ(read.value->name, "bad \xEF\xBF\xBD byte");
}

} // namespace
} // namespace zav
