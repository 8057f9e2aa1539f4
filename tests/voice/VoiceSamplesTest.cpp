/*
 * Covers the pure functions behind a preset's sample: form and preset give a recipe, and the
 * recipe gives the key that names the cache file and the values the renderer takes. The key has to
 * change with every audible setting and with nothing else, or the page would play a wrong sample
 * or render one twice. The last tests cover the hero's title, status and tooltip texts.
 */
#include "platform/Sha256.h"
#include "voice/VoicePageSamples.h"
#include "voice/VoiceSamples.h"

#include <gtest/gtest.h>

#include <limits>

namespace zav {
namespace {

// Holds a text and a name of its own, so a test can see that neither leaks into the sample. The
// speed and pitch are exact in binary and therefore print the same way in the key's text.
nlohmann::json sampleForm() {
    return {{"text", "typed script"}, {"name", "Gate call"}, {"languageCode", "en-US"}, {"voice", 7},
            {"place", "airport"},     {"speed", 1.25},       {"pitch", -2.0}};
}

TEST(VoiceSampleRecipe, speaksThePresetLineWithThePageSettingsAndTheDefaultsWhereThePresetHasNone) {
    const nlohmann::json withLine = voiceSampleRecipe(sampleForm(), {{"name", "Pilot"}, {"text", "Cabin crew, seats."}});
    EXPECT_EQ(withLine["text"], "Cabin crew, seats.");
    EXPECT_EQ(withLine["name"], "Pilot");
    // The voice, like the place, comes from the form: the page has already taken over the preset's
    // settings there.
    EXPECT_EQ(withLine["voice"], 7);
    EXPECT_EQ(withLine["place"], "airport");

    // Text or name of another type count as missing.
    const nlohmann::json without = voiceSampleRecipe(sampleForm(), {{"name", 4}, {"text", nullptr}});
    EXPECT_EQ(without["text"], "This is a sample of this voice.");
    EXPECT_EQ(without["name"], "Voice sample");
    EXPECT_EQ(voiceSampleTitle(without), "Voice sample");
    EXPECT_EQ(voiceSampleTitle(withLine), "Pilot");
}

TEST(VoiceSampleRecipe, cutsTheLineToItsFirst240CharactersCountingClustersNotBytes) {
    // Each "e" + combining acute is one character of three bytes.
    std::string line;
    // 300 characters make 900 bytes, so the three ways to count differ: a cut at 240 bytes would
    // keep 80 characters, one at 240 code points 120, and one at 240 clusters keeps 720 bytes.
    for (int i = 0; i < 300; ++i) {
        line += "e\u0301";
    }
    const nlohmann::json recipe = voiceSampleRecipe(sampleForm(), {{"text", line}});
    EXPECT_EQ(recipe["text"].get<std::string>().size(), 240U * 3);
    const nlohmann::json shortLine = voiceSampleRecipe(sampleForm(), {{"text", "short"}});
    EXPECT_EQ(shortLine["text"], "short");
    // The cut happens before the key: a longer tail changes nothing.
    const nlohmann::json longer = voiceSampleRecipe(sampleForm(), {{"text", line + "more"}});
    EXPECT_EQ(voiceSampleKey(recipe), voiceSampleKey(longer));
}

TEST(VoiceSampleKey, isTheDigestOfTheCompactSortedRecipeWithoutItsNameAndWithTheRenderer) {
    const nlohmann::json recipe = voiceSampleRecipe(sampleForm(), {{"name", "Pilot"}, {"text", "Hi"}});
    // The json object keeps its fields sorted by name, so the text does not depend on the order in
    // which they were set. The renderer's number is part of it: raising the number changes every
    // key, and files made under the old one are no longer matched.
    const std::string expectedText =
        R"({"languageCode":"en-US","pitch":-2.0,"place":"airport","renderer":2,"speed":1.25,"text":"Hi","voice":7})";
    EXPECT_EQ(voiceSampleKey(recipe), hexEncodeDigest(sha256(expectedText)));
    // Two presets that differ only in their names share one sample.
    EXPECT_EQ(voiceSampleKey(voiceSampleRecipe(sampleForm(), {{"name", "Other"}, {"text", "Hi"}})),
              voiceSampleKey(recipe));
}

TEST(VoiceSampleKey, changesWithEverySettingThatChangesTheSound) {
    const nlohmann::json base = voiceSampleRecipe(sampleForm(), {{"text", "Hi"}});
    const auto key = voiceSampleKey(base);
    ASSERT_TRUE(key);
    // A SHA-256 digest has 32 bytes, written as two hex digits each.
    EXPECT_EQ(key->size(), 64U);
    for (const auto& [field, value] :
         std::vector<std::pair<std::string, nlohmann::json>>{{"speed", 1.3},    {"pitch", 1.0},      {"voice", 3},
                                                              {"place", "dry"}, {"languageCode", "de-DE"},
                                                              {"text", "Hello"}}) {
        // A fresh copy for each field, so that every comparison differs from the base in one
        // setting only.
        nlohmann::json changed = base;
        changed[field] = value;
        EXPECT_NE(voiceSampleKey(changed), key) << field;
    }
}

TEST(VoiceSampleKey, aRecipeHoldingANumberThatIsNotFiniteHasNoKey) {
    // The json library writes both values as null, so without a refusal two different recipes
    // would end up with the same key.
    for (const double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        nlohmann::json recipe = voiceSampleRecipe(sampleForm(), {});
        recipe["speed"] = bad;
        EXPECT_FALSE(voiceSampleKey(recipe));
    }
    // Only an object can be a recipe.
    EXPECT_FALSE(voiceSampleKey(nlohmann::json::array()));
}

TEST(VoiceSampleRenderRecipe, readsTheRecipeWithItsDefaults) {
    const NativeVoiceRecipe full = voiceSampleRenderRecipe(voiceSampleRecipe(sampleForm(), {{"text", "Hi"}}));
    EXPECT_EQ(full, (NativeVoiceRecipe{"Hi", 7, 1.25F, -2.0, "airport"}));
    // Each field falls back by itself: the voice is too large for a 32-bit number and becomes 0,
    // the place has the wrong type and becomes dry, and the missing fields take their defaults.
    const NativeVoiceRecipe empty = voiceSampleRenderRecipe({{"voice", 1LL << 40}, {"place", 3}});
    EXPECT_EQ(empty, (NativeVoiceRecipe{"This is a sample of this voice.", 0, 1.0F, 0.0, "dry"}));
}

TEST(VoiceHero, titleAndStatusFollowTheFirstConditionThatHolds) {
    struct Case {
        bool busy, ready, preparing;
        const char* voice;
        const char* title;
        VoiceHeroStatus status;
    };
    // The first row is busy and ready at once, and busy wins. In the third, the voice's name has
    // brackets inside brackets: the title has to cut at the first one, since cutting at the last
    // would leave "Nova (English".
    for (const Case& c : {Case{true, true, false, "Nova (female)", "Nova is speaking…", VoiceHeroStatus::busy},
                          Case{true, false, false, "", "Generating…", VoiceHeroStatus::busy},
                          Case{false, true, false, "Nova (English (US))", "Nova is ready to speak", VoiceHeroStatus::ready},
                          Case{false, true, false, "", "Ready to speak", VoiceHeroStatus::ready},
                          Case{false, false, true, "Nova", "Preparing the voice model…", VoiceHeroStatus::preparing},
                          Case{false, false, false, "Nova", "Voice model unavailable", VoiceHeroStatus::unavailable}}) {
        const VoiceHeroText text = voiceHeroText(c.busy, c.ready, c.preparing, c.voice, "", "", 0, 1, 0);
        EXPECT_EQ(text.title, c.title);
        EXPECT_EQ(text.status, c.status);
    }
}

TEST(VoiceHero, toolTipNamesLanguagePlaceAndSpeedLeavingOutDryAndEmptyParts) {
    EXPECT_EQ(voiceHeroText(false, true, false, "Nova", "English", "Airport", 10, 1.5, 3).toolTip,
              "English · Airport · 1.50×. Voice generation runs on this computer, offline. 3 voices available.");
    EXPECT_EQ(voiceHeroText(false, true, false, "Nova", "English", "Dry", 0, 1, 3).toolTip,
              "English · 1.00×. Voice generation runs on this computer, offline. 3 voices available.");
    // With language and place both empty the text starts at the speed, without a leading
    // separator. A place index of −1, for no place at all, is accepted too.
    EXPECT_EQ(voiceHeroText(false, false, false, "", "", "", -1, 1, 0).toolTip,
              "1.00×. Voice generation runs on this computer, offline. 0 voices available.");
}

} // namespace
} // namespace zav
