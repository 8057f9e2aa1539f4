#pragma once

#include "model/ProjectValues.h"
#include "storage/library/LibrarySnapshot.h"

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The Projects page's rules that need no view: which projects the overview shows and in what order,
// when it and the detail pane must be rebuilt, the texts of the count, the empty state and the pane,
// and how the cue table's columns share the width. Plain functions over project records.
namespace zav {

// ---- Overview ---------------------------------------------------------------------------------------

enum class ProjectOverviewLayout { grid, list };

// The saved sort index ("native:project-sort"): an integer clamped to 0…2, anything else 0.
int projectSortIndex(const nlohmann::json* stored);
// The saved layout ("native:project-layout"): list only for exactly "list".
ProjectOverviewLayout projectOverviewLayout(const nlohmann::json* stored);
const char* projectOverviewLayoutName(ProjectOverviewLayout layout);

// The seven parts that decide whether the overview is rebuilt, joined by ":".
std::string projectOverviewSignature(std::int64_t presentationRevision, std::int64_t libraryRevision,
                                     std::int64_t listMinusPeaksRevision, std::string_view query,
                                     int filterIndex, int sortIndex,
                                     const std::optional<std::string>& workingID);

// The five parts that decide whether the detail pane is rebuilt, joined by ":".
std::string projectDetailSignature(std::int64_t presentationRevision, std::int64_t libraryRevision,
                                   std::int64_t listMinusPeaksRevision,
                                   const std::optional<std::string>& selectedID,
                                   const std::optional<std::string>& workingID);

// The whole record as text, every key and value (cues included): what a query is looked for in.
std::string projectRecordText(const nlohmann::json& project);

// Whether a project passes the status filter (0 active, 1 in review, 2 delivered, 3 archived, 4 and
// above all) and the query (empty, or contained in the record text ignoring case as the user's language
// does). Query and record text come folded (`foldedForContains`), so each is folded once.
bool projectPassesFilter(const nlohmann::json& project, int filterIndex, std::string_view foldedQuery,
                         std::string_view foldedRecordText);

// Whether `a` goes before `b`: the working project first, then by the sort choice (0 "updated" newest
// first, 1 "name" by the file-browser order, 2 "deadline" earliest first with none as "9999"), ties by
// "id".
bool projectSortsBefore(const nlohmann::json& a, const nlohmann::json& b,
                        const std::optional<std::string>& workingID, int sortIndex);

// "3 matching" with a query; else "1 project", "2,410 projects".
std::string projectOverviewCountText(std::size_t count, bool hasQuery);

struct ProjectEmptyState {
    std::string heading;
    std::string detail;
};
ProjectEmptyState projectEmptyState(bool storeHasProjects, bool hasQuery);

// ---- Cue table columns --------------------------------------------------------------------------

struct CueColumnFit {
    std::string identifier;
    bool hidden = false;
    double width = 0; // the width to set, the larger of the target and the minimum
};
// The column widths for a table whose content is `width` wide: "path" hidden under 940; the spare width
// beyond the base widths goes 55 % to "name" and 45 % to "wave". `minimums` are the columns' minimum
// widths, in the order of `identifiers`.
std::vector<CueColumnFit> fitCueColumns(double width, const std::vector<std::string>& identifiers,
                                        const std::vector<double>& minimums);
// The references button shows its title from a table width of 368 on.
inline bool referencesButtonShowsTitle(double width) { return width >= 368; }

// ---- Detail pane ---------------------------------------------------------------------------------

// One line of history: date (medium date, short time), destination and up to three sound names with
// "+n" for the rest, the non-empty ones joined by " · ".
std::string projectHistoryLine(const nlohmann::json& entry);
// The last `limit` entries of "history", newest first, one line each.
std::string projectHistoryText(const nlohmann::json& project, std::size_t limit);

// The cues of a project when "cues" is a list of objects only, else none.
nlohmann::json projectCues(const nlohmann::json& project);

// The cues the review button counts: unresolved or guessed.
std::size_t projectReviewCount(const std::vector<CueResolution>& resolutions);
// "Review 3 sound files".
std::string projectReviewTitle(std::size_t count);

// The cues' total length: a resolved sound's stored duration, else the cue's "dur", else 0.
double projectCuesLength(const nlohmann::json& cues, const std::vector<CueResolution>& resolutions,
                         const std::function<std::optional<double>(const std::string& soundID)>& storedDuration);
// The cues with a "used" entry.
std::int64_t projectUsedCount(const nlohmann::json& cues);

// "12 sounds · 48.3 s".
std::string projectSummaryText(std::int64_t cueCount, double totalSeconds);
// Author, due text, count, length, "n used in edits" and tags, the non-empty ones joined by " · ".
std::string projectSummaryHelp(const nlohmann::json& project, const std::optional<std::string>& due,
                               std::int64_t cueCount, double totalSeconds, std::int64_t used);
// The description and the notes, the non-empty ones joined by a line break.
std::string projectDescriptionText(const nlohmann::json& project);

// The project's "urls" when it is a list of text-to-text maps, else an empty list.
nlohmann::json projectLinks(const nlohmann::json& project);

struct ProjectReference {
    std::string title;
    std::string url;
    friend bool operator==(const ProjectReference&, const ProjectReference&) = default;
};
// The links the references menu lists: http and https addresses with a host, titled by their label,
// else their host, else the address.
std::vector<ProjectReference> projectReferences(const nlohmann::json& links);
// The scheme and host of an address, none when it has no scheme (lower-cased scheme).
std::optional<std::pair<std::string, std::string>> urlSchemeAndHost(std::string_view url);

} // namespace zav
