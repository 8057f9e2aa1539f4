/*
 * Checks how a session copies its selected layer onto marker times, then how it handles markers,
 * selection, the loudness target, clip edges and the timeline span. MarkerPlacing opens a mix,
 * plants a ready-made burst render for the first layer and asks the session where that burst hits,
 * so a test can expect each copy to start at the marker time minus the hit. The tests drive the
 * session directly and read back the mix, undo history, render work, notices and beeps. The
 * planted render has to go in after openMix and before the hit is measured.
 */
#include "StudioSessionTestSupport.h"

#include "composition/model/StudioKind.h"
#include "composition/model/StudioLimits.h"
#include "platform/NumberFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace zav {
namespace {

using namespace studio_session_test;

// A 1 s render, silent but for a short burst 0.3 s in: the layer's hit.
StudioAudio burstRender() {
    auto output = std::make_shared<StudioRenderer::Output>();
    output->left.assign(48000, 0.0f);
    // Frame 14400 at 48000 frames per second is 0.3 s, and 480 frames last 10 ms, so the burst is
    // over by 0.31 s.
    for (std::size_t i = 14400; i < 14400 + 480; ++i) {
        output->left[i] = static_cast<float>(0.8 * std::sin(2 * 3.14159265358979 * 440 * static_cast<double>(i) / 48000));
    }
    output->right = output->left;
    output->body = 48000;
    return output;
}

// A session whose selected layer "Boom" (1 s at 0 s, of `kind`) has the burst render; markers as given.
struct MarkerPlacing {
    explicit MarkerPlacing(std::string kind, std::vector<double> markers = {}, std::size_t extraLayers = 0) {
        // Set before the session does any work, because tests compare whole notice texts that
        // include counts.
        setFormattingLocale("en_US");
        StudioMix mix = soundOfLayers(1 + extraLayers, 1);
        StudioLayer& layer = mix.layers[0];
        // A kind the catalogue lacks, such as "no such kind", fails this lookup and keeps the
        // sound that soundOfLayers made.
        if (const auto known = StudioKind::lookup(kind)) {
            layer.sound = known->makeSound();
        }
        // Written after makeSound, which replaces the whole sound; in the other order the kind,
        // name and length would be lost. It also puts an unknown kind on the layer.
        layer.sound.kind = kind;
        layer.sound.name = "Boom";
        layer.sound.length = 1;
        mix.markers = std::move(markers);
        h.session.openMix(mix, false);
        // Renders are keyed by layer id, so the id is read back from the mix the session now
        // holds.
        h.session.mutableRenderWork().renders[h.session.mix().layers[0].id] = burstRender();
        layerID = h.session.mix().layers[0].id;
        // Each call returns the next number from 1 up, so two variations get different seeds and a
        // rerun gets the same ones.
        h.session.setVariationSeeds([n = std::uint64_t{0}]() mutable { return ++n; });
        // The result is dereferenced without a check, so the burst must stay loud enough to be
        // found as a hit.
        hit = *h.session.layerHitTime(h.session.mix().layers[0], *burstRender());
    }
    ~MarkerPlacing() { setFormattingLocale(""); }
    // Relies on copies being appended behind the original and the extra layers. Returns them by
    // value, so the list survives later changes to the mix.
    std::vector<StudioLayer> copies() const {
        const auto& layers = h.session.mix().layers;
        return {layers.begin() + static_cast<std::ptrdiff_t>(firstCopy()), layers.end()};
    }
    std::size_t firstCopy() const { return extra + 1; }

    SessionHarness h;
    std::string layerID;
    double hit = 0;
    // The constructor leaves this at 0; a test that passes extraLayers sets it too, or firstCopy()
    // would point at the extra layers.
    std::size_t extra = 0;
};

// Stands for a sound the app can generate, the case in which copies become variations.
std::string catalogueKindID() { return StudioKind::all().front().id; }

TEST(StudioSessionMarkerActions, aCopyStartsSoItsHitLandsOnTheMarkerAndMarkersTooEarlyOrAtTheHitAreSkipped) {
    MarkerPlacing p("recording");
    ASSERT_NEAR(p.hit, 0.3, 0.01) << "the burst is the hit";
    // With the hit at 0.3 s, a marker at 0.2 s would need a start of -0.1 s, and the one 5 ms
    // after the hit would lie almost on top of the original. Only 5 s remains, giving a start of
    // 4.7 s.
    p.h.session.putLayerOnTimes({0.2, 5, p.hit + 0.005});
    const std::vector<StudioLayer> copies = p.copies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_NEAR(copies[0].offset, 5 - p.hit, 1e-12);
    EXPECT_NEAR(copies[0].offset, 4.7, 0.01);
    EXPECT_EQ(copies[0].sound, p.h.session.mix().layers[0].sound);
    // One call is one undo step.
    EXPECT_EQ(p.h.session.history().history.size(), 1u);
    const auto notices = postedNotices(p.h.activity);
    ASSERT_FALSE(notices.empty());
    EXPECT_EQ(notices.back().first, "\u201c" "Boom\u201d on 1 marker");
    EXPECT_EQ(p.h.session.renderRequests.back().first, copies[0].id);
}

TEST(StudioSessionMarkerActions, recordingsAndLibrarySoundsReuseTheirAudioWhileCatalogueSoundsGetAVariationEach) {
    // An unknown kind takes the same path as recordings: there is nothing to generate a variation
    // from, so its audio is reused.
    for (const std::string& kind : {std::string("recording"), std::string("instrument"), std::string("no such kind")}) {
        MarkerPlacing p(kind);
        const StudioAudio render = p.h.session.renderWork().renders.at(p.layerID);
        // Gives the original source samples, so the test can see that each copy gets an entry of
        // its own under its id.
        p.h.session.mutableDocument().sources[p.layerID] = StudioSource{std::vector<float>(48000, 0.1f)};
        const std::int64_t generation = p.h.session.renderWork().remixGeneration;
        p.h.session.putLayerOnTimes({2, 3});
        const auto copies = p.copies();
        ASSERT_EQ(copies.size(), 2u) << kind;
        for (const StudioLayer& copy : copies) {
            // StudioAudio is a shared pointer here, so equality means the copy holds the very same
            // render and not one with equal samples.
            EXPECT_EQ(p.h.session.renderWork().renders.at(copy.id), render) << kind << ": heard at once";
            EXPECT_TRUE(p.h.session.document().sources.contains(copy.id));
            EXPECT_FALSE(p.h.session.renderWork().keptHits.contains(copy.id));
        }
        // The generation rises once per copy, hence 2 for the markers at 2 s and 3 s.
        EXPECT_EQ(p.h.session.renderWork().remixGeneration, generation + 2);
    }
    {
        // A file's layer (a source path) plays its own audio too, whatever its kind.
        MarkerPlacing p(catalogueKindID());
        StudioMix mix = p.h.session.mix();
        mix.layers[0].sourcePath = "/sounds/boom.wav";
        p.h.session.replaceMix(mix);
        p.h.session.putLayerOnTimes({2});
        ASSERT_EQ(p.copies().size(), 1u);
        EXPECT_EQ(p.copies()[0].sound, p.h.session.mix().layers[0].sound);
    }

    MarkerPlacing p(catalogueKindID());
    const StudioSound original = p.h.session.mix().layers[0].sound;
    p.h.session.putLayerOnTimes({2, 3});
    const auto copies = p.copies();
    ASSERT_EQ(copies.size(), 2u);
    // The sounds are compared as JSON text, so two entries in the set prove the copies differ from
    // each other as well as from the original.
    std::set<std::string> sounds;
    for (const StudioLayer& copy : copies) {
        EXPECT_NE(copy.sound, original) << "a fresh variation";
        EXPECT_EQ(copy.sound.name, "Boom");
        EXPECT_EQ(copy.sound.length, original.length);
        EXPECT_EQ(copy.sound.reverse, original.reverse);
        EXPECT_FALSE(p.h.session.renderWork().renders.contains(copy.id)) << "rendered anew";
        sounds.insert(copy.sound.toJson().dump());
    }
    EXPECT_EQ(sounds.size(), 2u) << "every copy slightly different";
    // The stored value is the marker's time in the mix, not the hit's place within the sound; a
    // variation's hit may fall elsewhere than the original's.
    EXPECT_DOUBLE_EQ(p.h.session.renderWork().keptHits.at(copies[0].id), 2) << "its render keeps its hit on 2 s";
    EXPECT_DOUBLE_EQ(p.h.session.renderWork().keptHits.at(copies[1].id), 3);
}

TEST(StudioSessionMarkerActions, atTheLayerCapTheNoticeCountsMarkersLeftWithoutACopy) {
    // One layer plus 253 extras leaves room for two more below the cap of 256.
    MarkerPlacing p("recording", {}, 253); // 254 layers
    p.extra = 253;
    // The marker at the hit is skipped and counts neither way. Of the other five, two get copies
    // and three are left, which are the numbers in the notice.
    p.h.session.putLayerOnTimes({1, 2, 3, 4, 5, p.hit});
    EXPECT_EQ(p.h.session.mix().layers.size(), kStudioMaxLayers);
    const auto notices = postedNotices(p.h.activity);
    ASSERT_FALSE(notices.empty());
    EXPECT_EQ(notices.back().first,
              "\u201c" "Boom\u201d on 2 markers. A sound holds 256 layers: 3 markers left without one.");

    // Full: the beep and nothing else.
    const std::size_t beeps = p.h.count(StudioChange::Kind::beep);
    p.h.session.putLayerOnTimes({7});
    EXPECT_EQ(p.h.count(StudioChange::Kind::beep), beeps + 1);
    // Still the single step from the first call: a refused placement adds nothing to undo.
    EXPECT_EQ(p.h.session.history().history.size(), 1u);
}

TEST(StudioSessionMarkerActions, withoutARenderAHitOrAKeptTimeTheBeepSoundsAndNothingChanges) {
    MarkerPlacing p("recording");
    // Each of the three calls lacks something different: a usable time, any time at all, then a
    // render. That makes the three beeps.
    p.h.session.putLayerOnTimes({0.1, p.hit});
    p.h.session.putLayerOnTimes({});
    p.h.session.mutableRenderWork().renders.clear();
    p.h.session.putLayerOnTimes({4});
    EXPECT_EQ(p.h.count(StudioChange::Kind::beep), 3u);
    EXPECT_EQ(p.h.session.mix().layers.size(), 1u);
    EXPECT_TRUE(p.h.session.history().history.empty());
}

TEST(StudioSessionMarkerActions, everyMarkerAndOneMarkerPlaceCopiesThroughTheSameRule) {
    MarkerPlacing p("recording", {2, 4, 6});
    p.h.session.putLayerOnMarker(4);
    EXPECT_EQ(p.copies().size(), 1u);
    // Adds a copy on 2, 4 and 6 although 4 already has one, so the total is 1 + 3 = 4: earlier
    // copies are not looked for.
    p.h.session.putLayerOnEveryMarker();
    EXPECT_EQ(p.copies().size(), 4u);
}

TEST(StudioSessionMarkerActions, aMarkerAddedTwiceIsHeldTwiceAndOneRemovalTakesBoth) {
    SessionHarness h;
    h.session.openMix(soundOfLayers(1, 1), false);
    h.session.addMarkerAt(2);
    h.session.addMarkerAt(2);
    h.session.addMarkerAt(1);
    // The marker at 1 s was added last yet comes first: the list is kept in time order and
    // duplicates stay.
    EXPECT_EQ(h.session.mix().markers, (std::vector<double>{1, 2, 2}));
    h.session.removeMarkerAt(2);
    EXPECT_EQ(h.session.mix().markers, (std::vector<double>{1}));
    // Three additions and one removal; the removal is one step although it takes two markers.
    EXPECT_EQ(h.session.history().history.size(), 4u);
}

TEST(StudioSessionMarkerActions, selectingAllWithNoneSelectedSelectsTheFirstAndMarksTheRest) {
    SessionHarness h;
    h.session.openMix(soundOfLayers(3, 1), false);
    h.session.selectNoLayer();
    h.session.selectAllLayers();
    const auto& layers = h.session.mix().layers;
    EXPECT_EQ(h.session.selectedLayer()->id, layers[0].id);
    // The main selection is not repeated in alsoSelected.
    EXPECT_EQ(h.session.document().alsoSelected, (std::set<std::string>{layers[1].id, layers[2].id}));
}

TEST(StudioSessionMarkerActions, theLoudnessTargetIsStoredAsGivenAsOneStepAndASoundWithoutLayersKeepsIt) {
    SessionHarness h;
    h.session.openMix(soundOfLayers(1, 1), false);
    h.session.setLoudnessTarget(-14);
    h.session.setLoudnessTarget(-14);
    EXPECT_EQ(h.session.mix().loudness, -14);
    // The second, equal target is committed too but leaves the history at one step, so the two
    // counts differ.
    EXPECT_EQ(h.session.commits.size(), 2u) << "committed as given, also when unchanged";
    EXPECT_EQ(h.session.history().history.size(), 1u);
    EXPECT_EQ(h.session.remixRequests.back(), true);
    h.session.setLoudnessTarget(std::nullopt);
    EXPECT_FALSE(h.session.mix().loudness);

    SessionHarness empty;
    StudioMix none = StudioDocument::newSoundMix();
    none.layers.clear();
    none.loudness = -16;
    empty.session.openMix(none, false);
    // Without layers the call is ignored and the target stays at -16.
    empty.session.setLoudnessTarget(-23);
    EXPECT_EQ(empty.session.mix().loudness, -16);
}

TEST(StudioSessionMarkerActions, clipEdgesAtATimeMoveThePlayheadFirstAndAddingALayerAtATimeAsksForTheMenu) {
    SessionHarness h;
    StudioMix mix = soundOfLayers(1, 2);
    mix.layers[0].offset = 1;
    h.session.openMix(mix, false);
    h.session.setClipAtTime(1.5, true);
    EXPECT_DOUBLE_EQ(h.session.document().cue, 1.5);
    // The layer runs from 1 s to 3 s, so the playhead at 1.5 s is 0.5 s into 2 s. Clip edges are
    // fractions of the length: 0.25.
    EXPECT_NEAR(h.session.mix().layers[0].clipIn, 0.25, 1e-9);
    h.session.addLayerAt(2.5);
    EXPECT_DOUBLE_EQ(h.session.document().cue, 2.5);
    EXPECT_EQ(h.count(StudioChange::Kind::addLayerMenu), 1u);
    h.session.setTimelineSpan(0.2, 0.4);
    h.session.zoomTimelineToFit();
    // The span is held as fractions too, so 0 to 1 shows the whole timeline.
    EXPECT_EQ(h.session.document().timelineSpan, (StudioTimelineSpan{0, 1}));
}

} // namespace
} // namespace zav
