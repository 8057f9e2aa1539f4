#include "StudioSessionTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// Undo AI Changes as the person hears it: the sound played and exported after it is the sound before the
// AI's change, sample for sample, and the sound the AI changed keeps its way back.
namespace zav {
namespace {

using namespace studio_session_test;

// Two layers that sound different enough for each change below to be heard.
StudioMix twoLayerSound() {
    StudioMix mix = soundOfLayers(2, 0.6);
    mix.layers[0].sound.character = StudioSound::Character::bright;
    mix.layers[1].sound.character = StudioSound::Character::noisy;
    mix.layers[1].offset = 0.2;
    return mix;
}

// The finished sound once every render and the remix have landed: what the person hears and exports.
std::vector<float> heard(SessionHarness& h) {
    h.drain();
    EXPECT_TRUE(h.session.renderWork().renderTasks.empty());
    const StudioAudio mixed = h.session.finishedMix();
    if (!mixed) {
        return {};
    }
    std::vector<float> samples = mixed->left;
    samples.insert(samples.end(), mixed->right.begin(), mixed->right.end());
    return samples;
}

// A change of the AI's: the checkpoint first, as the bridge takes it, then one committed step.
void aiChanges(SessionHarness& h, const std::function<void(StudioMix&)>& change) {
    h.session.ensureAICheckpoint();
    StudioMix changed = h.session.mix();
    change(changed);
    h.session.commitMix(changed);
    for (const StudioLayer& layer : changed.layers) {
        h.session.scheduleLayerRenders(layer.id, false);
    }
}

TEST(StudioSessionAICheckpointSound, revertGivesBackTheRenderOfEveryLayerTheAIChangedAsUndoDoes) {
    struct Case {
        const char* name;
        std::function<void(SessionHarness&)> change;
    };
    const auto onFirstSound = [](std::function<void(StudioSound&)> edit) {
        return [edit](SessionHarness& h) { aiChanges(h, [&](StudioMix& mix) { edit(mix.layers[0].sound); }); };
    };
    const std::vector<Case> cases = {
        {"reverse", onFirstSound([](StudioSound& sound) { sound.reverse = true; })},
        {"tone", onFirstSound([](StudioSound& sound) { sound.tone = 0.95; })},
        {"length", onFirstSound([](StudioSound& sound) { sound.length = 1.4; })},
        {"another take", [](SessionHarness& h) {
             aiChanges(h, [](StudioMix& mix) { mix.layers[1].sound.seed = 77; });
         }},
        {"both layers", [](SessionHarness& h) {
             aiChanges(h, [](StudioMix& mix) {
                 mix.layers[0].sound.reverse = true;
                 mix.layers[1].sound.length = 0.3;
             });
         }},
        {"a layer taken out", [](SessionHarness& h) {
             h.session.ensureAICheckpoint();
             const std::string id = h.session.mix().layers[1].id; // a copy: removing it ends the layer
             h.session.removeLayer(id);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SessionHarness h;
        h.session.openMix(twoLayerSound(), false);
        const StudioMix before = h.session.mix();
        const std::vector<float> first = heard(h);
        ASSERT_FALSE(first.empty());

        c.change(h);
        const std::vector<float> changed = heard(h);
        ASSERT_NE(changed, first) << "the AI's change is heard";

        ASSERT_TRUE(h.session.revertAIChanges());
        EXPECT_EQ(h.session.mix(), before);
        EXPECT_EQ(heard(h), first) << "Undo AI Changes plays the sound before the AI's change";
        EXPECT_EQ(h.session.renderWork().renders.size(), before.layers.size());

        // The person's own Undo and Redo of that step hear the same two sounds.
        h.session.undo();
        EXPECT_EQ(heard(h), changed);
        h.session.redo();
        EXPECT_EQ(heard(h), first);
    }
}

// The checkpoint belongs to one sound: it comes back with that sound opened again unchanged, until the
// AI changes another sound, whose checkpoint then is the only one.
TEST(StudioSessionAICheckpointSound, theCheckpointBelongsToOneSoundUntilTheAIChangesAnother) {
    SessionHarness h;
    h.session.openMix(twoLayerSound(), false);
    const StudioMix a = h.session.mix(); // its layers coloured as opened
    const std::vector<float> aHeard = heard(h);
    aiChanges(h, [](StudioMix& mix) { mix.layers[0].sound.reverse = true; });
    const StudioMix aChanged = h.session.mix();

    // Another sound opened and left without the AI: back on A, unchanged since, its checkpoint is back.
    h.session.openMix(soundOfLayers(1, 0.4), false);
    EXPECT_FALSE(h.session.aiChangedSound());
    h.session.openMix(aChanged, false);
    EXPECT_TRUE(h.session.aiChangedSound());
    ASSERT_TRUE(h.session.revertAIChanges());
    EXPECT_EQ(h.session.mix().layers, a.layers);
    EXPECT_EQ(heard(h), aHeard);

    // The AI changes A, then B: B's checkpoint replaces A's, even once B is back as it was.
    h.session.openMix(aChanged, false);
    aiChanges(h, [](StudioMix& mix) { mix.layers[1].sound.seed = 77; });
    const StudioMix aChangedAgain = h.session.mix();
    h.session.openMix(soundOfLayers(1, 0.4), false);
    const StudioMix b = h.session.mix();
    aiChanges(h, [](StudioMix& mix) { mix.tempo = 90; });
    const StudioMix bChanged = h.session.mix();
    h.session.undo();
    ASSERT_EQ(h.session.mix().tempo, b.tempo);
    h.session.openMix(aChangedAgain, false);
    EXPECT_FALSE(h.session.aiChangedSound()) << "A's checkpoint went with the AI's change of B";
    EXPECT_FALSE(h.session.revertAIChanges());
    EXPECT_EQ(h.session.mix().layers, aChangedAgain.layers);

    // B left changed by the AI and opened again unchanged: its own checkpoint.
    h.session.openMix(bChanged, false);
    aiChanges(h, [](StudioMix& mix) { mix.tempo = 80; });
    const StudioMix bLeft = h.session.mix();
    h.session.openMix(soundOfLayers(3, 0.3), false);
    h.session.openMix(bLeft, false);
    EXPECT_TRUE(h.session.aiChangedSound());

    // Changed elsewhere meanwhile: the checkpoint no longer says what Undo would take back.
    h.session.openMix(soundOfLayers(3, 0.3), false);
    StudioMix bElsewhere = bLeft;
    bElsewhere.name = "Renamed";
    h.session.openMix(bElsewhere, false);
    EXPECT_FALSE(h.session.aiChangedSound());
    EXPECT_FALSE(h.session.revertAIChanges());
    EXPECT_EQ(h.session.mix().tempo, 80);
}

} // namespace
} // namespace zav
