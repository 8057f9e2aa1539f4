/*
 * Converts a marker to and from JSON, with its kind stored as text. Reading is strict: name, note
 * and kind are all required, and an unknown kind throws.
 */
#include "composition/model/StudioMarker.h"

#include "composition/model/StudioCoding.h"

namespace zav {

std::string_view rawValue(StudioMarker::Kind kind) {
    // Without a default case, compilers can warn about an unhandled kind.
    switch (kind) {
    case StudioMarker::Kind::person:
        return "person";
    case StudioMarker::Kind::ai:
        return "ai";
    case StudioMarker::Kind::cut:
        return "cut";
    }
    return "person";
}

std::optional<StudioMarker::Kind> StudioMarker::kindFromRawValue(std::string_view text) {
    // Compares against rawValue, so spellings live in one place. A new kind must join this list
    // too, or it could be written but not read back.
    for (const auto kind : {Kind::person, Kind::ai, Kind::cut}) {
        if (rawValue(kind) == text) {
            return kind;
        }
    }
    return std::nullopt;
}

nlohmann::ordered_json StudioMarker::toJson() const {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["name"] = name;
    object["note"] = note;
    object["kind"] = rawValue(kind);
    return object;
}

StudioMarker StudioMarker::fromJson(const nlohmann::json& value) {
    using namespace studio_json;
    requireObject(value);
    StudioMarker marker;
    marker.name = requireString(value, "name");
    marker.note = requireString(value, "note");
    const auto kind = kindFromRawValue(requireString(value, "kind"));
    if (!kind) {
        throw StudioDecodeError("not a marker kind", "kind");
    }
    marker.kind = *kind;
    return marker;
}

} // namespace zav
