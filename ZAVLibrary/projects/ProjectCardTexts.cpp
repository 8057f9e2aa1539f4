/*
 * Reads a loosely typed project record into a plain summary, then builds the card's short texts
 * from that summary or from single fields of it. Fields of the wrong type fall back to a default
 * instead of failing. `make` does the JSON work, taking colour and status from helpers, and the
 * meta line and accessibility label then need just its result. Functions that depend on the date
 * take `now` from the caller, so one value can serve a whole page. Empty text means "nothing to
 * show", and `joinNonEmpty` drops it along with its separator.
 */
#include "projects/ProjectCardTexts.h"

#include "model/PoolStateValues.h"
#include "platform/NumberFormat.h"
#include "projects/ProjectManifest.h"
#include "projects/ProjectsDocument.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>

namespace zav {

namespace {

// Six hexadecimal digits after an optional "#", as "#RRGGBB"; none otherwise.
std::optional<std::string> normalisedHexColour(std::string_view text) {
    if (text.starts_with('#')) {
        text.remove_prefix(1);
    }
    // The cast matters: `isxdigit` and `toupper` are undefined for negative values, which a plain
    // char of a UTF-8 byte can have.
    if (text.size() != 6 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); })) {
        return std::nullopt;
    }
    std::string hex = "#";
    for (const char c : text) {
        hex += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return hex;
}

} // namespace

std::string projectCardColour(const nlohmann::json& project) {
    const std::string* own = jsonText(project, "color");
    // Whatever the palette lookup answers must still pass the hex check, so an unusable "color"
    // ends in the automatic colour below instead of reaching the card.
    if (auto hex = normalisedHexColour(pool_values::poolColorHex(own ? *own : std::string()))) {
        return *hex;
    }
    const std::string* id = jsonText(project, "id");
    // The hash takes the id, not the name, so renaming a project keeps its automatic colour. The
    // remainder is 0 to 9, so the palette must hold at least ten entries.
    const auto index = pool_values::nameColorHash(0, id ? *id : std::string()) % 10;
    return pool_values::automaticPoolColors()[index];
}

ProjectCardSummary ProjectCardSummary::make(const nlohmann::json& project, const ProjectManifest* manifest,
                                            std::vector<PeakSnapshot> peaks, bool working) {
    ProjectCardSummary summary;
    const auto text = [&project](std::string_view key) { return jsonText(project, key); };
    summary.id = text("id") ? *text("id") : std::string();
    summary.name = text("name") ? *text("name") : std::string("Project");
    summary.client = text("author") ? *text("author") : std::string();
    // One entry that is not text discards the whole list: ["rain", 3] gives no tags, not one.
    if (const auto tags = project.is_object() ? project.find("tags") : project.end();
        project.is_object() && tags != project.end() && tags->is_array() &&
        std::all_of(tags->begin(), tags->end(), [](const nlohmann::json& tag) { return tag.is_string(); })) {
        for (const nlohmann::json& tag : *tags) {
            summary.tags.push_back(tag.get<std::string>());
        }
    }
    summary.status = projectStatus(project);
    if (text("deadline")) {
        summary.deadline = *text("deadline");
    }
    summary.color = projectCardColour(project);
    if (project.is_object()) {
        if (const auto cues = project.find("cues"); cues != project.end() && cues->is_array()) {
            for (const nlohmann::json& cue : *cues) {
                if (cue.is_object()) {
                    ++summary.sounds;
                    // The key's presence counts, whatever its value: a cue with "used": false is
                    // counted too.
                    summary.used += cue.contains("used") ? 1 : 0;
                }
            }
        }
    }
    summary.duration = manifest ? manifest->totalDuration() : 0;
    if (text("updated")) {
        summary.updated = *text("updated");
    }
    summary.peaks = std::move(peaks);
    summary.working = working;
    return summary;
}

std::string projectStatusTitle(std::string_view status) {
    for (const auto& [value, label] : projectStatuses()) {
        if (value == status) {
            return label;
        }
    }
    return "Active";
}

std::optional<std::string> dueText(const std::optional<std::string>& deadline, DateTime now) {
    if (!deadline || deadline->empty()) {
        return std::nullopt;
    }
    const auto day = ProjectDayFormatter::parse(*deadline);
    if (!day) {
        return std::nullopt;
    }
    // Whole days, negative for the past: a deadline of yesterday gives -1 and reads "Overdue by 1
    // day", one of three days ago gives -3 and "Overdue by 3 days".
    const std::int64_t days = daysFromToday(*day, now);
    if (days == 0) {
        return std::string("Due today");
    }
    if (days == 1) {
        return std::string("Due tomorrow");
    }
    if (days > 1) {
        return "Due " + formatMediumDay(*day);
    }
    return "Overdue by " + formatDecimal(-days) + (days == -1 ? " day" : " days");
}

bool isProjectOverdue(const std::optional<std::string>& deadline, DateTime now) {
    if (!deadline) {
        return false;
    }
    const auto day = ProjectDayFormatter::parse(*deadline);
    return day && daysFromToday(*day, now) < 0;
}

std::string projectUpdatedText(const std::optional<std::string>& timestamp, DateTime now) {
    if (!timestamp) {
        return {};
    }
    const auto time = parseInternetDateTimeEither(*timestamp);
    if (!time) {
        return {};
    }
    // The absolute difference also covers a timestamp slightly ahead of `now`. The bound is
    // exclusive: a difference of exactly 60 seconds gets the relative text.
    if (std::chrono::abs(*time - now) < std::chrono::seconds(60)) {
        return "Just now";
    }
    return formatRelativeDateTime(*time, now);
}

std::string projectSoundCountText(std::int64_t count) {
    return formatCounted(count, "sound", "sounds");
}

std::string joinNonEmpty(const std::vector<std::string>& parts, std::string_view separator) {
    std::string joined;
    for (const std::string& part : parts) {
        if (part.empty()) {
            continue;
        }
        // The separator goes in only once something stands before it, so "", "a", "", "b" with ",
        // " gives "a, b".
        if (!joined.empty()) {
            joined += separator;
        }
        joined += part;
    }
    return joined;
}

std::string projectCardMetaText(const ProjectCardSummary& summary) {
    std::vector<std::string> tags(summary.tags.begin(),
                                  summary.tags.begin() + std::min<std::size_t>(3, summary.tags.size()));
    // Without tags the inner join is empty and the outer one drops it, so a client alone shows no
    // dangling " · ".
    return joinNonEmpty({summary.client, joinNonEmpty(tags, ", ")}, " · ");
}

std::string projectCardAccessibilityLabel(const ProjectCardSummary& summary, DateTime now) {
    return joinNonEmpty({summary.name, projectStatusTitle(summary.status),
                         dueText(summary.deadline, now).value_or(std::string()),
                         projectSoundCountText(summary.sounds), summary.working ? "working on" : ""},
                        ", ");
}

} // namespace zav
