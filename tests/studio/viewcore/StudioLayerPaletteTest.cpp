/*
 * Checks the layer palette's fixed contents and how an optional 64-bit index is brought into its
 * range. The wrapping test feeds the result of layerPaletteIndex straight into
 * studioLayerPalette(), so an index outside 0 to 7 would read past the eight entries.
 */
#include "studio/viewcore/StudioLayerPalette.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace zav {
namespace {

TEST(StudioLayerPalette, holdsTheEightNamedColoursInOrder) {
    std::vector<std::string> names;
    for (const StudioPaletteEntry& entry : studioLayerPalette()) {
        names.emplace_back(entry.name);
        EXPECT_EQ(entry.lightHex.size(), 7u);
        EXPECT_EQ(entry.darkHex.size(), 7u);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Blue", "Orange", "Green", "Pink", "Purple", "Teal", "Amber", "Red"}));
    EXPECT_EQ(studioLayerPalette()[0].lightHex, "#3D66E0");
    EXPECT_EQ(studioLayerPalette()[7].darkHex, "#F0716C");
}

TEST(StudioLayerPalette, anIndexWrapsModuloEightAndNoneIsBlue) {
    struct Case {
        std::optional<std::int64_t> index;
        std::string_view name;
    };
    // C++'s % keeps the dividend's sign: -9 % 8 is -1, which must become 7, Red. The minimum is a
    // multiple of 8 and the maximum one below such a multiple.
    const std::vector<Case> cases{
        {std::nullopt, "Blue"}, {0, "Blue"},  {8, "Blue"},    {9, "Orange"}, {-1, "Red"},
        {-8, "Blue"},           {-9, "Red"}, {15, "Red"}, {std::numeric_limits<std::int64_t>::min(), "Blue"},
        {std::numeric_limits<std::int64_t>::max(), "Red"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(studioLayerPalette()[layerPaletteIndex(c.index)].name, c.name) << c.index.value_or(-99);
    }
}

} // namespace
} // namespace zav
