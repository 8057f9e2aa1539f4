// The Projects page's rules without views: the card grid and strip geometry, the card summary and date
// texts, the overview's filter, order, signatures and texts, and the detail pane's texts.
#include "platform/LocalizedCompare.h"
#include "platform/NumberFormat.h"
#include "projects/CardGridGeometry.h"
#include "projects/ProjectCardTexts.h"
#include "projects/ProjectManifest.h"
#include "projects/ProjectOverview.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace zav {
namespace {

using json = nlohmann::json;
using namespace std::chrono;

// Noon, 14 March 2025, UTC (the tests run in UTC).
DateTime noon() {
    return DateTime(sys_days(year_month_day(year(2025), month(3), day(14))) + hours(12));
}

class EnglishTexts : public ::testing::Test {
protected:
    void SetUp() override { setFormattingLocale("en_US"); }
    // The locale is set through a free function and would outlast this object, so it is reset for
    // the tests that follow.
    void TearDown() override { setFormattingLocale(""); }
};

// ---- Grid and strip ----------------------------------------------------------------------------

TEST(CardGridArrangement, columnsDropWhileTheyDoNotFit) {
    struct Case {
        double width;
        CardGridMetrics metrics;
        int columns;
        double cardWidth;
    };
    // The metrics are the gap, the smallest card width and the most columns. Two cards of 300 and
    // a gap of 16 need 616, so 615 drops to one column that takes the full width. Three of 280
    // need 872; at 871 two columns share 871 − 16 = 855, and 427.5 is rounded down to 427. A limit
    // of 0 columns still gives one, and a single column may be narrower than the smallest width.
    const std::vector<Case> cases{
        {616, {16, 300, 2}, 2, 300}, {615, {16, 300, 2}, 1, 615}, {872, {16, 280, 3}, 3, 280},
        {871, {16, 280, 3}, 2, 427}, {100, {16, 280, 3}, 1, 100}, {900, {8, 280, 1}, 1, 900},
        {900, {8, 280, 0}, 1, 900},  {901, {16, 280, 3}, 3, 289},
    };
    for (const Case& c : cases) {
        const auto arrangement = arrangeCardGrid(c.width, c.metrics, {CardSlot{}});
        EXPECT_EQ(arrangement.columns, c.columns) << c.width;
        EXPECT_EQ(arrangement.cardWidth, c.cardWidth) << c.width;
    }
}

TEST(CardGridArrangement, rowsTakeTheTallestCardAndSkipHiddenOnes) {
    const CardGridMetrics metrics{16, 300, 2};
    const std::vector<CardSlot> five(5);
    EXPECT_EQ(arrangeCardGrid(616, metrics, five).height, 3 * 176 + 2 * 16);

    // The first flag makes a card 76 high instead of 176, and the second hides it.
    std::vector<CardSlot> mixed{{true, false}, {false, true}, {true, false}, {false, false}};
    const auto arrangement = arrangeCardGrid(616, metrics, mixed);
    // The hidden card takes no place: the third card sits beside the first.
    EXPECT_EQ(arrangement.frames[0], (GridRect{0, 0, 300, 76}));
    EXPECT_EQ(arrangement.frames[1], GridRect{});
    EXPECT_EQ(arrangement.frames[2], (GridRect{316, 0, 300, 76}));
    EXPECT_EQ(arrangement.frames[3], (GridRect{0, 92, 300, 176}));
    EXPECT_EQ(arrangement.height, 76 + 16 + 176);

    EXPECT_EQ(arrangeCardGrid(616, metrics, {}).height, 0);
    // Without a usable width no rows are summed: zero gives a fixed height of 400 and a negative
    // width gives empty frames.
    EXPECT_EQ(arrangeCardGrid(0, metrics, five).height, 400);
    EXPECT_EQ(arrangeCardGrid(-3, metrics, five).frames[0], GridRect{});
}

TEST(ProjectStripBars, barPlacesAreSharedEquallyAmongTheSounds) {
    // Inner width 60 (76 − 2 × 8): 20 bar places.
    const std::vector<std::uint8_t> loud(90, 50);
    struct Case {
        std::size_t sounds;
        std::size_t bars;
    };
    // A place is 3 wide and each sound gets the whole number of places that its share allows.
    // Three sounds get 20 / 3 = 6 each, so 18 bars are drawn and two places stay free. With 30
    // sounds there are more sounds than places, and the bars stop at 20.
    for (const Case c : std::vector<Case>{{30, 20}, {2, 20}, {3, 18}, {1, 20}}) {
        std::vector<const std::vector<std::uint8_t>*> peaks(c.sounds, &loud);
        const StripLayout layout = layoutStripBars(76, 30, peaks);
        EXPECT_EQ(layout.bars.size(), c.bars) << c.sounds;
        EXPECT_DOUBLE_EQ(layout.bars.back().x, 8 + 3.0 * double(c.bars - 1)) << c.sounds;
    }
    // A very narrow strip still has one place.
    EXPECT_EQ(layoutStripBars(20, 30, {&loud, &loud}).bars.size(), 1u);
    EXPECT_TRUE(layoutStripBars(76, 30, {}).bars.empty());
}

TEST(ProjectStripBars, eachBarIsTheLoudestOfItsSlice) {
    // Two sounds of 4 peak bytes on a strip of 4 places: 2 bars each, over bytes 0–1 and 2–3.
    const std::vector<std::uint8_t> first{10, 40, 0, 0};
    const std::vector<std::uint8_t> second{255, 3, 100, 101};
    const std::vector<std::uint8_t> none;
    const StripLayout layout = layoutStripBars(16 + 12, 30, {&first, &second, &none});
    // 4 places over 3 sounds: 1 bar each, the empty sound's left out.
    ASSERT_EQ(layout.bars.size(), 2u);
    // The inner band is 30 − 2 × 5 = 20 high. Peak bytes are read as parts of 100 and capped
    // there, so 40 gives 8.
    EXPECT_DOUBLE_EQ(layout.bars[0].height, 20 * 0.40);
    EXPECT_DOUBLE_EQ(layout.bars[1].height, 20); // 255 is full height

    const StripLayout two = layoutStripBars(16 + 12, 30, {&first, &second});
    // Without the empty sound the four places split into two for each. The first sound gives 40
    // and 0, the second 255 and 101, and the last two are capped at full height.
    ASSERT_EQ(two.bars.size(), 4u);
    EXPECT_DOUBLE_EQ(two.bars[0].height, 20 * 0.40);
    EXPECT_DOUBLE_EQ(two.bars[1].height, 1.5); // silence still shows
    EXPECT_DOUBLE_EQ(two.bars[2].height, 20);
    EXPECT_DOUBLE_EQ(two.bars[3].height, 20);
    EXPECT_DOUBLE_EQ(two.bars[1].y, 5 + 10 - 0.75); // centred on the inner band
    EXPECT_DOUBLE_EQ(two.bars[0].width, 1.8);
}

// ---- Card texts --------------------------------------------------------------------------------

TEST_F(EnglishTexts, dueTextsCountWholeDays) {
    struct Case {
        std::optional<std::string> deadline;
        std::optional<std::string> text;
        bool overdue;
    };
    // Days are counted by date and not by elapsed hours: at noon on the 14th, the 13th is one day
    // overdue and the 14th is not overdue at all. 30 February, the year 0000 and other notations
    // give no text and do not count as overdue.
    const std::vector<Case> cases{
        {"2025-03-14", "Due today", false},
        {"2025-03-15", "Due tomorrow", false},
        {"2025-03-24", "Due Mar 24, 2025", false},
        {"2025-03-13", "Overdue by 1 day", true},
        {"2025-03-11", "Overdue by 3 days", true},
        {"2021-02-02", "Overdue by 1,501 days", true},
        {"9999-12-31", "Due Dec 31, 9999", false},
        {"2024-02-30", std::nullopt, false},
        {"0000-01-01", std::nullopt, false},
        {"14.03.2025", std::nullopt, false},
        {"", std::nullopt, false},
        {std::nullopt, std::nullopt, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dueText(c.deadline, noon()), c.text) << c.deadline.value_or("none");
        EXPECT_EQ(isProjectOverdue(c.deadline, noon()), c.overdue) << c.deadline.value_or("none");
    }
}

TEST_F(EnglishTexts, changeTimesReadRelativeToNow) {
    struct Case {
        std::optional<std::string> stamp;
        std::string text;
    };
    // Less than a minute either way reads as "Just now". Units are cut and not rounded:
    // 11:15:00.250 is 44 minutes and 59.75 seconds before noon and gives 44. An offset is applied
    // first, so 11:00+01:00 is 10:00 UTC, and a stamp without a zone gives no text.
    const std::vector<Case> cases{
        {"2025-03-14T12:00:30Z", "Just now"},
        {"2025-03-14T11:59:01.500Z", "Just now"},
        {"2025-03-14T10:00:00Z", "2 hours ago"},
        {"2025-03-17T12:00:00Z", "in 3 days"},
        {"2025-03-14T11:15:00.250Z", "44 minutes ago"},
        {"2025-03-14T11:00:00+01:00", "2 hours ago"},
        {"2023-03-14T12:00:00Z", "2 years ago"},
        {"yesterday", ""},
        {"2025-03-14T12:00:00", ""},
        {"2025-02-30T12:00:00Z", ""},
        {std::nullopt, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(projectUpdatedText(c.stamp, noon()), c.text) << c.stamp.value_or("none");
    }
}

TEST(ProjectCardSummary, readsTheRecordAndFallsBackOnEveryMistypedKey) {
    ProjectManifest manifest;
    // The duration comes from the manifest and the number of sounds from the cues: three manifest
    // entries here, one without a duration, against two cue objects.
    manifest.sounds.resize(3);
    manifest.sounds[0].dur = 1.5;
    manifest.sounds[1].dur = 2.25;
    // A cue counts as used when it has the key "used", whatever the value, so false counts here
    // and the cue without the key does not. The stray string is left out of the count.
    const json project = {
        {"id", "P1"}, {"name", "Trailer"}, {"author", "Acme"}, {"tags", {"a", "b", "c", "d"}},
        {"status", "review"}, {"deadline", "2025-04-01"}, {"color", "blue"},
        {"cues", {{{"id", "x"}, {"used", false}}, {{"id", "y"}}, "not a cue"}},
        {"updated", "2025-03-14T10:00:00Z"}};
    const auto summary = ProjectCardSummary::make(project, &manifest, {PeakSnapshot{}}, true);
    EXPECT_EQ(summary.name, "Trailer");
    EXPECT_EQ(summary.client, "Acme");
    EXPECT_EQ(summary.status, "review");
    EXPECT_EQ(summary.color, "#007AFF");
    EXPECT_EQ(summary.sounds, 2);
    EXPECT_EQ(summary.used, 1);
    EXPECT_DOUBLE_EQ(summary.duration, 3.75);
    EXPECT_EQ(summary.peaks.size(), 1u);
    EXPECT_TRUE(summary.working);
    EXPECT_EQ(projectCardMetaText(summary), "Acme · a, b, c");

    const json wrong = {{"id", 7},       {"name", json::array()}, {"author", 3},     {"tags", {"a", 1}},
                        {"status", 2},   {"deadline", nullptr},   {"color", "#12"}, {"cues", "none"},
                        {"updated", 5}};
    // Each key falls back on its own, and a null manifest is allowed and gives a length of 0. One
    // number among the tags drops them all.
    const auto fallback = ProjectCardSummary::make(wrong, nullptr, {}, false);
    EXPECT_EQ(fallback.id, "");
    EXPECT_EQ(fallback.name, "Project");
    EXPECT_EQ(fallback.client, "");
    EXPECT_TRUE(fallback.tags.empty());
    EXPECT_EQ(fallback.status, "active");
    EXPECT_FALSE(fallback.deadline);
    EXPECT_EQ(fallback.sounds, 0);
    EXPECT_EQ(fallback.duration, 0);
    EXPECT_FALSE(fallback.updated);
    EXPECT_EQ(projectCardMetaText(fallback), "");
}

TEST(ProjectCardSummary, coloursComeFromTheRecordElseStablyFromTheID) {
    for (const char* bad : {"#12", "red-ish", "#GGGGGG", "", "#1234567"}) {
        const json project = {{"id", "ABC"}, {"color", bad}};
        // An unusable colour must give the same result as no colour at all, so a damaged value
        // cannot change a project's automatic one.
        EXPECT_EQ(projectCardColour(project), projectCardColour(json{{"id", "ABC"}})) << bad;
    }
    EXPECT_EQ(projectCardColour(json{{"id", "ABC"}, {"color", "RED"}}), "#FF3B30");
    EXPECT_EQ(projectCardColour(json{{"id", "ABC"}, {"color", "#a1b2c3"}}), "#A1B2C3");
    // Digits without "#" are no palette name, so the automatic colour stands.
    EXPECT_EQ(projectCardColour(json{{"id", "ABC"}, {"color", "a1b2c3"}}), "#AF52DE");
    // h = 65·31² + 66·31 + 67 = 64578; 64578 mod 10 = 8: Purple.
    EXPECT_EQ(projectCardColour(json{{"id", "ABC"}}), "#AF52DE");
}

TEST_F(EnglishTexts, statusTitlesCountsAndTheAccessibilityLabel) {
    EXPECT_EQ(projectStatusTitle("review"), "In review");
    EXPECT_EQ(projectStatusTitle("archived"), "Archived");
    EXPECT_EQ(projectStatusTitle("paused"), "Active");
    EXPECT_EQ(projectSoundCountText(1), "1 sound");
    EXPECT_EQ(projectSoundCountText(0), "0 sounds");
    EXPECT_EQ(projectSoundCountText(1240), "1,240 sounds");
    ProjectCardSummary summary;
    summary.name = "Trailer";
    summary.status = "review";
    summary.deadline = "2025-03-15";
    summary.sounds = 3;
    summary.working = true;
    EXPECT_EQ(projectCardAccessibilityLabel(summary, noon()), "Trailer, In review, Due tomorrow, 3 sounds, working on");
}

// ---- Overview ----------------------------------------------------------------------------------

TEST(ProjectOverviewRules, savedSortAndLayoutAreClamped) {
    const json seven = 7, minus = -2, text = "1", list = "list", capital = "List";
    // Numbers beyond the three sorts are pulled to the nearest end, 7 to 2 and −2 to 0, and a
    // value of another type gives 0.
    EXPECT_EQ(projectSortIndex(&seven), 2);
    EXPECT_EQ(projectSortIndex(&minus), 0);
    EXPECT_EQ(projectSortIndex(&text), 0);
    EXPECT_EQ(projectSortIndex(nullptr), 0);
    EXPECT_EQ(projectOverviewLayout(&list), ProjectOverviewLayout::list);
    EXPECT_EQ(projectOverviewLayout(&capital), ProjectOverviewLayout::grid);
    EXPECT_EQ(projectOverviewLayout(nullptr), ProjectOverviewLayout::grid);
}

TEST(ProjectOverviewRules, signaturesJoinTheirParts) {
    EXPECT_EQ(projectOverviewSignature(3, 4, -1, "door", 4, 2, std::string("W")), "3:4:-1:door:4:2:W");
    EXPECT_EQ(projectOverviewSignature(3, 4, 5, "", 0, 0, std::nullopt), "3:4:5::0:0:");
    EXPECT_EQ(projectDetailSignature(1, 2, 3, std::string("P"), std::nullopt), "1:2:3:P:");
}

TEST(ProjectOverviewRules, theFilterSearchesTheWholeRecord) {
    const json notes = {{"id", "1"}, {"name", "Promo"}, {"notes", "Client: ACME"}};
    const json review = {{"id", "2"}, {"name", "Spot"}, {"status", "review"},
                         {"cues", {{{"name", "Door Slam"}}}}};
    const json odd = {{"id", "3"}, {"status", "paused"}};
    // projectPassesFilter is handed query and record text already folded, so both must go through
    // the same folding before they can match.
    const auto passes = [](const json& project, int filter, const std::string& query) {
        return projectPassesFilter(project, filter, foldedForContains(query),
                                   foldedForContains(projectRecordText(project)));
    };
    EXPECT_TRUE(passes(notes, 0, "client"));
    EXPECT_TRUE(passes(notes, 0, "name")); // key names are part of the text
    // A record without a status counts as active, index 0, so filter 1 for review drops it.
    // Filters 4 and 9 let any status through, which is how the record with "paused" is still found
    // although filter 0 does not claim it.
    EXPECT_FALSE(passes(notes, 1, ""));
    EXPECT_TRUE(passes(review, 1, "door slam"));
    EXPECT_TRUE(passes(review, 4, ""));
    EXPECT_FALSE(passes(odd, 0, ""));
    EXPECT_TRUE(passes(odd, 4, ""));
    EXPECT_TRUE(passes(odd, 9, "paused"));
    EXPECT_FALSE(passes(notes, 0, "nowhere"));
}

TEST(ProjectOverviewRules, theWorkingProjectLeadsEverySortAndTiesGoByID) {
    const std::vector<json> projects{
        {{"id", "b"}, {"name", "Hit 10"}, {"updated", "2025-01-02T00:00:00Z"}, {"deadline", "9998-12-31"}},
        {{"id", "a"}, {"name", "hit 2"}, {"updated", "2025-01-02T00:00:00Z"}},
        {{"id", "c"}, {"name", "Zebra"}, {"updated", "2025-02-01T00:00:00Z"}, {"deadline", "2025-01-01"}},
        {{"id", "w"}, {"name", "Working"}, {"updated", "2000-01-01T00:00:00Z"}},
    };
    const auto order = [&](int sort) {
        std::vector<json> sorted = projects;
        std::stable_sort(sorted.begin(), sorted.end(), [&](const json& a, const json& b) {
            return projectSortsBefore(a, b, std::string("w"), sort);
        });
        std::string ids;
        for (const json& project : sorted) {
            ids += project["id"].get<std::string>();
        }
        return ids;
    };
    // The working project leads although its change time is the oldest, then the newest change
    // follows; a and b share a time and go by id although b comes first in the input.
    EXPECT_EQ(order(0), "wcab");
    EXPECT_EQ(order(1), "wabc"); // "hit 2" before "Hit 10"
    EXPECT_EQ(order(2), "wcba"); // no deadline sorts as "9999"
}

TEST_F(EnglishTexts, countsAndEmptyStates) {
    EXPECT_EQ(projectOverviewCountText(0, false), "0 projects");
    EXPECT_EQ(projectOverviewCountText(1, false), "1 project");
    EXPECT_EQ(projectOverviewCountText(1200, false), "1,200 projects");
    EXPECT_EQ(projectOverviewCountText(1200, true), "1200 matching");
    // Without any projects the first heading wins even if the second flag, a running search or
    // filter, is set.
    EXPECT_EQ(projectEmptyState(false, true).heading, "Start your first project");
    EXPECT_EQ(projectEmptyState(true, false).heading, "Nothing here yet");
    EXPECT_EQ(projectEmptyState(true, true).detail, "Try another search, or show all projects.");
}

TEST(ProjectOverviewRules, cueColumnsShareTheSpareWidth) {
    const std::vector<std::string> ids{"name", "wave", "duration", "status", "path", "actions", "extra"};
    const std::vector<double> minimums{0, 0, 0, 0, 0, 0, 120};
    const auto wide = fitCueColumns(1084, ids, minimums);
    // Base widths 190 + 140 + 72 + 130 + 200 + 52 + 100 = 884: 200 spare.
    EXPECT_FALSE(wide[4].hidden);
    // The name column takes 55 percent of the spare 200 and the wave column 45 percent; the others
    // keep their base width. The spare comes from the base widths, so the larger minimum of the
    // last column is not taken off it.
    EXPECT_DOUBLE_EQ(wide[0].width, 190 + 110);
    EXPECT_DOUBLE_EQ(wide[1].width, 140 + 90);
    EXPECT_DOUBLE_EQ(wide[2].width, 72);
    EXPECT_DOUBLE_EQ(wide[6].width, 120); // the minimum wins
    // At 939 the path column goes although all base widths, 884, would still fit. Its 200 leaves
    // the sum, which makes the base 684 and the spare 939 − 684 = 255.
    const auto narrow = fitCueColumns(939, ids, minimums);
    EXPECT_TRUE(narrow[4].hidden);
    EXPECT_DOUBLE_EQ(narrow[0].width, 190 + 0.55 * (939 - 684));
    // A minimums list shorter than the columns is allowed, and a pane narrower than the base
    // widths does not shrink them: the spare is held at zero.
    const auto tiny = fitCueColumns(100, ids, {300});
    EXPECT_DOUBLE_EQ(tiny[0].width, 300);
    EXPECT_DOUBLE_EQ(tiny[1].width, 140);
    EXPECT_FALSE(referencesButtonShowsTitle(367));
    EXPECT_TRUE(referencesButtonShowsTitle(368));
}

// ---- Detail pane -------------------------------------------------------------------------------

TEST_F(EnglishTexts, historyShowsTheLastFiveEntriesNewestFirst) {
    json history = json::array();
    for (int entry = 1; entry <= 7; ++entry) {
        history.push_back({{"date", "2025-03-0" + std::to_string(entry) + "T09:30:00Z"},
                           {"destination", "Editor " + std::to_string(entry)}});
    }
    history.back()["sounds"] = {"a", "b", "c", "d", "e", "f", "g"};
    // An unreadable date drops only the date, so the Editor 6 entry still appears with its
    // destination.
    history[5]["date"] = "not a date";
    history.push_back("not an entry");
    EXPECT_EQ(projectHistoryText({{"history", history}}, 5), ""); // a stray entry hides the history

    history.erase(history.end() - 1);
    const std::string text = projectHistoryText({{"history", history}}, 5);
    // The expected time has U+202F, a narrow no-break space, before AM, and a plain space would
    // not compare equal. The limit of 5 leaves entries 7 down to 3.
    EXPECT_EQ(text, "Mar 7, 2025, 9:30\u202FAM · Editor 7 · a, b, c +4\n"
                    "Editor 6\n"
                    "Mar 5, 2025, 9:30\u202FAM · Editor 5\n"
                    "Mar 4, 2025, 9:30\u202FAM · Editor 4\n"
                    "Mar 3, 2025, 9:30\u202FAM · Editor 3");
    EXPECT_EQ(projectHistoryLine({{"sounds", {"a", "b", "c"}}, {"destination", 4}}), "a, b, c");
}

TEST_F(EnglishTexts, summaryReviewAndDescription) {
    LibrarySnapshot::Item item;
    item.id = "S";
    const json cues = {{{"id", "S"}, {"dur", 99.0}, {"used", nullptr}},
                       {{"dur", 2.5}},
                       {{"dur", "3"}},
                       {{"name", "x"}}};
    // Resolutions run parallel to the cues, one for each by position. The stored length of the
    // resolved item wins over the cue's own: 45.8 beats 99.0, the missing one falls back to its
    // 2.5, the guess uses 45.8 again, and the ambiguous one has neither and adds nothing.
    const std::vector<CueResolution> resolutions{{item, CueResolution::Match::id},
                                                 {std::nullopt, CueResolution::Match::missing},
                                                 {item, CueResolution::Match::guess},
                                                 {std::nullopt, CueResolution::Match::ambiguous}};
    const auto stored = [](const std::string& id) -> std::optional<double> {
        return id == "S" ? std::optional<double>(45.8) : std::nullopt;
    };
    const double total = projectCuesLength(cues, resolutions, stored);
    EXPECT_DOUBLE_EQ(total, 45.8 + 2.5 + 45.8);
    // Everything but a match by id needs review, so a guess counts even though it resolved to an
    // item.
    EXPECT_EQ(projectReviewCount(resolutions), 3u);
    EXPECT_EQ(projectReviewTitle(3), "Review 3 sound files");
    EXPECT_EQ(projectReviewTitle(1), "Review 1 sound file");
    EXPECT_EQ(projectSummaryText(12, 48.3), "12 sounds · 48.3 s");
    EXPECT_EQ(projectSummaryText(0, 0), "0 sounds · 0.0 s");
    // Of the four cues the first alone has the key "used", and its null is enough to count.
    EXPECT_EQ(projectUsedCount(cues), 1);
    const json project = {{"author", "Acme"}, {"tags", {"x", "y"}}, {"description", "Spot"}, {"notes", "Call"}};
    EXPECT_EQ(projectSummaryHelp(project, std::string("Due today"), 4, total, 1),
              "Acme · Due today · 4 sounds · 94.1 s · 1 used in edits · x, y");
    EXPECT_EQ(projectSummaryHelp(json::object(), std::nullopt, 1, 0, 0), "1 sound · 0.0 s");
    EXPECT_EQ(projectDescriptionText(project), "Spot\nCall");
    EXPECT_EQ(projectDescriptionText({{"notes", "Call"}, {"description", 5}}), "Call");
    // One stray value empties the whole list, unlike the card summary, which skips it and counts
    // the rest.
    EXPECT_EQ(projectCues({{"cues", {{{"a", 1}}, 2}}}), json::array());
}

TEST(ProjectReferences, onlyWebAddressesWithAHostAreListed) {
    const json links = json::array({
        {{"label", "Brief"}, {"url", "https://example.com/brief"}},
        {{"label", ""}, {"url", "HTTP://Media.example.org:8080/x?y"}},
        {{"url", "javascript:alert(1)"}},
        {{"url", "file:///etc/passwd"}},
        {{"url", "https://"}},
        {{"url", "ftp://example.com"}},
        {{"url", "mailto:a@example.com"}},
        {{"label", "no address"}},
        json::object(),
        {{"url", "https://exa mple.com"}},
    });
    // A reference with an empty label is named by its host, with the port left out and the
    // capitals kept, while the address stays as written. Entries without a usable web address are
    // dropped one by one.
    EXPECT_EQ(projectReferences(links),
              (std::vector<ProjectReference>{{"Brief", "https://example.com/brief"},
                                             {"Media.example.org", "HTTP://Media.example.org:8080/x?y"}}));
    // An address that is not text empties the whole list here, but the bad web addresses above
    // pass through unchanged; judging them is left to projectReferences.
    EXPECT_EQ(projectLinks({{"urls", {{{"url", 5}}}}}), json::array());
    EXPECT_EQ(projectLinks({{"urls", "x"}}), json::array());
    EXPECT_EQ(projectLinks({{"urls", links}}), links);
}

} // namespace
} // namespace zav
