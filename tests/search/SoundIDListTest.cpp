// A sorted list of sound ids in segments by first byte: one id added or removed gives the list of the
// changed ids, with every other segment shared, and an id is found where the list holds it.
#include "search/SoundIDList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zav {
namespace {

std::vector<std::string> idsOf(const SoundIDList& list) {
    return {list.begin(), list.end()};
}

// Segments of `changed` that are not `list`'s own (by pointer).
std::size_t segmentsMadeAnew(const SoundIDList& list, const SoundIDList& changed) {
    std::size_t made = 0;
    for (const auto& segment : changed.segments()) {
        const auto& own = list.segments();
        made += std::find(own.begin(), own.end(), segment) == own.end() ? 1 : 0;
    }
    return made;
}

TEST(SoundIDList, anIDRemovedOrAddedChangesOnlyItsSegment) {
    const std::vector<std::string> ids = {"", "0a", "0b", "0c", "5", "a1", "a2", "a3", "f"};
    const auto list = SoundIDList::of(ids);
    struct Case {
        const char* id;
        std::size_t madeAnew; // segments not shared with the list
    };
    const Case removals[] = {{"0a", 1}, {"0b", 1}, {"0c", 1}, {"5", 0}, {"", 0}, {"f", 0}, {"a3", 1}, {"missing", 0}};
    for (const Case& c : removals) {
        SCOPED_TRACE(c.id);
        std::vector<std::string> expected = ids;
        std::erase(expected, std::string(c.id));
        const auto removed = list->removing(c.id);
        EXPECT_EQ(idsOf(*removed), expected);
        EXPECT_EQ(removed->size(), expected.size());
        EXPECT_FALSE(removed->contains(c.id));
        EXPECT_EQ(segmentsMadeAnew(*list, *removed), c.madeAnew);
        EXPECT_EQ(idsOf(*removed->adding(c.id)), c.id == std::string("missing") ? idsOf(*list->adding(c.id)) : ids);
        for (const std::string& id : expected) {
            const auto found = removed->find(id);
            ASSERT_TRUE(found.has_value()) << id;
            EXPECT_EQ(removed->at(*found), id);
        }
    }
    EXPECT_EQ(list->find("a"), std::nullopt);
    EXPECT_EQ(list->find("a22"), std::nullopt);
    EXPECT_EQ(list->find("zz"), std::nullopt);
    EXPECT_TRUE(SoundIDList().removing("a")->empty());
}

} // namespace
} // namespace zav
