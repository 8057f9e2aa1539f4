#pragma once

#include "storage/library/LibrarySnapshot.h"

#include <optional>
#include <string>
#include <vector>

namespace zav {

class NativeLibraryModel;

// What adding sounds to a chosen project asks the user. Main thread only.
class AddToProjectPrompts {
public:
    virtual ~AddToProjectPrompts() = default;
    // Asks `message` with the pop-up of `choices`; the index chosen after "Add", none after anything else.
    virtual std::optional<int> chooseProject(const std::string& message,
                                             const std::vector<std::string>& choices) = 0;
    // Asks the name of a new project ("New project"); none when cancelled. The answer is trimmed.
    virtual std::optional<std::string> askProjectName() = 0;
};

inline constexpr const char* kNewProjectChoice = "New project…";

// "Add 3 sounds to a project" (the count in the user's decimal style, "sound" for one).
std::string addToProjectMessage(std::size_t count);

// Asks which project gets `items` (every project by name in stored order, then "New project…") and
// adds them as cues (the store skips sounds it already holds); "New project…" creates the project first
// once a non-empty name comes back. Returns how many cues were added. Main thread only.
int promptAddToProject(NativeLibraryModel& model, const std::vector<LibrarySnapshot::Item>& items,
                       AddToProjectPrompts& prompts);

// The prompts on the application's alert, pop-up and text prompt.
class NativeAddToProjectPrompts final : public AddToProjectPrompts {
public:
    std::optional<int> chooseProject(const std::string& message,
                                     const std::vector<std::string>& choices) override;
    std::optional<std::string> askProjectName() override;
};

} // namespace zav
