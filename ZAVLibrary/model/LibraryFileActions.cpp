/*
 * Starts batches that duplicate or trash sounds, starts imports, and recognises generated voices.
 * A batch is first checked for permission to run, then its paths are collected and its status
 * shown; for trash the model's lists are cut down before the loading object receives the paths. An
 * import goes straight to the tasks object.
 */
#include "model/LibraryFileActions.h"

#include "model/LibraryContent.h"
#include "model/LibraryModelContext.h"
#include "model/LibraryModelState.h"
#include "model/LibraryModelTasks.h"
#include "storage/app/NativeActivityCenter.h"

#include <unordered_set>
#include <utility>

namespace zav {

LibraryFileActions::LibraryFileActions(LibraryModelContext& model, LibraryLoading& loading,
                                       LibraryModelTasks& tasks)
    : model_(model)
    , loading_(loading)
    , tasks_(tasks) {}

std::optional<Job<void>>
LibraryFileActions::duplicateOrTrashSounds(LibraryFileAction action,
                                           const std::vector<LibrarySnapshot::Item>& sounds,
                                           LibraryLoading::FileActionCompletion completion) {
    // Tested before anything is changed, so a refused batch leaves the status, the activity and
    // the lists as they were.
    if (model_.isShuttingDown() || loading_.mutatingSounds() || sounds.empty()) {
        return std::nullopt;
    }
    const std::optional<std::filesystem::path> folder = model_.libraryFolder();
    std::vector<std::string> paths;
    paths.reserve(sounds.size());
    for (const auto& sound : sounds) {
        paths.push_back(sound.rel);
    }

    const bool trash = action == LibraryFileAction::trash;
    const char* text = trash ? kTrashingStatus : kDuplicatingStatus;
    model_.setStatus(text);
    model_.activityCenter().begin(LibraryLoading::kFilesActivityID, text, 0);

    if (trash) {
        // The sounds leave the lists before their files go, so nothing can play or select them meanwhile.
        model_.stopPlayback();
        std::unordered_set<std::string> trashed;
        trashed.reserve(sounds.size());
        for (const auto& sound : sounds) {
            trashed.insert(sound.id);
        }
        LibraryContent& content = model_.content();
        std::vector<LibrarySnapshot::Item> kept;
        kept.reserve(content.items().size());
        for (const auto& item : content.items()) {
            if (!trashed.contains(item.id)) {
                kept.push_back(item);
            }
        }
        // The paths and ids were copied out of `sounds` above, and it is not read again once the
        // list is replaced. Derived state and selection follow, so that they are brought in line
        // with the new list.
        content.setItems(std::move(kept));
        content.resetDerivedState();
        model_.pruneSelection();
    }
    // Sent for both actions, since duplicating has changed the status text even though the list is
    // still the same.
    model_.notifyChange();
    return loading_.startFileAction(action, std::move(paths), folder, std::move(completion));
}

void LibraryFileActions::importSounds(std::vector<std::filesystem::path> files) {
    model_.activityCenter().begin(kImportActivityID, kImportTitle, 0);
    importTask_ = spawn(model_.mainQueue(), tasks_.runImport(std::move(files)));
}

bool LibraryFileActions::isGeneratedVoice(const LibrarySnapshot::Item& item) const {
    return isGeneratedVoice(item, model_.stateStore().value(kGeneratedVoicesKey));
}

bool LibraryFileActions::isGeneratedVoice(const LibrarySnapshot::Item& item,
                                          const nlohmann::json* generatedVoices) {
    // The prefix ends in a slash, so "Imports/Voice Designer/a.wav" matches and "Imports/Voice
    // Designer 2/a.wav" does not.
    if (item.rel.starts_with(kVoiceDesignerFolder)) {
        return true;
    }
    if (generatedVoices == nullptr || !generatedVoices->is_object()) {
        return false;
    }
    const auto found = generatedVoices->find(item.id);
    // Only a JSON true counts: an id that is missing, or stored as false, 1 or "true", is not a
    // generated voice. Testing the type first keeps get<bool> from throwing.
    return found != generatedVoices->end() && found->is_boolean() && found->get<bool>();
}

} // namespace zav
