/*
 * Pins down when a feedback prompt falls due, how a feedback payload is trimmed, encoded and read
 * back, and which endpoints are refused. The schedule tests go through one helper that fixes the
 * clock at kNow, so elapsed time depends on the "last" value alone. The payload tests build with
 * make and compare the encoded text or the decoded copy.
 */
#include "settings/BetaFeedbackRules.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace zav {
namespace {

constexpr double kDay = 86400;
constexpr double kNow = 1'800'000'000;

// A null argument becomes a null pointer, meaning that the setting is missing; another value is
// passed by address and lives until the call returns. The order differs from feedbackPromptDue,
// which takes never before asked and last.
std::optional<FeedbackPromptDue> due(std::int64_t total, const nlohmann::json& asked = nullptr,
                                     const nlohmann::json& last = nullptr, const nlohmann::json& never = nullptr) {
    return feedbackPromptDue(total, never.is_null() ? nullptr : &never, asked.is_null() ? nullptr : &asked,
                             last.is_null() ? nullptr : &last, kNow);
}

TEST(BetaFeedbackSchedule, theLargestMilestoneReachedAndNotAskedIsChosenWithEveryOneBelowIt) {
    EXPECT_FALSE(due(24));
    const auto first = due(25);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->milestone, 25);
    EXPECT_EQ(first->asked, (std::vector<std::int64_t>{25}));

    // 120 has passed 25, 50 and 100, yet one prompt covers them: the lower milestones are recorded
    // too, so they cannot fall due later.
    const auto jump = due(120, nlohmann::json::array());
    ASSERT_TRUE(jump);
    EXPECT_EQ(jump->milestone, 100);
    EXPECT_EQ(jump->asked, (std::vector<std::int64_t>{25, 50, 100}));
    EXPECT_FALSE(due(249, nlohmann::json(jump->asked))) << "the next prompt can only come at 250";
    ASSERT_TRUE(due(250, nlohmann::json(jump->asked)));
    EXPECT_EQ(due(250, nlohmann::json(jump->asked))->asked, (std::vector<std::int64_t>{25, 50, 100, 250}));
    EXPECT_FALSE(due(10'000, nlohmann::json::array({25, 50, 100, 250})));
}

TEST(BetaFeedbackSchedule, withinSevenDaysNothingIsDueAndNothingRecorded) {
    // kDay is in seconds, so the limit is 604,800: exactly that age still blocks the prompt, and
    // one second more lets it through.
    EXPECT_FALSE(due(50, nlohmann::json::array({25}), kNow - 3 * kDay));
    EXPECT_FALSE(due(50, nlohmann::json::array({25}), kNow - 7 * kDay)) << "seven days or less";
    const auto later = due(50, nlohmann::json::array({25}), kNow - 7 * kDay - 1);
    ASSERT_TRUE(later);
    EXPECT_EQ(later->milestone, 50);
    EXPECT_FALSE(due(50, nlohmann::json::array({25}), kNow + 30 * kDay)) << "a time ahead of now is within the week";
}

TEST(BetaFeedbackSchedule, wronglyTypedValuesCountAsMissing) {
    EXPECT_FALSE(due(25, nullptr, nullptr, true));
    EXPECT_TRUE(due(25, nullptr, nullptr, "true")) << "never as text is no Boolean";
    EXPECT_TRUE(due(25, nullptr, "yesterday")) << "last as text is the distant past";
    // 60 has passed 25 and 50. The text "25" and the fraction 25.5 are dropped, 50 counts as
    // asked, so 25 is due. The recorded list keeps -3 and comes out in ascending order.
    const auto mixed = due(60, nlohmann::json::array({"25", 25.5, -3, 50}));
    ASSERT_TRUE(mixed);
    EXPECT_EQ(mixed->milestone, 25) << "only the whole number 50 counts as asked";
    EXPECT_EQ(mixed->asked, (std::vector<std::int64_t>{-3, 25, 50}));
    EXPECT_TRUE(due(25, "25"));
}

TEST(BetaFeedbackPayloadForm, keepsItsKeyOrderAndCutsWordsAtTwoThousandCharacters) {
    const auto payload = BetaFeedbackPayload::make(4, "  \n Loving it \n ", "1.2 (34)", "prompt");
    // The raw string needs its own delimiter because the version's closing bracket and quote would
    // otherwise end it.
    EXPECT_EQ(payload.encoded(), R"j({"rating":4,"text":"Loving it","version":"1.2 (34)","source":"prompt"})j");
    const auto noRating = BetaFeedbackPayload::make(std::nullopt, "a/b \"quoted\"", "", "settings");
    const std::string expected = "{\"text\":\"a/b \\\"quoted\\\"\",\"version\":\"\",\"source\":\"settings\"}";
    EXPECT_EQ(noRating.encoded(), expected);
    EXPECT_EQ(BetaFeedbackPayload::decode(noRating.encoded()), noRating);
    EXPECT_EQ(BetaFeedbackPayload::decode(payload.encoded()), payload);
    // Without a source the text does not decode.
    EXPECT_FALSE(BetaFeedbackPayload::decode(R"({"text":"x","version":"y"})"));

    std::string flags;
    for (int i = 0; i < 2100; ++i) {
        flags += "🇩🇪"; // one character of eight bytes
    }
    // The limit counts whole flags, not bytes or code points: 2,100 flags are cut to 2,000, which
    // is 16,000 bytes.
    const auto cut = BetaFeedbackPayload::make(std::nullopt, flags, "", "settings");
    EXPECT_EQ(cut.text.size(), 2000u * 8u);
}

TEST(BetaFeedbackPayloadForm, versionAndSendRules) {
    EXPECT_EQ(betaFeedbackVersion({{"CFBundleShortVersionString", "1.4"}, {"CFBundleVersion", "77"}}), "1.4 (77)");
    // A bundle version stored as a number is not taken, and the missing parts leave the bare
    // frame.
    EXPECT_EQ(betaFeedbackVersion({{"CFBundleVersion", 77}}), " ()");
    EXPECT_TRUE(feedbackCanSend(1, ""));
    EXPECT_TRUE(feedbackCanSend(std::nullopt, " words "));
    EXPECT_FALSE(feedbackCanSend(std::nullopt, " \n\t "));
}

TEST(BetaFeedbackPost, anEndpointThatIsNotHttpsSendsNothing) {
    const auto payload = BetaFeedbackPayload::make(5, "", "", "settings");
    BetaFeedbackTransport transport;
    EXPECT_FALSE(postBetaFeedback(payload, "", transport));
    EXPECT_FALSE(postBetaFeedback(payload, "http://127.0.0.1:9/v1/feedback", transport));
    EXPECT_TRUE(betaFeedbackEndpoint().empty()) << "this build sends no feedback";
}

} // namespace
} // namespace zav
