#pragma once

#include "platform/DateText.h"
#include "storage/library/LibrarySnapshot.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What one project card shows, read from a project record, and the texts the cards and the detail pane
// share: the status label, the due text and overdue rule of a deadline, and the relative change time.
// Plain values and functions; dates follow the formatting locale and the current time zone.
namespace zav {

struct ProjectManifest;

struct ProjectCardSummary {
    std::string id;                      // "id", empty when absent or not text
    std::string name;                    // "name", "Project" when absent or not text
    std::string client;                  // "author"
    std::vector<std::string> tags;       // "tags" when every entry is text, else empty
    std::string status;                  // the status value ("active" when absent)
    std::optional<std::string> deadline; // "deadline" when text
    std::optional<std::string> color;    // "#RRGGBB": the project's own colour, else its automatic one
    std::int64_t sounds = 0;             // the cues that are objects
    double duration = 0;                 // the manifest's total duration
    std::int64_t used = 0;               // cues with a "used" key
    std::optional<std::string> updated;  // "updated" when text
    std::vector<PeakSnapshot> peaks;     // the first sounds' waveforms, as the page gives them
    bool working = false;

    // The summary of `project`; `manifest` is the page's manifest of it (none: duration 0).
    static ProjectCardSummary make(const nlohmann::json& project, const ProjectManifest* manifest,
                                   std::vector<PeakSnapshot> peaks, bool working);
};

// The colour of a project record: its "color" as a palette name or six hexadecimal digits, else the
// automatic palette colour of its id. Always "#RRGGBB" (upper case).
std::string projectCardColour(const nlohmann::json& project);

// The label of a status value ("In review" for "review"); "Active" for any other value.
std::string projectStatusTitle(std::string_view status);

// "Due today", "Due tomorrow", "Due Mar 14, 2025", "Overdue by 3 days"; none for a missing, empty or
// unparsable deadline.
std::optional<std::string> dueText(const std::optional<std::string>& deadline, DateTime now);

// Whether the deadline parses and its day began before today.
bool isProjectOverdue(const std::optional<std::string>& deadline, DateTime now);

// "Just now" within a minute of `now`, else the relative text ("2 hours ago"); empty for no timestamp or
// one that does not parse.
std::string projectUpdatedText(const std::optional<std::string>& timestamp, DateTime now);

// "1 sound", "1,240 sounds".
std::string projectSoundCountText(std::int64_t count);

// The card's meta line: the client and the first three tags (joined by ", "), joined by " · ".
std::string projectCardMetaText(const ProjectCardSummary& summary);

// The card's accessibility label: name, status label, due text, count text and "working on" for the
// working project, the non-empty ones joined by ", ".
std::string projectCardAccessibilityLabel(const ProjectCardSummary& summary, DateTime now);

// The texts of `parts` that are not empty, joined by `separator`.
std::string joinNonEmpty(const std::vector<std::string>& parts, std::string_view separator);

} // namespace zav
