/*
 * Reads a JSON list of pools, each an array of id, name and keywords, into the lookups of a
 * catalogue. Malformed entries are skipped or used in part, so one bad entry does not spoil the
 * rest.
 */
#include "search/NativeSearchCatalog.h"

#include <optional>

namespace zav {
namespace {

using nlohmann::json;

std::optional<std::vector<std::string>> keywordList(const json& entry) {
    if (entry.size() < 3 || !entry[2].is_array()) {
        return std::nullopt;
    }
    std::vector<std::string> keywords;
    keywords.reserve(entry[2].size());
    for (const json& keyword : entry[2]) {
        // One keyword that is not a string rejects the whole list; the pool then keeps its name
        // but has no keywords.
        if (!keyword.is_string()) {
            return std::nullopt;
        }
        keywords.push_back(keyword.get<std::string>());
    }
    return keywords;
}

} // namespace

NativeSearchCatalog NativeSearchCatalog::fromPoolList(const json& pools) {
    NativeSearchCatalog catalog;
    if (!pools.is_array()) {
        return catalog;
    }
    for (std::size_t position = 0; position < pools.size(); ++position) {
        const json& entry = pools[position];
        if (!entry.is_array() || entry.empty() || !entry[0].is_string()) {
            continue;
        }
        const std::string id = entry[0].get<std::string>();
        if (entry.size() >= 2 && entry[1].is_string()) {
            catalog.names.emplace(id, entry[1].get<std::string>());
        }
        std::optional<std::vector<std::string>> keywords = keywordList(entry);
        if (!keywords) {
            continue;
        }
        catalog.keywords.emplace(id, SearchWordSet(keywords->begin(), keywords->end()));
        // The last position in the list is left out of the inference pools, counted over the raw
        // list with its skipped entries. The keywords are moved here, after the set above has
        // copied them.
        if (position + 1 < pools.size()) {
            catalog.inferencePools.emplace_back(id, std::move(*keywords));
        }
    }
    return catalog;
}

} // namespace zav
