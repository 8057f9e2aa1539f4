#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace zav {

// The note attached to a marker of a Studio mix.
struct StudioMarker {
    enum class Kind {
        person, // a note the person wrote
        ai,     // a note of the AI assistant
        cut,    // a cut of the reference video
    };

    std::string name;
    std::string note;
    Kind kind = Kind::person;

    friend bool operator==(const StudioMarker&, const StudioMarker&) = default;

    // "name", "note" and "kind", always.
    nlohmann::ordered_json toJson() const;

    // All three are required; an unknown kind throws StudioDecodeError.
    static StudioMarker fromJson(const nlohmann::json& value);

    static std::optional<Kind> kindFromRawValue(std::string_view text);
};

std::string_view rawValue(StudioMarker::Kind kind);

} // namespace zav
