#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The rows of the repository page's sources list: the catalogue's built-in sound sources, then the
// user's own repository links kept in the state under `zavlib:myrepos`, and the rules for adding and
// removing such links. Plain values.
namespace zav {

inline constexpr const char* kRepositoryLinksKey = "zavlib:myrepos";

// One row: a source that opens its website.
struct RepoSourceRow {
    std::string name;
    std::string url;    // an http or https link
    std::string symbol; // "globe" for a built-in source, "link" for the user's own
    std::string license; // built-in sources: the text shown at the row's end
    std::optional<nlohmann::json> record; // the user's own links: the stored record, for its remove button

    friend bool operator==(const RepoSourceRow&, const RepoSourceRow&) = default;
};

// A list as stored: an array of objects whose values are all text. Anything else — another shape, or a
// single value that is not text — is an empty list.
nlohmann::json repoSourceList(const nlohmann::json* value);

// The most rows the list shows: each row is a handful of widgets, and a state holding thousands of links
// would hold the window for seconds while they are made. Links past it stay stored.
inline constexpr std::size_t kMostSourceRows = 500;

// The rows shown for the two lists, in order: built-in entries with a "site" that is an http or https
// link (named "Source" without a name), then the user's records with such a "url" (named "Repository"
// without one), at most `kMostSourceRows`. Others are skipped and stay stored.
std::vector<RepoSourceRow> repoSourceRows(const nlohmann::json& builtIn, const nlohmann::json& user);

// "<n> source" or "<n> sources", n in the locale's decimal style.
std::string repoSourceCountText(std::size_t count);

// The record made from the answers of "Repository name" and "Repository URL" (both already trimmed),
// under `id`: none for an empty name or a link that does not parse or whose scheme, as typed, is not
// exactly "http" or "https".
std::optional<nlohmann::json> newRepositoryRecord(std::string_view name, std::string_view url, std::string id);

// `list` without the records whose "id" equals `record`'s; records without an "id" count as equal to
// each other.
nlohmann::json withoutRepository(const nlohmann::json& list, const nlohmann::json& record);

} // namespace zav
