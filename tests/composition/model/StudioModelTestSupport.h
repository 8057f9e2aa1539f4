#pragma once

#include "composition/model/StudioKind.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Helpers shared by the Studio model tests.
namespace zav::studio_model_test {

// The keys of a JSON object in their written order.
inline std::vector<std::string> keysOf(const nlohmann::ordered_json& object) {
    std::vector<std::string> keys;
    for (const auto& item : object.items()) {
        keys.push_back(item.key());
    }
    return keys;
}

// The entry with this id; throws when there is none.
inline const StudioKind& entryOf(const std::vector<StudioKind>& entries, std::string_view id) {
    const auto found =
        std::find_if(entries.begin(), entries.end(), [&](const StudioKind& entry) { return entry.id == id; });
    if (found == entries.end()) {
        throw std::runtime_error("no entry " + std::string(id));
    }
    return *found;
}

} // namespace zav::studio_model_test
