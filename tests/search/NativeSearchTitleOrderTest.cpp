#include "search/NativeSearchTitleOrder.h"

#include "platform/LocalizedCompare.h"
#include "platform/ThreadPool.h"
#include "search/NativeSearchEntry.h"

#include "SearchLibraryFixture.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <numeric>
#include <string>
#include <vector>

namespace zav {
namespace {

// The positions of `entries` as a stable sort by title key, then id, puts them.
std::vector<std::size_t> sortedPositions(const std::vector<NativeSearchEntry>& entries) {
    std::vector<std::size_t> order(entries.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const std::string first = searchTitleKey(entries[a]);
        const std::string second = searchTitleKey(entries[b]);
        return first != second ? first < second : entries[a].id() < entries[b].id();
    });
    return order;
}

// The order's places and title groups are those of a sort by key and id, equal keys sharing a group.
void expectOrderOf(const NativeSearchTitleOrder& order, const std::vector<NativeSearchEntry>& entries) {
    ASSERT_EQ(order.size(), entries.size());
    const std::vector<std::size_t> sorted = sortedPositions(entries);
    for (std::size_t place = 0; place < sorted.size(); ++place) {
        ASSERT_EQ(order.place(sorted[place]), place) << entries[sorted[place]].title;
        if (place == 0) {
            EXPECT_EQ(order.titleGroup(sorted[place]), 0u);
            continue;
        }
        const bool sameTitle = searchTitleKey(entries[sorted[place - 1]]) == searchTitleKey(entries[sorted[place]]);
        EXPECT_EQ(order.titleGroup(sorted[place]),
                  sameTitle ? order.titleGroup(sorted[place - 1]) : static_cast<std::uint32_t>(place))
            << entries[sorted[place]].title;
    }
}

// A copy of `entry` with another title (and that title's key).
NativeSearchEntry retitled(NativeSearchEntry entry, const std::string& title) {
    entry.title = title;
    entry.titleKey = {localizedStandardSortKey(title), true};
    return entry;
}

TEST(NativeSearchTitleOrder, placesFollowTheTitleKeysThenTheIDs) {
    ThreadPool pool(3);
    // A generated library shares many titles; its entries carry their keys, or have them made.
    std::vector<NativeSearchEntry> entries = search_fixture::makeEntries(3000, 11, &pool);
    for (ThreadPool* sortPool : {static_cast<ThreadPool*>(nullptr), &pool}) {
        const auto order = NativeSearchTitleOrder::make(entries, sortPool);
        EXPECT_TRUE(order->distinct());
        expectOrderOf(*order, entries);
    }
    for (std::size_t at = 0; at < entries.size(); at += 3) {
        entries[at].titleKey = {};
    }
    expectOrderOf(*NativeSearchTitleOrder::make(entries, &pool), entries);

    // Libraries of none and one sound; a repeated id with its title leaves the places to the positions.
    EXPECT_EQ(NativeSearchTitleOrder::make({})->size(), 0u);
    const std::vector<NativeSearchEntry> one(entries.begin(), entries.begin() + 1);
    expectOrderOf(*NativeSearchTitleOrder::make(one), one);
    const std::vector<NativeSearchEntry> twice = {entries[5], entries[5], entries[2]};
    const auto repeated = NativeSearchTitleOrder::make(twice);
    EXPECT_FALSE(repeated->distinct());
    EXPECT_LT(repeated->place(0), repeated->place(1));
    EXPECT_EQ(repeated->titleGroup(0), repeated->titleGroup(1));
}

TEST(NativeSearchTitleOrder, anUpdateKeepsTheOrderUnlessAChangedSoundMoves) {
    const std::vector<NativeSearchEntry> entries = search_fixture::makeEntries(2000, 5);
    const auto before = NativeSearchTitleOrder::make(entries);
    const std::uint32_t changed[] = {17, 1500};

    // New tags: the same order object.
    std::vector<NativeSearchEntry> tagged = entries;
    tagged[17].savedTags.push_back("zebra");
    tagged[1500].savedTags = {};
    EXPECT_EQ(NativeSearchTitleOrder::update(before, tagged, changed), before);
    EXPECT_EQ(NativeSearchTitleOrder::update(before, tagged, {}), before);

    // A new title that sorts elsewhere, one equal to another sound's, and one taking the id and title of
    // another sound: each gives the order a fresh one gives.
    std::vector<NativeSearchEntry> renamed = entries;
    renamed[17] = retitled(renamed[17], "Aaaa first of all");
    expectOrderOf(*NativeSearchTitleOrder::update(before, renamed, changed), renamed);
    renamed = entries;
    renamed[1500] = retitled(renamed[1500], entries[3].title);
    const auto sharing = NativeSearchTitleOrder::update(before, renamed, changed);
    expectOrderOf(*sharing, renamed);
    EXPECT_EQ(sharing->titleGroup(1500), sharing->titleGroup(3));
    renamed = entries;
    renamed[17] = entries[900];
    const auto copied = NativeSearchTitleOrder::update(before, renamed, changed);
    EXPECT_FALSE(copied->distinct());
    EXPECT_LT(copied->place(17), copied->place(900));

    // Another count is another list.
    const std::vector<NativeSearchEntry> shorter(entries.begin(), entries.end() - 1);
    expectOrderOf(*NativeSearchTitleOrder::update(before, shorter, changed), shorter);
}

} // namespace
} // namespace zav
