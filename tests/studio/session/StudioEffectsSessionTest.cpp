/*
 * Checks effect editing at three depths: functions that change a bare StudioLayer, a session that
 * turns the same edits into commits and change notices, and the background run that isolates
 * voices. Session tests write their starting state straight into the document, so it makes no
 * commit, and then count session.commits to tell a live change from a finished step. The isolation
 * tests share one separation cache, so their harness first empties its list of wanted inputs and
 * each test uses sample levels of its own. Queued work moves on when a test pumps the queue and
 * the background runner, which lets a test stop between two jobs.
 */
#include "StudioSessionTestSupport.h"
#include "composition/engine/StudioSeparator.h"
#include "composition/model/StudioLimits.h"
#include "studio/session/StudioLayerValues.h"
#include "studio/session/viewmodels/StudioCleanupPills.h"
#include "studio/session/viewmodels/StudioEffectsPanel.h"
#include "studio/viewcore/StudioSliderText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace zav {
namespace {

using namespace studio_session_test;
using K = StudioEffect::Kind;

// The key must be in the kind's table, because the search result is dereferenced without a check
// against end().
const StudioEffectParameter& parameterOf(K kind, const std::string& key) {
    const auto& parameters = StudioEffect::parameters(kind);
    return *std::find_if(parameters.begin(), parameters.end(), [&](const auto& p) { return p.key == key; });
}

// Reduces a chain to its kinds in order, so one expectation covers order, duplicates and length
// while leaving out the ids, which differ from effect to effect.
std::vector<K> kindsOf(const StudioLayer& layer) {
    std::vector<K> kinds;
    for (const StudioEffect& effect : layer.effects) {
        kinds.push_back(effect.kind);
    }
    return kinds;
}

// The layer belongs to no session, so edits to it make no commits. Index i in effects is the kind
// at place i of the list.
StudioLayer layerWith(std::initializer_list<K> kinds) {
    StudioLayer layer;
    for (K kind : kinds) {
        layer.effects.push_back(StudioEffect::make(kind));
    }
    return layer;
}

// A session with one layer per name list entry, the first selected, nothing rendered.
struct EffectsHarness : SessionHarness {
    // Needs at least one layer, since the first one is selected through front().
    explicit EffectsHarness(std::size_t layers = 2) {
        StudioMix mix = soundOfLayers(layers);
        mutableMix() = mix;
        session.selectLayer(mix.layers.front().id);
        // Drops the notices that the setup itself caused, so a test's counts start at zero.
        changes.clear();
    }
    // Writes through this reference bypass commitMix. Tests use it for starting state that must
    // not count as a step.
    StudioMix& mutableMix() { return session.mutableDocument().mix; }
    const StudioLayer& layer(std::size_t i = 0) const { return session.mix().layers[i]; }
    // Answers a copy, so a test can keep the id while the layer moves to another index or loses
    // its effects.
    std::string id(std::size_t i = 0) const { return layer(i).id; }
};

TEST(StudioEffectsPanelModel, parameterPositionsReadAsTheirTablesSayAndResetToTheDefault) {
    struct Case {
        K kind;
        const char* key;
        double position;
        const char* text;
    };
    // Positions are slider fractions from 0 to 1. The two cuts read Off at opposite ends: the low
    // cut at 0, the high cut at 1. For the equaliser 0.5 is the neutral middle, shown as 0 dB, and
    // 1 is the top of the range, shown with its sign as +12.0 dB.
    const Case cases[] = {
        {K::filter, "lowCut", 0.5, "200 Hz"},   {K::echo, "feedback", 0.5, "45%"},  {K::filter, "lowCut", 0, "Off"},
        {K::filter, "highCut", 1, "Off"},       {K::eq, "low", 0.5, "0 dB"},        {K::eq, "low", 1, "+12.0 dB"},
        {K::tremolo, "rate", 0, "1.0 Hz"},      {K::stutter, "repeats", 1, "8\u00d7"}, {K::stretch, "speed", 0.5, "As is"},
        {K::width, "width", 0, "Mono"},         {K::filter, "highCut", 0.5, "4.5 kHz"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parameterSliderText(parameterOf(c.kind, c.key), c.position), c.text) << c.key << " " << c.position;
    }
    // A default stored nowhere is the reset, and the value written is exactly the position's.
    StudioLayer layer = layerWith({K::echo});
    const StudioEffectParameter& time = parameterOf(K::echo, "time");
    EXPECT_DOUBLE_EQ(effectParameterFraction(layer, layer.effects[0].id, time), parameterDefaultFraction(time));
    setEffectParameterFraction(layer, layer.effects[0].id, "time", time, 0.5);
    // Reading with at() matters: operator[] would insert a zero for a missing key, while at()
    // throws if the call above stored nothing.
    EXPECT_DOUBLE_EQ(layer.effects[0].values.at("time"), parameterSliderValue(time, 0.5));
}

TEST(StudioEffectsPanelModel, columnsShowTheChainAndStoredValuesOutOfRangeSitAtTheEnds) {
    StudioLayer layer = layerWith({K::eq, K::filterPad, K::motionPath, K::echo, K::isolateVoice});
    // Both values go straight into the map, because setEffectValues refuses a value that is not a
    // number.
    layer.effects[0].values["low"] = 40;                                   // beyond +12 dB
    layer.effects[0].values["mid"] = std::numeric_limits<double>::quiet_NaN();
    layer.effects[2].path.reset();                                          // loaded without a path
    layer.effects[3].bypassed = true;
    const auto columns = studioEffectColumns(layer);
    // Each effect gets a column, the bypassed echo included, so column indices match effect
    // indices. The assertion is fatal because the lines below index up to columns[4].
    ASSERT_EQ(columns.size(), 5u);
    // With the layer's id in front, two layers with equal chains still have different signatures.
    EXPECT_EQ(studioEffectsSignature(layer).front(), layer.id);
    EXPECT_EQ(columns[0].sliders.size(), 3u);
    // The stored 40 is limited to +12 dB, which maps to 1.0.
    EXPECT_EQ(columns[0].sliders[0].position, 1.0) << "clamped before it is mapped";
    // Not a number fails every ordered comparison, so an ordinary clamp would let it through. It
    // needs a case of its own to end at 0.
    EXPECT_EQ(columns[0].sliders[1].position, 0.0) << "a value that is not a number";
    EXPECT_EQ(layer.effects[0].values.at("low"), 40) << "the stored value stays";
    EXPECT_EQ(columns[1].pad.kind, StudioEffectPadKind::filter);
    // No point has been written to this effect, so 0.6 and 0.3 are where a new filter pad starts.
    EXPECT_EQ(columns[1].pad.x, 0.6);
    EXPECT_EQ(columns[1].pad.y, 0.3);
    EXPECT_EQ(columns[2].pad.path, StudioEffect::motionPresets().front().points) << "Left to Right";
    EXPECT_TRUE(columns[2].shapes);
    EXPECT_EQ(columns[3].toggleTitle, "Off");
    EXPECT_EQ(columns[3].toggleLabel, "Echo on");
    EXPECT_EQ(columns[3].removeLabel, "Remove Echo");
    ASSERT_EQ(columns[4].sliders.size(), 1u) << "the isolate kinds' amount, as the effect table has it";
    EXPECT_EQ(columns[4].sliders[0].text, "100%");
    EXPECT_EQ(columns[3].sliders[1].tip,
              "How much each repeat feeds the next. Drag or click the value to type it; double-click to reset.");
}

TEST(StudioEffectsPanelModel, chainEditsKeepOrderAndRefuseWhatWouldNotReadBack) {
    StudioLayer voice = layerWith({K::isolateVoice, K::eq});
    // A layer keeps one isolation kind here: placing the second takes out the first, and the
    // equaliser stays behind it.
    placeIsolationEffect(voice, K::isolateSounds);
    EXPECT_EQ(kindsOf(voice), (std::vector<K>{K::isolateSounds, K::eq}));

    StudioLayer twoEQ = layerWith({K::eq, K::eq});
    // With two effects of the same kind, only the first one in the chain is switched.
    toggleEffectOfKind(twoEQ, K::eq);
    EXPECT_TRUE(twoEQ.effects[0].bypassed);
    EXPECT_FALSE(twoEQ.effects[1].bypassed);

    StudioLayer chain = layerWith({K::eq, K::isolateSounds, K::reverb});
    // The new isolation goes to the front instead of taking over the old one's slot at index 1.
    // Asking for the same kind again removes it, whereas the session's toggleIsolation bypasses
    // it.
    switchIsolation(chain, K::isolateVoice);
    EXPECT_EQ(kindsOf(chain), (std::vector<K>{K::isolateVoice, K::eq, K::reverb}));
    switchIsolation(chain, K::isolateVoice);
    EXPECT_EQ(kindsOf(chain), (std::vector<K>{K::eq, K::reverb}));

    StudioLayer full;
    for (std::size_t i = 0; i < kStudioMaxEffectsPerLayer; ++i) {
        ASSERT_TRUE(appendEffect(full, K::eq));
    }
    // At the ceiling the append answers false and leaves the chain as it was.
    EXPECT_FALSE(appendEffect(full, K::eq));
    EXPECT_EQ(full.effects.size(), kStudioMaxEffectsPerLayer);

    StudioLayer pad = layerWith({K::motionPath});
    const std::string id = pad.effects[0].id;
    // JSON has no number form for NaN or infinity, so such a value could not be written and read
    // back. The refusal leaves the map empty.
    EXPECT_FALSE(setEffectValues(pad, id, {{"x", std::numeric_limits<double>::quiet_NaN()}}));
    EXPECT_TRUE(pad.effects[0].values.empty());
    // A path of exactly kStudioMaxPathPoints is accepted, and one point more is refused.
    const std::vector<StudioEffect::Point> longest(kStudioMaxPathPoints, StudioEffect::Point{0.5, 0.5});
    EXPECT_TRUE(setEffectPath(pad, id, longest));
    std::vector<StudioEffect::Point> tooLong = longest;
    tooLong.push_back({0.1, 0.1});
    EXPECT_FALSE(setEffectPath(pad, id, tooLong));
    EXPECT_FALSE(setEffectPath(pad, id, {{0.1, std::numeric_limits<double>::infinity()}}));
    // The longest path is still there, so neither refused path has replaced or shortened it.
    EXPECT_EQ(pad.effects[0].path->size(), kStudioMaxPathPoints);
    // What the edits leave always reads back.
    EXPECT_EQ(StudioEffect::fromJson(pad.effects[0].toJson()), pad.effects[0]);
}

TEST(StudioEffectsPanelModel, theAddEffectMenuListsVisualThenProceduralWithEveryHelpSentence) {
    std::vector<K> added;
    const StudioMenuModel menu = studioEffectKindMenu(true, [&](K kind) { added.push_back(kind); });
    ASSERT_FALSE(menu.empty());
    EXPECT_TRUE(menu[0].section);
    EXPECT_EQ(menu[0].title, "Visual");
    EXPECT_EQ(menu[1].title, "Filter pad");
    EXPECT_EQ(menu[1].tip, "Drag one point: left to right from dark to bright, bottom to top from smooth to ringing.");
    // Index 0 is the first heading, 1 to 3 are the visual effects, 4 is the separator, 5 the
    // second heading, and the procedural effects start at 6.
    EXPECT_TRUE(menu[4].separator);
    EXPECT_EQ(menu[5].title, "Procedural");
    EXPECT_TRUE(menu[5].section);
    // Two headings, one separator, three visual and seventeen procedural effects make 23 entries.
    EXPECT_EQ(menu.size(), 2u + 1u + 3u + 17u);
    EXPECT_EQ(menu.back().title, "Isolate sounds");
    // Running the third entry shows that an entry passes its own kind to the callback.
    menu[2].run();
    EXPECT_EQ(added, std::vector<K>{K::motionPath});
    // Only titles are read from this menu and the next, so an empty callback is enough.
    const StudioMenuModel layerMenu = studioEffectKindMenu(false, {});
    EXPECT_EQ(layerMenu.back().title, "Remove noise") << "the layer menu offers isolation on its own";
    const StudioMenuModel shapes = studioReadyMadePathsMenu({});
    ASSERT_EQ(shapes.size(), 5u);
    EXPECT_EQ(shapes[0].title, "Left to Right");
    EXPECT_EQ(shapes[4].title, "Circle");
}

TEST(StudioEffectsSession, addingEffectsAppendsIndependentEffectsAsOneStepEach) {
    EffectsHarness h;
    // The isolation already present shows that addEffect appends without replacing: the voice
    // isolation added last ends up beside it, at the end of the chain.
    h.mutableMix().layers[0].effects = {StudioEffect::make(K::isolateSounds)};
    h.session.addEffect(K::motionPath, h.id());
    h.session.addEffect(K::eq, h.id());
    h.session.addEffect(K::eq, h.id());
    h.session.addEffect(K::isolateVoice, h.id());
    EXPECT_EQ(kindsOf(h.layer()), (std::vector<K>{K::isolateSounds, K::motionPath, K::eq, K::eq, K::isolateVoice}));
    EXPECT_EQ(h.layer().effects[1].path, StudioEffect::motionPresets().front().points) << "stored at once";
    EXPECT_NE(h.layer().effects[2].id, h.layer().effects[3].id);
    EXPECT_EQ(h.session.commits.size(), 4u);
    // A lower bound, because an addition may announce the lanes more than once.
    EXPECT_GE(h.count(StudioChange::Kind::lanes), 4u);

    // An unknown layer id is ignored, so the count of commits stays at four.
    h.session.addEffect(K::eq, "no such layer");
    EXPECT_EQ(h.session.commits.size(), 4u);

    // These are copies of one effect and share its id. That does not matter here, since only their
    // number decides whether another one fits.
    h.mutableMix().layers[1].effects.assign(kStudioMaxEffectsPerLayer, StudioEffect::make(K::eq));
    h.changes.clear();
    h.session.addEffect(K::reverb, h.id(1));
    EXPECT_EQ(h.count(StudioChange::Kind::beep), 1u) << "the model's ceiling";
    EXPECT_EQ(h.layer(1).effects.size(), kStudioMaxEffectsPerLayer);
}

TEST(StudioEffectsSession, aSliderDragIsOneStepAndAnEffectGoneMidGestureChangesNothing) {
    EffectsHarness h;
    h.session.addEffect(K::filter, h.id());
    const std::string effect = h.layer().effects[0].id;
    h.session.commits.clear();
    // The last argument tells whether the gesture is over. With false the value changes live and
    // nothing is committed; the call with true records the whole drag as one step.
    for (double p : {0.1, 0.2, 0.3}) {
        h.session.setLayerEffectParameter(h.id(), effect, "lowCut", p, false);
    }
    EXPECT_TRUE(h.session.commits.empty());
    h.session.setLayerEffectParameter(h.id(), effect, "lowCut", 0.5, true);
    ASSERT_EQ(h.session.commits.size(), 1u);
    // Position 0.5 of the low cut is 200 Hz, as the slider text has it. The tolerance allows for
    // rounding in the mapping from position to value.
    EXPECT_NEAR(h.layer().effects[0].values.at("lowCut"), 200, 1e-9);
    // A position that is not a number and a key outside the table make no step, even on a call
    // that ends a gesture.
    h.session.setLayerEffectParameter(h.id(), effect, "lowCut", std::numeric_limits<double>::quiet_NaN(), true);
    h.session.setLayerEffectParameter(h.id(), effect, "noSuchKey", 0.5, true);
    EXPECT_EQ(h.session.commits.size(), 1u);

    // The removal is the second commit. The id kept from before now matches no effect, so the two
    // calls after it neither bring the effect back nor commit.
    h.session.removeLayerEffect(h.id(), effect);
    h.session.setLayerEffectParameter(h.id(), effect, "lowCut", 0.9, true);
    h.session.setLayerEffectValues(h.id(), effect, {{"x", 0.2}}, true);
    EXPECT_TRUE(h.layer().effects.empty());
    EXPECT_EQ(h.session.commits.size(), 2u) << "only the removal";
}

TEST(StudioEffectsSession, padsCommitOncePerGestureAndReadyMadePathsUndoToTheDrawing) {
    EffectsHarness h;
    h.session.addEffect(K::filterPad, h.id());
    h.session.addEffect(K::motionPath, h.id());
    const std::string filter = h.layer().effects[0].id;
    const std::string motion = h.layer().effects[1].id;
    h.session.commits.clear();
    // Twenty live positions, x from 0 to 0.95, make no step. Only the closing call with true does.
    for (int i = 0; i < 20; ++i) {
        h.session.setLayerEffectValues(h.id(), filter, {{"x", i / 20.0}, {"y", 0.5}}, false);
    }
    h.session.setLayerEffectValues(h.id(), filter, {{"x", 0.9}, {"y", 0.1}}, true);
    EXPECT_EQ(h.session.commits.size(), 1u) << "a long drag is one step";

    const std::vector<StudioEffect::Point> first{{0, 0}, {1, 1}};
    const std::vector<StudioEffect::Point> second{{0.2, 0.3}, {0.4, 0.5}, {0.6, 0.7}};
    // A path call has no live form: each one is a finished stroke and commits. With the pad drag
    // that makes 1 + 2 = 3 steps.
    h.session.setLayerEffectPath(h.id(), motion, first);
    h.session.setLayerEffectPath(h.id(), motion, second);
    EXPECT_EQ(h.session.commits.size(), 3u) << "two strokes, two steps";
    const auto circle = StudioEffect::motionPresets().back();
    // The preset is taken by its place in the list, so its name is checked before the test relies
    // on it.
    ASSERT_EQ(circle.name, "Circle");
    h.session.setLayerEffectPath(h.id(), motion, circle.points);
    EXPECT_EQ(h.layer().effects[1].path, circle.points);
    // The ready-made path was a step of its own, so one undo brings back the second stroke and not
    // the first.
    h.session.undo();
    EXPECT_EQ(h.layer().effects[1].path, second);

    // A bypassed pad effect still takes its pad's values.
    h.session.toggleLayerEffect(h.id(), filter);
    h.session.setLayerEffectValues(h.id(), filter, {{"x", 0.25}, {"y", 0.75}}, true);
    EXPECT_TRUE(h.layer().effects[0].bypassed);
    EXPECT_EQ(h.layer().effects[0].values.at("x"), 0.25);
}

TEST(StudioEffectsSession, theIsolatePillsPlaceToggleAndTurnOnAgain) {
    EffectsHarness h;
    h.mutableMix().layers[0].effects = {StudioEffect::make(K::eq), StudioEffect::make(K::isolateSounds)};
    // The sounds isolation at index 1 goes out and the voice isolation comes in at the front, all
    // as one commit.
    h.session.toggleIsolation(K::isolateVoice);
    EXPECT_EQ(kindsOf(h.layer()), (std::vector<K>{K::isolateVoice, K::eq}));
    // When the kind is already there, the toggle only flips its bypass. The effect stays in the
    // chain, so a third call turns the same one on again.
    h.session.toggleIsolation(K::isolateVoice);
    EXPECT_TRUE(h.layer().effects[0].bypassed);
    h.session.toggleIsolation(K::isolateVoice);
    EXPECT_FALSE(h.layer().effects[0].bypassed);
    EXPECT_EQ(h.session.commits.size(), 3u);

    h.session.toggleRemoveNoise();
    EXPECT_EQ(kindsOf(h.layer()).back(), K::denoise) << "appended";
    h.session.toggleRemoveNoise();
    EXPECT_TRUE(h.layer().effects.back().bypassed);

    h.session.setLoudnessTarget(-16);
    EXPECT_EQ(h.session.mix().loudness, -16);
    h.session.setLoudnessTarget(std::nullopt);
    EXPECT_EQ(h.session.mix().loudness, std::nullopt);
    h.session.setLoudnessTarget(std::numeric_limits<double>::quiet_NaN());
    // A stored NaN would make the optional hold a value, and this comparison with an empty one
    // would fail.
    EXPECT_EQ(h.session.mix().loudness, std::nullopt);
}

TEST(StudioEffectsSession, layerMenuCommandsActOnEveryTargetAndMovesKeepTheSelection) {
    EffectsHarness h(4);
    const std::vector<std::string> three{h.id(0), h.id(1), h.id(2)};
    h.mutableMix().layers[1].muted = true;
    // The flag is not the wanted state: false leaves all three muted and true leaves all three
    // sounding. The layer muted beforehand stays muted in the first call, so the command sets one
    // state for all targets and does not flip each.
    h.session.setLayersMuted(three, false);
    EXPECT_TRUE(h.layer(0).muted && h.layer(1).muted && h.layer(2).muted);
    EXPECT_FALSE(h.layer(3).muted);
    h.session.setLayersMuted(three, true);
    EXPECT_FALSE(h.layer(0).muted || h.layer(1).muted || h.layer(2).muted);

    h.session.addEffectToLayers(three, K::motionPath);
    // Each target gets an effect of its own with its own id, so a later edit by id reaches one
    // layer only.
    EXPECT_NE(h.layer(0).effects[0].id, h.layer(1).effects[0].id);
    EXPECT_EQ(h.layer(2).effects[0].path, StudioEffect::motionPresets().front().points);
    h.session.setLayerColour({h.id(3)}, 5);
    EXPECT_EQ(h.layer(3).colour, 5);
    h.session.setDipUnder(three, h.id(3));
    EXPECT_EQ(h.layer(0).duckUnder, h.id(3));
    h.session.setDipUnder(three, std::nullopt);
    EXPECT_EQ(h.layer(2).duckUnder, std::nullopt);
    h.session.switchIsolationOn({h.id(0)}, K::isolateSounds);
    EXPECT_EQ(kindsOf(h.layer(0)), (std::vector<K>{K::isolateSounds, K::motionPath}));

    // The selected layer moves and stays selected; the one above it moves down past it.
    const std::string selected = h.id(1);
    h.session.selectLayer(selected);
    const std::size_t before = h.session.commits.size();
    // Moves from index 1 to 2. The layer now at index 1 is then moved down as well, which puts the
    // selected one back at 1, and the selected index has to follow it both times.
    h.session.moveLayer(selected, 1);
    EXPECT_EQ(h.id(2), selected);
    EXPECT_EQ(h.session.selectedLayer()->id, selected);
    const std::string above = h.id(1);
    h.session.moveLayer(above, 1);
    EXPECT_EQ(h.session.selectedLayer()->id, selected);
    EXPECT_EQ(h.session.document().selected, 1u);
    // None of these three calls adds a step. The first two point past the ends of the list, and
    // the third asks for two places at once from index 1.
    h.session.moveLayer(h.id(0), -1);
    h.session.moveLayer(h.id(3), 1);
    h.session.moveLayer(selected, 2);
    EXPECT_EQ(h.session.commits.size(), before + 2) << "nothing past the ends";
    EXPECT_TRUE(h.session.isLayerMuted(h.id(0)) == h.layer(0).muted);
    // An id that matches no layer reads as not muted.
    EXPECT_FALSE(h.session.isLayerMuted("no such layer"));
}

// ---- The isolation run

// Leaves a new input of `level` wanted in the shared separation cache; answers its key.
StudioSeparation::Key wantSeparation(float level) {
    const std::vector<float> samples(4800, level);
    // The failed lookup is itself the step that marks the input as wanted, so it must not be
    // removed as a mere check. It would find a result, and fail, for a level that was separated
    // before.
    EXPECT_EQ(StudioSeparation::shared().lookup(samples, samples, 4800), nullptr);
    return StudioSeparation::key(samples, samples);
}

bool voiceStored(float level) {
    const std::vector<float> samples(4800, level);
    const bool stored = StudioSeparation::shared().lookup(samples, samples, 4800) != nullptr;
    // A lookup that misses marks its input as wanted, so the list is emptied to keep the question
    // from starting a later job. This also discards other wanted inputs, so ask only when no
    // waiting input is still needed.
    StudioSeparation::shared().takeWanted();
    return stored;
}

struct IsolationHarness : EffectsHarness {
    IsolationHarness() {
        // The cache outlives a single harness, so inputs left wanted by an earlier test would
        // otherwise become jobs of this one's first run.
        StudioSeparation::shared().takeWanted();
        session.setSeparator([this](const StudioRenderer::Output& input, const std::function<void(double)>& progress) {
            // Every sample of a test input has the same level, so the first one tells which input
            // this job got. It is recorded before onSeparate runs, so a job that throws is listed
            // too.
            inputs.push_back(input.left.empty() ? 0.0f : input.left.front());
            // Kept beyond the call, so a test can send a report after its run has ended.
            progresses.push_back(progress);
            if (onSeparate) {
                onSeparate(inputs.size() - 1, progress);
            }
            return input;
        });
    }
    bool running() const {
        const auto& activities = activity.activities();
        return std::any_of(activities.begin(), activities.end(), [](const auto& a) { return a.id == "studio-isolate"; });
    }
    std::vector<float> inputs;
    std::vector<std::function<void(double)>> progresses;
    // Called with the index of the job, counted from 0 over all runs of the harness. It may report
    // progress or throw; when left empty, each job simply succeeds.
    std::function<void(std::size_t, const std::function<void(double)>&)> onSeparate;
};

TEST(StudioIsolationRun, progressReadsAcrossTheJobsAndTheOnPillShowsIt) {
    IsolationHarness h;
    h.mutableMix().layers[0].effects = {StudioEffect::make(K::isolateVoice)};
    h.onSeparate = [](std::size_t call, const std::function<void(double)>& progress) {
        if (call == 1) {
            progress(0.5);
        }
    };
    for (float level : {0.1f, 0.2f, 0.3f}) {
        wantSeparation(level);
    }
    h.session.refreshIsolationStatus();
    EXPECT_EQ(h.session.renderWork().isolating, 0.0);
    // Pumps both sides in turn until the second job has been entered. Its report then waits in the
    // queue, not yet delivered.
    while (h.inputs.size() < 2) {
        h.queue.runPending();
        h.background.runPending();
    }
    ASSERT_TRUE(h.queue.runNext()); // the second job's report
    // One of three jobs is done and the second is halfway: (1 + 0.5) / 3 = 0.5.
    EXPECT_DOUBLE_EQ(*h.session.renderWork().isolating, 0.5);
    const StudioLayer selected = *h.session.selectedLayer();
    EXPECT_EQ(studioCleanupPills(&selected, std::nullopt, h.session.renderWork().isolating, true).isolateVoice.title,
              "Isolating 50%");
    EXPECT_TRUE(h.running());
    h.queue.advance(30); // a run this long is logged when it ends
    h.drain();
    EXPECT_FALSE(h.running());
    ASSERT_TRUE(h.activity.finished());
    EXPECT_EQ(h.activity.finished()->message, "Voice isolated");
    EXPECT_TRUE(h.activity.finished()->succeeded);
    EXPECT_EQ(h.session.renderWork().isolating, std::nullopt);
    EXPECT_TRUE(voiceStored(0.2f));

    // A report of that run arriving late is dropped: it would hold off the next run.
    h.progresses[0](0.7);
    h.drain();
    EXPECT_EQ(h.session.renderWork().isolating, std::nullopt);
    wantSeparation(0.4f);
    h.session.refreshIsolationStatus();
    // Counted as progress of the new run, this would show about 0.97, from (2 + 0.9) / 3. The
    // figure has to stay at 0.
    h.progresses[2](0.9); // the old run's third job
    h.queue.runNext();
    EXPECT_EQ(h.session.renderWork().isolating, 0.0) << "another run's report";
    h.drain();
}

TEST(StudioIsolationRun, aFailingFirstJobEndsFailedWithItsSentenceAndTheSecondIsCached) {
    IsolationHarness h;
    h.onSeparate = [](std::size_t call, const std::function<void(double)>&) {
        if (call == 0) {
            throw StudioSeparatorFailure(StudioSeparatorFailure::Kind::noResult);
        }
    };
    wantSeparation(0.11f);
    wantSeparation(0.12f);
    h.session.refreshIsolationStatus();
    h.drain();
    // A failing job does not stop the run: the second input is still separated and stored, though
    // the run as a whole ends as failed.
    ASSERT_EQ(h.inputs.size(), 2u);
    ASSERT_TRUE(h.activity.finished());
    EXPECT_FALSE(h.activity.finished()->succeeded);
    EXPECT_EQ(h.activity.finished()->message, "The voice separation model gave no result.");
    // The levels are read back from inputs, so the test does not depend on the order in which the
    // wanted inputs are taken.
    EXPECT_TRUE(voiceStored(h.inputs[1]));
    EXPECT_FALSE(voiceStored(h.inputs[0]));

    // The failed input is not taken again while its layer sounds the same.
    wantSeparation(h.inputs[0]);
    h.session.refreshIsolationStatus();
    EXPECT_EQ(h.session.renderWork().isolating, std::nullopt);
}

TEST(StudioIsolationRun, aSeparatorThatThrowsAnythingEndsTheRunFailed) {
    IsolationHarness h;
    // An int does not derive from std::exception, so only a handler for every type catches it.
    h.onSeparate = [](std::size_t, const std::function<void(double)>&) { throw 42; };
    wantSeparation(0.13f);
    h.session.refreshIsolationStatus();
    h.drain();
    ASSERT_TRUE(h.activity.finished());
    EXPECT_FALSE(h.activity.finished()->succeeded);
    EXPECT_EQ(h.session.renderWork().isolating, std::nullopt);
}

TEST(StudioIsolationRun, anEmptyRunEndsAtOnceAndAnEffectAddedDuringARunStartsNoSecondRun) {
    IsolationHarness h;
    // The activity is begun by hand under the id the run uses, so the test can see that a run
    // without jobs still ends it.
    h.activity.begin("studio-isolate", "Isolating the voice\u2026", 0);
    h.queue.advance(30);
    h.session.runIsolationJobs({});
    h.drain();
    ASSERT_TRUE(h.activity.finished());
    EXPECT_EQ(h.activity.finished()->message, "Voice isolated");

    wantSeparation(0.21f);
    h.session.refreshIsolationStatus();
    const std::int64_t run = h.session.renderWork().isolationRun;
    h.mutableMix().layers[1].sound.kind = "recording";
    h.session.selectLayer(h.id(1));
    h.session.toggleIsolation(K::isolateVoice); // asks for the isolation status while the run goes on
    wantSeparation(0.22f);
    h.session.refreshIsolationStatus();
    EXPECT_EQ(h.session.renderWork().isolationRun, run) << "no second run";
    h.drain();
    // The test asks for no further refresh after the first run, so it is the end of that run that
    // starts the next one for the waiting input.
    EXPECT_EQ(h.session.renderWork().isolationRun, run + 1) << "the next run takes the new input";
    EXPECT_EQ(h.inputs.back(), 0.22f);
}

} // namespace
} // namespace zav
