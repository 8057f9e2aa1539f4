/*
 * Checks the clean-up pills, the two menus that go with them and the context menu of a layer. The
 * pill tests call studioCleanupPills with a layer, a loudness target, an isolation progress and
 * whether voice separation is available, then read the states it returns. The menu tests build a
 * model, find entries by title and run them, with lambdas recording which command was reached.
 * MenuHarness supplies a real session for the layer menu, since its titles and enabled states
 * depend on the selection as well as on the layer clicked.
 */
#include "StudioSessionTestSupport.h"
#include "composition/model/StudioLimits.h"
#include "studio/session/viewmodels/StudioCleanupPills.h"
#include "studio/session/viewmodels/StudioLayerMenu.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zav {
namespace {

using namespace studio_session_test;
using K = StudioEffect::Kind;
using State = StudioMenuEntry::State;

// Returns a pointer into the menu that was passed, or null when no entry has the title. A
// temporary menu lives only to the end of its statement, so a result used on later lines needs a
// menu held in a variable. Only one level is searched; for nested entries the submenu is passed
// instead.
const StudioMenuEntry* entryTitled(const StudioMenuModel& menu, const std::string& title) {
    const auto found = std::find_if(menu.begin(), menu.end(), [&](const StudioMenuEntry& e) { return e.title == title; });
    return found == menu.end() ? nullptr : &*found;
}

// Writes each separator as "-", so a single comparison covers the grouping of a menu as well as
// its titles.
std::vector<std::string> titlesOf(const StudioMenuModel& menu) {
    std::vector<std::string> titles;
    for (const StudioMenuEntry& entry : menu) {
        titles.push_back(entry.separator ? "-" : entry.title);
    }
    return titles;
}

// An effect that is already on must stay reachable so that it can be switched off. The custom
// layer is neither a recording nor a file, so the pills that are off are disabled, while Isolate
// voice and the Clean Up pill above it stay usable.
TEST(StudioCleanupPills, aSynthesizedLayerWithIsolateVoiceOnKeepsThatPillAndCleanUpUsable) {
    StudioLayer layer;
    layer.sound.kind = "custom";
    layer.effects = {StudioEffect::make(K::isolateVoice)};
    const StudioCleanupPillStates pills = studioCleanupPills(&layer, std::nullopt, std::nullopt, true);
    EXPECT_TRUE(pills.isolateVoice.on);
    EXPECT_EQ(pills.isolateVoice.enabled, true);
    EXPECT_EQ(pills.isolateSounds.enabled, false);
    EXPECT_EQ(pills.denoise.enabled, false);
    EXPECT_EQ(pills.denoise.tip, "For recordings and library sounds: select one to use this.");
    EXPECT_EQ(pills.cleanUp.enabled, true) << "it is on";
    EXPECT_TRUE(pills.cleanUp.on);
    EXPECT_EQ(pills.loudness.enabled, std::nullopt) << "left as it is with a layer";
}

TEST(StudioCleanupPills, withoutSeparationARecordingKeepsRemoveNoiseOnly) {
    StudioLayer recording;
    recording.sound.kind = "recording";
    const StudioCleanupPillStates pills = studioCleanupPills(&recording, std::nullopt, std::nullopt, false);
    // Both isolation pills need separation and give the same reason for being off. Remove noise
    // does not depend on it and stays enabled.
    for (const auto* pill : {&pills.isolateVoice, &pills.isolateSounds}) {
        EXPECT_EQ(pill->enabled, false);
        EXPECT_EQ(pill->tip, "Voice separation isn't available on this computer.");
    }
    EXPECT_EQ(pills.denoise.enabled, true);
    EXPECT_EQ(pills.denoise.tip, "Turn down steady hiss, hum and room noise on the selected layer.");
    // A layer with a source path and no recording kind is treated like a recording here.
    StudioLayer file;
    file.sourcePath = "/sounds/door.wav";
    const StudioCleanupPillStates filePills = studioCleanupPills(&file, std::nullopt, std::nullopt, true);
    EXPECT_EQ(filePills.isolateSounds.enabled, true);
    EXPECT_EQ(filePills.isolateSounds.tip,
              "Remove the voice and keep everything else on the selected layer. Worked out on this computer.");
    // No selected layer is a valid input. Loudness concerns the finished sound and not a layer, so
    // it is the pill that stays enabled.
    const StudioCleanupPillStates none = studioCleanupPills(nullptr, std::nullopt, std::nullopt, true);
    EXPECT_EQ(none.loudness.enabled, true);
    EXPECT_EQ(none.denoise.enabled, false);
    EXPECT_EQ(none.cleanUp.enabled, false);
}

TEST(StudioCleanupPills, loudnessAndIsolationTitlesAndTips) {
    struct Case {
        std::optional<double> lufs;
        const char* title;
        const char* tip;
    };
    // The title uses a name where the rounded target has one and the number otherwise, as with
    // -18. The tip shows the rounded number in either case: -14.4 reads as "Streaming" and 14.
    const Case cases[] = {
        {std::nullopt, "Match loudness",
         "Match loudness: set the finished sound to a standard loudness, without going past \u22121 dB"},
        {-16, "Loudness: Voice", "The finished sound is matched to \u221216 LUFS. Click to change or switch it off."},
        {-18, "Loudness: \u221218 LUFS", "The finished sound is matched to \u221218 LUFS. Click to change or switch it off."},
        {-14.4, "Loudness: Streaming", "The finished sound is matched to \u221214 LUFS. Click to change or switch it off."},
    };
    for (const Case& c : cases) {
        const StudioCleanupPillStates pills = studioCleanupPills(nullptr, c.lufs, std::nullopt, true);
        EXPECT_EQ(pills.loudness.title, c.title);
        EXPECT_EQ(pills.loudness.tip, c.tip);
        EXPECT_EQ(pills.loudness.on, c.lufs.has_value());
    }
    StudioLayer layer;
    layer.sound.kind = "recording";
    layer.effects = {StudioEffect::make(K::isolateSounds)};
    // The progress (1 + 0.5) / 3 is 0.5 and reads as 50%. It replaces the title of the isolation
    // that is on and of Clean Up, but not that of the other isolation.
    const StudioCleanupPillStates running = studioCleanupPills(&layer, std::nullopt, (1 + 0.5) / 3, true);
    EXPECT_EQ(running.isolateSounds.title, "Isolating 50%");
    EXPECT_EQ(running.isolateVoice.title, "Isolate voice") << "off: its own name";
    EXPECT_EQ(running.cleanUp.title, "Isolating 50%");
    // The effect is still in the layer's list, so being present is not enough for a pill to count
    // as on.
    layer.effects[0].bypassed = true;
    EXPECT_FALSE(studioCleanupPills(&layer, std::nullopt, std::nullopt, true).isolateSounds.on) << "bypassed";
}

TEST(StudioCleanupPills, theLoudnessMenuChecksTheSoundsTargetAndTheCleanUpMenuFollowsThePills) {
    // Holds optionals because "Off" reports no value, which must stay distinct from a target of 0.
    std::vector<std::optional<double>> chosen;
    const auto set = [&](std::optional<double> lufs) { chosen.push_back(lufs); };
    const StudioMenuModel off = studioLoudnessMenu(std::nullopt, set);
    EXPECT_EQ(titlesOf(off), (std::vector<std::string>{"Off", "-", "Streaming and social (\u221214 LUFS)",
                                                        "Voice and podcasts (\u221216 LUFS)", "Broadcast (\u221223 LUFS)"}));
    EXPECT_EQ(off[0].state, State::on);
    // Indices count the separator: 0 is Off, 1 the separator, 2 Streaming, 3 Voice and 4
    // Broadcast.
    const StudioMenuModel voice = studioLoudnessMenu(-16, set);
    EXPECT_EQ(voice[0].state, State::off);
    EXPECT_EQ(voice[3].state, State::on);
    EXPECT_EQ(voice[2].state, State::off);
    // Running Broadcast and then Off must pass -23 and then no value to the callback, in that
    // order.
    voice[4].run();
    voice[0].run();
    EXPECT_EQ(chosen, (std::vector<std::optional<double>>{-23, std::nullopt}));

    int pressed = 0;
    // The three flags of a pill are on, enabled and hidden, in that order. A hidden pill is
    // dropped even though it is enabled, while a disabled one keeps its place in the menu.
    const StudioMenuModel cleanup = studioCleanupMenu({{"Remove noise", true, true, false, [&] { ++pressed; }},
                                                       {"Isolate voice", false, false, false, {}},
                                                       {"Isolate sounds", false, true, true, {}}});
    ASSERT_EQ(cleanup.size(), 2u) << "a hidden pill is left out";
    EXPECT_EQ(cleanup[0].state, State::on);
    EXPECT_FALSE(cleanup[1].enabled);
    cleanup[0].run();
    EXPECT_EQ(pressed, 1);
}

// ---- The layer menu

struct MenuHarness : SessionHarness {
    // Needs at least one layer, because the first is selected at the end. The layers are named L0,
    // L1 and so on, so that titles in the Dip Under menu show which layer they stand for.
    explicit MenuHarness(std::size_t layers) {
        StudioMix mix = soundOfLayers(layers);
        for (std::size_t i = 0; i < mix.layers.size(); ++i) {
            mix.layers[i].sound.name = "L" + std::to_string(i);
        }
        session.mutableDocument().mix = mix;
        session.selectLayer(mix.layers.front().id);
    }
    // Reads the session's present mix on each call, so it stays right after a test has replaced
    // the mix.
    std::string id(std::size_t i) const { return session.mix().layers[i].id; }
    // Builds a new menu from the state at the time of the call, so changes to the selection or the
    // layers show only in menus asked for afterwards.
    StudioMenuModel menu(std::size_t i, bool separation = true) {
        return studioLayerContextMenu(session, id(i), separation, commands);
    }
    StudioLayerMenuCommands commands;
};

TEST(StudioLayerMenu, singleAndMultiTitlesAndTheLayerCap) {
    MenuHarness h(3);
    // An id that belongs to no layer gives an empty menu, not a menu of disabled entries.
    EXPECT_TRUE(studioLayerContextMenu(h.session, "no such layer", true, {}).empty());
    EXPECT_EQ(titlesOf(h.menu(0)),
              (std::vector<std::string>{"Rename\u2026", "Show Details", "Duplicate", "-", "Colour", "Add Effect",
                                        "Isolate voice", "Isolate sounds", "Dip Under", "-", "Solo", "Mute", "-",
                                        "Move Up", "Move Down", "-", "Remove Layer"}));
    // The first layer cannot move up nor the last one down; the entries stay in place and are only
    // disabled.
    EXPECT_FALSE(entryTitled(h.menu(0), "Move Up")->enabled);
    EXPECT_TRUE(entryTitled(h.menu(0), "Move Down")->enabled);
    EXPECT_FALSE(entryTitled(h.menu(2), "Move Down")->enabled);
    EXPECT_EQ(entryTitled(h.menu(0, false), "Isolate voice"), nullptr) << "absent without separation";

    StudioMix full = soundOfLayers(kStudioMaxLayers);
    h.session.mutableDocument().mix = full;
    // The replaced mix brings its own layers, so the first of them is selected again before the
    // menu is read.
    h.session.selectLayer(full.layers[0].id);
    EXPECT_FALSE(entryTitled(h.menu(0), "Duplicate")->enabled);
    // One place is free now. A single duplicate fits, but with two layers selected the copies
    // would go one over the limit, so the same command is disabled.
    full.layers.pop_back();
    h.session.mutableDocument().mix = full;
    EXPECT_TRUE(entryTitled(h.menu(0), "Duplicate")->enabled);
    h.session.extendLayerSelection(h.id(1), false);
    const StudioMenuModel two = h.menu(0);
    ASSERT_NE(entryTitled(two, "Duplicate 2 Layers"), nullptr);
    EXPECT_FALSE(entryTitled(two, "Duplicate 2 Layers")->enabled);
    // Renaming applies to one layer at a time and is absent when several are selected.
    EXPECT_EQ(entryTitled(two, "Rename\u2026"), nullptr);
    EXPECT_NE(entryTitled(two, "Remove 2 Layers"), nullptr);
}

TEST(StudioLayerMenu, coloursSwatchesAndDipUnder) {
    MenuHarness h(3);
    // Lies outside the eight colours on purpose. As a swatch it wraps to 10 mod 8 = 2, but in the
    // layer's own Colour menu no entry is marked, because none stands for 10.
    h.session.mutableDocument().mix.layers[1].colour = 10;
    // Kept in a variable because the pointers taken from it are used further down.
    const StudioMenuModel first = h.menu(0);
    const StudioMenuEntry* colours = entryTitled(first, "Colour");
    ASSERT_EQ(colours->submenu.size(), 8u);
    EXPECT_EQ(colours->submenu[0].title, "Blue");
    EXPECT_EQ(colours->submenu[0].state, State::on) << "no colour reads as Blue";
    EXPECT_EQ(colours->submenu[7].swatch, 7u);
    const StudioMenuModel second = h.menu(1);
    const StudioMenuEntry* own = entryTitled(second, "Colour");
    EXPECT_TRUE(std::none_of(own->submenu.begin(), own->submenu.end(),
                             [](const StudioMenuEntry& e) { return e.state == State::on; }));
    const StudioMenuEntry* dip = entryTitled(first, "Dip Under");
    // The layer that was clicked is left out, as it cannot dip under itself.
    EXPECT_EQ(titlesOf(dip->submenu), (std::vector<std::string>{"Off", "L1", "L2"}));
    EXPECT_EQ(dip->submenu[0].state, State::on);
    EXPECT_EQ(dip->submenu[1].swatch, 2u) << "index 10 wraps to 2";
    EXPECT_EQ(dip->tip, "Turn this layer down while the chosen layer sounds, like music under a voice");

    h.session.extendLayerSelection(h.id(1), false);
    const StudioMenuModel several = h.menu(0);
    const StudioMenuEntry* multi = entryTitled(several, "Dip Under");
    EXPECT_EQ(titlesOf(multi->submenu), (std::vector<std::string>{"Off", "L2"})) << "no selected layer";
    EXPECT_EQ(multi->submenu[0].state, State::off) << "never marked for several";

    // With a single layer there is nothing to dip under, so the entry is disabled.
    MenuHarness lone(1);
    EXPECT_FALSE(entryTitled(lone.menu(0), "Dip Under")->enabled);
}

TEST(StudioLayerMenu, itemsRunTheirCommandsAndMuteTitlesFollowTheTargets) {
    MenuHarness h(4);
    std::vector<std::string> ran;
    // The lambdas write to one shared list, so the final comparison checks which commands ran,
    // with what argument and in what order.
    h.commands.setMuted = [&](bool unmute) { ran.push_back(unmute ? "unmute" : "mute"); };
    h.commands.toggleIsolation = [&](K kind) { ran.push_back(std::string(rawValue(kind))); };
    h.commands.addEffect = [&](K kind) { ran.push_back(std::string(rawValue(kind))); };
    h.commands.move = [&](int step) { ran.push_back(std::to_string(step)); };
    h.session.extendLayerSelection(h.id(1), false);
    h.session.extendLayerSelection(h.id(2), false);
    // One of the three selected layers is muted and two still sound, so the title offers to mute.
    // Only when all three are muted, after the loop below, does it turn into "Unmute".
    h.session.mutableDocument().mix.layers[1].muted = true;
    const StudioMenuModel three = h.menu(0);
    ASSERT_NE(entryTitled(three, "Mute 3 Layers"), nullptr);
    entryTitled(three, "Mute 3 Layers")->run();
    for (std::size_t i = 0; i < 3; ++i) {
        h.session.mutableDocument().mix.layers[i].muted = true;
    }
    ASSERT_NE(entryTitled(h.menu(0), "Unmute 3 Layers"), nullptr);
    entryTitled(h.menu(0), "Unmute 3 Layers")->run();
    entryTitled(h.menu(0), "Isolate voice")->run();
    // Held in a variable because the Add Effect entry is used by two statements.
    const StudioMenuModel again = h.menu(0);
    const StudioMenuEntry* add = entryTitled(again, "Add Effect");
    EXPECT_EQ(add->submenu.front().title, "Visual");
    entryTitled(add->submenu, "EQ")->run();
    // Layer 3 is the one outside the selection. Moving up arrives at the command as a step of -1.
    entryTitled(h.menu(3), "Move Up")->run();
    EXPECT_EQ(ran, (std::vector<std::string>{"mute", "unmute", "isolateVoice", "eq", "-1"}));
}

} // namespace
} // namespace zav
