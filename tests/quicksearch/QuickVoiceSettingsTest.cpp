// The voice line's settings as plain values: the tile texts, stored forms of every kind, arrow-key
// stepping, the tile and presets menus and the 500-character cut.
#include "quicksearch/QuickVoiceSettings.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zav {
namespace {

// The order matters to the tests below: the first voice is the default, stepping follows the list,
// and the two English voices stand apart so that grouping has to bring them together. Bruno has no
// gender, which covers the title without a suffix.
const std::vector<SpeechVoice> kVoices = {
    {11, "Ava", "English", "en-US", "female"},
    {12, "Bruno", "German", "de-DE", std::nullopt},
    {13, "Cleo", "English", "en-GB", "female"},
};

TEST(QuickVoiceSettings, tileTextsFollowTheTables) {
    struct Case {
        double speed;
        const char* label;
    };
    // A pace close to a named one takes its name, so 1.01 is "Natural" and 0.91 is "Slower".
    // Others are written with two decimals: 1.05 is already too far from 1 for the name.
    for (const Case& c :
         {Case{1.0, "Natural"}, Case{1.01, "Natural"}, Case{1.05, "1.05×"}, Case{1.08, "1.08×"},
          Case{0.75, "Much slower"}, Case{0.91, "Slower"}, Case{1.3, "Much faster"}, Case{2.0, "2.00×"}}) {
        EXPECT_EQ(speedLabel(c.speed), c.label) << c.speed;
    }
    struct PitchCase {
        double pitch;
        const char* text;
    };
    // Values that round to zero at one decimal, such as 0.04 and -0.049, read "Natural". Others
    // carry their sign, and the word stays plural even for 1.
    for (const PitchCase& c :
         {PitchCase{0, "Natural"}, PitchCase{0.04, "Natural"}, PitchCase{-0.049, "Natural"},
          PitchCase{2, "+2 semitones"}, PitchCase{-6, "-6 semitones"}, PitchCase{1, "+1 semitones"}}) {
        EXPECT_EQ(pitchText(c.pitch), c.text) << c.pitch;
    }
    EXPECT_EQ(placeName("hall"), "Hall");
    EXPECT_EQ(placeName("pa"), "PA system");
    // An unknown room and an empty one both read as no room, so a stored value that is not in the
    // table still has a text.
    EXPECT_EQ(placeName("cathedral"), "No room");
    EXPECT_EQ(placeName(""), "No room");
    EXPECT_EQ(voiceName(12, kVoices), "Bruno");
    // A voice missing from the list is shown by its number, negative ones included.
    EXPECT_EQ(voiceName(7, kVoices), "Voice 7");
    EXPECT_EQ(voiceName(-3, {}), "Voice -3");
}

TEST(QuickVoiceSettings, storedFormsOfWrongKindsFallBack) {
    using nlohmann::json;
    const VoiceSettings defaults{};
    // Nothing stored and no voices gives the plain defaults. With a list, the voice alone changes,
    // to the first entry.
    EXPECT_EQ(restoredVoiceSettings(nullptr, {}), defaults);
    EXPECT_EQ(restoredVoiceSettings(nullptr, kVoices).voice, 11) << "the first voice of the list";

    const json good = {{"voice", 13}, {"speed", 1.08}, {"pitch", 1}, {"place", "radio"}, {"text", "kept"}};
    // The additional "text" key does not disturb the reading of the four settings.
    EXPECT_EQ(restoredVoiceSettings(&good, kVoices), (VoiceSettings{13, 1.08, 1, "radio"}));

    // Each wrong shape of each key: the key counts as absent, the others are kept.
    const json wrong = {{"voice", "7"}, {"speed", true}, {"pitch", json::array()}, {"place", 4}};
    EXPECT_EQ(restoredVoiceSettings(&wrong, {}), defaults);
    const json notADictionary = json::array({1, 2});
    // A stored value that is not a dictionary counts as nothing stored, so the first voice of the
    // list is used again.
    EXPECT_EQ(restoredVoiceSettings(&notADictionary, kVoices), (VoiceSettings{11, 1.0, 0, "dry"}));

    // A voice number past the 32-bit range is no voice; a fraction is not an integer.
    const json huge = {{"voice", 1LL << 40}, {"speed", 0.9}};
    // 1 << 40 does not fit into 32 bits and must not be shortened to some other voice number. The
    // valid speed beside it is kept.
    EXPECT_EQ(restoredVoiceSettings(&huge, kVoices), (VoiceSettings{11, 0.9, 0, "dry"}));
    // Read as a signed number, the largest unsigned value would turn into -1, which is within the
    // 32-bit range. It has to be refused before such a conversion.
    const json hugeUnsigned = {{"voice", std::numeric_limits<std::uint64_t>::max()}};
    EXPECT_EQ(restoredVoiceSettings(&hugeUnsigned, {}).voice, 0);
    const json fraction = {{"voice", 12.5}};
    EXPECT_EQ(restoredVoiceSettings(&fraction, {}).voice, 0);
    const json whole = {{"voice", 12.0}};
    EXPECT_EQ(restoredVoiceSettings(&whole, {}).voice, 12) << "as the state's integer reader reads it";
    // The lowest 32-bit number is still accepted, so the range check includes its end.
    const json negative = {{"voice", -2147483648LL}};
    EXPECT_EQ(restoredVoiceSettings(&negative, {}).voice, std::numeric_limits<std::int32_t>::min());

    // Numbers that are not finite are no pace or pitch.
    const json nan = {{"speed", std::nan("")}, {"pitch", std::numeric_limits<double>::infinity()}};
    // NaN is not equal even to itself, so a NaN let through would make these settings differ from
    // their own copy.
    const VoiceSettings fromNaN = restoredVoiceSettings(&nan, {});
    EXPECT_EQ(fromNaN.speed, 1.0);
    EXPECT_EQ(fromNaN.pitch, 0.0);
}

TEST(QuickVoiceSettings, savingTheFormKeepsItsOtherKeys) {
    using nlohmann::json;
    const json form = {{"text", "Hello"}, {"languageCode", "en-GB"}, {"voice", 3}, {"place", "hall"}};
    // The four settings are replaced or added and the rest of the form stays: voice goes from 3 to
    // 12, speed and pitch are new, and "text" and "languageCode" are untouched.
    const json saved = savedVoiceForm(&form, VoiceSettings{12, 1.15, -2, "office"});
    EXPECT_EQ(saved, (json{{"text", "Hello"},
                           {"languageCode", "en-GB"},
                           {"voice", 12},
                           {"speed", 1.15},
                           {"pitch", -2.0},
                           {"place", "office"}}));
    // The json comparison treats 12 and 12.0 as equal, so the check above would not notice a voice
    // stored as a fraction type.
    EXPECT_TRUE(saved["voice"].is_number_integer());
    const json notADictionary = "form";
    // A form that is not a dictionary has no keys to keep, so the result is a new one with just
    // the four settings.
    EXPECT_EQ(savedVoiceForm(&notADictionary, VoiceSettings{}).size(), 4U);
    EXPECT_EQ(savedVoiceForm(nullptr, VoiceSettings{}),
              (json{{"voice", 0}, {"speed", 1.0}, {"pitch", 0.0}, {"place", "dry"}}));
}

TEST(QuickVoiceSettings, steppingFindsTheNearestAndStopsAtTheEnds) {
    struct Case {
        const char* what;
        VoiceSettings from;
        // Tile 0 is the voice, 1 the pace, 2 the pitch and 3 the room. A step of 1 is the Down key
        // and -1 is Up.
        int tile;
        int step;
        VoiceSettings to;
    };
    const VoiceSettings base{};
    // Takes the settings by value, so each table row starts from an untouched base and names only
    // the field it changes.
    auto with = [](VoiceSettings settings, auto change) {
        change(settings);
        return settings;
    };
    // Pace, pitch and room first snap to the nearest or first entry, then move one step and stop
    // at the ends. For 1.06 the distance to 1 is 0.06 and to 1.15 it is 0.09, so Down starts at
    // Natural and gives 1.15. Voices wrap instead: from 13, the last of the list, the next is 11.
    // The unknown voice 99 counts as the first, so one step gives 12.
    const std::vector<Case> cases = {
        {"Down on Much faster stays", with(base, [](auto& s) { s.speed = 1.3; }), 1, 1,
         with(base, [](auto& s) { s.speed = 1.3; })},
        {"Up on Much slower stays", with(base, [](auto& s) { s.speed = 0.75; }), 1, -1,
         with(base, [](auto& s) { s.speed = 0.75; })},
        {"1.06 is nearest Natural; Down gives Faster", with(base, [](auto& s) { s.speed = 1.06; }), 1, 1,
         with(base, [](auto& s) { s.speed = 1.15; })},
        {"1.08 is 0.07 from Faster and 0.08 from Natural; Down gives Much faster",
         with(base, [](auto& s) { s.speed = 1.08; }), 1, 1, with(base, [](auto& s) { s.speed = 1.3; })},
        {"Up on Natural pitch gives -2", base, 2, -1, with(base, [](auto& s) { s.pitch = -2; })},
        {"pitch 1 ties 0 and 2, the earlier wins; Down gives +2", with(base, [](auto& s) { s.pitch = 1; }), 2,
         1, with(base, [](auto& s) { s.pitch = 2; })},
        {"pitch far above stays at +6", with(base, [](auto& s) { s.pitch = 40; }), 2, 1,
         with(base, [](auto& s) { s.pitch = 6; })},
        {"an unknown room steps as the first", with(base, [](auto& s) { s.place = "cave"; }), 3, 1,
         with(base, [](auto& s) { s.place = "laptop"; })},
        {"Up on the first room stays", base, 3, -1, base},
        {"Down on the last room stays", with(base, [](auto& s) { s.place = "airport"; }), 3, 1,
         with(base, [](auto& s) { s.place = "airport"; })},
        {"voices wrap forwards", with(base, [](auto& s) { s.voice = 13; }), 0, 1,
         with(base, [](auto& s) { s.voice = 11; })},
        {"voices wrap backwards", with(base, [](auto& s) { s.voice = 11; }), 0, -1,
         with(base, [](auto& s) { s.voice = 13; })},
        {"an unknown voice steps from the first", with(base, [](auto& s) { s.voice = 99; }), 0, 1,
         with(base, [](auto& s) { s.voice = 12; })},
    };
    for (const Case& c : cases) {
        const auto stepped = steppedVoiceSettings(c.from, c.tile, c.step, kVoices);
        ASSERT_TRUE(stepped.has_value()) << c.what;
        EXPECT_EQ(*stepped, c.to) << c.what;
    }
    // The result is an index into the pitch list, which starts at -6: index 3 is 0 and index 2 is
    // -2. A tie goes to the lower index.
    EXPECT_EQ(nearestPitch(1), 3U);
    EXPECT_EQ(nearestPitch(-1), 2U) << "-1 ties -2 and 0: -2 comes first";
    EXPECT_FALSE(steppedVoiceSettings(base, 0, 1, {}).has_value()) << "no voices: nothing changes";
    // Tiles end at 3, so 4 gives no value instead of unchanged settings.
    EXPECT_FALSE(steppedVoiceSettings(base, 4, 1, kVoices).has_value());
}

TEST(QuickVoiceSettings, tileMenusMarkTheCurrentSetting) {
    // Speed and pitch are slightly off their named values on purpose: the menus must still find
    // the entry to mark for 1.01 and 0.04.
    const VoiceSettings settings{13, 1.01, 0.04, "desk"};
    const auto voices = tileMenu(0, settings, kVoices);
    ASSERT_EQ(voices.size(), 2U);
    EXPECT_EQ(voices[0].title, "English");
    // The mixed mark shows which language holds the current voice, here 13, without opening the
    // submenu.
    EXPECT_TRUE(voices[0].mixed);
    // Voices are grouped by the language's name and not by its code, so en-US and en-GB share one
    // submenu.
    ASSERT_EQ(voices[0].submenu.size(), 2U);
    EXPECT_EQ(voices[0].submenu[0].title, "Ava · female");
    EXPECT_FALSE(voices[0].submenu[0].checked);
    EXPECT_TRUE(voices[0].submenu[1].checked);
    EXPECT_EQ(voices[1].title, "German");
    EXPECT_FALSE(voices[1].mixed);
    EXPECT_EQ(voices[1].submenu[0].title, "Bruno") << "no gender, no suffix";
    EXPECT_EQ(voices[1].submenu[0].choice->voice, 12);
    EXPECT_TRUE(tileMenu(0, settings, {}).empty());

    const auto paces = tileMenu(1, settings, kVoices);
    ASSERT_EQ(paces.size(), 5U);
    EXPECT_TRUE(paces[2].checked);
    EXPECT_EQ(paces[4].choice->speed, 1.3);
    // Each choice holds complete settings, copied from the current ones with a single field
    // changed, so applying it can simply replace them all.
    EXPECT_EQ(paces[4].choice->place, "desk") << "a choice changes one setting only";

    const auto pitches = tileMenu(2, settings, kVoices);
    ASSERT_EQ(pitches.size(), 7U);
    EXPECT_EQ(pitches[0].title, "-6 semitones");
    EXPECT_EQ(pitches[3].title, "Natural");
    EXPECT_TRUE(pitches[3].checked);

    const auto rooms = tileMenu(3, settings, kVoices);
    ASSERT_EQ(rooms.size(), 11U);
    EXPECT_EQ(rooms[2].title, "On the desk");
    EXPECT_TRUE(rooms[2].checked);
    // Counting the marks makes sure that no second room is ticked beside the right one.
    EXPECT_EQ(std::count_if(rooms.begin(), rooms.end(), [](const auto& item) { return item.checked; }), 1);
}

TEST(QuickVoiceSettings, presetsComeFromTheFormTheCatalogueAndTheUser) {
    using nlohmann::json;
    const auto none = presetsMenu(voicePresets(nullptr, nullptr, nullptr, kVoices));
    ASSERT_EQ(none.size(), 1U);
    EXPECT_EQ(none[0].title, "No presets yet");
    // The row is only a notice. Having no choice, it gives the caller nothing to apply.
    EXPECT_FALSE(none[0].choice.has_value());

    // The form's own "name" is ignored, since its preset is titled "Last used".
    const json form = {{"voice", 12}, {"speed", 1.15}, {"pitch", 2}, {"place", "hall"}, {"name", "Mine"}};
    const json catalog =
        json::array({{{"name", "Announcer"}, {"voice", 11}, {"place", "pa"}}, {{"pitch", -4}}});
    const json custom = json::array({{{"name", "Robot"}, {"speed", "fast"}, {"id", "x"}}});
    const auto presets = voicePresets(&form, &catalog, &custom, kVoices);
    // The form comes first, then the two catalogue entries, then the user's own, which is the
    // order the indexes below rely on.
    ASSERT_EQ(presets.size(), 4U);
    EXPECT_EQ(presets[0].name, "Last used");
    EXPECT_EQ(presets[0].settings, (VoiceSettings{12, 1.15, 2, "hall"}));
    // The summary joins the same texts the tiles show: voice 12 is Bruno, 1.15 is Faster, 2 is +2
    // semitones and "hall" is Hall.
    EXPECT_EQ(presets[0].summary, "Bruno · Faster · +2 semitones · Hall");
    EXPECT_EQ(presets[1].name, "Announcer");
    EXPECT_EQ(presets[1].summary, "Ava · Natural · Natural · PA system");
    // The second catalogue entry has only a pitch, so its name falls back to "Preset".
    EXPECT_EQ(presets[2].name, "Preset");
    EXPECT_EQ(presets[2].settings.pitch, -4);
    EXPECT_EQ(presets[3].settings.speed, 1.0) << "a speed of another kind reads as 1";
    const auto menu = presetsMenu(presets);
    EXPECT_EQ(menu[1].title, "Announcer — Ava · Natural · Natural · PA system");
    EXPECT_EQ(menu[1].choice, presets[1].settings);

    // An entry that is not an array of dictionaries gives nothing; a form that is not a dictionary neither.
    const json mixed = json::array({{{"name", "Good"}}, 3});
    const json text = "presets";
    // A single wrong element discards its whole list: the 3 in mixed takes the entry named "Good"
    // with it.
    EXPECT_TRUE(voicePresets(&text, &mixed, &text, kVoices).empty());
}

TEST(QuickVoiceSettings, theSpokenTextIsCutAt500Characters) {
    // 500 characters are the longest text that passes whole, so the cut flag first appears with
    // the 501st.
    const std::string exactly(500, 'a');
    EXPECT_FALSE(spokenText(exactly).cut);
    EXPECT_EQ(spokenText(exactly).text, exactly);
    const auto cut = spokenText(exactly + "b");
    EXPECT_TRUE(cut.cut);
    EXPECT_EQ(cut.text, exactly);
    // Characters as the user sees them: 500 accented letters of two code points each, and a flag.
    std::string accents;
    for (int i = 0; i < 500; ++i) {
        // Each round adds three bytes and two code points but one visible character. The finished
        // string has 1500 bytes and 1000 code points, so counting either would cut it too early.
        accents += "e\xCC\x81";
    }
    EXPECT_FALSE(spokenText(accents).cut);
    // The flag is one visible character made of two code points and eight bytes. As the 501st
    // character it must go completely, leaving no half of it behind.
    const auto flagged = spokenText(accents + "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA");
    EXPECT_TRUE(flagged.cut);
    EXPECT_EQ(flagged.text, accents);
}

} // namespace
} // namespace zav
