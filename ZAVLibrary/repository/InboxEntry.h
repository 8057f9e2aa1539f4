#pragma once

#include "storage/files/Provenance.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace zav {

// What one download saved, for the downloads list. A pure value.
struct InboxEntry {
    std::string file; // the saved name with its extension, inside the destination folder
    std::string name; // the saved name without its extension
    std::string url;  // the link exactly as the caller passed it
    std::int64_t sizeKb = 0;
    std::optional<Provenance> provenance; // the record written to the sidecar

    // Keys "file", "name", "url", "sizeKb", "provenance" in that order; "provenance" left out when none.
    nlohmann::ordered_json toJSON() const {
        nlohmann::ordered_json value;
        value["file"] = file;
        value["name"] = name;
        value["url"] = url;
        value["sizeKb"] = sizeKb;
        if (provenance) {
            value["provenance"] = provenance->toJSON();
        }
        return value;
    }

    friend bool operator==(const InboxEntry&, const InboxEntry&) = default;
};

} // namespace zav
