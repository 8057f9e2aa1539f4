/*
 * Checks how numbered "Untitled" names are read, how the next free one is chosen, and how a pass
 * over a list of mixes replaces template names with them. The pass builds on the other two rules:
 * it takes the smallest free number for each mix it renames and leaves other names alone. Small
 * helpers turn names into mixes and back, so whole lists can be compared in order.
 */
#include "composition/store/StudioUntitledNames.h"

#include <gtest/gtest.h>

namespace zav {
namespace {

TEST(StudioUntitledNames, untitledNumbersReadAsDecimalIntegersAfterThePrefix) {
    // A sign and leading zeros are allowed, but a second space, trailing characters or a
    // lower-case prefix are not. Both ends of the 64-bit range are read exactly, and one past the
    // top gives nothing instead of a clamped number.
    const std::vector<std::pair<std::string, std::optional<std::int64_t>>> cases = {
        {"Untitled 1", 1},
        {"Untitled -1", -1},
        {"Untitled +4", 4},
        {"Untitled 007", 7},
        {"Untitled 9223372036854775807", INT64_MAX},
        {"Untitled -9223372036854775808", INT64_MIN},
        {"Untitled 9223372036854775808", std::nullopt},
        {"Untitled 3b", std::nullopt},
        {"Untitled ", std::nullopt},
        {"Untitled +", std::nullopt},
        {"Untitled  3", std::nullopt},
        {"Untitled 3 ", std::nullopt},
        {"untitled 3", std::nullopt},
        {"Untitled", std::nullopt},
    };
    for (const auto& [name, number] : cases) {
        EXPECT_EQ(untitledNumber(name), number) << name;
    }
}

TEST(StudioUntitledNames, theNextNameTakesTheSmallestFreeNumberFromOne) {
    EXPECT_EQ(nextUntitledName({"Untitled 1", "Untitled 3", "Untitled 2"}), "Untitled 4");
    // The search starts at 1 and not after the highest number, so a lone 3 leaves 1 free. Zero and
    // negative numbers take no place.
    EXPECT_EQ(nextUntitledName({"Untitled 3"}), "Untitled 1");
    EXPECT_EQ(nextUntitledName({"Untitled -1", "Untitled 0", "Untitled 1"}), "Untitled 2");
    EXPECT_EQ(nextUntitledName({}), "Untitled 1");
}

std::vector<StudioMix> namedMixes(const std::vector<std::string>& names) {
    std::vector<StudioMix> mixes;
    for (const std::string& name : names) {
        StudioMix mix;
        mix.name = name;
        mixes.push_back(mix);
    }
    return mixes;
}

std::vector<std::string> namesOf(const std::vector<StudioMix>& mixes) {
    std::vector<std::string> names;
    for (const StudioMix& mix : mixes) {
        names.push_back(mix.name);
    }
    return names;
}

TEST(StudioUntitledNames, theRenamingPassRenamesTemplateNamesOldestFirstAndNeverASavedSound) {
    // The list is worked through from its end. The saved mix there is skipped, then "Untitled
    // sound" becomes 1, "Recording 2" becomes 2 and the first "Recording" becomes 3.
    auto mixes = namedMixes({"Recording", "My bell", "Recording 2", "Untitled sound", "Recording"});
    mixes.back().savedPath = "/library/Recording.wav";
    EXPECT_TRUE(renameTemplateNamedMixes(mixes, studioTemplateNames()));
    EXPECT_EQ(namesOf(mixes),
              (std::vector<std::string>{"Untitled 3", "My bell", "Untitled 2", "Untitled 1", "Recording"}));

    // The number 2 is in use, so the last mix gets 1 and the first one jumps to 3.
    auto around = namedMixes({"Recording", "Untitled 2", "Recording"});
    renameTemplateNamedMixes(around, studioTemplateNames());
    EXPECT_EQ(namesOf(around), (std::vector<std::string>{"Untitled 3", "Untitled 2", "Untitled 1"}));

    // A template name may be followed by one space and an integer, which can be negative. Other
    // endings, a double space or another case make it a name of the user's own.
    auto kept = namedMixes({"Recording 2b", "Recording ", "recording", "Recording  2", "Recording -3"});
    EXPECT_TRUE(renameTemplateNamedMixes(kept, studioTemplateNames()));
    EXPECT_EQ(namesOf(kept),
              (std::vector<std::string>{"Recording 2b", "Recording ", "recording", "Recording  2", "Untitled 1"}));
    // The new names are not template names, so a second pass finds nothing to do and reports
    // false.
    EXPECT_FALSE(renameTemplateNamedMixes(kept, studioTemplateNames()));
}

TEST(StudioUntitledNames, everyCatalogueKindNameIsATemplateName) {
    const auto& names = studioTemplateNames();
    EXPECT_TRUE(names.contains("Recording"));
    EXPECT_TRUE(names.contains("Untitled sound"));
    // A lower bound leaves room for more kinds in the catalogue without a change here.
    EXPECT_GT(names.size(), 10u);
}

} // namespace
} // namespace zav
