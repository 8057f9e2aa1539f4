#pragma once

#include <nlohmann/json.hpp>

// The tool catalogue the relay lists for the AI application: for each of the 27 tools its name, the
// description the AI reads (units, ranges and advice live only there) and the JSON Schema of its
// arguments. It informs the AI and checks nothing: the application reads every argument itself.
// Built once on first use (thread-safe) and never changed afterwards.
namespace zav {

// The 27 tool definitions {"name", "description", "inputSchema"}, in their fixed order.
const nlohmann::json& studioMCPTools();

// {"type": "object", "properties": properties, "required": required, "additionalProperties": false}.
nlohmann::json studioMCPObjectSchema(nlohmann::json properties, nlohmann::json required);

// The schema of one note of an instrument layer (pitch, start, length and an optional velocity).
const nlohmann::json& studioMCPNoteSchema();

// The bare string and number schemas.
const nlohmann::json& studioMCPStringSchema();
const nlohmann::json& studioMCPNumberSchema();

} // namespace zav
