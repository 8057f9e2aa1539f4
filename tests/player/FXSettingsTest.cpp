/*
 * Checks how a settings record is judged, written as JSON, read back and hashed. Each test starts
 * from default records or raw JSON and compares results across those steps, so the writer, the
 * reader and equality are held to one another. Two key orders matter: the writer's own order, seen
 * through ordered JSON, and the sorted order of the text form. The tests share no state and can
 * run in any order.
 */
#include "model/NativeFXSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <unordered_map>

namespace zav {
namespace {

// Takes ordered_json because plain nlohmann::json sorts its keys, which would hide the writing
// order that the callers compare.
std::vector<std::string> keysOf(const nlohmann::ordered_json& object) {
    std::vector<std::string> keys;
    for (const auto& item : object.items()) {
        keys.push_back(item.key());
    }
    return keys;
}

TEST(FXSettings, theDefaultRecordIsNeutralAndWritesSevenKeysInOrder) {
    const NativeFXSettings defaults;
    EXPECT_FALSE(defaults.hasEffects());
    const auto object = fxSettingsJSON(defaults);
    ASSERT_TRUE(object);
    EXPECT_EQ(keysOf(*object), (std::vector<std::string>{"pitch", "reverse", "channels", "fade", "fadeMs",
                                                         "normalize", "peakDb"}));
    // With true the text has sorted keys: "channels" leads here, while "pitch" leads in the object
    // above.
    EXPECT_EQ(
        *fxSettingsJSONText(defaults, true),
        R"({"channels":"none","fade":false,"fadeMs":10.0,"normalize":false,"peakDb":-1.0,"pitch":0.0,"reverse":false})");
}

TEST(FXSettings, onlyTheSwitchesMakeAnEdit) {
    struct Case {
        const char* name;
        void (*change)(NativeFXSettings&);
        bool effects;
    };
    const Case cases[] = {
        {"pitch", [](NativeFXSettings& s) { s.pitch = -1; }, true},
        {"reverse", [](NativeFXSettings& s) { s.reverse = true; }, true},
        {"channels", [](NativeFXSettings& s) { s.channels = "swap"; }, true},
        {"fade", [](NativeFXSettings& s) { s.fade = true; }, true},
        {"normalize", [](NativeFXSettings& s) { s.normalize = true; }, true},
        {"speed", [](NativeFXSettings& s) { s.speed = 1.05; }, true},
        {"lowCut", [](NativeFXSettings& s) { s.lowCut = 20; }, true},
        {"highCut", [](NativeFXSettings& s) { s.highCut = 1000; }, true},
        {"room", [](NativeFXSettings& s) { s.room = "hall"; }, true},
        {"echo", [](NativeFXSettings& s) { s.echo = true; }, true},
        {"gainDb", [](NativeFXSettings& s) { s.gainDb = -3; }, true},
        {"negative cuts",
         [](NativeFXSettings& s) {
             // A cut counts only above zero: lowCut 20 is an edit, -5 is not.
             s.lowCut = -5;
             s.highCut = -1;
         },
         false},
        {"amounts",
         [](NativeFXSettings& s) {
             // Amounts alone change no sound while their switches are off, so echoTime 1 with echo
             // false is still no edit.
             s.fadeMs = 40;
             s.peakDb = -6;
             s.roomMix = 90;
             s.echoTime = 1;
             s.echoFeedback = 80;
         },
         false},
    };
    for (const Case& c : cases) {
        NativeFXSettings s;
        c.change(s);
        EXPECT_EQ(s.hasEffects(), c.effects) << c.name;
    }
}

TEST(FXSettings, optionalKeysAreWrittenOnlyUnderTheirConditions) {
    NativeFXSettings gain;
    gain.gainDb = -3;
    EXPECT_TRUE(gain.hasEffects());
    EXPECT_EQ(keysOf(*fxSettingsJSON(gain)).back(), "gainDb");

    NativeFXSettings quietRoom;
    quietRoom.roomMix = 50;
    // With no room chosen the mix of 50 is not written, so reading falls back to the default 30.
    // The records then differ although their sorted texts are equal.
    const auto quietRead = readFXSettings(nlohmann::json(*fxSettingsJSON(quietRoom)));
    ASSERT_TRUE(quietRead);
    EXPECT_EQ(quietRead->roomMix, 30);
    EXPECT_NE(*quietRead, quietRoom);
    EXPECT_EQ(fxSettingsJSONText(*quietRead, true), fxSettingsJSONText(quietRoom, true));

    NativeFXSettings unwritten;
    unwritten.echoTime = 0.5;
    unwritten.fadeMs = 40;
    unwritten.lowCut = -5;
    const auto object = *fxSettingsJSON(unwritten);
    EXPECT_FALSE(object.contains("echoTime"));
    EXPECT_FALSE(object.contains("echo"));
    EXPECT_FALSE(object.contains("lowCut"));
    // The object is const, so operator[] needs an existing key; fadeMs is present even with fade
    // off.
    EXPECT_EQ(object["fadeMs"], 40);
    EXPECT_EQ(readFXSettings(nlohmann::json(object))->lowCut, 0);

    // Meets the condition of every optional key at once, to fix their full order and a lossless
    // round trip through text.
    NativeFXSettings full;
    full.pitch = 3;
    full.gainDb = 1.5;
    full.speed = 0.75;
    full.lowCut = 80;
    full.highCut = 9000;
    full.room = "cathedral";
    full.roomMix = 70;
    full.echo = true;
    full.echoTime = 0.4;
    full.echoFeedback = 60;
    const auto fullObject = *fxSettingsJSON(full);
    EXPECT_EQ(keysOf(fullObject),
              (std::vector<std::string>{"pitch", "reverse", "channels", "fade", "fadeMs", "normalize",
                                        "peakDb", "gainDb", "speed", "lowCut", "highCut", "room", "roomMix",
                                        "echo", "echoTime", "echoFeedback"}));
    EXPECT_EQ(readFXSettings(nlohmann::json::parse(fullObject.dump())), full);

    NativeFXSettings broken;
    // The library would dump NaN as null, so the writer gives no object at all, and the stored
    // state value is missing too.
    broken.speed = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(fxSettingsJSON(broken)) << "JSON holds no NaN";
    EXPECT_FALSE(lastFXSettingsStateValue(broken));
}

TEST(FXSettings, readingIsLenientAboutKeysButNotAboutTypes) {
    EXPECT_EQ(readFXSettings(nlohmann::json::object()), NativeFXSettings{});
    const auto extra = readFXSettings(nlohmann::json{{"pitch", 2}, {"colour", "blue"}});
    ASSERT_TRUE(extra);
    EXPECT_EQ(extra->pitch, 2);
    // One value of the wrong type rejects the whole record: 1 is no boolean, true is no number,
    // and null does not stand for a missing key.
    for (const char* text : {R"({"pitch":"2"})", R"({"reverse":1})", R"({"channels":false})",
                             R"({"speed":true})", R"({"room":null})", R"([1,2])", R"("pitch")"}) {
        EXPECT_FALSE(readFXSettings(nlohmann::json::parse(text))) << text;
    }
}

TEST(FXSettings, theLastAppliedEditIsKeptAsUnsortedText) {
    NativeFXSettings applied;
    applied.pitch = -2;
    applied.echo = true;
    const auto stored = lastFXSettingsStateValue(applied);
    ASSERT_TRUE(stored && stored->is_string());
    // rfind from position 0 matches only at the start, so this is a prefix test.
    EXPECT_EQ(stored->get<std::string>().rfind(R"({"pitch":-2.0,"reverse":false,"channels":"none")", 0), 0u);
    EXPECT_EQ(lastFXSettings(&*stored), applied);

    const nlohmann::json absentIsNull;
    const nlohmann::json cases[] = {absentIsNull, 3, "", "{not json", R"({"pitch":"high"})", R"([])"};
    EXPECT_FALSE(lastFXSettings(nullptr));
    for (const auto& value : cases) {
        EXPECT_FALSE(lastFXSettings(&value)) << value.dump();
    }
    // This is a JSON string holding the text of an empty object, so it parses to the defaults,
    // whereas the empty string above gives nothing.
    const nlohmann::json empty = "{}";
    EXPECT_EQ(lastFXSettings(&empty), NativeFXSettings{});
}

TEST(FXSettings, equalRecordsHashEqualAndServeAsKeys) {
    NativeFXSettings a;
    // -0.0 equals 0.0 but has different bits, so a hash of the raw bits would break the lookup by
    // a default record below.
    a.gainDb = -0.0;
    EXPECT_EQ(a, NativeFXSettings{});
    EXPECT_EQ(hashValue(a), hashValue(NativeFXSettings{}));
    NativeFXSettings b;
    b.roomMix = 31;
    std::unordered_map<NativeFXSettings, int> table{{a, 1}, {b, 2}};
    EXPECT_EQ(table.size(), 2u);
    EXPECT_EQ(table.at(NativeFXSettings{}), 1);
    EXPECT_NE(hashValue(a), hashValue(b));
}

} // namespace
} // namespace zav
