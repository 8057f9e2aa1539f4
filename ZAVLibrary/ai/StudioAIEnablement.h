#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

// Whether the person allows AI in Studio and how it is guided, as the library model's state holds them,
// and the two texts an AI application needs to start the relay.
namespace zav {

inline constexpr std::string_view kStudioAIEnabledKey = "native:studio-ai-enabled";
inline constexpr std::string_view kStudioAIModeKey = "native:studio-ai-mode";

// The boolean under kStudioAIEnabledKey; false when missing or not a boolean. `state`: the library
// model's state dictionary.
bool isStudioAIEnabled(const nlohmann::json& state);

// The mode text to write to the mode file: the stored string as it is, "guided" when the entry is
// missing or not a string.
std::string storedStudioAIMode(const nlohmann::json& state);
// Whether the stored mode is exactly "free" (the Allow sheet then shows Free as chosen).
bool isStudioAIFreeChosen(const nlohmann::json& state);

// The path of the running executable (/proc/self/exe); "" when the system does not tell.
std::string studioAIExecutablePath();

// "'<path>' --mcp", each apostrophe of the path written as '\''.
std::string studioAICommandLine(std::string_view executablePath);

// The JSON setup text: eight lines naming the server "zav-vorlek" with the path as its command and
// "--mcp" as its one argument. In the path each backslash is doubled, each double quote escaped, and
// each control character written as \u00XX (so the text stays JSON); nothing else changes.
std::string studioAISetupText(std::string_view executablePath);

} // namespace zav
