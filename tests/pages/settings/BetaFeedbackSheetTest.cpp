/*
 * Checks the feedback sheet and the prompt that offers it, through the shared feedback object with
 * its outside calls replaced by lambdas. Presenting a sheet notes the time in the model;
 * submitting closes it and leaves the send to the queue, and the outcome comes back as a notice
 * once the queue runs. A scheduled prompt instead tries again at intervals until momentHasCome is
 * true, so the tests move the queue's clock forward. The shared object outlives each test, so
 * SetUp connects it to the test's members and TearDown disconnects it.
 */
#include "QtTestSupport.h"
#include "controls/buttons/NativeButton.h"
#include "model/ModelFixture.h"
#include "pages/settings/NativeBetaFeedback.h"
#include "studio/views/NativeStudioPill.h"

#include <QPlainTextEdit>
#include <QTest>

namespace zav {
namespace {

// The shared feedback object over this test's queue and window, with a send the test answers.
class BetaFeedbackSheet : public testing::ModelFixture {
protected:
    // The lambdas read the members when they are called, so a test can change hasAddress,
    // momentHasCome or answer at any point after this.
    void SetUp() override {
        open();
        feedback().setQueue(&queue);
        feedback().window = [this]() -> QWidget* { return &window; };
        feedback().isMoment = [this](QWidget*) { return momentHasCome; };
        // A build with a feedback address, unless a test says otherwise.
        feedback().sendsFeedback = [this] { return hasAddress; };
        feedback().notify = [this](const std::string& message, bool sent) { notices.emplace_back(message, sent); };
        feedback().send = [this](NativeBetaFeedback::Payload payload) -> Task<bool> {
            // Recorded before the answer is given, so a send that fails counts in `sent` too.
            sent.push_back(payload);
            co_return answer;
        };
        window.resize(700, 500);
        test::showActive(window);
    }
    // The sheet is closed and a waiting prompt is run out while the queue, window and hooks are
    // still connected. Cutting them off first would leave a prompt pending on a queue that ends
    // with the test.
    void TearDown() override {
        if (NativeFeedbackSheet* sheet = feedback().current()) {
            sheet->close();
        }
        // Let a prompt still waiting give up.
        queue.advance(NativeBetaFeedback::kMomentInterval * (NativeBetaFeedback::kMomentTries + 1));
        test::runPostedEvents();
        feedback().setQueue(nullptr);
        feedback().window = nullptr;
        feedback().notify = nullptr;
        // The send and the address check get their real functions back, not null, because the
        // shared object goes on being used.
        feedback().send = &NativeBetaFeedback::postFeedback;
        feedback().sendsFeedback = &NativeBetaFeedback::buildSendsFeedback;
        // Words kept from a failed send would otherwise open in the next test's first sheet, such
        // as the "x" that sendingClosesAtOnceAndReportsBothOutcomes leaves behind.
        feedback().keepUnsent(std::nullopt);
        ModelFixture::TearDown();
    }
    static NativeBetaFeedback& feedback() { return NativeBetaFeedback::shared(); }
    // The source separates the two ways in: a sheet from "settings" has no Don't Ask Again button,
    // one from "prompt" has it.
    NativeFeedbackSheet& present(const std::string& source) {
        feedback().present(&window, *model, source);
        EXPECT_NE(feedback().current(), nullptr);
        return *feedback().current();
    }
    // Gives -1 when nothing, or something other than a number, is stored, which no time from the
    // queue's clock in these tests can be mistaken for.
    double storedLast() const {
        const nlohmann::json* last = model->stateValue("native:feedback-last");
        return last != nullptr && last->is_number() ? last->get<double>() : -1;
    }

    QWidget window;
    bool hasAddress = true;
    bool momentHasCome = false;
    bool answer = true;
    std::vector<NativeBetaFeedback::Payload> sent;
    std::vector<std::pair<std::string, bool>> notices;
};

TEST_F(BetaFeedbackSheet, presentingNotesTheTimeAndShowsOneSheetAtATime) {
    NativeFeedbackSheet& sheet = present("settings");
    // Taken from the queue's clock in seconds since the epoch. That clock moves only when the test
    // moves it, so the stored time can be compared exactly.
    const double now = std::chrono::duration<double>(queue.date().time_since_epoch()).count();
    EXPECT_DOUBLE_EQ(storedLast(), now);
    EXPECT_EQ(sheet.dontAskButton(), nullptr) << "Don't Ask Again appears only in prompts";
    EXPECT_EQ(sheet.ratingPills().size(), 5u);
    EXPECT_EQ(sheet.ratingPills()[4]->accessibleName(), QStringLiteral("Rating: Love it"));
    EXPECT_FALSE(sheet.sendButton().isEnabled());

    feedback().present(&window, *model, "prompt");
    // The same pointer shows that the open sheet was neither replaced nor covered by a second one.
    // A request without a window leaves it alone as well.
    EXPECT_EQ(feedback().current(), &sheet) << "a second request is ignored";
    feedback().present(nullptr, *model, "prompt");
    EXPECT_EQ(feedback().current(), &sheet);
}

TEST_F(BetaFeedbackSheet, aRatingOrWordsEnableSendButBlanksDoNot) {
    NativeFeedbackSheet& sheet = present("settings");
    sheet.words().setPlainText(QStringLiteral("  \n\t "));
    EXPECT_FALSE(sheet.sendButton().isEnabled());
    sheet.words().setPlainText(QStringLiteral(" works "));
    EXPECT_TRUE(sheet.sendButton().isEnabled());
    sheet.words().clear();
    EXPECT_FALSE(sheet.sendButton().isEnabled());
    // The words are empty again at this point, so the rating alone enables Send. Pills count from
    // 0 and ratings from 1, so pill 2 gives rating 3.
    QTest::mouseClick(sheet.ratingPills()[2], Qt::LeftButton);
    EXPECT_EQ(sheet.rating(), 3);
    EXPECT_TRUE(sheet.sendButton().isEnabled());
    EXPECT_TRUE(sheet.ratingPills()[2]->isOn());
    // chooseRating takes the pill's index, not the rating. Choosing another pill switches the
    // earlier one off.
    sheet.chooseRating(4);
    EXPECT_FALSE(sheet.ratingPills()[2]->isOn());
    EXPECT_TRUE(sheet.ratingPills()[4]->isOn());
}

TEST_F(BetaFeedbackSheet, sendingClosesAtOnceAndReportsBothOutcomes) {
    NativeFeedbackSheet& sheet = present("settings");
    sheet.chooseRating(3);
    sheet.words().setPlainText(QStringLiteral("  Great for trailers.  "));
    sheet.sendButton().click();
    EXPECT_EQ(feedback().current(), nullptr) << "the sheet closes without waiting";
    // Closing the sheet only starts the send: the payload and the notice are there once the queue
    // has run. Index 3 arrives as rating 4, and the words arrive trimmed.
    queue.runPending();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].rating, 4);
    EXPECT_EQ(sent[0].text, "Great for trailers.");
    EXPECT_EQ(sent[0].source, "settings");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], std::pair(std::string(kFeedbackSentNotice), true));

    // Changed only after the first send has finished, because the answer is read when the send
    // runs.
    answer = false;
    NativeFeedbackSheet& again = present("settings");
    again.words().setPlainText(QStringLiteral("x"));
    again.submit();
    queue.runPending();
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[1], std::pair(std::string(kFeedbackFailedNotice), false));
}

// Words that could not be sent are not lost: the next sheet starts with them, and once they get through
// the sheet after starts empty.
TEST_F(BetaFeedbackSheet, wordsThatCouldNotBeSentComeBackInTheNextSheet) {
    answer = false;
    NativeFeedbackSheet& first = present("settings");
    first.chooseRating(1);
    first.words().setPlainText(QStringLiteral("The waveform flickers when I zoom."));
    first.submit();
    queue.runPending();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_FALSE(notices[0].second);

    NativeFeedbackSheet& again = present("settings");
    // The failed send kept both parts: the words and rating 2, from pill index 1. Send is enabled
    // at once, with nothing typed again.
    EXPECT_EQ(again.words().toPlainText(), QStringLiteral("The waveform flickers when I zoom."));
    EXPECT_EQ(again.rating(), 2);
    EXPECT_TRUE(again.sendButton().isEnabled());
    answer = true;
    again.submit();
    queue.runPending();
    // Two payloads, because the failed attempt was recorded as well.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].text, "The waveform flickers when I zoom.");
    EXPECT_EQ(sent[1].rating, 2);

    NativeFeedbackSheet& fresh = present("settings");
    EXPECT_TRUE(fresh.words().toPlainText().isEmpty()) << "sent words are not offered again";
    EXPECT_EQ(fresh.rating(), std::nullopt);
}

// A build that names no feedback address offers no prompt and opens no sheet: nobody writes words that
// cannot go anywhere.
TEST_F(BetaFeedbackSheet, withoutAFeedbackAddressNoPromptIsOfferedAndNoSheetOpens) {
    hasAddress = false;
    momentHasCome = true;
    // The moment has already come and the count is high enough, so the missing address is the only
    // thing that can hold the prompt back. The same call further down, with an address, does
    // schedule.
    feedback().schedulePrompt(250, *model);
    EXPECT_FALSE(feedback().scheduled());
    queue.advance(NativeBetaFeedback::kMomentInterval * 2);
    EXPECT_EQ(feedback().current(), nullptr);
    EXPECT_EQ(model->stateValue("native:feedback-asked"), nullptr) << "no milestone is used up";
    feedback().present(&window, *model, "settings");
    EXPECT_EQ(feedback().current(), nullptr);
    EXPECT_TRUE(sent.empty());

    hasAddress = true;
    feedback().schedulePrompt(250, *model);
    EXPECT_TRUE(feedback().scheduled()) << "with an address the same count prompts";
}

TEST_F(BetaFeedbackSheet, sendingIsIgnoredWhileSendIsDisabled) {
    NativeFeedbackSheet& sheet = present("settings");
    // With neither a rating nor words, submit does nothing and the sheet stays open, so calling it
    // directly does not get round the disabled button.
    sheet.submit();
    queue.runPending();
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(feedback().current(), &sheet);
}

TEST_F(BetaFeedbackSheet, aPromptWaitsForItsMomentAndOffersDontAskAgain) {
    feedback().schedulePrompt(30, *model);
    EXPECT_TRUE(feedback().scheduled());
    // A count of 30 is recorded as milestone 25, so the count need not hit it exactly. It is noted
    // when the prompt is scheduled, not when the sheet appears.
    EXPECT_EQ(model->stateValue("native:feedback-asked")->dump(), "[25]");
    feedback().schedulePrompt(60, *model);
    EXPECT_EQ(model->stateValue("native:feedback-asked")->dump(), "[25]") << "one prompt waits at a time";

    // One try every 4 seconds makes ten tries in 40. The next 4 seconds bring the eleventh, which
    // finds its moment.
    queue.advance(4 * 10);
    EXPECT_EQ(feedback().current(), nullptr);
    EXPECT_EQ(feedback().momentTries(), 10);
    momentHasCome = true;
    queue.advance(4);
    ASSERT_NE(feedback().current(), nullptr);
    EXPECT_FALSE(feedback().scheduled());
    NativeFeedbackSheet& sheet = *feedback().current();
    EXPECT_EQ(sheet.source(), "prompt");
    ASSERT_NE(sheet.dontAskButton(), nullptr);
    sheet.dontAskButton()->click();
    EXPECT_EQ(feedback().current(), nullptr);
    EXPECT_EQ(*model->stateValue("native:feedback-never"), true);

    // Showing the prompt has just noted the time, which by itself would keep another one away for
    // a week. Setting it to 0 removes that reason, so only the stored refusal can stop the prompt.
    model->setStateValue("native:feedback-last", 0);
    feedback().schedulePrompt(300, *model);
    EXPECT_FALSE(feedback().scheduled()) << "no prompt after Don't Ask Again";
    present("settings");
    EXPECT_NE(feedback().current(), nullptr) << "the settings command still works";
}

TEST_F(BetaFeedbackSheet, aPromptThatNeverFindsItsMomentGivesUpAfterSixtyTries) {
    feedback().schedulePrompt(25, *model);
    // 59 tries leave the prompt waiting and the 60th ends it. A moment that comes afterwards does
    // not bring it back.
    queue.advance(4 * 59);
    EXPECT_TRUE(feedback().scheduled());
    queue.advance(4);
    EXPECT_FALSE(feedback().scheduled());
    EXPECT_EQ(feedback().current(), nullptr);
    momentHasCome = true;
    queue.advance(40);
    EXPECT_EQ(feedback().current(), nullptr);
    // No sheet was shown, so the rule about the past week does not apply: the recorded milestone
    // alone turns this count away.
    feedback().schedulePrompt(25, *model);
    EXPECT_FALSE(feedback().scheduled()) << "the milestone stays asked";
}

TEST_F(BetaFeedbackSheet, aSheetWithinTheWeekKeepsThePromptAway) {
    // Opening a sheet is enough to start the week, even if it is closed without sending. Since no
    // milestone is noted for the refused prompt, 50 is not used up by it.
    present("settings").close();
    feedback().schedulePrompt(50, *model);
    EXPECT_FALSE(feedback().scheduled());
    EXPECT_EQ(model->stateValue("native:feedback-asked"), nullptr) << "nothing is recorded";
}

} // namespace
} // namespace zav
