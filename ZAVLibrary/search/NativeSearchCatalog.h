#pragma once

#include "search/SearchWordSet.h"

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace zav {

// The pool part of search: which pools inference may choose, each pool's keywords and its name.
// The library model builds it from its effective pool list and keeps it as a cache.
struct NativeSearchCatalog {
    using InferencePool = std::pair<std::string, std::vector<std::string>>; // pool id, keywords

    std::vector<InferencePool> inferencePools;     // in catalogue order
    std::map<std::string, SearchWordSet> keywords; // pool id -> words never made automatic tags
    std::map<std::string, std::string> names;      // pool id -> display name

    // The catalogue of a JSON pool list ([id, name, keywords, ...] per pool, as the catalogue file
    // and the library model's pool list hold them). Inference takes every well-formed entry except the
    // last entry of the list (the catch-all pool "misc" by convention); an entry without a text id,
    // or without a text name for `names`, or without a list of texts for its keywords, is skipped
    // where that element is needed.
    static NativeSearchCatalog fromPoolList(const nlohmann::json& pools);

    bool operator==(const NativeSearchCatalog&) const = default;
};

} // namespace zav
