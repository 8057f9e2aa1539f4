#pragma once

#include "platform/Failure.h"

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The projects document and its three files in the project-state folder: "projects.json" (the current
// document) and "projects.previous.json" (the last valid generation before the latest write). Each is
// replaced by an atomic write, whose temporary file (".projects.json.tmp-XXXXXX") the start-up clean-up
// removes when a killed run left it. "projects.json.tmp" is the temporary name of earlier versions: a
// whole, newer document under that name is taken up by the next load.
//
// The document is loose JSON: readers take the keys they know, and every other key survives a load and
// a save at every level. Only `decodeProjectsDocument` is strict. The functions keep no state and are
// safe from any thread; the store calls the writer on its snapshot writer's queue and the reader on the
// main thread after flushing that writer, so the two never meet on one folder.
namespace zav {

inline constexpr std::string_view kProjectsFileName = "projects.json";
inline constexpr std::string_view kPreviousProjectsFileName = "projects.previous.json";
inline constexpr std::string_view kProjectsTemporaryFileName = "projects.json.tmp";

// The deepest nesting of arrays and objects a document may have (the top object counts 1); deeper
// documents are not valid, because they could not be saved again.
inline constexpr int kProjectsMaximumNesting = 511;

// The error of a write handed bytes that are not a valid document.
class ProjectDocumentFailure : public Failure {
public:
    enum class Kind { invalidDocument };
    explicit ProjectDocumentFailure(Kind kind = Kind::invalidDocument)
        : Failure("The project collection is invalid. Existing saved projects were kept.")
        , kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

// What reading the folder found. `current`: "projects.json" is valid; `recovered`: it is not, but the
// previous generation is; `unreadable`: a file exists but neither is valid; `nothingStored`: neither exists.
enum class ProjectsLoadOutcome { current, recovered, nothingStored, unreadable };

struct ProjectsLoadResult {
    std::string bytes; // empty unless the outcome is current or recovered
    std::optional<nlohmann::json> document; // the bytes decoded, so that nobody parses them twice
    ProjectsLoadOutcome outcome = ProjectsLoadOutcome::nothingStored;
};

// The document in `bytes` when they are a valid document, else none (the reason is not reported):
// a JSON object with an array of objects under "projects"; "format" absent or "zavlib-projects" /
// "zavlib-project"; "version" absent or a number; "active" absent, a string or null; every project with
// a string "id" or "name" and neither of another type; every project's "cues", when present, an array
// of objects each with a string "id", "rel" or "name", and "id", "rel", "name", "file" strings or null
// when present. Nesting deeper than `kProjectsMaximumNesting` is not valid.
std::optional<nlohmann::json> decodeProjectsDocument(std::string_view bytes);

// Whether `document` passes the rules of `decodeProjectsDocument` (its nesting is not measured).
bool isValidProjectsDocument(const nlohmann::json& document);

// Puts `bytes` in place as "projects.json" in `folder` (made with its parents) and returns that path.
// The former file, when valid, becomes "projects.previous.json"; a former file that exists but is not
// a valid document is renamed aside ("projects.json.unreadable-<UTC time>") and logged first, so it is
// never lost to the replacement. Throws `ProjectDocumentFailure` for invalid bytes before touching
// anything, and the file system's error otherwise; the temporary file never outlives a failure.
std::filesystem::path writeProjectsDocument(std::string_view bytes, const std::filesystem::path& folder);

// Reads "projects.json", falling back to "projects.previous.json" (logged on the "projects" category and
// as a passing diagnostic line). Never throws. Changes no file but a "projects.json.tmp" that an earlier
// version's killed write left: a valid document saved later than "projects.json" is moved into its place
// first, any other is removed.
ProjectsLoadResult loadProjectsDocument(const std::filesystem::path& folder);

// The document used when nothing valid is stored: format, version 1, no projects, "savedAt" now.
nlohmann::json emptyProjectsDocument();

// ---- Values of the document ------------------------------------------------------------------------

// A project timestamp: ISO 8601 in UTC with whole seconds and a trailing "Z" ("2025-03-14T09:26:53Z").
std::string projectTimestamp(std::chrono::system_clock::time_point time);
std::string projectTimestampNow();

// Project deadlines as calendar days in the fixed POSIX form "yyyy-MM-dd" (Gregorian, never the user's
// locale). `parse` accepts exactly that form with a real date (years 0001 to 9999).
struct ProjectDayFormatter {
    static std::string format(std::chrono::year_month_day day);
    static std::optional<std::chrono::year_month_day> parse(std::string_view text);
};

// The four statuses as (stored value, label), in the order every status list shows them.
const std::vector<std::pair<std::string, std::string>>& projectStatuses();

// A project's "status" when it is text, else "active".
std::string projectStatus(const nlohmann::json& project);

// The text at `key` of an object, none when it is absent, not text or `object` is not an object.
const std::string* jsonText(const nlohmann::json& object, std::string_view key);

} // namespace zav
