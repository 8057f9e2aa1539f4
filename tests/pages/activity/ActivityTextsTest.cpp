// The words and numbers of the activity views, as plain functions.
#include "pages/activity/ActivityTexts.h"

#include "platform/NumberFormat.h"
#include "voice/VoiceFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zav {
namespace {

using Activity = NativeActivityCenter::Activity;
using LogEntry = NativeActivityCenter::LogEntry;
using Outcome = LogEntry::Outcome;
using namespace std::chrono_literals;

const std::chrono::system_clock::time_point kNoon = std::chrono::sys_days{std::chrono::year{2026} / 3 / 14} + 12h;

Activity activity(std::string title, std::int64_t done, std::int64_t total) {
    Activity value;
    value.id = "import";
    value.title = std::move(title);
    value.done = done;
    value.total = total;
    value.started = kNoon;
    return value;
}

LogEntry entry(Outcome outcome, std::string title, std::string message, std::vector<std::string> details = {}) {
    return LogEntry{std::move(title), std::move(message), kNoon, kNoon + 75s, outcome, std::move(details)};
}

TEST(ActivityTexts, percentsClausesEllipsesAndRelativeTimes) {
    EXPECT_EQ(percentText(0.3), "30%");
    EXPECT_EQ(percentText(0.005), "1%");
    EXPECT_EQ(percentText(1), "100%");
    EXPECT_EQ(percentText(std::nan("")), "0%");
    EXPECT_EQ(firstClause("  Imported 3 sounds\t · 2 skipped · more"), "Imported 3 sounds");
    EXPECT_EQ(firstClause(" whole text "), "whole text");
    EXPECT_EQ(firstClause(""), "");
    EXPECT_EQ(withoutEllipsis("Importing… sounds…"), "Importing sounds");
    EXPECT_EQ(relativeTimeText(kNoon, kNoon + 59s), "just now");
    EXPECT_EQ(relativeTimeText(kNoon, kNoon + 119s), "1 min ago");
    EXPECT_EQ(relativeTimeText(kNoon, kNoon + 3599s), "59 min ago");
    EXPECT_EQ(relativeTimeText(kNoon, kNoon + 3600s), "12:00 PM");
    EXPECT_EQ(relativeTimeText(kNoon + 1h, kNoon), "just now"); // a date in the future
}

TEST(ActivityTexts, elapsedTimesRoundToWholeSeconds) {
    const std::vector<std::pair<double, std::string>> cases{
        {75.4, "1:15"}, {75.5, "1:16"}, {3599.4, "59:59"}, {3599.6, "1:00:00"}, {-3, "0:00"},
        {std::numeric_limits<double>::infinity(), "0:00"}, {90061, "25:01:01"}};
    for (const auto& [seconds, text] : cases) {
        EXPECT_EQ(formatElapsed(seconds), text) << seconds;
    }
}

TEST(ActivityTexts, theFractionOfAnActivity) {
    EXPECT_EQ(activityFraction(activity("A", 3, 10)), 0.3);
    EXPECT_EQ(activityFraction(activity("A", 30, 10)), 1.0); // done beyond total
    EXPECT_EQ(activityFraction(activity("A", -4, 10)), 0.0);
    EXPECT_FALSE(activityFraction(activity("A", 3, 0)));
    EXPECT_FALSE(activityFraction(activity("A", 3, -5)));
}

TEST(ActivityPillTexts, countsKeepTheirBaselineAndNeverGoNegative) {
    ActivityPillCounts counts;
    counts.update(0);
    EXPECT_FALSE(counts.baseline);
    EXPECT_EQ(counts.added, 0);
    counts.update(120);
    EXPECT_EQ(counts.baseline, 120);
    EXPECT_EQ(counts.added, 0);
    counts.update(123);
    EXPECT_EQ(counts.added, 3);
    EXPECT_EQ(counts.sounds, 123);
    counts.update(100);
    EXPECT_EQ(counts.added, 0);
    counts.update(-7);
    EXPECT_EQ(counts.added, 0);
}

TEST(ActivityPillTexts, sideLabelsFromWidestToNarrowest) {
    const auto one = pillSideLabels(1, 0);
    ASSERT_EQ(one.size(), 3u);
    EXPECT_EQ(one[0].first, "sound");
    EXPECT_EQ(one[0].second, "in your library");
    EXPECT_EQ(one[1].second, "in library");
    EXPECT_FALSE(one[2].second);
    EXPECT_EQ(pillSideLabels(0, 0)[0].first, "sounds");
    const auto added = pillSideLabels(5000, 1240);
    EXPECT_EQ(added[0].first, "+1,240 added");
    EXPECT_EQ(added[0].second, "this session");
    EXPECT_TRUE(added[0].positive);
    EXPECT_EQ(added[1].first, "+1,240");
    EXPECT_EQ(added[1].second, "added");
    EXPECT_FALSE(added[2].second);
}

TEST(ActivityPillTexts, detailTipsAndHeights) {
    const std::vector<Activity> two{activity("Importing…", 3, 10), activity("Analyzing sounds…", 0, 0)};
    EXPECT_EQ(pillDetail(two), "30% · +1");
    EXPECT_EQ(pillDetail({two[1]}), "");
    EXPECT_EQ(pillWorkingTip(two), "Importing\nAnalyzing sounds\n\nBackground activity (Ctrl+Alt+L)");
    EXPECT_EQ(pillIdleTip({}, kNoon), "Background activity (Ctrl+Alt+L)");
    const std::vector<LogEntry> log{entry(Outcome::done, "Import…", "Imported 3 sounds · 1 skipped"),
                                    entry(Outcome::notice, "", "Tip")};
    EXPECT_EQ(pillIdleTip(log, kNoon + 80s), "Imported 3 sounds · 1 skipped · just now\nOpen the activity log (Ctrl+Alt+L)");
    const std::vector<std::pair<double, int>> heights{{0, 106}, {1, 116}, {0.5, 111}, {0.25, 108}, {-1, 106}, {7, 116}};
    for (const auto& [revealed, height] : heights) {
        EXPECT_EQ(pillHeight(revealed), height) << revealed;
    }
}

TEST(ActivityPageTexts, badgesCountEntriesAndProblems) {
    EXPECT_EQ(runningBadgeText(0), "");
    EXPECT_EQ(runningBadgeText(1), "1 task");
    EXPECT_EQ(runningBadgeText(2), "2 tasks");
    const LogEntry done = entry(Outcome::done, "A", "a");
    const LogEntry failed = entry(Outcome::failed, "B", "b");
    EXPECT_EQ(historyBadgeText({}), "");
    EXPECT_EQ(historyBadgeText({&done}), "1 entry");
    EXPECT_EQ(historyBadgeText({&done, &failed}), "2 entries · 1 problem");
    EXPECT_EQ(historyBadgeText({&failed, &failed}), "2 entries · 2 problems");
    std::vector<const LogEntry*> many(1200, &done);
    EXPECT_EQ(historyBadgeText(many), "1,200 entries");
}

TEST(ActivityPageTexts, runningRows) {
    const auto determinate = runningRowTexts(activity("Importing…", 250, 1000), kNoon + 75s);
    EXPECT_EQ(determinate.title, "Importing");
    EXPECT_EQ(determinate.detail, "250 of 1,000 · 1:15");
    EXPECT_EQ(determinate.percent, "25%");
    EXPECT_EQ(determinate.fraction, 0.25);
    EXPECT_EQ(determinate.accessibilityLabel, "Importing, 25%, 250 of 1,000 · 1:15");
    const auto open = runningRowTexts(activity("Scanning", 4, 0), kNoon + 5s);
    EXPECT_EQ(open.detail, "0:05");
    EXPECT_EQ(open.percent, "");
    EXPECT_FALSE(open.fraction);
    EXPECT_EQ(open.accessibilityLabel, "Scanning, 0:05");
    // A start in the future reads as no time at all.
    EXPECT_EQ(runningRowTexts(activity("Later", 0, 0), kNoon - 30s).detail, "0:00");
}

TEST(ActivityPageTexts, historyRowsByOutcome) {
    struct Case {
        LogEntry entry;
        std::string symbol, status, main, second;
    };
    const std::vector<Case> cases{
        {entry(Outcome::done, "Importing…", "Imported 3 sounds"), "checkmark", "1:15", "Imported 3 sounds",
         "Importing… · 12:00 PM"},
        {entry(Outcome::done, "Importing…", ""), "checkmark", "1:15", "Importing", "12:00 PM"},
        {entry(Outcome::failed, "Send", "Could not send. Try again."), "xmark", "Problem", "Could not send. Try again.",
         "Send · 12:00 PM"},
        {entry(Outcome::cancelled, "Scanning…", "Cancelled"), "minus", "Cancelled", "Scanning", "12:00 PM"},
        {entry(Outcome::notice, "Tip", "Tip"), "info.circle", "", "Tip", "12:00 PM"},
    };
    for (const Case& test : cases) {
        const LogRowTexts texts = logRowTexts(test.entry);
        EXPECT_EQ(texts.symbol, test.symbol) << test.entry.message;
        EXPECT_EQ(texts.status, test.status) << test.entry.message;
        EXPECT_EQ(texts.main, test.main) << test.entry.message;
        EXPECT_EQ(texts.second, test.second) << test.entry.message;
    }
    const auto report = logRowTexts(entry(Outcome::failed, "Send", "Failed", {"first line", "second line"}));
    EXPECT_EQ(report.report, "first line\nsecond line");
    EXPECT_EQ(report.accessibilityLabel, "Failed, Problem, Send at 12:00 PM");
    EXPECT_NE(logRowKey(entry(Outcome::done, "A", "x")), logRowKey(entry(Outcome::done, "A", "y")));
}

TEST(ToastTexts, theMessageSplitsAtItsFirstShortSentence) {
    struct Case {
        std::string message, title, detail;
    };
    const std::string longSentence(71, 'a');
    const std::vector<Case> cases{
        {"Sent 3 sounds. Premiere Pro has them now.", "Sent 3 sounds", "Premiere Pro has them now."},
        {"Sent 3 sounds.", "Sent 3 sounds.", ""},
        {"Sent 3 sounds.  ", "Sent 3 sounds.  ", ""},
        {longSentence + ". Rest.", longSentence + ". Rest.", ""},
        {std::string(70, 'b') + ". Rest.", std::string(70, 'b'), "Rest."},
        {"No full stop here", "No full stop here", ""},
        {"Line one. \nline two ", "Line one", "\nline two"},
        {"", "", ""},
        {"<b>Bold</b>. <i>x</i>", "<b>Bold</b>", "<i>x</i>"},
    };
    for (const Case& test : cases) {
        const ToastSplit split = splitToastMessage(test.message);
        EXPECT_EQ(split.title, test.title) << test.message;
        EXPECT_EQ(split.detail, test.detail) << test.message;
    }
    // Seventy characters, counted as characters rather than bytes.
    std::string accented;
    for (int index = 0; index < 70; ++index) {
        accented += "é";
    }
    EXPECT_EQ(splitToastMessage(accented + ". Rest.").detail, "Rest.");
    EXPECT_EQ(toastLifetime(Outcome::failed), 8);
    EXPECT_EQ(toastLifetime(Outcome::done), 5);
    EXPECT_EQ(toastLifetime(Outcome::notice), 5);
}

TEST(OverviewTexts, twoTilesAtRest) {
    const auto tiles = activityTiles({});
    ASSERT_EQ(tiles.size(), 2u);
    EXPECT_EQ(tiles[0].title, "Sounds used");
    EXPECT_EQ(tiles[0].value, "0");
    EXPECT_EQ(tiles[0].caption, "none yet");
    EXPECT_EQ(tiles[1].title, "This session");
    EXPECT_EQ(tiles[1].value, "0");
    EXPECT_EQ(tiles[1].caption, "tasks finished");
    EXPECT_FALSE(tiles[1].failureColour);
    EXPECT_EQ(activityOverviewLabel({}), "0 sounds used. 0 tasks finished, 0 problems.");
}

TEST(OverviewTexts, captionsColoursAndTheAnalysisTile) {
    struct Case {
        ActivityOverviewCounts counts;
        std::string usedCaption, sessionCaption;
        bool red;
        std::size_t tiles;
    };
    const auto counts = [](auto change) {
        ActivityOverviewCounts value;
        change(value);
        return value;
    };
    const std::vector<Case> cases{
        {counts([](auto& c) { c.sent = 3; }), "3 sent", "tasks finished", false, 2},
        {counts([](auto& c) { c.sent = 2; c.dragged = 5; }), "2 sent · 5 dragged", "tasks finished", false, 2},
        {counts([](auto& c) { c.dragged = 1500; }), "1,500 dragged", "tasks finished", false, 2},
        {counts([](auto& c) { c.failed = 1; }), "none yet", "1 needs attention", true, 2},
        {counts([](auto& c) { c.failed = 2; c.running = 3; }), "none yet", "2 need attention", true, 2},
        {counts([](auto& c) { c.running = 2; }), "none yet", "2 running now", false, 2},
        {counts([](auto& c) { c.sounds = 200; c.listened = 50; }), "none yet", "tasks finished", false, 3},
        {counts([](auto& c) { c.sounds = 200; c.listened = 200; }), "none yet", "tasks finished", false, 2},
        {counts([](auto& c) { c.sounds = 0; c.listened = 0; }), "none yet", "tasks finished", false, 2},
    };
    for (const Case& test : cases) {
        const auto tiles = activityTiles(test.counts);
        ASSERT_EQ(tiles.size(), test.tiles) << test.usedCaption;
        EXPECT_EQ(tiles[0].caption, test.usedCaption);
        EXPECT_EQ(tiles[1].caption, test.sessionCaption);
        EXPECT_EQ(tiles[1].failureColour, test.red);
    }
    ActivityOverviewCounts quarter;
    quarter.sounds = 200;
    quarter.listened = 50;
    quarter.finished = 4;
    quarter.failed = 1;
    quarter.cancelled = 2;
    quarter.sent = 2;
    const auto tiles = activityTiles(quarter);
    EXPECT_EQ(tiles[1].value, "7");
    EXPECT_EQ(tiles[2].title, "Analyzed");
    EXPECT_EQ(tiles[2].value, "25%");
    EXPECT_EQ(tiles[2].fraction, 0.25);
    EXPECT_EQ(activityOverviewLabel(quarter), "2 sounds used. 4 tasks finished, 1 problems. Analyzed 25 percent.");
    EXPECT_EQ(analysisFillWidth(0.001, 300), 8);
    EXPECT_EQ(analysisFillWidth(0.5, 300), 150);
    EXPECT_EQ(analysisFillWidth(0, 300), 0);
    EXPECT_EQ(analysisFillWidth(2, 300), 300);
}

TEST(TimeSavedTexts, durationsValuesAndLabels) {
    const std::vector<std::pair<std::int64_t, std::string>> durations{
        {-5, "0 min"}, {0, "0 min"}, {1, "under a minute"}, {59, "under a minute"}, {60, "1 min"},
        {3599, "59 min"}, {3600, "1 h"}, {4050, "1 h 7 min"}, {3600 * 1500, "1,500 h"}};
    for (const auto& [seconds, text] : durations) {
        EXPECT_EQ(timeSavedText(seconds), text) << seconds;
    }
    EXPECT_EQ(timeSavedValue(0, 0), "0 min");
    EXPECT_EQ(timeSavedValue(1, 0), "about under a minute");
    EXPECT_EQ(timeSavedValue(1, 1), "about 1 min");
    EXPECT_EQ(timeSavedValue(80, 0), "about 1 h");
    EXPECT_EQ(timeSavedValue(60, 30), "about 1 h 7 min");
    EXPECT_EQ(timeSavedValue(-3, -4), "0 min");
    EXPECT_EQ(timeSavedLabel(1, 1), "Time saved, about 1 min.");
    EXPECT_EQ(timeSavedLabel(0, 0),
              "Time saved, about 0 min. Send or drag a sound into your editor to start counting.");
}

TEST(CardHeadingTexts, halfPointFramesAndTheBadgeCorner) {
    CardHeadingInput input;
    input.width = 400;
    input.capHeight = 9.3;
    input.capTopOffset = 3.2;
    input.glyphInset = 1.2;
    input.titleFittingWidth = 80.4;
    input.titleHeight = 18;
    input.badgeVisible = true;
    input.badgeWidth = 60;
    input.badgeHeight = 24;
    const auto frames = cardHeadingFrames(input);
    EXPECT_EQ(frames.titleX, 15);       // 14.8 to the nearest half
    EXPECT_EQ(frames.titleY, 13);       // 12.8
    EXPECT_EQ(frames.titleWidth, 85);   // ceil(80.4) + 4
    EXPECT_EQ(frames.badgeY, 8.5);      // 4.65 + 16 − 12 = 8.65
    EXPECT_EQ(frames.badgeX, 400 - 8.5 - 60);
    EXPECT_EQ(frames.badgeRadius, 7.5);
    input.badgeVisible = false;
    input.titleFittingWidth = 1000;
    EXPECT_EQ(cardHeadingFrames(input).titleWidth, 400 - 32);
    input.width = 10;
    EXPECT_EQ(cardHeadingFrames(input).titleWidth, 0);
}

} // namespace
} // namespace zav
