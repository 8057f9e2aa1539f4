/*
 * Keeps the project collection on disk as loose JSON and supplies small helpers for its
 * timestamps, deadlines and statuses. Bytes are written or returned only after
 * decodeProjectsDocument has accepted them, and they travel exactly as received, so unknown keys
 * and formatting survive. A write first preserves the file it is about to replace. A load first
 * settles a leftover temporary file, then tries the current file and then the previous generation.
 * The folder is the only shared state, and nothing here locks it.
 */
#include "projects/ProjectsDocument.h"

#include "model/NativeStateFile.h"
#include "platform/AtomicFile.h"
#include "platform/DateText.h"
#include "platform/Diagnostics.h"
#include "platform/JSONShape.h"
#include "platform/StateFiles.h"
#include "platform/SystemLog.h"

#include <cstdio>
#include <ctime>
#include <system_error>

namespace zav {

namespace {

// Null fails here, unlike in isTextNullOrAbsent. Callers check for an object first, since find()
// on any other kind reports the key as absent and the test would pass.
bool isTextOrAbsent(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    return found == object.end() || found->is_string();
}

bool isTextNullOrAbsent(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    return found == object.end() || found->is_string() || found->is_null();
}

// An empty string counts as text; a null or absent member does not.
bool hasText(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string();
}

// The two tests catch different things: {"id": null, "name": "Kick"} passes, while {"id": 7,
// "name": "Kick"} has a usable name but fails on the type of "id". A cue with only "file" fails as
// well.
bool isValidCue(const nlohmann::json& cue) {
    if (!cue.is_object()) {
        return false;
    }
    if (!hasText(cue, "id") && !hasText(cue, "rel") && !hasText(cue, "name")) {
        return false;
    }
    return isTextNullOrAbsent(cue, "id") && isTextNullOrAbsent(cue, "rel") &&
           isTextNullOrAbsent(cue, "name") && isTextNullOrAbsent(cue, "file");
}

// Stricter than a cue: a null "id" beside a good "name" is refused. One bad cue refuses the
// project, and through it the whole document.
bool isValidProject(const nlohmann::json& project) {
    if (!project.is_object()) {
        return false;
    }
    if (!hasText(project, "id") && !hasText(project, "name")) {
        return false;
    }
    if (!isTextOrAbsent(project, "id") || !isTextOrAbsent(project, "name")) {
        return false;
    }
    const auto cues = project.find("cues");
    if (cues == project.end()) {
        return true;
    }
    // A null "cues" is present but no array, so it fails; only leaving the key out means no cues.
    if (!cues->is_array()) {
        return false;
    }
    for (const auto& cue : *cues) {
        if (!isValidCue(cue)) {
            return false;
        }
    }
    return true;
}

// A missing file and an unreadable one both give none; callers that must tell them apart ask
// itemExists.
std::optional<std::string> readWhole(const std::filesystem::path& file) {
    try {
        return readFile(file);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Does not follow links, so a dangling symbolic link still counts as an item. A status that cannot
// be read counts as absent.
bool itemExists(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

void removeQuietly(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

} // namespace

bool isValidProjectsDocument(const nlohmann::json& document) {
    if (!document.is_object()) {
        return false;
    }
    const auto projects = document.find("projects");
    if (projects == document.end() || !projects->is_array()) {
        return false;
    }
    if (const auto format = document.find("format"); format != document.end()) {
        if (!format->is_string() || (*format != "zavlib-projects" && *format != "zavlib-project")) {
            return false;
        }
    }
    // Only the type matters: 99 or 2.5 passes, "1" as text does not.
    if (const auto version = document.find("version"); version != document.end() && !version->is_number()) {
        return false;
    }
    if (!isTextNullOrAbsent(document, "active")) {
        return false;
    }
    for (const auto& project : *projects) {
        if (!isValidProject(project)) {
            return false;
        }
    }
    return true;
}

std::optional<nlohmann::json> decodeProjectsDocument(std::string_view bytes) {
    // Measured on the raw text, before the parser builds a tree from it.
    if (nestsDeeperThan(bytes, kProjectsMaximumNesting)) {
        return std::nullopt;
    }
    // With exceptions turned off, a syntax error yields a discarded value, tested below.
    nlohmann::json document = nlohmann::json::parse(bytes, nullptr, false);
    if (document.is_discarded() || !isValidProjectsDocument(document)) {
        return std::nullopt;
    }
    return document;
}

std::filesystem::path writeProjectsDocument(std::string_view bytes, const std::filesystem::path& folder) {
    if (!decodeProjectsDocument(bytes)) {
        throw ProjectDocumentFailure();
    }
    std::filesystem::create_directories(folder);
    const std::filesystem::path current = folder / kProjectsFileName;
    const std::filesystem::path previous = folder / kPreviousProjectsFileName;
    // The previous generation first, then the new document straight into place: a write killed at any
    // moment leaves a whole "projects.json" and at most an atomic write's temporary file, which the
    // start-up clean-up knows.
    if (itemExists(current)) {
        // An unreadable former file gives none and takes the same branch as an invalid one.
        const std::optional<std::string> former = readWhole(current);
        if (former && decodeProjectsDocument(*former)) {
            // If this write throws, "projects.json" has not been touched yet.
            writeFileAtomically(previous, *former, FileAccess::ownerOnly);
        } else if (std::filesystem::is_regular_file(current)) {
            // A broken file never becomes the previous generation, and the replacement must not be
            // the end of it either: keep it beside for the user.
            systemLog(LogCategory::projects, LogLevel::notice,
                      "projects.json is not a valid document; set aside before it is replaced");
            // The previous generation is left alone here, so it remains the last valid one.
            setAsideUnreadableFile(current, "projects.json is not a valid projects document");
        }
    }
    writeFileAtomically(current, bytes, FileAccess::ownerOnly);
    return current;
}

namespace {

// The member "savedAt" of a document, empty when it has none (timestamps of one form sort as text).
std::string projectsSavedAt(const nlohmann::json& document) {
    // A document without the stamp yields empty text, which sorts before any real stamp.
    const auto found = document.find("savedAt");
    return found != document.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Takes up the "projects.json.tmp" an earlier version's killed write left: whole and saved later than
// the current file, it becomes the current file; otherwise it goes.
void adoptLeftoverProjectsTemporary(const std::filesystem::path& folder) {
    const std::filesystem::path leftover = folder / kProjectsTemporaryFileName;
    if (!itemExists(leftover)) {
        return;
    }
    const auto leftoverBytes = std::filesystem::is_regular_file(leftover) ? readWhole(leftover) : std::nullopt;
    const auto leftoverDocument = leftoverBytes ? decodeProjectsDocument(*leftoverBytes) : std::nullopt;
    const std::filesystem::path current = folder / kProjectsFileName;
    const auto currentBytes = readWhole(current);
    const auto currentDocument = currentBytes ? decodeProjectsDocument(*currentBytes) : std::nullopt;
    // The comparison is strict, so with equal or missing stamps the current file wins. A current
    // file that is not valid loses to any valid leftover, whatever the stamps say.
    if (leftoverDocument &&
        (!currentDocument || projectsSavedAt(*leftoverDocument) > projectsSavedAt(*currentDocument))) {
        std::error_code error;
        // The rename below replaces the current file, so its content becomes the previous
        // generation first. An invalid current file is not copied, which keeps the older valid
        // generation.
        if (currentDocument) {
            try {
                writeFileAtomically(folder / kPreviousProjectsFileName, *currentBytes, FileAccess::ownerOnly);
            } catch (const std::exception&) {
                return; // tried again at the next start
            }
        }
        std::filesystem::rename(leftover, current, error);
        if (!error) {
            systemLog(LogCategory::projects, LogLevel::notice,
                      "projects.json.tmp of an interrupted save was newer; it is now projects.json");
            return;
        }
    }
    // A folder of that name stays where it is.
    if (std::filesystem::is_regular_file(leftover)) {
        removeQuietly(leftover);
    }
}

} // namespace

ProjectsLoadResult loadProjectsDocument(const std::filesystem::path& folder) {
    // Must come before the reads, because it can replace both files they look at.
    adoptLeftoverProjectsTemporary(folder);
    const std::filesystem::path current = folder / kProjectsFileName;
    const std::filesystem::path previous = folder / kPreviousProjectsFileName;
    if (auto bytes = readWhole(current)) {
        if (auto document = decodeProjectsDocument(*bytes)) {
            // The decoded document holds its own strings, so the bytes can be moved out.
            return {std::move(*bytes), std::move(document), ProjectsLoadOutcome::current};
        }
    }
    if (auto bytes = readWhole(previous)) {
        if (auto document = decodeProjectsDocument(*bytes)) {
            systemLog(LogCategory::projects, LogLevel::notice,
                      "projects.json invalid or unreadable; used the previous generation");
            logDiagnostic("PROJECTS recovered from the previous generation", true);
            // The broken "projects.json" stays in place; the next write sets it aside.
            return {std::move(*bytes), std::move(document), ProjectsLoadOutcome::recovered};
        }
    }
    // Separates damaged data from a first start, where neither file exists.
    if (itemExists(current) || itemExists(previous)) {
        return {{}, std::nullopt, ProjectsLoadOutcome::unreadable};
    }
    return {{}, std::nullopt, ProjectsLoadOutcome::nothingStored};
}

// The explicit empty array matters: empty braces would become null, which the validation refuses.
nlohmann::json emptyProjectsDocument() {
    return nlohmann::json{{"format", "zavlib-projects"},
                          {"version", 1},
                          {"projects", nlohmann::json::array()},
                          {"savedAt", projectTimestampNow()}};
}

std::string projectTimestamp(std::chrono::system_clock::time_point time) {
    return utcTimestamp(time);
}

std::string projectTimestampNow() {
    return projectTimestamp(std::chrono::system_clock::now());
}

// Does not check that the day exists; a date with ok() false is written as its numbers.
std::string ProjectDayFormatter::format(std::chrono::year_month_day day) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(day.year()),
                  static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
    return text;
}

// "2025-02-30" has the right form and gives 2025, 2 and 30, but ok() refuses it; "2024-02-29"
// passes. The length test comes first so that the fixed positions below exist.
std::optional<std::chrono::year_month_day> ProjectDayFormatter::parse(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
        return std::nullopt;
    }
    // Takes digits only, so a sign or space is refused; "2025" builds up as 2, 20, 202, 2025.
    auto number = [&](std::size_t from, std::size_t count) -> std::optional<int> {
        int value = 0;
        for (std::size_t i = from; i < from + count; ++i) {
            if (text[i] < '0' || text[i] > '9') {
                return std::nullopt;
            }
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    const auto year = number(0, 4);
    const auto month = number(5, 2);
    const auto day = number(8, 2);
    // Year 0 needs its own test, since the chrono calendar accepts it.
    if (!year || !month || !day || *year == 0) {
        return std::nullopt;
    }
    const std::chrono::year_month_day date{std::chrono::year(*year),
                                           std::chrono::month(static_cast<unsigned>(*month)),
                                           std::chrono::day(static_cast<unsigned>(*day))};
    if (!date.ok()) {
        return std::nullopt;
    }
    return date;
}

// Built once on first use; the reference stays valid until the program ends.
const std::vector<std::pair<std::string, std::string>>& projectStatuses() {
    static const std::vector<std::pair<std::string, std::string>> statuses{
        {"active", "Active"}, {"review", "In review"}, {"delivered", "Delivered"}, {"archived", "Archived"}};
    return statuses;
}

// The text is not checked against projectStatuses(), so an unknown or empty status comes back
// unchanged.
std::string projectStatus(const nlohmann::json& project) {
    const std::string* status = jsonText(project, "status");
    return status ? *status : "active";
}

// Points into `object` without copying, so the result must not outlive that object or a change to
// the member.
const std::string* jsonText(const nlohmann::json& object, std::string_view key) {
    if (!object.is_object()) {
        return nullptr;
    }
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) {
        return nullptr;
    }
    return found->get_ptr<const std::string*>();
}

} // namespace zav
