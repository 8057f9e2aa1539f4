/*
 * Loads the library state from disk and decides which JSON values may enter or leave it. Reading
 * gives either the parsed object or an empty state, and a file that is present but unusable is
 * first renamed out of the way. The form checks and the encoder share one recursive walk, so a
 * member accepted at level 1 passes again when the whole state is encoded from level 0.
 */
#include "model/NativeStateFile.h"

#include "platform/AtomicFile.h"
#include "platform/Diagnostics.h"
#include "platform/Failure.h"
#include "platform/JSONShape.h"
#include "storage/app/NativeJSONSnapshot.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <system_error>

namespace zav {

namespace {

// Whole seconds only, so two files set aside within one second get the same stamp and need the
// numbered suffix. The 16 characters and the terminator fit the buffer.
std::string utcStamp(std::chrono::system_clock::time_point now) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
    return text;
}

// The target stays in the file's own folder, so a plain rename is enough and nothing is copied.
// `content` changes only when the rename succeeds.
void keepAside(const std::filesystem::path& file, std::chrono::system_clock::time_point now,
               NativeStateFileContent& content) {
    const std::string base = kUnreadableStatePrefix + utcStamp(now);
    std::filesystem::path target = file.parent_path() / base;
    std::error_code error;
    // Renaming onto an existing file would replace it, so a free name is sought first. The link
    // itself is examined, so a dangling link also counts as taken.
    for (int suffix = 2; std::filesystem::exists(std::filesystem::symlink_status(target, error)); ++suffix) {
        target = file.parent_path() / (base + "-" + std::to_string(suffix));
    }
    std::filesystem::rename(file, target, error);
    if (error) {
        logDiagnostic("The library state in " + file.string() + " could not be read, nor kept aside (" +
                          error.message() + "); starting with empty settings",
                      false);
        return;
    }
    content.keptAside = target;
    logDiagnostic("The library state in " + file.string() + " could not be read; kept it as " +
                      target.filename().string() + " and started with empty settings",
                  false);
}

// Whether the background writer could write `value` at nesting level `depth`.
bool writableAtDepth(const nlohmann::json& value, int depth) {
    // Scalars count as a level too: in {"a":[1]} the object is at 0, the array at 1 and the number
    // at 2. Testing before descending also bounds the recursion.
    if (depth > kSnapshotMaximumDepth) {
        return false;
    }
    switch (value.type()) {
    case nlohmann::json::value_t::object:
        return std::all_of(value.begin(), value.end(),
                           [depth](const nlohmann::json& member) { return writableAtDepth(member, depth + 1); });
    case nlohmann::json::value_t::array:
        return std::all_of(value.begin(), value.end(),
                           [depth](const nlohmann::json& element) { return writableAtDepth(element, depth + 1); });
    // JSON has no infinity or NaN; the library would write null and the value would be lost.
    case nlohmann::json::value_t::number_float:
        return std::isfinite(value.get<double>());
    case nlohmann::json::value_t::binary:
    case nlohmann::json::value_t::discarded:
        return false;
    default:
        return true;
    }
}

} // namespace

NativeStateFileContent readStateFile(const std::filesystem::path& file,
                                     std::chrono::system_clock::time_point now) {
    NativeStateFileContent content;
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, error))) {
        return content;
    }
    try {
        const std::string bytes = readFile(file);
        if (bytes.empty()) {
            return content; // nothing to keep
        }
        // Every value of a readable state sits at a level the writer accepts.
        if (!nestsDeeperThan(bytes, kSnapshotMaximumDepth)) {
            nlohmann::json parsed = nlohmann::json::parse(bytes, nullptr, false);
            // Valid JSON such as [1] also falls through to being kept aside.
            if (!parsed.is_discarded() && parsed.is_object()) {
                content.state = std::move(parsed);
                return content;
            }
        }
    } catch (const std::exception&) {
        // Unreadable: kept aside below like any other file that is not a state.
    }
    keepAside(file, now, content);
    return content;
}

bool hasStateFileForm(const nlohmann::json& value) {
    // A member of the state sits one level below the dictionary itself.
    return writableAtDepth(value, 1);
}

bool hasStateFileForm(const nlohmann::json& value, int level) {
    return writableAtDepth(value, level);
}

std::string encodeCompactState(const nlohmann::json& state) {
    if (!state.is_object()) {
        throw Failure(kSnapshotCannotRepresent);
    }
    if (!writableAtDepth(state, 0)) {
        throw Failure(kSnapshotCannotRepresent);
    }
    // Without the replacing handler, invalid UTF-8 would make the dump throw. Non-ASCII text is
    // written as it is, not escaped.
    return state.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace zav
