/*
 * Checks that naming and deleting markers keeps times and notes in step through undo, that
 * playback can start from a marker, and that two listening helpers mix to mono and sort moments.
 * The marker tests open markedMix() in a session, change it and compare with the starting mix,
 * while the helper tests call plain functions. Notes are looked up by the marker's time written
 * with three decimals, so 1.5 s is "1.500".
 */
#include "studio/session/StudioListening.h"
#include "studio/session/StudioSessionTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace zav {
namespace {

using namespace studio_session_test;

// A sound with markers at 1.5 s (the AI's) and 2 s (no note).
StudioMix markedMix() {
    StudioMix mix = StudioDocument::newSoundMix();
    // Only this marker gets a note entry with a kind, which a later rename has to preserve.
    mix.addMarker(1.5, StudioMarker{"Impact", "from the AI", StudioMarker::Kind::ai});
    mix.addMarker(2);
    return mix;
}

TEST(StudioSessionMarkers, namingTrimsAndCutsTheTextsKeepsTheKindAndIsOneUndoStep) {
    SessionHarness h;
    h.session.openMix(markedMix(), false);
    const std::string seventy(70, 'n');
    // Covers both rules at once: outer spaces and tabs go, then the 70 letters are cut to 60. The
    // note loses its trailing line breaks as well.
    h.session.setMarkerNameAndNote("\t " + seventy + " ", "  a note\n\n \t", 1.5);
    const StudioMix& named = h.session.mix();
    ASSERT_TRUE(named.markerNotes.contains("1.500"));
    const StudioMarker& marker = named.markerNotes.at("1.500");
    EXPECT_EQ(marker.name, std::string(60, 'n'));
    EXPECT_EQ(marker.note, "a note");
    EXPECT_EQ(marker.kind, StudioMarker::Kind::ai) << "renaming keeps the AI's kind";
    EXPECT_EQ(h.session.history().history.size(), 1u);
    EXPECT_GE(h.count(StudioChange::Kind::lanes), 1u);

    // A name ending in a line break keeps it; a marker without a note becomes the person's; empty texts
    // are stored.
    h.session.setMarkerNameAndNote("Door\n", "", 2);
    EXPECT_EQ(h.session.mix().markerNotes.at("2.000"), (StudioMarker{"Door\n", "", StudioMarker::Kind::person}));
    // Characters as the person sees them: an accent stays with its letter.
    h.session.setMarkerNameAndNote(std::string(59, 'x') + "e\u0301z", "", 2);
    // The 59 letters plus the accented e make 60 visible characters but 61 code points. Cutting by
    // code points would strip the accent; here only the z goes.
    EXPECT_EQ(h.session.mix().markerNotes.at("2.000").name, std::string(59, 'x') + "e\u0301");

    // One undo for each of the three renames above.
    h.session.undo();
    h.session.undo();
    h.session.undo();
    EXPECT_EQ(h.session.mix().markerNotes, markedMix().markerNotes);
}

TEST(StudioSessionMarkers, deletingRemovesTheMarkerWithItsNoteAndUndoBringsBothBack) {
    SessionHarness h;
    const StudioMix before = markedMix();
    h.session.openMix(before, false);
    h.session.deleteMarker(1.5);
    EXPECT_EQ(h.session.mix().markers, std::vector<double>{2});
    EXPECT_FALSE(h.session.mix().markerNotes.contains("1.500"));
    EXPECT_GE(h.count(StudioChange::Kind::lanes), 1u);
    h.session.undo();
    EXPECT_EQ(h.session.mix().markers, before.markers);
    EXPECT_EQ(h.session.mix().markerNotes, before.markerNotes);
}

TEST(StudioSessionMarkers, playingFromAMarkerStartsAtItsTime) {
    SessionHarness h;
    StudioMix mix = markedMix();
    mix.layers = {layerOf(4.0, 0)};
    h.session.openMix(mix, false);
    h.drain();
    // Stopping and clearing the recorded changes first means the playback change counted below can
    // only come from playFromMarker.
    h.session.stopPlayback();
    h.changes.clear();
    h.session.playFromMarker(2);
    EXPECT_DOUBLE_EQ(h.session.document().cue, 2);
    EXPECT_GE(h.count(StudioChange::Kind::playback), 1u);
    EXPECT_TRUE(h.session.transport().isPlaying());
}

TEST(StudioListening, monoMixAveragesOverTheShorterChannel) {
    const std::vector<float> left{1, 0.5f};
    const std::vector<float> right{0, 0.5f, 0.9f};
    // The pairs give (1 + 0) / 2 and (0.5 + 0.5) / 2; the third right sample has no partner and is
    // dropped.
    EXPECT_EQ(monoMix(left, right), (std::vector<float>{0.5f, 0.5f}));
    EXPECT_TRUE(monoMix({}, right).empty());
}

TEST(StudioListening, momentsSortByTimeKeepingTheOrderOfEqualTimes) {
    std::vector<StudioMoment> moments{{"hit", 2}, {"cut", 1}, {"hit", 1}, {"cut", 0.5}, {"cut", 2}};
    sortMomentsByTime(moments);
    // At 1 s the cut precedes the hit and at 2 s the hit precedes the cut, just as they were
    // given, so the sort must be stable and must not compare names.
    EXPECT_EQ(moments, (std::vector<StudioMoment>{{"cut", 0.5}, {"cut", 1}, {"hit", 1}, {"hit", 2}, {"cut", 2}}));
}

} // namespace
} // namespace zav
