/*
 * Follows a sound from edit to finished mix: layer renders run in the background, come back on the
 * main queue, and after the last of them a remix combines the layers. The two queues are stepped
 * by hand, which fixes the moment an edit, an undo or a removal falls between the start and the
 * return of a piece of work. The tests check that stale results are dropped, that a remix still
 * follows, and that hits and peaks stay in place when a layer's sound changes. The second half
 * checks the loudness and peak ceiling of the finished mix, then many overlapping edits and a
 * session destroyed while work is running.
 */
#include "StudioSessionTestSupport.h"

#include "composition/engine/StudioLoudness.h"
#include "studio/session/viewmodels/StudioLaneTiming.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace zav {
namespace {

using namespace studio_session_test;
using Kind = StudioChange::Kind;

constexpr double kRate = 48000;

// `seconds` of silence with a 20 ms, 1 kHz burst starting at `at` seconds.
StudioAudio burstRender(double seconds, double at, double amplitude = 0.8) {
    auto output = std::make_shared<StudioRenderer::Output>();
    const auto frames = static_cast<std::size_t>(seconds * kRate);
    output->left.assign(frames, 0.0f);
    const auto start = static_cast<std::size_t>(at * kRate);
    // 960 frames are 20 ms at 48 kHz. The smaller of the two limits keeps a burst that starts near
    // the end inside the buffer.
    for (std::size_t i = start; i < std::min(frames, start + 960); ++i) {
        // The phase counts from the burst's own start, so the sine begins at zero and its onset is
        // the same wherever it is placed.
        output->left[i] = static_cast<float>(amplitude * std::sin(2 * 3.14159265358979 * 1000 * (i - start) / kRate));
    }
    output->right = output->left;
    output->body = static_cast<std::int64_t>(frames);
    return output;
}

// Opens `layers` as a sound without letting any of its renders run, and forgets what opening published.
void openQuietly(SessionHarness& h, std::vector<StudioLayer> layers) {
    StudioMix mix = StudioDocument::newSoundMix();
    mix.layers = std::move(layers);
    h.session.openMix(mix, false);
    h.queue.runPending(); // the render tasks start and hand their work to the background
    // Whatever the opening published or asked for is forgotten, so counts in a test start at zero
    // while the layer renders still wait in the background.
    h.changes.clear();
    h.session.renderRequests.clear();
    h.session.remixRequests.clear();
}

// The oldest background work finishes and the main queue applies what it gave.
void finishOne(SessionHarness& h) {
    // A fatal assertion leaves only this helper, not the calling test, so the checks after a
    // failed step still run and may fail as a result.
    ASSERT_TRUE(h.background.runNext());
    h.queue.runPending();
}

// Changes layer `index`'s sound as one committed step and asks for its render, as an edit does.
void editSound(SessionHarness& h, std::size_t index, double tone) {
    StudioMix next = h.session.mix();
    next.layers[index].sound.tone = tone;
    // The id is copied first because the mix is moved into the commit on the next line.
    const std::string id = next.layers[index].id;
    h.session.commitMix(std::move(next));
    // These tests ask for the render explicitly after the commit, so an edit here is always the
    // pair of both calls.
    h.session.scheduleLayerRenders(id, false);
}

std::size_t countFor(const SessionHarness& h, Kind kind, std::size_t layer) {
    // Counts by kind and layer index together, so that a change to one lane is not mistaken for a
    // change to another.
    return static_cast<std::size_t>(std::count_if(h.changes.begin(), h.changes.end(), [&](const StudioChange& c) {
        return c.kind == kind && c.layer == layer;
    }));
}

TEST(StudioRenderPipeline, openingFourLayersRendersEachOnceAndMixesOnceAfterTheLast) {
    SessionHarness h;
    StudioMix mix = StudioDocument::newSoundMix();
    mix.layers = {layerOf(0.2), layerOf(0.2, 0.5), layerOf(0.2, 1), layerOf(0.2, 1.5)};
    h.session.openMix(mix, false);
    h.queue.runPending();
    for (int i = 0; i < 3; ++i) {
        // After each of the first three renders at least one is still pending, and a remix now
        // would mix an incomplete sound and be repeated.
        finishOne(h);
        EXPECT_TRUE(h.session.remixRequests.empty());
    }
    finishOne(h);
    // Opening asked to play once ready; the remix carries it.
    EXPECT_EQ(h.session.remixRequests, std::vector<bool>{true});
    EXPECT_FALSE(h.session.transport().pendingPlay);
    EXPECT_EQ(h.session.renderWork().renders.size(), 4u);
    // The fifth piece of background work is the remix itself, after the four layer renders.
    finishOne(h);
    EXPECT_TRUE(h.session.renderWork().mixed);
    EXPECT_FALSE(h.session.renderWork().remixTask);
    EXPECT_EQ(h.session.renderWork().wholeMono.size(), 4u);
    EXPECT_EQ(h.count(Kind::mixed), 1u);
    EXPECT_TRUE(h.session.transport().isPlaying()); // the play flag starts playback in the new mix
}

TEST(StudioRenderPipeline, afterARemixTheLanesShowThePlayLengthAndEachLayersPlayedTime) {
    SessionHarness h;
    // The clip starts at a quarter of the sound, leaving 0.75, and the cut removes another 0.25,
    // so 2 s × 0.5 = 1 s is played.
    StudioLayer clipped = layerOf(2.0, 1);
    clipped.clipIn = 0.25;
    clipped.cuts = {{0.5, 0.75}};
    StudioLayer pattern = layerOf(0.1, 2);
    pattern.pattern = std::vector<bool>(16, true);
    StudioLayer late = layerOf(1.0, 700);
    StudioMix mix = StudioDocument::newSoundMix();
    // Two bars of sixteen steps are 32 steps. At 30 beats a minute a beat takes 2 s and a
    // sixteenth 0.5 s, which makes 16 s, although the layer's own sound lasts only 0.1 s.
    mix.tempo = 20; // played as 30 beats per minute
    mix.bars = 2;
    mix.layers = {clipped, pattern};
    h.session.openMix(mix, false);
    h.drain();
    ASSERT_EQ(h.count(Kind::mixed), 1u);
    // 2 s × (0.75 of the sound from the clip, less the cut quarter); 32 sixteenths at 30 beats a minute.
    EXPECT_EQ(studioLaneTiming(h.session), (StudioLaneTiming{30, {1.0, 16.0}}));

    // This layer would end at 701 s, beyond the longest play length.
    mix.layers.push_back(late);
    h.session.openMix(mix, false);
    h.drain();
    EXPECT_EQ(studioLaneTiming(h.session).total, 600); // the timeline never passes 600 s
}

TEST(StudioRenderPipeline, twoQuickEditsOfALayerApplyOnlyTheSecondRender) {
    SessionHarness h;
    openQuietly(h, {layerOf(0.2)});
    h.drain();
    const std::string id = h.session.mix().layers[0].id;
    h.changes.clear();
    h.session.remixRequests.clear();

    editSound(h, 0, 0.3);
    h.queue.runPending();
    // A copy of the job is kept, because the second edit puts a new job under the same id and the
    // first could no longer be looked up.
    const Job<void> first = h.session.renderWork().renderTasks.at(id);
    editSound(h, 0, 0.7);
    h.queue.runPending();
    // Cancelling does not take the work out of the background: it still runs to its end there, and
    // its result has to be turned away on return.
    EXPECT_TRUE(first.isCancelled());

    finishOne(h); // the first render comes back and is dropped
    EXPECT_EQ(countFor(h, Kind::lanePeaks, 0), 0u);
    // The dropped render must leave the newer task in the map. If it erased the entry, the second
    // render would look unwanted when it arrives.
    EXPECT_EQ(h.session.renderWork().renderTasks.size(), 1u);
    EXPECT_TRUE(h.session.remixRequests.empty());

    finishOne(h);
    EXPECT_EQ(countFor(h, Kind::lanePeaks, 0), 1u);
    EXPECT_EQ(h.session.remixRequests.size(), 1u);
    StudioSound expected = h.session.mix().layers[0].sound;
    // The sound is rendered again directly and compared sample by sample, which shows that the
    // second edit's audio was stored and not the first's.
    const auto rendered = StudioRenderer::render(expected);
    EXPECT_EQ(h.session.renderWork().renders.at(id)->left, rendered.left);
}

TEST(StudioRenderPipeline, aRenderForASoundTheLayerNoLongerHoldsIsDroppedAndTheRemixStillComes) {
    SessionHarness h;
    openQuietly(h, {layerOf(0.2), layerOf(0.2, 1)});
    h.drain();
    const std::string first = h.session.mix().layers[0].id;
    const std::string second = h.session.mix().layers[1].id;
    h.changes.clear();
    h.session.remixRequests.clear();
    // The shared pointer itself is kept, so the check below shows that the old render was left in
    // place and not merely replaced by an equal one.
    const auto before = h.session.renderWork().renders.at(first);

    editSound(h, 0, 0.3);
    editSound(h, 1, 0.3);
    h.queue.runPending();
    // A live change while the first layer renders: its render no longer fits.
    StudioMix live = h.session.mix();
    live.layers[0].sound.tone = 0.9;
    // No new render is asked for here, so the running task remains the layer's newest. It has to
    // be turned down because its sound differs from the layer's present one.
    h.session.replaceMix(live);
    finishOne(h);
    EXPECT_EQ(h.session.renderWork().renders.at(first), before);
    EXPECT_FALSE(h.session.renderWork().renderTasks.contains(first));

    // The other layer is removed while it renders.
    StudioMix removed = h.session.mix();
    removed.layers.pop_back();
    h.session.commitMix(removed);
    finishOne(h);
    EXPECT_FALSE(h.session.renderWork().renderTasks.contains(second));
    // Neither result was used, yet the last task to finish must still ask for one remix; otherwise
    // the mix would go on sounding like the state before the removal.
    EXPECT_EQ(h.session.remixRequests, std::vector<bool>{false});
    EXPECT_TRUE(h.changes.end() == std::find_if(h.changes.begin(), h.changes.end(), [](const StudioChange& c) {
                    return c.kind == Kind::lanePeaks;
                }));
}

TEST(StudioRenderPipeline, undoWhileARenderRunsDropsItAndAppliesTheUndosOwnRender) {
    SessionHarness h;
    openQuietly(h, {layerOf(0.2)});
    h.drain();
    const std::string id = h.session.mix().layers[0].id;
    const StudioSound original = h.session.mix().layers[0].sound;
    editSound(h, 0, 0.3);
    h.queue.runPending();
    // The edit's render has already been handed to the background when the undo comes, so two
    // results return and only the one for the restored sound may be stored.
    h.session.undo();
    h.drain();
    EXPECT_EQ(h.session.mix().layers[0].sound, original);
    EXPECT_EQ(h.session.renderWork().renders.at(id)->left, StudioRenderer::render(original).left);
    EXPECT_TRUE(h.session.renderWork().renderTasks.empty());
    EXPECT_TRUE(h.session.renderWork().mixed);
}

TEST(StudioRenderPipeline, aStaleRemixIsDroppedAndAskedAgainOnlyWhenNoRenderPends) {
    SessionHarness h;
    openQuietly(h, {layerOf(0.2)});
    h.drain();
    h.session.remixRequests.clear();
    h.changes.clear();

    h.session.scheduleRemix(true);
    h.queue.runPending();
    // Raising the generation while the remix runs makes the number it started with out of date,
    // which is how it is recognised as stale on return.
    h.session.mutableRenderWork().remixGeneration += 1; // a change made the running remix stale
    finishOne(h);
    EXPECT_EQ(h.count(Kind::mixed), 0u);
    // The second entry is the repeat. It carries true like the first, so the wish to play is not
    // lost with the dropped mix.
    EXPECT_EQ(h.session.remixRequests, (std::vector<bool>{true, true})); // asked again with its play flag
    finishOne(h);
    EXPECT_EQ(h.count(Kind::mixed), 1u);

    // With a render pending the stale remix is not asked again: the render's own remix follows.
    h.session.remixRequests.clear();
    h.session.scheduleRemix(false);
    // The remix was scheduled before this edit, so it is the older background work and comes back
    // first, while the render is still pending.
    editSound(h, 0, 0.4);
    h.queue.runPending();
    h.session.mutableRenderWork().remixGeneration += 1;
    finishOne(h); // the remix, stale
    EXPECT_EQ(h.session.remixRequests, std::vector<bool>{false});
    finishOne(h); // the render
    // The second request comes from the finished render. A repeat from the stale remix as well
    // would have made three.
    EXPECT_EQ(h.session.remixRequests, (std::vector<bool>{false, false}));
}

TEST(StudioRenderPipeline, aPreparedNextTakeIsUsedAsItIs) {
    SessionHarness h;
    openQuietly(h, {layerOf(0.2)});
    h.drain();
    const StudioLayer layer = h.session.mix().layers[0];
    const StudioAudio prepared = burstRender(0.2, 0.05);
    // A next take is stored with the sound it was made for, and it is used only if the layer still
    // has that same sound.
    h.session.mutableRenderWork().nextTakes[layer.id] = {layer.sound, prepared};
    h.session.scheduleLayerRenders(layer.id, false);
    // The take is removed as soon as the render is scheduled, so it cannot be used a second time.
    EXPECT_TRUE(h.session.renderWork().nextTakes.empty());
    h.drain();
    EXPECT_EQ(h.session.renderWork().renders.at(layer.id), prepared);

    // A take for another sound is left for later.
    StudioSound other = layer.sound;
    other.tone = 0.1;
    h.session.mutableRenderWork().nextTakes[layer.id] = {other, prepared};
    h.session.scheduleLayerRenders(layer.id, false);
    // The tone differs, so the take does not fit the layer's sound and must neither be used nor
    // thrown away.
    EXPECT_EQ(h.session.renderWork().nextTakes.size(), 1u);
}

// A layer at `offset` whose next render is `render`, made ready as a next take; renders applied.
struct KeptHitSetup {
    explicit KeptHitSetup(double offset, StudioAudio render) {
        // The second layer at 3 s makes this a sound with more than one layer; the tests move only
        // the first.
        openQuietly(h, {layerOf(1.0, offset), layerOf(1.0, 3)});
        h.drain();
        layer = h.session.mix().layers[0];
        h.session.mutableRenderWork().nextTakes[layer.id] = {layer.sound, std::move(render)};
        // Hit times here are measured on the renders the tests give, not on the cached ones.
        h.session.mutableRenderWork().processed.clear();
        h.changes.clear();
    }
    void renderWithKeptHit(double kept) {
        // The kept hit is a time on the timeline, not within the render, so the layer's offset is
        // part of it.
        h.session.mutableRenderWork().keptHits[layer.id] = kept;
        h.session.scheduleLayerRenders(layer.id, false);
        h.queue.runPending();
        finishOne(h);
    }
    SessionHarness h;
    StudioLayer layer;
};

TEST(StudioRenderPipeline, aKeptHitMovesTheLayerInTheSoundAndTheCommittedStep) {
    const StudioAudio render = burstRender(1.0, 0.5);
    KeptHitSetup s(0.2, render);
    const double hit = *s.h.session.layerHitTime(s.layer, *render);
    // The burst sits 0.5 s into the render, so the layer at 0.2 s hits near 0.7 s. Asking for 0.3
    // s later has to move the offset to about 0.5 s.
    s.renderWithKeptHit(hit + 0.3);

    const StudioLayer moved = s.h.session.mix().layers[0];
    EXPECT_NEAR(moved.offset, 0.5, 0.0011);
    EXPECT_NEAR(*s.h.session.layerHitTime(moved, *render), hit + 0.3, 0.0011);
    // The shift is written into the committed state too. If only the live mix moved, the two would
    // differ although no edit had been made, and the move must not become an undo step of its own.
    EXPECT_EQ(s.h.session.history().committed->mix().layers[0].offset, moved.offset);
    EXPECT_FALSE(s.h.session.canUndo()); // not a step of its own
    EXPECT_EQ(countFor(s.h, Kind::laneItem, 0), 1u);
    EXPECT_TRUE(s.h.session.renderWork().keptHits.empty());
}

TEST(StudioRenderPipeline, aKeptHitThatNeedsANegativeOffsetEndsAtZero) {
    const StudioAudio render = burstRender(1.0, 0.5);
    KeptHitSetup s(0.2, render);
    // The hit lies near 0.7 s and would have to go 0.6 s earlier, which puts the offset at 0.2 −
    // 0.6 = −0.4 s. It is held at 0, in the committed state as well.
    s.renderWithKeptHit(0.1);
    EXPECT_EQ(s.h.session.mix().layers[0].offset, 0);
    EXPECT_EQ(s.h.session.history().committed->mix().layers[0].offset, 0);
}

TEST(StudioRenderPipeline, aKeptHitWithinHalfAMillisecondIsConsumedWithoutAShift) {
    const StudioAudio render = burstRender(1.0, 0.5);
    KeptHitSetup s(0.2, render);
    const double hit = *s.h.session.layerHitTime(s.layer, *render);
    // A difference of 0.0004 s is below the half millisecond that counts as a move. The kept hit
    // is still used up, so it cannot act on a later render.
    s.renderWithKeptHit(hit + 0.0004);
    EXPECT_EQ(s.h.session.mix().layers[0].offset, 0.2);
    EXPECT_EQ(countFor(s.h, Kind::laneItem, 0), 0u);
    EXPECT_TRUE(s.h.session.renderWork().keptHits.empty());
}

TEST(StudioRenderPipeline, theHitOfTheStateBeforeAnEditIsKeptByTheNextRender) {
    const StudioAudio later = burstRender(1.0, 0.6);
    KeptHitSetup s(0.5, later);
    // Before the edit the layer at 0.5 s hit 0.3 s into its old render: at 0.8 s on the timeline.
    StudioRenderWork::HitSource before{s.layer, burstRender(1.0, 0.3), s.h.session.mix()};
    const double oldHit = *s.h.session.layerHitTime(s.layer, *before.render);
    // Measuring the old hit stored processed audio for this layer. It is cleared so that the new
    // render is not judged by the old one's samples.
    s.h.session.mutableRenderWork().processed.clear();
    s.h.session.mutableRenderWork().hitSources[s.layer.id] = before;
    s.h.session.scheduleLayerRenders(s.layer.id, false);
    // The source is used up when the render is scheduled: the old hit has to be fixed then, before
    // the new audio takes the place of the old.
    EXPECT_TRUE(s.h.session.renderWork().hitSources.empty());
    s.h.queue.runPending();
    finishOne(s.h);
    const StudioLayer moved = s.h.session.mix().layers[0];
    // The new burst comes 0.6 s into the render, so the layer has to start at 0.8 − 0.6 = 0.2 s to
    // keep its hit at 0.8 s.
    EXPECT_NEAR(moved.offset, 0.2, 0.0011);
    EXPECT_NEAR(*s.h.session.layerHitTime(moved, *later), oldHit, 0.0011);
}

TEST(StudioRenderPipeline, anUnselectedLayersRenderUpdatesOnlyItsLane) {
    SessionHarness h;
    openQuietly(h, {layerOf(0.2), layerOf(0.2, 1)});
    finishOne(h);
    EXPECT_EQ(countFor(h, Kind::lanePeaks, 0), 1u);
    EXPECT_EQ(h.count(Kind::canvasSamples), 1u); // the selected layer draws on the canvas
    h.changes.clear();
    finishOne(h);
    EXPECT_EQ(countFor(h, Kind::lanePeaks, 1), 1u);
    // The canvas shows the selected layer only, so a render of the other one must not redraw it.
    EXPECT_EQ(h.count(Kind::canvasSamples), 0u);
    EXPECT_EQ(h.session.renderWork().lanePeaks.at(h.session.mix().layers[1].id).size(), 120u);
}

TEST(StudioRenderPipeline, aRenderWithNoFramesLeavesEmptyWavesAndStillMixes) {
    SessionHarness h;
    openQuietly(h, {layerOf(0.2)});
    h.drain();
    const StudioLayer layer = h.session.mix().layers[0];
    auto empty = std::make_shared<StudioRenderer::Output>();
    h.session.mutableRenderWork().nextTakes[layer.id] = {layer.sound, empty};
    // A kept hit is set on purpose: audio without frames has no hit to line up with it, so it must
    // be dropped without moving the layer.
    h.session.mutableRenderWork().keptHits[layer.id] = 0.5;
    h.session.scheduleLayerRenders(layer.id, false);
    h.drain();
    EXPECT_TRUE(h.session.renderWork().lanePeaks.at(layer.id).empty());
    EXPECT_TRUE(h.session.renderWork().canvasSamples->empty());
    EXPECT_EQ(h.session.mix().layers[0].offset, 0); // no hit, no move
    EXPECT_TRUE(h.session.renderWork().keptHits.empty());
}

TEST(StudioRenderPipeline, theMixHitTargetMovesItsLayerAtMostThreeTimesAndIsDroppedWhenImpossible) {
    SessionHarness h;
    const StudioAudio render = burstRender(1.0, 0.4);
    openQuietly(h, {layerOf(1.0, 0.2)});
    const StudioLayer layer = h.session.mix().layers[0];
    h.session.mutableRenderWork().nextTakes[layer.id] = {layer.sound, render};
    h.session.scheduleLayerRenders(layer.id, false);
    h.drain();
    const double mixHit = *h.session.renderWork().mixHit;

    // The target is 1 s after the hit measured in the mix, so the layer at 0.2 s should end at 1.2
    // s. Each move needs another remix to measure the hit again, hence the bound on the requests
    // below.
    h.session.mutableRenderWork().mixHitTarget = StudioRenderWork::MixHitTarget{layer.id, mixHit + 1, 0};
    h.session.remixRequests.clear();
    h.session.scheduleRemix(false);
    h.drain();
    EXPECT_NEAR(h.session.mix().layers[0].offset, 1.2, 0.0011);
    EXPECT_NEAR(*h.session.renderWork().mixHit, mixHit + 1, 0.0011);
    EXPECT_LE(h.session.remixRequests.size(), 4u); // the request and at most three moves
    EXPECT_FALSE(h.session.renderWork().mixHitTarget);
    EXPECT_EQ(h.session.history().committed->mix().layers[0].offset, h.session.mix().layers[0].offset);

    // A target before the layer can start: dropped, nothing moves.
    const double offset = h.session.mix().layers[0].offset;
    // Moving the hit 5 s earlier would need an offset of 1.2 − 5 = −3.8 s. Unlike a kept hit,
    // which is held at 0, this target is given up and the layer stays where it is.
    h.session.mutableRenderWork().mixHitTarget =
        StudioRenderWork::MixHitTarget{layer.id, *h.session.renderWork().mixHit - 5, 0};
    h.session.scheduleRemix(false);
    h.drain();
    EXPECT_EQ(h.session.mix().layers[0].offset, offset);
    EXPECT_FALSE(h.session.renderWork().mixHitTarget);
}

TEST(StudioRenderPipeline, aWaitingCompIsPlacedOnlyForItsOwnSound) {
    SessionHarness h;
    StudioRenderWork& work = h.session.mutableRenderWork();
    // The waiting comp names a different sound, so opening and mixing this one must leave it
    // waiting.
    work.compForNext = StudioRenderWork::CompWaiting{compNamed("Other"), std::string("another-sound")};
    StudioMix mix = StudioDocument::newSoundMix();
    mix.layers = {layerOf(0.3)};
    h.session.openMix(mix, false);
    h.drain();
    // The mix has a hit, so the comp stays unplaced because of its sound and not for want of a
    // position.
    ASSERT_TRUE(work.mixHit);
    EXPECT_TRUE(h.session.placedComps.empty());
    EXPECT_EQ(work.compForNext->mixID, "another-sound");

    // Without an id the comp belongs to no sound yet; the next one opened claims it, and its remix
    // then places it.
    work.compForNext = StudioRenderWork::CompWaiting{compNamed("Main"), std::nullopt};
    h.session.openMix(h.session.mix(), false); // binds it to the sound opened
    h.drain();
    ASSERT_EQ(h.session.placedComps.size(), 1u);
    EXPECT_EQ(h.session.placedComps[0].name, "Main");
    EXPECT_FALSE(work.compForNext);
    EXPECT_EQ(h.activity.notice()->message, "Placed on Main");
}

TEST(StudioRenderPipeline, aMovedLayerKeepsItsProcessedAudioAndASilentOneHasNoHit) {
    SessionHarness h;
    openQuietly(h, {layerOf(1.0, 0)});
    StudioLayer layer = h.session.mix().layers[0];
    const StudioAudio render = burstRender(1.0, 0.25);
    const double hit = *h.session.layerHitTime(layer, *render);
    // The layer starts at 0 s, so the hit above is also the hit within the audio. The pointer is
    // kept to show that moving the layer does not process the audio again.
    const auto cached = h.session.renderWork().processed.at(layer.id).output;
    for (const double offset : {0.5, 2.0, 7.25}) {
        layer.offset = offset;
        StudioMix moved = h.session.mix();
        moved.layers[0] = layer;
        h.session.replaceMix(moved);
        ASSERT_TRUE(h.session.cachedLayerHitTime(layer));
        // Only the offset is added to the cached position: a hit near 0.25 s in a layer moved to
        // 7.25 s falls near 7.5 s.
        EXPECT_NEAR(*h.session.cachedLayerHitTime(layer), hit + offset, 0.0011);
        EXPECT_EQ(h.session.renderWork().processed.at(layer.id).output, cached);
    }
    const StudioAudio silence = burstRender(1.0, 0.25, 0);
    // The cached audio still holds the burst, so it has to go before the silent render is
    // measured.
    h.session.mutableRenderWork().processed.clear();
    EXPECT_FALSE(h.session.layerHitTime(layer, *silence));
    EXPECT_FALSE(h.session.cachedLayerHitTime(layer));
}

TEST(StudioRenderPipeline, keepingThePeakInPlaceMovesTheLayerByTheShareBeforeItsPeak) {
    struct Case {
        double repeats, peak, clipIn, length, newLength, offset, expected;
    };
    // The shift is (peak − clip start) × (old − new length): (0.3 − 0.1) × (3 − 1) = 0.4 takes 1 s
    // to 1.4 s. With seven repeats the first peak lies at 0.7 / 7 = 0.1 of the sound, so 1 s less
    // length shifts by 0.1 s. In the third case 0.2 − 0.6 is negative and held at 0.
    const std::vector<Case> cases = {
        {0, 0.3, 0.1, 3, 1, 1, 1.4},      // shortened: the peak would come earlier, the layer goes later
        {0.5, 0.7, 0, 2, 1, 0, 0.1},      // 11 × 0.5 rounds to 6: seven repeats
        {0, 0.3, 0, 1, 3, 0.2, 0},        // never before 0
        {0, 0.2, 0.3, 2, 1, 1, 1},        // the peak lies before the clip: nothing
    };
    for (const Case& c : cases) {
        SessionHarness h;
        StudioLayer layer = layerOf(c.length, c.offset);
        layer.sound.repeats = c.repeats;
        StudioKey peak;
        peak.t = c.peak;
        peak.v = 1;
        // A single loudness key makes the peak's place unambiguous.
        layer.sound.loudKeys = {peak};
        layer.clipIn = c.clipIn;
        openQuietly(h, {layer});
        h.session.keepPeakInPlace(c.newLength);
        EXPECT_NEAR(h.session.mix().layers[0].offset, c.expected, 1e-12) << c.repeats << " " << c.peak;
        // The move belongs to the length change that goes with it, so it must not add an undo
        // step.
        EXPECT_FALSE(h.session.canUndo());
    }
}

TEST(StudioRenderPipeline, theQuickRenderRunsOnlyForShortSoundsAndOneAtATime) {
    SessionHarness h;
    h.session.realQuickRender = true;
    openQuietly(h, {layerOf(4.0)});
    h.drain();
    StudioSound sound = h.session.mix().layers[0].sound;
    sound.tone = 0.2;
    h.session.updateSelectedLayer(sound, false, false);
    EXPECT_FALSE(h.session.renderWork().scrubTask); // a 4 s sound is not rendered on every change

    sound.length = 2;
    h.session.updateSelectedLayer(sound, false, false);
    ASSERT_TRUE(h.session.renderWork().scrubTask);
    // A copy is kept because the session lets go of its own job once the result has been applied.
    const Job<void> running = *h.session.renderWork().scrubTask;
    sound.tone = 0.4;
    // A change during a running quick render must not start a second one. Otherwise a dragged
    // control would queue a render for each of its steps.
    h.session.updateSelectedLayer(sound, false, false);
    EXPECT_TRUE(h.session.renderWork().scrubTask->isValid());
    h.queue.runPending();
    EXPECT_EQ(h.background.runPending(), 1u); // one render only

    const std::string id = h.session.mix().layers[0].id;
    h.session.remixRequests.clear();
    h.changes.clear();
    h.queue.runPending();
    EXPECT_FALSE(h.session.renderWork().scrubTask);
    // The processed audio was made from the older render, so it is thrown away when the quick
    // render replaces that.
    EXPECT_FALSE(h.session.renderWork().processed.contains(id));
    EXPECT_EQ(h.count(Kind::canvasSamples), 1u);
    EXPECT_EQ(h.session.remixRequests, std::vector<bool>{true}); // not playing: play the change
    EXPECT_TRUE(running.isDone());
}

// ---- The finished mix

// A one-layer sound with a render in place and its remix applied.
void mixedSound(SessionHarness& h, StudioAudio render, std::optional<double> target) {
    // The layer's length is taken from the render's frame count, so that the planted audio and the
    // sound agree. The level of 1 below leaves its samples unscaled in the mix.
    StudioLayer layer = layerOf(static_cast<double>(render->left.size()) / kRate);
    layer.level = 1;
    StudioMix mix = StudioDocument::newSoundMix();
    mix.layers = {layer};
    mix.loudness = target;
    h.session.openMix(mix, false);
    // Opening has already scheduled the layer's own render. The planted take is put in afterwards
    // and scheduled again, so that it replaces that one as the newest.
    h.session.mutableRenderWork().nextTakes[layer.id] = {layer.sound, std::move(render)};
    h.session.scheduleLayerRenders(layer.id, false);
    h.drain();
}

TEST(StudioFinishedMix, theMixedSoundIsGivenAsItIsWhileNothingPendsAndMadeFreshOtherwise) {
    SessionHarness h;
    mixedSound(h, sineRender(48000, 0.3), -14.0);
    const StudioAudio mixed = h.session.renderWork().mixed;
    ASSERT_TRUE(mixed);
    // Compares pointers: while nothing is pending the stored mix is handed out as it is, without
    // mixing again.
    EXPECT_EQ(h.session.finishedMix(), mixed);

    h.session.scheduleRemix(false); // a remix runs: a fresh mix, not the older one
    const StudioAudio fresh = h.session.finishedMix();
    // With a remix scheduled the stored mix may be out of date, so a new one is made. Nothing was
    // changed here, which is why its samples are still equal.
    EXPECT_NE(fresh, mixed);
    EXPECT_EQ(fresh->left, mixed->left);
}

TEST(StudioFinishedMix, aLoudnessTargetRaisesTheMixAndLimitsItsPeaks) {
    // A sine measured at −20 LUFS, and the same with clicks that the raise pushes past −1 dBFS.
    StudioAudio sine = sineRender(96000, 0.2, 997);
    const double measured = measureLoudness(sine->left, sine->right);
    // The first sine serves only for measuring. Its amplitude is then scaled by the distance to
    // −20, so a sine that measured −23 would be raised by 3 dB.
    sine = sineRender(96000, 0.2 * std::pow(10.0, (-20 - measured) / 20), 997);
    auto clicks = std::make_shared<StudioRenderer::Output>(*sine);
    // A target of −14 from −20 doubles the samples, which would take a click of 0.85 to 1.7, far
    // past the ceiling of about 0.891.
    for (std::size_t i = 4800; i < clicks->left.size(); i += 9600) {
        clicks->left[i] = clicks->right[i] = 0.85f;
    }
    for (const StudioAudio& render : {sine, StudioAudio(clicks)}) {
        SessionHarness h;
        mixedSound(h, render, -14.0);
        // The scheduled remix makes finishedMix() compute a new mix, so the loudness step runs in
        // that call.
        h.session.scheduleRemix(false);
        const StudioAudio finished = h.session.finishedMix();
        SessionHarness plain;
        mixedSound(plain, render, std::nullopt);
        const StudioAudio sum = plain.session.finishedMix();
        double peak = 0;
        for (const float x : finished->left) {
            peak = std::max(peak, static_cast<double>(std::abs(x)));
        }
        EXPECT_LE(peak, 0.8912509381337456);
        if (render == sine) {
            // Nothing reaches the ceiling: exactly 6 dB more, sample for sample.
            EXPECT_NEAR(measureLoudness(sum->left, sum->right), -20, 0.05);
            // The gain is rounded to a float before use, so that multiplying gives exactly the
            // same samples as the mix and the comparison below can ask for equality.
            const float gain = static_cast<float>(std::pow(10.0, (-14 - measureLoudness(sum->left, sum->right)) / 20));
            EXPECT_NEAR(gain, 2.0, 0.02);
            for (std::size_t i = 0; i < sum->left.size(); i += 997) {
                ASSERT_EQ(finished->left[i], sum->left[i] * gain);
            }
            EXPECT_NEAR(measureLoudness(finished->left, finished->right), -14, 0.05);
        } else {
            // The clicks are held at the ceiling; the rest is raised.
            EXPECT_GT(measureLoudness(finished->left, finished->right), measureLoudness(sum->left, sum->right) + 2);
            EXPECT_GT(peak, 0.85);
        }
    }
}

// An amplitude of 0.00005 is about −86 dB. Raising it to −14 would only bring up noise, so the
// samples must equal those of the same sound without a target.
TEST(StudioFinishedMix, nearSilenceIsLeftAloneAndWildTargetsStayWithinTheCeiling) {
    SessionHarness quiet;
    mixedSound(quiet, sineRender(48000, 0.00005), -14.0);
    quiet.session.scheduleRemix(false);
    const StudioAudio untouched = quiet.session.finishedMix();
    SessionHarness plain;
    mixedSound(plain, sineRender(48000, 0.00005), std::nullopt);
    EXPECT_EQ(untouched->left, plain.session.finishedMix()->left);

    // A target of 1000 would call for a gain of around 10 to the power of 50, more than a float
    // can hold. The samples have to stay finite and under the ceiling all the same.
    for (const double target : {1000.0, -1000.0}) {
        SessionHarness h;
        mixedSound(h, sineRender(48000, 0.3), target);
        h.session.scheduleRemix(false);
        const StudioAudio finished = h.session.finishedMix();
        for (const float x : finished->left) {
            ASSERT_TRUE(std::isfinite(x));
            ASSERT_LE(std::abs(x), 0.8912509381337456);
        }
    }
}

TEST(StudioFinishedMix, theBackgroundFormGivesTheSameSamples) {
    SessionHarness h;
    StudioMix mix = StudioDocument::newSoundMix();
    mix.layers = {layerOf(0.5), layerOf(0.3, 0.2)};
    mix.layers[1].muted = false;
    mix.layers[1].level = 0.5;
    mix.loudness = -16;
    h.session.openMix(mix, false);
    h.queue.runPending();
    finishOne(h); // one layer rendered, the other still rendering: both forms render it on the spot

    const StudioAudio now = h.session.finishedMix();
    auto job = spawn(h.queue, h.session.awaitFinishedMix());
    h.queue.runPending();
    // The background holds the other render, then the finished mix.
    while (!job.isDone()) {
        h.background.runPending();
        h.queue.runPending();
    }
    const StudioAudio later = job.result();
    // The samples must be identical and not just close, so both forms have to add the same layers
    // with the same gain.
    EXPECT_EQ(now->left, later->left);
    EXPECT_EQ(now->right, later->right);
}

TEST(StudioFinishedMix, allLayersMutedGiveNoMixedSoundAndASilentFinishedOne) {
    SessionHarness h;
    StudioMix mix = StudioDocument::newSoundMix();
    mix.layers = {layerOf(0.3), layerOf(0.3)};
    mix.layers[0].muted = mix.layers[1].muted = true;
    mix.loudness = -14;
    h.session.openMix(mix, false);
    h.drain();
    // With nothing audible there is no mix to play, and no change is published for one. A finished
    // mix is still delivered, and the loudness target must not turn its silence into anything
    // else.
    EXPECT_FALSE(h.session.renderWork().mixed);
    EXPECT_EQ(h.count(Kind::mixed), 0u);
    const StudioAudio finished = h.session.finishedMix();
    EXPECT_TRUE(std::all_of(finished->left.begin(), finished->left.end(), [](float x) { return x == 0; }));
}

// ---- Bad input

TEST(StudioRenderPipeline, editsDuringTwoHundredFiftySixRendersEndInOneCurrentMix) {
    SessionHarness h;
    std::vector<StudioLayer> layers;
    for (int i = 0; i < 256; ++i) {
        layers.push_back(layerOf(0.02, i * 0.01));
    }
    openQuietly(h, layers);
    for (int i = 0; i < 64; ++i) {
        h.background.runNext();
        // One step in eight edits, mutes and asks for a remix: 8 times in 64 steps. The edited
        // layers are 0 to 168 and the muted ones 255 down to 199, so the two sets never meet.
        if (i % 8 == 0) {
            editSound(h, static_cast<std::size_t>(i) * 3, 0.1 + i * 0.01);
            StudioMix muted = h.session.mix();
            muted.layers[255 - static_cast<std::size_t>(i)].muted = true;
            h.session.commitMix(muted);
            h.session.scheduleRemix(false);
        }
        h.queue.runPending();
    }
    h.drain();
    const StudioRenderWork& work = h.session.renderWork();
    EXPECT_TRUE(work.renderTasks.empty());
    EXPECT_FALSE(work.remixTask);
    // Muted layers keep their renders as well, so the count stays at 256.
    EXPECT_EQ(work.renders.size(), 256u);
    for (const StudioLayer& layer : h.session.mix().layers) {
        EXPECT_EQ(work.renders.at(layer.id)->left, StudioRenderer::render(layer.sound).left);
    }
    // The last mix applied is of the current state.
    const auto current = mixDownStudioMix(h.session.mix(), work.renders, {});
    EXPECT_EQ(work.mixed->left, current.mix->left);
}

TEST(StudioRenderPipeline, aSessionDestroyedMidTaskAppliesNothing) {
    SessionServices services;
    std::vector<StudioChange> changes;
    // The observer's owner outlives the session, so silence afterwards is due to the session being
    // gone and not to an observer that has expired.
    auto owner = std::make_shared<int>(0);
    {
        auto session = std::make_unique<RecordingStudioSession>(services.services());
        session->observe(owner, [&](const StudioChange& change) { changes.push_back(change); });
        session->realQuickRender = true;
        StudioMix mix = StudioDocument::newSoundMix();
        mix.layers = {layerOf(0.2), layerOf(0.2)};
        session->openMix(mix, false);
        // A remix, a quick render and a finished mix are started on top of the layer renders, so
        // that different kinds of work are under way when the session goes.
        session->scheduleRemix(true);
        session->startQuickRender();
        auto finished = spawn(services.queue, session->awaitFinishedMix());
        services.queue.runPending();
        // One piece of work is completed and applied; what remains is left at whatever stage it
        // has reached.
        services.background.runNext();
        services.queue.runPending();
        changes.clear();
    }
    // The queues belong to the services and outlive the session, so its remaining work does run
    // here and has to notice that there is no session left to apply to.
    services.drain();
    EXPECT_TRUE(changes.empty());
}

} // namespace
} // namespace zav
