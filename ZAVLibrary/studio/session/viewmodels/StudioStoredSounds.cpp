/*
 * Pure functions turn stored mixes, counts and dates into finished strings, index lists, row
 * models and menu models. The list functions work on the whole set: Home sorts and cuts its own
 * copy, while the Your sounds list leaves the order alone and returns indexes into it. Row texts
 * are built up from smaller helpers, so the section title, length, layer count and age are joined
 * in one place. The current moment is passed in, not read from a clock, so the same arguments
 * describe the same moment. Menu entries carry callbacks supplied by the caller and change nothing
 * themselves.
 */
#include "studio/session/viewmodels/StudioStoredSounds.h"

#include "composition/model/StudioKind.h"
#include "platform/DateText.h"
#include "platform/TextCase.h"
#include "platform/Utf8.h"
#include "studio/session/StudioCaptions.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace zav {
namespace {

constexpr const char* kSeparator = " \xC2\xB7 "; // " · "
// Counted in characters, not bytes, because it is handed to firstCharacters.
constexpr std::size_t kShownNameLength = 200;
// A double, so the age in days keeps its fraction until it is rounded up. The texts that say "15
// days" are written out separately and have to be changed along with it.
constexpr double kRecoveryDays = 15;

// Shifts the reference-date seconds to the Unix epoch and rounds to whole milliseconds. The
// argument must be finite and of modest size, since llround has no defined result for a value that
// does not fit; studioDraftDetail checks both before calling.
DateTime dateTimeOf(double secondsSinceReferenceDate) {
    const double unixMilliseconds = (secondsSinceReferenceDate + StudioDate::kUnixOffset) * 1000.0;
    return DateTime(std::chrono::milliseconds(static_cast<std::int64_t>(std::llround(unixMilliseconds))));
}

// Dates this far from now are not formatted (they would overflow the clock's type).
constexpr double kFarSeconds = 1.0e11;

} // namespace

// ---- Home

std::string studioSoundsItemTitle(std::size_t count) {
    return count > 0 ? "Your sounds" + std::string(kSeparator) + std::to_string(count) : std::string("Your sounds");
}

// Takes the vector by value because it is sorted, cut and moved into the result; the caller's
// order stays as it was. The pointers must not be null, as the sort key reads through them.
StudioHomeList studioHomeList(StudioStoredMixes drafts) {
    StudioHomeList list;
    // Taken before the list is cut, so the count covers every sound: 12 drafts give a title ending
    // in 12 above 8 rows.
    list.soundsTitle = studioSoundsItemTitle(drafts.size());
    list.emptyShown = drafts.empty();
    // A date that is not a number is the oldest (compared as it is, it would break the sort's order).
    const auto key = [](const std::shared_ptr<const StudioMix>& mix) {
        const double seconds = mix->modified.secondsSinceReferenceDate;
        return std::isnan(seconds) ? -std::numeric_limits<double>::infinity() : seconds;
    };
    // Descending by date. The stable sort keeps sounds with equal dates, including several without
    // a usable date, in their stored order, so rows do not swap places between calls.
    std::stable_sort(drafts.begin(), drafts.end(),
                     [&key](const auto& a, const auto& b) { return key(a) > key(b); });
    if (drafts.size() > kStudioRecentRows) {
        drafts.resize(kStudioRecentRows);
    }
    list.rows = std::move(drafts);
    return list;
}

// ---- Your sounds

StudioSoundsFilter studioSoundsFilter(int index) {
    // An index outside the known segments falls back to showing everything, so an unexpected value
    // hides no sound.
    switch (index) {
    case 1:
        return StudioSoundsFilter::inProgress;
    case 2:
        return StudioSoundsFilter::complete;
    default:
        return StudioSoundsFilter::all;
    }
}

std::string studioSoundsQuery(std::string_view text) {
    return unicodeLowercased(trimmedWhitespaceAndNewlines(text));
}

// The filter is checked first and can reject a sound whatever its text says. The query must come
// from studioSoundsQuery: only the mix's side is lower-cased here, so a capital letter in the
// query would find nothing.
bool draftMatches(const StudioMix& mix, StudioSoundsFilter filter, const std::string& query) {
    if ((filter == StudioSoundsFilter::inProgress && mix.complete) ||
        (filter == StudioSoundsFilter::complete && !mix.complete)) {
        return false;
    }
    // An empty string would be found in any name anyway; returning here skips the lower-casing.
    if (query.empty()) {
        return true;
    }
    if (unicodeLowercased(mix.name).find(query) != std::string::npos) {
        return true;
    }
    // Lets a search for "imp" find a sound in a section titled "Impacts" even when its name does
    // not contain those letters.
    return unicodeLowercased(std::string(title(studioMixSection(mix)))).find(query) != std::string::npos;
}

// The returned indexes point into `drafts` as passed, so they hold only while that vector keeps
// its order and size.
StudioSoundsList studioSoundsList(const StudioStoredMixes& drafts, StudioSoundsFilter filter,
                                  std::string_view searchText) {
    StudioSoundsList list;
    const std::string query = studioSoundsQuery(searchText);
    for (std::size_t i = 0; i < drafts.size(); ++i) {
        if (draftMatches(*drafts[i], filter, query)) {
            list.shown.push_back(i);
        }
    }
    // Having no sounds at all takes precedence over the filter and the search. Otherwise a query
    // decides the message, even if the filter alone would have hidden everything. The message
    // quotes the prepared query: typing " Rain " reports “rain”.
    if (drafts.empty()) {
        list.emptyText = kStudioSoundsNoDrafts;
    } else if (list.shown.empty()) {
        list.emptyText = query.empty() ? std::string(kStudioSoundsEmptyView)
                                       : "Nothing matches \xE2\x80\x9C" + query + "\xE2\x80\x9D.";
    }
    return list;
}

// ---- One row

std::string studioLayerCountText(std::size_t count) {
    return count == 1 ? std::string("1 layer") : std::to_string(count) + " layers";
}

// Joins the parts with the separator; the age is appended last, so leaving it out does not disturb
// the rest.
std::string studioDraftDetail(const StudioMix& mix, StudioDate now) {
    char length[32];
    const double seconds = mix.audibleEnd();
    // A length that is not finite is shown as "0.0 s" instead of "inf" or "nan". Writing is
    // bounded by the buffer size, so an enormous length is cut off and does not overrun it.
    std::snprintf(length, sizeof length, "%.1f s", std::isfinite(seconds) ? seconds : 0.0);
    std::string detail = std::string(title(studioMixSection(mix))) + kSeparator + length + kSeparator +
                         studioLayerCountText(mix.layers.size());
    const double modified = mix.modified.secondsSinceReferenceDate;
    const double moment = now.secondsSinceReferenceDate;
    if (std::isfinite(modified) && std::isfinite(moment) && std::fabs(moment) < kFarSeconds &&
        std::fabs(modified) < kFarSeconds) {
        // A date after now (another computer's clock) reads as now, and now as a second ago.
        const double shown = std::min(modified, moment - 1);
        const std::string relative = formatRelativeDateTime(dateTimeOf(shown), dateTimeOf(moment));
        // The separator is added together with the age, so an empty age leaves no dangling dot at
        // the end.
        if (!relative.empty()) {
            detail += kSeparator + std::string("edited ") + relative;
        }
    }
    return detail;
}

// The text is made well-formed before anything else. Replacing single bytes is then harmless to
// other characters, because the bytes of a multi-byte UTF-8 character are never ASCII. Each
// control byte becomes its own space, so "\r\n" turns into two.
std::string studioDraftShownName(std::string_view name) {
    std::string flat = wellFormedUtf8(name);
    for (char& c : flat) {
        if (c == '\n' || c == '\r' || c == '\t') {
            c = ' ';
        }
    }
    const std::string cut = firstCharacters(flat, kShownNameLength);
    // A shorter byte size shows that something was cut. A name of exactly 200 characters comes
    // back whole, without the ellipsis.
    return cut.size() < flat.size() ? cut + "\xE2\x80\xA6" : flat;
}

// The tip and the accessibility label reuse the flattened, shortened name, so it has to be set
// before them.
StudioDraftRowModel studioDraftRow(const StudioMix& mix, StudioDate now) {
    StudioDraftRowModel row;
    row.id = mix.id;
    row.name = studioDraftShownName(mix.name);
    row.detail = studioDraftDetail(mix, now);
    row.inLibrary = mix.savedPath.has_value();
    row.complete = mix.complete;
    row.status = mix.complete ? "Complete" : "In progress";
    row.openTip = "Keep editing " + row.name;
    row.moreLabel = "More for " + row.name;
    // Either condition is enough: an unfinished sound can be dragged once it has a saved path, and
    // a complete one without it.
    row.draggable = mix.savedPath.has_value() || mix.complete;
    row.toolTip = row.draggable ? std::string(kStudioDraftDragTip) : std::string();
    return row;
}

// ---- The row's menu and its questions

StudioMenuModel studioDraftMenu(const StudioMix& mix, bool onDisk,
                                const std::vector<StudioProjectsPort::Project>& projects,
                                const StudioDraftMenuActions& actions) {
    // `onDisk` is the caller's finding and is separate from the mix's saved path; this function
    // does not look at the file system.
    StudioMenuModel menu;
    menu.push_back(StudioMenuEntry::item("Open", actions.open));
    menu.push_back(StudioMenuEntry::item("Rename\xE2\x80\xA6", actions.rename));
    menu.push_back(StudioMenuEntry::item("Duplicate", actions.duplicate));
    menu.push_back(StudioMenuEntry::item(mix.complete ? "Mark as In Progress" : "Mark as Complete",
                                         actions.toggleComplete));
    menu.push_back(StudioMenuEntry::divider());
    if (onDisk) {
        std::vector<StudioMenuEntry> submenu;
        for (const StudioProjectsPort::Project& project : projects) {
            // The callback and the id are copied into the closure, so the entry stays usable after
            // the loop and after `actions` is gone. An unset callback makes the click do nothing
            // instead of throwing.
            auto add = actions.addToProject;
            const std::string id = project.id;
            submenu.push_back(StudioMenuEntry::item(project.name.empty() ? std::string("Project") : project.name,
                                                    [add, id] {
                                                        if (add) {
                                                            add(id);
                                                        }
                                                    }));
        }
        // Without projects the submenu holds just the "New Project" item, with no divider above
        // it.
        if (!projects.empty()) {
            submenu.push_back(StudioMenuEntry::divider());
        }
        submenu.push_back(StudioMenuEntry::item("New Project\xE2\x80\xA6", actions.addToNewProject));
        menu.push_back(StudioMenuEntry::nested("Add to Project", std::move(submenu)));
    } else {
        StudioMenuEntry add;
        add.title = "Add to Project";
        add.enabled = false;
        add.tip = kStudioSaveFirstTip;
        menu.push_back(std::move(add));
    }
    StudioMenuEntry show = StudioMenuEntry::item("Show in Files", actions.showInFiles);
    show.enabled = onDisk;
    menu.push_back(std::move(show));
    menu.push_back(StudioMenuEntry::divider());
    menu.push_back(StudioMenuEntry::item("Remove\xE2\x80\xA6", actions.remove));
    return menu;
}

// Only the ends are trimmed: "  Rain\t" gives "Rain", and inner spaces stay. An answer of nothing
// but blanks gives no name, so the caller can tell it from a real one.
std::optional<std::string> studioDraftNewName(std::string_view answer) {
    std::string name = trimBlanksAndTabs(answer);
    if (name.empty()) {
        return std::nullopt;
    }
    return name;
}

// The informative text depends on whether a saved path is recorded, not on whether the file still
// exists.
StudioDraftRemoval studioDraftRemoval(const StudioMix& mix) {
    StudioDraftRemoval removal;
    removal.message = "Remove \xE2\x80\x9C" + mix.name + "\xE2\x80\x9D from Your sounds?";
    removal.informative =
        mix.savedPath ? "The copy saved in your library stays there. Its layers can be brought back from Recovery "
                        "for 15 days."
                      : "You can bring it back from Recovery on Studio's first screen for 15 days.";
    removal.buttons = {"Remove sound", "Cancel"};
    return removal;
}

std::string studioDraftAddFailure(const std::string& soundName, const std::string& projectName) {
    return soundName + " couldn't be saved to your library, so it wasn't added to " + projectName +
           ". Check that the library folder is connected, then try again.";
}

// ---- Recovery

std::string studioRecoveryTitle(std::size_t count) {
    return count > 0 ? "Recovery" + std::string(kSeparator) + std::to_string(count) : std::string("Recovery");
}

// Rounding up counts a started day as a whole one: an age of 13.2 days leaves 1.8, shown as 2. An
// age of 20 days gives -5, which is raised to 1, so the tip never promises zero days.
int studioRecoveryDaysShown(StudioDate closed, StudioDate now) {
    const double age = now.secondsSinceReferenceDate - closed.secondsSinceReferenceDate;
    const double left = std::ceil(kRecoveryDays - age / 86400.0);
    // Has to come before the clamp, which would pass a NaN through, and converting that to int is
    // undefined. Infinite values are fine, as the clamp brings them into range.
    if (std::isnan(left)) {
        return 1;
    }
    // Closed "in the future" (another clock) is kept no longer than a sound removed now.
    return static_cast<int>(std::clamp(left, 1.0, kRecoveryDays));
}

std::string studioRecoveryTip(const std::string& name, StudioDate closed, StudioDate now) {
    const int days = studioRecoveryDaysShown(closed, now);
    return "Open " + name + " again (kept " + std::to_string(days) + " more day" + (days >= 2 ? "s" : "") + ")";
}

StudioMenuModel studioRecoveryMenu(const StudioRecoveryActions& actions) {
    return {StudioMenuEntry::item("Open", actions.open),
            StudioMenuEntry::item("Put Back in In Progress", actions.putBack), StudioMenuEntry::divider(),
            StudioMenuEntry::item("Delete Now", actions.deleteNow)};
}

// A mix without layers is valid here; the check keeps front() from being called on an empty
// vector.
StudioSound studioRecoveryTileSound(const StudioMix& mix) {
    return mix.layers.empty() ? StudioSound::makeDefault() : mix.layers.front().sound;
}

} // namespace zav
