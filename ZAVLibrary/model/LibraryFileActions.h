#pragma once

#include "model/LibraryLoading.h"
#include "platform/Task.h"
#include "storage/files/LibraryFileActionResult.h"
#include "storage/library/LibrarySnapshot.h"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace zav {

class LibraryModelContext;
class LibraryModelTasks;

// The actions that change the user's sound files: duplicating and trashing sounds (one batch at a time)
// and importing files into the library folder; and the test for sounds the voice designer made.
//
// Main thread only. The disk work belongs to the library store: a duplicate or Trash batch runs as the
// loading component's file action (its end reports, rescans and clears `mutatingSounds`), an import as
// the tasks component's `runImport`. Trashed sounds leave the list and the selection before any file
// moves.
class LibraryFileActions {
public:
    static constexpr const char* kDuplicatingStatus = "Duplicating sounds…";
    static constexpr const char* kTrashingStatus = "Moving sounds to Trash…";
    static constexpr const char* kImportActivityID = "import";
    static constexpr const char* kImportTitle = "Importing sounds…";
    static constexpr const char* kGeneratedVoicesKey = "native:generated-voices";
    static constexpr const char* kVoiceDesignerFolder = "Imports/Voice Designer/";

    LibraryFileActions(LibraryModelContext& model, LibraryLoading& loading, LibraryModelTasks& tasks);
    LibraryFileActions(const LibraryFileActions&) = delete;
    LibraryFileActions& operator=(const LibraryFileActions&) = delete;

    // Starts duplicating or trashing `sounds` and returns the running task; none after shut-down began,
    // while another such action runs, or for no sounds (then nothing changes and nothing is shown).
    // `completion` gets the result once the files were changed, unless the task was cancelled.
    std::optional<Job<void>> duplicateOrTrashSounds(LibraryFileAction action,
                                                    const std::vector<LibrarySnapshot::Item>& sounds,
                                                    LibraryLoading::FileActionCompletion completion = {});

    // Begins the activity "import" and starts copying the files (and folders) into the library's
    // "Imports/Added" folder. Imports are not limited to one at a time.
    void importSounds(std::vector<std::filesystem::path> files);
    // The latest import; invalid before the first.
    const Job<void>& importTask() const { return importTask_; }

    // Whether the voice designer made the sound: it lies under "Imports/Voice Designer/", or
    // "native:generated-voices" (`generatedVoices`, null when absent) marks its id true.
    bool isGeneratedVoice(const LibrarySnapshot::Item& item) const;
    static bool isGeneratedVoice(const LibrarySnapshot::Item& item, const nlohmann::json* generatedVoices);

private:
    LibraryModelContext& model_;
    LibraryLoading& loading_;
    LibraryModelTasks& tasks_;
    Job<void> importTask_;
};

} // namespace zav
