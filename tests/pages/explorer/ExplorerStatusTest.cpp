// The result count badge and the empty view's texts.
#include "pages/explorer/ExplorerStatus.h"
#include "platform/NumberFormat.h"

#include <gtest/gtest.h>

namespace zav {
namespace {

// Fills ExplorerStatusInput values by hand and checks what the status functions derive from them:
// badge text, tooltip, overlay, empty view texts and pack count. No page or model is built, so
// each expected string follows from the fields set in the test. The fixture fixes the formatting
// locale to en_US before a test, because the strings hold grouped numbers, and resets it with an
// empty name afterwards. Tests often keep changing one input, so a later expectation also rests on
// fields set further up.
class ExplorerStatus : public ::testing::Test {
protected:
    void SetUp() override { setFormattingLocale("en_US"); }
    void TearDown() override { setFormattingLocale(""); }
};

// The tooltip counts in the same fixed locale: what the default locale is depends on the tests run before.
class ExplorerBadgeTooltip : public ExplorerStatus {};

// Both row counts get the same number, as when a search has ended and its rows are on screen. The
// match count splits them: searched(12, 3) leaves 12 - 3 = 9 more to try, while std::nullopt means
// no split is known and the 12 rows are plain results.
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

TEST_F(ExplorerStatus, countsAreGroupedByTheOneFormatterInTheUsersLocale) {
    ExplorerStatusInput browsing;
    browsing.soundRows = 1500;
    browsing.displayedRows = 1500;
    const ExplorerStatusInput found = searched(3000, 1500);
    const ExplorerStatusInput counted = searched(3000, std::nullopt);
    struct Case {
        const char* locale;
        const char* sounds;
        const char* matches;
        const char* results;
    };
    // The inputs are built once, before the locale changes, so the grouping must come from the
    // locale set at the moment of the call. With 3000 rows and 1500 matches, 1500 are left to try,
    // written 1,500 in one case and 1.500 in the other.
    for (const Case c : {Case{"en_US", "1,500 sounds", "1,500 matches \u00B7 1,500 more to try", "3,000 results"},
                         Case{"de_DE", "1.500 sounds", "1.500 matches \u00B7 1.500 more to try", "3.000 results"}}) {
        SCOPED_TRACE(c.locale);
        setFormattingLocale(c.locale);
        EXPECT_EQ(explorerResultCountText(browsing), c.sounds);
        EXPECT_EQ(explorerResultCountText(found), c.matches);
        EXPECT_EQ(explorerResultCountText(counted), c.results);
    }
}

TEST_F(ExplorerStatus, theBadgeCountsWhatTheSearchFound) {
    EXPECT_EQ(explorerResultCountText(searched(12, 3)), "3 matches \u00B7 9 more to try");
    // One match in one row leaves nothing over, so the second half of the text drops out and the
    // noun is singular.
    EXPECT_EQ(explorerResultCountText(searched(1, 1)), "1 match");
    EXPECT_EQ(explorerResultCountText(searched(12, 12)), "12 matches");
    // Without a close match the count of 3 is not used: the 12 rows together are called similar.
    EXPECT_EQ(explorerResultCountText(searched(12, 3, false)), "No close match \u00B7 12 similar");
    EXPECT_EQ(explorerResultCountText(searched(1, std::nullopt)), "1 result");
    EXPECT_EQ(explorerResultCountText(searched(1500, std::nullopt)), "1,500 results");
    EXPECT_EQ(explorerResultCountText(searched(0, std::nullopt)), "No match");
    // The pending flag outranks the "No match" text that the same zero rows gave just above. Which
    // pending text appears depends on displayedRows alone here: 0 gives "Searching", 4 rows still
    // on screen give "Updating", while soundRows stays 0.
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
    // Pending without a query has its own text, and it replaces the count although a row is
    // displayed.
    input.pending = true;
    EXPECT_EQ(explorerResultCountText(input), "Preparing\u2026");
    input.pending = false;
    // The badge is hidden for the combination of no query and the filter "all". The same empty
    // query with "favorites" kept it visible above.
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

    // Assigning a fresh input also drops libraryEmpty, which would otherwise still call for the
    // text about starting a library.
    input = searched(0, std::nullopt);
    texts = explorerEmptyTexts(input);
    EXPECT_EQ(texts.title, "Nothing is named or sounds like \u201Cdoor\u201D");
    EXPECT_EQ(texts.detail,
              "Try a broader word (impact rather than metal impact), or describe how it sounds.");
    EXPECT_EQ(texts.action, "All sounds");
    // With the query cleared the filter chooses the text. The fields stay set from here on, so the
    // "similar:" and "all" checks below also run with nameKind true.
    input.nameKind = true;
    input.query = "";
    input.filter = "favorites";
    EXPECT_EQ(explorerEmptyTexts(input).title, "No favorites yet");
    input.filter = "similar:abc";
    EXPECT_EQ(explorerEmptyTexts(input).detail,
              "Index your audio to find matches by sound content. Filename search remains available.");
    input.filter = "all";
    // The failure text in searchStatus decides the title even though the filter is "all" and there
    // is no query.
    input.searchStatus = "Could not search: the index is damaged.";
    EXPECT_EQ(explorerEmptyTexts(input).title, "Search could not finish");
    // Rows on screen win over the failure: the status still holds the error, yet the empty view is
    // not shown.
    input.displayedRows = 3;
    EXPECT_FALSE(explorerEmptyTexts(input).shown);
}

} // namespace
} // namespace zav

namespace zav {
namespace {

TEST(ExplorerOverlayState, followsThePendingSearchItsFailureAndTheRows) {
    struct Case {
        const char* query;
        bool pending;
        const char* status;
        int rows;
        ExplorerOverlay expected;
    };
    // The cases fix the order of precedence. A pending search comes first, even with an old
    // failure still in the status; then the failure, whose status text becomes the message; then
    // the rows, ready with 4 and empty with 0. While loading, the last flag follows the rows: 0
    // gives false, 5 gives true.
    const std::vector<Case> cases = {
        {"door", true, "", 0, {ExplorerOverlay::Kind::loading, "Searching sounds", false}},
        {"door", true, "", 5, {ExplorerOverlay::Kind::loading, "Searching sounds", true}},
        {"", true, "", 3, {ExplorerOverlay::Kind::loading, "Preparing sounds", true}},
        {"door", false, "Could not search: disk", 0,
         {ExplorerOverlay::Kind::error, "Could not search: disk", false}},
        {"door", true, "Could not search: disk", 0, {ExplorerOverlay::Kind::loading, "Searching sounds", false}},
        {"", false, "", 4, {ExplorerOverlay::Kind::ready, "Sounds ready", false}},
        {"door", false, "", 0, {ExplorerOverlay::Kind::empty, "", false}},
    };
    for (const Case& c : cases) {
        ExplorerStatusInput input;
        input.query = c.query;
        input.pending = c.pending;
        input.searchStatus = c.status;
        input.displayedRows = c.rows;
        EXPECT_EQ(explorerOverlay(input), c.expected) << c.query << " " << c.pending << " " << c.rows;
    }
}

TEST_F(ExplorerBadgeTooltip, namesPacksAndKindAndAddsAnalysisAndTranslationNotes) {
    ExplorerStatusInput input = searched(12, 3);
    input.packCount = 2;
    input.librarySize = 1000;
    input.analysedCount = 400;
    // "Smart search" occurs twice among the parts of this status and is left out both times, so
    // "Meaning and names" and "ready" remain after the pack count. The note follows because 400 of
    // 1,000 sounds are analysed.
    input.searchStatus = "Smart search \u00B7 Meaning and names \u00B7 Smart search \u00B7 ready";
    EXPECT_EQ(explorerResultCountTooltip(input),
              "2 packs \u00B7 Meaning and names \u00B7 ready Still analyzing your sounds: 400 of 1,000 done.");
    // Keyword mode names itself instead of using the parts of the status, which is still set. With
    // 1000 of 1000 sounds analysed the note about analysis disappears.
    input.keywordMode = true;
    input.analysedCount = 1000;
    input.packCount = 1;
    EXPECT_EQ(explorerResultCountTooltip(input), "1 pack \u00B7 Keywords");
    // keywordMode is still true here, so "By name" shows that nameKind takes precedence. The
    // translation note appears once both the language and the package are given.
    input.nameKind = true;
    input.missingTranslationLanguage = "Icelandic";
    input.missingTranslationPackage = "apertium-isl-eng";
    EXPECT_EQ(explorerResultCountTooltip(input),
              "1 pack \u00B7 By name To search in Icelandic by meaning and sound, install the package "
              "apertium-isl-eng.");
    // Without a query only the packs are named, with no notes.
    input.query.clear();
    input.packCount = 3;
    EXPECT_EQ(explorerResultCountTooltip(input), "3 packs");
    // No close match: the sentence about the query, then the notes.
    ExplorerStatusInput loose = searched(12, 3, false);
    // One sound short of the library is enough to keep the note: 9 of 10. The match count of 3
    // does not appear, since closeMatch is false.
    loose.librarySize = 10;
    loose.analysedCount = 9;
    EXPECT_EQ(explorerResultCountTooltip(loose),
              "Nothing is named, tagged, filed or sounds like \u201Cdoor\u201D closely. These share a word with it "
              "or sound clearly close. Still analyzing your sounds: 9 of 10 done.");
}

TEST_F(ExplorerBadgeTooltip, packsComeFromTheSearchOrFromTheRowsShown) {
    auto item = [](const char* id, const char* pack) {
        LibrarySnapshot::Item entry;
        entry.id = id;
        entry.pack = pack;
        return entry;
    };
    // "Foley" occurs twice and the group row has an empty pack. Neither may add to the count, so
    // these four rows hold two packs.
    const std::vector<LibrarySnapshot::Item> shown = {item("a", "Foley"), item("__explorer-also__", ""),
                                                      item("b", "Foley"), item("c", "Impacts")};
    EXPECT_EQ(explorerPackCount(false, 10, 7, shown), 2); // the page's own list: its packs
    EXPECT_EQ(explorerPackCount(true, 10, 7, shown), 7);  // a query: the search's count
    // A query is not the only reason to use the search's count: with 256 sounds the result is 7
    // although the rows shown still hold 2 packs.
    EXPECT_EQ(explorerPackCount(false, 256, 7, shown), 7);
    EXPECT_EQ(explorerPackCount(false, 255, 0, {}), 0);
}

} // namespace
} // namespace zav
