/*
 * Checks the data behind the sound preset menu: sections in a fixed order, and each section
 * holding exactly its own kinds in catalogue order. The full catalogue serves as the reference, so
 * a kind that is added, dropped or filed under another section shows up as a mismatch. The evenly
 * spaced ticks and the texture labels are checked for exact values.
 */
#include "composition/model/StudioMenuData.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zav {
namespace {

TEST(StudioMenuData, thePresetMenuListsEverySectionWithKindsInSectionOrder) {
    const auto menu = soundPresetMenu();
    std::vector<std::string> titles;
    std::size_t kinds = 0;
    for (const auto& section : menu) {
        titles.push_back(section.title);
        EXPECT_FALSE(section.kinds.empty()) << section.title;
        for (const StudioKind& kind : section.kinds) {
            EXPECT_EQ(kind.section, section.section);
        }
        kinds += section.kinds.size();
    }
    const std::vector<std::string> order{"Motion presets", "Interface", "Feedback", "Success", "Error",
                                         "Haptic",         "Motion",    "Sweep",    "Rise",    "Glitch",
                                         "Sparkle",        "Ambient",   "Music",    "Games"};
    // The titles come in that order, leaving out only sections without kinds.
    auto next = order.begin();
    for (const auto& title : titles) {
        // The search resumes at the previous match instead of the start, so a title that belongs
        // earlier is not found and yields end. Skipped titles are simply passed over.
        next = std::find(next, order.end(), title);
        ASSERT_NE(next, order.end()) << title << " out of order";
    }
    EXPECT_EQ(kinds, StudioKind::all().size()) << "every catalogue kind is offered once";
    // Within a section, catalogue order.
    for (const auto& section : menu) {
        std::vector<std::string> expected;
        for (const StudioKind& kind : StudioKind::all()) {
            if (kind.section == section.section) {
                expected.push_back(kind.id);
            }
        }
        std::vector<std::string> ids;
        for (const StudioKind& kind : section.kinds) {
            ids.push_back(kind.id);
        }
        EXPECT_EQ(ids, expected) << section.title;
    }
}

TEST(StudioMenuData, ticksAndTextureLabels) {
    // The argument counts intervals, not points: 3 gives four ticks, at 0, 1/3, 2/3 and 1.
    EXPECT_EQ(evenTicks(3), (std::vector<double>{0, 1.0 / 3, 2.0 / 3, 1}));
    for (const std::size_t n : {12u, 3u, 24u}) {
        const auto ticks = evenTicks(n);
        ASSERT_EQ(ticks.size(), n + 1);
        EXPECT_EQ(ticks.front(), 0);
        // The last tick must be exactly 1, with no rounding error left over from repeated
        // addition.
        EXPECT_EQ(ticks.back(), 1);
    }
    // Zero intervals give an empty list, not a single tick or a division by zero.
    EXPECT_TRUE(evenTicks(0).empty());
    EXPECT_EQ(textureNames(), (std::vector<std::string>{"Pure", "Retro", "Buzzy", "Airy"}));
}

} // namespace
} // namespace zav
