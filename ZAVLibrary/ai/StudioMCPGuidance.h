#pragma once

#include <nlohmann/json.hpp>
#include <span>
#include <string_view>

// What the relay tells the AI application besides the tools: the instructions of the handshake (guided
// or free mode), the one prompt and its text, and the playbook resources. Compiled in; the texts name
// the tools and their arguments, so a change to the tool catalogue goes with a change here.
namespace zav {

// The instructions in guided mode.
std::string_view studioMCPGuidedInstructions();

// The instructions in free mode: one plain line.
std::string_view studioMCPFreeInstructions();

// The prompt list of `prompts/list` in guided mode: the one prompt "sound-designer".
const nlohmann::json& studioMCPPrompts();

// The text of the prompt's one message for `brief`: the guided instructions, an empty line,
// "Brief: " and the brief; an empty brief stands for the default brief.
std::string studioMCPPromptText(std::string_view brief);

inline constexpr std::string_view kStudioMCPDefaultBrief =
    "Ask me what this sound is for, then compose it in Studio.";
inline constexpr std::string_view kStudioMCPPromptDescription = "Sound designer";

// One playbook resource, served as text/plain.
struct StudioMCPPlaybookEntry {
    std::string_view uri;
    std::string_view name;
    std::string_view description;
    std::string_view text;
};

// The five playbook resources, in the order `resources/list` gives them.
std::span<const StudioMCPPlaybookEntry> studioMCPPlaybook();

} // namespace zav
