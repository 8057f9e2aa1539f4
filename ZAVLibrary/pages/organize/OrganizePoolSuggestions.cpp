/*
 * Runs one search for new pools from start to outcome. findNewPools begins an activity and spawns
 * runPoolSuggestions, which awaits the proposals and hands them to presentPoolSuggestions. That
 * finishes the activity under the same id, asks for confirmation, and only on agreement changes
 * the model and records a second task. The summary lines built on the way serve the activity, the
 * question and the record alike.
 */
#include "pages/organize/OrganizePoolSuggestions.h"

#include "controls/dialogs/NativeAlert.h"
#include "model/NativeLibraryModel.h"
#include "platform/MainQueue.h"
#include "platform/NumberFormat.h"
#include "platform/Uuid.h"
#include "storage/app/NativeActivityCenter.h"

#include <algorithm>
#include <map>
#include <memory>

namespace zav {

namespace {

std::string countedPools(std::size_t count, const char* one, const char* many) {
    return formatCounted(static_cast<std::int64_t>(count), one, many);
}

// Parameters are taken by value because a coroutine keeps them in its own frame; references to the
// caller's locals would dangle once it suspends.
Task<void> runPoolSuggestions(std::weak_ptr<NativeLibraryModel> weakModel, std::string activityID,
                              PoolSuggestionServices services) {
    // The model is held for the whole run once the run starts; a model already gone ends it.
    const std::shared_ptr<NativeLibraryModel> model = weakModel.lock();
    if (!model) {
        co_return;
    }
    std::optional<std::vector<PoolProposal>> proposals;
    if (services.propose) {
        // services lives in this frame, so the function object behind propose, with its captures,
        // outlasts the awaited task.
        proposals = co_await services.propose();
    } else {
        proposals = co_await model->proposeNewPools();
    }
    presentPoolSuggestions(*model, activityID, proposals, services);
}

} // namespace

std::string poolProposalSummary(const PoolProposal& proposal,
                                const std::function<std::string(const std::string& soundID)>& poolOf,
                                const std::function<std::string(const std::string& poolID)>& poolName) {
    // 1. Sounds counted by the pool they are in now.
    std::map<std::string, std::size_t> counts;
    // The map orders its pools by id, which settles the order of ties below.
    for (const std::string& id : proposal.soundIDs) {
        ++counts[poolOf(id)];
    }
    // 2. The two largest groups.
    std::vector<std::pair<std::string, std::size_t>> groups(counts.begin(), counts.end());
    // Stable, so pools with equal counts keep their id order and the text does not vary between
    // runs. With bass 2, drums 5 and misc 2 the line names drums and then bass.
    std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    if (groups.size() > 2) {
        groups.resize(2);
    }
    // 3. Plain digits in the groups.
    std::string joined;
    for (const auto& [pool, count] : groups) {
        if (!joined.empty()) {
            joined += ", ";
        }
        joined += poolName(pool) + " " + std::to_string(count);
    }
    // 4.
    return proposal.name + ": " + countedPools(proposal.soundIDs.size(), "sound", "sounds") + " \u00b7 now in " +
           joined;
}

std::string poolProposalSummary(const PoolProposal& proposal, const NativeLibraryModel& model) {
    // Both lambdas hold the model by reference, which is enough because they are used only before
    // this call returns.
    return poolProposalSummary(
        proposal,
        [&model](const std::string& id) {
            const LibrarySnapshot::Item* item = model.byID().find(id);
            return item != nullptr ? model.poolID(*item) : std::string("misc");
        },
        [&model](const std::string& pool) { return model.poolName(pool); });
}

void presentPoolSuggestions(NativeLibraryModel& model, const std::string& activityID,
                            const std::optional<std::vector<PoolProposal>>& proposals,
                            const PoolSuggestionServices& services) {
    NativeActivityCenter& activity = model.activity();
    // No value and an empty list are different outcomes: the first finishes with false and asks
    // for another try, the second finishes with true. Neither reaches the question.
    if (!proposals) {
        activity.finish(activityID, "Finish analyzing your sounds, then try again", false);
        return;
    }
    if (proposals->empty()) {
        activity.finish(activityID, "No new pools suggested", true);
        return;
    }
    const std::size_t k = proposals->size();
    std::size_t n = 0;
    std::vector<std::string> lines;
    lines.reserve(k);
    for (const PoolProposal& proposal : *proposals) {
        // Adds up the proposals' sizes, so an id listed in two proposals counts twice.
        n += proposal.soundIDs.size();
        lines.push_back(poolProposalSummary(proposal, model));
    }
    // Finished before the question is put, so the activity does not stay open while the alert
    // waits for an answer.
    activity.finish(activityID, "Suggested " + countedPools(k, "pool", "pools"), true, lines);

    std::string informative;
    // One line per proposal; the newline goes before every line but the first, so the blank line
    // added after the loop is the only one.
    for (const std::string& line : lines) {
        if (!informative.empty()) {
            informative += '\n';
        }
        informative += line;
    }
    informative += "\n\n" + countedPools(n, "sound", "sounds") +
                   " move by how they sound. Sounds you placed yourself stay where they are.";
    NativeAlert alert;
    alert.messageText = QString::fromStdString("Create " + countedPools(k, "pool", "pools") + "?");
    alert.informativeText = QString::fromStdString(informative);
    alert.addButton(QString::fromStdString("Create " + countedPools(k, "Pool", "Pools")));
    alert.addButton(QStringLiteral("Cancel"));
    const int response = services.present ? services.present(alert) : presentAlert(alert);
    // Create is added first and so has index 0; keep the order of the addButton calls in step with
    // this test. Any other response leaves the model as it was.
    if (response != alertResponse(0)) {
        return;
    }
    // The record below follows the creation and reuses k, n and lines from the proposals.
    model.createPoolsFromProposals(*proposals);
    activity.recordTask("Created " + countedPools(k, "pool", "pools") + " \u00b7 " +
                            countedPools(n, "sound", "sounds") + " moved",
                        "Auto-organize", true, lines);
}

Job<void> findNewPools(NativeLibraryModel& model, MainQueue& queue, PoolSuggestionServices services) {
    const std::string activityID = "task:" + newUuidText();
    // Begun before the spawn, so the activity exists by the time the run finishes it.
    model.activity().begin(activityID, "Finding new pools\u2026", 0);
    // weak_from_this needs a model owned by a shared_ptr; without one the weak pointer is empty
    // and the run ends at its first check.
    return spawn(queue, runPoolSuggestions(model.weak_from_this(), activityID, std::move(services)));
}

} // namespace zav
