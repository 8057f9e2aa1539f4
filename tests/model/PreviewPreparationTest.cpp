/*
 * Drives the model's preview preparation through its states and checks what each change does to
 * the activity center, the completion sound and the observers. Preparing opens an activity, and
 * ready, failed or idle ends it in its own way: quietly, with a problem, or as cancelled. The
 * fixture counts notifications and records the sounds, and the virtual clock decides whether a
 * finished preparation lasted long enough to be logged.
 */
#include "ModelFixture.h"
#include "storage/app/NativeActivityCenter.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace zav {
namespace {

using testing::ModelFixture;
using Outcome = NativeActivityCenter::LogEntry::Outcome;
using Preparation = NativePreviewPreparation;

class PreviewPreparationTest : public ModelFixture {
protected:
    void SetUp() override {
        open();
        model->activity().setCompletionSound([this](bool succeeded) { sounds.push_back(succeeded); });
        // Observing starts after the model is open, so the counter holds only changes made by the
        // test itself.
        model->observePreviewPreparation(owner, [this] { ++notifications; });
    }

    NativeActivityCenter& center() { return model->activity(); }
    // Returns a copy, or nullopt once the activity has ended; the tests use the empty result as
    // proof that nothing is left running.
    std::optional<NativeActivityCenter::Activity> preview() {
        for (const auto& activity : center().activities()) {
            if (activity.id == "preview") {
                return activity;
            }
        }
        return std::nullopt;
    }

    // Keeps the fixture's observer registered: an observation lasts only as long as its owner, so
    // releasing this early would freeze the counter.
    std::shared_ptr<int> owner = std::make_shared<int>(0);
    int notifications = 0;
    std::vector<bool> sounds;
};

TEST_F(PreviewPreparationTest, anEqualValueDoesNothing) {
    // A fresh model is already idle, so this is an equal value too.
    model->setPreviewPreparation(Preparation::idle());
    EXPECT_EQ(notifications, 0);
    model->setPreviewPreparation(Preparation::preparing("a"));
    model->setPreviewPreparation(Preparation::preparing("a"));
    EXPECT_EQ(notifications, 1);
    model->setPreviewPreparation(Preparation::preparing("b"));
    EXPECT_EQ(notifications, 2);
    model->setPreviewPreparation(Preparation::failed("b", "x"));
    model->setPreviewPreparation(Preparation::failed("b", "x"));
    model->setPreviewPreparation(Preparation::failed("b", "y"));
    // Failures compare with their message: the first failure and the one with "y" count, the
    // repeated "x" does not, which gives 2 + 2 = 4.
    EXPECT_EQ(notifications, 4);
}

TEST_F(PreviewPreparationTest, preparingASoundWithoutEffectsBeginsTheAudioPreviewActivity) {
    model->setPreviewPreparation(Preparation::preparing("a"));
    const auto activity = preview();
    ASSERT_TRUE(activity);
    EXPECT_EQ(activity->title, "Preparing audio preview…");
    EXPECT_EQ(activity->total, 0);
    EXPECT_EQ(model->previewPreparation(), Preparation::preparing("a"));
}

TEST_F(PreviewPreparationTest, aQuickReadyLeavesNoTraceAndASlowOneIsLoggedQuietly) {
    model->setPreviewPreparation(Preparation::preparing("a"));
    model->setPreviewPreparation(Preparation::ready("a"));
    EXPECT_FALSE(preview());
    EXPECT_TRUE(center().log().empty());
    EXPECT_TRUE(sounds.empty());

    model->setPreviewPreparation(Preparation::preparing("b"));
    // The first preparation ended with no time passed and left no entry. This wait is what makes
    // the second one long enough to be logged.
    queue.advance(0.7);
    model->setPreviewPreparation(Preparation::ready("b"));
    EXPECT_FALSE(preview());
    ASSERT_EQ(center().log().size(), 1u);
    EXPECT_EQ(center().log().back().message, "Preview ready");
    EXPECT_EQ(center().log().back().outcome, Outcome::done);
    ASSERT_TRUE(center().finished());
    EXPECT_EQ(center().finished()->message, "Preview ready");
    EXPECT_FALSE(center().notice());
    EXPECT_TRUE(sounds.empty());
    // Two preparations and two results: observers hear of the quick one as well, although the log
    // does not.
    EXPECT_EQ(notifications, 4);
}

TEST_F(PreviewPreparationTest, aFailureAlwaysLogsNoticesAndSoundsTheProblem) {
    model->setPreviewPreparation(Preparation::preparing("a"));
    // No time has passed here, yet the failure is logged: the allowance for quick results does not
    // cover problems.
    model->setPreviewPreparation(Preparation::failed("a", "The file could not be played."));
    EXPECT_FALSE(preview());
    ASSERT_EQ(center().log().size(), 1u);
    EXPECT_EQ(center().log().back().message, "The file could not be played.");
    EXPECT_EQ(center().log().back().outcome, Outcome::failed);
    ASSERT_TRUE(center().notice());
    EXPECT_EQ(center().notice()->message, "The file could not be played.");
    EXPECT_EQ(sounds, std::vector<bool>{false});
}

// With no activity open there is nothing to finish, so no entry, notice or sound may appear; the
// value itself still changes, and that is notified.
TEST_F(PreviewPreparationTest, readyOrFailedWithoutAPreparationOnlyNotifies) {
    model->setPreviewPreparation(Preparation::ready("a"));
    model->setPreviewPreparation(Preparation::failed("a", "No."));
    EXPECT_TRUE(center().log().empty());
    EXPECT_FALSE(center().notice());
    EXPECT_TRUE(sounds.empty());
    EXPECT_EQ(notifications, 2);
}

TEST_F(PreviewPreparationTest, stoppingWhilePreparingCancelsTheActivityAndNotifiesOnce) {
    model->setPreviewPreparation(Preparation::preparing("a"));
    queue.advance(1.0);
    // Cleared after the preparation was counted, so the 1 below belongs to the stop alone.
    notifications = 0;
    model->setPreviewPreparation(Preparation::idle());
    EXPECT_FALSE(preview());
    EXPECT_EQ(notifications, 1);
    ASSERT_EQ(center().log().size(), 1u);
    EXPECT_EQ(center().log().back().outcome, Outcome::cancelled);
    EXPECT_TRUE(sounds.empty());
}

TEST_F(PreviewPreparationTest, anObserverEndsWithItsOwner) {
    int second = 0;
    auto secondOwner = std::make_shared<int>(0);
    model->observePreviewPreparation(secondOwner, [&] { ++second; });
    model->setPreviewPreparation(Preparation::preparing("a"));
    secondOwner.reset();
    model->setPreviewPreparation(Preparation::idle());
    // The second observer heard the preparation but not the stop, because its owner was gone by
    // then; the fixture's own observer heard both.
    EXPECT_EQ(second, 1);
    EXPECT_EQ(notifications, 2);
}

} // namespace
} // namespace zav
