/*
 * Turns the activity center's entries and counts into finished texts, numbers and frames for the
 * pill, the activity page, its notice cards and its overview. The functions keep no state of their
 * own, apart from the session baseline in `ActivityPillCounts`, and callers pass in the current
 * time. Small helpers carry the shared rules: `activityFraction` decides whether a task is
 * measured, `newestFinishedEntry` which result is worth showing, and `joined` leaves out empty
 * parts. Clock times follow the default locale and the local time zone.
 */
#include "pages/activity/ActivityTexts.h"

#include "platform/NumberFormat.h"
#include "platform/TextCase.h"
#include "platform/Utf8.h"
#include "voice/VoiceFormat.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace zav {

namespace {

using Outcome = NativeActivityCenter::LogEntry::Outcome;
using SystemClock = std::chrono::system_clock;

constexpr std::string_view kEllipsis = "…";

// The number of characters (code points) in UTF-8 text.
std::size_t codePointCount(std::string_view text) {
    // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so "…", three bytes long,
    // counts as one. Malformed text is not detected.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Empty parts are dropped together with their separator, so callers can pass optional pieces as
// they are: "" and "3 of 10" give just "3 of 10".
std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string text;
    for (const std::string& part : parts) {
        if (part.empty()) {
            continue;
        }
        if (!text.empty()) {
            text += separator;
        }
        text += part;
    }
    return text;
}

double secondsBetween(SystemClock::time_point from, SystemClock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

} // namespace

std::string activityPillRestingTip() { return std::string("Background activity (") + kActivityLogKeys + ")"; }

// Rounds to whole percent, 0.256 to "26%"; NaN and infinity become "0%". The wide clamp keeps the
// cast to an integer defined for huge values, but it does not limit the result to 100: 1.5 gives
// "150%".
std::string percentText(double fraction) {
    const double percent = std::isfinite(fraction) ? std::round(fraction * 100) : 0;
    return std::to_string(static_cast<long long>(std::clamp(percent, -1e15, 1e15))) + "%";
}

std::string shortTimeText(SystemClock::time_point date) {
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(milliseconds).toLocalTime();
    return QLocale().toString(time.time(), QLocale::ShortFormat).toStdString();
}

// Minutes are cut, not rounded: 150 s gives "2 min ago". A date later than `now` has a negative
// elapsed time and reads "just now". From one hour on it is the clock time alone, without a day.
std::string relativeTimeText(SystemClock::time_point date, SystemClock::time_point now) {
    const double elapsed = secondsBetween(date, now);
    if (elapsed < 60) {
        return "just now";
    }
    if (elapsed < 3600) {
        return std::to_string(static_cast<long long>(elapsed / 60)) + " min ago";
    }
    return shortTimeText(date);
}

// Cuts at the first middle dot that has a space on both sides: "Imported 3 files · 2 skipped"
// gives "Imported 3 files", while "a·b" stays whole. The result is empty when nothing stands
// before the dot, which callers take as having nothing to show.
std::string firstClause(std::string_view text) {
    const auto separator = text.find(" · ");
    return trimBlanksAndTabs(separator == std::string_view::npos ? text : text.substr(0, separator));
}

// Removes each "…" wherever it stands, not just at the end. Three separate full stops are kept,
// and so are the spaces around a removed ellipsis.
std::string withoutEllipsis(std::string_view title) {
    std::string text;
    text.reserve(title.size());
    std::size_t start = 0;
    for (auto found = title.find(kEllipsis); found != std::string_view::npos; found = title.find(kEllipsis, start)) {
        text.append(title.substr(start, found - start));
        start = found + kEllipsis.size();
    }
    text.append(title.substr(start));
    return text;
}

// None means that the task has no measurable total, which is different from a fraction of 0.
// Otherwise the result stays within 0 to 1: -3 of 10 gives 0, and 12 of 10 gives 1.
std::optional<double> activityFraction(const NativeActivityCenter::Activity& activity) {
    if (activity.total < 1) {
        return std::nullopt;
    }
    const double done = static_cast<double>(std::max<std::int64_t>(activity.done, 0));
    return std::min(done / static_cast<double>(activity.total), 1.0);
}

// Searches from the back, so the log must be ordered oldest first. The pointer leads into the
// caller's vector and is valid only until that vector changes; null when no entry qualifies.
const NativeActivityCenter::LogEntry* newestFinishedEntry(const std::vector<NativeActivityCenter::LogEntry>& log) {
    for (auto entry = log.rbegin(); entry != log.rend(); ++entry) {
        // A finish without a sentence (an opened package) has nothing to show.
        if ((entry->outcome == Outcome::done || entry->outcome == Outcome::failed) &&
            !firstClause(entry->message).empty()) {
            return &*entry;
        }
    }
    return nullptr;
}

// ---- The pill -----------------------------------------------------------------------------------

void ActivityPillCounts::update(std::int64_t count) {
    // The first count above zero becomes the baseline, so a library that is still empty or loading
    // does not make all its sounds count as added. Counts of 0, 120 and 125 give 0, 0 and 5 added;
    // a later 118 gives 0, and the baseline stays at 120.
    sounds = count;
    std::int64_t from = count;
    if (!baseline) {
        if (count > 0) {
            baseline = count;
        }
    } else {
        from = *baseline;
    }
    added = std::max<std::int64_t>(0, count - from);
}

// Gives the same statement in three wordings, from the longest to the shortest, the last without a
// second text. One added sound or more switches all three from the library's total to the
// session's gain.
std::vector<PillSideLabel> pillSideLabels(std::int64_t sounds, std::int64_t added) {
    if (added < 1) {
        const std::string noun = sounds == 1 ? "sound" : "sounds";
        return {{noun, "in your library", false}, {noun, "in library", false}, {noun, std::nullopt, false}};
    }
    const std::string plus = "+" + formatDecimal(added);
    return {{plus + " added", "this session", true}, {plus, "added", true}, {plus, std::nullopt, true}};
}

// The percentage belongs to the first task alone and the number after the plus counts the others:
// three tasks with the first at 40% give "40% · +2". A single unmeasured task gives an empty text.
std::string pillDetail(const std::vector<NativeActivityCenter::Activity>& visible) {
    if (visible.empty()) {
        return {};
    }
    std::vector<std::string> parts;
    if (const auto fraction = activityFraction(visible.front())) {
        parts.push_back(percentText(*fraction));
    }
    if (visible.size() >= 2) {
        parts.push_back("+" + std::to_string(visible.size() - 1));
    }
    return joined(parts, " · ");
}

std::string pillWorkingTip(const std::vector<NativeActivityCenter::Activity>& visible) {
    std::string tip;
    for (const auto& activity : visible) {
        if (!tip.empty()) {
            tip += "\n";
        }
        tip += withoutEllipsis(activity.title);
    }
    return tip + "\n\n" + activityPillRestingTip();
}

// Uses the whole message, not its first clause as the strip does, and counts the time from the end
// of the task.
std::string pillIdleTip(const std::vector<NativeActivityCenter::LogEntry>& log, SystemClock::time_point now) {
    const auto* entry = newestFinishedEntry(log);
    if (!entry) {
        return activityPillRestingTip();
    }
    return entry->message + " · " + relativeTimeText(entry->ended, now) + "\nOpen the activity log (" +
           kActivityLogKeys + ")";
}

// Eases from 106 to 116 with the smoothstep curve r²(3 - 2r), which starts and ends without a
// jerk: 0.5 gives 106 + 10 * 0.25 * 2 = 111. A value that is not finite counts as closed.
int pillHeight(double revealed) {
    const double r = std::clamp(std::isfinite(revealed) ? revealed : 0.0, 0.0, 1.0);
    return static_cast<int>(std::lround(106 + 10 * r * r * (3 - 2 * r)));
}

// ---- The page -----------------------------------------------------------------------------------

std::string runningBadgeText(std::size_t visible) {
    if (visible == 0) {
        return {};
    }
    return formatCounted(static_cast<std::int64_t>(visible), "task", "tasks");
}

// The total includes every outcome, but only failed entries count as problems. The pointers are
// followed unchecked, so none may be null.
std::string historyBadgeText(const std::vector<const NativeActivityCenter::LogEntry*>& entries) {
    if (entries.empty()) {
        return {};
    }
    std::string text = formatCounted(static_cast<std::int64_t>(entries.size()), "entry", "entries");
    const auto problems = std::count_if(entries.begin(), entries.end(),
                                        [](const auto* entry) { return entry->outcome == Outcome::failed; });
    if (problems > 0) {
        text += " · " + formatCounted(problems, "problem", "problems");
    }
    return text;
}

RunningRowTexts runningRowTexts(const NativeActivityCenter::Activity& activity, SystemClock::time_point now) {
    RunningRowTexts texts;
    texts.title = withoutEllipsis(activity.title);
    std::vector<std::string> detail;
    if (activity.total >= 1) {
        // The count is not capped at the total as the fraction is: 12 of 10 reads "12 of 10"
        // beside "100%".
        detail.push_back(formatDecimal(std::max<std::int64_t>(activity.done, 0)) + " of " +
                         formatDecimal(activity.total));
    }
    detail.push_back(formatElapsed(secondsBetween(activity.started, now)));
    texts.detail = joined(detail, " · ");
    texts.fraction = activityFraction(activity);
    texts.percent = texts.fraction ? percentText(*texts.fraction) : std::string();
    texts.accessibilityLabel = texts.title + ", " + joined({texts.percent, texts.detail}, ", ");
    return texts;
}

// The main line is the message, unless it is empty or only repeats the status. A notice has no
// status, so its main line is the message whenever there is one.
LogRowTexts logRowTexts(const NativeActivityCenter::LogEntry& entry) {
    LogRowTexts texts;
    switch (entry.outcome) {
    case Outcome::done:
        texts.symbol = "checkmark";
        texts.status = formatElapsed(secondsBetween(entry.started, entry.ended));
        break;
    case Outcome::failed:
        texts.symbol = "xmark";
        texts.status = "Problem";
        break;
    case Outcome::cancelled:
        texts.symbol = "minus";
        texts.status = "Cancelled";
        break;
    case Outcome::notice:
        texts.symbol = "info.circle";
        break;
    }
    const std::string title = withoutEllipsis(entry.title);
    // Compared without regard to case: a cancelled entry whose message is "cancelled" shows its
    // title instead, as the status says the same already.
    texts.mainIsMessage = !entry.message.empty() && unicodeLowercased(entry.message) != unicodeLowercased(texts.status);
    texts.main = texts.mainIsMessage ? entry.message : title;
    const std::string time = shortTimeText(entry.started);
    // The title joins the time only where the main line does not show it already.
    texts.second = texts.mainIsMessage && entry.title != entry.message ? entry.title + " · " + time : time;
    for (const std::string& line : entry.details) {
        if (!texts.report.empty()) {
            texts.report += "\n";
        }
        texts.report += line;
    }
    texts.toolTip = entry.title + " · " + entry.message;
    texts.accessibilityLabel = entry.message + ", " + texts.status + ", " + entry.title + " at " + time;
    return texts;
}

// Made from the entry's own content rather than its position, so the key stays the same when other
// rows come or go. Two entries with the same start and message share a key.
std::string logRowKey(const NativeActivityCenter::LogEntry& entry) {
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(entry.started.time_since_epoch());
    return std::to_string(nanoseconds.count()) + "|" + entry.message;
}

// ---- Notice cards -------------------------------------------------------------------------------

ToastSplit splitToastMessage(std::string_view message) {
    // Splits at the first full stop followed by a space: "Import failed. Disk is full." gives
    // "Import failed" and "Disk is full.". A first sentence of more than 70 characters, or nothing
    // but spaces after the stop, leaves the message whole. "3.5" is no split point.
    const auto stop = message.find(". ");
    if (stop == std::string_view::npos || codePointCount(message.substr(0, stop)) > 70) {
        return {std::string(message), {}};
    }
    std::string detail = trimmedOf(message.substr(stop + 2), " ");
    if (detail.empty()) {
        return {std::string(message), {}};
    }
    return {std::string(message.substr(0, stop)), std::move(detail)};
}

double toastLifetime(Outcome outcome) { return outcome == Outcome::failed ? 8 : 5; }

// ---- Overview and time saved --------------------------------------------------------------------

namespace {

// Also the guard for `analysedFraction` and `analysedPercent`, which divide by the number of
// sounds: call them only when this is true.
bool analysisIncomplete(const ActivityOverviewCounts& counts) {
    return counts.sounds > 0 && counts.listened < counts.sounds;
}

double analysedFraction(const ActivityOverviewCounts& counts) {
    return static_cast<double>(std::clamp<std::int64_t>(counts.listened, 0, counts.sounds)) /
           static_cast<double>(counts.sounds);
}

std::string analysedPercent(const ActivityOverviewCounts& counts) {
    return std::to_string(static_cast<long long>(std::lround(analysedFraction(counts) * 100)));
}

} // namespace

// Two tiles are always there; the third, with the progress of the analysis, appears only while
// some sounds are still to be analyzed.
std::vector<ActivityTile> activityTiles(const ActivityOverviewCounts& counts) {
    std::vector<ActivityTile> tiles;
    const std::int64_t used = counts.sent + counts.dragged;
    ActivityTile soundsUsed{"Sounds used", formatDecimal(used), "none yet", std::nullopt, false};
    if (used != 0) {
        soundsUsed.caption = joined({counts.sent > 0 ? formatDecimal(counts.sent) + " sent" : "",
                                     counts.dragged > 0 ? formatDecimal(counts.dragged) + " dragged" : ""},
                                    " · ");
    }
    tiles.push_back(std::move(soundsUsed));

    ActivityTile session{"This session", std::to_string(counts.finished + counts.failed + counts.cancelled), "",
                         std::nullopt, counts.failed > 0};
    // Failures take the caption first, then running tasks. The tile's number counts finished,
    // failed and cancelled tasks together, but not the running ones.
    if (counts.failed <= 0) {
        session.caption = counts.running > 0 ? std::to_string(counts.running) + " running now" : "tasks finished";
    } else if (counts.failed == 1) {
        session.caption = "1 needs attention";
    } else {
        session.caption = std::to_string(counts.failed) + " need attention";
    }
    tiles.push_back(std::move(session));

    if (analysisIncomplete(counts)) {
        tiles.push_back({"Analyzed", analysedPercent(counts) + "%", "", analysedFraction(counts), false});
    }
    return tiles;
}

std::string activityOverviewLabel(const ActivityOverviewCounts& counts) {
    std::string label = std::to_string(counts.sent + counts.dragged) + " sounds used. " +
                        std::to_string(counts.finished) + " tasks finished, " + std::to_string(counts.failed) +
                        " problems.";
    if (analysisIncomplete(counts)) {
        label += " Analyzed " + analysedPercent(counts) + " percent.";
    }
    return label;
}

// Any progress shows at least 8 wide, though never wider than the bar: 0.01 of 200 gives 8 instead
// of 2, and in a bar 5 wide it gives 5. Written as `!(fraction > 0)` so that NaN gives 0 too.
double analysisFillWidth(double fraction, double width) {
    if (!(fraction > 0) || width <= 0) {
        return 0;
    }
    return std::min(width, std::max(8.0, std::min(fraction, 1.0) * width));
}

// Seconds left over are dropped: 119 gives "1 min", 3600 gives "1 h" and 5400 gives "1 h 30 min".
std::string timeSavedText(std::int64_t seconds) {
    if (seconds <= 0) {
        return "0 min";
    }
    if (seconds < 60) {
        return "under a minute";
    }
    const std::int64_t minutes = seconds / 60;
    if (seconds < 3600) {
        return std::to_string(minutes) + " min";
    }
    const std::int64_t hours = minutes / 60;
    const std::int64_t rest = minutes % 60;
    if (rest == 0) {
        return formatDecimal(hours) + " h";
    }
    return formatDecimal(hours) + " h " + std::to_string(rest) + " min";
}

namespace {

// Each count is floored at 0 on its own, so that a negative one does not take away from the other:
// -2 and 5 give 5.
std::int64_t soundsCounted(std::int64_t sent, std::int64_t dragged) {
    return std::max<std::int64_t>(0, sent) + std::max<std::int64_t>(0, dragged);
}

} // namespace

std::string timeSavedValue(std::int64_t sent, std::int64_t dragged) {
    const std::int64_t sounds = soundsCounted(sent, dragged);
    const std::string duration = timeSavedText(kSecondsSavedPerSound * sounds);
    // Without sounds the value is a plain "0 min", because an exact zero is no estimate.
    return sounds > 0 ? "about " + duration : duration;
}

std::string timeSavedLabel(std::int64_t sent, std::int64_t dragged) {
    const std::int64_t sounds = soundsCounted(sent, dragged);
    const std::string duration = timeSavedText(kSecondsSavedPerSound * sounds);
    if (sounds > 0) {
        return "Time saved, about " + duration + ".";
    }
    return "Time saved, about " + duration + ". " + kTimeSavedHint + ".";
}

// ---- Card heading -------------------------------------------------------------------------------

CardHeadingFrames cardHeadingFrames(const CardHeadingInput& input) {
    // The badge is centred on the title's capitals, whose top lies 16 below the card's edge, and
    // keeps that same inset from the right: a cap height of 10 and a badge height of 18 give 5 +
    // 16 - 9 = 12. A hidden badge counts as zero in size.
    CardHeadingFrames frames;
    const double badgeWidth = input.badgeVisible ? input.badgeWidth : 0;
    const double badgeHeight = input.badgeVisible ? input.badgeHeight : 0;
    const double inset = roundToHalf(input.capHeight / 2 + 16 - badgeHeight / 2);
    // The insets inside the title's own box are taken off, so that the visible letters, not the
    // box, start at 16.
    frames.titleX = roundToHalf(16 - input.glyphInset);
    frames.titleY = roundToHalf(16 - input.capTopOffset);
    // Keeps 8 between title and badge: with a width of 300, a badge 40 wide and an inset of 12,
    // the title gets at most 300 - 16 - 60 = 224 and ends at 240, and the badge starts at 248.
    // Without a badge, 16 stays free on the right.
    const double room =
        std::max(0.0, input.width - 16 - (input.badgeVisible ? badgeWidth + inset + 8 : 16));
    frames.titleWidth = std::min(std::ceil(input.titleFittingWidth) + 4, room);
    frames.titleHeight = input.titleHeight;
    frames.badgeWidth = badgeWidth;
    frames.badgeHeight = badgeHeight;
    frames.badgeX = input.width - inset - badgeWidth;
    frames.badgeY = inset;
    // The radius gets smaller the further the badge sits from the edge: an inset of 12 gives 4,
    // and 16 or more gives square corners.
    frames.badgeRadius = std::max(0.0, 16 - inset);
    return frames;
}

} // namespace zav
