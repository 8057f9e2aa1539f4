/*
 * Checks how a session records steps, undoes and redoes them, and what opening a sound resets. A
 * commit that changes the mix puts the previously committed state on the history stack and empties
 * the redo stack, while undo and redo move states between the two. Most tests open a new sound
 * first, so the history starts empty, then commit changed copies of the mix and compare names,
 * stack sizes and recorded requests. The last test works on StudioSnapshot directly, the form in
 * which a step is kept.
 */
#include "StudioSessionTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zav {
namespace {

using namespace studio_session_test;
using Kind = StudioChange::Kind;

// The open sound named `name`, committed as one step.
void commitNamed(RecordingStudioSession& session, const std::string& name) {
    // Edits a copy, since the session must still hold the old mix when commitMix compares the two.
    // Committing the name it already has would record no step.
    StudioMix next = session.mix();
    next.name = name;
    session.commitMix(std::move(next));
}

TEST(StudioHistory, aHundredStepsAreKeptTheOldestDroppedAndUndoStopsAtTheLast) {
    SessionHarness h;
    h.session.openMix(StudioDocument::newSoundMix(), false);
    // Each commit stores the state before it, so 101 commits would keep the opened state and Steps
    // 1 to 100. That is one more than the limit of 100, and Step 101 is the current mix.
    for (int i = 1; i <= 101; ++i) {
        commitNamed(h.session, "Step " + std::to_string(i));
    }
    EXPECT_EQ(h.session.history().history.size(), 100u);
    // The opened state was the first step; it is the one dropped.
    EXPECT_EQ(h.session.history().history.front().mix().name, "Step 1");

    for (int i = 0; i < 100; ++i) {
        h.session.undo();
    }
    EXPECT_EQ(h.session.mix().name, "Step 1");
    EXPECT_FALSE(h.session.canUndo());
    // Undo with an empty history leaves the mix alone and adds nothing to the redo stack, which
    // stays at 100.
    h.session.undo();
    EXPECT_EQ(h.session.mix().name, "Step 1");
    EXPECT_EQ(h.session.history().future.size(), 100u);
}

// A session that never opened a sound still shows one ("Sound" with its default layer): its first change
// is a step that undo takes back.
TEST(StudioHistory, theFirstChangeOfASessionNeverOpenedIsAStepToUndo) {
    SessionHarness h;
    // A copy, because the session's own mix changes underneath in the next line.
    const StudioMix initial = h.session.mix();
    commitNamed(h.session, "Renamed");
    ASSERT_TRUE(h.session.canUndo());
    h.session.undo();
    EXPECT_EQ(h.session.mix(), initial);
    EXPECT_TRUE(h.session.canRedo());
    h.session.redo();
    EXPECT_EQ(h.session.mix().name, "Renamed");
}

TEST(StudioHistory, aChangedCommitEndsRedoWhileAnEqualOneRecordsNothingButRestartsTheAutosave) {
    SessionHarness h;
    h.session.openMix(StudioDocument::newSoundMix(), false);
    commitNamed(h.session, "A");
    h.session.undo();
    ASSERT_TRUE(h.session.canRedo());

    // An equal commit keeps both stacks.
    const int autosaves = h.session.autosaves;
    h.session.commitMix(h.session.mix());
    EXPECT_TRUE(h.session.canRedo());
    // The undo before went back to the opened state, so the history is empty and an equal commit
    // must not add to it.
    EXPECT_FALSE(h.session.canUndo());
    EXPECT_EQ(h.session.autosaves, autosaves + 1);

    commitNamed(h.session, "B");
    EXPECT_FALSE(h.session.canRedo());
    // Only the opened state is left to undo to: step A was on the redo stack and went with it.
    EXPECT_EQ(h.session.history().history.size(), 1u);
    EXPECT_TRUE(h.session.history().committed->equals(h.session.mix()));
}

TEST(StudioHistory, undoKeepsLiveChangesOnTheRedoStack) {
    SessionHarness h;
    h.session.openMix(StudioDocument::newSoundMix(), false);
    commitNamed(h.session, "Committed");
    StudioMix live = h.session.mix();
    live.name = "Live";
    // Changes the shown mix without a commit, as a gesture still in progress does. The committed
    // state keeps the older name.
    h.session.replaceMix(live);

    h.changes.clear();
    h.session.undo();
    // Undo goes to the state before the last commit, not merely back to the committed one. The
    // live mix is what goes on the redo stack, so redo below gives Live and not Committed.
    EXPECT_EQ(h.session.mix().name, "Sound");
    EXPECT_TRUE(h.session.history().committed->equals(h.session.mix()));
    EXPECT_EQ(h.count(Kind::lanes), 1u);
    EXPECT_EQ(h.count(Kind::history), 1u);
    EXPECT_TRUE(h.session.transport().pendingPlay);

    h.session.redo();
    EXPECT_EQ(h.session.mix().name, "Live");
}

TEST(StudioHistory, aCommitGrowsTheCompositionToNewContentButNeverPastSixHundredSeconds) {
    struct Case {
        double composition;
        double layerEnd; // the edited sound's one layer ends here
        bool setsLength; // the edit sets the length itself
        double expected;
    };
    const std::vector<Case> cases = {
        {30, 45, false, 45},   // grows to the new content
        {30, 700, false, 600}, // at most 600 s
        {650, 20, false, 650}, // a composition already past 600 s stays
        {30, 10, false, 30},   // never shrinks
        {30, 45, true, 12.5},  // the settings sheet's length stays exact
    };
    for (const Case& c : cases) {
        SessionHarness h;
        StudioMix opened = StudioDocument::newSoundMix();
        opened.compositionDuration = c.composition;
        opened.layers[0] = layerOf(1.0);
        h.session.openMix(opened, false);

        StudioMix next = h.session.mix();
        // The layer lasts one second, so an offset one second before the wanted end puts it there:
        // 44 for an end at 45.
        next.layers[0].offset = c.layerEnd - 1.0;
        // Here the content ends at 45 while the length is set to 12.5. A length changed by the
        // edit itself is kept, even though it is shorter than the content.
        if (c.setsLength) {
            next.compositionDuration = 12.5;
        }
        h.session.commitMix(next);
        EXPECT_EQ(h.session.mix().compositionDuration, c.expected) << c.composition << " " << c.layerEnd;
    }
}

TEST(StudioHistory, undoToFewerLayersSelectsTheLastAndRendersEveryLayerAgain) {
    SessionHarness h;
    StudioMix one = StudioDocument::newSoundMix();
    h.session.openMix(one, false);
    StudioMix three = h.session.mix();
    three.layers.push_back(layerOf(1.0));
    three.layers.push_back(layerOf(1.0));
    h.session.commitMix(three);
    h.session.selectLayer(three.layers[2].id);
    ASSERT_EQ(h.session.document().selected, 2u);

    h.session.renderRequests.clear();
    h.session.undo();
    // Index 2 no longer exists after the undo, so the selection falls back to the last layer left,
    // index 0.
    EXPECT_EQ(h.session.document().selected, 0u);
    EXPECT_EQ(h.session.renderRequests, (std::vector<std::pair<std::string, bool>>{{one.layers[0].id, false}}));

    h.session.redo();
    EXPECT_EQ(h.session.mix().layers.size(), 3u);
    // Redo brings the layers back but not the earlier selection, since the selection is no part of
    // a step.
    EXPECT_EQ(h.session.document().selected, 0u);
}

TEST(StudioHistory, renamingTrimsKeepsTheNameForBlankTextAndNamesTheOnlyLayersSound) {
    SessionHarness h;
    h.session.openMix(StudioDocument::newSoundMix(), false);
    h.session.rename("  Whoosh \n");
    EXPECT_EQ(h.session.mix().name, "Whoosh");
    // With a single layer, its sound takes the name too, and both changes belong to the same step.
    EXPECT_EQ(h.session.mix().layers[0].sound.name, "Whoosh");
    EXPECT_EQ(h.session.history().history.size(), 1u);

    h.session.rename(" \t ");
    EXPECT_EQ(h.session.mix().name, "Whoosh");
    EXPECT_EQ(h.session.history().history.size(), 1u); // nothing changed, no step

    StudioMix two = h.session.mix();
    two.layers.push_back(layerOf(1.0));
    h.session.commitMix(two);
    // With two layers the name belongs to the whole sound only, so each layer's own sound keeps
    // the name it had.
    h.session.rename("Boom");
    EXPECT_EQ(h.session.mix().name, "Boom");
    EXPECT_EQ(h.session.mix().layers[0].sound.name, "Whoosh");
    EXPECT_EQ(h.session.mix().layers[1].sound.name, "Sound");
}

TEST(StudioHistory, theLoopToggleFlipsLoopingAndThePlayToggleStartsAndStops) {
    SessionHarness h;
    h.changes.clear();
    h.session.toggleLoop();
    EXPECT_TRUE(h.session.transport().looping);
    EXPECT_EQ(h.count(Kind::looping), 1u);
    h.session.toggleLoop();
    EXPECT_FALSE(h.session.transport().looping);

    // Puts a finished mix in place, so that the toggle has something to play.
    h.session.mutableRenderWork().mixed = sineRender(48000);
    h.session.togglePlayback();
    EXPECT_TRUE(h.session.transport().isPlaying());
    h.session.togglePlayback();
    EXPECT_FALSE(h.session.transport().isPlaying());
}

TEST(StudioHistory, openingStartsAFreshHistoryDropsTheOldWorkAndRendersEveryLayer) {
    SessionHarness h;
    commitNamed(h.session, "Old");
    StudioRenderWork& work = h.session.mutableRenderWork();
    // Everything set from here on belongs to the old sound, and each item is checked after the
    // opening. Only the comp waiting for the next sound is carried over.
    work.renders["gone"] = sineRender(10);
    work.keptHits["gone"] = 1;
    work.mixed = sineRender(10);
    work.mixHitTarget = StudioRenderWork::MixHitTarget{"gone", 1, 0};
    work.compForNext = StudioRenderWork::CompWaiting{compNamed("Comp"), std::nullopt};
    h.session.mutableHistory().comparing = true;
    h.session.mutableHistory().lastSaved = h.session.mix();
    h.session.mutableDocument().cue = 3;
    h.session.mutableDocument().soloed = "gone";
    // Copied as numbers, because work refers to the session's own record and will show the new
    // values after the opening.
    const std::int64_t session = work.session;
    const std::int64_t generation = work.remixGeneration;

    StudioMix incoming = StudioDocument::newSoundMix();
    incoming.name = "Draft";
    incoming.layers = {layerOf(1.0), layerOf(1.0), layerOf(1.0), layerOf(1.0)};
    // Colour 0 is taken by the second layer, so the first gets 1 and the third gets 2.
    incoming.layers[1].colour = 0;
    h.session.untitledName = "Untitled 3";
    h.changes.clear();
    h.session.renderRequests.clear();
    h.session.openMix(incoming, false);

    const StudioMix& open = h.session.mix();
    EXPECT_EQ(open.name, "Draft"); // a draft keeps its name
    EXPECT_EQ(h.session.draftStores, 1);
    EXPECT_FALSE(h.session.history().lastSaved);
    EXPECT_FALSE(h.session.canUndo());
    EXPECT_FALSE(h.session.canRedo());
    EXPECT_TRUE(h.session.history().committed->equals(open));
    EXPECT_EQ(h.session.history().openedMix, open);
    EXPECT_FALSE(h.session.history().comparing);
    EXPECT_EQ(h.session.document().cue, 0);
    EXPECT_FALSE(h.session.document().soloed);
    // Opening a sound raises this number by one, so work begun for the old sound can be told from
    // work for the new one.
    EXPECT_EQ(work.session, session + 1);
    EXPECT_GT(work.remixGeneration, generation);
    EXPECT_TRUE(work.renders.empty());
    EXPECT_TRUE(work.keptHits.empty());
    EXPECT_FALSE(work.mixed);
    EXPECT_FALSE(work.mixHitTarget);
    EXPECT_EQ(work.compForNext->mixID, open.id); // the waiting comp is bound to the new sound
    // Colours: the given one stays, the others take the lowest free ones.
    EXPECT_EQ(open.layers[0].colour, 1);
    EXPECT_EQ(open.layers[1].colour, 0);
    EXPECT_EQ(open.layers[2].colour, 2);
    EXPECT_TRUE(h.session.transport().pendingPlay);
    ASSERT_EQ(h.session.renderRequests.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(h.session.renderRequests[i], std::pair(open.layers[i].id, false));
    }
    EXPECT_EQ(h.count(Kind::opened), 1u);
    EXPECT_EQ(h.count(Kind::compare), 1u);

    // With true the sound is named from untitledName, which the first opening, with false, left
    // unused.
    h.session.openMix(StudioDocument::newSoundMix(), true);
    EXPECT_EQ(h.session.mix().name, "Untitled 3");
}

TEST(StudioHistory, aThousandAlternatingUndosAndRedosKeepTheStepsAndTheLimit) {
    SessionHarness h;
    h.session.openMix(StudioDocument::newSoundMix(), false);
    for (int i = 1; i <= 120; ++i) {
        commitNamed(h.session, "Step " + std::to_string(i));
    }
    for (int i = 0; i < 1000; ++i) {
        if (i % 2 == 0) {
            h.session.undo();
        } else {
            h.session.redo();
        }
        // An undo or redo takes a state from one stack and puts one on the other, so the sum does
        // not grow beyond the 100 steps left after 120 commits.
        EXPECT_LE(h.session.history().history.size() + h.session.history().future.size(), 100u);
    }
    // The thousand calls form 500 pairs of undo and redo, so the last one returns to the newest
    // step.
    EXPECT_EQ(h.session.mix().name, "Step 120");
    EXPECT_EQ(h.session.history().history.size(), 100u);
    EXPECT_TRUE(h.session.history().committed->equals(h.session.mix()));
}

TEST(StudioHistory, aKeptStepSharesItsUnchangedLayersAndGivesBackEveryField) {
    StudioMix first = StudioDocument::newSoundMix();
    first.layers = {layerOf(1.0), layerOf(2.0, 1)};
    first.markers = {0.5};
    first.loudness = -14;
    // The first snapshot has no earlier one to share layers with, hence the null pointer.
    StudioSnapshot before(first, nullptr);
    EXPECT_EQ(before.mix(), first);
    EXPECT_TRUE(before.equals(first));

    StudioMix moved = first;
    std::swap(moved.layers[0], moved.layers[1]); // reordered, still equal layers
    StudioSnapshot reordered(moved, &before);
    // Both layers can be found in the earlier snapshot, but their order differs, so the two must
    // not count as the same step.
    EXPECT_FALSE(reordered.sameAsPrevious());
    EXPECT_EQ(reordered.mix(), moved);

    StudioSnapshot same(first, &before);
    EXPECT_TRUE(same.sameAsPrevious());
    StudioMix renamed = first;
    // A change deep inside one layer has to be noticed by both comparisons, the one between
    // snapshots and the one with a mix.
    renamed.layers[1].sound.tone = 0.9;
    EXPECT_FALSE(StudioSnapshot(renamed, &before).sameAsPrevious());
    EXPECT_FALSE(before.equals(renamed));

    // Changes the kept step in place, without building a new snapshot from a mix.
    before.setLayerOffset(1, 4);
    EXPECT_EQ(before.mix().layers[1].offset, 4);
    // Starting at 4, the second layer is the one that ends last, so the content ends at its offset
    // plus its played duration.
    EXPECT_EQ(before.contentEnd(), first.layers[1].playedDuration(first) + 4);
}

} // namespace
} // namespace zav
