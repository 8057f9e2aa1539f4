// The editing half of LibraryPools: moving sounds, creating and deleting pools, suggestions, and copying
// the selected sounds' paths.

#include "model/DesktopHost.h"
#include "model/LibraryContent.h"
#include "model/LibraryModelContext.h"
#include "model/LibraryModelState.h"
#include "model/LibraryPools.h"
#include "model/PoolStateValues.h"
#include "platform/Utf8.h"
#include "platform/Uuid.h"
#include "search/PoolInference.h"

#include <algorithm>
#include <cctype>
#include <chrono>

namespace zav {

namespace values = pool_values;

namespace {

double secondsSince1970(const MainQueue& queue) {
    return std::chrono::duration<double>(queue.date().time_since_epoch()).count();
}

} // namespace

std::string LibraryPools::newCustomPoolID(const nlohmann::json& customPools) {
    const auto taken = [&](const std::string& id) {
        const auto sameID = [&](const nlohmann::json& entry) {
            return entry.is_array() && !entry.empty() && entry[0] == id;
        };
        return std::any_of(customPools.begin(), customPools.end(), sameID) ||
               std::any_of(builtInPools().begin(), builtInPools().end(), sameID);
    };
    for (;;) {
        std::string digits = newUuidText().substr(0, 8);
        std::transform(digits.begin(), digits.end(), digits.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        std::string id = kCustomPrefix + digits;
        if (!taken(id)) {
            return id;
        }
    }
}

void LibraryPools::moveSoundsToPool(const std::set<std::string>& soundIDs, const std::string& poolID) {
    if (soundIDs.empty()) {
        return;
    }
    LibraryModelState& state = model_.stateStore();
    state.registerStateUndo(LibraryModelState::poolPlacementKeys(soundIDs), kMoveSounds);
    for (const auto& id : soundIDs) {
        state.stateValueForDirectWrite(kPlacementPrefix + id) = poolID;
    }
    // A hand placement is read for its own sound alone.
    state.setStateValue("native:changedAt", secondsSince1970(model_.mainQueue()), soundIDs);
    model_.notifyChange();
}

std::optional<std::string> LibraryPools::createCustomPool(const std::string& name) {
    std::string trimmed = trimmedWhitespaceAndNewlines(name);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    LibraryModelState& state = model_.stateStore();
    nlohmann::json pools = values::editableCustomPools(state.value(kCustomPoolsKey));
    std::string id = newCustomPoolID(pools);
    pools.push_back({id, std::move(trimmed)});
    state.setStateValue(kCustomPoolsKey, std::move(pools));
    poolsDidChange();
    return id;
}

std::size_t LibraryPools::poolSoundCount(const std::string& poolID) {
    const auto& items = model_.content().items();
    return static_cast<std::size_t>(std::count_if(
        items.begin(), items.end(), [&](const auto& item) { return this->poolID(item) == poolID; }));
}

void LibraryPools::deletePool(const std::string& poolID) {
    if (poolID == kMiscPool) {
        return;
    }
    const nlohmann::json& list = poolList();
    if (std::none_of(list.begin(), list.end(),
                     [&](const nlohmann::json& entry) { return entry[0] == poolID; })) {
        return;
    }
    std::vector<std::string> pinned;
    for (const auto& item : model_.content().items()) {
        if (this->poolID(item) == poolID) {
            pinned.push_back(item.id);
        }
    }
    LibraryModelState& state = model_.stateStore();
    const bool isCustom =
        std::ranges::any_of(customPools(), [&](const auto& pool) { return pool.first == poolID; });
    const bool hasEdits = state.value(kPoolEditsKey) != nullptr;
    nlohmann::json edits = values::editablePoolEdits(state.value(kPoolEditsKey));
    edits.erase(poolID);
    nlohmann::json& direct = state.stateForDirectWrites();
    for (const auto& id : pinned) {
        direct[kPlacementPrefix + id] = kMiscPool;
    }
    if (hasEdits) {
        direct[kPoolEditsKey] = std::move(edits);
    }
    if (isCustom) {
        nlohmann::json kept = nlohmann::json::array();
        for (auto& entry : values::editableCustomPools(state.value(kCustomPoolsKey))) {
            if (entry[0] != poolID) {
                kept.push_back(std::move(entry));
            }
        }
        state.setStateValue(kCustomPoolsKey, std::move(kept));
    } else {
        std::set<std::string> deleted = values::editableDeletedPools(state.value(kDeletedPoolsKey));
        deleted.insert(poolID);
        state.setStateValue(kDeletedPoolsKey, nlohmann::json(deleted)); // a set: sorted ascending
    }
    if (model_.filter() == "pool:" + poolID) {
        model_.setFilter("all");
    }
    poolsDidChange();
}

void LibraryPools::createPoolsFromProposals(const std::vector<PoolProposal>& proposals) {
    if (proposals.empty()) {
        return;
    }
    LibraryModelState& state = model_.stateStore();
    state.registerStateUndo({kCustomPoolsKey, kPoolEditsKey}, kAutoOrganize);
    nlohmann::json pools = values::editableCustomPools(state.value(kCustomPoolsKey));
    nlohmann::json edits = values::editablePoolEdits(state.value(kPoolEditsKey));
    for (const auto& proposal : proposals) {
        const std::string id = newCustomPoolID(pools);
        pools.push_back({id, proposal.name, proposal.keywords});
        edits[id]["description"] = proposal.description;
    }
    state.setStateValue(kCustomPoolsKey, std::move(pools));
    state.setStateValue(kPoolEditsKey, std::move(edits));
    poolsDidChange();
}

void LibraryPools::copySelectedPaths() {
    const auto folder = model_.libraryFolder();
    if (!folder) {
        return;
    }
    std::string text;
    for (const auto& item : model_.selectedItems()) {
        if (!text.empty()) {
            text += '\n';
        }
        text += (*folder / item.rel).string();
    }
    desktop_.setPasteboardText(text);
}

// ---- Suggestions ----------------------------------------------------------------------------------------

Task<std::optional<std::vector<PoolProposal>>> LibraryPools::proposeNewPools() {
    return runProposal(model_.weakContext(), this);
}

Task<std::optional<std::vector<PoolProposal>>>
LibraryPools::runProposal(std::weak_ptr<LibraryModelContext> weakModel, LibraryPools* pools) {
    std::vector<const SoundCategory*> kept;
    std::vector<std::string> prompts;
    std::size_t existing = 0;
    PromptScorer scorer;
    {
        const auto model = weakModel.lock();
        if (!model || model->isShuttingDown()) {
            co_return std::nullopt;
        }
        std::vector<std::string> ids;
        for (const auto& entry : pools->poolList()) {
            if (entry[0].is_string() && entry[0] != kMiscPool) {
                ids.push_back(entry[0].get<std::string>());
            }
        }
        std::vector<std::string> names;
        for (const auto& id : ids) {
            names.push_back(pools->poolName(id));
        }
        kept = keptSoundCategories(takenPoolWords(names, pools->poolKeywords()));
        for (const auto& id : ids) {
            prompts.push_back(pools->poolAffinityText(id));
        }
        existing = prompts.size();
        for (const SoundCategory* category : kept) {
            prompts.push_back(category->description);
        }
        scorer = pools->scorer_;
    }

    const std::stop_token stop = co_await currentStopToken();
    PromptScores scores;
    bool cancelled = false;
    try {
        scores = co_await scorer(std::move(prompts));
    } catch (const CancellationError&) {
        cancelled = stop.stop_requested();
    } catch (const std::exception&) {
        // Without audio scores the run goes on from keywords alone.
    }
    if (cancelled) {
        throw CancellationError();
    }

    const auto model = weakModel.lock();
    if (!model || model->isShuttingDown()) {
        co_return std::nullopt;
    }
    const LibraryModelState& state = model->stateStore();
    const auto& inference = pools->placementCatalog().inferencePools;
    std::map<std::size_t, std::vector<std::string>> gathered;
    for (const auto& item : model->content().items()) {
        if (state.value(kPlacementPrefix + item.id) != nullptr) {
            continue; // placed by hand
        }
        const auto suggestions = inferPoolsForSound(item, inference);
        const int top = suggestions.empty() ? 0 : suggestions.front().score;
        const auto found = scores.find(item.id);
        const std::vector<float>* soundScores = found == scores.end() ? nullptr : &found->second;
        if (const auto category =
                suggestedCategory(top, poolInferenceWords(item), kept, soundScores, existing)) {
            gathered[*category].push_back(item.id);
        }
    }
    if (gathered.empty() && scores.empty()) {
        co_return std::nullopt; // nothing to go on
    }
    co_return poolProposals(kept, gathered);
}

} // namespace zav
