/*
 * Checks the voice page's form: how presets and a stored form fill it, how the menus follow the
 * voices, and when it is saved. Tests seed the fake host first and then call makePage(), because
 * building the page reads the stored state and the catalogue. After that they act through the
 * page's setters and compare its getters with what reached the host. Saving is delayed on
 * ManualMainQueue, whose clock the tests move with advance(), so the waiting times can be checked
 * exactly.
 */
#include "FakeVoiceLibrary.h"
#include "FakeVoicePageHost.h"
#include "platform/ManualMainQueue.h"
#include "voice/VoicePageModel.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <limits>

namespace zav {
namespace {

using testing::FakeVoiceLibrary;
using testing::FakeVoicePageHost;

// The sids are not menu positions, so tests go from a menu index to a sid through offeredVoices().
// Two voices are en-US, which makes the English menu Nova and then Orion. A voice without a gender
// has no brackets in its title.
const std::vector<SpeechVoice> kFormVoices{{3, "Nova", "English", "en-US", std::string("female")},
                                           {7, "Orion", "English", "en-US", std::nullopt},
                                           {9, "Lena", "German", "de-DE", std::string("female")},
                                           {4, "Ana", "Catalan", "ca-ES", std::nullopt}};

// The page needs a renderer to be constructed. This one finishes at once and writes no file.
Task<> unusedVoiceRenderer(NativeVoiceRecipe, std::filesystem::path) {
    co_return;
}

// Members are destroyed in reverse order, so the page goes first, while the host, queue and
// library it was given still exist. Keep page last.
struct VoiceFormFixture : ::testing::Test {
    ManualMainQueue main;
    FakeVoicePageHost host;
    FakeVoiceLibrary library{main};
    std::unique_ptr<VoicePageModel> page;

    // Call it after seeding the host. The voices are set before build() so that a stored language
    // and voice can be found in the menus; without them the page behaves as if the voices were
    // still loading.
    void makePage(bool withVoices = true) {
        page = std::make_unique<VoicePageModel>(host, main, library, unusedVoiceRenderer);
        if (withVoices) {
            page->setVoices(kFormVoices);
        }
        page->build();
    }
    // Looking up a missing key adds a zero, so a form that was never written counts as 0.
    int formWrites() { return host.stateWrites[std::string(kVoiceFormKey)]; }
    // A form that was never stored reads as null, because the lookup adds an empty entry.
    const nlohmann::json& storedForm() { return host.state[std::string(kVoiceFormKey)]; }
};

TEST_F(VoiceFormFixture, theFirstBuildAppliesTheFirstCataloguePresetAndStoresTheFormOnce) {
    host.catalog = nlohmann::json::array(
        {{{"name", "Announcer"}, {"voice", 7}, {"speed", 1.2}, {"place", "pa"}, {"text", "Now boarding"}},
         {{"name", "Whisper"}}});
    makePage();
    // Row 0 is "Custom settings", so the first catalogue preset is row 1.
    EXPECT_EQ(page->presetIndex(), 1);
    EXPECT_EQ(page->scriptText(), "Now boarding");
    EXPECT_EQ(page->offeredVoices()[static_cast<std::size_t>(page->voiceIndex())].sid, 7);
    EXPECT_EQ(page->placeIndex(), 8);
    EXPECT_EQ(page->speedLabel(), "1.20×");
    // Building only schedules the save; the write comes when the quarter second has passed.
    EXPECT_EQ(formWrites(), 0);
    main.advance(0.25);
    ASSERT_EQ(formWrites(), 1);
    // The form is stored complete, with keys the preset did not have: the language is that of
    // voice 7 and the pitch is 0. The preset's own name is not copied, since the form's name is
    // the one for the library.
    const nlohmann::json expected = {
        {"text", "Now boarding"}, {"name", ""},  {"languageCode", "en-US"}, {"voice", 7}, {"place", "pa"},
        {"speed", 1.2},           {"pitch", 0.0}};
    EXPECT_EQ(storedForm(), expected);
}

TEST_F(VoiceFormFixture, aStoredFormIsAppliedAndTheMenuThenShowsCustomSettings) {
    host.catalog = nlohmann::json::array({{{"name", "Announcer"}, {"voice", 7}}});
    // A stored form takes precedence over the catalogue, so Announcer is offered but not applied.
    host.state[std::string(kVoiceFormKey)] = {
        {"text", "Hello"}, {"name", "Greeting"}, {"languageCode", "de-DE"}, {"voice", 9}, {"place", "hall"},
        {"speed", 0.8},    {"pitch", -3}};
    makePage();
    EXPECT_EQ(page->presetIndex(), 0);
    EXPECT_EQ(page->presetTitles(), (std::vector<std::string>{"Custom settings", "Announcer"}));
    EXPECT_EQ(page->nameText(), "Greeting");
    EXPECT_EQ(page->languageCodes()[static_cast<std::size_t>(page->languageIndex())], "de-DE");
    // The voice menu holds only voices of the chosen language, and Lena is the one German voice.
    EXPECT_EQ(page->voiceTitles(), (std::vector<std::string>{"Lena (female)"}));
    EXPECT_EQ(page->pitchLabel(), "-3 semitones");
    main.advance(1);
    EXPECT_EQ(storedForm()["name"], "Greeting");
    EXPECT_EQ(storedForm()["place"], "hall");
}

TEST_F(VoiceFormFixture, voicesThatArriveLaterPickEnglishAndTheFirstVoice) {
    // With no voices loaded, neither the stored German nor voice 7 can be selected. When voices
    // arrive later, the page falls back to English and its first voice and does not return to the
    // stored pair.
    host.state[std::string(kVoiceFormKey)] = {{"voice", 7}, {"languageCode", "de-DE"}};
    makePage(false);
    EXPECT_EQ(page->languageIndex(), -1);
    EXPECT_EQ(page->voiceIndex(), -1);
    // The form stays complete without menus: en-US and voice 0 fill the gaps.
    EXPECT_EQ(page->currentForm()["languageCode"], "en-US");
    EXPECT_EQ(page->currentForm()["voice"], 0);
    page->setVoices(kFormVoices);
    // The languages are ordered by code and not by title, which is why German comes before
    // English.
    EXPECT_EQ(page->languageCodes(), (std::vector<std::string>{"ca-ES", "de-DE", "en-US"}));
    EXPECT_EQ(page->languageTitles(), (std::vector<std::string>{"Catalan", "German", "English"}));
    EXPECT_EQ(page->languageCodes()[static_cast<std::size_t>(page->languageIndex())], "en-US");
    EXPECT_EQ(page->voiceIndex(), 0);
    EXPECT_EQ(page->voiceTitles(), (std::vector<std::string>{"Nova (female)", "Orion"}));
    page->chooseVoice(1);
    page->setVoices(kFormVoices);
    EXPECT_EQ(page->voiceIndex(), 1) << "the chosen voice is kept across refreshes";
}

TEST_F(VoiceFormFixture, recipesAreCopiedKeyByKeyAndWrongTypesCountAsMissing) {
    // The third recipe has a wrong type or an unusable value under every key but its name: 2 to
    // the power of 40 does not fit a 32-bit voice number, NaN is no pitch and "attic" is no known
    // place. The last entry is not an object, yet it keeps its row under the title "Preset".
    host.catalog = nlohmann::json::array({
        {{"name", "Full"},
         {"languageCode", "de-DE"},
         {"voice", 9},
         {"speed", 1.5},
         {"pitch", 4},
         {"place", "office"},
         {"text", "Guten Tag"}},
        {{"name", "Bare"}},
        {{"name", "Wrong"},
         {"languageCode", 5},
         {"voice", std::int64_t{1} << 40},
         {"speed", "fast"},
         {"pitch", std::numeric_limits<double>::quiet_NaN()},
         {"place", "attic"},
         {"text", 12}},
        "not a recipe",
    });
    makePage();
    ASSERT_EQ(page->presetIndex(), 1);
    // Moves the speed away from 1.0, so that a return to the default can be seen below.
    page->setSpeed(0.7);
    // A missing key is handled in two ways. Script, language and voice stay as they were, while
    // speed, pitch and place go back to 1.0, 0 and the first place.
    page->choosePreset(2);
    EXPECT_EQ(page->scriptText(), "Guten Tag") << "a recipe without text leaves the script";
    EXPECT_EQ(page->languageCodes()[static_cast<std::size_t>(page->languageIndex())], "de-DE");
    EXPECT_EQ(page->speed(), 1.0);
    EXPECT_EQ(page->pitch(), 0.0);
    EXPECT_EQ(page->placeIndex(), 0);
    // Applies the full recipe again, so the next one starts from speed 1.5 and pitch 4 and its
    // defaults cannot be left over from before.
    page->choosePreset(1);
    page->choosePreset(3);
    EXPECT_EQ(page->scriptText(), "Guten Tag");
    EXPECT_EQ(page->offeredVoices()[static_cast<std::size_t>(page->voiceIndex())].sid, 9);
    EXPECT_EQ(page->speed(), 1.0);
    EXPECT_EQ(page->pitch(), 0.0);
    EXPECT_EQ(page->placeIndex(), 0);
    EXPECT_EQ(page->presetTitles().back(), "Preset");
    page->choosePreset(4);
    EXPECT_EQ(page->placeIndex(), 0);
    page->setPitch(5);
    page->choosePreset(0);
    EXPECT_EQ(page->pitch(), 5.0) << "Custom settings applies nothing";
    // Values that are not finite are ignored and the earlier ones stay, whereas a finite value out
    // of range is clamped, as 9 is to 2.0.
    page->setSpeed(std::numeric_limits<double>::infinity());
    page->setPitch(std::nan(""));
    EXPECT_EQ(page->speed(), 1.0);
    EXPECT_EQ(page->pitch(), 5.0);
    page->setSpeed(9);
    EXPECT_EQ(page->speed(), 2.0);
    page->choosePlace(11);
    EXPECT_EQ(page->currentForm()["place"], "dry");
}

TEST_F(VoiceFormFixture, summariesAndTheCustomPresetIndex) {
    host.catalog = nlohmann::json::array({{{"name", "A"}}, {{"name", "B"}}, {{"name", "C"}}});
    host.state[std::string(kVoicePresetsKey)] =
        nlohmann::json::array({{{"name", "Mine"}, {"id", "1"}}, {{"name", "Also mine"}, {"id", "2"}}});
    host.state[std::string(kVoiceFormKey)] = nlohmann::json::object();
    makePage();
    // The voice is looked up by its sid. An empty recipe shows "Voice" for the unknown name and
    // the defaults for the rest.
    EXPECT_EQ(page->recipeSummary({{"voice", 3}, {"speed", 1.1}, {"pitch", 2}, {"place", "hall"}}),
              "Nova · 1.10× · +2 st · Hall");
    EXPECT_EQ(page->recipeSummary(nlohmann::json::object()), "Voice · 1.00× · +0 st · Dry");
    // The menu holds row 0, three catalogue presets in rows 1 to 3 and the user's own from row 4,
    // so row 5 is index 5 - 4 = 1.
    page->choosePreset(5);
    EXPECT_EQ(page->selectedCustomPresetIndex(), std::optional<std::size_t>(1));
    page->choosePreset(3);
    EXPECT_EQ(page->selectedCustomPresetIndex(), std::nullopt);
    // Row 3 is a catalogue preset. Update, rename and delete check for that before they ask
    // anything, so only a message appears and no alert is shown.
    page->updatePreset();
    EXPECT_EQ(host.messages.back(),
              std::make_pair(std::string("Choose one of your own presets to update."), true));
    page->renamePreset();
    EXPECT_EQ(host.messages.back().first, "Choose one of your own presets to rename.");
    page->deletePreset();
    EXPECT_EQ(host.messages.back().first, "Select a custom preset to delete.");
    EXPECT_TRUE(host.alerts.empty());
}

TEST_F(VoiceFormFixture, thePresetOperations) {
    host.state[std::string(kVoiceFormKey)] = {{"text", "Hi"}, {"name", "Library name"}};
    makePage();
    const std::string key(kVoicePresetsKey);

    // The first answer is a cancelled prompt. The second is only white space, which is empty once
    // trimmed.
    for (const auto& answer : {std::optional<std::string>(), std::optional<std::string>(" \n ")}) {
        host.promptAnswers.push_back(answer);
        page->savePreset();
    }
    EXPECT_EQ(host.stateWrites[key], 0) << "cancelled or blank answers do nothing";

    host.promptAnswers.push_back("  Calm  ");
    page->savePreset();
    ASSERT_EQ(host.state[key].size(), 1U);
    // This is a copy, so the later changes to the stored array do not alter it.
    const nlohmann::json saved = host.state[key][0];
    EXPECT_EQ(saved["name"], "Calm");
    EXPECT_EQ(saved["text"], "Hi");
    ASSERT_TRUE(saved["id"].is_string());
    const std::string id = saved["id"];
    // The id has the length of a UUID in text form, 32 hex digits and 4 hyphens. The next check
    // requires capital letters; digits and hyphens are unchanged by it.
    EXPECT_EQ(id.size(), 36U);
    EXPECT_EQ(id, [&] {
        std::string upper = id;
        for (char& c : upper)
            c = static_cast<char>(std::toupper(c));
        return upper;
    }());
    EXPECT_EQ(page->presetIndex(), 0) << "a newly saved preset is not selected";
    EXPECT_EQ(page->presetTitles().back(), "Calm");

    // The catalogue is empty here, so the first preset of the user's own is row 1. It must be
    // selected, as the calls below act on the selection.
    page->choosePreset(1);
    page->setScript("Changed");
    // The update needs a confirming answer; without one the fake host would answer 1001 and
    // nothing would be stored.
    host.alertAnswers.push_back(1000);
    page->updatePreset();
    EXPECT_EQ(host.state[key][0]["text"], "Changed");
    EXPECT_EQ(host.state[key][0]["name"], "Calm") << "the library name does not overwrite the preset's";
    // The id survives an update, so the preset stays the same entry with new settings.
    EXPECT_EQ(host.state[key][0]["id"], id);
    EXPECT_EQ(page->presetIndex(), 1);

    host.promptAnswers.push_back("Calmer");
    page->renamePreset();
    // The fake records the suggested text in brackets, which shows that the prompt starts with the
    // current name.
    EXPECT_EQ(host.prompts.back(), "Rename voice preset [Calm]");
    EXPECT_EQ(host.state[key][0]["name"], "Calmer");

    host.alertAnswers.push_back(1001);
    page->deletePreset();
    EXPECT_EQ(host.alerts.back(), "Delete the preset \u2018Calmer\u2019?");
    EXPECT_EQ(host.state[key].size(), 1U) << "Cancel keeps it";
    host.alertAnswers.push_back(1000);
    page->deletePreset();
    EXPECT_TRUE(host.state[key].empty());
    EXPECT_EQ(page->presetIndex(), 0) << "the old index no longer exists";
}

TEST_F(VoiceFormFixture, aBurstOfChangesIsStoredOnceAQuarterSecondAfterTheLast) {
    host.state[std::string(kVoiceFormKey)] = nlohmann::json::object();
    makePage();
    // Lets any save left over from building the page run, so the count taken next is a stable
    // baseline.
    main.advance(1);
    const int before = formWrites();
    page->setScript("a");
    main.advance(0.1);
    page->setScript("ab");
    main.advance(0.1);
    page->setPitch(2);
    // Each change restarts the wait. The last came at 0.2 s, so the save is due at 0.45 s: this
    // step reaches 0.44 s and the next 0.46 s. Counted from the first change, it would already
    // have happened at 0.25 s.
    main.advance(0.24);
    EXPECT_EQ(formWrites(), before);
    main.advance(0.02);
    EXPECT_EQ(formWrites(), before + 1);
    EXPECT_EQ(storedForm()["text"], "ab");
    EXPECT_EQ(storedForm()["pitch"], 2.0);
    page->setScript("gone");
    // The page is destroyed while its save is still pending, so the queue must not call into it
    // when the time comes.
    page.reset();
    main.advance(1);
    EXPECT_EQ(formWrites(), before + 1) << "no save after the page is gone";
}

TEST_F(VoiceFormFixture, saveFormStoresAtOnceAndDropsThePendingSave) {
    host.state[std::string(kVoiceFormKey)] = nlohmann::json::object();
    makePage();
    main.advance(1);
    const int before = formWrites();
    page->setScript("last words");
    page->saveForm();
    EXPECT_EQ(formWrites(), before + 1);
    EXPECT_EQ(storedForm()["text"], "last words");
    // Runs well past the quarter second. A pending save that had not been dropped would write a
    // second time here.
    main.advance(1);
    EXPECT_EQ(formWrites(), before + 1);
}

} // namespace
} // namespace zav
