/*
 * Fills the state dictionary from earlier sources and, for start over, reduces it to what is kept.
 * The import is a coroutine: it awaits a text of settings while holding the model only weakly,
 * then merges that text and the overrides into keys that are still absent. Older projects pass
 * from the state to the project store only while that store has no stored document. Start over
 * runs in a fixed order of flush, backup, state file and memory, so a failure on the way leaves
 * the dictionary in memory as it was.
 */
#include "model/LibraryMigration.h"

#include "model/LibraryModelContext.h"
#include "model/LibraryModelState.h"
#include "model/NativeStateFile.h"
#include "model/ProjectServices.h"
#include "model/SettingsServices.h"
#include "platform/AtomicFile.h"
#include "platform/Failure.h"
#include "platform/Uuid.h"
#include "storage/app/ApplicationFolders.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <unordered_set>
#include <utility>

namespace zav {

namespace {

// Fills every key of `values` that has no value in `state`; values already there win.
void mergeAbsent(nlohmann::json& state, const nlohmann::json& values) {
    if (!values.is_object()) {
        return;
    }
    for (const auto& [key, value] : values.items()) {
        if (!state.contains(key)) {
            state[key] = value;
        }
    }
}

// Lets callers catch one type. `Failure` is caught first so that it goes on unchanged; other
// standard exceptions become a `Failure` with the same text.
template <class Step>
void failingAs(Step&& step) {
    try {
        step();
    } catch (const Failure&) {
        throw;
    } catch (const std::exception& error) {
        throw Failure(error.what());
    }
}

} // namespace

// An empty function is replaced here, because `runMigration` calls `readOverrides_` without
// testing it.
LibraryMigration::LibraryMigration(LibraryModelContext& model, SettingsServices& settings,
                                   std::function<nlohmann::json()> readOverrides)
    : model_(model)
    , settings_(settings)
    , readOverrides_(readOverrides ? std::move(readOverrides)
                                   : std::function<nlohmann::json()>(loadOverrides)) {}

// ---- Migration -------------------------------------------------------------------------------------

Task<void> LibraryMigration::migrateLegacyState() {
    return runMigration(model_.weakContext(), this);
}

Task<void> LibraryMigration::runMigration(std::weak_ptr<LibraryModelContext> weakModel,
                                          LibraryMigration* self) {
    // `self` lives as long as the model; it is used only while the model is held.
    std::optional<Task<std::string>> reading;
    {
        // The strong reference ends with this block. Kept across the await, it would hold the
        // model alive for as long as the import takes.
        auto model = weakModel.lock();
        if (!model || model->isShuttingDown()) {
            co_return;
        }
        reading.emplace(self->settings_.importLegacySettings());
    }
    std::string text;
    try {
        text = co_await std::move(*reading);
    } catch (const CancellationError&) {
        co_return;
    }
    // Anything may have changed during the await, and a stop can be requested without the task
    // throwing, so the model, the stop token and shut-down are all checked before the first write.
    const bool cancelled = (co_await currentStopToken()).stop_requested();
    auto model = weakModel.lock();
    if (!model || cancelled || model->isShuttingDown()) {
        co_return;
    }

    // Malformed text gives a discarded value instead of an exception; like an array or a number it
    // is no object and counts as an empty import.
    nlohmann::json imported = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!imported.is_object()) {
        imported = nlohmann::json::object();
    }
    LibraryModelState& store = model->stateStore();
    nlohmann::json& state = store.stateForDirectWrites();
    // The order decides who wins: with "a" absent from the state, 1 in the import and 2 in the
    // overrides, the state ends with 1.
    mergeAbsent(state, imported);
    mergeAbsent(state, self->readOverrides_());
    if (!imported.empty()) {
        store.setStateValue(kMigrationKey, 1);
    }
}

// ---- Older projects --------------------------------------------------------------------------------

void LibraryMigration::carryOlderProjects() {
    // One element that is no object refuses the whole list, so [{…}, 3] carries nothing. Emptiness
    // is tested apart because `all_of` is true for an empty list.
    const nlohmann::json* older = model_.stateStore().value("zavlib:projects");
    if (older == nullptr || !older->is_array() || older->empty() ||
        !std::ranges::all_of(*older, [](const nlohmann::json& project) { return project.is_object(); })) {
        return;
    }
    NativeProjectStore& store = model_.projects();
    if (store.hasStoredDocument()) {
        return;
    }
    // The list is copied straight into the document, so the revision is raised by hand. A missing
    // or non-text active project is passed on as none.
    store.document()["projects"] = *older;
    store.raisePresentationRevision();
    const nlohmann::json* active = model_.stateStore().value("zavlib:active-project");
    store.setActiveProject(
        active != nullptr && active->is_string() ? std::optional(active->get<std::string>()) : std::nullopt);
    store.save();
}

// ---- Start over ------------------------------------------------------------------------------------

const std::vector<std::string>& LibraryMigration::startOverResetKeys() {
    static const std::vector<std::string> keys = {
        "native:active-tab",
        "native:tabs",
        "native:theme-mode",
        "native:colours",
        "native:text-scale",
        "native:rowHeight",
        "native:sidebar-expanded",
        "native:sidebar-projects-introduced",
        "native:copy-cleanup-days",
        "native:default-editor",
        "native:edit-sending",
        "native:fx-last",
        "native:feedback-sounds",
        "native:interference-tips-dismissed",
        "native:keep-running",
        "native:background-consent",
        "native:background-prompt-seen",
        "native:loop",
        "native:panel-symbols",
        "native:project-autocollect",
        "native:project-sort",
        "native:project-layout",
        "native:quick-autoplay",
        "native:quick-search",
        "native:quick-search-shortcut",
        "native:quit-answers",
        "native:settings-section",
        "native:setup-version",
        "native:voice-form",
        "native:volume",
        "native:welcome-tour-result",
        "native:welcome-tour-version",
        "zavlib:clickplay",
        "zavlib:confirmdelete",
        "zavlib:licences",
        "zavlib:loop",
        "zavlib:vol",
    };
    return keys;
}

// Works by exclusion: a key that is neither listed nor a search setting is kept. {"native:volume",
// "native:search-x", "zavlib:tags"} leaves only "zavlib:tags", so a new setting survives start
// over until it is added to the list.
nlohmann::json LibraryMigration::startOverRemainingState(const nlohmann::json& state) {
    static const std::unordered_set<std::string> reset(startOverResetKeys().begin(),
                                                       startOverResetKeys().end());
    nlohmann::json remaining = nlohmann::json::object();
    if (!state.is_object()) {
        return remaining;
    }
    for (const auto& [key, value] : state.items()) {
        if (!reset.contains(key) && !key.starts_with(kSearchSettingPrefix)) {
            remaining[key] = value;
        }
    }
    return remaining;
}

std::filesystem::path LibraryMigration::writeStartOver() {
    LibraryModelState& store = model_.stateStore();
    // Ends pending writes first, so that no older snapshot lands on the reduced file later.
    store.flush();
    std::string encoded;
    failingAs([&] { encoded = encodeCompactState(store.state()); });
    // The new identifier in the name keeps each backup apart from earlier ones.
    const std::filesystem::path backup =
        store.stateURL().parent_path() / (std::string(kBackupPrefix) + newUuidText() + ".json");
    failingAs([&] { std::filesystem::create_directories(backup.parent_path()); });
    failingAs([&] { writeFileAtomically(backup, encoded, FileAccess::ownerOnly); });
    nlohmann::json remaining = startOverRemainingState(store.state());
    failingAs(
        [&] { writeFileAtomically(store.stateURL(), encodeCompactState(remaining), FileAccess::ownerOnly); });
    // Memory follows only once the file is written. Going through `stateForDirectWrites` also
    // drops the saved copy, which would otherwise bring the removed keys back with the next save.
    store.stateForDirectWrites() = std::move(remaining);
    return backup;
}

} // namespace zav
