#pragma once

#include "platform/Task.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The tools that talk to the person through the AI panel instead of changing the sound: `ask_user`
// waits for an answer to a question, `show_plan` shows the plan and `step` marks one step. They take no
// checkpoint and keep nothing between calls. Main thread only.
namespace zav {

class StudioAIHost;

// Every element of the array under `key` when all of them are strings; empty for anything else.
std::vector<std::string> aiStringsArgument(const nlohmann::json& args, std::string_view key);

// The texts the question tool answers with.
inline constexpr std::string_view kAIAnsweredPrefix = "The person answered: ";
inline constexpr std::string_view kAIStillDeciding =
    "The person is still deciding; the question is still on their screen. Call ask_user again with the "
    "same question to keep waiting, or carry on with your best judgement and say what you chose.";
inline constexpr std::size_t kStudioAIMostQuestionCharacters = 300;
inline constexpr std::size_t kStudioAIMostPlanSteps = 12;

Task<nlohmann::json> aiAskUser(StudioAIHost& host, nlohmann::json arguments);
Task<nlohmann::json> aiShowPlan(StudioAIHost& host, nlohmann::json arguments);
Task<nlohmann::json> aiStep(StudioAIHost& host, nlohmann::json arguments);

} // namespace zav
