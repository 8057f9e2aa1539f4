/*
 * Checks the JSON form of a video, its moments on the timeline, and the small text codings for
 * base64, ids and numbers. Videos are written, dumped to text and parsed again, so the round trip
 * covers the text and not just the object in memory. Failures come in two forms: reading a video
 * throws a decode error, while the base64 and id functions return an empty optional.
 */
#include "composition/model/StudioCoding.h"
#include "composition/model/StudioVideo.h"
#include "platform/Uuid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zav {
namespace {

using nlohmann::json;

TEST(StudioVideo, theRequiredKeysAloneReadWithDefaults) {
    const StudioVideo video =
        StudioVideo::fromJson(json::parse(R"({"name":"Shot","path":"/v/Shot.mov","duration":24})"));
    EXPECT_EQ(video.name, "Shot");
    EXPECT_EQ(video.duration, 24.0);
    EXPECT_EQ(video.frameRate, 30);
    EXPECT_TRUE(video.cuts.empty());
    EXPECT_TRUE(video.hits.empty());
    EXPECT_FALSE(video.analysed);
    EXPECT_EQ(video.offset, 0);
    EXPECT_TRUE(video.hasAudio);
    EXPECT_FALSE(video.bookmark);
}

TEST(StudioVideo, writesTheBookmarkAsBase64OnlyWhenThereIsOne) {
    // The fields are filled by position: name, path, bookmark, duration, frame rate, cuts, hits,
    // analysed, offset, audio. A member inserted in the middle would shift the values in these
    // lists.
    StudioVideo video{"Shot", "/v/Shot.mov", {}, 12.5, 25, {1, 4.5}, {2}, true, 3, false};
    auto written = video.toJson();
    EXPECT_FALSE(written.contains("bookmark"));
    EXPECT_EQ(written.size(), 9u);
    EXPECT_EQ(StudioVideo::fromJson(json::parse(written.dump())), video);

    video.bookmark = std::vector<std::uint8_t>{0, 1, 2, 0xfe, 0xff};
    written = video.toJson();
    // The first three bytes give "AAEC". The two left over, 0xfe and 0xff, give "/v8" and one
    // padding sign.
    EXPECT_EQ(written["bookmark"], "AAEC/v8=");
    // The bookmark is the third key, after name and path. With keys sorted by name it would come
    // second, behind "analysed", so this also shows that the written order is kept.
    EXPECT_EQ(std::next(written.begin(), 2).key(), "bookmark");
    EXPECT_EQ(StudioVideo::fromJson(json::parse(written.dump())), video);
}

TEST(StudioVideo, equalityAndWrongTypes) {
    const StudioVideo a{"Shot", "/v.mov", {}, 10, 30, {}, {}, false, 0, true};
    StudioVideo b = a;
    b.hasAudio = false;
    EXPECT_NE(a, b);
    b = a;
    b.bookmark = std::vector<std::uint8_t>{};
    EXPECT_NE(a, b) << "an empty bookmark is still a bookmark";

    // The first three texts each lack one required key. The others hold a wrong type or bad
    // base64, and nothing is converted: "1" is no number and 1 is no boolean.
    for (const char* text : {
             R"({"path":"/v.mov","duration":1})",
             R"({"name":"a","duration":1})",
             R"({"name":"a","path":"/v.mov"})",
             R"({"name":"a","path":"/v.mov","duration":"1"})",
             R"({"name":"a","path":"/v.mov","duration":1,"frameRate":"24"})",
             R"({"name":"a","path":"/v.mov","duration":1,"cuts":[1,"2"]})",
             R"({"name":"a","path":"/v.mov","duration":1,"hits":3})",
             R"({"name":"a","path":"/v.mov","duration":1,"analysed":1})",
             R"({"name":"a","path":"/v.mov","duration":1,"bookmark":"%%%%"})",
             R"({"name":"a","path":"/v.mov","duration":1,"bookmark":[1,2]})",
         }) {
        EXPECT_THROW((void)StudioVideo::fromJson(json::parse(text)), StudioDecodeError) << text;
    }
    // For an optional key, null counts as absent and gives the default.
    const auto nulls = StudioVideo::fromJson(json::parse(
        R"({"name":"a","path":"/v.mov","duration":1,"frameRate":null,"cuts":null,"hasAudio":null,"bookmark":null})"));
    EXPECT_EQ(nulls.frameRate, 30);
    EXPECT_TRUE(nulls.hasAudio);
    EXPECT_FALSE(nulls.bookmark);
}

TEST(StudioVideo, timelineMomentsAreCutsThenHitsMovedByTheOffset) {
    const StudioVideo video{"Shot", "/v.mov", {}, 10, 30, {1.0, 4.5}, {2.0}, true, 3.0, true};
    // The moments are not sorted: the hit at 2 + 3 = 5 follows the cut at 4.5 + 3 = 7.5. Equal
    // moments are not merged either, as the next case shows.
    EXPECT_EQ(video.timelineMoments(), (std::vector<double>{4.0, 7.5, 5.0}));
    const StudioVideo twice{"Shot", "/v.mov", {}, 10, 30, {2.0}, {2.0}, true, 0, true};
    EXPECT_EQ(twice.timelineMoments(), (std::vector<double>{2.0, 2.0}));
}

TEST(StudioCoding, base64) {
    struct Case {
        const char* bytes;
        const char* text;
    };
    // Lengths 0 to 6 go through each remainder modulo 3, and so through two, one and no padding
    // signs.
    const Case cases[] = {{"", ""},
                          {"f", "Zg=="},
                          {"fo", "Zm8="},
                          {"foo", "Zm9v"},
                          {"foob", "Zm9vYg=="},
                          {"fooba", "Zm9vYmE="},
                          {"foobar", "Zm9vYmFy"}};
    for (const Case& c : cases) {
        const std::string bytes = c.bytes;
        const std::vector<std::uint8_t> raw(bytes.begin(), bytes.end());
        EXPECT_EQ(encodeBase64(raw), c.text);
        EXPECT_EQ(decodeBase64(c.text), raw);
    }
    // In order: a length that is not a multiple of four, three padding signs, a letter after the
    // padding, a character outside the alphabet, and padding at the front.
    for (const char* bad : {"Zg=", "Z===", "Zg=a", "Zm9v!A==", "=Zm9"}) {
        EXPECT_FALSE(decodeBase64(bad)) << bad;
    }
}

TEST(StudioCoding, uuidTexts) {
    EXPECT_EQ(canonicalUuid("1b4e28ba-2fa1-11d2-883f-0016d3cca427"), "1B4E28BA-2FA1-11D2-883F-0016D3CCA427");
    // In order: no hyphens, one digit short, an underscore in place of a hyphen, a letter that is
    // not hexadecimal, and empty text.
    for (const char* bad :
         {"1B4E28BA2FA111D2883F0016D3CCA427", "1B4E28BA-2FA1-11D2-883F-0016D3CCA42",
          "1B4E28BA-2FA1-11D2-883F_0016D3CCA427", "GB4E28BA-2FA1-11D2-883F-0016D3CCA427", ""}) {
        EXPECT_FALSE(canonicalUuid(bad)) << bad;
    }
    const std::string fresh = newUuidText();
    EXPECT_EQ(canonicalUuid(fresh), fresh) << "new ids are upper-case already";
}

TEST(StudioCoding, fixedAndRoundedTextIgnoreTheLocale) {
    EXPECT_EQ(formatFixed(1.5, 3), "1.500");
    // Fixed text keeps the sign of a value that rounds to zero, while rounded text drops it and
    // gives "0".
    EXPECT_EQ(formatFixed(-0.0001, 3), "-0.000");
    EXPECT_EQ(formatRounded(-0.4), "0");
    // Halves round away from zero, where printf's "%.0f" would give 2. The next value exceeds the
    // range of a 64-bit integer, so the digits cannot come from such a conversion.
    EXPECT_EQ(formatRounded(2.5), "3");
    EXPECT_EQ(formatRounded(1e20), "100000000000000000000");
}

} // namespace
} // namespace zav
