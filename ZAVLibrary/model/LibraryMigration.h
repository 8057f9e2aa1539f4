#pragma once

#include "platform/Task.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace zav {

class LibraryModelContext;
class SettingsServices;

// The two special moments of the state dictionary. Migration, on a start before the state carries
// "native:migrationVersion", takes over the earlier edition's settings and the members of "overrides.json"
// for keys that have no value yet, and marks the state only after a non-empty import. Older projects kept
// in the state move into a project store that has no stored document. Start over keeps a backup of the
// whole state beside the state file, then removes the application's settings and keeps the library's
// annotations.
//
// Main thread only.
class LibraryMigration {
public:
    static constexpr const char* kMigrationKey = "native:migrationVersion";
    static constexpr const char* kBackupPrefix = "settings-before-start-over-";
    static constexpr const char* kSearchSettingPrefix = "native:search-";

    // `readOverrides` empty: the application folder's "overrides.json".
    LibraryMigration(LibraryModelContext& model, SettingsServices& settings,
                     std::function<nlohmann::json()> readOverrides = {});
    LibraryMigration(const LibraryMigration&) = delete;
    LibraryMigration& operator=(const LibraryMigration&) = delete;

    // The migration step of the start-up: awaits the earlier edition's settings and merges them and the
    // overrides into absent keys. Stops without a change when cancelled or shutting down meanwhile.
    Task<void> migrateLegacyState();

    // Moves the state's "zavlib:projects" (and "zavlib:active-project") into the project store when it has
    // no stored document and the list holds dictionaries; opens the store. The state keys stay.
    void carryOlderProjects();

    // The file steps of start over: flushes the state writer, writes the backup, writes the reduced state
    // to the state file and makes it the state. Throws the first failure (`Failure` with the file system's
    // text); the state file is untouched until the reduced state is written. The backup's path.
    std::filesystem::path writeStartOver();

    // The setting keys start over removes, in their order; every "native:search-" key goes as well.
    static const std::vector<std::string>& startOverResetKeys();
    // `state` without the keys start over removes.
    static nlohmann::json startOverRemainingState(const nlohmann::json& state);

private:
    static Task<void> runMigration(std::weak_ptr<LibraryModelContext> weakModel, LibraryMigration* self);

    LibraryModelContext& model_;
    SettingsServices& settings_;
    std::function<nlohmann::json()> readOverrides_;
};

} // namespace zav
