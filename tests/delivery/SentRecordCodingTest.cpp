/*
 * Checks the stored form of sent audio records: dates as strict UTC text in whole seconds, and
 * record lists as JSON. Dates and records are sent through both directions, so the reader and the
 * writer are held to the same format. In the cases here one wrongly typed field makes the whole
 * list fail to decode, whereas encoding copes with text that is not valid UTF-8.
 */
#include "delivery/SentRecordCoding.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace zav {
namespace {

TEST(SentRecordCodingTest, datesAreWholeSecondsInUTCBothWays) {
    // 1969-12-31T23:59:59Z is one second before the epoch, so it checks negative times; 29
    // February needs the leap year rule.
    const std::vector<std::string> dates = {"2026-03-01T09:30:00Z", "1970-01-01T00:00:00Z",
                                            "2024-02-29T23:59:59Z", "1969-12-31T23:59:59Z"};
    for (const std::string& text : dates) {
        const std::optional<NativeSentRecord::Date> date = parseSentDate(text);
        ASSERT_TRUE(date) << text;
        EXPECT_EQ(formatSentDate(*date), text);
    }
    // The 999 milliseconds are cut off, not rounded up to 09:30:01.
    EXPECT_EQ(formatSentDate(*parseSentDate("2026-03-01T09:30:00Z") + std::chrono::milliseconds(999)),
              "2026-03-01T09:30:00Z");
    // Some of these break the form, such as fractions, an offset or a missing Z. Others have the
    // right form but an impossible value, such as 30 February or hour 24.
    for (const char* text : {"2026-03-01T09:30:00.000Z", "2026-03-01T09:30:00+00:00", "2026-03-01T09:30:00",
                             "2026-03-01 09:30:00Z", "2026-02-30T09:30:00Z", "2026-13-01T09:30:00Z",
                             "2026-03-01T24:00:00Z", "2026-03-01T09:60:00Z", "9999-12-31T23:59:59Z",
                             "+026-03-01T09:30:00Z", "", "2026-03-01T09:30:0xZ"}) {
        EXPECT_EQ(parseSentDate(text), std::nullopt) << text;
    }
}

TEST(SentRecordCodingTest, tokenAndSoundIDMayBeAbsentOrNullButNothingElse) {
    // Left without its closing brace so that each case can append fields. The unknown "extra" must
    // be ignored.
    const std::string base =
        R"({"path": "Sent Audio/a.wav", "title": "A", "edit": "", "created": "2026-01-01T00:00:00Z",
                                 "lastUsed": "2026-01-02T00:00:00Z", "uses": ["CapCut"], "voice": false, "extra": 3)";
    auto decoded = decodeSentRecords("[" + base + R"(, "token": null, "soundID": "s"}])");
    ASSERT_TRUE(decoded);
    EXPECT_EQ((*decoded)[0].token, std::nullopt);
    EXPECT_EQ((*decoded)[0].soundID, "s");
    EXPECT_EQ((*decoded)[0].uses, (std::vector<std::string>{"CapCut"}));
    EXPECT_FALSE(decodeSentRecords("[" + base + R"(, "token": 5}])"));
    // The second "uses" overrides the one in base, so the number inside it is what makes decoding
    // fail.
    EXPECT_FALSE(decodeSentRecords("[" + base + R"(, "uses": [1]}])"));
    EXPECT_TRUE(decodeSentRecords("[]"));
    EXPECT_FALSE(decodeSentRecords("{}"));
    EXPECT_FALSE(decodeSentRecords(""));
}

TEST(SentRecordCodingTest, textThatIsNotUTF8DoesNotStopTheOtherRecordsFromBeingWritten) {
    NativeSentRecord odd;
    odd.path = "Editor Transfers/T/\xff.wav";
    odd.title = "caf\xe9";
    NativeSentRecord plain;
    plain.path = "Sent Audio/a.wav";
    plain.title = "A";
    const auto decoded = decodeSentRecords(encodeSentRecords({odd, plain}));
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->size(), 2u);
    EXPECT_EQ((*decoded)[1], plain);
    // The stray byte comes back as the replacement character, so the odd record is altered by the
    // round trip while the plain one returns unchanged.
    EXPECT_EQ((*decoded)[0].title, "caf\uFFFD");
}

} // namespace
} // namespace zav
