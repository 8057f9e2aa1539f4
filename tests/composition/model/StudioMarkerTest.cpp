/*
 * Pins down how markers behave as JSON values and as part of a mix. The mix keeps marker times in
 * one sorted list and their notes in a separate map, and the two are tied together only by a text
 * key made from the time with three decimals. Adding, removing and moving therefore have to update
 * both places, and the tests check the list and the map after each step. Moving a marker whose
 * note is of kind cut also reaches into the mix's video and shifts the matching cut there.
 */
#include "composition/model/StudioCoding.h"
#include "composition/model/StudioMix.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zav {
namespace {

using nlohmann::json;
using MarkerKind = StudioMarker::Kind;

// The name is the same for each marker built here, so two of them compare equal exactly when text
// and kind agree.
StudioMarker noteMarker(const char* text, MarkerKind kind = MarkerKind::person) {
    return StudioMarker{"Marker", text, kind};
}

TEST(StudioMarker, jsonForm) {
    const StudioMarker marker{"Cut 2", "shot change", MarkerKind::cut};
    // Comparing the dumped text, not the parsed value, fixes the member order as well: name, note,
    // kind.
    EXPECT_EQ(marker.toJson().dump(), R"({"name":"Cut 2","note":"shot change","kind":"cut"})");
    EXPECT_EQ(StudioMarker::fromJson(json::parse(marker.toJson().dump())), marker);
    // Each text breaks one rule: an unknown kind, a missing note, a missing name, a missing kind,
    // a null note, and a bare string where an object is expected. No member has a default to fall
    // back on.
    for (const char* text : {R"({"name":"a","note":"b","kind":"robot"})", R"({"name":"a","kind":"ai"})",
                             R"({"note":"b","kind":"ai"})", R"({"name":"a","note":"b"})",
                             R"({"name":"a","note":null,"kind":"ai"})", R"("person")"}) {
        EXPECT_THROW((void)StudioMarker::fromJson(json::parse(text)), StudioDecodeError) << text;
    }
    EXPECT_EQ(StudioMarker::kindFromRawValue("ai"), MarkerKind::ai);
    EXPECT_EQ(rawValue(MarkerKind::person), "person");
}

TEST(StudioMarkers, keysAndTheGrid) {
    struct Case {
        double time;
        double grid;
        const char* key;
    };
    // Times are rounded to whole milliseconds and held within 0 to 600 seconds. 1.23456 s is
    // 1234.56 ms, which rounds to 1235 and gives 1.235. 599.9996 rounds up to exactly 600, while
    // -2 and 700 are pulled to the two ends.
    const Case cases[] = {
        {1.23456, 1.235, "1.235"}, {1.5, 1.5, "1.500"},      {-2, 0, "0.000"},     {700, 600, "600.000"},
        {0.0004, 0, "0.000"},      {1.0006, 1.001, "1.001"}, {2.0004, 2, "2.000"}, {599.9996, 600, "600.000"},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(StudioMix::markerGridTime(c.time), c.grid) << c.time;
        EXPECT_EQ(StudioMix::markerKey(StudioMix::markerGridTime(c.time)), c.key) << c.time;
    }
    EXPECT_EQ(StudioMix::markerGridTime(std::nan("")), 0) << "a time that is not a number lands at 0";
    // The key rounds by itself too, so a raw time such as 2.5004 need not go through the grid
    // first.
    EXPECT_EQ(StudioMix::markerKey(2.5004), "2.500");
}

TEST(StudioMarkers, adding) {
    StudioMix mix;
    mix.addMarker(1.23456, noteMarker("hit"));
    mix.addMarker(-2);
    mix.addMarker(700);
    // The times went in as 1.23456, -2 and 700, so this also shows that adding keeps the list
    // ascending.
    EXPECT_EQ(mix.markers, (std::vector<double>{0, 1.235, 600}));
    EXPECT_EQ(mix.markerNote(1.235), noteMarker("hit"));

    mix.addMarker(1.0);
    mix.addMarker(1.0004, noteMarker("again"));
    EXPECT_EQ(mix.markers, (std::vector<double>{0, 1.0, 1.235, 600})) << "1.0004 lands on the 1.0 marker";
    EXPECT_EQ(mix.markerNotes.at("1.000"), noteMarker("again")) << "the note is stored all the same";
    // 1.0006 rounds to 1.001, one step away from 1.0, so it becomes a marker of its own, where
    // 1.0004 did not.
    mix.addMarker(1.0006);
    EXPECT_EQ(mix.markers, (std::vector<double>{0, 1.0, 1.001, 1.235, 600}));
    // Adding at an occupied time leaves one marker there and overwrites its note.
    mix.addMarker(1.0, noteMarker("replaced"));
    EXPECT_EQ(mix.markerNote(1.0), noteMarker("replaced"));
    EXPECT_EQ(mix.markerNote(2.5), std::nullopt);
}

TEST(StudioMarkers, aNoteIsFoundFromAnyTimeWithTheSameKey) {
    StudioMix mix;
    mix.addMarker(2.5004, noteMarker("whoosh"));
    EXPECT_EQ(mix.markerNote(2.5), noteMarker("whoosh"));
}

TEST(StudioMarkers, removing) {
    StudioMix mix;
    // The list is filled directly because addMarker would round 2.0004 to 2 and merge the two.
    // Removing at 2.0 has to take both, since they share the key "2.000".
    mix.markers = {1, 2, 2.0004, 3};
    mix.markerNotes["2.000"] = noteMarker("two");
    mix.markerNotes["3.000"] = noteMarker("three");
    mix.removeMarker(2.0);
    EXPECT_EQ(mix.markers, (std::vector<double>{1, 3}));
    EXPECT_FALSE(mix.markerNotes.contains("2.000"));

    // A note with no marker in the list must still be erased when its time is removed, and the
    // neighbouring note at 3 must survive.
    mix.markerNotes["4.000"] = noteMarker("orphan");
    mix.removeMarker(4);
    EXPECT_EQ(mix.markers, (std::vector<double>{1, 3}));
    EXPECT_FALSE(mix.markerNotes.contains("4.000"));
    EXPECT_TRUE(mix.markerNotes.contains("3.000"));
}

TEST(StudioMarkers, movingCarriesTheNote) {
    StudioMix mix;
    mix.addMarker(3, noteMarker("three"));
    mix.addMarker(4);
    // The marker is looked up with a tolerance: 3.0003 is 0.3 ms from 3 and still finds it. Its
    // note has to leave the old key and reappear under "5.000", or it would stay behind at a time
    // without a marker.
    mix.moveMarker(3.0003, 5);
    EXPECT_EQ(mix.markers, (std::vector<double>{4, 5}));
    EXPECT_FALSE(mix.markerNotes.contains("3.000"));
    EXPECT_EQ(mix.markerNote(5), noteMarker("three"));

    mix.moveMarker(5, 4);
    EXPECT_EQ(mix.markers, (std::vector<double>{4, 4})) << "no check for a marker already there";

    // Comparing against a whole copy proves that a failed lookup changes nothing at all, neither
    // times nor notes. The nearest marker to 4.6 is 0.6 s away.
    const StudioMix before = mix;
    mix.moveMarker(4.6, 1);
    EXPECT_EQ(mix, before) << "no marker within half a millisecond";
}

TEST(StudioMarkers, movingACutMarkerMovesTheVideoCut) {
    struct Case {
        const char* name;
        double to;
        std::vector<double> cuts;
    };
    // Markers are in mix time and cuts in video time, which differ by the video's offset of 1. The
    // marker at 3 matches the cut at 2.0, so moving it to 5 puts the cut at 4. Moving it to 0.4
    // would give -0.6, which is held at 0. The cuts start out unsorted and come back in ascending
    // order.
    const Case cases[] = {
        {"later", 5, {1.5, 4, 6}},
        {"before the video starts", 0.4, {0, 1.5, 6}},
    };
    for (const Case& c : cases) {
        StudioMix mix;
        StudioVideo video;
        video.name = "Shot";
        video.path = "/v.mov";
        video.duration = 10;
        video.offset = 1;
        video.cuts = {2.0, 1.5, 6};
        mix.video = video;
        mix.addMarker(3, noteMarker("cut", MarkerKind::cut));
        mix.moveMarker(3, c.to);
        EXPECT_EQ(mix.video->cuts, c.cuts) << c.name;
        // The note must have followed the marker to its new time, because the optional is
        // dereferenced here without a check.
        EXPECT_EQ(mix.markerNote(c.to)->kind, MarkerKind::cut) << c.name;
    }

    StudioMix personal;
    personal.video = StudioVideo{"Shot", "/v.mov", {}, 10, 30, {2.0}, {}, true, 1, true};
    personal.addMarker(3, noteMarker("mine"));
    personal.moveMarker(3, 5);
    EXPECT_EQ(personal.video->cuts, (std::vector<double>{2.0})) << "only a cut note moves a video cut";

    StudioMix unmatched;
    // The only cut, at 2.5, does not line up with the marker at 3, so the cut stays put even
    // though the note is of kind cut.
    unmatched.video = StudioVideo{"Shot", "/v.mov", {}, 10, 30, {2.5}, {}, true, 1, true};
    unmatched.addMarker(3, noteMarker("cut", MarkerKind::cut));
    unmatched.moveMarker(3, 5);
    EXPECT_EQ(unmatched.video->cuts, (std::vector<double>{2.5}));
}

} // namespace
} // namespace zav
