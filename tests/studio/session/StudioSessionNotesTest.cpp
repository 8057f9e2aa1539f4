/*
 * Checks how a session adds or switches instrument layers, fits a layer's length to its notes,
 * enforces the note and layer limits, and decides when the note panel and instrument menu show
 * what. NotesHarness opens a mix of instrument layers, lets the session's work finish and then
 * empties the recorded changes, commits and render requests, so counts in a test start from its
 * own first action. Live note edits and final ones go through the same commitNotes call; its last
 * argument tells them apart.
 */
#include "StudioSessionTestSupport.h"

#include "composition/model/StudioInstrumentInfo.h"
#include "composition/model/StudioLimits.h"
#include "studio/session/viewmodels/StudioNotePanel.h"

#include <gtest/gtest.h>

namespace zav {
namespace {

using namespace studio_session_test;
using Kind = StudioChange::Kind;

StudioNote noteAt(std::int64_t pitch, double start, double length) {
    StudioNote note;
    note.pitch = pitch;
    note.start = start;
    note.length = length;
    return note;
}

struct NotesHarness : SessionHarness {
    // Opens a sound whose layers are instrument parts of these instruments (with `notes` in the first).
    void open(const std::vector<std::string>& instruments, std::vector<StudioNote> notes = {}, double offset = 0,
              double length = 3, double composition = 5) {
        // The new mix's own layers are cleared, so the instruments given are the only ones.
        // Without instruments the mix is empty, and then notes must be empty too, since they go
        // into the front layer.
        StudioMix mix = StudioDocument::newSoundMix();
        mix.layers.clear();
        mix.compositionDuration = composition;
        for (const std::string& id : instruments) {
            StudioLayer layer;
            layer.sound = StudioSound::makeInstrument(id);
            layer.sound.length = length;
            layer.offset = offset;
            mix.layers.push_back(std::move(layer));
        }
        if (!notes.empty()) {
            mix.layers.front().sound.setNotes(std::move(notes));
        }
        session.openMix(std::move(mix), false);
        // Opening a mix can leave queued work, which would add to the records after they were
        // cleared; so drain first, then clear.
        drain();
        changes.clear();
        session.commits.clear();
        session.renderRequests.clear();
    }
    // Uses at(), so a missing layer throws instead of reading past the end.
    const StudioLayer& layer(std::size_t i = 0) const { return session.mix().layers.at(i); }
};

TEST(StudioSessionNotes, ChoosingTheInstrumentAlreadyPlayingMakesNoUndoStep) {
    NotesHarness h;
    h.open({"piano"});
    // The panel is closed first so that its return can be told from its never having closed.
    h.session.closeNoteEditor();
    EXPECT_FALSE(studioNotePanel(h.session, true));
    h.session.addInstrumentLayer("piano");
    EXPECT_TRUE(h.session.commits.empty());
    EXPECT_TRUE(studioNotePanel(h.session, true)) << "choosing the instrument reopens its panel";
    EXPECT_EQ(h.session.transport().instrumentPlayer->instrument(), "piano") << "it auditions";
}

TEST(StudioSessionNotes, SwitchingFamiliesAddsOrRewrites) {
    NotesHarness withNotes;
    withNotes.open({"piano"}, {noteAt(60, 0, 1)});
    // Melodic notes would make no sense on a drum kit, so a layer that has notes is left alone and
    // the drums get a second layer.
    withNotes.session.addInstrumentLayer("drums");
    ASSERT_EQ(withNotes.session.mix().layers.size(), 2u) << "a melodic layer with notes stays";
    EXPECT_EQ(withNotes.layer(0).sound.notes().size(), 1u);
    EXPECT_EQ(withNotes.layer(1).sound.instrument->instrument, "drums");

    NotesHarness empty;
    empty.open({"piano"});
    // With no notes to lose, the piano layer itself becomes the drum kit, in one commit.
    empty.session.addInstrumentLayer("drums");
    ASSERT_EQ(empty.session.mix().layers.size(), 1u);
    EXPECT_EQ(empty.layer().sound.instrument->instrument, "drums");
    EXPECT_EQ(empty.layer().sound.name, "Drum kit") << "still named after its instrument";
    EXPECT_EQ(empty.session.commits.size(), 1u);

    // Same family keeps the notes and a name the person gave.
    NotesHarness named;
    named.open({"piano"}, {noteAt(60, 0, 1)});
    StudioSound sound = named.layer().sound;
    // A name that differs from the instrument's marks the layer as named by the person; switching
    // to the guitar must then leave it alone, unlike the "Drum kit" case above.
    sound.name = "Melody";
    named.session.updateSelectedLayer(sound, true, false);
    named.session.addInstrumentLayer("guitar");
    EXPECT_EQ(named.layer().sound.name, "Melody");
    EXPECT_EQ(named.layer().sound.notes().size(), 1u);
    EXPECT_EQ(named.layer().sound.instrument->instrument, "guitar");

    NotesHarness unknown;
    unknown.open({"piano"});
    unknown.session.addInstrumentLayer("theremin");
    // An id outside the catalogue changes nothing.
    EXPECT_TRUE(unknown.session.commits.empty());
}

TEST(StudioSessionNotes, NewLayersAtTheCueAndTheLayerCap) {
    NotesHarness h;
    h.open({});
    h.session.setCue(1.234);
    h.session.addInstrumentLayer("drums");
    ASSERT_EQ(h.session.mix().layers.size(), 1u);
    // The cue of 1.234 s lands on 1.23: a new layer's offset has two decimals.
    EXPECT_DOUBLE_EQ(h.layer().offset, 1.23);
    EXPECT_DOUBLE_EQ(h.layer().level, 0.85);

    NotesHarness full;
    StudioMix mix = soundOfLayers(kStudioMaxLayers);
    full.session.openMix(std::move(mix), false);
    full.drain();
    full.changes.clear();
    // Notices are counted from this log position, so anything posted while opening the mix is left
    // out.
    const std::size_t before = full.activity.log().size();
    full.session.selectLayer(full.session.mix().layers.front().id);
    full.session.addInstrumentLayer("piano");
    // The layer count stays at the cap, and the refusal is both told and heard.
    EXPECT_EQ(full.session.mix().layers.size(), kStudioMaxLayers);
    ASSERT_EQ(postedNotices(full.activity, before).size(), 1u);
    EXPECT_EQ(postedNotices(full.activity, before).front().first,
              "A Studio sound holds up to 256 layers. Remove one to add the piano.");
    EXPECT_EQ(full.count(Kind::beep), 1u);
}

TEST(StudioSessionNotes, TheLayerLengthFollowsItsNotes) {
    // Offset 2 s, 3 s long, composition 5 s: the room is 3 s.
    struct Case {
        double lastEnd;
        double length;
    };
    // A layer ends 0.25 s after its last note, so 1.0 gives 1.25. The note ending at 2.9 would
    // give 3.15, which is cut to the 5 - 2 = 3 s of room.
    const Case cases[] = {{1.0, 1.25}, {2.9, 3.0}};
    for (const Case& c : cases) {
        NotesHarness h;
        h.open({"piano"}, {}, 2.0, 3.0, 5.0);
        h.session.commitNotes({noteAt(60, 0, c.lastEnd)}, true);
        EXPECT_DOUBLE_EQ(h.layer().sound.length, c.length) << c.lastEnd;
        EXPECT_EQ(h.session.commits.size(), 1u);
        ASSERT_EQ(h.session.renderRequests.size(), 1u);
        EXPECT_FALSE(h.session.renderRequests.front().second);
    }

    // While dragging the layer only grows; the final change shrinks it.
    NotesHarness h;
    h.open({"piano"}, {}, 0, 1.0, 10);
    h.session.commitNotes({noteAt(60, 0, 2.0)}, false);
    EXPECT_DOUBLE_EQ(h.layer().sound.length, 2.25);
    h.session.commitNotes({noteAt(60, 0, 0.5)}, false);
    // The shorter note alone would need 0.75 s, but a live change keeps the 2.25 s reached before,
    // so the layer does not jump about during a drag.
    EXPECT_DOUBLE_EQ(h.layer().sound.length, 2.25);
    EXPECT_TRUE(h.session.commits.empty()) << "live changes make no undo step";
    EXPECT_TRUE(h.session.renderRequests.empty()) << "and render nothing";
    // The same notes again, now final: 0.5 + 0.25 = 0.75 s, and the first commit of this harness.
    h.session.commitNotes({noteAt(60, 0, 0.5)}, true);
    EXPECT_DOUBLE_EQ(h.layer().sound.length, 0.75);

    // Deleting every note is an undo step that keeps the length.
    h.session.commitNotes({}, true);
    // With no last note to measure from, the length stays as it was and does not fall to 0.25.
    EXPECT_DOUBLE_EQ(h.layer().sound.length, 0.75);
    // The final change and the deletion; the two live changes are not among them.
    EXPECT_EQ(h.session.commits.size(), 2u);
    EXPECT_TRUE(h.layer().sound.notes().empty());
}

TEST(StudioSessionNotes, TheNoteLimitStopsRecordingWithANotice) {
    NotesHarness h;
    h.open({"piano"});
    h.session.setNoteRecording(true);
    // Taken after recording starts, so only the limit's own notice is counted.
    const std::size_t before = h.activity.log().size();
    h.session.noteLimitReached();
    EXPECT_FALSE(h.session.transport().noteRecording);
    ASSERT_EQ(postedNotices(h.activity, before).size(), 1u);
    EXPECT_EQ(postedNotices(h.activity, before).front().first,
              "This instrument layer holds 512 notes. Recording stopped; add another layer to keep playing.");

    // At most 512 notes are ever stored.
    h.session.commitNotes(std::vector<StudioNote>(600, noteAt(60, 0, 0.1)), true);
    EXPECT_EQ(h.layer().sound.notes().size(), kStudioMaxNotes);
}

TEST(StudioSessionNotes, PanelsCloseOnePerLayer) {
    NotesHarness h;
    h.open({"piano", "drums"});
    const auto first = studioNotePanel(h.session, true);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->info.id, "piano");
    EXPECT_TRUE(first->instrumentPillHidden) << "the layer is named after its instrument";
    EXPECT_FALSE(studioNotePanel(h.session, false)) << "only while the editor page shows";
    h.session.closeNoteEditor();
    EXPECT_EQ(h.count(Kind::notePanel), 1u);
    // Closing is remembered for this layer only; the drum layer selected next still has its panel.
    EXPECT_FALSE(studioNotePanel(h.session, true));
    h.session.selectLayer(h.layer(1).id);
    const auto second = studioNotePanel(h.session, true);
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->kit);

    // Not an instrument, or an instrument the catalogue does not hold: no panel.
    NotesHarness plain;
    plain.session.openMix(soundOfLayers(1), false);
    EXPECT_FALSE(studioNotePanel(plain.session, true));
    NotesHarness odd;
    odd.open({"piano"});
    StudioSound sound = odd.layer().sound;
    // Edits a copy and puts it back through the session, since the mix can only be read from here.
    sound.instrument->instrument = "theremin";
    odd.session.updateSelectedLayer(sound, true, false);
    EXPECT_FALSE(studioNotePanel(odd.session, true));
}

TEST(StudioSessionNotes, TheInstrumentMenuChecksTheLayersInstrument) {
    NotesHarness h;
    // The menu has no tick for a single drum: a bass drum counts as the drum kit, so the "drums"
    // entry must be the one that is on.
    h.open({"bass-drum"});
    const auto menu = studioInstrumentMenu(h.session);
    ASSERT_EQ(menu.size(), StudioInstrumentInfo::all().size());
    EXPECT_EQ(menu.front().title, "Piano");
    for (const auto& entry : menu) {
        EXPECT_EQ(entry.on, entry.id == "drums") << entry.id;
    }
    EXPECT_EQ(studioInstrumentTileTip(*StudioInstrumentInfo::find("drums")),
              "Play the drum kit in a layer of its own, or switch the selected instrument layer to it");
}

} // namespace
} // namespace zav
