// The duplicates window's lines and keep choice, as plain functions.
#include "maintenance/views/DuplicatesTexts.h"
#include "platform/NumberFormat.h"

#include <gtest/gtest.h>

namespace zav::duplicates {
namespace {

// Builds an item whose fields all derive from rel: "C/door 2.wav" gives the file "door 2.wav", the
// name "door 2" and the id "id-C/door 2.wav". A path without a slash works too, because npos + 1
// wraps to 0 and the whole text is the file.
LibrarySnapshot::Item copyAt(const std::string& rel, std::int64_t sizeKb) {
    LibrarySnapshot::Item item;
    item.id = "id-" + rel;
    item.rel = rel;
    item.file = rel.substr(rel.rfind('/') + 1);
    item.name = item.file.substr(0, item.file.rfind('.'));
    item.sizeKb = sizeKb;
    return item;
}

class DuplicatesTexts : public ::testing::Test {
protected:
    // The expected texts hold decimal points, so the number format is pinned instead of taken from
    // the machine.
    void SetUp() override { setFormattingLocale("en_US"); }
    void TearDown() override { setFormattingLocale(""); }
};

TEST_F(DuplicatesTexts, threeCopiesOfASoundNameWhatTheyFreeWithNoBreakSpaces) {
    // 1.2 MB each: 1,171.875 KB × 1024 bytes.
    const Groups groups = {{copyAt("A/door.wav", 1172), copyAt("B/door.wav", 1172), copyAt("C/door 2.wav", 1172)}};
    // One id per group, in group order; the copy it names is the one that stays.
    const Keepers keepers = firstKeepers(groups);
    // One of the three copies is kept, so two go: 2 × 1172 KB = 2344 KB, or 2,400,256 bytes, shown
    // as 2.4 MB.
    EXPECT_EQ(groupHeader(3, 2.5, trashedKb(groups, keepers, 0)), "3 copies · 2.50 s · frees 2.4 MB");
    EXPECT_EQ(groupHeader(2, std::nullopt, 1), "2 copies ·  · frees 1 KB");
    EXPECT_EQ(summaryLine(groups, keepers),
              "1 sound is stored more than once · 2\u00a0extra\u00a0copies · 2.4\u00a0MB\u00a0to\u00a0free");
    EXPECT_EQ(confirmMessage(2), "Move 2 duplicate copies to Trash?");
    EXPECT_EQ(confirmMessage(1), "Move 1 duplicate copy to Trash?");
    // With no groups there is nothing to count, so the line explains how sounds are compared.
    EXPECT_EQ(summaryLine({}, {}), "Sounds are compared by their audio, not their names.");
}

TEST_F(DuplicatesTexts, theDetailLineShowsWhatIsKnownOfTheFile) {
    const auto item = copyAt("Foley/door.wav", 1172);
    PeakSnapshot peaks;
    peaks.r = 48000;
    peaks.c = 2;
    EXPECT_EQ(detailLine(item, &peaks), "WAV · 48.0 kHz · stereo · 1.2 MB · Foley/door.wav");
    // Without peaks the rate and channels are left out along with their separators; the rest of
    // the line stays.
    EXPECT_EQ(detailLine(item, nullptr), "WAV · 1.2 MB · Foley/door.wav");
    EXPECT_EQ(channelText(1), "mono");
    EXPECT_EQ(channelText(6), "6 channels");
}

TEST_F(DuplicatesTexts, choosingAnotherKeeperSparesItAndARefusedMoveKeepsItsGroup) {
    const Groups groups = {{copyAt("A/x.wav", 10), copyAt("B/x.wav", 10), copyAt("C/x.wav", 10)},
                           {copyAt("A/y.wav", 5), copyAt("B/y.wav", 5)}};
    Keepers keepers = firstKeepers(groups);
    keepers[0] = "id-B/x.wav";
    const Group extra = itemsToTrash(groups, keepers, 0);
    ASSERT_EQ(extra.size(), 2u);
    EXPECT_EQ(extra[0].rel, "A/x.wav");
    EXPECT_EQ(extra[1].rel, "C/x.wav");
    // There are only two groups, so index 7 gives an empty list and not an error.
    EXPECT_TRUE(itemsToTrash(groups, keepers, 7).empty());

    // A/x.wav went to the Trash, C/x.wav was refused: the first group keeps B and C with B kept; the
    // second lost its copy and goes.
    const Group sent = {extra[0], extra[1], groups[1][1]};
    // What was sent is matched with the paths that really went; the refused C/x.wav is not among
    // the ids.
    const auto removed = removedIDs(sent, {"A/x.wav", "B/y.wav"});
    const Remaining remaining = afterRemoval(groups, keepers, removed);
    // A group needs at least two copies to remain: y is left with A/y.wav alone and is dropped.
    ASSERT_EQ(remaining.groups.size(), 1u);
    EXPECT_EQ(remaining.groups[0].size(), 2u);
    // The keeper list is rebuilt with the groups, so index 0 still belongs to the x sounds.
    EXPECT_EQ(remaining.keepers.at(0), "id-B/x.wav");

    // A batch that finished nothing removed nothing.
    EXPECT_TRUE(removedIDs(sent, {}).empty());
}

} // namespace
} // namespace zav::duplicates
