#pragma once

#include "platform/Task.h"

#include <optional>
#include <string>
#include <vector>

// The person's side of the AI's question and plan tools: the AI panel puts a question on screen and
// waits for the answer, shows the plan and marks its steps. The tool executor reaches it through the one
// conversation registered for the process; without one, questions end unanswered and plans go nowhere.
// Main thread only.
namespace zav {

class StudioAIConversation {
public:
    virtual ~StudioAIConversation() = default;
    // Shows the question with its choices and resumes the caller exactly once: with the answer, or
    // none when the wait ended, a newer question came or the panel closed.
    virtual Task<std::optional<std::string>> ask(std::string question, std::vector<std::string> choices) = 0;
    // Replaces the plan; every step waits.
    virtual void showPlan(std::vector<std::string> steps) = 0;
    // Marks the step at `index` (from 0); any index outside the plan only shows the note.
    virtual void markStep(long long index, const std::string& status, const std::optional<std::string>& note) = 0;
};

// The registered conversation (none at first). The owner registers it and clears it before it goes.
StudioAIConversation* studioAIConversation();
void setStudioAIConversation(StudioAIConversation* conversation);

} // namespace zav
