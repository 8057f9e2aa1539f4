/*
 * Drives one studio session through its layer operations and checks what each leaves behind. A
 * harness builds a sound from a list of names, lets it render, stops playback and empties the
 * recorded changes, commits and requests, so a test counts only what its own calls cause. A
 * scripted host stands in for the prompts, the sound pickers and the access to the library folder.
 * Tests then compare the mix, the selection and the undo steps with the expected result. The last
 * two leave layers behind and check the folded inspector sections and the noise removal helpers on
 * a bare layer.
 */
#include "StudioSessionTestSupport.h"

#include "TestSounds.h"
#include "composition/model/StudioKind.h"
#include "composition/model/StudioLimits.h"
#include "studio/session/StudioLayerActions.h"

#include <gtest/gtest.h>

#include <deque>
#include <set>
#include <sndfile.h>

namespace zav {
namespace {

using namespace studio_session_test;
using Kind = StudioChange::Kind;
using Notices = std::vector<std::pair<std::string, bool>>;

// Answers the prompts and pickers from a script and keeps what it was asked.
class ScriptedLayerHost final : public StudioLayerHost {
public:
    std::optional<std::string> promptForText(const std::string& title, const std::string& preset,
                                             const std::string& informative) override {
        // The question is kept before the answer is given, so a cancelled prompt is recorded too.
        // The answer is not used up: the same text comes back on later calls until a test changes
        // it.
        prompts.push_back({title, preset, informative});
        return answer;
    }
    std::optional<LibraryPick> pickLibrarySound(const std::string& title, const std::string& search) override {
        pickers.emplace_back(title, search);
        return pick;
    }
    // Without a root this returns an empty scope, which plays the part of refused access. With
    // one, the scope is built on the access member, whose stoppedCount() lets a test see that the
    // session let go of the folder.
    FolderAccessScope accessSourceRoot() override {
        ++accesses;
        return root ? FolderAccessScope(access, *root) : FolderAccessScope();
    }

    struct Prompt {
        std::string title, preset, informative;
    };

    // An answer or pick left unset means the user cancelled, which is how a fresh host behaves.
    std::optional<std::string> answer;
    std::optional<LibraryPick> pick;
    std::optional<std::filesystem::path> root;
    std::vector<Prompt> prompts;
    std::vector<std::pair<std::string, std::string>> pickers;
    int accesses = 0;
    FolderAccess access;
};

struct LayersHarness : SessionHarness {
    // The host member has its initializer below, and that runs before this body, so the session
    // receives a real host and shares it with the test.
    LayersHarness() { session.setLayerHost(host); }

    // Opens a sound of layers with these names (each 1 s long, at 0), selecting `selected`.
    void open(const std::vector<std::string>& names, std::size_t selected = 0) {
        // The layers a new sound may start with are dropped, so the indexes in the mix match the
        // indexes in the given names.
        StudioMix mix = StudioDocument::newSoundMix();
        mix.layers.clear();
        for (const std::string& name : names) {
            StudioLayer layer = layerOf(1.0);
            layer.sound.name = name;
            mix.layers.push_back(layer);
        }
        session.openMix(mix, false);
        // Draining has to come before the playback check: a sound starts playing only once
        // rendered, so an earlier check could miss it and playback would begin in the middle of a
        // test.
        drain();
        if (session.transport().isPlaying()) { // opening plays once rendered
            session.togglePlayback();
        }
        // With no names there is no layer to index. Otherwise the selected index must be below the
        // number of names.
        if (!names.empty()) {
            session.selectLayer(session.mix().layers[selected].id);
        }
        // Emptied last, so that opening, stopping and selecting leave no trace in the counts. The
        // activity log is not emptied here.
        changes.clear();
        session.commits.clear();
        session.remixRequests.clear();
        session.renderRequests.clear();
    }
    // Layer i is named "L" plus i, so L7 sits at index 7, and the first layer is selected.
    void openCount(std::size_t count) {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < count; ++i) {
            names.push_back("L" + std::to_string(i));
        }
        open(names);
    }
    std::vector<std::string> names() const {
        std::vector<std::string> result;
        for (const auto& layer : session.mix().layers) {
            result.push_back(layer.sound.name);
        }
        return result;
    }
    // Returns a copy, which stays valid when a later edit replaces the mix, and throws if the
    // index is out of range.
    std::string id(std::size_t index) const { return session.mix().layers.at(index).id; }

    std::shared_ptr<ScriptedLayerHost> host = std::make_shared<ScriptedLayerHost>();
};

// ---- Adding

TEST(StudioSessionLayers, aKindOnTwoHundredFiftyFiveLayersMakesTheLastSelectedColouredUndoableLayer) {
    LayersHarness h;
    // One layer short of the limit, so the first addition fits and the next must be refused.
    h.openCount(kStudioMaxLayers - 1);
    const std::string kindID = StudioKind::catalogue().front().id;

    h.session.addKindLayer(kindID);

    const StudioMix& mix = h.session.mix();
    ASSERT_EQ(mix.layers.size(), kStudioMaxLayers);
    const StudioLayer& added = mix.layers.back();
    EXPECT_EQ(added.sound.kind, kindID);
    EXPECT_EQ(added.level, 0.7);
    EXPECT_EQ(added.offset, 0);
    EXPECT_EQ(h.session.document().selected, kStudioMaxLayers - 1);
    EXPECT_EQ(h.session.selectedLayer()->id, added.id);
    EXPECT_TRUE(added.colour);
    EXPECT_EQ(h.session.commits.size(), 1u);
    ASSERT_EQ(h.session.renderRequests.size(), 1u);
    EXPECT_EQ(h.session.renderRequests[0], std::make_pair(added.id, true));
    EXPECT_EQ(h.count(Kind::laneAppeared), 1u);

    // The 257th: nothing changes, not the sound, the history nor the selection.
    const StudioMix full = mix;
    // Both ways of adding are tried on the full sound. The commit count staying at 1 shows that a
    // refused addition leaves no empty undo step.
    h.session.appendLayer(layerOf(1.0));
    h.session.addKindLayer(kindID);
    EXPECT_EQ(h.session.mix(), full);
    EXPECT_EQ(h.session.commits.size(), 1u);
    EXPECT_EQ(h.session.document().selected, kStudioMaxLayers - 1);

    h.session.undo();
    EXPECT_EQ(h.session.mix().layers.size(), kStudioMaxLayers - 1);
}

TEST(StudioSessionLayers, aNewLayerTakesThePalettesFirstColourNoOtherLayerHolds) {
    LayersHarness h;
    h.open({"A", "B", "C"});
    StudioMix recoloured = h.session.mix();
    // Colours 0, 2 and 3 are taken, so the first new layer fills the gap with 1. Then 0 to 3 are
    // all held and the second gets 4.
    recoloured.layers[0].colour = 0;
    recoloured.layers[1].colour = 2;
    recoloured.layers[2].colour = 3;
    h.session.replaceMix(recoloured);
    h.session.appendLayer(layerOf(1.0));
    EXPECT_EQ(h.session.mix().layers.back().colour, 1);
    h.session.appendLayer(layerOf(1.0));
    EXPECT_EQ(h.session.mix().layers.back().colour, 4);
}

TEST(StudioSessionLayers, aKindIdThatNamesNoKindAddsNothing) {
    LayersHarness h;
    h.openCount(1);
    h.session.addKindLayer("no-such-kind");
    h.session.addKindLayer("");
    EXPECT_EQ(h.session.mix().layers.size(), 1u);
    EXPECT_TRUE(h.session.commits.empty());
}

TEST(StudioSessionLayers, aLibrarySoundComesInWithItsFirstThirtySecondsAtLevelPointEightyFive) {
    LayersHarness h;
    h.openCount(1);
    const auto root = h.folder.path() / "library";
    std::filesystem::create_directories(root / "Rain");
    // The file runs 40 s, 1,920,000 frames at 48,000 per second, so it has to be cut to reach the
    // 30 s expected below.
    ASSERT_TRUE(test_sounds::writeSound(root / "Rain" / "long.wav", test_sounds::sine(2, 48000 * 40, 48000, 220, 0.5f),
                                        48000, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    h.host->root = root;
    // The pick names its file relative to the root. The session joins the two, and the added layer
    // keeps the full path as its source path.
    h.host->pick = StudioLayerHost::LibraryPick{"Rain/long.wav", "Long rain"};

    h.session.addLibraryLayer();

    ASSERT_EQ(h.host->pickers.size(), 1u);
    EXPECT_EQ(h.host->pickers[0], std::make_pair(std::string("Choose a sound"), std::string()));
    EXPECT_EQ(h.host->access.stoppedCount(), 1) << "the folder's access ends after the read";
    ASSERT_EQ(h.session.mix().layers.size(), 2u);
    const StudioLayer& added = h.session.mix().layers.back();
    EXPECT_EQ(added.sound.name, "Long rain");
    EXPECT_EQ(added.sound.kind, "recording");
    EXPECT_DOUBLE_EQ(added.sound.length, 30.0);
    EXPECT_EQ(added.level, 0.85);
    EXPECT_EQ(added.sourcePath, (root / "Rain" / "long.wav").string());
    ASSERT_TRUE(h.session.document().sources.contains(added.id));
    // 30 s at 48,000 per second makes 1,440,000 samples: the loaded source itself is shortened,
    // not just the length shown on the layer.
    EXPECT_EQ(h.session.document().sources.at(added.id).samples.size(), 48000u * 30u);

    // The voice entry uses the same picker with another title and a search already filled in. Only
    // what the picker was asked is checked here.
    h.session.addVoiceLayer();
    EXPECT_EQ(h.host->pickers[1], std::make_pair(std::string("Choose an AI voice"), std::string("Voice Designer")));
}

TEST(StudioSessionLayers, aLibrarySoundThatDoesNotReadPostsTheNoticeAndACancelAddsNothing) {
    LayersHarness h;
    h.openCount(1);
    const auto root = h.folder.path() / "library";
    std::filesystem::create_directories(root);
    test_sounds::writeBytes(root / "notes.wav", "not a sound");
    h.host->root = root;

    h.session.addLibraryLayer(); // cancelled
    EXPECT_TRUE(postedNotices(h.activity).empty());

    const Notices failed{{"That sound couldn't be opened in Studio: the file is missing or isn't a sound file.", true}};
    // Bytes that are no sound, a file that does not exist and a path that climbs above the root
    // all end in the same notice.
    for (const std::string rel : {"notes.wav", "missing.wav", "../outside.wav"}) {
        SCOPED_TRACE(rel);
        // The log keeps growing across the rounds, so its size is taken first and only the notices
        // posted after that point are compared.
        const std::size_t from = h.activity.log().size();
        h.host->pick = StudioLayerHost::LibraryPick{rel, "Name"};
        h.session.addLibraryLayer();
        EXPECT_EQ(postedNotices(h.activity, from), failed);
    }
    // No access to the folder: nothing, and nothing said.
    const std::size_t from = h.activity.log().size();
    // The pick from the last round is still set, so the silence here comes from the refused folder
    // and not from a cancelled picker.
    h.host->root.reset();
    h.session.addLibraryLayer();
    EXPECT_TRUE(postedNotices(h.activity, from).empty());
    EXPECT_EQ(h.session.mix().layers.size(), 1u);
    EXPECT_TRUE(h.session.commits.empty());
}

// ---- Removing and duplicating

TEST(StudioSessionLayers, removingALayerInFrontOfTheSelectionKeepsItsNumberAndSaysHowToUndo) {
    LayersHarness h;
    h.open({"A", "B", "C"}, 1);

    h.session.removeLayer(h.id(0));

    EXPECT_EQ(h.names(), (std::vector<std::string>{"B", "C"}));
    // The selection is an index. B was selected at 1, and with A gone index 1 holds C, so the
    // selection passes to the next layer.
    EXPECT_EQ(h.session.document().selected, 1u);
    EXPECT_EQ(h.session.selectedLayer()->sound.name, "C");
    EXPECT_EQ(postedNotices(h.activity), (Notices{{"Removed A. Undo (Ctrl+Z) brings it back.", false}}));
    EXPECT_EQ(h.session.commits.size(), 1u);
    EXPECT_EQ(h.session.remixRequests, std::vector<bool>{true});
    EXPECT_EQ(h.count(Kind::lanes), 1u);
}

TEST(StudioSessionLayers, aLayerRemovedByTheIdItHoldsItselfIsRemovedWhole) {
    LayersHarness h;
    h.open({"A", "B"});
    const std::string kept = h.id(1);
    // The id is the layer's own, which the removal's commit replaces with the rest of the mix.
    h.session.removeLayer(h.session.mix().layers.front().id);
    EXPECT_EQ(h.names(), (std::vector<std::string>{"B"}));
    EXPECT_EQ(h.id(0), kept);
    // Were the id read again after the commit, it could name another layer and the wrong render
    // would go. One render left, under B's id, shows that A's was the one dropped.
    EXPECT_EQ(h.session.renderWork().renders.size(), 1u);
    EXPECT_TRUE(h.session.renderWork().renders.contains(kept));
}

TEST(StudioSessionLayers, removingTheOnlyLayerLeavesAnEmptySoundThatUndoRestoresWithItsRender) {
    LayersHarness h;
    h.open({"Whoosh"});
    const std::string id = h.id(0);
    ASSERT_TRUE(h.session.renderWork().renders.contains(id));

    h.session.removeLayer(id);
    EXPECT_TRUE(h.session.mix().layers.empty());
    EXPECT_EQ(h.session.document().selected, 0u);
    EXPECT_FALSE(h.session.renderWork().canvasSamples);
    EXPECT_FALSE(h.session.renderWork().renders.contains(id));

    h.session.undo();
    // The removal dropped the render along with the layer, so pending work is run before the
    // render is looked for again.
    h.drain();
    ASSERT_EQ(h.session.mix().layers.size(), 1u);
    EXPECT_EQ(h.id(0), id);
    EXPECT_TRUE(h.session.renderWork().renders.contains(id));
}

TEST(StudioSessionLayers, removingThreeOfFiveWithTheFifthSelectedSelectsTheLastOneLeftInOneStep) {
    LayersHarness h;
    h.open({"A", "B", "C", "D", "E"}, 4);
    // D joins the extra selection while E stays the main one with its details open, so the removal
    // has all three kinds of state to tidy up.
    h.session.extendLayerSelection(h.id(3), false);
    h.session.toggleLayerDetails(h.id(4));

    // A, C and E go and the unknown id is passed over without spoiling the rest. Index 4 no longer
    // exists, so the selection falls back to index 1, the last layer left.
    h.session.removeLayers({h.id(0), h.id(2), h.id(4), "no-such-layer"});

    EXPECT_EQ(h.names(), (std::vector<std::string>{"B", "D"}));
    EXPECT_EQ(h.session.document().selected, 1u);
    // D is now the main selection, so it must leave the extra selection: a layer is not held in
    // both.
    EXPECT_TRUE(h.session.document().alsoSelected.empty());
    EXPECT_TRUE(h.session.layerEditing().openDetails.empty());
    // Three layers removed make one commit, so a single undo brings all five back. Unlike
    // removeLayer(), this posts no notice.
    EXPECT_EQ(h.session.commits.size(), 1u);
    EXPECT_EQ(h.session.remixRequests, std::vector<bool>{false});
    EXPECT_TRUE(postedNotices(h.activity).empty());
    h.session.undo();
    EXPECT_EQ(h.names(), (std::vector<std::string>{"A", "B", "C", "D", "E"}));
}

TEST(StudioSessionLayers, aRemovalConfirmedActsOnlyForTheFirstButtonAndTheSoundItWasAskedAbout) {
    LayersHarness h;
    h.open({"A", "B", "C"});
    const std::vector<std::string> ids{h.id(0), h.id(1)};
    const std::string mixID = h.session.mix().id;

    // Either a different button or a different sound is enough to stop the removal. The sound's id
    // matters because another one could be open by the time the answer arrives.
    h.session.confirmRemoveLayers(1001, mixID, ids);
    h.session.confirmRemoveLayers(1000, "another sound", ids);
    EXPECT_EQ(h.session.mix().layers.size(), 3u);

    h.session.confirmRemoveLayers(1000, mixID, ids);
    EXPECT_EQ(h.names(), std::vector<std::string>{"C"});
}

TEST(StudioSessionLayers, duplicatesFollowTheirLayersAndPlayAtOnceWithColoursOfTheirOwn) {
    LayersHarness h;
    h.open({"A", "B", "C"});
    // Kept before duplicating because the indexes move: C goes from 2 to 3, A's copy lands at 1
    // and C's copy at 4.
    const StudioAudio renderA = h.session.renderWork().renders.at(h.id(0));
    const StudioAudio renderC = h.session.renderWork().renders.at(h.id(2));
    const auto generation = h.session.renderWork().remixGeneration;
    h.session.renderRequests.clear();

    h.session.duplicateLayers({h.id(0), h.id(2)});

    EXPECT_EQ(h.names(), (std::vector<std::string>{"A", "A copy", "B", "C", "C copy"}));
    EXPECT_EQ(h.session.renderWork().renders.at(h.id(1)), renderA);
    EXPECT_EQ(h.session.renderWork().renders.at(h.id(4)), renderC);
    EXPECT_GE(h.session.renderWork().remixGeneration, generation + 2);
    EXPECT_TRUE(h.session.renderRequests.empty()) << "a copy plays its layer's render";
    std::set<std::int64_t> colours;
    for (const auto& layer : h.session.mix().layers) {
        ASSERT_TRUE(layer.colour);
        colours.insert(*layer.colour);
    }
    // A set drops repeats, so five entries for five layers mean that no copy shares a colour with
    // its original or any other layer.
    EXPECT_EQ(colours.size(), 5u);
    EXPECT_EQ(h.session.commits.size(), 1u);

    h.session.duplicateLayers({h.id(1)});
    EXPECT_EQ(h.names()[2], "A copy copy");
}

TEST(StudioSessionLayers, aDuplicateKeepsTheLoadedSourceOfARecordedLayer) {
    LayersHarness h;
    h.open({"Take"});
    // Sources are stored by layer id. The copy has an id of its own, so it needs its own entry
    // with the same samples and rate.
    h.session.mutableDocument().sources[h.id(0)] = StudioSource{{0.5f, -0.5f}, 44100};
    h.session.duplicateLayers({h.id(0)});
    ASSERT_EQ(h.session.mix().layers.size(), 2u);
    EXPECT_EQ(h.session.document().sources.at(h.id(1)), (StudioSource{{0.5f, -0.5f}, 44100}));
}

TEST(StudioSessionLayers, atTwoHundredFiftyFiveLayersOnlyTheLaterOfTwoIsDuplicated) {
    LayersHarness h;
    h.openCount(kStudioMaxLayers - 1);
    // Only one more layer fits, and of L3 and L7 the later wins. Its copy lands at index 8, right
    // behind L7, while L4 still at index 4 proves that L3 got none.
    h.session.duplicateLayers({h.id(3), h.id(7)});
    ASSERT_EQ(h.session.mix().layers.size(), kStudioMaxLayers);
    EXPECT_EQ(h.session.mix().layers[8].sound.name, "L7 copy");
    EXPECT_EQ(h.session.mix().layers[4].sound.name, "L4");

    // Full: nothing more, without a step.
    h.session.commits.clear();
    h.session.duplicateLayers({h.id(0)});
    EXPECT_EQ(h.session.mix().layers.size(), kStudioMaxLayers);
    EXPECT_TRUE(h.session.commits.empty());
}

// ---- Lane operations

TEST(StudioSessionLayers, shiftExtendsFromTheMainSelectionAndCtrlTogglesOthers) {
    LayersHarness h;
    h.openCount(6);
    h.session.selectLayer(h.id(1)); // layer 2

    h.session.extendLayerSelection(h.id(4), true); // Shift-click on layer 5
    // The main selection at index 1 is where the range starts, but it is not itself listed among
    // the extra ones.
    EXPECT_EQ(h.session.document().alsoSelected, (std::set<std::string>{h.id(2), h.id(3), h.id(4)}));

    h.session.extendLayerSelection(h.id(3), false); // Ctrl-click on layer 4
    EXPECT_EQ(h.session.document().alsoSelected, (std::set<std::string>{h.id(2), h.id(4)}));
    h.session.extendLayerSelection(h.id(1), false); // the main selection
    EXPECT_EQ(h.session.document().alsoSelected, (std::set<std::string>{h.id(2), h.id(4)}));
    h.session.extendLayerSelection(h.id(0), false);
    EXPECT_EQ(h.session.document().alsoSelected, (std::set<std::string>{h.id(0), h.id(2), h.id(4)}));

    // Shift backwards replaces the extra selection.
    h.session.extendLayerSelection(h.id(0), true);
    // The range now runs from index 1 back to 0, so 2 and 4 are dropped. Five calls were made and
    // four changed something, hence the count of 4 below.
    EXPECT_EQ(h.session.document().alsoSelected, std::set<std::string>{h.id(0)});
    EXPECT_EQ(h.count(Kind::alsoSelected), 4u) << "a Ctrl-click on the main selection changes nothing";
}

TEST(StudioSessionLayers, soloAgainClearsAndSoloWhileStoppedDoesNotPlay) {
    LayersHarness h;
    h.open({"A", "B"});
    h.session.toggleSolo(h.id(1));
    EXPECT_EQ(h.session.document().soloed, h.id(1));
    EXPECT_FALSE(h.session.transport().isPlaying());
    EXPECT_EQ(h.count(Kind::playback), 0u);
    // One layer can be soloed at a time: soloing another moves the solo over, and no clearing is
    // needed in between.
    h.session.toggleSolo(h.id(0));
    EXPECT_EQ(h.session.document().soloed, h.id(0));
    h.session.toggleSolo(h.id(0));
    EXPECT_FALSE(h.session.document().soloed);
    EXPECT_TRUE(h.session.commits.empty()) << "solo is no edit of the sound";
    EXPECT_FALSE(h.session.canUndo());
}

TEST(StudioSessionLayers, soloWhilePlayingRestartsPlaybackSoTheChangeIsHeard) {
    LayersHarness h;
    h.open({"A", "B"});
    h.session.startPlayback();
    ASSERT_TRUE(h.session.transport().isPlaying());
    // Starting playback may already have recorded changes of this kind, so the test compares with
    // the count at this point instead of a fixed number.
    const auto before = h.count(Kind::playback);
    h.session.toggleSolo(h.id(0));
    EXPECT_EQ(h.count(Kind::playback), before + 1);
    h.session.togglePlayback();
}

TEST(StudioSessionLayers, aLaneDragIsOneUndoStepHeardAfterTheRelease) {
    LayersHarness h;
    h.open({"A", "B"});
    const std::string id = h.id(1);
    // With the flag false the position moves in the mix at once, but nothing is committed or
    // remixed. The release, with true, does both once.
    for (const double offset : {0.5, 1.0, 1.5}) {
        h.session.setLayerOffset(id, false, offset);
    }
    EXPECT_TRUE(h.session.commits.empty());
    EXPECT_TRUE(h.session.remixRequests.empty());
    EXPECT_EQ(h.session.mix().layers[1].offset, 1.5);
    h.session.setLayerOffset(id, true, 2.0);
    EXPECT_EQ(h.session.commits.size(), 1u);
    EXPECT_EQ(h.session.remixRequests, std::vector<bool>{true});

    // Here the flag comes first, before the id, whereas setLayerOffset() takes it second. The
    // numbers are clip in, clip out and offset.
    h.session.setLayerSpan(false, id, 0.1, 0.9, 2.5);
    h.session.setLayerSpan(true, id, 0.2, 0.8, 3.0);
    EXPECT_EQ(h.session.commits.size(), 2u);
    const StudioLayer& trimmed = h.session.mix().layers[1];
    EXPECT_EQ(std::make_tuple(trimmed.clipIn, trimmed.clipOut, trimmed.offset), std::make_tuple(0.2, 0.8, 3.0));

    // The undo skips the 2.5 passed on the way and returns to 2.0, where the previous drag ended.
    // The next one returns to 0.0, before either drag.
    h.session.undo();
    EXPECT_EQ(h.session.mix().layers[1].offset, 2.0);
    h.session.undo();
    EXPECT_EQ(h.session.mix().layers[1].offset, 0.0);
}

TEST(StudioSessionLayers, renamingStoresTheTrimmedAnswerAndBlankOrCancelledKeepsTheName) {
    LayersHarness h;
    h.open({"Whoosh"});
    const std::string id = h.id(0);

    h.host->answer = "  Big whoosh \n";
    h.session.renameLayer(id);
    ASSERT_EQ(h.host->prompts.size(), 1u);
    EXPECT_EQ(h.host->prompts[0].title, "Rename layer");
    EXPECT_EQ(h.host->prompts[0].preset, "Whoosh");
    EXPECT_EQ(h.host->prompts[0].informative, "");
    EXPECT_EQ(h.names()[0], "Big whoosh");

    // The commit count checked after the loop is still 1, so a blank or cancelled answer adds no
    // undo step either.
    for (const std::optional<std::string>& answer : {std::optional<std::string>(" \t "), std::optional<std::string>()}) {
        h.host->answer = answer;
        h.session.renameLayer(id);
        EXPECT_EQ(h.names()[0], "Big whoosh");
    }
    EXPECT_EQ(h.session.commits.size(), 1u);

    // A very long name is stored whole, with no limit applied.
    const std::string longName(10'000, 'x');
    h.host->answer = longName;
    h.session.renameLayer(id);
    EXPECT_EQ(h.names()[0], longName);
}

TEST(StudioSessionLayers, muteAndPatternAreOneStepEachAndRemix) {
    LayersHarness h;
    h.open({"A"});
    h.session.toggleMute(h.id(0));
    EXPECT_TRUE(h.session.mix().layers[0].muted);
    h.session.setLayerPattern(h.id(0), std::vector<bool>(16, true));
    EXPECT_EQ(h.session.mix().layers[0].pattern->size(), 16u);
    // Passing no pattern clears the one set before, and that counts as an edit with its own undo
    // step and remix.
    h.session.setLayerPattern(h.id(0), std::nullopt);
    EXPECT_FALSE(h.session.mix().layers[0].pattern);
    EXPECT_EQ(h.session.commits.size(), 3u);
    EXPECT_EQ(h.session.remixRequests, (std::vector<bool>{true, true, true}));
}

TEST(StudioSessionLayers, detailsOpenSelectTheLayerAndAppear) {
    LayersHarness h;
    h.open({"A", "B"});
    h.session.toggleLayerDetails(h.id(1));
    EXPECT_TRUE(h.session.layerEditing().openDetails.contains(h.id(1)));
    EXPECT_EQ(h.session.document().selected, 1u);
    ASSERT_EQ(h.count(Kind::detailsAppeared), 1u);
    // Closing empties the open details without recording a second appearance, so the count stays
    // at 1.
    h.session.toggleLayerDetails(h.id(1));
    EXPECT_TRUE(h.session.layerEditing().openDetails.empty());
    EXPECT_EQ(h.count(Kind::detailsAppeared), 1u);
}

TEST(StudioSessionLayers, everyOperationOnAnUnknownIdChangesNothing) {
    LayersHarness h;
    h.open({"A", "B"});
    const StudioMix before = h.session.mix();
    // An answer is ready, so a rename that got as far as the prompt would go through. The empty
    // prompt list below shows that the id is checked before the user is asked.
    h.host->answer = "New";
    const std::string unknown = "5E0C64A4-0000-0000-0000-000000000000";
    h.session.removeLayer(unknown);
    h.session.removeLayers({unknown, "x"});
    h.session.duplicateLayers({unknown});
    h.session.renameLayer(unknown);
    h.session.toggleMute(unknown);
    h.session.toggleSolo(unknown);
    h.session.extendLayerSelection(unknown, true);
    h.session.toggleLayerDetails(unknown);
    h.session.setLayerSpan(true, unknown, 0, 1, 0);
    h.session.setLayerOffset(unknown, true, 1);
    h.session.setLayerPattern(unknown, std::vector<bool>(4));
    EXPECT_EQ(h.session.mix(), before);
    EXPECT_TRUE(h.session.commits.empty());
    EXPECT_TRUE(h.host->prompts.empty());
    EXPECT_TRUE(postedNotices(h.activity).empty());
    EXPECT_FALSE(h.session.document().soloed);
}

TEST(StudioSessionLayers, aDraggedPositionThatIsNotANumberIsIgnored) {
    LayersHarness h;
    h.open({"A"});
    const StudioMix before = h.session.mix();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    h.session.setLayerOffset(h.id(0), true, nan);
    h.session.setLayerSpan(true, h.id(0), nan, 1, 0);
    // Tried without the commit flag as well, because a drag still in progress also writes its
    // position into the mix.
    h.session.setLayerSpan(false, h.id(0), 0, std::numeric_limits<double>::infinity(), 0);
    EXPECT_EQ(h.session.mix(), before);
}

// ---- Inspector sections and Remove noise

TEST(StudioSessionLayers, foldedSectionsAreStoredSortedAndReadFromTheStoredChoice) {
    LayersHarness h;
    EXPECT_EQ(h.session.foldedSections(), std::set<std::string>{"Transitions"}) << "the default";

    LayersHarness stored;
    // A stored empty list means that nothing is folded. It differs from having no stored choice,
    // which gives the default above.
    stored.library.values[std::string(StudioChoices::kInspectorFoldedKey)] = nlohmann::json::array();
    // The return value tells whether the section is now folded. B is folded before A, yet the list
    // is stored as A, B.
    EXPECT_TRUE(stored.session.toggleInspectorSection("B"));
    EXPECT_TRUE(stored.session.toggleInspectorSection("A"));
    EXPECT_EQ(stored.library.values.at(std::string(StudioChoices::kInspectorFoldedKey)),
              nlohmann::json({"A", "B"}));
    EXPECT_FALSE(stored.session.toggleInspectorSection("A"));
    EXPECT_EQ(stored.library.values.at(std::string(StudioChoices::kInspectorFoldedKey)), nlohmann::json({"B"}));
}

TEST(StudioLayerActions, removeNoiseTurnsABypassedOneBackOnInsteadOfAddingASecond) {
    StudioLayer layer;
    layer.effects = {StudioEffect::make(StudioEffect::Kind::reverb)};
    // The toggle only switches an effect that is already there. Adding one is left to
    // appendDenoise().
    toggleDenoise(layer);
    EXPECT_EQ(layer.effects.size(), 1u) << "no Remove noise to switch";
    EXPECT_FALSE(hasDenoise(layer));

    appendDenoise(layer);
    ASSERT_EQ(layer.effects.size(), 2u);
    const StudioEffect& added = layer.effects.back();
    EXPECT_EQ(added.kind, StudioEffect::Kind::denoise);
    EXPECT_FALSE(added.bypassed);
    EXPECT_TRUE(added.values.empty());
    EXPECT_FALSE(added.path);
    EXPECT_NE(added.id, layer.effects.front().id);

    // A bypassed effect still counts for hasDenoise(), so it can be switched back on in place and
    // the layer stays at two effects.
    toggleDenoise(layer);
    EXPECT_TRUE(layer.effects.back().bypassed);
    EXPECT_TRUE(hasDenoise(layer));
    toggleDenoise(layer);
    EXPECT_FALSE(layer.effects.back().bypassed);
    EXPECT_EQ(layer.effects.size(), 2u);
}

} // namespace
} // namespace zav
