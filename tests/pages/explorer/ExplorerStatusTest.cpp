// The result count badge and the empty view's texts.
#include "pages/explorer/ExplorerStatus.h"
#include "platform/NumberFormat.h"

#include <gtest/gtest.h>

namespace zav {
namespace {

class ExplorerStatus : public ::testing::Test {
protected:
    void SetUp() override { setFormattingLocale("en_US"); }
    void TearDown() override { setFormattingLocale(""); }
};

ExplorerStatusInput searched(int rows, std::optional<int> matches, bool close = true) {
    ExplorerStatusInput input;
    input.query = "door";
    input.soundRows = rows;
    input.displayedRows = rows;
    input.rowsPresent = true;
    input.closeMatch = close;
    input.matchCount = matches;
    return input;
}

TEST_F(ExplorerStatus, theBadgeCountsWhatTheSearchFound) {
    EXPECT_EQ(explorerResultCountText(searched(12, 3)), "3 matches \u00B7 9 more to try");
    EXPECT_EQ(explorerResultCountText(searched(1, 1)), "1 match");
    EXPECT_EQ(explorerResultCountText(searched(12, 12)), "12 matches");
    EXPECT_EQ(explorerResultCountText(searched(12, 3, false)), "No close match \u00B7 12 similar");
    EXPECT_EQ(explorerResultCountText(searched(1, std::nullopt)), "1 result");
    EXPECT_EQ(explorerResultCountText(searched(1500, std::nullopt)), "1,500 results");
    EXPECT_EQ(explorerResultCountText(searched(0, std::nullopt)), "No match");
    ExplorerStatusInput pending = searched(0, std::nullopt);
    pending.pending = true;
    EXPECT_EQ(explorerResultCountText(pending), "Searching\u2026");
    pending.displayedRows = 4;
    EXPECT_EQ(explorerResultCountText(pending), "Updating\u2026");
}

TEST_F(ExplorerStatus, withoutAQueryItCountsSounds) {
    ExplorerStatusInput input;
    input.filter = "favorites";
    input.soundRows = 4;
    input.displayedRows = 4;
    EXPECT_EQ(explorerResultCountText(input), "4 sounds");
    EXPECT_FALSE(explorerResultCountHidden(input));
    input.soundRows = input.displayedRows = 1;
    EXPECT_EQ(explorerResultCountText(input), "1 sound");
    input.pending = true;
    EXPECT_EQ(explorerResultCountText(input), "Preparing\u2026");
    input.pending = false;
    input.filter = "all";
    EXPECT_TRUE(explorerResultCountHidden(input));
}

TEST_F(ExplorerStatus, theEmptyViewExplainsWhy) {
    ExplorerStatusInput input;
    input.libraryEmpty = true;
    ExplorerEmptyTexts texts = explorerEmptyTexts(input);
    EXPECT_TRUE(texts.shown);
    EXPECT_EQ(texts.title, "Your sound library starts here");
    EXPECT_EQ(texts.action, "Add sounds");

    input = searched(0, std::nullopt);
    texts = explorerEmptyTexts(input);
    EXPECT_EQ(texts.title, "Nothing is named or sounds like \u201Cdoor\u201D");
    EXPECT_EQ(texts.detail,
              "Try a broader word (impact rather than metal impact), or describe how it sounds.");
    EXPECT_EQ(texts.action, "All sounds");
    input.nameKind = true;
    input.query = "";
    input.filter = "favorites";
    EXPECT_EQ(explorerEmptyTexts(input).title, "No favorites yet");
    input.filter = "similar:abc";
    EXPECT_EQ(explorerEmptyTexts(input).detail,
              "Index your audio to find matches by sound content. Filename search remains available.");
    input.filter = "all";
    input.searchStatus = "Could not search: the index is damaged.";
    EXPECT_EQ(explorerEmptyTexts(input).title, "Search could not finish");
    input.displayedRows = 3;
    EXPECT_FALSE(explorerEmptyTexts(input).shown);
}

} // namespace
} // namespace zav
