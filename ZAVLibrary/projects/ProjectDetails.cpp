/*
 * Converts a project's details between the JSON record and the texts and indexes of an edit form,
 * in both directions. `projectDetailTexts` and the two index functions fill the form;
 * `saveProjectDetails` checks the answer and passes `applyProjectDetails` to the store as the
 * edit. Tags travel as one comma-separated text, links as one line each in the form "label |
 * address". The colour list must be the same when filling and when saving, because the answer
 * holds just a position in it. Limits on tags and links are applied while parsing, so stored lists
 * stay within them.
 */
#include "projects/ProjectDetails.h"

#include "model/ProjectServices.h"
#include "platform/TextCase.h"
#include "platform/Utf8.h"
#include "projects/ProjectOverview.h"
#include "projects/ProjectsDocument.h"

#include <algorithm>
#include <unordered_set>

namespace zav {

namespace {

// Strips spaces and tabs but not line breaks.
std::string_view detailsTrimmedBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    // A last non-blank must exist, since a first one was found. For "  ab " first is 2 and last is
    // 3, giving length 2.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The pieces of `text` between line breaks (LF, CR LF or CR).
std::vector<std::string_view> detailsLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    // Empty text gives one empty line, and a final line break gives an empty last line; callers
    // have to skip those.
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        lines.push_back(text.substr(start, end - start));
        // Steps over CR LF as one break: in "a\r\nb" the end moves from 1 to 2 and the next line
        // starts at 3, with no empty line between.
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') {
            ++end;
        }
        start = end + 1;
    }
    return lines;
}

// The address of a link line: the piece after the last "|", trimmed.
std::string linkAddress(std::string_view line) {
    // Searching from the end lets a label contain "|" itself. Without a bar the whole line is the
    // address.
    const std::size_t bar = line.rfind('|');
    return trimmedWhitespaceAndNewlines(bar == std::string_view::npos ? line : line.substr(bar + 1));
}

bool isWebScheme(const std::optional<std::pair<std::string, std::string>>& parts) {
    return parts && (parts->first == "http" || parts->first == "https");
}

// A key the form did not send reads as empty text, so saving clears that field.
std::string textAt(const std::map<std::string, std::string>& texts, const std::string& key) {
    const auto found = texts.find(key);
    return found == texts.end() ? std::string() : found->second;
}

} // namespace

const std::vector<std::string>& projectDetailKeys() {
    static const std::vector<std::string> keys = {"name", "description", "author", "notes", "tags", "urls"};
    return keys;
}

std::vector<ProjectColour> projectColours(const nlohmann::json& catalog) {
    std::vector<ProjectColour> colours;
    if (!catalog.is_object()) {
        return colours;
    }
    const auto list = catalog.find("projectColors");
    if (list == catalog.end() || !list->is_array()) {
        return colours;
    }
    for (const nlohmann::json& entry : *list) {
        if (!entry.is_object()) {
            continue;
        }
        ProjectColour colour;
        const auto text = [&entry](const char* key) -> std::optional<std::string> {
            const std::string* value = jsonText(entry, key);
            return value ? std::optional<std::string>(*value) : std::nullopt;
        };
        colour.id = text("id");
        // "No colour" is position 0 of the choice, not an entry, so the catalog's own "none" must
        // stay out of the list. An entry without an id is kept.
        if (colour.id == "none") {
            continue;
        }
        colour.name = text("name");
        colour.hex = text("hex");
        colours.push_back(std::move(colour));
    }
    return colours;
}

std::string projectLinkLine(const nlohmann::json& link) {
    const std::string* label = jsonText(link, "label");
    const std::string* url = jsonText(link, "url");
    // The address follows the bar even when it is absent, so a labelled link without "url" becomes
    // "Label | ".
    if (label && !label->empty()) {
        return *label + " | " + (url ? *url : std::string());
    }
    return url ? *url : std::string();
}

bool isValidProjectLink(std::string_view line) {
    const std::string address = linkAddress(line);
    // The sizes differ exactly when the limit cut something off, which spares a separate character
    // count.
    if (firstCharacters(address, kProjectLinkAddressLimit).size() != address.size()) {
        return false; // more than 500 characters
    }
    const auto parts = urlSchemeAndHost(address);
    return isWebScheme(parts) && !parts->second.empty();
}

// More lenient than `isValidProjectLink`: the host may be empty, and a long address is cut rather
// than refused. `saveProjectDetails` therefore runs the strict check on the whole text first.
std::optional<nlohmann::json> parseProjectLink(std::string_view line) {
    const std::string address = linkAddress(line);
    if (!isWebScheme(urlSchemeAndHost(address))) {
        return std::nullopt;
    }
    const std::size_t bar = line.rfind('|');
    const std::string label = bar == std::string_view::npos
                                  ? std::string()
                                  : firstCharacters(detailsTrimmedBlanks(line.substr(0, bar)), kProjectLinkLabelLimit);
    return nlohmann::json{{"label", label}, {"url", firstCharacters(address, kProjectLinkAddressLimit)}};
}

bool projectLinksAreValid(std::string_view text) {
    std::size_t count = 0;
    for (const std::string_view line : detailsLines(text)) {
        const std::string trimmed = trimmedWhitespaceAndNewlines(line);
        if (trimmed.empty()) {
            continue;
        }
        // Blank lines were skipped before this count, so they do not use up the limit. Exactly
        // `kProjectLinkLimit` links pass; one more makes the whole text invalid.
        if (++count > kProjectLinkLimit || !isValidProjectLink(trimmed)) {
            return false;
        }
    }
    return true;
}

std::vector<std::string> projectTagsFromText(std::string_view text) {
    std::vector<std::string> tags;
    std::unordered_set<std::string> seen;
    std::size_t start = 0;
    // The limit counts tags kept, not pieces read, so empty and repeated pieces cost nothing.
    while (start <= text.size() && tags.size() < kProjectTagLimit) {
        std::size_t end = text.find(',', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string tag = firstCharacters(detailsTrimmedBlanks(text.substr(start, end - start)), kProjectTagLength);
        // Compared without regard to case, with the first spelling kept: "Rain, rain, Wind" gives
        // "Rain" and "Wind". Tags were cut to length beforehand, so two long ones with the same
        // beginning merge into one.
        if (!tag.empty() && seen.insert(unicodeLowercased(tag)).second) {
            tags.push_back(tag);
        }
        start = end + 1;
    }
    return tags;
}

std::map<std::string, std::string> projectDetailTexts(const nlohmann::json& project) {
    std::map<std::string, std::string> texts;
    for (const std::string& key : projectDetailKeys()) {
        const std::string* value = jsonText(project, key);
        // "tags" and "urls" pass through here too, but their entries are replaced below with text
        // built from the arrays.
        texts[key] = value ? *value : std::string();
    }
    std::string tags;
    if (const auto list = project.is_object() ? project.find("tags") : project.end();
        project.is_object() && list != project.end() && list->is_array() &&
        std::all_of(list->begin(), list->end(), [](const nlohmann::json& tag) { return tag.is_string(); })) {
        for (const nlohmann::json& tag : *list) {
            tags += (tags.empty() ? "" : ", ") + tag.get<std::string>();
        }
    }
    texts["tags"] = tags;
    std::string urls;
    // A flag rather than a test for empty `urls`: a first link without label and address gives an
    // empty line, and the next one still needs its break.
    bool first = true;
    for (const nlohmann::json& link : projectLinks(project)) {
        urls += (first ? "" : "\n") + projectLinkLine(link);
        first = false;
    }
    texts["urls"] = urls;
    return texts;
}

// The answer is a position in the form's choice, where 0 means no match and entry n of the list is
// n + 1: a match with the second colour returns 2. `applyProjectDetails` subtracts the 1 again.
int projectColourIndex(const nlohmann::json& project, const std::vector<ProjectColour>& colours) {
    const std::string* stored = jsonText(project, "color");
    const std::string wanted = unicodeLowercased(stored ? *stored : std::string());
    for (std::size_t index = 0; index < colours.size(); ++index) {
        if (unicodeLowercased(colours[index].hex.value_or("")) == wanted) {
            return static_cast<int>(index) + 1;
        }
    }
    return 0;
}

int projectStatusIndex(const nlohmann::json& project) {
    const std::string status = projectStatus(project);
    const auto& statuses = projectStatuses();
    for (std::size_t index = 0; index < statuses.size(); ++index) {
        if (statuses[index].first == status) {
            return static_cast<int>(index);
        }
    }
    // An unlisted status selects the first choice.
    return 0;
}

void applyProjectDetails(nlohmann::json& project, const ProjectDetailsAnswer& answer,
                         const std::vector<ProjectColour>& colours) {
    // Keys not assigned in this function, such as the cues, stay as they are in the record.
    for (const char* key : {"name", "description", "author", "notes"}) {
        project[key] = textAt(answer.texts, key);
    }
    project["tags"] = projectTagsFromText(textAt(answer.texts, "tags"));
    nlohmann::json links = nlohmann::json::array();
    // Kept in a variable because `detailsLines` returns views into it; they would dangle if the
    // text were a temporary.
    const std::string urls = textAt(answer.texts, "urls");
    for (const std::string_view line : detailsLines(urls)) {
        if (links.size() >= kProjectLinkLimit) {
            break;
        }
        // A line that does not parse, such as a blank one, is skipped without counting towards the
        // limit.
        if (auto link = parseProjectLink(line)) {
            links.push_back(std::move(*link));
        }
    }
    project["urls"] = std::move(links);
    // The lower bound is tested before the cast, since a negative index would become a huge
    // unsigned number. With three colours, 1 to 3 pick one and anything else stores empty text.
    const bool hasColour = answer.colourIndex >= 1 && std::size_t(answer.colourIndex) <= colours.size();
    project["color"] = hasColour ? colours[std::size_t(answer.colourIndex - 1)].hex.value_or("") : std::string();
    // An absent or out-of-range index leaves the stored status untouched. The fixed bound relies
    // on `projectStatuses` having at least four entries.
    if (answer.statusIndex && *answer.statusIndex >= 0 && *answer.statusIndex <= 3) {
        project["status"] = projectStatuses()[std::size_t(*answer.statusIndex)].first;
    }
    // A removed deadline is stored as null, so the key stays in the record.
    project["deadline"] = answer.deadline ? nlohmann::json(*answer.deadline) : nlohmann::json(nullptr);
}

ProjectDetailsOutcome saveProjectDetails(NativeProjectStore& store, const std::string& id,
                                         const ProjectDetailsAnswer& answer,
                                         const std::vector<ProjectColour>& colours) {
    // All checks come before the update, so a refused answer changes nothing. Trimming serves just
    // this test; the name is stored as typed, surrounding blanks included.
    if (trimmedWhitespaceAndNewlines(textAt(answer.texts, "name")).empty()) {
        return ProjectDetailsOutcome::emptyName;
    }
    if (!projectLinksAreValid(textAt(answer.texts, "urls"))) {
        return ProjectDetailsOutcome::invalidLinks;
    }
    if (!store.project(id)) {
        return ProjectDetailsOutcome::projectGone;
    }
    // The edit captures the answer and colours by reference, so it must run before this function
    // returns.
    store.updateProject(id, std::nullopt,
                        [&](nlohmann::json& project) { applyProjectDetails(project, answer, colours); });
    return ProjectDetailsOutcome::saved;
}

} // namespace zav
