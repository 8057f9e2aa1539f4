#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The rules of the project details editor: the texts it shows, the checks it makes on what the user
// typed and how the answers become the project record. Pure functions over values; any thread.
namespace zav {

class NativeProjectStore;

inline constexpr std::size_t kProjectLinkLimit = 20;
inline constexpr std::size_t kProjectLinkAddressLimit = 500;
inline constexpr std::size_t kProjectLinkLabelLimit = 60;
inline constexpr std::size_t kProjectTagLimit = 12;
inline constexpr std::size_t kProjectTagLength = 40;

// The form's text keys, in the order they are handled.
const std::vector<std::string>& projectDetailKeys();

// One colour of the catalogue's "projectColors"; a key the entry lacks stays none.
struct ProjectColour {
    std::optional<std::string> id;
    std::optional<std::string> name;
    std::optional<std::string> hex;
    friend bool operator==(const ProjectColour&, const ProjectColour&) = default;
};
// The catalogue's project colours in order, without the entry whose "id" is "none"; none at all when the
// key is missing or not a list.
std::vector<ProjectColour> projectColours(const nlohmann::json& catalog);

// "label | url" when the label is non-empty text, else the url, else empty.
std::string projectLinkLine(const nlohmann::json& link);
// The address after the last "|" is at most 500 characters, an http or https URL with a host.
bool isValidProjectLink(std::string_view line);
// {"label", "url"} of a line, none when its address is not an http or https URL.
std::optional<nlohmann::json> parseProjectLink(std::string_view line);
// The non-empty lines pass: at most 20, each a valid link.
bool projectLinksAreValid(std::string_view text);
// The tags of a comma-separated text: trimmed of blanks and tabs, 40 characters each, empty and repeated
// (ignoring case) ones dropped, at most 12.
std::vector<std::string> projectTagsFromText(std::string_view text);

// What the editor shows for a record: the texts by form key, the colour item (0 is "None") and the
// status item.
std::map<std::string, std::string> projectDetailTexts(const nlohmann::json& project);
int projectColourIndex(const nlohmann::json& project, const std::vector<ProjectColour>& colours);
int projectStatusIndex(const nlohmann::json& project);

// What the user answered in the dialog.
struct ProjectDetailsAnswer {
    std::map<std::string, std::string> texts; // by form key; a missing key counts as empty
    int colourIndex = 0;                      // 0: "None"; else 1 + the colour's position
    std::optional<int> statusIndex;           // none: nothing selected
    std::optional<std::string> deadline;      // "yyyy-MM-dd", none when the project has none
};

// Writes the answer into `project`: the four texts as typed, tags, links, colour, status and deadline
// (null when off).
void applyProjectDetails(nlohmann::json& project, const ProjectDetailsAnswer& answer,
                         const std::vector<ProjectColour>& colours);

// How saving the details ended.
enum class ProjectDetailsOutcome { saved, emptyName, invalidLinks, projectGone };
// Checks the answer (a name other than blanks, valid links) and applies it to the project `id` of the
// store in one change that stamps "updated", saves and tells the model.
ProjectDetailsOutcome saveProjectDetails(NativeProjectStore& store, const std::string& id,
                                         const ProjectDetailsAnswer& answer,
                                         const std::vector<ProjectColour>& colours);

} // namespace zav
