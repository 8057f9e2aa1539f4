#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The rules of the settings page that need no widget: its ten sections, moving between them with the
// arrow keys, the texts of the source-folder summary in the Library section and the Storage section's help.
namespace zav {

struct SettingsSection {
    std::string_view id;
    std::string_view title;
    std::string_view symbol;
};

// The sections in the order of the sidebar.
const std::vector<SettingsSection>& settingsSections();

// Where `id` stands in the section table; none for any other text.
std::optional<std::size_t> settingsSectionIndex(std::string_view id);

// The state key of the section shown last.
inline constexpr const char* kSettingsSectionKey = "native:settings-section";

// The section to open with: the stored value when it is a text naming a section, else "general"
// (`stored` is null when the key is absent).
std::string restoredSettingsSection(const nlohmann::json* stored);

enum class SectionArrow { up, down };

// The section one step up or down from the one at `start`, kept within the first and the last (no
// wrapping around).
std::string_view sectionAfterArrow(std::size_t start, SectionArrow arrow);

// What the Library section's source-folder summary shows.
struct SourceSummary {
    std::string path;
    std::optional<std::string> pathToolTip;
    std::string name;
    std::string count;
    bool revealEnabled = false;
};

// The summary for the library's source folder (none when no folder was chosen) holding `soundCount`
// sounds: the path, the folder's name and "1 sound" / "1,234 sounds" in the user's grouping.
SourceSummary sourceSummary(const std::optional<std::filesystem::path>& root, std::int64_t soundCount);

// The Storage section's help, naming the folder the program's own files are in: "Kept in ~/.local/share/
// ZAV Library. …", the folder written from "~" when it lies inside `home`.
std::string storageHelpText(const std::filesystem::path& dataFolder, const std::filesystem::path& home);

} // namespace zav
