/*
 * Builds the wording and order of a settings page from one fixed table of sections. Looking up an
 * id, restoring a stored choice and stepping with the arrows all read that table, so its order
 * decides what comes next. The two text builders stand apart from it: they work on the spelling of
 * the paths alone and do not look at the disk.
 */
#include "pages/settings/SettingsSections.h"

#include "platform/NumberFormat.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace zav {

const std::vector<SettingsSection>& settingsSections() {
    static const std::vector<SettingsSection> sections = {
        {"general", "General", "gearshape"},
        {"panel", "Pop-up panel", "magnifyingglass"},
        {"shortcuts", "Shortcuts", "keyboard"},
        {"playback", "Playback", "play.fill"},
        {"send", "Direct Drop", "arrow.up.forward.app"},
        {"ai", "Your AI", "wand.and.stars"},
        {"storage", "Storage", "internaldrive"},
        {"output", "Audio output", "speaker.wave.2"},
        {"permissions", "Permissions", "lock"},
        {"library", "Library", "folder"},
    };
    return sections;
}

std::optional<std::size_t> settingsSectionIndex(std::string_view id) {
    const auto& sections = settingsSections();
    for (std::size_t index = 0; index < sections.size(); ++index) {
        if (sections[index].id == id) {
            return index;
        }
    }
    return std::nullopt;
}

std::string restoredSettingsSection(const nlohmann::json* stored) {
    if (stored && stored->is_string()) {
        const auto& text = stored->get_ref<const std::string&>();
        // An id that is not in the table is treated like an absent value, so the caller gets a
        // section that exists.
        if (settingsSectionIndex(text)) {
            return text;
        }
    }
    return "general";
}

std::string_view sectionAfterArrow(std::size_t start, SectionArrow arrow) {
    const auto& sections = settingsSections();
    // The table is not empty, so this cannot wrap below zero. A start past the end counts as the
    // last section: 42 becomes 9, and one step up gives 8, "permissions".
    const std::size_t last = sections.size() - 1;
    std::size_t next = std::min(start, last);
    if (arrow == SectionArrow::down) {
        next = std::min(next + 1, last);
    } else if (next > 0) {
        next -= 1;
    }
    return sections[next].id;
}

SourceSummary sourceSummary(const std::optional<std::filesystem::path>& root, std::int64_t soundCount) {
    SourceSummary summary;
    if (!root) {
        summary.path = "No source folder selected";
        summary.name = "No library yet";
        summary.count = "Choose a folder of sounds to begin.";
        return summary;
    }
    std::filesystem::path folder = *root;
    // A path written with a closing slash still names its folder.
    if (!folder.has_filename() && folder.has_parent_path() && folder != folder.root_path()) {
        // "/music/Drums/" has an empty last part, and its parent "/music/Drums" gives the name
        // "Drums".
        folder = folder.parent_path();
    }
    summary.path = root->string();
    summary.pathToolTip = summary.path;
    summary.name = folder.filename().string();
    // A root such as "/" has no last part, so the whole path serves as the name.
    if (summary.name.empty()) {
        summary.name = summary.path;
    }
    summary.count = formatCounted(std::max<std::int64_t>(soundCount, 0), "sound", "sounds");
    summary.revealEnabled = true;
    return summary;
}

std::string storageHelpText(const std::filesystem::path& dataFolder, const std::filesystem::path& home) {
    std::string shown = dataFolder.lexically_normal().string();
    const std::string homeText = home.lexically_normal().string();
    std::string_view base = homeText;
    // Normalizing keeps a closing slash, which would spoil the comparison below: "/home/me/"
    // becomes "/home/me".
    while (base.size() > 1 && base.back() == '/') {
        base.remove_suffix(1);
    }
    // The slash after the prefix must be there, or "/home/media" would count as inside "/home/me".
    // A home of "/" shortens nothing.
    if (!base.empty() && base != "/" && shown.size() > base.size() && shown.starts_with(base) &&
        shown[base.size()] == '/') {
        shown = "~" + shown.substr(base.size());
    }
    return "Kept in " + shown +
           ". Your original sounds are never changed. Removed files go to the Trash, so you can put them back. "
           "The preview cache holds edits you listened to and is made again when needed.";
}

} // namespace zav
