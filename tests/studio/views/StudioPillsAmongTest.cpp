/*
 * Checks that pillsAmong reduces a mixed list of widgets to its pills, in list order, and returns
 * an empty list for an empty one.
 */
#include "studio/views/StudioPillsAmong.h"

#include "StudioViewsTestSupport.h"

#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace zav {
namespace {

TEST(StudioPillsAmong, keepsThePillsInTheirOrderAndPassesOverOtherViews) {
    QWidget row;
    NativeStudioPill loop("Loop", std::nullopt, NativeStudioPill::Style::bordered, {}, QAccessible::Button, {}, &row);
    QLabel label("Tempo", &row);
    NativeStudioPill play("Play", std::nullopt, NativeStudioPill::Style::plain, {}, QAccessible::Button, {}, &row);
    // Play stands before loop although loop was created first, so list order counts, not creation
    // or child order.
    const std::vector<QWidget*> views{&play, &label, nullptr, &loop};
    EXPECT_EQ(pillsAmong(views), (std::vector<NativeStudioPill*>{&play, &loop}));
    EXPECT_TRUE(pillsAmong({}).empty());
}

} // namespace
} // namespace zav
