/*
 * Turns project records, held as JSON, into the values and texts a project overview and detail
 * pane show, without touching a view or changing a record. Fields are read by key with a check of
 * their kind, so a missing or wrongly typed one becomes a default or an empty part instead of an
 * exception. For the overview, a record becomes text, that text is filtered together with the
 * status, and the comparison orders what is left. For the detail pane, the cue list is paired by
 * position with its resolutions, and the link list is narrowed to menu entries. No state is kept
 * between calls except constant tables.
 */
#include "projects/ProjectOverview.h"

#include "platform/DateText.h"
#include "platform/LocalizedCompare.h"
#include "platform/NumberFormat.h"
#include "projects/ProjectCardTexts.h"
#include "projects/ProjectsDocument.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>

namespace zav {

namespace {

std::string textOr(const nlohmann::json& object, std::string_view key, std::string fallback) {
    const std::string* text = jsonText(object, key);
    return text ? *text : std::move(fallback);
}

// The pointer leads into `object` itself, so it holds only while that object lives unchanged. Null
// covers both a value that is no object and an absent key; a key stored as JSON null still gives a
// pointer, which is why callers check the kind as well.
const nlohmann::json* member(const nlohmann::json& object, std::string_view key) {
    if (!object.is_object()) {
        return nullptr;
    }
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// Takes the result of `member` directly, null included. An empty array passes, while a single
// entry of another kind rejects the whole list.
bool isArrayOfObjects(const nlohmann::json* value) {
    return value && value->is_array() &&
           std::all_of(value->begin(), value->end(), [](const nlohmann::json& entry) { return entry.is_object(); });
}

// Stays in seconds at any length: 75 becomes "75.0 s", not minutes.
std::string formatSeconds(double seconds) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f s", seconds);
    return text;
}

} // namespace

int projectSortIndex(const nlohmann::json* stored) {
    if (!stored || !stored->is_number_integer()) {
        return 0;
    }
    // Clamped while still 64 bits wide: 4294967297 gives 2, whereas narrowing to int first could
    // cut it down to 1.
    return static_cast<int>(std::clamp<std::int64_t>(stored->get<std::int64_t>(), 0, 2));
}

ProjectOverviewLayout projectOverviewLayout(const nlohmann::json* stored) {
    // The kind is checked before `get`, which throws on a value that is not text.
    return stored && stored->is_string() && stored->get<std::string>() == "list" ? ProjectOverviewLayout::list
                                                                                 : ProjectOverviewLayout::grid;
}

const char* projectOverviewLayoutName(ProjectOverviewLayout layout) {
    return layout == ProjectOverviewLayout::list ? "list" : "grid";
}

// Compared only as a whole, never taken apart again. No working project and an empty ID give the
// same ending.
std::string projectOverviewSignature(std::int64_t presentationRevision, std::int64_t libraryRevision,
                                     std::int64_t listMinusPeaksRevision, std::string_view query,
                                     int filterIndex, int sortIndex,
                                     const std::optional<std::string>& workingID) {
    return std::to_string(presentationRevision) + ":" + std::to_string(libraryRevision) + ":" +
           std::to_string(listMinusPeaksRevision) + ":" + std::string(query) + ":" +
           std::to_string(filterIndex) + ":" + std::to_string(sortIndex) + ":" + workingID.value_or("");
}

std::string projectDetailSignature(std::int64_t presentationRevision, std::int64_t libraryRevision,
                                   std::int64_t listMinusPeaksRevision,
                                   const std::optional<std::string>& selectedID,
                                   const std::optional<std::string>& workingID) {
    return std::to_string(presentationRevision) + ":" + std::to_string(libraryRevision) + ":" +
           std::to_string(listMinusPeaksRevision) + ":" + selectedID.value_or("") + ":" +
           workingID.value_or("");
}

// The search sees JSON text, not bare values: a query of "name" finds each record that has such a
// key, and a line break inside a value appears as a backslash and an "n". The indent of -1 keeps
// it all on one line without blanks between the tokens.
std::string projectRecordText(const nlohmann::json& project) {
    // Every key and value with its JSON punctuation; non-ASCII text stays as it is, invalid UTF-8 is
    // replaced rather than thrown on.
    return project.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool projectPassesFilter(const nlohmann::json& project, int filterIndex, std::string_view foldedQuery,
                         std::string_view foldedRecordText) {
    static const std::array<const char*, 4> allowed = {"active", "review", "delivered", "archived"};
    // Limits the index at both ends, so -1 acts as 0 and 9 as 4. Index 4 has no entry in
    // `allowed`; the `index < 4` test below must come first to keep the lookup inside the array.
    const int index = std::min(std::max(filterIndex, 0), 4);
    if (index < 4 && projectStatus(project) != allowed[std::size_t(index)]) {
        return false;
    }
    return foldedQuery.empty() || foldedRecordText.find(foldedQuery) != std::string_view::npos;
}

// Usable as a sort predicate: two records with equal keys and equal IDs give false in both
// directions, as a strict ordering requires.
bool projectSortsBefore(const nlohmann::json& a, const nlohmann::json& b,
                        const std::optional<std::string>& workingID, int sortIndex) {
    const std::string idA = textOr(a, "id", "");
    const std::string idB = textOr(b, "id", "");
    if (workingID) {
        // The extra `jsonText` test keeps a record without an ID, which reads as "", from matching
        // a working ID that is itself empty.
        const bool workingA = jsonText(a, "id") && idA == *workingID;
        const bool workingB = jsonText(b, "id") && idB == *workingID;
        if (workingA != workingB) {
            return workingA;
        }
    }
    int order = 0;
    if (sortIndex == 2) {
        const std::string deadlineA = textOr(a, "deadline", "9999");
        const std::string deadlineB = textOr(b, "deadline", "9999");
        order = deadlineA.compare(deadlineB);
    } else if (sortIndex == 1) {
        order = localizedStandardCompare(textOr(a, "name", ""), textOr(b, "name", ""));
    } else {
        // The sign is turned to put the greater text first: if `a` compares as 1 against `b`, the
        // order is -1 and `a` leads. A record without "updated" counts as "" and goes last.
        order = -textOr(a, "updated", "").compare(textOr(b, "updated", ""));
    }
    if (order != 0) {
        return order < 0;
    }
    return idA < idB;
}

std::string projectOverviewCountText(std::size_t count, bool hasQuery) {
    if (hasQuery) {
        // Plain digits with no singular form or grouping: 2410 hits read "2410 matching".
        return std::to_string(count) + " matching";
    }
    return formatCounted(static_cast<std::int64_t>(count), "project", "projects");
}

ProjectEmptyState projectEmptyState(bool storeHasProjects, bool hasQuery) {
    // Tested before the query, so an empty store shows the starting hint even while a search is
    // typed.
    if (!storeHasProjects) {
        return {"Start your first project",
                "A project gathers the sounds for one production: a client job, a series or a campaign. "
                "Sounds you send to your editor while you work on it are collected automatically."};
    }
    if (!hasQuery) {
        return {"Nothing here yet", "No projects have this status. Choose another filter above."};
    }
    return {"No matching projects", "Try another search, or show all projects."};
}

// Works in two passes, because the spare width is known only once all visible base widths are
// summed. With all six known columns at 1000, the bases take 784 and leave 216: "name" gets 190 +
// 118.8 = 308.8 and "wave" 140 + 97.2 = 237.2. At 900 "path" drops out, the bases take 584 and the
// spare grows to 316.
std::vector<CueColumnFit> fitCueColumns(double width, const std::vector<std::string>& identifiers,
                                        const std::vector<double>& minimums) {
    static const std::map<std::string, double, std::less<>> bases = {
        {"name", 190}, {"wave", 140}, {"duration", 72}, {"status", 130}, {"path", 200}, {"actions", 52}};
    const auto base = [](const std::string& identifier) {
        const auto found = bases.find(identifier);
        // A column missing from the table counts as 100 wide.
        return found == bases.end() ? 100.0 : found->second;
    };
    std::vector<CueColumnFit> fits;
    double used = 0;
    for (const std::string& identifier : identifiers) {
        CueColumnFit fit;
        fit.identifier = identifier;
        fit.hidden = identifier == "path" && width < 940;
        used += fit.hidden ? 0 : base(identifier);
        fits.push_back(std::move(fit));
    }
    // Held at 0 so that a narrow table leaves the columns at their base widths instead of
    // shrinking "name" and "wave".
    const double spare = std::max(0.0, width - used);
    for (std::size_t index = 0; index < fits.size(); ++index) {
        CueColumnFit& fit = fits[index];
        double target = base(fit.identifier);
        if (fit.identifier == "name") {
            target += spare * 0.55;
        } else if (fit.identifier == "wave") {
            target += spare * 0.45;
        }
        // A minimum above the target widens this column without taking anything from the others,
        // so the sum may exceed `width`. Columns beyond the end of `minimums` have none, and a
        // hidden column still receives a width.
        fit.width = std::max(target, index < minimums.size() ? minimums[index] : 0.0);
    }
    return fits;
}

std::string projectHistoryLine(const nlohmann::json& entry) {
    std::string date;
    if (const std::string* text = jsonText(entry, "date")) {
        // A date that does not parse stays empty and drops out of the line when the parts are
        // joined.
        if (auto time = parseInternetDateTimeEither(*text)) {
            date = formatMediumDateShortTime(*time);
        }
    }
    std::string sounds;
    if (const nlohmann::json* names = member(entry, "sounds");
        names && names->is_array() &&
        std::all_of(names->begin(), names->end(), [](const nlohmann::json& name) { return name.is_string(); })) {
        std::vector<std::string> first;
        for (std::size_t index = 0; index < std::min<std::size_t>(3, names->size()); ++index) {
            first.push_back((*names)[index].get<std::string>());
        }
        sounds = joinNonEmpty(first, ", ");
        // Five names end in " +2"; exactly three get no suffix. The subtraction is reached only
        // from four names on, so the unsigned size cannot wrap.
        if (names->size() >= 4) {
            sounds += " +" + std::to_string(names->size() - 3);
        }
    }
    return joinNonEmpty({date, textOr(entry, "destination", ""), sounds}, " · ");
}

std::string projectHistoryText(const nlohmann::json& project, std::size_t limit) {
    const nlohmann::json* history = member(project, "history");
    if (!isArrayOfObjects(history)) {
        return {};
    }
    std::string text;
    // Capped at the list's size, which keeps the index below from wrapping under zero. With five
    // entries and a limit of 2, entries 4 and 3 are read, as the newest stand at the end.
    const std::size_t count = std::min(limit, history->size());
    for (std::size_t taken = 0; taken < count; ++taken) {
        if (taken > 0) {
            text += "\n";
        }
        text += projectHistoryLine((*history)[history->size() - 1 - taken]);
    }
    return text;
}

// Returns a copy. One entry that is not an object empties the whole result, which keeps positions
// from shifting against a list of resolutions.
nlohmann::json projectCues(const nlohmann::json& project) {
    const nlohmann::json* cues = member(project, "cues");
    return isArrayOfObjects(cues) ? *cues : nlohmann::json::array();
}

std::size_t projectReviewCount(const std::vector<CueResolution>& resolutions) {
    return static_cast<std::size_t>(std::count_if(resolutions.begin(), resolutions.end(), [](const CueResolution& r) {
        return !r.item || r.match == CueResolution::Match::guess;
    }));
}

std::string projectReviewTitle(std::size_t count) {
    return "Review " + formatCounted(static_cast<std::int64_t>(count), "sound file", "sound files");
}

// `resolutions` must be in cue order, since entry n is taken to belong to cue n; cues past its end
// fall back to their own "dur".
double projectCuesLength(const nlohmann::json& cues, const std::vector<CueResolution>& resolutions,
                         const std::function<std::optional<double>(const std::string& soundID)>& storedDuration) {
    double total = 0;
    for (std::size_t index = 0; index < cues.size(); ++index) {
        if (index < resolutions.size() && resolutions[index].item) {
            if (auto stored = storedDuration(resolutions[index].item->id)) {
                total += *stored;
                // Skips the fallback, so a cue with a stored 2.5 and a "dur" of 3 adds 2.5, not
                // 5.5.
                continue;
            }
        }
        const nlohmann::json* dur = member(cues[index], "dur");
        // One infinite or NaN length would spoil the entire sum, so such a cue adds nothing.
        if (dur && dur->is_number() && std::isfinite(dur->get<double>())) {
            total += dur->get<double>();
        }
    }
    return total;
}

std::int64_t projectUsedCount(const nlohmann::json& cues) {
    // Presence of the key decides; its value is not looked at.
    return std::count_if(cues.begin(), cues.end(),
                         [](const nlohmann::json& cue) { return cue.is_object() && cue.contains("used"); });
}

std::string projectSummaryText(std::int64_t cueCount, double totalSeconds) {
    return projectSoundCountText(cueCount) + " · " + formatSeconds(totalSeconds);
}

std::string projectSummaryHelp(const nlohmann::json& project, const std::optional<std::string>& due,
                               std::int64_t cueCount, double totalSeconds, std::int64_t used) {
    std::string tags;
    if (const nlohmann::json* list = member(project, "tags");
        list && list->is_array() &&
        std::all_of(list->begin(), list->end(), [](const nlohmann::json& tag) { return tag.is_string(); })) {
        std::vector<std::string> names;
        for (const nlohmann::json& tag : *list) {
            names.push_back(tag.get<std::string>());
        }
        tags = joinNonEmpty(names, ", ");
    }
    // Parts that do not apply are passed as "" to be left out by the join, which is why a `used`
    // of 0 yields no text.
    return joinNonEmpty({textOr(project, "author", ""), due.value_or(""), projectSoundCountText(cueCount),
                         formatSeconds(totalSeconds), used > 0 ? std::to_string(used) + " used in edits" : "",
                         tags},
                        " · ");
}

std::string projectDescriptionText(const nlohmann::json& project) {
    return joinNonEmpty({textOr(project, "description", ""), textOr(project, "notes", "")}, "\n");
}

// All or nothing: one entry with a value that is not text gives an empty list. An empty object
// passes here and is skipped later by `projectReferences`.
nlohmann::json projectLinks(const nlohmann::json& project) {
    const nlohmann::json* urls = member(project, "urls");
    if (!urls || !urls->is_array()) {
        return nlohmann::json::array();
    }
    for (const nlohmann::json& link : *urls) {
        if (!link.is_object() ||
            !std::all_of(link.begin(), link.end(), [](const nlohmann::json& value) { return value.is_string(); })) {
            return nlohmann::json::array();
        }
    }
    return *urls;
}

// Splits by hand rather than validating the full syntax. An address without "//" after the scheme
// gives an empty host, so "mailto:x" yields "mailto" and "". The host keeps its letter case,
// unlike the scheme.
std::optional<std::pair<std::string, std::string>> urlSchemeAndHost(std::string_view url) {
    const std::size_t colon = url.find(':');
    // The cast to unsigned char matters here and below: the character functions are undefined for
    // negative values, which bytes of non-ASCII text can have.
    if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0]))) {
        return std::nullopt;
    }
    std::string scheme;
    for (const char c : url.substr(0, colon)) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') {
            return std::nullopt;
        }
        scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (const char c : url) {
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) {
            return std::nullopt; // blanks and control characters do not belong in an address
        }
    }
    std::string host;
    std::string_view rest = url.substr(colon + 1);
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        // Cut at the first "/", "?" or "#" before looking for "@", so an "@" in a path or query is
        // not mistaken for the end of the user part.
        std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
        // The user part goes first because it may contain a colon itself: "me:x@host:80" becomes
        // "host:80", then "host".
        if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
            authority.remove_prefix(at + 1);
        }
        if (authority.starts_with('[')) {
            // A bracketed IPv6 host contains colons, so it ends at "]" instead: "[::1]:80" gives
            // "[::1]". Without a closing bracket, `npos + 1` is 0 and the host comes out empty.
            host = std::string(authority.substr(0, authority.find(']') + 1));
        } else {
            host = std::string(authority.substr(0, authority.find(':')));
        }
    }
    return std::make_pair(scheme, host);
}

// Keeps the order of `links` and passes over unusable entries one by one, so a bad link does not
// cost the others. The address is handed on exactly as stored.
std::vector<ProjectReference> projectReferences(const nlohmann::json& links) {
    std::vector<ProjectReference> references;
    for (const nlohmann::json& link : links) {
        if (!link.is_object() || link.empty()) {
            continue;
        }
        const std::string* url = jsonText(link, "url");
        if (!url) {
            continue;
        }
        const auto parts = urlSchemeAndHost(*url);
        // Only web pages open from here; an address without a host opens nothing.
        if (!parts || (parts->first != "https" && parts->first != "http") || parts->second.empty()) {
            continue;
        }
        std::string title = textOr(link, "label", "");
        if (title.empty()) {
            // The host is known to be non-empty at this point, so each reference ends up with a
            // visible title.
            title = parts->second;
        }
        references.push_back({title, *url});
    }
    return references;
}

} // namespace zav
