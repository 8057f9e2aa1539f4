/*
 * Checks a stored list of sources, turns the built-in and user lists into rows, and makes or
 * removes user records. repoSourceList() comes first for stored data: the row and removal
 * functions read fields as text and rely on the shape it checks.
 */
#include "pages/repos/ReposSourceLinks.h"

#include "platform/NumberFormat.h"
#include "repository/FreesoundQuery.h"

namespace zav {
namespace {

std::string repoSourceText(const nlohmann::json& record, const char* key) {
    const auto found = record.find(key);
    // get() throws for a value that is not text; a missing key gives an empty text.
    return found != record.end() ? found->get<std::string>() : std::string();
}

std::optional<nlohmann::json> repoSourceID(const nlohmann::json& record) {
    const auto found = record.find("id");
    return found != record.end() ? std::optional(*found) : std::nullopt;
}

} // namespace

nlohmann::json repoSourceList(const nlohmann::json* value) {
    if (value == nullptr || !value->is_array()) {
        return nlohmann::json::array();
    }
    for (const nlohmann::json& record : *value) {
        if (!record.is_object()) {
            // One bad record empties the whole result instead of being left out alone.
            return nlohmann::json::array();
        }
        for (const auto& [key, field] : record.items()) {
            if (!field.is_string()) {
                (void)key;
                return nlohmann::json::array();
            }
        }
    }
    return *value;
}

std::vector<RepoSourceRow> repoSourceRows(const nlohmann::json& builtIn, const nlohmann::json& user) {
    std::vector<RepoSourceRow> rows;
    for (const nlohmann::json& entry : builtIn) {
        // Counts rows made, not entries read, so skipped entries use up none of the limit. With
        // 500 built-in rows the user's links are not reached.
        if (rows.size() == kMostSourceRows) {
            return rows;
        }
        // Only web links open from a row: a site of another scheme (javascript:, file:) is not shown.
        const std::optional<std::string> site = webLink(repoSourceText(entry, "site"));
        if (!site) {
            continue;
        }
        const std::string name = repoSourceText(entry, "name");
        rows.push_back({name.empty() ? "Source" : name, *site, "globe", repoSourceText(entry, "license"), std::nullopt});
    }
    for (const nlohmann::json& record : user) {
        if (rows.size() == kMostSourceRows) {
            break;
        }
        const std::optional<std::string> url = webLink(repoSourceText(record, "url"));
        if (!url) {
            continue;
        }
        const std::string name = repoSourceText(record, "name");
        // The whole record travels with the row, so withoutRepository() can later find it by its
        // "id".
        rows.push_back({name.empty() ? "Repository" : name, *url, "link", std::string(), record});
    }
    return rows;
}

std::string repoSourceCountText(std::size_t count) {
    return formatCounted(static_cast<std::int64_t>(count), "source", "sources");
}

std::optional<nlohmann::json> newRepositoryRecord(std::string_view name, std::string_view url, std::string id) {
    if (name.empty() || !(url.starts_with("http:") || url.starts_with("https:")) || !webLink(url)) {
        return std::nullopt;
    }
    return nlohmann::json{{"id", std::move(id)}, {"name", std::string(name)}, {"url", std::string(url)}};
}

nlohmann::json withoutRepository(const nlohmann::json& list, const nlohmann::json& record) {
    const std::optional<nlohmann::json> removed = repoSourceID(record);
    nlohmann::json kept = nlohmann::json::array();
    for (const nlohmann::json& each : list) {
        // Compares optionals: removing "b" from records "a", "b", "b" leaves "a", as duplicates go
        // together.
        if (repoSourceID(each) != removed) {
            kept.push_back(each);
        }
    }
    return kept;
}

} // namespace zav
