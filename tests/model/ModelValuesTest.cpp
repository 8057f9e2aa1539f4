/*
 * Checks two small value types without building a model: which effect settings count as effects,
 * and how editor destinations map to stored texts and display names. Both tests walk a table of
 * cases.
 */
#include "model/NativeEditorDestination.h"
#include "model/NativeFXSettings.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zav {
namespace {

struct EffectCase {
    std::string name;
    std::function<void(NativeFXSettings&)> change;
    // The answer hasEffects() should give when `change` alone was applied to default settings.
    bool hasEffects;
};

TEST(NativeFXSettingsTest, onlyChangesThatAlterTheSoundCountAsEffects) {
    const std::vector<EffectCase> cases = {
        {"pitch", [](NativeFXSettings& s) { s.pitch = -3; }, true},
        {"reverse", [](NativeFXSettings& s) { s.reverse = true; }, true},
        {"channels", [](NativeFXSettings& s) { s.channels = "left"; }, true},
        {"fade", [](NativeFXSettings& s) { s.fade = true; }, true},
        {"normalize", [](NativeFXSettings& s) { s.normalize = true; }, true},
        {"speed", [](NativeFXSettings& s) { s.speed = 1.25; }, true},
        {"low cut", [](NativeFXSettings& s) { s.lowCut = 80; }, true},
        {"high cut", [](NativeFXSettings& s) { s.highCut = 8000; }, true},
        {"room", [](NativeFXSettings& s) { s.room = "hall"; }, true},
        {"echo", [](NativeFXSettings& s) { s.echo = true; }, true},
        {"gain", [](NativeFXSettings& s) { s.gainDb = -6; }, true},
        {"fade length alone", [](NativeFXSettings& s) { s.fadeMs = 200; }, false},
        {"peak level alone", [](NativeFXSettings& s) { s.peakDb = -3; }, false},
        {"room mix alone", [](NativeFXSettings& s) { s.roomMix = 80; }, false},
        {"echo time alone", [](NativeFXSettings& s) { s.echoTime = 0.5; }, false},
        {"echo feedback alone", [](NativeFXSettings& s) { s.echoFeedback = 60; }, false},
        {"a negative cut", [](NativeFXSettings& s) { s.lowCut = -5; }, false},
    };
    EXPECT_FALSE(NativeFXSettings().hasEffects());
    for (const auto& test : cases) {
        // Fresh settings for each row, so one change is judged alone: fadeMs = 200 with fade still
        // off gives false, while fade = true gives true.
        NativeFXSettings settings;
        test.change(settings);
        EXPECT_EQ(settings.hasEffects(), test.hasEffects) << test.name;
        // A change without an effect must still make the settings unequal, so a row that sets a
        // field to its default value fails here.
        EXPECT_NE(settings, NativeFXSettings()) << test.name; // equality looks at all sixteen
    }
}

TEST(NativeEditorDestinationTest, storedTextsRoundTripAndNothingElseNamesADestination) {
    const std::vector<std::pair<NativeEditorDestination, std::string>> names = {
        {NativeEditorDestination::afterEffects, "After Effects"}, {NativeEditorDestination::premiere, "Premiere Pro"},
        {NativeEditorDestination::finalCut, "Final Cut Pro"},     {NativeEditorDestination::capCut, "CapCut"},
        {NativeEditorDestination::resolve, "DaVinci Resolve"},
    };
    // Checked first because the loop indexes kEditorDestinations by row; a destination added
    // without a row also fails here.
    ASSERT_EQ(names.size(), kEditorDestinations.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto [destination, name] = names[i];
        EXPECT_EQ(kEditorDestinations[i], destination);
        EXPECT_EQ(editorDestinationFromString(toString(destination)), destination);
        EXPECT_EQ(displayName(destination), name);
        EXPECT_EQ(usesHandoffWindow(destination), destination == NativeEditorDestination::finalCut ||
                                                      destination == NativeEditorDestination::resolve);
    }
    // Literal texts are needed as well: the round trip above would still pass if both directions
    // changed together, yet state files already saved would no longer match.
    EXPECT_EQ(toString(NativeEditorDestination::capCut), "capcut");
    EXPECT_EQ(toString(NativeEditorDestination::finalCut), "final-cut");
    // Matching is exact: a wrong capital, a display name in lower case or a trailing blank names
    // no destination.
    for (const char* text : {"", "Final-Cut", "after effects", "capCut", "resolve "}) {
        EXPECT_FALSE(editorDestinationFromString(text)) << text;
    }
}

} // namespace
} // namespace zav
