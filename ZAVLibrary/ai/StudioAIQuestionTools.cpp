/*
 * Turns the AI's loosely typed arguments into calls on the panel conversation and gives back a
 * reply the AI can act on. Arguments are read and clipped first, so a refusal comes before the
 * conversation is touched. The conversation is looked up anew in each call and may be absent, in
 * which case nothing is shown or marked. Only the question waits for the person; the plan and step
 * tools hand their data over and reply at once.
 */
#include "ai/StudioAIQuestionTools.h"

#include "ai/StudioAIArguments.h"
#include "ai/StudioAIConversation.h"
#include "ai/StudioAIExecutor.h"
#include "ai/StudioAIFilters.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace zav {

using nlohmann::json;

std::vector<std::string> aiStringsArgument(const json& args, std::string_view key) {
    if (!args.is_object()) {
        return {};
    }
    const auto found = args.find(key);
    // One element that is not a string refuses the whole array: ["a", 1] gives an empty list, not
    // "a" alone. Callers therefore see a malformed list and a missing one as the same thing.
    if (found == args.end() || !found->is_array() ||
        !std::all_of(found->begin(), found->end(), [](const json& element) { return element.is_string(); })) {
        return {};
    }
    std::vector<std::string> texts;
    texts.reserve(found->size());
    for (const json& element : *found) {
        texts.push_back(element.get<std::string>());
    }
    return texts;
}

Task<json> aiAskUser(StudioAIHost& host, json arguments) {
    (void)host;
    const std::string question = aiStringArgument(arguments, "question").value_or("");
    if (question.empty()) {
        co_return studioAIErrorReply("Give the question.");
    }
    std::vector<std::string> choices = clipChoicesForAI(aiStringsArgument(arguments, "choices"));
    // Stays empty when no conversation is open as well as when the wait ends without an answer;
    // both end in the still-deciding reply, which is not an error.
    std::optional<std::string> answer;
    if (StudioAIConversation* conversation = studioAIConversation()) {
        answer = co_await conversation->ask(firstCharacters(question, kStudioAIMostQuestionCharacters),
                                            std::move(choices));
    }
    if (answer) {
        co_return studioAITextReply(std::string(kAIAnsweredPrefix) + *answer);
    }
    co_return studioAITextReply(kAIStillDeciding);
}

Task<json> aiShowPlan(StudioAIHost& host, json arguments) {
    (void)host;
    std::vector<std::string> steps = aiStringsArgument(arguments, "steps");
    // With 15 steps the first 12 are kept and the call still succeeds; the emptiness test after
    // clipping also catches a missing or malformed list.
    if (steps.size() > kStudioAIMostPlanSteps) {
        steps.resize(kStudioAIMostPlanSteps);
    }
    steps = clipPlanStepsForAI(std::move(steps));
    if (steps.empty()) {
        co_return studioAIErrorReply("Give the steps, in order (up to 12).");
    }
    if (StudioAIConversation* conversation = studioAIConversation()) {
        conversation->showPlan(std::move(steps));
    }
    co_return studioAITextReply("The plan is on the person's screen. Mark each step with step as you go.");
}

Task<json> aiStep(StudioAIHost& host, json arguments) {
    (void)host;
    const std::optional<double> number = aiNumberArgument(arguments, "index");
    if (!number) {
        co_return studioAIErrorReply("Give the step's index (from 1).");
    }
    const std::int64_t index = aiIntegerValue(*number);
    // The AI counts from 1; the lowest index stays where it is rather than wrap.
    const std::int64_t position = index == std::numeric_limits<std::int64_t>::min() ? index : index - 1;
    const std::string status = aiStringArgument(arguments, "status").value_or("working");
    // A note that was not given stays distinct from an empty one, so markStep can tell the two
    // apart.
    std::optional<std::string> note;
    if (const auto given = aiStringArgument(arguments, "note")) {
        note = clipStepNote(*given);
    }
    if (StudioAIConversation* conversation = studioAIConversation()) {
        conversation->markStep(position, status, note);
    }
    co_return studioAITextReply("Noted.");
}

} // namespace zav
