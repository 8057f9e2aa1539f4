#pragma once

#include "model/PoolSuggestions.h"
#include "platform/Task.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// "Auto-organize": asks the library model for new pools that would group the sounds by how they sound,
// shows the proposals in one confirmation and creates all of them when the person agrees. The run is an
// activity of the model's activity center; its outcome ends in a toast. Main thread only.
namespace zav {

class NativeAlert;
class NativeLibraryModel;
class MainQueue;

// What a run asks of its surroundings; each unset member is the model's or the application's own.
struct PoolSuggestionServices {
    std::function<Task<std::optional<std::vector<PoolProposal>>>()> propose;
    std::function<int(const NativeAlert&)> present;
};

// One proposal as a line: its name, ": ", its sound count in the locale's style with "sound"/"sounds",
// " · now in " and the (at most two) pools holding most of its sounds now, each with its count in plain
// digits. `poolOf` answers a sound id's pool ("misc" for an id the library does not hold).
std::string poolProposalSummary(const PoolProposal& proposal,
                                const std::function<std::string(const std::string& soundID)>& poolOf,
                                const std::function<std::string(const std::string& poolID)>& poolName);
std::string poolProposalSummary(const PoolProposal& proposal, const NativeLibraryModel& model);

// The run's outcome: the activity's finish, then (with proposals) the question and the creation.
void presentPoolSuggestions(NativeLibraryModel& model, const std::string& activityID,
                            const std::optional<std::vector<PoolProposal>>& proposals,
                            const PoolSuggestionServices& services);

// Starts a run under a new "task:" activity and returns at once; the run holds the model weakly.
Job<void> findNewPools(NativeLibraryModel& model, MainQueue& queue, PoolSuggestionServices services = {});

} // namespace zav
