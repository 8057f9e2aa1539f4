#pragma once

#include "design/ShapeGeometry.h"
#include "storage/app/NativeActivityCenter.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The words and numbers of the activity views, as plain functions over the activity center's values:
// what the pill, the page's rows and badges, the notice cards and the overview tiles say. Texts follow
// the formatting locale (platform/NumberFormat.h) for grouped numbers. Safe from any thread.
namespace zav {

// The keys that open the activity log, as the pill's tool tip names them.
inline constexpr const char* kActivityLogKeys = "Ctrl+Alt+L";

// The pill's resting tool tip: "Background activity (Ctrl+Alt+L)".
std::string activityPillRestingTip();

// round(f × 100) and "%" (0.3 gives "30%"); not-a-number counts as 0.
std::string percentText(double fraction);

// "just now" under a minute, whole minutes and " min ago" under an hour, else the time of `date` in the
// short time style (no date). A date in the future reads "just now".
std::string relativeTimeText(std::chrono::system_clock::time_point date, std::chrono::system_clock::time_point now);

// The part before the first " · ", blanks and tabs trimmed at both ends.
std::string firstClause(std::string_view text);

// `title` with every "…" removed.
std::string withoutEllipsis(std::string_view title);

// done ÷ total capped at 1 when total ≥ 1; none (indeterminate) otherwise. Done below 0 counts as 0.
std::optional<double> activityFraction(const NativeActivityCenter::Activity& activity);

// The newest log entry whose outcome is done or failed and whose message has a first clause to show.
const NativeActivityCenter::LogEntry* newestFinishedEntry(const std::vector<NativeActivityCenter::LogEntry>& log);

// ---- The pill -----------------------------------------------------------------------------------

// The pill's counts: the first positive count of sounds is the baseline, and `added` is never negative.
struct ActivityPillCounts {
    std::int64_t sounds = 0;
    std::int64_t added = 0;
    std::optional<std::int64_t> baseline;

    void update(std::int64_t count);
};

// One choice of the words beside the sound count.
struct PillSideLabel {
    std::string first;
    std::optional<std::string> second;
    bool positive = false; // the first line in the positive colour, semibold
};

// The choices tried in order, widest first: "sounds in your library" down to "sounds" alone, or
// "+N added this session" down to "+N".
std::vector<PillSideLabel> pillSideLabels(std::int64_t sounds, std::int64_t added);

// The detail of the first visible task: its percentage when known and "+n" for the others.
std::string pillDetail(const std::vector<NativeActivityCenter::Activity>& visible);

// The tool tip while tasks run: their titles, one a line, an empty line and the resting tip.
std::string pillWorkingTip(const std::vector<NativeActivityCenter::Activity>& visible);

// The idle tool tip: the newest finished message, " · ", when, and how to open the log; the resting
// tip without a finished entry.
std::string pillIdleTip(const std::vector<NativeActivityCenter::LogEntry>& log,
                        std::chrono::system_clock::time_point now);

// The pill's height for how far its progress line is open (0…1): 106 + 10 · r²(3 − 2r), rounded.
int pillHeight(double revealed);

// ---- The page -----------------------------------------------------------------------------------

// "1 task", "2 tasks"; empty for none.
std::string runningBadgeText(std::size_t visible);
// "3 entries", "1 entry · 1 problem"; empty for no entries.
std::string historyBadgeText(const std::vector<const NativeActivityCenter::LogEntry*>& entries);

// What a running row shows for an activity at `now`.
struct RunningRowTexts {
    std::string title;
    std::string detail;
    std::string percent;
    std::optional<double> fraction;
    std::string accessibilityLabel;
};
RunningRowTexts runningRowTexts(const NativeActivityCenter::Activity& activity,
                                std::chrono::system_clock::time_point now);

// What a history row shows for a log entry.
struct LogRowTexts {
    std::string symbol; // "checkmark", "xmark", "minus", "info.circle"
    std::string status;
    std::string main;
    bool mainIsMessage = false;
    std::string second;
    std::string report;
    std::string toolTip;
    std::string accessibilityLabel;
};
LogRowTexts logRowTexts(const NativeActivityCenter::LogEntry& entry);

// The key that keeps a history row's report open across rebuilds: the start time and the message.
std::string logRowKey(const NativeActivityCenter::LogEntry& entry);

// The start time of an entry in the short time style, without the date.
std::string shortTimeText(std::chrono::system_clock::time_point date);

// ---- Notice cards -------------------------------------------------------------------------------

// A notice split into a title and a detail: the first sentence (at most 70 characters, without its
// full stop) over the rest, else the whole message as the title.
struct ToastSplit {
    std::string title;
    std::string detail;
};
ToastSplit splitToastMessage(std::string_view message);

// Seconds a card stays: 8 for a failure, 5 otherwise.
double toastLifetime(NativeActivityCenter::LogEntry::Outcome outcome);

// ---- Overview and time saved --------------------------------------------------------------------

struct ActivityOverviewCounts {
    std::int64_t sounds = 0;
    std::int64_t added = 0;
    std::int64_t listened = 0;
    std::int64_t finished = 0;
    std::int64_t failed = 0;
    std::int64_t cancelled = 0;
    std::int64_t running = 0;
    std::int64_t sent = 0;
    std::int64_t dragged = 0;
};

struct ActivityTile {
    std::string title;
    std::string value;
    std::string caption;              // empty for the analysis tile
    std::optional<double> fraction;   // the analysis tile's bar
    bool failureColour = false;       // the caption in the failure red, semibold
};

// Two tiles, or three while the library's analysis is incomplete.
std::vector<ActivityTile> activityTiles(const ActivityOverviewCounts& counts);
std::string activityOverviewLabel(const ActivityOverviewCounts& counts);

// The width of the filled part of the analysis bar: the fraction of `width`, at least 8 when above 0.
double analysisFillWidth(double fraction, double width);

inline constexpr int kSecondsSavedPerSound = 45;
inline constexpr const char* kTimeSavedHint = "Send or drag a sound into your editor to start counting";
inline constexpr const char* kTimeSavedHelp =
    "A rough estimate: about 45 seconds for each sound you sent or dragged into an editor, the time it takes "
    "to find a sound in the file manager, listen to it and import it.";

// "0 min", "under a minute", "12 min", "1 h", "1 h 7 min".
std::string timeSavedText(std::int64_t seconds);
// "about 3 min", or "0 min" when nothing was counted.
std::string timeSavedValue(std::int64_t sent, std::int64_t dragged);
std::string timeSavedLabel(std::int64_t sent, std::int64_t dragged);

// ---- Card heading -------------------------------------------------------------------------------

struct CardHeadingInput {
    double width = 0;
    double capHeight = 9;     // of the title's font
    double capTopOffset = 3;  // from the title label's top to the top of its capitals
    double glyphInset = 0;    // the title's first glyph inset
    double titleFittingWidth = 0;
    double titleHeight = 0;
    bool badgeVisible = false;
    double badgeWidth = 0;
    double badgeHeight = 0;
};
struct CardHeadingFrames {
    double titleX = 0, titleY = 0, titleWidth = 0, titleHeight = 0;
    double badgeX = 0, badgeY = 0, badgeWidth = 0, badgeHeight = 0;
    double badgeRadius = 0;
};
CardHeadingFrames cardHeadingFrames(const CardHeadingInput& input);

} // namespace zav
